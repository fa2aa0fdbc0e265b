/*
 * Brings walking enemies up to the mage and carries out what they do there. Init sets the pace and
 * starts the CheckDistance routine, which polls until the runner is close enough, brakes the run
 * animation, calls Arrive and ends. An ork then alternates between probing for a target and
 * striking: the attack animation calls AttackWithMelee by name through CallMethod, and a blow that
 * strikes nothing goes back to StartAttack. Swordsmen add a shield to that cycle, while bombmen
 * release a magic ball once, on arrival or death.
 */
#include "game/enemies/Runners.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/TimeManager.h"
#include "game/enemies/Spawning.h"
#include "game/player/OwnershipManagers.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

// ---- the blow carrier

void MeleeBlow::Prepare(float damage, Vec2 pushVelocity) {
    Damage = damage;
    DmgType = DamageType::PHYSICAL;
    push = pushVelocity;
    // No flight line: a blow is aimed along the probe ray, which meets a helmet on the way
    // itself, and the line behind a blow would run back into the striker's own shield.
    Velocity2D = {};
    // The same carrier serves every blow, so the collision flag of the previous one must not carry
    // over.
    isCollided = false;
}

// The result tells whether the ray met a collider, not whether damage was done. A collider with no
// IDamagable above it still yields the effect and true, but no sound and no hit.
bool StrikeMelee(Component& striker, MeleeBlow& blow, float damage, Vec2 from, Vec2 dir, float reach,
                 GameObject* hitEffect) {
    RaycastHit2D hit = Physics2D::Raycast(from, dir, reach, LayerMask::GetMask({"Player"}));
    if (!hit) return false;
    GameObject* struck = hit.collider->gameObject();
    if (hitEffect) ProjectileFx::SpawnEffect(hitEffect, struck->transform().position());
    IDamagable* damagable = struck->GetComponentInParent<IDamagable>();
    if (!damagable) return true;
    ProjectileFx::PlaySound(blow.sound);
    blow.Prepare(damage, blow.push);
    blow.transform().SetPosition(Vec3{hit.point, 0});
    Character* victim = dynamic_cast<Character*>(damagable);
    // Read before Hit, which may set isDead. Comparing the two states afterwards limits the push
    // to the blow that kills, so a body already dead gets none. With the default push of (-10, 0)
    // the impulse is (-50, 0).
    const bool wasAlive = victim && !victim->isDead;
    // Noted before the hit is dealt, so whatever a deadly hit sets off already finds this striker
    // recorded.
    if (victim && victim->gameObject()->CompareTag("Player") && wasAlive)
        BattleCauses::NoteHitOnMage(striker.TypeName());
    damagable->Hit(struck, blow);
    // The physical reaction pushes a killed body with the carrier's velocity; the blow keeps
    // that push for itself (see Prepare).
    if (wasAlive && victim->isDead)
        if (auto* rb = struck->GetComponentInParent<Rigidbody2D>())
            rb->AddForce(blow.push * 5, ForceMode2D::Impulse);
    return true;
}

// ---- runner

void CharacterEnemyRunner::SetMoveSpeed(float value) {
    currentSpeed = value;
    if (Animator* a = animator()) a->SetFloat("Speed", value);
}

void CharacterEnemyRunner::SlowBrakeSpeed(float speed) {
    if (Animator* a = animator()) a->SetFloat("Speed", speed);
}

void CharacterEnemyRunner::Init() {
    // Difficulty raises the final pace and shortens the way to it: difficulty 5 gives d = 0.5, so
    // with AccelerationTime 15 the pace climbs from 0 to 1.5 in 14.5 s. With RunFromStart the pace
    // is 1 whatever the difficulty.
    const float d = difficulty / 10.0f;
    if (RunFromStart) {
        SetMoveSpeed(1);
    } else {
        SetMoveSpeed(0);
        // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
        // does not allow; a negative AccelerationTime thus gives 0 s.
        const float time = std::clamp(AccelerationTime - d, 0.0f, std::max(AccelerationTime, 0.0f));
        speedIncreaser = DOValue<float>([this] { return currentSpeed; }, [this](float v) { SetMoveSpeed(v); },
                                        1 + d, time, gameObject());
    }
    if (PlayerMarker* p = target()) playerMarker = p->gameObject();
    StartRoutine(CheckDistance());
}

Routine CharacterEnemyRunner::CheckDistance() {
    for (;;) {
        // The marker may not have been there at Init, or its object may be gone since, so the
        // lookup is repeated on each pass until it succeeds.
        if (!playerMarker) {
            if (PlayerMarker* p = target()) playerMarker = p->gameObject();
        }
        if (GameObject* pm = playerMarker.get()) {
            distanceToPlayer = std::fabs(transform().position().x - pm->transform().position().x);
            if (distanceToPlayer <= DistanceToStop && !isDead) {
                // The acceleration tween has to end first, or it would go on writing "Speed"
                // against the brake.
                speedIncreaser.Kill();
                // The brake starts from the value the animator holds now and falls to 0 in half a
                // second. Arrive does not wait for it: it is called in the same step.
                float from = 0;
                if (Animator* a = animator()) from = a->GetFloat("Speed");
                DOValue<float>([from] { return from; }, [this](float v) { SlowBrakeSpeed(v); }, 0.0f, 0.5f,
                               gameObject());
                arrived = true;
                Arrive();
                co_return;
            }
        }
        co_await WaitForSeconds(0.1);
        // A dead runner keeps polling but can no longer arrive. Freezing or shock only makes the
        // polling slower.
        if (isDead) co_await NextFrame();
        if (isFrozen || isShocked) co_await WaitForSeconds(0.1);
    }
}

