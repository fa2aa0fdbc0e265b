#pragma once
// Enemies that stay where they were put and shoot: archers, spearmen, golems and wooden
// golems; and the legacy swordsman, which runs in by tween.
#include <string>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/combat/CharacterEnemyShooter.h"
#include "game/enemies/Defences.h"
#include "game/projectiles/ProjectileEmitter.h"

namespace qm {

class AimConstraint;
class MeleeBlow;

class EnemyArcherController : public CharacterEnemyShooter {
public:
    QM_COMPONENT(EnemyArcherController)
    /// The held arrow vanishes; the bow string is let go and removed 5 s later.
    void Die() override;
    /// Back to rest, then a new arrow on the string.
    void AnimationResetEvent() override;
};

class EnemySpearmanController : public CharacterEnemyShooter {
public:
    QM_COMPONENT(EnemySpearmanController)
    /// The held spear drops as loose debris for 10 s.
    void Die() override;
    void AnimationResetEvent() override;
};

class EnemyGolemController : public CharacterEnemyShooter, public IGolemThrower {
public:
    QM_COMPONENT(EnemyGolemController)

    /// The thrown stone, launched by the throwing hand.
    Ref<GameObject> GolemProjectile;
    /// World units per second of the walk in.
    float GolemWalkSpeed = 1;
    /// How far outside the right screen edge the golem enters, and how far inside it stops.
    float EnterOutside = 3;
    float StopInside = 8;
    Ref<AimConstraint> aim;
    /// Set once the aim has blended in and the shooter cycle runs.
    bool aimed = false;

    GameObject* GolemProjectileTemplate() const override { return GolemProjectile.get(); }
    /// Tween setters.
    void LerpAimWeight(float newWeight);
    void LerpAnimatorSpeed(float newSpeed);
    void Die() override;
    void AnimationFireEvent() override;

    /// World x of the right edge of the main camera's view (0 without a camera).
    static float RightEdgeX();

protected:
    void Init() override;
    void Ready() override;
    void FireProjectile() override;
    /// The emitter the current shot leaves from.
    virtual ProjectileEmitter* ShotEmitter() { return emitter(); }
};

class EnemyWoodenGolemController : public EnemyGolemController {
public:
    QM_COMPONENT(EnemyWoodenGolemController)
    bool isHeadShoot = false;
    /// The magic ball of a head shot (the catalogue's identifier).
    std::string GolemHeadMagicBallID = "PoisonBall";
    Ref<ProjectileEmitter> handEmitter;
    Ref<ProjectileEmitter> headEmitter;

    void AnimationFireEvent() override;

protected:
    void CreateProjectile() override;
    void FireProjectile() override;
    ProjectileEmitter* ShotEmitter() override { return isHeadShoot ? headEmitter.get() : handEmitter.get(); }
};

/// The older swordsman: runs in by a move tween instead of by animation.
class EnemySwordsmanControllerOld : public CharacterEnemy, public IShieldBearer {
public:
    QM_COMPONENT(EnemySwordsmanControllerOld)
    ShieldType Shield = ShieldType::NONE;
    /// Base pace.
    float Speed = 1;
    /// Effective pace.
    float speed = 1;
    float Damage = 10;
    Ref<GameObject> HitEffect;
    Ref<MeleeBlow> hit;
    Tween moveTweener;
    /// Where it stops: this far right of the mage.
    float StopOffset = 3;
    float BlowHeight = 2;
    float Reach = 10;

    void Awake() override;
    void Update() override;
    void StartRun();
    void BrokeShield() override;
    void Attack();
    /// Called by the attack animation at each blow.
    void SwordsmanAttackEvent();
    void ChangeTime() override;

    using CharacterEnemy::CallMethod;
    bool CallMethod(std::string_view name) override;

private:
    bool MageDead();
};

}  // namespace qm
