/*
 * Turns sprites and polygons into screen-space triangles for the world pass, and keeps each
 * renderer's entry in the RenderWorld in step with its life cycle. Enabling adds the renderer;
 * disabling, destroying or deleting it leads to removal. Submit places points in world space, maps
 * them through the sink's view and writes into the room that Begin hands out, so the counts
 * requested there must equal what is written. WorldBounds and Submit derive their shape from the
 * same fields, so a change to one usually needs the other.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/render/detail/Geometry.h"
#include "engine/render/detail/World.h"

namespace qm {

// ---- geometry helper

void GeometrySink::Quad(Texture* tex, BlendMode blend, const Vec2 p[4], const Vec2 uv[4], Color32 c) {
    // The corners must run around the outline, because the two triangles 0-1-2 and 0-2-3 share the
    // diagonal from corner 0 to corner 2.
    int* idx = nullptr;
    int base = 0;
    ScreenVertex* v = Begin(tex, blend, 4, 6, &idx, &base);
    for (int i = 0; i < 4; ++i) {
        const Vec2 s = view.Apply(p[i]);
        v[i] = {s.x, s.y, c.r, c.g, c.b, c.a, uv[i].x, uv[i].y};
    }
    idx[0] = base;
    idx[1] = base + 1;
    idx[2] = base + 2;
    idx[3] = base;
    idx[4] = base + 2;
    idx[5] = base + 3;
}

namespace {
// Touching edges count as overlap, so a rectangle of zero width or height inside the view still
// passes.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}
Rect BoundsOf(const Vec2* p, int n) {
    if (n <= 0) return {};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// ---- base

Renderer::Renderer(const Renderer& o)
    : Component(o), sortingLayerName(o.sortingLayerName), sortingOrder(o.sortingOrder) {}

// The copy constructor leaves the slot at -1, so a copy that was never enabled skips the world
// lookup here.
Renderer::~Renderer() {
    if (renderSlot_ >= 0)
        if (auto* w = RenderWorld::CurrentIfExists()) w->Remove(this);
}

void Renderer::OnEnable() {
    if (auto* w = RenderWorld::Current()) w->Add(this);
}
// Neither this nor OnDestroy checks renderSlot_, so Remove has to cope with a renderer that has
// already left.
void Renderer::OnDisable() {
    if (auto* w = RenderWorld::CurrentIfExists()) w->Remove(this);
}
void Renderer::OnDestroy() {
    if (auto* w = RenderWorld::CurrentIfExists()) w->Remove(this);
}

// sortingLayerName is a public field with no setter to hook, so the cached index is checked
// against a copy of the name as well as the layer version. Without a render world the answer is 0
// and the cache stays untouched.
int Renderer::sortingLayerIndex() const {
    auto* w = RenderWorld::CurrentIfExists();
    if (!w) return 0;
    if (cachedLayerIndex_ < 0 || cachedLayerVersion_ != w->layerVersion ||
        cachedLayerName_ != sortingLayerName) {
        cachedLayerIndex_ = w->LayerIndex(sortingLayerName);
        cachedLayerVersion_ = w->layerVersion;
        cachedLayerName_ = sortingLayerName;
    }
    return cachedLayerIndex_;
}

// ---- sprites

namespace {
struct SpriteQuad {
    Vec2 corners[4];   // world: top-left, top-right, bottom-right, bottom-left
    float l, r, t, b;  // local extents
    Affine2 m;
};
// The pivot is a fraction of the size measured from the top-left, while local y points up. Size 2
// x 1 with pivot (0.5, 1) gives l = -1, r = 1, t = 1, b = 0, so the origin sits on the middle of
// the bottom edge.
SpriteQuad QuadOf(const SpriteRenderer& sr, Vec2 size) {
    SpriteQuad q;
    const Vec2 p = sr.sprite.pivot();
    q.l = -p.x * size.x;
    q.r = (1 - p.x) * size.x;
    q.t = p.y * size.y;
    q.b = -(1 - p.y) * size.y;
    q.m = sr.transform().WorldMatrix();
    // Flips go into the matrix rather than the uvs, so the nine-slice grid, which maps its own
    // points through q.m, is mirrored too.
    if (sr.flipX) q.m = q.m * Affine2{-1, 0, 0, 1, 0, 0};
    if (sr.flipY) q.m = q.m * Affine2{1, 0, 0, -1, 0, 0};
    q.corners[0] = q.m.Apply({q.l, q.t});
    q.corners[1] = q.m.Apply({q.r, q.t});
    q.corners[2] = q.m.Apply({q.r, q.b});
    q.corners[3] = q.m.Apply({q.l, q.b});
    return q;
}
}  // namespace

Rect SpriteRenderer::WorldBounds() const {
    if (!sprite.valid()) return {transform().position().x, transform().position().y, 0, 0};
    SpriteQuad q = QuadOf(*this, drawMode == SpriteDrawMode::Sliced ? size : sprite.size());
    return BoundsOf(q.corners, 4);
}

void SpriteRenderer::Submit(GeometrySink& sink) const {
    if (!sprite.valid() || color.a <= 0) return;
    const bool sliced = drawMode == SpriteDrawMode::Sliced && sprite.hasBorder();
    // Sliced mode uses the size field even when the sprite has no border; it is then drawn as one
    // stretched quad.
    const Vec2 sz = drawMode == SpriteDrawMode::Sliced ? size : sprite.size();
    SpriteQuad q = QuadOf(*this, sz);
    if (!Overlaps(BoundsOf(q.corners, 4), sink.viewRect)) return;
    const Rect uv = sprite.uvRect();
    const Color32 c = Color32::From(color);
    Texture* tex = sprite.texture();
    if (!sliced) {
        const Vec2 uvs[4] = {
            {uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
        sink.Quad(tex, blend, q.corners, uvs, c);
        return;
    }
    // Nine-slice: the borders keep their world size, scaled down together when the size is too small.
    const auto bd = sprite.border();
    const float ppu = sprite.pixelsPerUnit();
    float bl = bd[0] / ppu, bt = bd[1] / ppu, br = bd[2] / ppu, bb = bd[3] / ppu;
    const float w = std::fabs(sz.x), h = std::fabs(sz.y);
    // Borders of 0.3 and 0.1 in a width of 0.2 give k = 0.5, hence 0.15 and 0.05 with an empty
    // middle column.
    if (bl + br > w && bl + br > 0) {
        const float k = w / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bt + bb > h && bt + bb > 0) {
        const float k = h / (bt + bb);
        bt *= k;
        bb *= k;
    }
    const float xs[4] = {q.l, q.l + bl, q.r - br, q.r};
    const float ys[4] = {q.t, q.t - bt, q.b + bb, q.b};
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    // The texture cuts use the unscaled border pixels, so a shrunken border still shows its whole
    // part of the picture.
    const float us[4] = {uv.x, uv.x + bd[0] / tw, uv.x + uv.w - bd[2] / tw, uv.x + uv.w};
    const float vs[4] = {uv.y, uv.y + bd[1] / th, uv.y + uv.h - bd[3] / th, uv.y + uv.h};
    int* idx = nullptr;
    int base = 0;
    // A 4 x 4 grid of shared vertices; nine cells of two triangles need 54 indices.
    ScreenVertex* v = sink.Begin(tex, blend, 16, 54, &idx, &base);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const Vec2 s = sink.view.Apply(q.m.Apply({xs[i], ys[j]}));
            v[j * 4 + i] = {s.x, s.y, c.r, c.g, c.b, c.a, us[i], vs[j]};
        }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Top-left vertex of the cell; a + 4 lies one row below it. Row 1, column 2 gives a =
            // base + 6 and the triangles 6-7-11 and 6-11-10.
            const int a = base + j * 4 + i;
            *idx++ = a;
            *idx++ = a + 1;
            *idx++ = a + 5;
            *idx++ = a;
            *idx++ = a + 5;
            *idx++ = a + 4;
        }
}

// ---- meshes

void MeshRenderer2D::UvsFromSprite() {
    uvs.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) uvs[i] = sprite.NormalisedAt(vertices[i]);
}

Rect MeshRenderer2D::WorldBounds() const {
    if (vertices.empty()) return {};
    const Affine2 m = useWorldSpace ? Affine2{} : transform().WorldMatrix();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 p : vertices) {
        const Vec2 w = m.Apply(p);
        x0 = std::min(x0, w.x);
        y0 = std::min(y0, w.y);
        x1 = std::max(x1, w.x);
        y1 = std::max(y1, w.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void MeshRenderer2D::Submit(GeometrySink& sink) const {
    const int n = static_cast<int>(vertices.size());
    // Unlike SpriteRenderer, this does no test against the view rectangle itself.
    if (n < 3 || color.a <= 0) return;
    // A fan of n vertices has n - 2 triangles, so 5 vertices need 9 indices.
    const int ni = indices.empty() ? (n - 2) * 3 : static_cast<int>(indices.size());
    const Affine2 m = useWorldSpace ? Affine2{} : transform().WorldMatrix();
    const Rect uv = sprite.valid() ? sprite.uvRect() : Rect{0, 0, 1, 1};
    const Color32 c = Color32::From(color);
    int* idx = nullptr;
    int base = 0;
    ScreenVertex* v = sink.Begin(sprite.texture(), blend, n, ni, &idx, &base);
    for (int i = 0; i < n; ++i) {
        const Vec2 s = sink.view.Apply(m.Apply(vertices[static_cast<size_t>(i)]));
        // Vertices beyond the end of uvs take the top-left of the sprite instead of reading past
        // the vector.
        const Vec2 t = i < static_cast<int>(uvs.size()) ? uvs[static_cast<size_t>(i)] : Vec2{0, 0};
        v[i] = {s.x, s.y, c.r, c.g, c.b, c.a, uv.x + t.x * uv.w, uv.y + t.y * uv.h};
    }
    if (indices.empty()) {
        for (int i = 1; i + 1 < n; ++i) {
            *idx++ = base;
            *idx++ = base + i;
            *idx++ = base + i + 1;
        }
    } else {
        // Clamping keeps a bad index within this mesh; with 4 vertices, index 7 becomes 3 rather
        // than pointing at another renderer's vertices.
        for (int k : indices) *idx++ = base + std::clamp(k, 0, n - 1);
    }
}

}  // namespace qm
