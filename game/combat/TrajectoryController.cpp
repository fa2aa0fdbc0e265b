/*
 * Draws the aiming aid from three events. The start event stores startPoint and prepares the dots
 * or the line ends, each aim event measures the drag from that point and redraws, and the stop
 * event hides everything. The style is read from the player's setting again at each event. The
 * dots are kept between drags and rebuilt only when their number changes or one has been
 * destroyed.
 */
#include "game/combat/TrajectoryController.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/LineRenderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/BuffsManager.h"

namespace qm {

namespace {
void Show(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}
}  // namespace

int TrajectoryController::Style() { return PlayerManager::TrajectoryType(); }

float TrajectoryController::CurrentBallSpeed() {
    // A current ball missing from the catalogue falls back to "frbl". With neither, the speed is 0
    // and the drawn path simply drops from the launch point.
    const ProjectileItem* item = ProjectilesManager::GetMagicBallByID(PlayerManager::Items.CurrentBallID());
    if (!item) item = ProjectilesManager::GetMagicBallByID("frbl");
    return item ? item->Speed : 0.0f;
}

void TrajectoryController::Start() {
    // Taken before UpdatePointsCount overwrites NumOfPoints, so the buffs' extra dots are added to
    // the configured number and not to an earlier total.
    _numOfPointsDefault = NumOfPoints;
    EnsureLinePoints();
}

void TrajectoryController::EnsureLinePoints() {
    GameObject* prefab = PointPrefab.get();
    // Also called at each drag start, so a template assigned after Start still gets its line
    // points. Points that already exist are kept.
    if (!prefab || (firstLinePoint && secondLinePoint)) return;
    // The aiming line's two ends are dots at twice the size; the line hangs on the second.
    auto makeLinePoint = [&](const char* name) {
        GameObject* p = Instantiate(*prefab, &transform());
        p->name = name;
        p->transform().localPosition = {};
        p->transform().localScale = prefab->transform().localScale * 2.0f;
        p->SetActive(false);
        return p;
    };
    if (!firstLinePoint) firstLinePoint = makeLinePoint("FirstLinePoint");
    if (!secondLinePoint) {
        GameObject* second = makeLinePoint("SecondLinePoint");
        secondLinePoint = second;
        LineRenderer* line = second->GetComponent<LineRenderer>();
        if (!line) line = second->AddComponent<LineRenderer>();
        line->SetAdditive(true);
        line->startWidth = 0.2f;
        line->SetPositionCount(2);
        // OnAimTo passes world positions to the line, so it must not be drawn relative to the
        // object it hangs on.
        line->useWorldSpace = true;
        aimingLine = line;
    }
}

void TrajectoryController::OnEnable() {
    EventManager::StartListening(Events::StartAimingPosition, this,
                                 &TrajectoryController::OnStartAimingPosition);
    EventManager::StartListening(Events::AimTo, this, &TrajectoryController::OnAimTo);
    EventManager::StartListening(Events::StopAiming, this, &TrajectoryController::OnStopAiming);
}

void TrajectoryController::OnDisable() {
    EventManager::StopListening(Events::StartAimingPosition, this,
                                &TrajectoryController::OnStartAimingPosition);
    EventManager::StopListening(Events::AimTo, this, &TrajectoryController::OnAimTo);
    EventManager::StopListening(Events::StopAiming, this, &TrajectoryController::OnStopAiming);
}

void TrajectoryController::UpdatePointsCount() {
    int wanted = _numOfPointsDefault + BuffsManager::AdditionalTrajectoryPoints();
    // A reference to a destroyed dot tests false, and one such dot is enough to rebuild the whole
    // set. With a default of 30 and 5 extra points, 35 intact dots are left alone.
    bool intact = std::all_of(trajectoryPoints.begin(), trajectoryPoints.end(),
                              [](const Ref<GameObject>& g) { return static_cast<bool>(g); });
    if (intact && static_cast<int>(trajectoryPoints.size()) == wanted) return;
    NumOfPoints = wanted;
    for (auto& p : trajectoryPoints)
        if (GameObject* o = p.get()) Destroy(o);
    trajectoryPoints.clear();
    GameObject* prefab = PointPrefab.get();
    if (!prefab) return;
    for (int i = 0; i < wanted; ++i) {
        GameObject* dot = Instantiate(*prefab, &transform());
        dot->SetActive(false);
        trajectoryPoints.emplace_back(dot);
    }
}

void TrajectoryController::OnStartAimingPosition(const EventParam& p) {
    int style = Style();
    if (style == 0) return;
    EnsureLinePoints();
    // An event without a point starts the drag at the world origin.
    startPoint = p.AsVec3().value_or(Vec3{});
    if (style == 1) {
        UpdatePointsCount();
        for (auto& d : trajectoryPoints) Show(d, true);
    } else if (style == 2) {
        if (GameObject* first = firstLinePoint.get()) {
            first->SetActive(true);
            // Detached from this object, the point stays where the drag began even while the
            // trajectory object moves with the mage.
            first->transform().SetParent(nullptr);
            first->transform().SetPosition(startPoint);
        }
        if (GameObject* second = secondLinePoint.get()) {
            second->SetActive(true);
            second->transform().SetParent(nullptr);
        }
    }
}

void TrajectoryController::OnAimTo(const EventParam& p) {
    int style = Style();
    if (style == 0) return;
    Vec3 point = p.AsVec3().value_or(Vec3{});
    // The lower limit keeps a short drag's path visible: a computed force of 0.03 is drawn as 0.1.
    float force = std::clamp(calculator.CalculateForce(startPoint, point), 0.1f, 1.0f);
    if (style == 1) {
        DrawTrajectory(force);
    } else if (style == 2) {
        GameObject* second = secondLinePoint.get();
        GameObject* first = firstLinePoint.get();
        if (second) second->transform().SetPosition(point);
        if (LineRenderer* line = aimingLine.get(); line && first && second) {
            line->SetPositionCount(2);
            line->SetPosition(0, second->transform().position());
            line->SetPosition(1, first->transform().position());
        }
    }
}

void TrajectoryController::OnStopAiming() {
    if (Style() == 0) return;
    HideAll();
}

void TrajectoryController::HideAll() {
    // Clears the aids of both styles, whichever is in use. DrawTrajectory relies on this too: dots
    // it does not reach stay hidden.
    for (auto& d : trajectoryPoints) Show(d, false);
    Show(firstLinePoint, false);
    Show(secondLinePoint, false);
}

void TrajectoryController::DrawTrajectory(float f) {
    // The launch direction is this object's local right axis. A speed of 20 at force 0.5 gives a
    // start velocity of 10 along it.
    Vec2 v = transform().right() * (CurrentBallSpeed() * f);
    HideAll();
    Vec3 p = transform().position();
    const float g = Physics2D::gravity().y;
    // With a physics step of 0.02 s the dots lie 0.034 s apart, so 30 dots cover just under one
    // second of flight.
    const float dt = kStepsPerDot * Engine::Current().fixedDeltaTime;
    const int count = std::min(NumOfPoints, static_cast<int>(trajectoryPoints.size()));
    for (int i = 0; i < count; ++i) {
        GameObject* dot = trajectoryPoints[i].get();
        if (!dot) continue;
        dot->transform().SetPosition(p);
        // Dots shrink along the path and with the force. With 30 points and force 1, dot 0 has
        // scale 1.5 and dot 15 has 0.75.
        float s = (1.0f - static_cast<float>(i) / static_cast<float>(NumOfPoints)) * f * 1.5f;
        dot->transform().localScale = {s, s, s};
        if (i > 0) {
            GameObject* prev = trajectoryPoints[i - 1].get();
            if (prev) {
                bool blocked = false;
                // Tests the stretch between two neighbouring dots, so an enemy thinner than the
                // gap is still found. All hits are looked at because another collider may lie in
                // front of the enemy.
                for (const RaycastHit2D& h : Physics2D::LinecastAll(dot->transform().position().xy(),
                                                                    prev->transform().position().xy()))
                    if (h.collider->gameObject()->CompareTag("Enemy")) {
                        blocked = true;
                        break;
                    }
                // The path ends at the first enemy it meets.
                if (blocked) break;
            }
        }
        dot->SetActive(true);
        // The dot is placed before this step, so dot 0 marks the launch point itself. Velocity
        // changes first and then moves the point (semi-implicit Euler).
        v.y += g * dt;
        p += Vec3{v * dt, 0};
    }
}

int TrajectoryController::VisiblePoints() const {
    int n = 0;
    for (auto& d : trajectoryPoints)
        if (GameObject* o = d.get(); o && o->activeSelf()) ++n;
    return n;
}

}  // namespace qm
