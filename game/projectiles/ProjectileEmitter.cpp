/*
 * Creates projectiles at a figure's hand or staff and sends them off. The staff top and the bow
 * hand work in two steps: CreateProjectile attaches a clone to the emitter, and FireProjectile
 * detaches it, launches it and forgets it. The golem hand does both in FireProjectile and holds
 * nothing in between. Clones take the emitter's tag, which Projectile uses to skip contacts with
 * objects of the same tag.
 */
#include "game/projectiles/ProjectileEmitter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/player/OwnershipManagers.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/IFighter.h"
#include "game/projectiles/Projectile.h"

namespace qm {

void PointRightAxis(Transform& t, Vec2 direction) {
    // A vector this close to zero has no usable angle, so the rotation stays as it is.
    if (direction.SqrLength() < 1e-12f) return;
    // The turn still needed, measured as drawn: aiming at 90 degrees with the right axis at 30
    // gives 60.
    float delta = WrapAngle(direction.AngleDeg() - t.right().AngleDeg());
    const Transform* p = t.parent();
    bool parentMirrored = false;
    if (p) {
        Affine2 m = p->WorldMatrix();
        // A negative determinant means the parent is mirrored, for example a = -1, d = 1 for a
        // flip in x.
        parentMirrored = m.a * m.d - m.b * m.c < 0;
    }
    // Under a mirrored parent a positive local turn shows as a negative one, so the 60 degrees are
    // applied as -60.
    t.localRotation += parentMirrored ? -delta : delta;
}

// ---- staff top

Projectile* StaffTop::CreateProjectile(std::string_view identifier) {
    // A held ball is kept even when the identifier names another one.
    if (!currentFireball) {
        ProjectileItem* item = identifier.empty() ? ProjectilesManager::GetRandomMagicBall()
                                                  : ProjectilesManager::GetMagicBallByID(identifier);
        if (!item || !item->Prefab) {
            Log::Warn("StaffTop: no magic ball \"{}\" to create", identifier);
            return nullptr;
        }
        GameObject* go = Instantiate(*item->Prefab, transform().position(), transform().rotation());
        Ball* ball = go->GetComponent<Ball>();
        if (!ball) {
            Log::Error("StaffTop: the template of ball \"{}\" carries no Ball", item->ID);
            Destroy(go);
            return nullptr;
        }
        currentFireball = ball;
    }
    Ball* ball = currentFireball.get();
    // Refreshed on every call, so a ball already held also follows a changed staff tag.
    ball->gameObject()->tag = gameObject()->tag;
    ball->transform().SetParent(&transform(), true);
    return ball;
}

void StaffTop::FireProjectile(float force, Vec2 direction, bool isCharged, IFighter* originator) {
    Ball* ball = currentFireball.get();
    // Nothing held means nothing is fired, and the staff top is not turned either.
    if (!ball) return;
    PointRightAxis(transform(), direction);
    if (isCharged) ball->ChargeTime = 0;
    // Set directly, because the launch below passes only the force.
    ball->Originator = originator;
    ball->transform().SetParent(nullptr, true);
    // A mirrored figure flips its children's axes; the ball itself must face the shot.
    PointRightAxis(ball->transform(), direction);
    ball->Launch(force);
    // Lets the next CreateProjectile make a new ball instead of returning the one in flight.
    currentFireball = nullptr;
}

Projectile* StaffTop::GetProjectile() { return currentFireball.get(); }
Vec3 StaffTop::GetPosition() { return transform().position(); }

// ---- bow hand

Projectile* ArrowSpearHolder::CreateProjectile(std::string_view /*identifier*/) {
    if (currentArrow) Destroy(currentArrow->gameObject());
    // Cleared before the lookups, so a failure below leaves the hand empty.
    currentArrow = nullptr;
    ProjectileItem* item = Spear ? ProjectilesManager::GetSpear() : ProjectilesManager::GetArrow();
    if (!item || !item->Prefab) {
        Log::Warn("ArrowSpearHolder: no {} in the catalogue", Spear ? "spear" : "arrow");
        return nullptr;
    }
    GameObject* go = Instantiate(*item->Prefab, transform().position(), transform().rotation());
    Projectile* p = go->GetComponent<Projectile>();
    if (!p) {
        Log::Error("ArrowSpearHolder: the template of \"{}\" carries no Projectile", item->ID);
        Destroy(go);
        return nullptr;
    }
    go->tag = gameObject()->tag;
    // The clone was made at the hand's position and rotation; keeping its world pose leaves it
    // there as it starts to follow the hand.
    go->transform().SetParent(&transform(), true);
    currentArrow = p;
    return p;
}

void ArrowSpearHolder::FireProjectile(float force, Vec2 /*direction*/, bool /*isCharged*/,
                                      IFighter* /*originator*/) {
    Projectile* arrow = currentArrow.get();
    if (!arrow) return;
    arrow->transform().SetParent(nullptr, true);
    arrow->Launch(force);
    // The arrow in flight must be forgotten, or the next CreateProjectile would destroy it.
    currentArrow = nullptr;
}

Projectile* ArrowSpearHolder::GetProjectile() { return currentArrow.get(); }
Vec3 ArrowSpearHolder::GetPosition() { return transform().position(); }

// ---- golem hand

IGolemThrower* GolemThrowingHand::golem() {
    // The reference is kept as a Component because the interface is not one, and it is cast back
    // on each call. A search that finds no golem is repeated next time.
    if (!golem_) {
        if (auto* g = gameObject()->GetComponentInParent<IGolemThrower>())
            golem_ = dynamic_cast<Component*>(g);
    }
    return dynamic_cast<IGolemThrower*>(golem_.get());
}

Projectile* GolemThrowingHand::CreateProjectile(std::string_view /*identifier*/) { return nullptr; }
Projectile* GolemThrowingHand::GetProjectile() { return nullptr; }
Vec3 GolemThrowingHand::GetPosition() { return {}; }

void GolemThrowingHand::FireProjectile(float force, Vec2 /*direction*/, bool /*isCharged*/,
                                       IFighter* /*originator*/) {
    IGolemThrower* g = golem();
    // Without a golem among the parents, or without a template, nothing is thrown.
    GameObject* tmpl = g ? g->GolemProjectileTemplate() : nullptr;
    if (!tmpl) return;
    GameObject* go = Instantiate(*tmpl, &transform());
    // The stone starts exactly at the hand and is then detached with its world pose. It flies
    // along its own right axis, as the direction is not used.
    go->transform().localPosition = {};
    go->tag = gameObject()->tag;
    go->transform().SetParent(nullptr, true);
    if (auto* p = go->GetComponent<Projectile>()) p->Launch(force);
}

}  // namespace qm
