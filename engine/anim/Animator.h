#pragma once
// Animator: plays a controller on the bones below its object. Evaluated once
// per frame in the animation pass (after tweens, before LateUpdate). Bones are
// found by path from the animator's object; a bone no clip of the current
// states animates keeps whatever value it has, so code and tweens may drive it.
// A disabled animator leaves every bone where it is.
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/CompiledController.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace qm {

class Animator : public Component {
public:
    QM_COMPONENT(Animator)
    Animator() = default;
    explicit Animator(std::string controller) : controllerName(std::move(controller)) {}
    Animator(const Animator& o);
    ~Animator() override;

    /// The controller asset (content/animations/<name>.controller.json).
    std::string controllerName;
    /// Playback factor on top of every state's own speed.
    float speed = 1;
    /// Root motion of the clips moves this object.
    bool applyRootMotion = true;
    /// Runs on real time, ignoring the engine's time scale.
    bool unscaledTime = false;

    void SetFloat(std::string_view name, float v);
    void SetInt(std::string_view name, int v);
    void SetBool(std::string_view name, bool v);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name);
    int GetInt(std::string_view name);
    bool GetBool(std::string_view name);
    bool HasParameter(std::string_view name);

    /// Jumps to a state at once (no cross-fade).
    void Play(std::string_view state, float normalizedTime = 0);
    /// Cross-fades to a state over `duration` seconds.
    void CrossFade(std::string_view state, float duration, float normalizedTime = 0);

    /// The state playing (the destination while cross-fading counts from its end).
    std::string CurrentStateName();
    bool IsInState(std::string_view state);
    /// Normalised time of the current state: 1.5 = half-way through the second pass.
    float CurrentNormalizedTime();
    bool IsInTransition();
    std::string NextStateName();
    /// Null when the controller is missing.
    const AnimatorController* controller();

    /// Switches to another controller; its default state and parameter defaults apply.
    void SetController(std::string name);
    /// Forgets the bone look-ups and rest poses (after the rig changed).
    void Rebind();
    /// Advances by dt seconds and poses the bones; the animation pass calls it.
    void Evaluate(float dt);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Playing {
        int state = -1;
        double time = 0;  // normalised, unwrapped
        bool fresh = true;
    };
    struct Binding {
        Ref<GameObject> bone;
        Transform* transform = nullptr;  // the bone's, while it lives
        bool resolved = false;
        Vec3 restPosition{};
        Vec3 restScale{1, 1, 1};
    };
    using Condition = CompiledController::Condition;
    using WeightedClip = CompiledController::WeightedClip;

    bool EnsureInit();
    int Param(std::string_view name, const char* use);
    void Write(int parameter, Value v);
    void Enter(Playing& p, int state, float normalizedTime);
    void StartTransition(int to, float duration, float offset);
    bool ConditionsHold(const std::vector<Condition>& conditions) const;
    void CheckTransitions();
    float StateSpeed(int state) const;
    /// Clips of a state with their weights; valid until the next call.
    std::span<const WeightedClip> StateClips(int state) const {
        const CompiledController::State& cs = plan_->states[static_cast<size_t>(state)];
        if (!cs.blend) return cs.clips;
        // Asked up to four times a frame for the same state and value: the weights are kept.
        const float v = cs.blendParameter >= 0 ? values_[static_cast<size_t>(cs.blendParameter)].f : 0;
        if (state == blendState_ && std::memcmp(&v, &blendValue_, sizeof v) == 0) return blendScratch_;
        return BlendClips(state, v);
    }
    std::span<const WeightedClip> BlendClips(int state, float value) const;
    static float StateLength(std::span<const WeightedClip> clips);
    void AdvanceState(Playing& p, float dt, float weight, Vec2& rootMotion);
    void SampleState(const Playing& p, float weight);
    void ApplyPose();
    struct Acc;
    [[gnu::always_inline]] static inline void WriteBone(Transform& t, const Binding& b, const Acc& a);
    /// SampleState and ApplyPose in one walk over the bones for a blend of two clips at full
    /// weight (each posing a bone once), without the accumulators; false for any other case.
    bool PoseTwo(const Playing& p);
    /// The one clip a state plays at full weight outside a cross-fade, if it may pose its
    /// bones straight (the same bits as the accumulators give a lone clip).
    const CompiledClip* LoneClip(const Playing& p) const;
    void PoseLone(const Playing& p, const CompiledClip& clip);
    /// The bone of a slot, looked up the first time a clip poses it (and once more after it
    /// died); null when the rig lacks it.
    Transform* Bone(size_t slot) {
        Binding& b = bindings_[slot];
        if (b.resolved && (!b.transform || b.bone.Alive())) [[likely]]
            return b.transform;
        return FindBone(slot);
    }
    Transform* FindBone(size_t slot);
    void Dispatch();

    std::shared_ptr<const CompiledController> plan_;
    const AnimatorController* controller_ = nullptr;  // plan_'s source
    bool initialised_ = false;
    std::vector<Value> values_;
    Playing current_;
    Playing next_;
    bool inTransition_ = false;
    // Counts writes that changed a parameter; with settledState_, the state whose transitions
    // all failed at settledVersion_ (and have no exit time), so need no look until one changes.
    uint32_t paramsVersion_ = 0;
    int settledState_ = -1;
    uint32_t settledVersion_ = 0;
    float transitionElapsed_ = 0;
    float transitionDuration_ = 0;
    struct Acc {
        float rotW = 0, rot = 0, rotRef = 0;
        float posW = 0;
        Vec2 pos{};
        float sclW = 0;
        Vec2 scl{};
    };
    // Per bone of the plan (its bonePaths), resolved the first time a clip poses it.
    std::vector<Binding> bindings_;
    std::vector<Acc> acc_;
    std::vector<uint16_t> cursors_;               // per curve of the plan: the key its last sample fell after
    std::vector<const AnimationEvent*> pending_;  // in the plan's clips
    // The weights of a blend state's children, for blendState_ at the value blendValue_.
    mutable std::vector<WeightedClip> blendScratch_;
    mutable int blendState_ = -1;
    mutable float blendValue_ = 0;
    // The parameters found last by name: figures set the same few every frame.
    std::array<int, 4> paramMemo_{-1, -1, -1, -1};
    uint32_t paramMemoNext_ = 0;
    std::set<std::string, std::less<>> warned_;
    bool registered_ = false;
    std::string pendingPlay_;
    float pendingPlayTime_ = 0;
};

}  // namespace qm
