/*
 * Turns aim values into a visible pose: the force goes to the part reactors and the animator, the
 * angle to the spine. CharacterRotator collects these targets at Start, or earlier if a call needs
 * them first, and keeps them until Collect runs again.
 */
#include "game/combat/CharacterRotator.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/tween/TransformTweens.h"

namespace qm {

// ---- PullBowByForce

void PullBowByForce::Awake() {
    if (!bowString) bowString = GetComponent<LineRenderer>();
    if (LineRenderer* l = bowString.get(); l && l->positionCount() > 1) oldPosition = l->GetPosition(1);
}

void PullBowByForce::React(float force, float /*time*/) {
    LineRenderer* l = bowString.get();
    if (!l || l->positionCount() < 2) return;
    // Measured from the rest position, not from the current one, so repeated calls do not add up:
    // with the default PullShift, force 0.5 puts the point at x - 0.25.
    l->SetPosition(1, oldPosition + PullShift * Clamp01(force));
}

void PullBowByForce::Reset(float /*time*/) {
    LineRenderer* l = bowString.get();
    if (l && l->positionCount() > 1) l->SetPosition(1, oldPosition);
}

void PullBowByForce::Death() { Reset(0); }

// ---- SpineRotatorByForce

void SpineRotatorByForce::Awake() { startAngle = transform().localRotation; }

void SpineRotatorByForce::Rotate(float angle) {
    // Each new angle replaces the turn still running; otherwise tweens towards older angles would
    // compete for the same rotation.
    Tweens::Kill(gameObject());
    DOLocalRotate(transform(), angle * Direction, kTurnSpeed).SetSpeedBased().SetEase(Ease::Linear);
}

// ---- CharacterRotator

void CharacterRotator::Start() { Collect(); }

void CharacterRotator::Collect() {
    partReactors.clear();
    // IPartForceReactor is not a Component, so the search takes every component and filters by
    // dynamic_cast.
    for (auto& c : gameObject()->GetComponentsInChildren<Component>(true))
        if (dynamic_cast<IPartForceReactor*>(c)) partReactors.emplace_back(c);
    spineRotator = gameObject()->GetComponentInChildren<SpineRotatorByForce>(true);
    Animator* a = GetComponent<Animator>();
    if (!a) a = gameObject()->GetComponentInChildren<Animator>(true);
    animator = a;
    collected_ = true;
}

void CharacterRotator::ForEachReactor(void (*fn)(IPartForceReactor&, float), float v) {
    if (!collected_) Collect();
    for (auto& r : partReactors)
        if (auto* reactor = ComponentCast<IPartForceReactor>(r.get())) fn(*reactor, v);
}

void CharacterRotator::RotateJoints(float force, float time) {
    if (force == 0) return;
    if (!collected_) Collect();
    // The blend stays at 0.1 or more while pulling: force 0.05 gives 0.04 and is raised to 0.1,
    // force 0.8 gives 0.79.
    if (Animator* a = animator.get()) a->SetFloat("lerpForce", std::clamp(force - 0.01f, 0.1f, 1.0f));
    for (auto& r : partReactors)
        if (auto* reactor = ComponentCast<IPartForceReactor>(r.get())) reactor->React(force, time);
}

void CharacterRotator::RotateSpine(float angle) {
    if (!collected_) Collect();
    if (angle != 0)
        if (SpineRotatorByForce* s = spineRotator.get()) s->Rotate(angle);
}

void CharacterRotator::ResetJointsRotation(float time) {
    ForEachReactor([](IPartForceReactor& r, float t) { r.Reset(t); }, time);
}

}  // namespace qm
