/*
 * Records the screen overlay as commands over shared vertex, index, clip and text arrays, with y
 * pointing down. Shape calls append mapped vertices and then call AddGeometry, which turns
 * everything appended since the saved array sizes into a command or extends the previous one. Text
 * is stored as bytes plus style and transform, with no triangles made here. Each new command
 * carries its canvas, a running sequence number and the index of the clip in force. Clips and
 * transforms are stacks that BeginCanvas resets, so neither carries over from one canvas to the
 * next.
 */
#include "engine/render/ScreenDraw.h"

#include <algorithm>

#include "engine/render/detail/World.h"

namespace qm {

namespace {
Color32 C32(Color c) { return Color32::From(c); }

// Rectangles that do not meet give zero size, never a negative one: x spans 0..10 and 20..30 yield
// x = 20, w = 0.
Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Where a ray from c at screen angle phi (degrees, y down) leaves the rectangle.
Vec2 Boundary(Vec2 c, float phiDeg, Rect r) {
    // Only the sides the ray heads towards are tried, and the nearest hit wins. From the centre of
    // a 10 x 10 rectangle at angle 0, t is 5 and the point is the middle of the right side. The
    // 1e-6 limits avoid dividing by almost zero.
    const Vec2 d = Vec2::FromAngleDeg(phiDeg);
    float t = 1e30f;
    if (d.x > 1e-6f) t = std::min(t, (r.x + r.w - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (r.x - c.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (r.y + r.h - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (r.y - c.y) / d.y);
    if (t > 1e29f) t = 0;
    return c + d * std::max(t, 0.0f);
}
}  // namespace

void DrawList::Clear() {
    cmds_.clear();
    verts_.clear();
    idx_.clear();
    clips_.clear();
    clipStack_.clear();
    xformStack_.clear();
    xform_ = {};
    text_.clear();
    canvas_ = 0;
    seq_ = 0;
}

// clips_ and seq_ are left alone on purpose of correctness: commands already recorded refer to
// clips by index, and numbering continues across canvases.
void DrawList::BeginCanvas(int sortOrder) {
    canvas_ = sortOrder;
    clipStack_.clear();
    xformStack_.clear();
    xform_ = {};
}

// Callers must read both array sizes before appending, since the new range is taken to run from
// there to the end.
void DrawList::AddGeometry(Texture* tex, BlendMode blend, uint32_t firstV, uint32_t firstI) {
    const int clip = clipStack_.empty() ? -1 : clipStack_.back();
    const uint32_t nv = static_cast<uint32_t>(verts_.size()) - firstV;
    const uint32_t ni = static_cast<uint32_t>(idx_.size()) - firstI;
    // A shape that produced no triangles, such as a hollow frame whose cells all collapsed, leaves
    // no command.
    if (ni == 0) return;
    if (!cmds_.empty()) {
        Command& last = cmds_.back();
        // Merging needs the same state and adjoining ranges, so two sprites on one texture become
        // a single command with 8 vertices and 12 indices. Only the last command is considered, so
        // a text in between stops the merge and drawing order is kept.
        if (last.kind == Kind::Geometry && last.canvas == canvas_ && last.texture == tex &&
            last.blend == blend && last.clip == clip && last.firstVertex + last.vertexCount == firstV &&
            last.firstIndex + last.indexCount == firstI) {
            last.vertexCount += nv;
            last.indexCount += ni;
            return;
        }
    }
    Command c{};
    c.canvas = canvas_;
    c.seq = seq_++;
    c.kind = Kind::Geometry;
    c.blend = blend;
    c.clip = clip;
    c.texture = tex;
    c.firstVertex = firstV;
    c.vertexCount = nv;
    c.firstIndex = firstI;
    c.indexCount = ni;
    cmds_.push_back(std::move(c));
}

// Appends vertices and indices only; nothing is recorded until the caller runs AddGeometry. uv0
// belongs to p0 and uv1 to the opposite corner p2. Indices count from the start of verts_, not
// from the command's first vertex.
void DrawList::Quad(const Sprite& s, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 uv0, Vec2 uv1, Color c) {
    (void)s;
    const Color32 k = C32(c);
    const int base = static_cast<int>(verts_.size());
    const Vec2 q[4] = {Map(p0), Map(p1), Map(p2), Map(p3)};
    const Vec2 uv[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    for (int i = 0; i < 4; ++i) verts_.push_back({q[i].x, q[i].y, k.r, k.g, k.b, k.a, uv[i].x, uv[i].y});
    const int ix[6] = {0, 1, 2, 0, 2, 3};
    for (int i : ix) idx_.push_back(base + i);
}

void DrawList::DrawSprite(Rect r, const Sprite& sprite, Color color, float rotationDeg, Vec2 pivot,
                          bool flipX, bool flipY, BlendMode blend) {
    // Only zero sizes are refused; a negative width or height passes and mirrors the picture.
    if (color.a <= 0 || r.w == 0 || r.h == 0) return;
    const uint32_t v0 = static_cast<uint32_t>(verts_.size()), i0 = static_cast<uint32_t>(idx_.size());
    const Rect uv = sprite.valid() ? sprite.uvRect() : Rect{0, 0, 1, 1};
    Vec2 a{uv.x, uv.y}, b{uv.x + uv.w, uv.y + uv.h};
    // Swapping uvs instead of corners keeps the rectangle, and thus the rotation pivot, where it
    // was.
    if (flipX) std::swap(a.x, b.x);
    if (flipY) std::swap(a.y, b.y);
    Vec2 p[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    if (rotationDeg != 0) {
        // Counter-clockwise as seen: y points down, so turn by the negative angle.
        const Vec2 c{r.x + pivot.x * r.w, r.y + pivot.y * r.h};
        for (auto& q : p) q = c + (q - c).Rotated(-rotationDeg);
    }
    Quad(sprite, p[0], p[1], p[2], p[3], a, b, color);
    AddGeometry(sprite.valid() ? sprite.texture() : nullptr, blend, v0, i0);
}

void DrawList::DrawRect(Rect r, Color color, BlendMode blend) {
    DrawSprite(r, Sprite{}, color, 0, {0.5f, 0.5f}, false, false, blend);
}

void DrawList::DrawSliced(Rect r, const Sprite& sprite, Color color, float borderScale, bool fillCenter,
                          BlendMode blend) {
    if (!sprite.valid() || !sprite.hasBorder()) {
        DrawSprite(r, sprite, color, 0, {0.5f, 0.5f}, false, false, blend);
        return;
    }
    if (color.a <= 0 || r.w <= 0 || r.h <= 0) return;
    const auto bd = sprite.border();
    float bl = bd[0] * borderScale, bt = bd[1] * borderScale, br = bd[2] * borderScale,
          bb = bd[3] * borderScale;
    // Borders of 20 and 20 in a width of 30 are scaled by 0.75 to 15 each, so opposite borders
    // meet instead of crossing.
    if (bl + br > r.w && bl + br > 0) {
        const float k = r.w / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bt + bb > r.h && bt + bb > 0) {
        const float k = r.h / (bt + bb);
        bt *= k;
        bb *= k;
    }
    const Rect uv = sprite.uvRect();
    const float tw = static_cast<float>(sprite.texture()->width()),
                th = static_cast<float>(sprite.texture()->height());
    const float xs[4] = {r.x, r.x + bl, r.x + r.w - br, r.x + r.w};
    const float ys[4] = {r.y, r.y + bt, r.y + r.h - bb, r.y + r.h};
    const float us[4] = {uv.x, uv.x + bd[0] / tw, uv.x + uv.w - bd[2] / tw, uv.x + uv.w};
    const float vs[4] = {uv.y, uv.y + bd[1] / th, uv.y + uv.h - bd[3] / th, uv.y + uv.h};
    const uint32_t v0 = static_cast<uint32_t>(verts_.size()), i0 = static_cast<uint32_t>(idx_.size());
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (!fillCenter && i == 1 && j == 1) continue;
            // Cells squeezed to nothing are skipped. The others each get four vertices of their
            // own, and all of them end up in one AddGeometry call.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            Quad(sprite, {xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]}, {xs[i], ys[j + 1]},
                 {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, color);
        }
    AddGeometry(sprite.texture(), blend, v0, i0);
}

void DrawList::DrawFilled(Rect r, const Sprite& sprite, Color color, FillMethod method, int origin,
                          float amount, bool clockwise, BlendMode blend) {
    amount = Clamp01(amount);
    if (amount <= 0 || color.a <= 0 || r.w <= 0 || r.h <= 0) return;
    const Rect uv = sprite.valid() ? sprite.uvRect() : Rect{0, 0, 1, 1};
    // Derives texture coordinates from the position in the full rectangle, so a partial fill crops
    // the picture instead of squashing it.
    auto uvAt = [&](Vec2 p) {
        return Vec2{uv.x + (p.x - r.x) / r.w * uv.w, uv.y + (p.y - r.y) / r.h * uv.h};
    };
    Texture* tex = sprite.valid() ? sprite.texture() : nullptr;
    const uint32_t v0 = static_cast<uint32_t>(verts_.size()), i0 = static_cast<uint32_t>(idx_.size());
    if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        Rect f = r;
        // Origin 1 anchors a horizontal fill on the right and a vertical one at the top; other
        // values mean left and bottom. Width 200, amount 0.25 and origin 1 give a strip 50 wide
        // starting at r.x + 150.
        if (method == FillMethod::Horizontal) {
            f.w = r.w * amount;
            if (origin == 1) f.x = r.x + r.w - f.w;
        } else {
            f.h = r.h * amount;
            if (origin != 1) f.y = r.y + r.h - f.h;  // from the bottom
        }
        const Vec2 a = uvAt({f.x, f.y}), b = uvAt({f.x + f.w, f.y + f.h});
        Quad(sprite, {f.x, f.y}, {f.x + f.w, f.y}, {f.x + f.w, f.y + f.h}, {f.x, f.y + f.h}, a, b, color);
        AddGeometry(tex, blend, v0, i0);
        return;
    }
    // Radial fills: a fan around a centre, from the start edge sweeping by the filled fraction.
    Vec2 c;
    float phiCw = 0, span = 360;
    // Wraps any origin into 0..3, negative ones included: -1 becomes 3.
    const int o = ((origin % 4) + 4) % 4;
    if (method == FillMethod::Radial360) {
        c = r.Center();
        // With y down, growing angles turn clockwise as seen: 90 is the bottom, 0 the right, -90
        // the top and 180 the left.
        const float starts[4] = {90, 0, -90, 180};
        phiCw = starts[o];
    } else if (method == FillMethod::Radial180) {
        span = 180;
        // The centre is the middle of the bottom, left, top or right side, and each start angle
        // makes the clockwise half turn sweep across the inside of the rectangle.
        const Vec2 centres[4] = {{r.x + r.w / 2, r.y + r.h},
                                 {r.x, r.y + r.h / 2},
                                 {r.x + r.w / 2, r.y},
                                 {r.x + r.w, r.y + r.h / 2}};
        const float starts[4] = {180, -90, 0, 90};
        c = centres[o];
        phiCw = starts[o];
    } else {
        span = 90;
        const Vec2 centres[4] = {{r.x, r.y + r.h}, {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}};
        const float starts[4] = {-90, 0, 90, 180};
        c = centres[o];
        phiCw = starts[o];
    }
    const float sweep = span * amount * (clockwise ? 1.0f : -1.0f);
    // Counter-clockwise half and quarter fills begin at the far end of the span, so both
    // directions cover the same area when full. For Radial180 with origin 0 and amount 0.5,
    // clockwise runs from 180 to 270 and counter-clockwise from 360 to 270.
    const float start = clockwise || span >= 360 ? phiCw : phiCw + span;
    float angles[8];
    int na = 0;
    angles[na++] = start;
    const Vec2 corners[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    float between[4];
    int nb = 0;
    // Corners inside the sweep must become fan points, or the outline would cut straight across
    // them. rel is the turn from the start in the sweep direction. A square with Radial360, origin
    // 2, clockwise and amount 0.5 starts at -90 and picks up the corners at 45 and 135, giving
    // angles -90, -45, 45 and 90.
    for (const Vec2& k : corners) {
        // A quarter fill has its centre on a corner, which has no direction from itself.
        if ((k - c).SqrLength() < 1e-6f) continue;
        float rel = (k - c).AngleDeg() - start;
        if (sweep < 0) rel = -rel;
        rel = std::fmod(rel, 360.0f);
        if (rel < 0) rel += 360.0f;
        // The margins drop corners lying on the start or end edge, which would only add empty
        // triangles.
        if (rel > 1e-3f && rel < std::fabs(sweep) - 1e-3f) between[nb++] = rel;
    }
    // At most four angles; by hand, because GCC 12 misreads std::sort's bounds on this array.
    for (int i = 1; i < nb; ++i)
        for (int j = i; j > 0 && between[j] < between[j - 1]; --j) std::swap(between[j], between[j - 1]);
    for (int i = 0; i < nb; ++i) angles[na++] = start + (sweep < 0 ? -between[i] : between[i]);
    angles[na++] = start + sweep;
    const Color32 k = C32(color);
    const int base = static_cast<int>(verts_.size());
    auto push = [&](Vec2 p) {
        const Vec2 t = uvAt(p), m = Map(p);
        verts_.push_back({m.x, m.y, k.r, k.g, k.b, k.a, t.x, t.y});
    };
    // The centre is vertex base and the rim points follow from base + 1, so na rim points make na
    // - 1 triangles.
    push(c);
    for (int i = 0; i < na; ++i) push(Boundary(c, angles[i], r));
    for (int i = 0; i + 1 < na; ++i) {
        idx_.push_back(base);
        idx_.push_back(base + 1 + i);
        idx_.push_back(base + 2 + i);
    }
    AddGeometry(tex, blend, v0, i0);
}

// Incoming u and v are fractions of the sprite's area, remapped here to the texture, while vertex
// colours pass unchanged. Indices are relative to verts and clamped: with count 4, index 9 refers
// to the fourth vertex.
void DrawList::DrawTriangles(const Sprite& sprite, const ScreenVertex* verts, int count, const int* indices,
                             int indexCount, BlendMode blend) {
    if (count <= 0 || indexCount <= 0) return;
    const uint32_t v0 = static_cast<uint32_t>(verts_.size()), i0 = static_cast<uint32_t>(idx_.size());
    const Rect uv = sprite.valid() ? sprite.uvRect() : Rect{0, 0, 1, 1};
    for (int i = 0; i < count; ++i) {
        ScreenVertex v = verts[i];
        const Vec2 m = Map({v.x, v.y});
        v.x = m.x;
        v.y = m.y;
        v.u = uv.x + v.u * uv.w;
        v.v = uv.y + v.v * uv.h;
        verts_.push_back(v);
    }
    for (int i = 0; i < indexCount; ++i)
        idx_.push_back(static_cast<int>(v0) + std::clamp(indices[i], 0, count - 1));
    AddGeometry(sprite.valid() ? sprite.texture() : nullptr, blend, v0, i0);
}

// Text with an invisible fill is still recorded if its outline shows. The bytes are copied into
// text_ and found by offset, so the caller's buffer may go away and text_ may reallocate.
void DrawList::DrawText(Rect rect, std::string_view utf8, const TextStyle& style) {
    if (utf8.empty() || (style.color.a <= 0 && (style.outlineWidth <= 0 || style.outlineColor.a <= 0)))
        return;
    Command c{};
    c.canvas = canvas_;
    c.seq = seq_++;
    c.kind = Kind::Text;
    c.blend = BlendMode::Normal;
    c.clip = clipStack_.empty() ? -1 : clipStack_.back();
    c.texture = nullptr;
    c.textOffset = static_cast<uint32_t>(text_.size());
    c.textLength = static_cast<uint32_t>(utf8.size());
    text_.append(utf8);
    c.rect = rect;
    c.style = style;
    // The rectangle is stored unmapped, so the transform in force now has to travel with the
    // command.
    c.xform = xform_;
    cmds_.push_back(std::move(c));
}

// A clip is an upright rectangle: under a rotation it becomes the bounding box of the turned
// corners, which is larger than the shape itself. Cutting it with the enclosing clip means a
// nested clip can never widen the visible area.
void DrawList::PushClip(Rect r) {
    const Vec2 p[4] = {Map({r.x, r.y}), Map({r.x + r.w, r.y}), Map({r.x + r.w, r.y + r.h}),
                       Map({r.x, r.y + r.h})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    Rect s{x0, y0, x1 - x0, y1 - y0};
    if (!clipStack_.empty()) s = Intersect(s, clips_[static_cast<size_t>(clipStack_.back())]);
    clips_.push_back(s);
    clipStack_.push_back(static_cast<int>(clips_.size()) - 1);
}

// Only the stack shrinks; the entry in clips_ stays for the commands that use its index.
void DrawList::PopClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
}

// The outer transform is saved whole, so popping restores it exactly instead of multiplying by an
// inverse.
void DrawList::PushTransform(const Affine2& m) {
    xformStack_.push_back(xform_);
    xform_ = xform_ * m;
}

void DrawList::PopTransform() {
    if (xformStack_.empty()) return;
    xform_ = xformStack_.back();
    xformStack_.pop_back();
}

namespace ScreenDraw {
DrawList& List() {
    // Without a render world, callers get a shared scratch list that is emptied on every call, so
    // they can draw without a null check and the output is dropped.
    if (auto* w = RenderWorld::Current()) return w->overlay();
    static DrawList none;
    none.Clear();
    return none;
}
}  // namespace ScreenDraw

}  // namespace qm
