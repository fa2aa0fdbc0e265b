#pragma once
// The animation pass: every enabled Animator evaluates, then every enabled
// AimConstraint turns its bone (so constraints see the animated pose).
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace qm {

class Animator;
class AimConstraint;

class AnimationSystem : public EngineSystem {
public:
    static constexpr int kAnimatorOrder = 0;
    static constexpr int kConstraintOrder = 100;

    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem() override;

    void Add(Animator* a);
    void Remove(Animator* a);
    void Add(AimConstraint* c);
    void Remove(AimConstraint* c);
    size_t animatorCount() const { return animators_.size(); }

private:
    void RunAnimators(float dt);
    void RunConstraints();

    Engine& engine_;
    int animHook_ = 0, aimHook_ = 0;
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<AimConstraint>> constraints_;
    // The lists as a pass began, kept to spare an allocation per frame.
    std::vector<Ref<Animator>> animatorPass_;
    bool animatorsChanged_ = false;
    std::vector<Ref<AimConstraint>> constraintPass_;
};

}  // namespace qm
