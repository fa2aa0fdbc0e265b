/*
 * Turns a polygon outline into convex, counter-clockwise pieces. DecomposeConvex tidies the
 * points, rejects outlines it can't split, fixes the winding, then clips ears into triangles and
 * greedily merges them back into larger pieces. From clipping to merging, pieces are lists of
 * indices into one cleaned point array, so shared diagonals match by exact integer comparison. The
 * ear and merge helpers assume counter-clockwise order, so the winding step must come before them.
 */
#include "engine/physics/PolygonDecomposition.h"

#include <algorithm>
#include <cmath>

namespace qm::geometry {

namespace {
// Distance, in outline units, at or below which consecutive points fuse into one.
constexpr float kWeld = 1e-4f;

float Cross(Vec2 o, Vec2 a, Vec2 b) { return Vec2::Cross(a - o, b - o); }

// One non-finite coordinate discards the whole outline. An empty result also stands for fewer than
// three remaining corners.
std::vector<Vec2> Clean(const std::vector<Vec2>& in) {
    std::vector<Vec2> pts;
    for (Vec2 p : in) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        if (pts.empty() || Vec2::Distance(pts.back(), p) > kWeld) pts.push_back(p);
    }
    while (pts.size() > 1 && Vec2::Distance(pts.front(), pts.back()) <= kWeld) pts.pop_back();
    // Drop straight-through corners; they only add pieces.
    bool changed = true;
    // Removing a corner can straighten its neighbour, and the erase makes the loop step over the
    // point that slides into slot i, so passes repeat until nothing changes.
    while (changed && pts.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
            Vec2 a = pts[(i + pts.size() - 1) % pts.size()], b = pts[i], c = pts[(i + 1) % pts.size()];
            // Dividing by both edge lengths leaves the sine of the turn, so the test doesn't
            // depend on size: edges 2 and 3 at a right angle give 6 / 6 = 1.
            float scale = std::max(1e-12f, Vec2::Distance(a, b) * Vec2::Distance(b, c));
            if (std::fabs(Cross(a, b, c)) / scale < 1e-5f) {
                pts.erase(pts.begin() + static_cast<long>(i));
                changed = true;
            }
        }
    }
    return pts.size() >= 3 ? pts : std::vector<Vec2>{};
}

// Needs a, b, c counter-clockwise. Points on the boundary count as inside.
bool PointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Each segment must have its ends strictly on opposite sides of the other; a mere touch gives a
// zero and doesn't count.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool SelfIntersects(const std::vector<Vec2>& p) {
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            // Neighbouring edges share a corner, and the last edge is also a neighbour of the
            // first.
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            if (SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return true;
        }
    return false;
}

// The small negative tolerance lets through straight corners, which a merge can create.
bool ConvexIdx(const std::vector<Vec2>& pts, const std::vector<int>& poly) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(pts[poly[i]], pts[poly[(i + 1) % n]], pts[poly[(i + 2) % n]]) < -1e-7f) return false;
    return true;
}
}  // namespace

float SignedArea2(const std::vector<Vec2>& o) {
    float a = 0;
    for (size_t i = 0; i < o.size(); ++i) a += Vec2::Cross(o[i], o[(i + 1) % o.size()]);
    return a;
}

// Accepts either winding and skips nearly straight corners; if all are straight, sign stays 0 and
// the result is false. It compares turn directions alone, so DecomposeConvex rules out crossing
// edges first.
bool IsConvex(const std::vector<Vec2>& o) {
    if (o.size() < 3) return false;
    float sign = 0;
    for (size_t i = 0; i < o.size(); ++i) {
        float c = Cross(o[i], o[(i + 1) % o.size()], o[(i + 2) % o.size()]);
        if (std::fabs(c) < 1e-9f) continue;
        if (sign == 0) sign = c;
        if ((c > 0) != (sign > 0)) return false;
    }
    return sign != 0;
}

bool DecomposeConvex(const std::vector<Vec2>& outline, std::vector<std::vector<Vec2>>& out, int maxVertices) {
    out.clear();
    std::vector<Vec2> pts = Clean(outline);
    if (pts.size() < 3 || std::fabs(SignedArea2(pts)) < 1e-8f || SelfIntersects(pts)) return false;
    if (SignedArea2(pts) < 0) std::reverse(pts.begin(), pts.end());
    if (IsConvex(pts)) {
        out.push_back(pts);
        return true;
    }

    // Ear clipping into triangles...
    std::vector<int> idx(pts.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
    std::vector<std::vector<int>> polys;
    while (idx.size() > 3) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
            // A reflex or straight corner can't be an ear.
            if (Cross(pts[a], pts[b], pts[c]) <= 1e-9f) continue;
            bool inside = false;
            for (int k : idx) {
                if (k == a || k == b || k == c) continue;
                if (PointInTriangle(pts[k], pts[a], pts[b], pts[c])) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            polys.push_back({a, b, c});
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        // No ear was found, and `out` is still empty because pieces are copied into it only at the
        // end.
        if (!clipped) return false;
    }
    polys.push_back(idx);

    // ...then merge neighbours across shared diagonals while the union stays convex.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < polys.size() && !merged; ++i) {
            for (size_t j = i + 1; j < polys.size() && !merged; ++j) {
                auto& P = polys[i];
                auto& Q = polys[j];
                for (size_t e = 0; e < P.size() && !merged; ++e) {
                    int u = P[e], v = P[(e + 1) % P.size()];
                    auto it = std::find(Q.begin(), Q.end(), v);
                    if (it == Q.end()) continue;
                    size_t qv = static_cast<size_t>(it - Q.begin());
                    // Both pieces run counter-clockwise, so an edge u to v in P appears as v to u
                    // in Q.
                    if (Q[(qv + 1) % Q.size()] != u) continue;
                    // The two shared corners are counted twice: two triangles give 3 + 3 - 2 = 4.
                    if (static_cast<int>(P.size() + Q.size()) - 2 > maxVertices) continue;
                    // P walked from v round to u, then Q from u round to v (ends excluded).
                    std::vector<int> m;
                    for (size_t k = 0; k < P.size(); ++k) m.push_back(P[(e + 1 + k) % P.size()]);
                    // With P = {0,1,2}, Q = {0,2,3} and e = 2, u is 2 and v is 0: P gives 0,1,2
                    // and Q adds 3.
                    for (size_t k = 1; k + 1 < Q.size(); ++k) m.push_back(Q[(qv + 1 + k) % Q.size()]);
                    if (!ConvexIdx(pts, m)) continue;
                    P = std::move(m);
                    // Erasing j leaves P valid because i < j, but Q no longer refers to the merged
                    // piece, so the flag ends all three loops and the search restarts.
                    polys.erase(polys.begin() + static_cast<long>(j));
                    merged = true;
                }
            }
        }
    }
    for (auto& p : polys) {
        std::vector<Vec2> piece;
        for (int k : p) piece.push_back(pts[k]);
        out.push_back(std::move(piece));
    }
    return true;
}

}  // namespace qm::geometry
