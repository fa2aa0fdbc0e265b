#pragma once
// Where projectiles are made and held before they fly: the staff top of a mage, the
// bow hand of an archer or spearman, the throwing hand of a golem.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace qm {

class Ball;
class IFighter;
class GameObject;
class Projectile;

class ProjectileEmitter : public Component {
public:
    /// Makes (or keeps) the held projectile; the identifier picks a magic ball where that applies.
    virtual Projectile* CreateProjectile(std::string_view identifier) = 0;
    /// Launches the held projectile with `force` (0 to 1) along `direction`.
    virtual void FireProjectile(float force, Vec2 direction, bool isCharged, IFighter* originator) = 0;
    virtual Projectile* GetProjectile() = 0;
    virtual Vec3 GetPosition() = 0;
};

/// Turns `t` so that its right axis (as drawn, mirroring included) points along `direction`.
void PointRightAxis(Transform& t, Vec2 direction);

class StaffTop : public ProjectileEmitter {
public:
    QM_COMPONENT(StaffTop)
    /// The ball held on the staff top.
    Ref<Ball> currentFireball;

    /// Creates the magic ball with that identifier (a random one for the empty identifier)
    /// unless one is held; either way the held ball takes the staff top's tag and parent.
    Projectile* CreateProjectile(std::string_view identifier) override;
    void FireProjectile(float force, Vec2 direction, bool isCharged, IFighter* originator) override;
    Projectile* GetProjectile() override;
    Vec3 GetPosition() override;
};

class ArrowSpearHolder : public ProjectileEmitter {
public:
    QM_COMPONENT(ArrowSpearHolder)
    Ref<Projectile> currentArrow;
    /// Makes spears instead of arrows.
    bool Spear = false;

    /// Replaces the held arrow by a new arrow (or spear); the identifier is ignored.
    Projectile* CreateProjectile(std::string_view identifier) override;
    /// Launches the held arrow along its own right axis; only the force is used.
    void FireProjectile(float force, Vec2 direction, bool isCharged, IFighter* originator) override;
    Projectile* GetProjectile() override;
    Vec3 GetPosition() override;
};

/// Implemented by the golem that owns a throwing hand: the stone template it throws.
class IGolemThrower {
public:
    virtual ~IGolemThrower() = default;
    virtual GameObject* GolemProjectileTemplate() const = 0;
};

class GolemThrowingHand : public ProjectileEmitter {
public:
    QM_COMPONENT(GolemThrowingHand)

    /// The golem never holds a stone; these give nothing.
    Projectile* CreateProjectile(std::string_view identifier) override;
    /// Makes a stone from the golem's template in the hand and throws it at once.
    void FireProjectile(float force, Vec2 direction, bool isCharged, IFighter* originator) override;
    Projectile* GetProjectile() override;
    Vec3 GetPosition() override;

    /// The golem among the parents, found on first use.
    IGolemThrower* golem();

private:
    Ref<Component> golem_;
};

}  // namespace qm
