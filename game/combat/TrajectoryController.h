#pragma once
// The aiming aid: a dotted ballistic path (style 1) or a straight line from the finger
// back to where the drag began (style 2), by the player's setting TrajectoryType
// (0: none). Shown from "StartAimingPosition" to "StopAiming".
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/combat/CalculateForceAndRotation.h"

namespace qm {

class EventParam;
class LineRenderer;

/// One per charge pose on the mage; the trajectory object rides on the one in use.
class TrajectoryPosition : public Component {
public:
    QM_COMPONENT(TrajectoryPosition)
    int AnimationID = 0;
};

class TrajectoryController : public Component {
public:
    QM_COMPONENT(TrajectoryController)

    int NumOfPoints = 30;
    int _numOfPointsDefault = 30;
    /// Template of one dot.
    Ref<GameObject> PointPrefab;
    std::vector<Ref<GameObject>> trajectoryPoints;
    CalculateForceAndRotation calculator;
    Vec3 startPoint{};
    Ref<GameObject> firstLinePoint;
    Ref<GameObject> secondLinePoint;
    Ref<LineRenderer> aimingLine;

    /// Each dot lies this many physics steps further along the flight.
    static constexpr float kStepsPerDot = 1.7f;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    /// Rebuilds the dots when the buffs changed the wanted count.
    void UpdatePointsCount();
    /// Lays the dots along the flight of a ball launched with force f; the path ends at the
    /// first enemy it meets.
    void DrawTrajectory(float f);
    void HideAll();
    /// Dots shown now (for the aim and for tests).
    int VisiblePoints() const;

    /// The ball speed the path is drawn for: the catalogue Speed of the player's current ball.
    static float CurrentBallSpeed();

private:
    void OnStartAimingPosition(const EventParam& p);
    void OnAimTo(const EventParam& p);
    void OnStopAiming();
    static int Style();
    /// Makes the aiming line's two points from PointPrefab once it is known.
    void EnsureLinePoints();
};

}  // namespace qm
