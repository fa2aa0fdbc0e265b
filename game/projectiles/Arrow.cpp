/*
 * Turns arrows and spears along their flight and settles what a contact does to them: knocked
 * aside by a projectile, stuck in a body, bounced off a helmet, or dropped from the ground.
 * ArrowSimple::ApplyDamage begins with ArrowStep, which ends the trail and may mark the hit
 * critical, and only then passes the arrow to the target's Hit. The object that Hit returns
 * decides between sticking and bouncing, and isHelmedHit carries a bounce over to
 * InstantinateImpactEffect. GolemThrowable takes a shorter path: it spins, hits and shatters its
 * sprite.
 */
#include "game/projectiles/Arrow.h"

#include "engine/physics/Physics2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Renderer.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/TimeManager.h"
#include "game/projectiles/IDamagable.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

namespace {
// A helmet is the one defence an arrow bounces off.
bool IsHelmet(GameObject* go) {
    if (!go) return false;
    auto* d = go->GetComponent<IDamagable>();
    return d && d->defenceKind() == DefenceKind::Helmet;
}

void MoveBy(Projectile& p, Vec2 d) {
    Vec2 to = p.transform().position().xy() + d;
    if (Rigidbody2D* rb = p.body())
        rb->SetPosition(to);
    else
        p.transform().SetPosition(to);
}
}  // namespace

// ---- Arrow

void Arrow::Awake() {
    Projectile::Awake();
    destroyTime = 0;
    if (!trail) trail = GetComponentInChildren<TrailRenderer>(true);
    ShowTrail(false);
}

void Arrow::ShowTrail(bool on) {
    if (TrailRenderer* t = trail.get()) {
        // Cleared on both switches, so points of an earlier flight are never joined to a new one.
        t->Clear();
        t->emitting = on;
        t->SetEnabled(on);
    }
}

void Arrow::Launch(float force) {
    Projectile::Launch(force);
    ShowTrail(true);
}

void Arrow::Update() {
    Rigidbody2D* rb = body();
    Collider2D* c = collider();
    // With the collider off, or time almost stopped, the arrow keeps its last angle.
    if (!rb || !c || !c->enabled() || TimeManager::timeScale <= kMinTurnTimeScale) return;
    Vec2 v = rb->velocity();
    // Below a speed of 0.001 the direction means nothing. Otherwise the angle is in degrees: a
    // velocity of (0, -5) gives -90.
    if (v.SqrLength() < 1e-6f) return;
    transform().SetRotation(std::atan2(v.y, v.x) * 57.29578f);
}

bool Arrow::ArrowStep(GameObject* bodyPart) {
    ShowTrail(false);
    if (Projectile* other = bodyPart ? bodyPart->GetComponentInParent<Projectile>() : nullptr) {
        // The other projectile records its own contact velocity in the same step; read it a moment later.
        Ref<Projectile> hitter(other);
        // The Ref may be empty when this runs; the arrow then falls without a push. A hitter
        // moving at 12 passes on a speed of 2.
        ExtensionMethods::Invoke(this, 0.01f, [this, hitter] {
            if (Collider2D* c = collider()) c->SetEnabled(true);
            gameObject()->layer = Layers::Debris;
            if (Rigidbody2D* rb = body()) {
                rb->SetBodyType(RigidbodyType2D::Dynamic);
                if (hitter) rb->SetVelocity(hitter->Velocity2D * kKnockedAsideShare);
            }
        });
        return false;
    }
    // Must be decided before Hit, which receives this arrow with its DmgType. The marker has to be
    // on the struck object itself, not on a parent.
    if (target() && !isCollided && bodyPart && bodyPart->GetComponent<HeadMarker>())
        DmgType = DamageType::CRITICAL;
    return true;
}

void Arrow::ApplyDamage(GameObject* bodyPart) { ArrowStep(bodyPart); }

// ---- ArrowSimple

