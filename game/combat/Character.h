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

#include "game/projectiles/IDamagable.h"
#include "game/projectiles/IFighter.h"

namespace qm {

class Character : public IFighter {
public:
    QM_COMPONENT(Character)
    Character();
    Character(const Character& other);
    Character& operator=(const Character&) = default;
    ~Character() override;

    /// Every character in memory, templates and inactive ones included, in no order: counting
    /// them needs no walk of the scene's trees.
    static const std::vector<Character*>& All();

    /// This fighter's own damage reactions, one per damage type, created on first use.
    /// Reactions keep state about their fighter, so no two fighters share one.
    DamageFactory& eDamageFactory() override;

    /// Shield and helmet on the flight line, headshot, immunity, then the reaction of the
    /// projectile's damage type. Null when the fighter is dead.
    GameObject* Hit(GameObject* target, Projectile& projectile) override;
    /// Collapses into a rag doll: the parts turn dynamic, the joints hold them together.
    void Die() override;
    /// Called by Die before isDead is set, so overrides can tell the first death apart.
    virtual void DieEvent() {}
    /// Every physics step.
    virtual void ChangeTime() {}

    /// Pauses the tweens of the fighter's own transform and puts every part reactor
    /// (bow strings) back at rest.
    void KillAllTweens() override;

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
