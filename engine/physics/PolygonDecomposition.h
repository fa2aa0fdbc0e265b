#pragma once
// Splitting a simple polygon outline into convex pieces, for PolygonCollider2D.
#include <vector>

#include "engine/core/Math.h"

namespace qm::geometry {

/// Twice the signed area; positive for counter-clockwise outlines.
float SignedArea2(const std::vector<Vec2>& outline);
bool IsConvex(const std::vector<Vec2>& outline);

/// Convex pieces of a simple outline (either winding), each counter-clockwise with
/// at most maxVertices corners when the outline is concave; a convex outline comes
/// back whole. Returns false (and leaves `out` empty) for degenerate or
/// self-intersecting outlines.
bool DecomposeConvex(const std::vector<Vec2>& outline, std::vector<std::vector<Vec2>>& out,
                     int maxVertices = 8);

}  // namespace qm::geometry
