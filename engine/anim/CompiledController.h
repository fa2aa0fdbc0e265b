#pragma once
// A controller with its names resolved to indices and its clips' curves laid out for
// sampling. Built once per controller (Animations::Compiled) and shared by every animator
// that plays it; what differs between figures (parameters, times, bones) stays in the animator.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"

namespace qm {

/// A curve of one clip with its smooth tangents worked out for that clip's length and loop.
/// Samples to the same bits as Curve::Sample and Curve::Sample2 with that length and loop.
struct CompiledCurve {
    std::vector<Curve::Key> keys;
    std::vector<std::array<float, 2>> tangents;  // per key and component; smooth curves only
    Interpolation interpolation = Interpolation::Linear;

    CompiledCurve() = default;
    CompiledCurve(const Curve& curve, float length, bool loop);
    bool empty() const { return keys.empty(); }
    // A curve of one key, as many are, needs no search.
    float Sample(float t, int component = 0) const {
        return keys.size() == 1 ? keys[0].v[component] : SampleKeys(t, component);
    }
    Vec2 Sample2(float t) const {
        return keys.size() == 1 ? Vec2{keys[0].v[0], keys[0].v[1]} : SampleKeys2(t);
    }

private:
    float SampleKeys(float t, int component) const;
    Vec2 SampleKeys2(float t) const;
    int Segment(float t) const;
    float Between(int i, float s, int component) const;
};

struct CompiledTrack {
    int slot = -1;  // the bone, as an index into CompiledController::bonePaths
    CompiledCurve rotation, position, scale;
};

struct CompiledClip {
    std::shared_ptr<const AnimationClip> clip;  // a stand-in when the clip is missing
    std::vector<CompiledTrack> tracks;
};

struct CompiledController {
    struct Condition {
        int parameter;  // -1: unknown, the condition never holds
        ParamType type;
        ConditionOp op;
        float threshold;
        int rounded;  // the threshold of Equals and NotEqual
    };
    struct Transition {
        const AnimatorTransition* source;
        int to;  // state index, -1 when unknown
        std::vector<Condition> conditions;
    };
    struct WeightedClip {
        const CompiledClip* clip;
        float weight;
    };
    struct State {
        int key;  // the first state of this name: states of one name share their transitions
        int speedParameter, blendParameter, rootMotionParameter, cycleOffsetParameter;
        bool blend;
        std::vector<int> transitions;  // leaving this state (not "Any"), in controller order
        // Its clip at full weight, or its blend children in threshold order (weights set per frame).
        std::vector<WeightedClip> clips;
    };

    std::shared_ptr<const AnimatorController> source;
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::vector<int> anyTransitions;
    std::vector<CompiledClip> clips;     // each distinct clip once
    std::vector<std::string> bonePaths;  // every path a clip of this controller animates

    /// Resolves the controller's clips through the library and builds the tables.
    static std::shared_ptr<const CompiledController> Build(std::shared_ptr<const AnimatorController> c);
};

}  // namespace qm
