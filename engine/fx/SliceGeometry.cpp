/*
 * Splits a rectangle into convex cells by clipping copies of it against half-planes, and finds the
 * opaque bounds of an image. Cut limits the piece count and picks the layout: Voronoi clips at the
 * lines midway between seeds, Radial at rays from a point near the centre. Randomness comes from
 * the caller's generator, so equal generator states and inputs give equal cells. Cells are
 * appended, so a caller that wants only the new ones must clear the vector first.
 */
#include "engine/fx/SliceGeometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/Random.h"
#include "engine/render/Image.h"

namespace qm::slicing {

// Half the sum of the cross products of successive corners; the modulo closes the outline. For the
// unit square the products are 0, 1, 1 and 0, which gives an area of 1.
float Polygon::Area() const {
    float a = 0;
    for (int i = 0; i < count; ++i)
        a += Vec2::Cross(pts[static_cast<size_t>(i)], pts[static_cast<size_t>((i + 1) % count)]);
    return a * 0.5f;
}

Vec2 Polygon::Centroid() const {
    if (count == 0) return {};
    // Relative to the first corner, so far-away cells keep their precision.
    const Vec2 o = pts[0];
    float a2 = 0;
    Vec2 c{};
    // Fans the polygon into triangles from the first corner. Each weighs in by twice its area, and
    // its centroid lies a third of p + q away from o; that third is divided out at the end.
    for (int i = 1; i + 1 < count; ++i) {
        const Vec2 p = pts[static_cast<size_t>(i)] - o, q = pts[static_cast<size_t>(i + 1)] - o;
        const float w = Vec2::Cross(p, q);
        a2 += w;
        c += (p + q) * w;
    }
    // A cell with almost no area would divide by nearly zero, so the plain average of the corners
    // is used.
    if (std::fabs(a2) < 1e-12f) {
        Vec2 sum{};
        for (int i = 0; i < count; ++i) sum += pts[static_cast<size_t>(i)];
        return sum / static_cast<float>(count);
    }
    return o + c / (3.0f * a2);
}

void Polygon::Clip(Vec2 n, float offset) {
    if (count == 0) return;
    std::array<Vec2, kMaxCorners> out;
    int m = 0;
    for (int i = 0; i < count; ++i) {
        const Vec2 a = pts[static_cast<size_t>(i)], b = pts[static_cast<size_t>((i + 1) % count)];
        const float da = Vec2::Dot(n, a) - offset, db = Vec2::Dot(n, b) - offset;
        if (da <= 0 && m < kMaxCorners) out[static_cast<size_t>(m++)] = a;
        // The strict comparisons add no crossing for a corner exactly on the line, which was
        // already kept as it is and would otherwise appear twice.
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            // The distances change linearly along the edge: with da = -1 and db = 3, t is 0.25, a
            // quarter of the way from a to b.
            const float t = da / (da - db);
            if (m < kMaxCorners) out[static_cast<size_t>(m++)] = a + (b - a) * t;
        }
    }
    pts = out;
    // Fewer than three corners enclose nothing; a count of 0 marks the cell as empty.
    count = m < 3 ? 0 : m;
}