// At currentSpeed 1.5 and a game time factor of 0.5 the animator gets 0.75.
void CharacterEnemyRunner::ChangeTime() {
    if (Animator* a = animator()) a->SetFloat("timeScale", currentSpeed * TimeManager::timeScale);
}

Routine CharacterEnemyRunner::MakeRoutine(std::string_view name) {
    if (name == "CheckDistance") return CheckDistance();
    return CharacterEnemy::MakeRoutine(name);
}

// ---- ork

void EnemyOrkController::SetUpBlow() {
    // Called from Init and again before each blow; the guard keeps it at one carrier per fighter.
    if (hit) return;
    GameObject* carrier = gameObject()->CreateChild("MeleeBlow");
    carrier->tag = gameObject()->tag;
    // Keeps the carrier itself out of the way of ordinary raycasts.
    carrier->layer = Layers::IgnoreRaycast;
    hit = carrier->AddComponent<MeleeBlow>();
    hit->sound = BlowSound;
    hit->Prepare(Damage, {-10, 0});
}

void EnemyOrkController::Init() {
    CharacterEnemyRunner::Init();
    SetUpBlow();
}

void EnemyOrkController::Arrive() { StartAttack(); }

void EnemyOrkController::StartAttack() {
    if (isDead) return;
    // The probe runs level to the left, since {-15, 0} normalizes to (-1, 0). A find hands control
    // to the animation, whose events drive the blows, and nothing more is scheduled here; only a
    // miss books another probe.
    Vec2 from = transform().position().xy() + Vec2{0, BlowHeight};
    RaycastHit2D probe =
        Physics2D::Raycast(from, Vec2{-15, 0}.Normalized(), Reach, LayerMask::GetMask({"Player"}));
    if (probe) {
        if (Animator* a = animator()) a->SetBool("Attack", true);
        return;
    }
    ExtensionMethods::InvokeWithTimeScale(this, 1, [this] { StartAttack(); });
}

void EnemyOrkController::AttackWithMelee() {
    if (isDead) return;
    SetUpBlow();
    // The slant varies from blow to blow: 0 strikes level, -10 points about 34 degrees downward. A
    // slanted blow can therefore miss a target the level probe finds, in which case StartAttack
    // sets "Attack" again at once.
    const int a = Random::Range(-10, 10);
    Vec2 from = transform().position().xy() + Vec2{0, BlowHeight};
    Vec2 dir = Vec2{-15, static_cast<float>(a)}.Normalized();
    if (!StrikeMelee(*this, *hit, Damage, from, dir, Reach, HitEffect.get())) {
        if (Animator* an = animator()) an->SetBool("Attack", false);
        StartAttack();
    }
}

bool EnemyOrkController::CallMethod(std::string_view name) {
    // These names are the contract with the animation events; renaming one here alone breaks the
    // attack.
    if (name == "AttackWithMelee") return AttackWithMelee(), true;
    if (name == "StartAttack") return StartAttack(), true;
    return CharacterEnemyRunner::CallMethod(name);
}

// ---- swordsman

void EnemySwordsmanController::Init() {
    // The shield is set up before the ork's Init starts the approach, so the animator knows the
    // stance from the first step.
    if (Animator* a = animator()) a->SetBool("hasShield", Shield != ShieldType::NONE);
    if (auto* s = gameObject()->GetComponentInChildren<ShieldController>(true)) s->Init(Shield);
    EnemyOrkController::Init();
}

void EnemySwordsmanController::BrokeShield() {
    // Only the stance changes; the run or attack under way continues.
    Shield = ShieldType::NONE;
    if (Animator* a = animator()) a->SetBool("hasShield", false);
}

// ---- bombman

void EnemyBombmanController::Arrive() {
    ProjectileFx::PlaySound("BombFuse");
    SelfExplode();
}

void EnemyBombmanController::DieEvent() {
    // Taken before the base call, which may set isDead, so that repeated death events do not book
    // further explosions.
    const bool first = !isDead;
    CharacterEnemy::DieEvent();
    if (first) ExtensionMethods::InvokeNextFrame(this, [this] { SelfExplode(); });
}

void EnemyBombmanController::SelfExplode() {
    if (exploded) return;
    // Set before the ball is looked up, so a missing ball is reported once and not tried again. It
    // also covers a bombman killed after he has already gone off on arrival.
    exploded = true;
    ProjectileItem* item = ProjectilesManager::GetMagicBallByID(BallInBombID);
    if (!item || !item->Prefab) {
        Log::Warn("Bombman: no magic ball \"{}\" for the bomb", BallInBombID);
        return;
    }
    GameObject* go = Instantiate(*item->Prefab, transform().position() + Vec3{0, BombHeight, 0}, 0);
    // The ball takes the bombman's tag, so code that tells sides apart by tag counts it as his.
    go->tag = gameObject()->tag;
    if (auto* ball = go->GetComponent<Ball>()) {
        // Charged without the charge announcement: the bomb is no ball the mage is charging.
        ball->ChargeTime = 0;
        ball->isCharged = true;
        ball->Launch(0.0f);
    }
}

}  // namespace qm
