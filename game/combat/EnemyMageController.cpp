/*
 * Supplies the enemy mage's ball and lets ball and staff fall on death. CreateProjectile, called
 * from the base class's Aim, remembers the ball it made; Die runs Character::Die first and then
 * detaches what the mage was holding.
 */
#include "game/combat/EnemyMageController.h"

#include "engine/physics/Physics2D.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileEmitter.h"

namespace qm {

void EnemyMageController::CreateProjectile() {
    ProjectileEmitter* e = emitter();
    if (!e) return;
    if (BallType.empty() || BallType == "rndm") {
        ball = e->CreateProjectile("frbl");
        return;
    }
    ball = e->CreateProjectile(BallType);
    if (isCharged)
        if (auto* b = dynamic_cast<Ball*>(ball.get())) b->ChargeTime = 0;
}

void EnemyMageController::Die() {
    Character::Die();
    if (Ball* held = gameObject()->GetComponentInChildren<Ball>()) {
        if (Rigidbody2D* body = held->body()) body->SetBodyType(RigidbodyType2D::Dynamic);
        if (Collider2D* c = held->collider()) c->SetEnabled(false);
        // Children are destroyed with their parent, and CharacterEnemy::DieEvent removes an
        // enemy's root after 5 s; detached, the ball can stay for its 10 s. The same goes for the
        // staff below.
        held->transform().SetParent(nullptr);
        Destroy(held->gameObject(), 10);
    }
    if (StaffMarker* staff = gameObject()->GetComponentInChildren<StaffMarker>()) {
        GameObject* obj = staff->gameObject();
        if (auto* joint = obj->GetComponent<Joint2D>()) joint->SetEnabled(false);
        obj->transform().SetParent(nullptr);
        Destroy(obj, 10);
    }
}

bool EnemyMageController::CallMethod(std::string_view name) {
    if (name == "AnimationFireStart") return AnimationFireStart(), true;
    return CharacterEnemyShooter::CallMethod(name);
}

}  // namespace qm
