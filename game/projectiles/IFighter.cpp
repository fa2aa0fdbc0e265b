/*
 * Books damage and healing on a fighter and looks up the parts of its figure. BookDamage takes the
 * resistance off a hit, adds the rest to Damaged and hands over to the virtual Die at Health. The
 * part lookups search the hierarchy anew on every call and keep no result.
 */
#include "game/projectiles/IFighter.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics2D.h"
#include "game/projectiles/Markers.h"

namespace qm {

float IFighter::GetResistance(DamageType type) const {
    for (const auto& r : Resistances)
        if (r.Type == type) return r.resistance;
    return 0;
}

bool IFighter::BookDamage(float amount, DamageType type) {
    float r = GetResistance(type);
    // Below 1 the hit is scaled: 40 damage against a resistance of 0.25 books 30.
    if (r >= 1) return false;
    Damaged += amount * (1 - r);
    // isDead is not consulted, so a booking on a dead fighter calls Die again.
    if (Damaged >= Health) Die();
    return true;
}

void IFighter::HealDamage(float amount) {
    // Healing 30 with 20 taken gives 0, not -10, so health never rises above Health.
    Damaged = std::clamp(Damaged - amount, 0.0f, 10000.0f);
    isHealed = true;
}

Animator* IFighter::GetAnimator() const { return gameObject()->GetComponentInChildren<Animator>(true); }

std::vector<Rigidbody2D*> IFighter::RagdollParts() const {
    return gameObject()->GetComponentsInChildren<Rigidbody2D>();
}

std::vector<CapsuleCollider2D*> IFighter::CapsuleParts() const {
    return gameObject()->GetComponentsInChildren<CapsuleCollider2D>();
}

HeadMarker* IFighter::HeadPart() const { return gameObject()->GetComponentInChildren<HeadMarker>(); }

}  // namespace qm
