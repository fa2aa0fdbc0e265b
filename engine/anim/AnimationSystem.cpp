/*
 * Runs the registered animators and then the aim constraints through two hooks in the engine's
 * animation phase. Each pass walks a copy of its list, so components can be added or removed
 * meanwhile without disturbing the loop.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/AimConstraint.h"
#include "engine/anim/Animator.h"

namespace qm {

AnimationSystem::AnimationSystem(Engine& engine) : engine_(engine) {
    animHook_ = engine_.AddHook(Phase::Animation, kAnimatorOrder, [this](float dt) { RunAnimators(dt); });
    aimHook_ = engine_.AddHook(Phase::Animation, kConstraintOrder, [this](float) { RunConstraints(); });
}

// Both hooks capture this, so they must be gone before the object is.
AnimationSystem::~AnimationSystem() {
    engine_.RemoveHook(animHook_);
    engine_.RemoveHook(aimHook_);
}

void AnimationSystem::Add(Animator* a) {
    // A second registration is ignored; otherwise the animator would advance twice a frame.
    for (auto& r : animators_)
        if (r.get() == a) return;
    animators_.emplace_back(a);
    animatorsChanged_ = true;
}
void AnimationSystem::Remove(Animator* a) {
    // Also sweeps out references whose animator no longer exists.
    std::erase_if(animators_, [a](const Ref<Animator>& r) { return !r || r.get() == a; });
    animatorsChanged_ = true;
}
void AnimationSystem::Add(AimConstraint* c) {
    for (auto& r : constraints_)
        if (r.get() == c) return;
    constraints_.emplace_back(c);
}
void AnimationSystem::Remove(AimConstraint* c) {
    std::erase_if(constraints_, [c](const Ref<AimConstraint>& r) { return !r || r.get() == c; });
}

void AnimationSystem::RunAnimators(float dt) {
    const float real = engine_.unscaledDeltaTime();
    // Events may enable or destroy animators; those join or leave from the next frame. The
    // pass is the list as the frame began, copied again only after it changed.
    if (animatorsChanged_) {
        animatorPass_ = animators_;
        animatorsChanged_ = false;
    }
    for (auto& r : animatorPass_) {
        Animator* a = r.get();
        // Checked at each turn, because an event fired earlier in this pass may have destroyed or
        // disabled this animator.
        if (!a || !a->isActiveAndEnabled()) continue;
        a->Evaluate(a->unscaledTime ? real : dt);
    }
}

void AnimationSystem::RunConstraints() {
    // Constraints run in the order they were added, so a later one sees the bones already turned
    // by earlier ones.
    constraintPass_ = constraints_;
    for (auto& r : constraintPass_) {
        AimConstraint* c = r.get();
        if (c && c->isActiveAndEnabled()) c->Apply();
    }
}

}  // namespace qm
