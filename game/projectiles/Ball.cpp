/*
 * Charges a ball on its holder, launches it and carries out the impact of its kind. Start leads
 * through StartOnParent to Countdown, which ends in Charge; Launch stops these routines, so the
 * charge state is fixed from then on. At impact the kinds first run Ball::ApplyDamage for healing
 * and stealing, then strike. For fire, lightning and black-hole balls isCharged chooses between
 * one plain hit and the area effect. They also share destroyTime, which the impact steps set to
 * decide how long the spent ball stays.
 */
#include "game/projectiles/Ball.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/tween/SpriteTweens.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/projectiles/BallEffects.h"
#include "game/projectiles/IDamagable.h"
#include "game/projectiles/IFighter.h"
#include "game/projectiles/LightningRayController.h"
#include "game/projectiles/ParametrLevel.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

namespace {
void TintParticles(GameObject& root, const ParticleSystem* from) {
    // Without a source the effect keeps its template's colours.
    if (!from) return;
    for (ParticleSystem* ps : root.GetComponentsInChildren<ParticleSystem>(true))
        ps->startColor = from->startColor;
}
}  // namespace

// ---- charging

void Ball::Start() {
    // A ball launched before its Start must not begin to charge in flight.
    if (isLaunched) return;
    if (!transform().parent()) {
        StartRoutine(WaitForParent(this));
        return;
    }
    StartOnParent();
}

Routine Ball::WaitForParent(Ball* self) {
    while (!self->transform().parent()) co_await WaitForEndOfFrame();
    // Reached only once a parent exists, which StartOnParent relies on. A launch during the wait
    // ends this routine through StopAllRoutines.
    self->StartOnParent();
}

void Ball::StartOnParent() {
    GameObject* holder = transform().parent()->gameObject();
    // A holder keeps one waiting ball.
    for (InertBallMarker* m : holder->GetComponentsInChildren<InertBallMarker>(true)) {
        // A marker that belongs to another ball means that one is already charging here, so the
        // newcomer removes itself and starts nothing.
        if (m->gameObject()->GetComponentInParent<Ball>() != this) {
            Destroy(gameObject());
            return;
        }
    }
    // With charging off the time is zero, so Countdown completes the charge at its first frame
    // end. fullChargeTime is then 0 too, which Countdown checks before dividing.
    if (!ParametrLevel::charging) ChargeTime = 0;
    fullChargeTime = ChargeTime;
    // Enemy mages charge too, but the gauge is the player's.
    IFighter* holderFighter = holder->GetComponentInParent<IFighter>();
    drivesGauge_ = holderFighter && holderFighter->DrivesChargeGauge();
    // Tested after drivesGauge_ is set, so a ball that arrives charged still resets the gauge at
    // launch.
    if (isCharged) return;
    BeginCharging();
    StartRoutine(Countdown(this));
}

void Ball::BeginCharging() {
    // Found before the inert look joins the children, so the glow is never the inert one.
    if (!mainPS) mainPS = GetComponentInChildren<ParticleSystem>(true);
    if (GameObject* tmpl = ProjectilesManager::inertBallPrefab()) {
        GameObject* look = Instantiate(*tmpl, &transform());
        look->transform().localPosition = {};
        inertBall = look;
    }
    if (ParticleSystem* ps = mainPS.get()) {
        // Deactivating the object that carries the ball itself would switch off the whole ball, so
        // there only the particles are stopped and cleared. Charge reverses both cases.
        if (ps->gameObject() != gameObject())
            ps->gameObject()->SetActive(false);
        else
            ps->StopAndClear(false);
    }
    if (inertBall)
        if (auto* ps = inertBall->GetComponentInChildren<ParticleSystem>(true)) ps->Play();
}

Routine Ball::Countdown(Ball* self) {
    for (;;) {
        co_await WaitForEndOfFrame();
        if (self->ChargeTime <= 0) {
            self->Charge();
            co_return;
        }
        // Written before this frame's time is taken off, so the gauge starts at 0. With a full
        // time of 1 and 0.75 left it shows 0.25.
        if (self->drivesGauge_ && self->fullChargeTime > 0)
            ChargeMeter::Charge = 1 - self->ChargeTime / self->fullChargeTime;
        self->ChargeTime -= Engine::Current().deltaTime();
    }
}

