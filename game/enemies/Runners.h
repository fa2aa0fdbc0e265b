#pragma once
// Enemies that come at the mage on foot: orks and swordsmen strike in melee once they
// are close, bombmen blow themselves up. The run animation moves them (root motion) at
// the pace given by the animator's "Speed"; the code only sets that pace and brakes.
#include <string>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/combat/CharacterEnemy.h"
#include "game/enemies/Defences.h"
#include "game/projectiles/Projectile.h"

namespace qm {

/// The damage of one melee blow. It lives on a hidden child of the fighter and is never
/// launched, so it has none of a flying projectile's timers (a projectile removes its
/// object after 30 s, which here would take the fighter with it).
class MeleeBlow : public Projectile {
public:
    QM_COMPONENT(MeleeBlow)
    /// Damage, type and push are set afresh before every blow: a headshot doubles the
    /// carrier's damage and the mage's armour lowers it, neither of which may last.
    void Prepare(float damage, Vec2 push);
    /// The direction the struck body is pushed in when the blow kills.
    Vec2 push{-10, 0};
    void Awake() override {}
    void FixedUpdate() override {}
};

class CharacterEnemyRunner : public CharacterEnemy {
public:
    QM_COMPONENT(CharacterEnemyRunner)

    /// Start at full pace instead of accelerating.
    bool RunFromStart = false;
    /// Seconds to reach full pace at difficulty 0.
    float AccelerationTime = 15;
    /// Horizontal distance to the mage at which the runner brakes.
    float DistanceToStop = 2;
    /// The pace factor last set through SetMoveSpeed.
    float currentSpeed = 1;
    /// The object of the scene's PlayerMarker (the mage), found at Init.
    Ref<GameObject> playerMarker;
    float distanceToPlayer = 0;
    Tween speedIncreaser;
    /// Set once Arrive has been called.
    bool arrived = false;

    /// Sets currentSpeed and the animator's "Speed".
    void SetMoveSpeed(float value);
    /// Sets only the animator's "Speed" (the brake), so "timeScale" keeps following currentSpeed.
    void SlowBrakeSpeed(float speed);
    /// Called once when the runner comes within DistanceToStop.
    virtual void Arrive() {}
    /// "timeScale" = currentSpeed x the game's time factor.
    void ChangeTime() override;

    using CharacterEnemy::CallMethod;
    Routine MakeRoutine(std::string_view name) override;

protected:
    void Init() override;
    /// Measures the distance to the mage every 0.1 s (0.2 s while frozen or shocked) and
    /// brakes on arrival.
    Routine CheckDistance();
};

class EnemyOrkController : public CharacterEnemyRunner {
public:
    QM_COMPONENT(EnemyOrkController)

    /// Damage of one blow.
    float Damage = 10;
    /// Spawned where a blow lands.
    Ref<GameObject> HitEffect;
    /// The blow carrier, made at Init.
    Ref<MeleeBlow> hit;

    /// Height above the fighter's origin from which probe and blows are cast.
    float BlowHeight = 2;
    /// Reach of probe and blow.
    float Reach = 10;

    void Arrive() override;
    /// Looks for the mage in front; on sight starts the attack animation, else probes again in 1 s.
    void StartAttack();
    /// Called by the attack animation at each blow.
    void AttackWithMelee();

    using CharacterEnemyRunner::CallMethod;
    bool CallMethod(std::string_view name) override;

protected:
    void Init() override;
    /// Makes the blow carrier under this fighter.
    void SetUpBlow();
};

/// Casts a blow from `from` along `dir` (reach `reach`) against the "Player" layer and, on
/// a hit, spawns the effect and strikes the damageable found above the struck collider.
/// Returns whether anything was struck.
bool StrikeMelee(Component& striker, MeleeBlow& blow, float damage, Vec2 from, Vec2 dir, float reach,
                 GameObject* hitEffect);

class EnemySwordsmanController : public EnemyOrkController, public IShieldBearer {
public:
    QM_COMPONENT(EnemySwordsmanController)
    ShieldType Shield = ShieldType::NONE;

    /// Called by the shield when it breaks.
    void BrokeShield() override;

protected:
    void Init() override;
};

class EnemyBombmanController : public CharacterEnemyRunner {
public:
    QM_COMPONENT(EnemyBombmanController)
    /// The magic ball the bomb releases.
    std::string BallInBombID = "exbl";
    /// Height above the bombman at which the ball is released.
    float BombHeight = 2;
    /// Set once the bomb has gone off: a bombman explodes once, arrived or killed.
    bool exploded = false;

    void Arrive() override;
    /// Death bookkeeping, then the explosion on the next frame.
    void DieEvent() override;
    void SelfExplode();
};

}  // namespace qm
