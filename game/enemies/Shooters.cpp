/*
 * Drives the enemies that fight with projectiles, and an older swordsman who walks by tween
 * instead of root motion. Archer and spearman take a new projectile after each animation reset and
 * deal with the one in hand when they die. Golems start beyond the right screen edge, walk in,
 * turn their aim on the mage and only then begin to shoot; FireProjectile merely starts the
 * animation, and AnimationFireEvent releases the shot. The old swordsman runs to a fixed point,
 * attacks there, and starts his run afresh when his shield breaks.
 */
#include "game/enemies/Shooters.h"

#include "engine/anim/AimConstraint.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/tween/TransformTweens.h"
#include "game/combat/CharacterRotator.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/TimeManager.h"
#include "game/enemies/Runners.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/Projectile.h"

namespace qm {

namespace {
// Rotation 0 gives (1, 0) and 90 gives (0, 1).
Vec2 RightAxis(const Transform& t) { return Vec2::FromAngleDeg(t.rotation()); }
}  // namespace

// ---------------------------------------------------------------- archer

void EnemyArcherController::Die() {
    // Character::Die comes last, so this check has to stop a second call from repeating the
    // clean-up.
    if (isDead) return;
    if (ProjectileEmitter* e = emitter())
        if (Projectile* held = e->GetProjectile()) Destroy(held->gameObject());
    Character::Die();
    if (auto* line = gameObject()->GetComponentInChildren<LineRenderer>(true)) {
        // The line is detached at its world position so that it outlives the archer's object, and
        // removed 5 s later.
        line->transform().SetParent(nullptr, true);
        Destroy(line->gameObject(), 5);
    }
}

void EnemyArcherController::AnimationResetEvent() {
    CharacterEnemyShooter::AnimationResetEvent();
    // The base reset runs for a dead archer too, but he gets no new projectile in hand.
    if (isDead) return;
    if (ProjectileEmitter* e = emitter()) e->CreateProjectile({});
}

// ---------------------------------------------------------------- spearman

void EnemySpearmanController::Die() {
    if (isDead) return;
    if (ProjectileEmitter* e = emitter())
        if (Projectile* spear = e->GetProjectile()) {
            // The object is fetched while the Projectile component still exists, because that
            // component is destroyed below and the object is needed after it.
            GameObject* go = spear->gameObject();
            // Detached in place, the spear falls as a body of its own instead of following the
            // dead spearman.
            go->transform().SetParent(nullptr, true);
            go->layer = Layers::Debris;
            if (auto* rb = go->GetComponent<Rigidbody2D>()) {
                rb->SetBodyType(RigidbodyType2D::Dynamic);
                rb->SetGravityScale(4);
            }
            if (auto* col = go->GetComponentInChildren<Collider2D>(true)) {
                // A trigger would fall through the ground; as a solid, enabled collider the spear
                // can come to rest.
                col->SetTrigger(false);
                col->SetEnabled(true);
            }
            // Removes only the component, so the spear stops acting as a projectile while its
            // object stays for another 10 s.
            Destroy(spear);
            Destroy(go, 10);
        }
    Character::Die();
}

void EnemySpearmanController::AnimationResetEvent() {
    CharacterEnemyShooter::AnimationResetEvent();
    if (isDead) return;
    if (ProjectileEmitter* e = emitter()) e->CreateProjectile({});
}

// ---------------------------------------------------------------- golem

float EnemyGolemController::RightEdgeX() {
    // Viewport x runs from 0 to 1, so 1 is the right edge of the picture in world units. Without a
    // main camera the edge counts as 0.
    Camera* cam = Camera::main();
    return cam ? cam->ViewportToWorldPoint({1, 0.5f}).x : 0.0f;
}

void EnemyGolemController::LerpAimWeight(float newWeight) {
    if (AimConstraint* a = aim.get()) a->SetWeight(newWeight);
}

void EnemyGolemController::LerpAnimatorSpeed(float newSpeed) {
    if (Animator* a = animator()) a->SetFloat("Speed", newSpeed);
}

void EnemyGolemController::Init() {
    aim = gameObject()->GetComponentInChildren<AimConstraint>(true);
    if (AimConstraint* a = aim.get()) {
        // At weight 0 the constraint does not turn the golem's aim while he walks in; Ready raises
        // it after he has stopped.
        a->SetWeight(0);
        PlayerMarker* p = target();
        a->SetSource(p ? p->gameObject() : nullptr, 1);
    }
    // Placed beyond the edge before the base Init runs, so the entry starts out of view.
    transform().localPosition.x = RightEdgeX() + EnterOutside;
    CharacterEnemyShooter::Init();
}

void EnemyGolemController::Ready() {
    LerpAnimatorSpeed(1);
    // With the edge at 10, EnterOutside 2 and StopInside 3, the golem walks from 12 to 7; at
    // GolemWalkSpeed 2.5 these 5 units take 2 s. A speed of 0 or less gives time 0 instead of a
    // division by zero.
    const float to = RightEdgeX() - StopInside;
    const float distance = std::fabs(transform().localPosition.x - to);
    const float time = GolemWalkSpeed > 0 ? distance / GolemWalkSpeed : 0;
    DOLocalMoveX(transform(), to, time).SetEase(Ease::Linear).SetTarget(gameObject()).OnComplete([this] {
        // Braking (0.3 s) and turning the aim (1 s) start together once the walk ends. Aim is
        // called from the longer one, so no shot is prepared before the constraint has full
        // weight.
        DOValue<float>([] { return 1.0f; }, [this](float v) { LerpAnimatorSpeed(v); }, 0.0f, 0.3f,
                       gameObject());
        DOValue<float>([] { return 0.0f; }, [this](float v) { LerpAimWeight(v); }, 1.0f, 1.0f, gameObject())
            .OnComplete([this] {
                aimed = true;
                Aim();
            });
    });
}

void EnemyGolemController::FireProjectile() {
    Animator* a = animator();
    // Without an animator no throw happens at all, because the projectile is released by an event
    // of the animation.
    if (!a) return;
    a->SetTrigger("Throw");
    oldAngle = currentAngle;
}

void EnemyGolemController::AnimationFireEvent() {
    if (isDead) return;
    ProjectileEmitter* e = ShotEmitter();
    if (!e) return;
    // The sign of the x scale mirrors the direction: at rotation 0 a figure scaled by -1 shoots
    // along (-1, 0). The scale's size also stretches the vector.
    e->FireProjectile(currentForce, RightAxis(transform()) * transform().localScale.x, false, nullptr);
}

void EnemyGolemController::Die() {
    if (isDead) return;
    // Stops the constraint from turning the dead body after the mage.
    if (AimConstraint* a = aim.get()) a->SetEnabled(false);
    Character::Die();
}

// ---------------------------------------------------------------- wooden golem

void EnemyWoodenGolemController::CreateProjectile() {
    // Exactly one half is a hand throw.
    isHeadShoot = Random::value() > 0.5f;
    // A value of 0.7 picks the head shot and creates its ball right away; 0.5 or less is a hand
    // throw, for which nothing is created here.
    if (isHeadShoot)
        if (ProjectileEmitter* e = headEmitter.get()) e->CreateProjectile(GolemHeadMagicBallID);
}

void EnemyWoodenGolemController::FireProjectile() {
    Animator* a = animator();
    if (!a) return;
    // Relies on the choice CreateProjectile made for this shot, so that must have run first.
    a->SetTrigger(isHeadShoot ? "Shoot" : "Throw");
    oldAngle = currentAngle;
}

void EnemyWoodenGolemController::AnimationFireEvent() { EnemyGolemController::AnimationFireEvent(); }

// ---------------------------------------------------------------- legacy swordsman

bool EnemySwordsmanControllerOld::MageDead() {
    // With no player controller to be found the mage counts as alive.
    PlayerMageController* p = targetPlayerController();
    return p && p->isDead;
}

void EnemySwordsmanControllerOld::Awake() {
    GameObject* carrier = gameObject()->CreateChild("MeleeBlow");
    carrier->tag = gameObject()->tag;
    carrier->layer = Layers::IgnoreRaycast;
    hit = carrier->AddComponent<MeleeBlow>();
    hit->sound = "SwordBlow";
    if (Animator* a = animator()) a->SetFloat("RandomStart", Random::value());
    // The delay lets Shield and difficulty be filled in after creation, since StartRun is what
    // reads them. The name must match the one in CallMethod.
    Invoke("StartRun", 0.1f);
}

void EnemySwordsmanControllerOld::StartRun() {
    if (isDead) return;
    if (auto* s = gameObject()->GetComponentInChildren<ShieldController>(true)) s->Init(Shield);
    // Worked out from Speed each time, never from the last result, because a broken shield runs
    // this again. With Speed 1 and difficulty 5 the pace is 1.5, or 0.5 behind a shield.
    speed = Speed + difficulty / 10.0f;
    if (Shield != ShieldType::NONE) speed /= 3;
    if (Animator* a = animator()) a->SetBool("hasShield", Shield != ShieldType::NONE);
    // Ends an earlier run, which would otherwise pull at the same position and call Attack a
    // second time.
    Tweens::Kill(gameObject());
    PlayerMarker* p = target();
    if (p) {
        // The goal is fixed when the run starts; later movement of the mage does not shift it.
        const float to = p->transform().position().x + StopOffset;
        // Being speed-based, the tween reads this number as units per second: pace 0.5 covers 1.5
        // units each second.
        moveTweener = DOMoveX(transform(), to, 3 * speed)
                          .SetSpeedBased()
                          .SetEase(Ease::Linear)
                          .SetTarget(gameObject())
                          .OnComplete([this] { Attack(); });
    }
    if (Animator* a = animator()) a->SetFloat("Speed", speed);
}

void EnemySwordsmanControllerOld::BrokeShield() {
    // Must be cleared before StartRun, which reads it to drop the shield's slowdown and to pass
    // NONE on to the ShieldController.
    Shield = ShieldType::NONE;
    StartRun();
}

void EnemySwordsmanControllerOld::Attack() {
    if (Animator* a = animator()) a->SetBool("Attack", true);
}

void EnemySwordsmanControllerOld::Update() {
    if (!MageDead()) return;
    if (Animator* a = animator()) a->SetBool("Win", true);
    // Halts the run as well, so its completion no longer starts an attack on a dead mage.
    Tweens::Kill(gameObject());
}

void EnemySwordsmanControllerOld::SwordsmanAttackEvent() {
    if (isDead || !hit) return;
    // Ends the attack animation for what follows; the blow of this event is still cast.
    if (MageDead())
        if (Animator* a = animator()) a->SetBool("Attack", false);
    const int a = Random::Range(-10, 10);
    Vec2 from = transform().position().xy() + Vec2{0, BlowHeight};
    // The result is not used: unlike the ork, he keeps attacking after a miss.
    StrikeMelee(*this, *hit, Damage, from, Vec2{-15, static_cast<float>(a)}.Normalized(), Reach,
                HitEffect.get());
}

void EnemySwordsmanControllerOld::ChangeTime() {
    // Animation and movement are scaled by the same factor so that the steps keep matching the
    // distance covered.
    if (Animator* a = animator()) a->SetFloat("Speed", speed * TimeManager::timeScale);
    moveTweener.SetTimeScale(TimeManager::timeScale);
}

bool EnemySwordsmanControllerOld::CallMethod(std::string_view name) {
    if (name == "StartRun") return StartRun(), true;
    if (name == "SwordsmanAttackEvent") return SwordsmanAttackEvent(), true;
    if (name == "Attack") return Attack(), true;
    return CharacterEnemy::CallMethod(name);
}

}  // namespace qm
