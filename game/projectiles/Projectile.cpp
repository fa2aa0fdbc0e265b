/*
 * Carries a projectile from waiting through launch and flight to its single hit. Awake disables
 * the collider and copies the catalogue values, Launch frees the body and pushes it, and a trigger
 * contact goes to Hit, which filters it, stops the projectile and then runs damage, effect and
 * events. FixedUpdate maintains oldVelocity2D, on which both Reflect and the slow motion rely.
 * Separately, construction and destruction maintain the global list that AnyInMemory walks.
 */
#include "game/projectiles/Projectile.h"

#include <algorithm>

#include "engine/physics/Physics2D.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/TimeManager.h"
#include "game/projectiles/IDamagable.h"
#include "game/projectiles/IFighter.h"
#include "game/projectiles/IForceShield.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

namespace {
// Never destroyed: projectiles owned by statics may outlive any static list.
std::vector<ProjectileListing*>& Listing() {
    static auto* all = new std::vector<ProjectileListing*>();
    return *all;
}
}  // namespace

ProjectileListing::ProjectileListing() { Listing().push_back(this); }
// A copy is an object with its own address, so it has to list itself as well.
ProjectileListing::ProjectileListing(const ProjectileListing&) { Listing().push_back(this); }
ProjectileListing::~ProjectileListing() {
    auto& all = Listing();
    // The last entry fills the gap, which avoids shifting the rest but changes the order: removing
    // A from A, B, C leaves C, B.
    if (auto it = std::find(all.begin(), all.end(), this); it != all.end()) {
        *it = all.back();
        all.pop_back();
    }
}
const std::vector<ProjectileListing*>& ProjectileListing::Listed() { return Listing(); }

void Projectile::SetDatabaseItem(const ProjectileItem& item) {
    DatabaseItem = std::make_shared<const ProjectileItem>(item);
}

void Projectile::Init() {
    if (!DatabaseItem) return;
    Damage = DatabaseItem->Damage;
    DmgType = DatabaseItem->DmgType;
    FireSound = DatabaseItem->FireSound;
    ImpactSound = DatabaseItem->ImpactSound;
    ImpactEffect = DatabaseItem->ImpactPrefab;
    Speed = DatabaseItem->Speed;
}

IDamagable* Projectile::target() const { return ComponentCast<IDamagable>(target_.get()); }
// IDamagable is not a Component itself, so this casts across to the object's Component side; null,
// or a target that is no Component, clears the reference.
void Projectile::SetTarget(IDamagable* t) { target_ = dynamic_cast<Component*>(t); }

Rigidbody2D* Projectile::body() {
    if (!body_) body_ = GetComponent<Rigidbody2D>();
    return body_.get();
}

Collider2D* Projectile::collider() {
    if (!collider_) {
        Collider2D* c = GetComponent<Collider2D>();
        if (!c) c = GetComponentInChildren<Collider2D>(true);
        collider_ = c;
    }
    return collider_.get();
}

void Projectile::ScheduleRemoval(float gameSeconds) {
    ExtensionMethods::InvokeWithTimeScale(this, gameSeconds, [this] { Destroy(gameObject()); });
}

void Projectile::Awake() {
    if (Collider2D* c = collider()) c->SetEnabled(false);
    Init();
    ScheduleRemoval(kUnlaunchedLife);
}

void Projectile::Launch(float force) {
    // The world pose is kept, so the flight starts where the projectile was held.
    transform().SetParent(nullptr, true);
    Rigidbody2D* rb = body();
    if (rb) {
        // The body must be dynamic before the push, because an impulse does not move a kinematic
        // one. With mass 1, Speed 20 and force 0.5 it leaves at 10 units per second.
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->AddForce(transform().right() * (Speed * force), ForceMode2D::Impulse);
    }
    if (Collider2D* c = collider()) c->SetEnabled(true);
    if (rb) {
        // Saved at once, so that a slow motion already running at the first physics step has a
        // flight velocity to scale.
        oldVelocity2D = rb->velocity();
        oldGravityScale = rb->gravityScale();
    }
    ScheduleRemoval(kFlightLife);
    PlayLaunchSound();
}

void Projectile::Launch(float force, IFighter* originator) {
    // Set before launching, since the launch enables the collider and Hit compares against the
    // originator.
    Originator = originator;
    Launch(force);
}

void Projectile::Launch(float force, bool charged) {
    // Set first because the launch sound is chosen by it.
    isCharged = charged;
    Launch(force);
}

void Projectile::ApplyDamage(GameObject* /*bodyPart*/) {}

void Projectile::ColliderHitHandle() {
    if (Rigidbody2D* rb = body()) {
        rb->SetVelocity({});
        rb->SetBodyType(RigidbodyType2D::Kinematic);
    }
    if (Collider2D* c = collider()) c->SetEnabled(false);
}

