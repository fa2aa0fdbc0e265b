#pragma once
// A body part of a dead figure: hits on it still get a damage reaction, with no fighter.
#include <memory>

#include "engine/core/Component.h"
#include "game/projectiles/IDamagable.h"

namespace qm {

class DamageFactory;

class SinglePartController : public Component, public IDamagable {
public:
    QM_COMPONENT(SinglePartController)
    SinglePartController();
    SinglePartController(const SinglePartController&);
    ~SinglePartController() override;

    DamageFactory& damageFactory();
    /// Runs the reaction of the projectile's damage type on `target` with no fighter.
    GameObject* Hit(GameObject* target, Projectile& projectile) override;

private:
    std::unique_ptr<DamageFactory> factory_;
};

}  // namespace qm
