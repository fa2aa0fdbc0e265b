/*
 * Runs an enemy's shooting loop: Init collects the parts and Ready schedules the first Aim, Aim
 * picks angle and force and starts the pull routine, and the routine ends by firing the animation
 * and scheduling the next Aim. The projectile itself leaves in AnimationFireEvent, with the
 * currentForce that Aim chose. Death of either side ends the loop, freezing only delays it.
 */
#include "game/combat/CharacterEnemyShooter.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/combat/CharacterRotator.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/TimeManager.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileEmitter.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

namespace {
/// The right axis of a transform as its rotation gives it, mirroring left out: the
/// shooter multiplies in its own x scale.
Vec2 RotationRight(const Transform& t) { return Vec2::FromAngleDeg(t.rotation()); }
}  // namespace

float CharacterEnemyShooter::Difficulty10() { return difficulty / 10.0f; }

ProjectileEmitter* CharacterEnemyShooter::emitter() {
    if (!emitter_) emitter_ = gameObject()->GetComponentInChildren<ProjectileEmitter>();
    return emitter_.get();
}

void CharacterEnemyShooter::Init() {
    currentPullTime = PullTime;
    auto* rotator = GetComponent<CharacterRotator>();
    if (!rotator) rotator = gameObject()->AddComponent<CharacterRotator>();
    characterRotator = rotator;
    calculator = CalculateForceAndRotation(10);
    head = gameObject()->GetComponentInChildren<HeadMarker>();
    Ready();
}

void CharacterEnemyShooter::Ready() {
    float d = Difficulty10();
    // At difficulty 0 the delay is 1 to 3 s; at difficulty 10, d is 1 and it is 0 to 2 s. From d =
    // 3 on both bounds are 0.
    float delay = Random::Range(1 - std::clamp(d, 0.0f, 1.0f), 3 - std::clamp(d, 0.0f, 3.0f));
    ExtensionMethods::InvokeWithTimeScale(this, delay, [this] { Aim(); });
}

void CharacterEnemyShooter::Aim() {
    currentPullTime = PullTime * Random::Range(0.9f, 1.1f);
    PlayerMageController* player = targetPlayerController();
    if (!player || player->isDead || isDead) return;
    if (isFrozen) {
        Invoke("Aim", Random::Range(3.0f, 5.0f));
        return;
    }
    CreateProjectile();

    Vec2 self = transform().position().xy();
    float h = 2;
    // The aim point lies 2 above the player's marker, less the emitter's height over this enemy's
    // root: an emitter 1.5 above the root leaves h = 0.5.
    if (ProjectileEmitter* e = emitter()) h += self.y - e->GetPosition().y;
    Vec2 aimPoint = target()->transform().position().xy() + Vec2{0, h};
    Vec2 backward = -RotationRight(transform());
    Vec2 toAim = (aimPoint - self).Normalized();
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // the clamp prevents that.
    currentAngle = std::acos(std::clamp(Vec2::Dot(backward, toAim), -1.0f, 1.0f)) * kRad2Deg;

    float d = Difficulty10();
    float a = std::clamp(Accuracy + d, 0.0f, 1.0f);
    // With Accuracy 0.2 and difficulty 0 the angle falls short by up to 24 degrees and the force
    // lies between 0.2 and 1; at a = 1 the angle is exact and the force full.
    currentAngle += Random::Range(a * 30 - 30, 0.0f);
    currentForce = Random::Range(a, 1.0f);
    if (!PullSound.empty()) ProjectileFx::PlaySound(PullSound);
    StartRoutine("SmoothForceAndRotation");
}

Routine CharacterEnemyShooter::SmoothForceAndRotation() {
    while (currentPullTime > 0) {
        co_await WaitForEndOfFrame();
        // Killed mid-pull: no shot, no next aim. Frozen mid-pull: no shot either, but the
        // cycle goes on once the ice is gone (Aim keeps retrying while it is frozen).
        if (isDead) co_return;
        if (isFrozen) {
            Invoke("Aim", Random::Range(3.0f, 5.0f));
            co_return;
        }
        currentPullTime -= Time::deltaTime() * TimeManager::timeScale;
        // t falls towards 0 during the pull, so the Lerp arguments run from aim to start. With
        // PullTime 0.5 and 0.25 s left, t is 0.5: half of currentForce, and a spine halfway
        // between the old and the new angle.
        float t = std::max(currentPullTime, 0.0f) / PullTime;
        float force = Lerp(currentForce, 0, t);
        if (CharacterRotator* r = characterRotator.get()) {
            r->RotateSpine(Lerp(currentAngle, oldAngle, t));
            r->RotateJoints(force - 0.01f, 0);
        }
    }
    FireProjectile();
    float d = Difficulty10();
    float next = Random::Range(2 - std::clamp(d, 0.0f, 10.0f), 5 - std::clamp(d, 0.0f, 10.0f));
    ExtensionMethods::InvokeWithTimeScale(this, next, [this] { Aim(); });
}

void CharacterEnemyShooter::CreateProjectile() {
    if (ProjectileEmitter* e = emitter()) e->CreateProjectile({});
}

void CharacterEnemyShooter::FireProjectile() {
    if (Animator* a = animator()) a->SetBool("Fire", true);
    // The next pull turns the spine from this angle.
    oldAngle = currentAngle;
}

void CharacterEnemyShooter::AnimationFireEvent() {
    if (ProjectileEmitter* e = emitter()) {
        Vec2 dir =
            (head ? RotationRight(head->transform()) : RotationRight(transform())) * transform().localScale.x;
        e->FireProjectile(currentForce, dir, isCharged, nullptr);
    }
    if (CharacterRotator* r = characterRotator.get()) r->ResetJointsRotation(0.1f);
}

void CharacterEnemyShooter::AnimationResetEvent() {
    if (Animator* a = animator()) {
        a->SetFloat("lerpForce", 0);
        a->SetBool("Fire", false);
    }
}

void CharacterEnemyShooter::ChangeTime() {
    if (Animator* a = animator()) a->SetFloat("timeScale", TimeManager::timeScale);
}

bool CharacterEnemyShooter::CallMethod(std::string_view name) {
    if (name == "Aim") return Aim(), true;
    if (name == "AnimationFireEvent") return AnimationFireEvent(), true;
    if (name == "AnimationResetEvent") return AnimationResetEvent(), true;
    return CharacterEnemy::CallMethod(name);
}

Routine CharacterEnemyShooter::MakeRoutine(std::string_view name) {
    if (name == "SmoothForceAndRotation") return SmoothForceAndRotation();
    return CharacterEnemy::MakeRoutine(name);
}

}  // namespace qm
