#pragma once
// The cutting itself: splitting a rectangle into convex cells, with no engine
// objects involved. Cells live in fixed-size buffers so a shatter allocates
// nothing but the vector it appends to (and that one is reused by the slicer).
#include <array>
#include <random>
#include <vector>

#include "engine/core/Math.h"

namespace qm {

struct Image;

namespace slicing {

/// Most pieces one sprite is cut into; larger requests are clamped.
constexpr int kMaxPieces = 32;
/// A Voronoi cell of n seeds in a rectangle has at most n + 3 corners.
constexpr int kMaxCorners = kMaxPieces + 4;

/// A convex polygon, counter-clockwise.
struct Polygon {
    std::array<Vec2, kMaxCorners> pts{};
    int count = 0;

    void Add(Vec2 p) {
        if (count < kMaxCorners) pts[static_cast<size_t>(count++)] = p;
    }
    /// Signed area (positive counter-clockwise).
    float Area() const;
    Vec2 Centroid() const;
    /// Keeps the part where Dot(normal, p) <= offset.
    void Clip(Vec2 normal, float offset);
};

enum class Pattern : uint8_t {
    Voronoi,  // cells around seeds scattered over a jittered grid: chunky, even pieces
    Radial,   // wedges around a point near the centre: shards, like struck glass
};

/// Cuts `rect` into exactly `pieces` (1..kMaxPieces) convex cells appended to `out`.
/// `randomness` 0..1: 0 gives an even layout, 1 the most irregular one.
void Cut(Rect rect, int pieces, Pattern pattern, float randomness, std::mt19937& rng,
         std::vector<Polygon>& out);

/// Normalised rectangle (x from the left, y down from the top, 0..1) around the pixels of
/// `img` whose alpha is above `alphaThreshold`; all zero when there are none.
Rect OpaqueRegion(const Image& img, uint8_t alphaThreshold = 8);

}  // namespace slicing
}  // namespace qm
