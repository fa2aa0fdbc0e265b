#include "engine/anim/AimConstraint.h"

#include "engine/anim/AnimationSystem.h"

namespace qm {

void AimConstraint::OnEnable() { Engine::Current().System<AnimationSystem>().Add(this); }

void AimConstraint::OnDisable() {
    if (auto* s = Engine::Current().FindSystem<AnimationSystem>()) s->Remove(this);
    wrote_ = false;
}

void AimConstraint::Apply() {
    GameObject* bone = constrainedObject ? constrainedObject.get() : gameObject();
    if (!bone) return;
    Transform& t = bone->transform();
    if (bone != lastBone_) {
        wrote_ = false;
        lastBone_ = bone;
    }
    // The pose to start from: this frame's animated value, or, when nothing has
    // touched the bone since the last write, the pose that write started from.
    float base = (wrote_ && t.localRotation == written_) ? base_ : t.localRotation;
    base_ = base;

    Vec2 sum{};
    float wsum = 0;
    for (const auto& s : sources) {
        if (!s.target || s.weight <= 0) continue;
        sum += s.target->transform().position().xy() * s.weight;
        wsum += s.weight;
    }
    float result = base;
    if (wsum > 0 && weight > 0) {
        Vec2 aim = sum / wsum;
        Vec2 from = t.position().xy();
        Vec2 dirWorld = aim - from;
        if (dirWorld.SqrLength() > 1e-10f) {
            // Solve in the parent's space so mirrored (negative scale) parents work.
            Transform* parent = t.parent();
            Vec2 dirParent = parent ? parent->WorldMatrix().Inverse().ApplyVector(dirWorld) : dirWorld;
            Vec2 axis{aimAxis.x * t.localScale.x, aimAxis.y * t.localScale.y};
            if (axis.SqrLength() > 1e-12f) {
                float wanted = dirParent.AngleDeg() - axis.AngleDeg() + offsetDeg;
                result = base + WrapAngle(wanted - base) * Clamp01(weight);
            }
        }
    }
    t.localRotation = result;
    written_ = result;
    wrote_ = true;
}

}  // namespace qm
