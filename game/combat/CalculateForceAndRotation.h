#pragma once
// Force and angle of a pull, shared by the player's drag and the enemy shooters.
#include "engine/core/Math.h"

namespace qm {

struct CalculateForceAndRotation {
    /// Drag length in world units that gives full force.
    float maxLeftDist = 10;

    CalculateForceAndRotation() = default;
    explicit CalculateForceAndRotation(float maxDistance) : maxLeftDist(maxDistance) {}

    /// 0..1: the distance between the points, clamped to 0..maxLeftDist, over maxLeftDist.
    float CalculateForce(Vec3 start, Vec3 pointer) const;
    /// -50..20 degrees: the signed angle about +z from the drag vector (current - start) to
    /// the world right axis when the drag goes right, else to the world left axis.
    float CalculateRotation(Vec3 start, Vec3 current) const;
};

}  // namespace qm