void ArrowSimple::ApplyDamage(GameObject* bodyPart) {
    if (!ArrowStep(bodyPart)) return;
    IDamagable* t = target();
    if (!t || isCollided) return;
    GameObject* took = t->Hit(bodyPart, *this);
    if (!took) return;  // a dead fighter: the arrow stays where it stopped
    if (!IsHelmet(took)) {
        if (GameObject* shaft = ArrowHand.get()) {
            // Moved to the body part because the arrow, destroyed just below, would take its
            // children with it.
            shaft->transform().SetParent(&bodyPart->transform(), true);
            Destroy(shaft, kStuckLife);
        }
        if (SpriteRenderer* head = ArrowHead.get()) head->sortingOrder = -1000;
        Destroy(gameObject());
        return;
    }
    // Flight is restored before Reflect, which reads the body's velocity for its extra step.
    if (Rigidbody2D* rb = body()) {
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->SetVelocity(Velocity2D);
    }
    if (Collider2D* c = collider()) c->SetEnabled(true);
    destroyTime = 10;
    Reflect(took->transform());
    isHelmedHit = true;
}

void ArrowSimple::InstantinateImpactEffect(GameObject* /*bodyPart*/) {
    if (isHelmedHit) return;
    if (!target()) {
        // Into the ground or a loose object: the arrow drops away.
        if (Rigidbody2D* rb = body()) {
            // Drops straight down from rest, at a slightly different rate for each arrow; with the
            // collider off it touches nothing more and Update stops turning it.
            rb->SetVelocity({});
            rb->SetGravityScale(Random::Range(0.8f, 1.2f));
            rb->SetBodyType(RigidbodyType2D::Dynamic);
        }
        destroyTime = 10;
        if (Collider2D* c = collider()) c->SetEnabled(false);
        return;
    }
    if (DatabaseItem && DatabaseItem->ImpactPrefab)
        ProjectileFx::SpawnEffect(DatabaseItem->ImpactPrefab, transform().position() + Vec3{0.2f, 0, 0});
}

void ArrowSimple::Reflect(Transform& reflector) {
    Projectile::Reflect(reflector);
    // Steps on by a tenth of the velocity left after the bounce: (-8, 2) moves it by (-0.8, 0.2).
    if (Rigidbody2D* rb = body()) MoveBy(*this, rb->velocity() * 0.1f);
}

void SpearSimple::Reflect(Transform& reflector) {
    ArrowSimple::Reflect(reflector);
    // Adds half the offset from the reflector's centre: a spear 2 to its right moves 1 further
    // right.
    MoveBy(*this, (transform().position().xy() - reflector.position().xy()) * 0.5f);
}

// ---- GolemThrowable

void GolemThrowable::Init() {
    Damage = DamageValue;
    DmgType = DmgTypeValue;
    ImpactEffect = ImpactEffectValue;
    FireSound = FireSoundValue;
    ImpactSound = ImpactSoundValue;
    Speed = -SpeedValue;
}

void GolemThrowable::Launch(float force) {
    Projectile::Launch(force);
    // The launch force doubles as the spin impulse, so a harder throw also spins faster.
    if (Rigidbody2D* rb = body()) rb->AddTorque(force, ForceMode2D::Impulse);
}

void GolemThrowable::ColliderHitHandle() {
    Projectile::ColliderHitHandle();
    SpriteRenderer* sr = GetComponentInChildren<SpriteRenderer>(true);
    if (!sr) return;
    GameObject* look = sr->gameObject();
    // Detached first, so the sprite does not go with the stone destroyed at the end.
    look->transform().SetParent(nullptr, true);
    ProjectileFx::ShatterOptions o;
    o.cuts = kCuts;
    o.explosionForce = kExplosionForce;
    o.pieceScale = kPieceScale;
    ProjectileFx::ShatterSprite(*look, o);
    Destroy(gameObject());
}

void GolemThrowable::ApplyDamage(GameObject* bodyPart) {
    IDamagable* t = target();
    // What Hit returns is ignored, so a stone never bounces off a helmet as an arrow does.
    if (t && !isCollided) t->Hit(bodyPart, *this);
}

}  // namespace qm
