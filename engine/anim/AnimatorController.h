#pragma once
// Animator controllers: parameters, states (a clip or a 1-D blend over a float
// parameter) and transitions on parameter conditions. Authored as JSON in
// content/animations/<name>.controller.json or built in code.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace qm {

enum class ParamType : uint8_t { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    ParamType type = ParamType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionOp : uint8_t { Greater, Less, Equals, NotEqual, If, IfNot };

struct TransitionCondition {
    std::string parameter;
    ConditionOp op = ConditionOp::If;
    float threshold = 0;
};

struct BlendChild {
    std::string clip;
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    std::string clip;               // a single clip, or
    std::string blendParameter;     // a 1-D blend over this float parameter
    std::vector<BlendChild> blend;  // children sorted by threshold
    float speed = 1;
    std::string speedParameter;        // multiplies speed when set
    std::string rootMotionParameter;   // multiplies the root motion when set
    std::string cycleOffsetParameter;  // normalised start time on entry
    bool isBlend() const { return !blend.empty(); }
};

struct AnimatorTransition {
    std::string from;  // a state name or "Any"
    std::string to;
    std::vector<TransitionCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;                // normalised time of the source state
    float duration = 0;                // cross-fade, seconds
    float offset = 0;                  // normalised start time in the destination
    bool canTransitionToSelf = false;  // "Any" transitions only
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;
};

/// Bounds on what a controller file may make the animator hold or loop over.
inline constexpr std::size_t kMaxControllerParameters = 128;
inline constexpr std::size_t kMaxControllerStates = 256;
inline constexpr std::size_t kMaxControllerTransitions = 1024;
inline constexpr std::size_t kMaxConditions = 32;
inline constexpr std::size_t kMaxBlendChildren = 64;
inline constexpr double kMaxParameterValue = 1e6;
inline constexpr double kMaxStateSpeed = 100;
inline constexpr double kMaxExitTime = 1000;
inline constexpr double kMaxTransitionDuration = 60;

/// Parses a controller from JSON text. A faulty field is reported as "<where>: <entry>:
/// <problem>" and keeps its default, a faulty parameter, state or transition is left
/// out; text that is not a JSON object, or one without a usable state, gives null.
std::shared_ptr<AnimatorController> ParseAnimatorController(std::string_view json, std::string_view where,
                                                            std::vector<std::string>& problems);
/// The same, with each problem logged.
std::shared_ptr<AnimatorController> ParseAnimatorController(std::string_view json,
                                                            std::string_view sourceName);

}  // namespace qm
