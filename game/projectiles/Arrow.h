#pragma once
// Arrows and spears of the enemy shooters, and the golems' thrown stones.
#include "game/projectiles/Projectile.h"

namespace qm {

class SpriteRenderer;
class TrailRenderer;

class Arrow : public Projectile {
public:
    QM_COMPONENT(Arrow)
    using Projectile::Launch;

    /// A helmet took the hit and the arrow bounced off.
    bool isHelmedHit = false;
    /// The trail among the children, shown only in flight.
    Ref<TrailRenderer> trail;

    /// The time factor below which the arrow stops turning to face its flight.
    static constexpr float kMinTurnTimeScale = 0.05f;
    /// Velocity kept when an arrow is knocked aside by another projectile.
    static constexpr float kKnockedAsideShare = 1.0f / 6.0f;

    void Launch(float force) override;
    void ApplyDamage(GameObject* bodyPart) override;

    void Awake() override;
    void Update() override;

protected:
    /// Arrow's part of the hit; false when the arrow was knocked aside by a projectile.
    bool ArrowStep(GameObject* bodyPart);
    void ShowTrail(bool on);
};

class ArrowSimple : public Arrow {
public:
    QM_COMPONENT(ArrowSimple)

    /// The head, drawn behind the body once it sticks.
    Ref<SpriteRenderer> ArrowHead;
    /// The visible shaft that stays stuck in a body.
    Ref<GameObject> ArrowHand;

    static constexpr float kStuckLife = 10;

    void ApplyDamage(GameObject* bodyPart) override;
    void Reflect(Transform& reflector) override;

protected:
    void InstantinateImpactEffect(GameObject* bodyPart) override;
};

class SpearSimple : public ArrowSimple {
public:
    QM_COMPONENT(SpearSimple)
    void Reflect(Transform& reflector) override;
};

class GolemThrowable : public Projectile {
public:
    QM_COMPONENT(GolemThrowable)
    using Projectile::Launch;

    // Set on the stone's template.
    float DamageValue = 0;
    Ref<GameObject> ImpactEffectValue;
    DamageType DmgTypeValue = DamageType::PHYSICAL;
    float SpeedValue = 0;
    std::string FireSoundValue;
    std::string ImpactSoundValue;

    static constexpr int kCuts = 2;
    static constexpr float kExplosionForce = 50;
    static constexpr float kPieceScale = 1.5f;

    /// Takes its numbers from the template values; flies along the hand's negative right axis.
    void Init() override;
    /// The base launch plus a spin.
    void Launch(float force) override;
    /// Stops and bursts into pieces.
    void ColliderHitHandle() override;
    void ApplyDamage(GameObject* bodyPart) override;
};

}  // namespace qm
