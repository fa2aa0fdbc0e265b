#pragma once
// A controller with its names resolved to indices and its clips' curves laid out for
// sampling. Built once per controller (Animations::Compiled) and shared by every animator
// that plays it; what differs between figures (parameters, times, bones) stays in the animator.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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
    // A curve of one key, as many are, needs no search. `hints` are the playing animator's
    // cursors (CompiledController::cursorCount of them): the key each curve last fell after.
    float Sample(float t, int component = 0, uint16_t* hints = nullptr) const {
        if (keys.size() == 1) return keys[0].v[component];
        float out[2];
        if (component == 0)
            SampleKeys<1>(t, out, hints);
        else
            SampleKeys<2>(t, out, hints);
        return out[component];
    }
    Vec2 Sample2(float t, uint16_t* hints = nullptr) const {
        if (keys.size() == 1) return {keys[0].v[0], keys[0].v[1]};
        float out[2];
        SampleKeys<2>(t, out, hints);
        return {out[0], out[1]};
    }
    /// The first N components at t, in one pass (inlined: a frame samples thousands).
    template <int N>
    void SampleKeys(float t, float* out, uint16_t* hints = nullptr) const;

    // This curve's cursor among the hints; -1 when it has none (fewer than two keys, or keys
    // out of time order, where only the full search gives the clip curve's answer).
    int cursor = -1;

private:
    // The key a time at least the first key's and below the last key's falls after.
    int Segment(float t) const {
        auto it = std::upper_bound(keys.begin(), keys.end(), t,
                                   [](float x, const Curve::Key& k) { return x < k.t; });
        return std::clamp(static_cast<int>(it - keys.begin()) - 1, 0, static_cast<int>(keys.size()) - 2);
    }
};

template <int N>
[[gnu::always_inline]] inline void CompiledCurve::SampleKeys(float t, float* out, uint16_t* hints) const {
    const int n = static_cast<int>(keys.size());
    const Curve::Key* k = keys.data();
    auto copy = [out](const Curve::Key& key) {
        for (int c = 0; c < N; ++c) out[c] = key.v[c];
    };
    if (n == 0) {
        for (int c = 0; c < N; ++c) out[c] = 0;
        return;
    }
    if (n == 1 || t <= k[0].t) return copy(k[0]);
    if (t >= k[n - 1].t) return copy(k[n - 1]);
    // Time moves forward: the key found last time, or the next one, usually still holds. Keys in
    // order make "k[i].t <= t < k[i + 1].t" pick the same key as the search.
    int i;
    if (hints && cursor >= 0) {
        uint16_t& hint = hints[cursor];
        i = hint;
        if (!(k[i].t <= t && t < k[i + 1].t)) {
            if (i + 2 < n && k[i + 1].t <= t && t < k[i + 2].t)
                ++i;
            else
                i = Segment(t);
            hint = static_cast<uint16_t>(i);
        }
    } else {
        i = Segment(t);
    }
    const float span = k[i + 1].t - k[i].t;
    if (span <= 1e-7f) return copy(k[i + 1]);
    const float s = (t - k[i].t) / span;
    for (int c = 0; c < N; ++c)
        out[c] = detail::Interpolate(interpolation, k[i], k[i + 1], c, s,
                                     [&](int j) { return tangents[static_cast<size_t>(i + j)][c]; });
}

struct CompiledTrack {
    int slot = -1;  // the bone, as an index into CompiledController::bonePaths
    CompiledCurve rotation, position, scale;
    // What a clip playing alone at full weight writes for a curve of one key: the rotation, the
    // position offset, the scale factor (see Animator::PoseLone).
    float loneRotation = 0;
    Vec2 lonePosition{}, loneScale{};
};

struct CompiledClip {
    std::shared_ptr<const AnimationClip> clip;  // a stand-in when the clip is missing
    // The clip's own, kept here so a frame that fires no event reads no more of the clip.
    float length = 1;
    bool loop = false;
    bool hasEvents = false, hasRootMotion = false;
    float LocalTime(double t) const { return AnimationClip::ClipLocalTime(t, length, loop); }
    // In bone order; tracks that key nothing are left out.
    std::vector<CompiledTrack> tracks;
    // No two tracks pose one bone, so playing alone it can write its bones without blending.
    bool distinctBones = true;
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
        float speed;             // the state's own
        bool speedParameterInt;  // the speed parameter is an Int
        bool blend;
        bool exitTimed;                // a transition it may take (its own or "Any") waits for an exit time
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
    int cursorCount = 0;                 // hints an animator keeps for the curves' key searches

    /// What one full-weight curve value becomes through the animator's blend accumulators (a
    /// rotation averaged around itself, then divided by its weight), to the bit.
    static float LoneRotation(float r) {
        const float w = 1.0f;
        float rot = 0;
        rot += (r + WrapAngle(r - r)) * w;
        return rot / (0.0f + w);
    }
    static Vec2 LoneOffset(Vec2 v) {
        const float w = 1.0f;
        Vec2 sum{};
        sum += v * w;
        return sum / (0.0f + w);
    }

    /// Resolves the controller's clips through the library and builds the tables.
    static std::shared_ptr<const CompiledController> Build(std::shared_ptr<const AnimatorController> c);
};

}  // namespace qm
