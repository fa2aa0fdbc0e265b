#pragma once
// The skills that have an effect object of their own in the battle. Each sits on an
// object of the battle scene, inactive until its start event wakes it (see Skill.h).
// "heal" and "vmpr" live on the mage, "time" on the time control.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "game/projectiles/DamageType.h"
#include "game/projectiles/IDamagable.h"
#include "game/projectiles/IForceShield.h"
#include "game/skills/Skill.h"

namespace qm {

class Animator;
class BlackHoleBall;
class Character;
class Collider2D;
class LineRenderer;
class PlayerMageController;
class Projectile;
class Rigidbody2D;

/// One blow on every enemy and every loose body part, through a projectile that is never launched.
class AllEnemyHit : public Skill {
public:
    QM_COMPONENT(AllEnemyHit)
    DamageType TypeOfDamage = DamageType::PHYSICAL;
    float Damage = 40;
    float Delay = 0.5f;
    /// Shown over every enemy struck (optional).
    Ref<GameObject> HitEffect;
    Ref<Projectile> virtualProjectile;
    /// Seconds from the start until the skill switches off.
    static constexpr float kLength = 2;

    void Init() override;
    void HitAllEnemies();
    void AutoDisable();

protected:
    void Begin() override;

private:
    /// The virtual projectile, reset for one hit towards `at` (a head part doubles its damage).
    Projectile& Aim(Vec2 at);
};

/// A decoy that takes the mage's place while the mage floats out of reach above it.
class DummyController : public Skill, public IDamagable {
public:
    QM_COMPONENT(DummyController)
    Ref<PlayerMageController> mage;
    Ref<Rigidbody2D> body;
    float health = 0;
    /// The impulse of one hit, the mass it pushes and how fast the slide dies away.
    static constexpr float kPush = 50;
    static constexpr float kMass = 10;
    static constexpr float kPushDrag = 3;
    static constexpr float kRise = 15;
    static constexpr float kMove = 0.5f;
    static constexpr float kPop = 0.3f;

    void Init() override;
    void Disable() override;
    GameObject* Hit(GameObject* target, Projectile& projectile) override;
    void Update() override;
    /// Speed of the knock-back slide (negative: to the left).
    float pushSpeed() const { return push_; }

protected:
    void Begin() override;
    void End() override;

private:
    bool shrinking_ = false;
    float push_ = 0;
    Vec3 restPosition_{};
    Vec3 fullScale_{1, 1, 1};
};

/// A fairy archer by the mage: shoots enemies that come near and projectiles heading for the mage's side.
class FairyProtector : public Skill {
public:
    QM_COMPONENT(FairyProtector)
    Ref<GameObject> Arrow;
    Ref<LineRenderer> ArrowTrail;
    Ref<LineRenderer> BowLine;
    Ref<GameObject> Body;
    Ref<Collider2D> arrowCollider;
    Vec3 restPosition{};
    float shotsCount = 0;
    static constexpr float kDamage = 1000;
    static constexpr float kStringPull = 0.7f;
    static constexpr float kRearm = 0.05f;
    static constexpr float kBob = 0.5f;

    void Init() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    /// Shoots at `aim`: into the head `head` of `victim`, or at a projectile when victim is null.
    void Shoot(Vec2 aim, Collider2D& other, Character* victim, GameObject* head);

protected:
    void Begin() override;

private:
    void DrawString(bool drawn);
    Vec2 stringRest_{};
};

/// A shield round the mage that deals with every projectile entering it.
class ForceShield : public Skill, public IForceShield {
public:
    QM_COMPONENT(ForceShield)
    Ref<Animator> animator;
    Vec3 fullScale{1, 1, 1};
    static constexpr float kGrow = 0.5f;

    void Init() override;
    void Disable() override;
    virtual void Impact(Projectile& projectile);
    void OnTriggerEnter2D(Collider2D& other) override;

protected:
    void Begin() override;
    /// After Impact: timed shields do nothing more.
    virtual void AfterImpact(Projectile&) {}
    bool closing_ = false;
};

class ForceShieldAbsorber : public ForceShield {
public:
    QM_COMPONENT(ForceShieldAbsorber)
    void Impact(Projectile& projectile) override;
};

class ForceShieldReflector : public ForceShield {
public:
    QM_COMPONENT(ForceShieldReflector)
    void Impact(Projectile& projectile) override;
};

/// A shield that lasts until the damage of what it stopped uses up its health.
class HealthShield : public ForceShield {
public:
    QM_COMPONENT(HealthShield)
    float health = 0;

protected:
    void Begin() override;
    void AfterImpact(Projectile& projectile) override;
};

class HealthShieldAbsorber : public HealthShield {
public:
    QM_COMPONENT(HealthShieldAbsorber)
    void Impact(Projectile& projectile) override;
};

class HealthShieldReflector : public HealthShield {
public:
    QM_COMPONENT(HealthShieldReflector)
    void Impact(Projectile& projectile) override;
};

/// A charged black hole at the skill's place: pulls in and strikes every enemy near it once.
class MegaBlackHole : public Skill {
public:
    QM_COMPONENT(MegaBlackHole)
    float BlackHoleRadius = 4;
    float BlackHoleDuration = 1;
    Ref<BlackHoleBall> virtualBall;
    /// Struck in this use; each use starts afresh.
    std::vector<Ref<Character>> struck;

    void Init() override;
    /// One pull: strikes the enemies inside not struck yet, draws in other projectiles.
    void Pull();

protected:
    void Begin() override;

private:
    static Routine Run(MegaBlackHole* self);
    float baseDamage_ = 0;
};

/// Charged magic balls falling from the sky.
class MeteorRain : public Skill {
public:
    QM_COMPONENT(MeteorRain)
    std::string MagicBallID = "frbl";
    static constexpr float kSpacing = 0.01f;
    /// Meteors still to fall in the current rain.
    int pending = 0;
    /// Meteors dropped in this run.
    int dropped = 0;

    /// Drops one meteor.
    void Launch();

protected:
    void Begin() override;

private:
    GameObject* ballTemplate();
    Ref<GameObject> template_;
};

/// A skill whose effect lives elsewhere (the mage's heal and vampire shots, the time control):
/// its use ends at once, and its ready timer still announces when it may be used again.
class InstantSkill : public Skill {
public:
    QM_COMPONENT(InstantSkill)

protected:
    void Begin() override { DisableComplete(); }
};

/// Whether the object or one above it carries a component of this type name (for kinds this
/// library cannot see, such as the swordsman and the helmet).
bool HasComponentNamed(const GameObject& go, std::string_view typeName);

}  // namespace qm