void Projectile::InstantinateImpactEffect(GameObject* /*bodyPart*/) {
    if (ImpactEffect) ProjectileFx::SpawnEffect(ImpactEffect.get(), transform().position());
}

void Projectile::Reflect(Transform& reflector) {
    float m = oldVelocity2D.Length();
    // Points from the reflector back to the projectile, with a speed that grows with their
    // distance: at 20 units per second and 1 unit left of the reflector, (1,0) times -2 gives
    // (-2,0).
    Vec2 away = (reflector.position().xy() - transform().position().xy()) * (m * -0.1f);
    if (Rigidbody2D* rb = body()) {
        rb->SetVelocity(away);
        rb->SetGravityScale(1);
    }
}

void Projectile::PlayLaunchSound() {
    if (forceMuteLaunch) return;
    if (isCharged)
        ProjectileFx::PlaySound(FireSound);
    else if (DatabaseItem)
        ProjectileFx::PlaySound(DatabaseItem->InertFireSound);
}

void Projectile::PlayChargedSound() {
    if (forceMuteLaunch || !DatabaseItem) return;
    ProjectileFx::PlaySound(DatabaseItem->ChargedSound);
}

void Projectile::PlayImpactSound() {
    if (isCharged)
        ProjectileFx::PlaySound(ImpactSound);
    else if (DatabaseItem)
        ProjectileFx::PlaySound(DatabaseItem->InertImpactSound);
}

void Projectile::OnTriggerEnter2D(Collider2D& other) {
    if (GameObject* go = other.gameObject()) Hit(go);
}

bool Projectile::IgnoresContact(GameObject& obj) {
    if (obj.CompareTag(gameObject()->tag)) return true;
    if (obj.layer == Layers::Debris || obj.layer == Layers::EnemyDefence) return true;
    return obj.GetComponent<IForceShield>() != nullptr;
}

void Projectile::Hit(GameObject* colliderObject) {
    if (isCollided || !colliderObject) return;
    // Read before ColliderHitHandle zeroes it, because the damage reactions push with this value.
    if (Rigidbody2D* rb = body()) Velocity2D = rb->velocity();
    if (IgnoresContact(*colliderObject)) return;

    // Null for scenery such as a wall: the projectile still stops and shows its impact there, with
    // no target set.
    IDamagable* struck = colliderObject->GetComponentInParent<IDamagable>();
    // A projectile held by or stuck in a figure is not one of its body parts.
    if (struck && colliderObject->GetComponent<Projectile>()) return;
    if (IFighter* c = colliderObject->GetComponentInParent<IFighter>(); c && Originator == c) return;
    // Has to precede ApplyDamage, which receives only the body part and finds the damageable
    // through target().
    SetTarget(struck);

    PlayImpactSound();
    ColliderHitHandle();
    ApplyDamage(colliderObject);
    // Overrides of ApplyDamage still see false here, while HitEvent subscribers see true.
    isCollided = true;
    InstantinateImpactEffect(colliderObject);
    HitEvent();
    // Only the struck object itself counts; a marker on one of its parents makes no headshot.
    if (colliderObject->GetComponent<HeadMarker>()) HeadshotEvent();
    Destroy(gameObject(), destroyTime);
}

// Enemy projectiles keep the velocity they had when the slow motion began, scaled by the
// game's time factor, so they fly straight and slowly until it is over.
void Projectile::FixedUpdate() {
    Rigidbody2D* rb = body();
    if (!rb) return;
    const float factor = TimeManager::timeScale;
    const bool flying = rb->bodyType() == RigidbodyType2D::Dynamic;
    // The tag is looked at last: most steps there is no slow motion.
    if (factor < 1 && flying && !isCollided && gameObject()->CompareTag("Enemy")) {
        // Scaled from the saved velocity rather than the current one, or the factor would
        // compound: 10 at factor 0.5 stays at 5 instead of falling to 2.5 on the next step.
        rb->SetVelocity(oldVelocity2D * factor);
        rb->SetGravityScale(oldGravityScale * factor);
        slowed_ = true;
        // Leaving here keeps oldVelocity2D at its value from before the slow motion.
        return;
    }
    // A projectile that hit meanwhile has been stopped and must not get its speed back.
    if (slowed_ && !isCollided) {
        // The slow motion is over: back to the flight it had when it began.
        rb->SetVelocity(oldVelocity2D);
        rb->SetGravityScale(oldGravityScale);
    }
    slowed_ = false;
    // Only the velocity follows the flight; the saved gravity scale remains the one from Launch.
    oldVelocity2D = rb->velocity();
}

}  // namespace qm
