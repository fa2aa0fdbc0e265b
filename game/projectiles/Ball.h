#pragma once
// Magic balls, the player's and the enemy mages'. A ball is made on the staff top
// uncharged (a dim inert look) and charges for ChargeTime while it is held; launched
// before that it is a weak physical shot (damage 10), launched charged it carries its
// catalogue damage and type and its kind's special impact: a fire ball explodes, a
// lightning ball chains to every fighter around, a black-hole ball swallows what is near.
#include <utility>
#include <vector>

#include "game/projectiles/Projectile.h"

namespace qm {

class ParticleSystem;

/// On the inert look's template.
class InertBallMarker : public Component {
public:
    QM_COMPONENT(InertBallMarker)
};

/// On a ball's trailing tail.
class BallTailMarker : public Component {
public:
    QM_COMPONENT(BallTailMarker)
};

class Ball : public Projectile {
public:
    QM_COMPONENT(Ball)
    using Projectile::Launch;

    /// Charge time left, seconds; counts down to 0 while the ball is held.
    float ChargeTime = 1;
    /// The start value of ChargeTime, for the charge fraction.
    float fullChargeTime = 0;
    /// Restored to the originating mage when the ball strikes a fighter (buffs, at launch).
    float ManaSteal = 0;
    float HealthSteal = 0;
    /// Every hit on a fighter heals the originating mage by 10.
    bool isVampire = false;
    /// The charged look: the first particle system among the children; hidden while charging.
    Ref<ParticleSystem> mainPS;
    /// The inert look shown while charging.
    Ref<GameObject> inertBall;
    bool isLaunched = false;
    /// A copy launched by the multi-ball buff.
    bool isClone = false;
    /// Copies launched together with this ball.
    std::vector<Ref<Ball>> clones;
    /// Raised once when the charge completes.
    ProjectileEvent onCharged;

    static constexpr float kInertDamage = 10;
    static constexpr float kVampireHeal = 10;
    static constexpr float kGlowFade = 0.5f;

    /// Completes the charge (nothing for a charged or launched ball).
    void Charge();
    /// Launches with the charge state of this moment; an uncharged ball becomes PHYSICAL 10.
    void Launch(float force) override;
    /// The steal step; kinds add their own hit after it.
    void ApplyDamage(GameObject* bodyPart) override;

    void Start() override;

protected:
    void InstantinateImpactEffect(GameObject* bodyPart) override;
    /// What is left of the impact step once the kind has shown (or skipped) its effect.
    void FinishImpact(bool charged);
    /// Hit on `target`, if any.
    void HitTarget(GameObject* bodyPart);
    /// The holder's waiting ball is charged now: glow on, inert look off.
    void BeginCharging();
    void PlayStealEffect(int count, bool isHealth);

private:
    static Routine WaitForParent(Ball* self);
    static Routine Countdown(Ball* self);
    void StartOnParent();
    bool drivesGauge_ = false;  ///< held by the player's mage: the charge gauge follows it
};

/// Strikes what it touches.
class SimpleBall : public Ball {
public:
    QM_COMPONENT(SimpleBall)
    void ApplyDamage(GameObject* bodyPart) override;
};

/// Explodes: every damageable of another side within the radius is struck once.
class FireBall : public Ball {
public:
    QM_COMPONENT(FireBall)
    float ExplosionRaduis = 3;
    Vec2 oldVelocity{};
    /// Every damageable struck by the explosion, with the collider through which it was found.
    std::vector<std::pair<Ref<Component>, Ref<Collider2D>>> charactersHitted;

    void ApplyDamage(GameObject* bodyPart) override;
};

/// Chains to every fighter within the radius, each once, with a ray to each.
class LightningBall : public Ball {
public:
    QM_COMPONENT(LightningBall)
    float TargetSeekRadius = 4;
    float Duration = 2;
    std::vector<Ref<IFighter>> totalCharacters;

    void ApplyDamage(GameObject* bodyPart) override;

protected:
    /// The rays are the impact; the catalogue's impact template is not spawned at the ball.
    void InstantinateImpactEffect(GameObject* bodyPart) override;
};

/// Pulls in and strikes what lies within the radius for BlackHoleDuration seconds.
class BlackHoleBall : public Ball {
public:
    QM_COMPONENT(BlackHoleBall)
    float BlackHoleRadius = 4;
    float BlackHoleDuration = 0.5f;
    float oldDuration = 0;
    std::vector<Ref<IFighter>> totalCharacters;

    static constexpr float kPullStep = 0.1f;
    static constexpr float kProjectilePull = 5;
    /// Bodies dragged this close to the ball vanish into it.
    static constexpr float kSwallowDistance = 1;

    void ApplyDamage(GameObject* bodyPart) override;
    /// One pull: strikes the fighters and loose parts inside, draws in other projectiles.
    void DrawInside();
    /// Pushes the body towards the ball and removes it once it comes close.
    void Drag(Rigidbody2D& body);
    /// The catalogue Force of the pull.
    float PullForce() const;

private:
    static Routine PullRoutine(BlackHoleBall* self);
    static Routine SwallowCheck(BlackHoleBall* self, Ref<Rigidbody2D> body);
};

}  // namespace qm
