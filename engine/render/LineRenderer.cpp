/*
 * Turns lines and trails into screen triangles. Both renderers fill one shared scratch list with
 * points that carry width, colour and distance, skip the work if its bounds miss the view, and
 * hand the list to BuildStrip, which writes vertices and indices into the sink. A line computes
 * its points from `positions` each time. A trail collects positions in LateUpdate, drops them by
 * age, and blends by age where a line blends by distance.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/detail/Geometry.h"

namespace qm {

namespace {

// `w` is the full width. `dist` must grow from point to point, since texture coordinates and tile
// seams are worked out from it.
struct StripPoint {
    Vec2 p;
    float w;
    Color c;
    float dist;  // along the strip from its start, world units
};

// A quarter turn: (1, 0) becomes (0, 1).
Vec2 Perp(Vec2 v) { return {-v.y, v.x}; }

Color32 C32(Color c) { return Color32::From(c); }

// Round end: a half disc fan around `p`, facing away from the strip along `out`.
void Cap(GeometrySink& sink, Texture* tex, BlendMode blend, const StripPoint& sp, Vec2 out, int segs, Rect uv,
         float u) {
    const float r = sp.w * 0.5f;
    // Checked before Begin, so an end of zero width reserves nothing in the sink.
    if (r <= 0 || segs <= 0) return;
    int* idx = nullptr;
    int base = 0;
    // One centre, segs + 1 rim points and segs triangles: 4 segments take 6 vertices and 12
    // indices.
    ScreenVertex* v = sink.Begin(tex, blend, segs + 2, segs * 3, &idx, &base);
    const Color32 c = C32(sp.c);
    const Vec2 centre = sink.view.Apply(sp.p);
    // The whole cap uses a single texture column, the first or the last of the strip, with its
    // centre at half height.
    const float uu = uv.x + u * uv.w, vm = uv.y + uv.h * 0.5f;
    v[0] = {centre.x, centre.y, c.r, c.g, c.b, c.a, uu, vm};
    const Vec2 n = Perp(out);
    for (int i = 0; i <= segs; ++i) {
        const float a = kPi * static_cast<float>(i) / static_cast<float>(segs);
        // Runs from one side of the strip (angle 0) through `out` (a quarter turn) to the other
        // side, so the rim starts and ends at the strip's own corners.
        const Vec2 d = n * std::cos(a) + out * std::sin(a);
        const Vec2 s = sink.view.Apply(sp.p + d * r);
        v[i + 1] = {s.x, s.y, c.r, c.g, c.b, c.a, uu, vm};
    }
    for (int i = 0; i < segs; ++i) {
        *idx++ = base;
        *idx++ = base + 1 + i;
        *idx++ = base + 2 + i;
    }
}

// Edits `pts` in place and draws nothing with fewer than two distinct points. Tiled textures get
// separate quads per piece; the other case shares vertices between neighbouring segments so that
// corners join.
void BuildStrip(GeometrySink& sink, std::vector<StripPoint>& pts, bool loop, const Sprite& texture,
                LineTextureMode mode, float tileLength, BlendMode blend, int capVerts) {
    // Drop repeated points: they have no direction.
    size_t k = 0;
    // Each point is compared with the last one kept, at a tolerance of 1e-6 units (1e-12 squared).
    // Writing in place works because k never passes i.
    for (size_t i = 0; i < pts.size(); ++i)
        if (k == 0 || (pts[i].p - pts[k - 1].p).SqrLength() > 1e-12f) pts[k++] = pts[i];
    pts.resize(k);
    // A loop gets its first point again at the end, with the distance carried on: a unit square
    // has 0, 1, 2, 3 and then 4. A list that already ends where it starts needs no copy.
    if (loop && pts.size() > 2 && (pts.front().p - pts.back().p).SqrLength() > 1e-12f) {
        StripPoint first = pts.front();
        first.dist = pts.back().dist + Vec2::Distance(pts.back().p, first.p);
        pts.push_back(first);
    }
    const int n = static_cast<int>(pts.size());
    if (n < 2) return;
    Texture* tex = texture.texture();
    const Rect uv = texture.valid() ? texture.uvRect() : Rect{0, 0, 1, 1};
    // The floor keeps the later division by `total` finite.
    const float total = std::max(pts.back().dist, 1e-6f);

    if (texture.valid() && mode == LineTextureMode::Tile && tileLength > 0) {
        // No texture wrapping in the renderer: cut every segment at the tile seams.
        for (int i = 0; i + 1 < n; ++i) {
            const StripPoint &a = pts[static_cast<size_t>(i)], &b = pts[static_cast<size_t>(i) + 1];
            const float segLen = b.dist - a.dist;
            // A segment without length would divide by zero below.
            if (segLen <= 0) continue;
            const Vec2 nrm = Perp((b.p - a.p).Normalized());
            float d = a.dist;
            while (d < b.dist - 1e-6f) {
                // With tileLength 1, a segment from 0.4 to 2.3 is cut into 0.4-1, 1-2 and 2-2.3,
                // whose texture spans are 0.4-1, 0-1 and 0-0.3.
                const float tileStart = std::floor(d / tileLength) * tileLength;
                const float e = std::min(b.dist, tileStart + tileLength);
                // Where the piece lies within its segment, so width and colour blend as if it had
                // not been cut.
                const float t0 = (d - a.dist) / segLen, t1 = (e - a.dist) / segLen;
                const Vec2 p0 = Vec2::Lerp(a.p, b.p, t0), p1 = Vec2::Lerp(a.p, b.p, t1);
                const float w0 = Lerp(a.w, b.w, t0) * 0.5f, w1 = Lerp(a.w, b.w, t1) * 0.5f;
                const Color32 c0 = C32(Color::Lerp(a.c, b.c, t0)), c1 = C32(Color::Lerp(a.c, b.c, t1));
                const float u0 = uv.x + uv.w * (d - tileStart) / tileLength;
                const float u1 = uv.x + uv.w * (e - tileStart) / tileLength;
                int* idx = nullptr;
                int base = 0;
                ScreenVertex* v = sink.Begin(tex, blend, 4, 6, &idx, &base);
                const Vec2 q[4] = {sink.view.Apply(p0 + nrm * w0), sink.view.Apply(p1 + nrm * w1),
                                   sink.view.Apply(p1 - nrm * w1), sink.view.Apply(p0 - nrm * w0)};
                v[0] = {q[0].x, q[0].y, c0.r, c0.g, c0.b, c0.a, u0, uv.y};
                v[1] = {q[1].x, q[1].y, c1.r, c1.g, c1.b, c1.a, u1, uv.y};
                v[2] = {q[2].x, q[2].y, c1.r, c1.g, c1.b, c1.a, u1, uv.y + uv.h};
                v[3] = {q[3].x, q[3].y, c0.r, c0.g, c0.b, c0.a, u0, uv.y + uv.h};
                const int ix[6] = {0, 1, 2, 0, 2, 3};
                for (int j = 0; j < 6; ++j) idx[j] = base + ix[j];
                d = e;
            }
        }
    } else {
        int* idx = nullptr;
        int base = 0;
        // Two vertices per point and two triangles per segment: 4 points take 8 vertices and 18
        // indices.
        ScreenVertex* v = sink.Begin(tex, blend, n * 2, (n - 1) * 6, &idx, &base);
        // Three distinct corners plus the repeated first point make at least 4. A shorter loop is
        // treated as an open strip here.
        const bool closed = loop && n > 3;
        for (int i = 0; i < n; ++i) {
            const StripPoint& sp = pts[static_cast<size_t>(i)];
            Vec2 dIn, dOut;
            // In a closed strip the first and last points share a place, so the neighbour across
            // the joint is n - 2 for the first and 1 for the last. Both ends then get the same
            // corner.
            if (i > 0)
                dIn = (sp.p - pts[static_cast<size_t>(i) - 1].p).Normalized();
            else if (closed)
                dIn = (sp.p - pts[static_cast<size_t>(n) - 2].p).Normalized();
            if (i + 1 < n)
                dOut = (pts[static_cast<size_t>(i) + 1].p - sp.p).Normalized();
            else if (closed)
                dOut = (pts[1].p - sp.p).Normalized();
            // An open end has one neighbour, so its single direction serves for both.
            if (dIn.SqrLength() == 0) dIn = dOut;
            if (dOut.SqrLength() == 0) dOut = dIn;
            Vec2 tangent = (dIn + dOut).Normalized();
            // A strip that doubles straight back has directions that cancel out; the outgoing one
            // is used instead.
            if (tangent.SqrLength() == 0) tangent = dOut;
            const Vec2 m = Perp(tangent);
            // Miter: keep the strip's width across sharp turns, within a limit.
            const float cosHalf = std::max(Vec2::Dot(m, Perp(dOut)), 0.35f);
            const float half = sp.w * 0.5f / cosHalf;
            const Vec2 l = sink.view.Apply(sp.p + m * half), r = sink.view.Apply(sp.p - m * half);
            const Color32 c = C32(sp.c);
            // Distance decides, not the point's index: a point 3 units along a strip of 12 sits a
            // quarter into the texture.
            const float u = uv.x + uv.w * (sp.dist / total);
            v[i * 2] = {l.x, l.y, c.r, c.g, c.b, c.a, u, uv.y};
            v[i * 2 + 1] = {r.x, r.y, c.r, c.g, c.b, c.a, u, uv.y + uv.h};
        }
        for (int i = 0; i + 1 < n; ++i) {
            // Even vertices lie on one side and odd ones on the other, so a + 2 and a + 3 belong
            // to the next point.
            const int a = base + i * 2;
            *idx++ = a;
            *idx++ = a + 2;
            *idx++ = a + 3;
            *idx++ = a;
            *idx++ = a + 3;
            *idx++ = a + 1;
        }
    }
    // Each cap faces away from its neighbouring point. At least two distinct points are left by
    // now, so both directions have a length.
    if (capVerts > 0 && !loop) {
        Cap(sink, tex, blend, pts[0], (pts[0].p - pts[1].p).Normalized(), capVerts, uv, 0);
        Cap(sink, tex, blend, pts[static_cast<size_t>(n) - 1],
            (pts[static_cast<size_t>(n) - 1].p - pts[static_cast<size_t>(n) - 2].p).Normalized(), capVerts,
            uv, 1);
    }
}

// One list for lines and trails, which keeps its capacity between draws. The next call empties it,
// so don't hold the reference across another call or use it from two threads.
std::vector<StripPoint>& Scratch() {
    static std::vector<StripPoint> v;
    v.clear();
    return v;
}

// Pads by the full width although the strip reaches half of it to each side, which leaves some
// room for widened corners. Without the early return, an empty list would give an inside-out
// rectangle.
Rect PointBounds(const std::vector<StripPoint>& pts) {
    if (pts.empty()) return {};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const auto& s : pts) {
        x0 = std::min(x0, s.p.x - s.w);
        y0 = std::min(y0, s.p.y - s.w);
        x1 = std::max(x1, s.p.x + s.w);
        y1 = std::max(y1, s.p.y + s.w);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Touching edges count as overlap, so bounds of zero height or width can still pass.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

}  // namespace

// ---- line

void LineRenderer::SetPosition(int i, Vec3 p) {
    // An index out of range is ignored, not added; SetPositionCount has to make room first.
    if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
}
Vec3 LineRenderer::GetPosition(int i) const {
    return i >= 0 && i < positionCount() ? positions[static_cast<size_t>(i)] : Vec3{};
}

namespace {
// Needs two passes, because the blend depends on the total length. Points at 0, 1 and 4 get t = 0,
// 0.25 and 1, so a width from 0.4 to 0 comes out as 0.4, 0.3 and 0. The object's matrix moves the
// points but does not scale the widths.
void LinePoints(const LineRenderer& lr, std::vector<StripPoint>& out) {
    const Affine2 m = lr.useWorldSpace ? Affine2{} : lr.transform().WorldMatrix();
    float total = 0;
    Vec2 prev;
    for (size_t i = 0; i < lr.positions.size(); ++i) {
        const Vec2 p = m.Apply(lr.positions[i].xy());
        if (i > 0) total += Vec2::Distance(prev, p);
        out.push_back({p, 0, {}, total});
        prev = p;
    }
    for (auto& s : out) {
        // With the points in one place the length is zero, and the start values apply.
        const float t = total > 0 ? s.dist / total : 0;
        s.w = Lerp(lr.startWidth, lr.endWidth, t);
        s.c = Color::Lerp(lr.startColor, lr.endColor, t);
    }
}
}  // namespace

Rect LineRenderer::WorldBounds() const {
    auto& pts = Scratch();
    LinePoints(*this, pts);
    return PointBounds(pts);
}

void LineRenderer::Submit(GeometrySink& sink) const {
    if (positions.size() < 2) return;
    auto& pts = Scratch();
    LinePoints(*this, pts);
    if (!Overlaps(PointBounds(pts), sink.viewRect)) return;
    BuildStrip(sink, pts, loop, texture, textureMode, tileLength, blend, numCapVertices);
}

// ---- trail

double TrailRenderer::Now() const {
    // Birth times are compared with this clock, so after changing useUnscaledTime clear the trail:
    // its old points were stamped by the other clock.
    Engine* e = Engine::CurrentOrNull();
    if (!e) return 0;
    return useUnscaledTime ? e->unscaledTime() : e->time();
}

void TrailRenderer::Clear() { points_.clear(); }

Vec2 TrailRenderer::GetPosition(int i) const {
    return i >= 0 && i < positionCount() ? points_[static_cast<size_t>(i)].pos : Vec2{};
}

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    // A pooled object comes back somewhere else: no streak from where it was.
    points_.clear();
}

// Points are added at the back, so the oldest are at the front. They expire even with `emitting`
// off, which lets a trail fade out after its object stops leaving one.
void TrailRenderer::LateUpdate() {
    const double now = Now();
    while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
    if (!emitting) return;
    const Vec2 p = transform().position().xy();
    // Measured from the last stored point, so slow movement adds up: with steps of 0.02 and a
    // minimum of 0.05, each third step stores a point.
    if (points_.empty() || Vec2::Distance(points_.back().pos, p) >= minVertexDistance)
        points_.push_back({p, now});
}

Rect TrailRenderer::WorldBounds() const {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // Taking the larger width for each point saves working out its age.
    const float w = std::max(startWidth, endWidth);
    for (const auto& p : points_) {
        x0 = std::min(x0, p.pos.x - w);
        y0 = std::min(y0, p.pos.y - w);
        x1 = std::max(x1, p.pos.x + w);
        y1 = std::max(y1, p.pos.y + w);
    }
    if (points_.empty()) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void TrailRenderer::Submit(GeometrySink& sink) const {
    const double now = Now();
    auto& pts = Scratch();
    float dist = 0;
    // Newest first, so the start width and colour sit at the object.
    auto add = [&](Vec2 p, double born) {
        if (!pts.empty()) dist += Vec2::Distance(pts.back().p, p);
        // With time 0.5, a point 0.2 seconds old has t = 0.4, so a width from 0.2 to 0 is 0.12
        // there. A lifetime of zero counts as fully aged, which avoids the division.
        const float t = time > 0 ? Clamp01(static_cast<float>((now - born) / time)) : 1.0f;
        pts.push_back({p, Lerp(startWidth, endWidth, t), Color::Lerp(startColor, endColor, t), dist});
    };
    // The object's present place leads the strip, closing the gap to the last stored point.
    if (emitting) add(transform().position().xy(), now);
    // Age is checked again because the clock may have moved on since LateUpdate.
    for (auto it = points_.rbegin(); it != points_.rend(); ++it)
        if (now - it->born <= time) add(it->pos, it->born);
    if (pts.size() < 2) return;
    if (!Overlaps(PointBounds(pts), sink.viewRect)) return;
    BuildStrip(sink, pts, false, texture, LineTextureMode::Stretch, 1, blend, 0);
}

}  // namespace qm
