#pragma once
// Every fighter on the battlefield: the player's mage and each enemy. A component on
// the root of a stick figure whose body parts are separate physics bodies joined by
// joints, posed by an animator while the figure lives.
//
// Class chain: Character -> CharacterEnemy -> CharacterEnemyShooter ->
// EnemyMageController -> PlayerMageController; runners and the other shooters
// branch off CharacterEnemy and CharacterEnemyShooter.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "game/combat/IDamagable.h"
#include "game/projectiles/DamageType.h"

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

class Character : public Component, public IDamagable {
public:
    QM_COMPONENT(Character)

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
    /// Reactions keep state about their fighter, so no two fighters share one.
    DamageFactory& eDamageFactory();

    /// Shield and helmet on the flight line, headshot, immunity, then the reaction of the
    /// projectile's damage type. Null when the fighter is dead.
    GameObject* Hit(GameObject* target, Projectile& projectile) override;
    /// Collapses into a rag doll: the parts turn dynamic, the joints hold them together.
    virtual void Die();
    /// Called by Die before isDead is set, so overrides can tell the first death apart.
    virtual void DieEvent() {}
    /// Every physics step.
    virtual void ChangeTime() {}

    /// resistance of the first entry of that type; 0 when there is none.
    float GetResistance(DamageType type) const;
    /// Pauses the tweens of the fighter's own transform and puts every part reactor
    /// (bow strings) back at rest.
    void KillAllTweens();

    // Helpers the damage reactions share.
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

    void Start() override;
    void FixedUpdate() override;

protected:
    virtual void Init() {}

private:
    struct FactorySlot {
        FactorySlot();
        FactorySlot(const FactorySlot&);  // a copied fighter starts with reactions of its own
        FactorySlot& operator=(const FactorySlot&) { return *this; }
        ~FactorySlot();
        std::unique_ptr<DamageFactory> factory;
    };
    FactorySlot factory_;
};

}  // namespace qm
