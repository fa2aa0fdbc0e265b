/*
 * Turns two points of a pull into a force share and a limited angle, with maxLeftDist as the only
 * setting.
 */
#include "game/combat/CalculateForceAndRotation.h"

#include <algorithm>
#include <cmath>

namespace qm {

float CalculateForceAndRotation::CalculateForce(Vec3 start, Vec3 pointer) const {
    if (maxLeftDist <= 0) return 0;
    float dist = std::clamp(Vec3::Distance(start, pointer), 0.0f, maxLeftDist);
    return dist / maxLeftDist;
}

float CalculateForceAndRotation::CalculateRotation(Vec3 start, Vec3 current) const {
    Vec2 drag = (current - start).xy();
    // A purely vertical drag has equal x values and takes the left axis.
    Vec2 axis = start.x < current.x ? Vec2{1, 0} : Vec2{-1, 0};
    // Signed angle about +z from the drag to the axis.
    float angle = std::atan2(Vec2::Cross(drag, axis), Vec2::Dot(drag, axis)) * kRad2Deg;
    // A drag of (3, 1) gives about -18.4 degrees; (1, 2) gives about -63.4 and is held at -50.
    return std::clamp(angle, -50.0f, 20.0f);
}

}  // namespace qm
