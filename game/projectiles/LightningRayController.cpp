/*
 * Draws a jagged bolt between two end objects and removes it again. SetSides attaches or places
 * the ends, Start sets the timer, Update checks whether the ray has to go, and LateUpdate redraws
 * the line from the current end positions. Each way out runs through AutoDestroy, whose destroyed_
 * flag also stops the per-frame steps.
 */
#include "game/projectiles/LightningRayController.h"

#include "engine/core/Engine.h"
#include "engine/render/LineRenderer.h"

namespace qm {

void LightningRayController::Awake() { EnsureEnds(); }

// A ray template may come without its end objects; it then makes its own.
void LightningRayController::EnsureEnds() {
    // Each end is checked on its own, so a template that brings only one keeps it.
    if (!start) {
        GameObject* s = gameObject()->CreateChild("start");
        start = s;
    }
    if (!end) {
        GameObject* e = gameObject()->CreateChild("end");
        end = e;
    }
}

void LightningRayController::SetSides(Transform& startParent, Transform& endParent) {
    EnsureEnds();
    start->transform().SetParent(&startParent, false);
    start->transform().localPosition = {};
    end->transform().SetParent(&endParent, false);
    end->transform().localPosition = {};
}

void LightningRayController::SetSides(Vec3 startPoint, Vec3 endPoint) {
    EnsureEnds();
    start->transform().SetPosition(startPoint);
    end->transform().SetPosition(endPoint);
}

void LightningRayController::AutoDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // When Update ends the ray early, the timed call from Start is still pending.
    CancelInvoke();
    // SetSides may have moved the ends under other objects, where destroying the ray's own object
    // would not reach them.
    if (start) Destroy(start.get());
    if (end) Destroy(end.get());
    Destroy(gameObject());
}

void LightningRayController::Start() { Invoke("AutoDestroy", DelayToDestroy); }

void LightningRayController::Update() {
    if (destroyed_) return;
    // An end can vanish together with the ball or body part it was attached to.
    if (!start || !end || start->destroyPending() || end->destroyPending() ||
        Vec3::Distance(start->transform().position(), end->transform().position()) > kMaxLength) {
        AutoDestroy();
    }
}

// The drawn bolt: a jagged line from end to end, new every frame.
void LightningRayController::LateUpdate() {
    if (destroyed_ || !start || !end) return;
    auto* line = GetComponentInChildren<LineRenderer>();
    if (!line) return;
    Vec3 a = start->transform().position(), b = end->transform().position();
    constexpr int kPoints = 8;
    // The unit normal of the line in the xy plane: ends at (0,0) and (4,0) give (0,1), so the
    // jitter shifts points up and down.
    Vec2 n = Vec2{-(b.y - a.y), b.x - a.x}.Normalized();
    line->useWorldSpace = true;
    line->SetPositionCount(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        float t = static_cast<float>(i) / (kPoints - 1);
        // The first and last points get no jitter, so the bolt meets its ends exactly.
        float jitter = (i == 0 || i == kPoints - 1) ? 0.0f : Random::Range(-0.15f, 0.15f);
        Vec3 p = Vec3::Lerp(a, b, t);
        line->SetPosition(i, {p.x + n.x * jitter, p.y + n.y * jitter, p.z});
    }
}

bool LightningRayController::CallMethod(std::string_view name) {
    // Start schedules the removal by name; this turns the name back into the call.
    if (name == "AutoDestroy") {
        AutoDestroy();
        return true;
    }
    return Component::CallMethod(name);
}

}  // namespace qm