void Ball::Charge() {
    // Keeps the event, sound and callback to one per ball. If something else charges the ball
    // early, Countdown runs on and its own later call ends here.
    if (isCharged || isLaunched) return;
    EventManager::SendEvent(Events::BallCharged);
    if (GameObject* tmpl = ProjectilesManager::chargeCompletePrefab()) {
        GameObject* fx = Instantiate(*tmpl, transform().position(), transform().rotation());
        TintParticles(*fx, mainPS.get());
        // The flash is a one-shot; it must not outlive the battle.
        Destroy(fx, 5);
    }
    PlayChargedSound();
    // Handlers run while isCharged is still false and the inert look is still there.
    onCharged();
    isCharged = true;
    if (ParticleSystem* ps = mainPS.get()) {
        if (ps->gameObject() != gameObject()) ps->gameObject()->SetActive(true);
        ps->Play();
    }
    if (inertBall) Destroy(inertBall.get());
    inertBall = nullptr;
}

void Ball::Launch(float force) {
    if (drivesGauge_) ChargeMeter::Charge = 0;
    isLaunched = true;
    // Ends Countdown, so a ball launched early cannot finish charging in flight. Setting
    // isLaunched first makes a direct call to Charge do nothing as well.
    StopAllRoutines();
    Projectile::Launch(force);
    // Comes after the base launch so that these weak values are the ones that remain.
    if (!isCharged) {
        Damage = kInertDamage;
        DmgType = DamageType::PHYSICAL;
    }
}

// ---- hits

void Ball::ApplyDamage(GameObject* /*bodyPart*/) {
    // The base deals no damage itself. A target that is not a fighter gives nothing back.
    auto* struck = ComponentCast<IFighter>(targetComponent());
    if (!struck) return;
    // The fighter decides what it takes back: only the player's mage heals or steals.
    IFighter* mage = Originator.get();
    // Runs once per impact and does not depend on the charge: an explosion that also strikes three
    // bystanders still heals 10 once.
    if (isVampire && mage) mage->Heal(kVampireHeal);
    if (ManaSteal > 0 && struck->IsMage()) {
        if (mage) mage->RestoreMana(ManaSteal);
        PlayStealEffect(static_cast<int>(ManaSteal), false);
    }
    // The effect plays only if RestoreHealth returns true. The cast drops the fraction, so 7.8 is
    // shown as 7.
    if (HealthSteal > 0 && mage && mage->RestoreHealth(HealthSteal))
        PlayStealEffect(static_cast<int>(HealthSteal), true);
}

void Ball::PlayStealEffect(int count, bool isHealth) {
    GameObject* tmpl = ProjectilesManager::stealPrefab();
    if (!tmpl) return;
    GameObject* fx = Instantiate(*tmpl, transform().position(), transform().rotation());
    if (auto* steal = fx->GetComponent<HealthMannaStealEffect>()) steal->MakeEffect(count, isHealth);
}

void Ball::HitTarget(GameObject* bodyPart) {
    if (IDamagable* t = target()) t->Hit(bodyPart, *this);
}

void Ball::InstantinateImpactEffect(GameObject* bodyPart) {
    const bool charged = isCharged;
    if (charged) {
        Projectile::InstantinateImpactEffect(bodyPart);
    } else if (GameObject* tmpl = ProjectilesManager::inertHitPrefab()) {
        GameObject* fx = Instantiate(*tmpl, transform().position(), 0);
        ParticleSystem* inertPS =
            inertBall ? inertBall->GetComponentInChildren<ParticleSystem>(true) : nullptr;
        TintParticles(*fx, inertPS);
        Destroy(fx, ProjectileFx::kHitEffectLife);  // a one-shot burst; a long battle would pile them up
    }
    FinishImpact(charged);
}

