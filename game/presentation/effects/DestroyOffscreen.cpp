#include "game/presentation/effects/DestroyOffscreen.h"

#include <cmath>

#include "engine/core/GameObject.h"

namespace qm {

void DestroyOffscreen::Awake() {
    if (!thisTransform) thisTransform = gameObject();
}

void DestroyOffscreen::Update() {
    GameObject* watched = thisTransform ? thisTransform.get() : gameObject();
    const Vec3 p = watched->transform().localPosition;
    // Written so that a NaN position (a body blown apart) also counts as gone.
    const bool inside = std::fabs(p.x) <= kMaxX && std::fabs(p.y) <= kMaxY;
    if (!inside && !gameObject()->destroyPending()) Destroy(gameObject());
}

}  // namespace qm
