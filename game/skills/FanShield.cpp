/*
 * Spins a set of blades around its owner, each of which stops one projectile. The controller adds
 * the blades as children and turns in full rounds, counting those left after each round and
 * destroying itself at zero. Blades never call the controller: they switch off and destroy their
 * own object, and the next count misses them.
 */
#include "game/skills/FanShield.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/Projectile.h"

namespace qm {

void FanShieldController::Start() {
    bladesCount = BuffsManager::FanShieldBlades();
    if (bladesCount <= 0 || !FanShieldBladePrefab) {
        Destroy(gameObject());
        return;
    }
    for (int i = 0; i < bladesCount; ++i) {
        GameObject* b = Instantiate(*FanShieldBladePrefab, &transform());
        b->transform().localPosition = {0, 0, 0};
        b->transform().localRotation = static_cast<float>(BladeAngle(i, bladesCount));
        b->SetActive(true);
    }
    RotateBlades();
}

int FanShieldController::bladesLeft() const {
    int n = 0;
    for (size_t i = 0; i < transform().childCount(); ++i) {
        GameObject* c = transform().GetChild(i).gameObject();
        // A blade waiting to be destroyed may still be among the children, so it is left out.
        if (c->activeSelf() && !c->destroyPending() && c->GetComponent<FanShieldBladeController>()) ++n;
    }
    return n;
}

void FanShieldController::RotateBlades() {
    if (bladesLeft() == 0) {
        Destroy(gameObject());
        return;
    }
    // Back to 0, so each round covers the full -360 degrees.
    transform().localRotation = 0;
    DOLocalRotate(transform(), -360, kTurn, RotateMode::FastBeyond360)
        .SetEase(Ease::Linear)
        .OnComplete([this] { RotateBlades(); });
}

void FanShieldBladeController::OnTriggerEnter2D(Collider2D& other) {
    if (spent_) return;
    GameObject* go = other.gameObject();
    if (!go || go->CompareTag(gameObject()->tag) || go->layer == Layers::Debris) return;
    Projectile* p = go->GetComponent<Projectile>();
    if (!p) p = go->GetComponentInChildren<Projectile>();
    if (!p || p->isCollided) return;
    // The blade stays around while it shrinks, so it is marked at once to keep it from stopping a
    // second projectile.
    spent_ = true;
    if (auto* tail = p->GetComponentInChildren<BallTailMarker>(true)) {
        // Detached before the projectile is destroyed, or the tail would go with it.
        tail->transform().SetParent(nullptr, true);
        Destroy(tail->gameObject(), 0.7f);
    }
    p->isCollided = true;
    Destroy(p->gameObject());
    if (Collider2D* c = GetComponent<Collider2D>()) c->SetEnabled(false);
    DOScale(transform(), Vec3{0.01f, 0.01f, 1}, kShrink).OnComplete([this] {
        gameObject()->SetActive(false);
        Destroy(gameObject());
    });
}

}  // namespace qm