void Ball::FinishImpact(bool charged) {
    auto tails = GetComponentsInChildren<BallTailMarker>(true);
    if (!tails.empty()) {
        // Takes the second tail when there are several. It is detached and keeps the ball's
        // present destroyTime before that is cut to 0.5: with a destroyTime of 2 the tail stays 2
        // seconds and the ball half a second.
        BallTailMarker* tail = tails.size() >= 2 ? tails[1] : tails[0];
        tail->transform().SetParent(nullptr, true);
        Destroy(tail->gameObject(), destroyTime);
        destroyTime = 0.5f;
    }
    if (ParticleSystem* ps = mainPS.get()) ps->Stop();
    if (!charged) {
        // Overrides the half second set for a tail, as an uncharged ball has no glow to fade.
        destroyTime = 0;
        return;
    }
    // The glow fades out where the ball hit.
    for (ParticleSystem* ps : GetComponentsInChildren<ParticleSystem>(true)) {
        GameObject* go = ps->gameObject();
        // Particles on the ball's own object are left alone, because the steps below would detach
        // and destroy the ball itself.
        if (go == gameObject()) continue;
        go->transform().SetParent(nullptr, true);
        ps->Stop();
        if (auto* sr = go->GetComponent<SpriteRenderer>()) DOFade(*sr, 0, kGlowFade);
        Destroy(go, kGlowFade);
    }
}

void SimpleBall::ApplyDamage(GameObject* bodyPart) {
    Ball::ApplyDamage(bodyPart);
    HitTarget(bodyPart);
}

void FireBall::ApplyDamage(GameObject* bodyPart) {
    Ball::ApplyDamage(bodyPart);
    if (!isCharged) {
        HitTarget(bodyPart);
        return;
    }
    // Velocity2D is borrowed below to carry each victim's push, so the flight velocity is kept for
    // the direct target.
    oldVelocity = Velocity2D;
    const Vec2 here = transform().position().xy();
    IDamagable* direct = target();
    for (Collider2D* c : Physics2D::OverlapCircleAll(here, ExplosionRaduis)) {
        GameObject* go = c->gameObject();
        IDamagable* d = go->GetComponentInParent<IDamagable>();
        // The direct target is left for last, and anything with the ball's own tag is spared.
        if (!d || d == direct || go->CompareTag(gameObject()->tag)) continue;
        auto* dc = dynamic_cast<Component*>(d);
        // Compared by damageable, not by collider: a character found through both head and torso
        // is listed once, with the collider found first.
        bool known = std::any_of(charactersHitted.begin(), charactersHitted.end(),
                                 [&](const auto& e) { return e.first.get() == dc; });
        if (!known) charactersHitted.push_back({Ref<Component>(dc), Ref<Collider2D>(c)});
    }
    for (auto& [dc, col] : charactersHitted) {
        auto* d = ComponentCast<IDamagable>(dc.get());
        // Victims are gathered before the first hit, so an earlier hit may already have removed
        // one; its Ref is then empty.
        if (!d || !col) continue;
        // Away from the ball, harder the farther the part lies.
        Velocity2D = (here - col->transform().position().xy()) * (ExplosionRaduis * -0.3f);
        // With a radius of 3 the factor is -0.9, so a part 2 to the right of the ball is pushed
        // right at 1.8.
        d->Hit(col->gameObject(), *this);
    }
    if (direct) {
        Velocity2D = oldVelocity;
        direct->Hit(bodyPart, *this);
    }
}

void LightningBall::ApplyDamage(GameObject* bodyPart) {
    Ball::ApplyDamage(bodyPart);
    if (!isCharged) {
        HitTarget(bodyPart);
        return;
    }
    // Each ray starts at the ball's transform, so the ball must stay as long as the rays are meant
    // to show.
    destroyTime = Duration;
    const Vec3 here = transform().position();
    bool struckAny = false;
    for (Collider2D* c : Physics2D::OverlapCircleAll(here.xy(), TargetSeekRadius)) {
        GameObject* go = c->gameObject();
        IFighter* ch = go->GetComponentInParent<IFighter>();
        if (!ch) continue;
        bool known = std::any_of(totalCharacters.begin(), totalCharacters.end(),
                                 [&](const Ref<IFighter>& r) { return r.get() == ch; });
        // The direct target gets no separate hit; it is struck here when the circle finds it, once
        // however many colliders it has.
        if (known) continue;
        totalCharacters.push_back(ch);
        struckAny = true;
        ch->Hit(go, *this);
        // A missing template, or one without a ray controller, costs only the ray; the hit has
        // already been dealt.
        if (!ImpactEffect || !ImpactEffect->GetComponentInChildren<LightningRayController>(true)) continue;
        GameObject* rayObj = Instantiate(*ImpactEffect, here, 0);
        auto* ray = rayObj->GetComponentInChildren<LightningRayController>(true);
        Collider2D* end = go->GetComponentInChildren<Collider2D>(true);
        ray->SetSides(transform(), end ? end->transform() : go->transform());
    }
    if (!struckAny) destroyTime = 0.5f;
}