namespace {

float U01(std::mt19937& rng) { return Random::Unit(rng); }

Polygon RectPolygon(Rect r) {
    Polygon p;
    p.Add({r.x, r.y});
    p.Add({r.x + r.w, r.y});
    p.Add({r.x + r.w, r.y + r.h});
    p.Add({r.x, r.y + r.h});
    return p;
}

void Voronoi(Rect r, int n, float randomness, std::mt19937& rng, std::vector<Polygon>& out) {
    // One seed per grid cell, cells picked at random: seeds never coincide, so
    // every seed owns a cell of real size and the piece count is exact.
    const float aspect = r.h > 0 ? r.w / r.h : 1.0f;
    // Picks a grid whose cells are roughly square. Five pieces at aspect 2 give sqrt(10), rounded
    // to 3 columns, then 2 rows: six cells for five seeds.
    int cols = std::max(1, static_cast<int>(std::lround(std::sqrt(n * aspect))));
    cols = std::min(cols, n);
    const int rows = (n + cols - 1) / cols;
    std::array<int, kMaxPieces * 2 + 2> cells{};
    const int total = cols * rows;
    std::iota(cells.begin(), cells.begin() + total, 0);
    for (int i = 0; i < n; ++i) {
        // A partial shuffle: each step draws from the cells not yet taken. The factor just below 1
        // keeps j under total even if the draw is 1.
        const int j = i + static_cast<int>(U01(rng) * static_cast<float>(total - i) * 0.9999f);
        std::swap(cells[static_cast<size_t>(i)], cells[static_cast<size_t>(j)]);
    }
    // At most 0.9, so a seed stays between 0.05 and 0.95 of its grid cell and cannot meet a
    // neighbour's.
    const float jitter = std::clamp(randomness, 0.0f, 0.9f);
    const float cw = r.w / static_cast<float>(cols), ch = r.h / static_cast<float>(rows);
    std::array<Vec2, kMaxPieces> seeds;
    for (int i = 0; i < n; ++i) {
        const int c = cells[static_cast<size_t>(i)];
        const float fx = 0.5f + (U01(rng) - 0.5f) * jitter, fy = 0.5f + (U01(rng) - 0.5f) * jitter;
        seeds[static_cast<size_t>(i)] = {r.x + (static_cast<float>(c % cols) + fx) * cw,
                                         r.y + (static_cast<float>(c / cols) + fy) * ch};
    }
    for (int i = 0; i < n; ++i) {
        Polygon cell = RectPolygon(r);
        const Vec2 si = seeds[static_cast<size_t>(i)];
        for (int j = 0; j < n && cell.count; ++j) {
            if (j == i) continue;
            const Vec2 sj = seeds[static_cast<size_t>(j)];
            const Vec2 nrm = sj - si;
            // Keeps the side of the perpendicular bisector that is nearer to si than to sj.
            cell.Clip(nrm, Vec2::Dot(nrm, (si + sj) * 0.5f));
        }
        if (cell.count) out.push_back(cell);
    }
}

void Radial(Rect r, int n, float randomness, std::mt19937& rng, std::vector<Polygon>& out) {
    const float k = std::clamp(randomness, 0.0f, 1.0f);
    const Vec2 c = r.Center() + Vec2{(U01(rng) - 0.5f) * 0.3f * k * r.w, (U01(rng) - 0.5f) * 0.3f * k * r.h};
    const float start = U01(rng) * 2 * kPi;
    // Two wedges of half a turn have parallel boundaries, so the rectangle is split by one line
    // through c, kept once from each side.
    if (n == 2) {
        const Vec2 d = Vec2::FromAngleDeg(start * kRad2Deg);
        const Vec2 nrm{-d.y, d.x};
        for (float s : {1.0f, -1.0f}) {
            Polygon half = RectPolygon(r);
            half.Clip(nrm * s, Vec2::Dot(nrm * s, c));
            if (half.count) out.push_back(half);
        }
        return;
    }
    // Wedge boundaries: even steps, each moved a little. Two neighbouring moves
    // add up, so they are kept small enough that no wedge reaches half a turn:
    // every wedge stays the convex intersection of two half-planes.
    std::array<float, kMaxPieces + 1> ang;
    const float step = 2 * kPi / static_cast<float>(n);
    // For n = 3 the step is 120 degrees and the second limit 27, so the widest wedge is 120 + 2 *
    // 27 = 174 degrees.
    const float amp = std::min(0.4f * k * step, 0.45f * (kPi - step));
    for (int i = 0; i < n; ++i)
        ang[static_cast<size_t>(i)] = start + step * static_cast<float>(i) + (U01(rng) * 2 - 1) * amp;
    // Repeats the first boundary, with its own move, one turn later, so the last wedge closes the
    // circle without gap or overlap.
    ang[static_cast<size_t>(n)] = ang[0] + 2 * kPi;
    for (int i = 0; i < n; ++i) {
        const float a0 = ang[static_cast<size_t>(i)], a1 = ang[static_cast<size_t>(i + 1)];
        const Vec2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
        Polygon w = RectPolygon(r);
        // Left of the first ray, right of the second.
        const Vec2 n0{d0.y, -d0.x}, n1{-d1.y, d1.x};
        w.Clip(n0, Vec2::Dot(n0, c));
        w.Clip(n1, Vec2::Dot(n1, c));
        if (w.count) out.push_back(w);
    }
}

}  // namespace

void Cut(Rect rect, int pieces, Pattern pattern, float randomness, std::mt19937& rng,
         std::vector<Polygon>& out) {
    // Written as negations so that NaN sizes are turned away as well.
    if (!(rect.w > 0) || !(rect.h > 0)) return;
    const int n = std::clamp(pieces, 1, kMaxPieces);
    if (n == 1) {
        out.push_back(RectPolygon(rect));
        return;
    }
    if (pattern == Pattern::Radial)
        Radial(rect, n, randomness, rng, out);
    else
        Voronoi(rect, n, randomness, rng, out);
}

Rect OpaqueRegion(const Image& img, uint8_t alphaThreshold) {
    if (img.empty()) return {};
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    const uint8_t* px = img.rgba.data();
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = px + static_cast<size_t>(y) * static_cast<size_t>(img.width) * 4;
        for (int x = 0; x < img.width; ++x) {
            if (row[x * 4 + 3] <= alphaThreshold) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {};
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // x1 and y1 are the last opaque column and row, hence the + 1: columns 2 to 5 of a width of 8
    // give x = 0.25 and w = 0.5.
    return {x0 / w, y0 / h, (x1 + 1 - x0) / w, (y1 + 1 - y0) / h};
}

}  // namespace qm::slicing
