#pragma once
// The fighter as projectiles and damage reactions see it: its health and state flags,
// the death, and what a ball it launched gives back to it. Hits arrive through
// IDamagable::Hit. `Character` (game/combat/)
// implements it, so this folder never needs the fighter classes built above it.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "game/projectiles/DamageType.h"
#include "game/projectiles/IDamagable.h"

namespace qm {

class Animator;
class CapsuleCollider2D;
class DamageFactory;
class HeadMarker;
class Rigidbody2D;

/// A share of the damage of one type that a fighter ignores: 0 full damage, 0.25 three
/// quarters, 1 or more: the reaction of that type does nothing at all.
struct CharacterDamageResistance {
    DamageType Type = DamageType::PHYSICAL;
    float resistance = 0;
};

class IFighter : public Component, public IDamagable {
public:
    /// Full health. Remaining health is Health - Damaged.
    float Health = 100;
    /// Hits are absorbed without any damage reaction.
    bool TotalImmunity = false;
    std::vector<CharacterDamageResistance> Resistances;
    /// Damage taken so far; the reactions kill the fighter when it reaches Health. Heals lower it.
    float Damaged = 0;
    bool isFrozen = false;     ///< encased in ice
    bool isShocked = false;    ///< an electric shock runs on it
    bool isWasFrozen = false;  ///< thawed once; the next freeze shatters it
    bool isDead = false;       ///< set once by Die
    bool isHealed = false;     ///< healed; stops burning and poison

    /// This fighter's own damage reactions, one per damage type, created on first use.
    virtual DamageFactory& eDamageFactory() = 0;
    /// Collapses into a rag doll: the parts turn dynamic, the joints hold them together.
    virtual void Die() = 0;
    /// Pauses the fighter's tweens and puts every part reactor (bow strings) back at rest.
    virtual void KillAllTweens() = 0;
    /// Whether a shatter removes the fighter's object (the player's mage stays for what
    /// follows its death).
    virtual bool RemovedByShatter() const { return true; }

    // What a ball this fighter launched gives back to it; only the player's mage takes it.
    /// Lowers Damaged by `amount` (vampire shots, life drain).
    virtual void Heal(float /*amount*/) {}
    /// A health steal; false when there was nothing to heal.
    virtual bool RestoreHealth(float /*amount*/) { return false; }
    /// A mana steal.
    virtual void RestoreMana(float /*amount*/) {}
    /// Mana steals only work on mages.
    virtual bool IsMage() const { return false; }
    /// The balls this fighter charges drive the player's charge gauge.
    virtual bool DrivesChargeGauge() const { return false; }

    /// resistance of the first entry of that type; 0 when there is none.
    float GetResistance(DamageType type) const;
    /// Damage of `amount` through the resistance of `type`; Die when Damaged reaches Health.
    /// Returns false (nothing booked) when the resistance is 1 or more.
    bool BookDamage(float amount, DamageType type);
    /// Lowers Damaged by `amount` (not below 0) and sets isHealed.
    void HealDamage(float amount);
    bool isAlive() const { return !isDead && Damaged < Health; }
    /// The first animator on this object or below it.
    Animator* GetAnimator() const;
    /// Every physics body of the figure (the rag-doll parts), depth-first.
    std::vector<Rigidbody2D*> RagdollParts() const;
    /// Every capsule collider of the figure (the limbs the over-time and shock reactions use).
    std::vector<CapsuleCollider2D*> CapsuleParts() const;
    /// The head part, or null.
    HeadMarker* HeadPart() const;
};

}  // namespace qm