void LightningBall::InstantinateImpactEffect(GameObject* bodyPart) {
    if (isCharged) {
        FinishImpact(true);
        return;
    }
    Ball::InstantinateImpactEffect(bodyPart);
}

void BlackHoleBall::ApplyDamage(GameObject* bodyPart) {
    Ball::ApplyDamage(bodyPart);
    if (!isCharged) {
        HitTarget(bodyPart);
        return;
    }
    // PullRoutine counts BlackHoleDuration down to nothing, so the full value is saved first and
    // put back at the end.
    oldDuration = BlackHoleDuration;
    destroyTime = BlackHoleDuration;
    StartRoutine(PullRoutine(this));
}

float BlackHoleBall::PullForce() const { return DatabaseItem ? DatabaseItem->Force : 5.0f; }

Routine BlackHoleBall::PullRoutine(BlackHoleBall* self) {
    // A small margin keeps 0.5 - 5 x 0.1 from leaving a sixth pull on rounding.
    while (self->BlackHoleDuration > 1e-4f) {
        // The default 0.5 gives five pulls, at 0, 0.1, 0.2, 0.3 and 0.4 seconds.
        self->BlackHoleDuration -= kPullStep;
        self->DrawInside();
        co_await WaitForSeconds(kPullStep);
    }
    self->BlackHoleDuration = self->oldDuration;
}

void BlackHoleBall::DrawInside() {
    const Vec2 here = transform().position().xy();
    for (Collider2D* c : Physics2D::OverlapCircleAll(here, BlackHoleRadius)) {
        GameObject* go = c->gameObject();
        // Arrows knocked aside by a projectile are moved to this layer, so the hole ignores them.
        if (go->layer == Layers::Debris) continue;
        if (IDamagable* d = go->GetComponentInParent<IDamagable>()) {
            if (IFighter* ch = go->GetComponentInParent<IFighter>()) {
                bool known = std::any_of(totalCharacters.begin(), totalCharacters.end(),
                                         [&](const Ref<IFighter>& r) { return r.get() == ch; });
                // The list lasts across pulls, so a fighter is struck once in the whole life of
                // the hole.
                if (!known) {
                    totalCharacters.push_back(ch);
                    ch->Hit(go, *this);
                }
            } else {
                // Not remembered, so a loose part is struck again at each pull while it is still
                // inside.
                d->Hit(go, *this);
            }
            continue;
        }
        Projectile* p = go->GetComponentInParent<Projectile>();
        // Black holes do not move each other, nor this one itself.
        if (!p || dynamic_cast<BlackHoleBall*>(p)) continue;
        // Replaces the velocity instead of adding to it: a projectile 2 away heads for the centre
        // at 10, and slower the nearer it is at the next pull.
        if (Rigidbody2D* rb = p->body())
            rb->SetVelocity((here - p->transform().position().xy()) * kProjectilePull);
    }
}

void BlackHoleBall::Drag(Rigidbody2D& rb) {
    // The impulse grows with distance: 3 away with a force of 5 gives 15.
    rb.AddForce((transform().position().xy() - rb.position()) * PullForce(), ForceMode2D::Impulse);
    StartRoutine(SwallowCheck(this, Ref<Rigidbody2D>(&rb)));
}

Routine BlackHoleBall::SwallowCheck(BlackHoleBall* self, Ref<Rigidbody2D> body) {
    for (;;) {
        Rigidbody2D* rb = body.get();
        // The body may be removed by something else while it is being watched; the empty Ref ends
        // the routine.
        if (!rb) co_return;
        if (Vec2::Distance(rb->position(), self->transform().position().xy()) < kSwallowDistance) {
            Destroy(rb->gameObject());
            co_return;
        }
        co_await NextFrame();
    }
}

}  // namespace qm
