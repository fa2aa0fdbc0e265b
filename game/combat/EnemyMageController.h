#pragma once
// An enemy mage: shoots magic balls from a staff. On death the ball it holds and its
// staff drop to the ground beside the body.
#include <string>

#include "engine/core/Object.h"
#include "game/combat/CharacterEnemyShooter.h"

namespace qm {

class Projectile;

class EnemyMageController : public CharacterEnemyShooter {
public:
    QM_COMPONENT(EnemyMageController)

    /// Identifier of the ball it shoots; "rndm" or empty mean the fire ball "frbl".
    std::string BallType;
    /// The ball held on the staff.
    Ref<Projectile> ball;

    /// The player's mage launches here; the enemy mage does nothing.
    virtual void AnimationFireStart() {}
    bool IsMage() const override { return true; }
    /// Rag doll, then the held ball and the staff fall away and vanish after 10 s.
    void Die() override;

    using CharacterEnemyShooter::CallMethod;
    /// Adds "AnimationFireStart".
    bool CallMethod(std::string_view name) override;

protected:
    void CreateProjectile() override;
};

}  // namespace qm
