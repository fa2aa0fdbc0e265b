/*
 * Replaces a drawn sprite with separate physics objects that together cover the same area. The
 * central Slice works out the sprite's rectangle in its own space, has slicing::Cut divide it, and
 * builds one object per cell from the world-space outline. The other overloads and ExplodeSprite
 * only prepare settings for it, and Shatter runs it over a subtree. The source is destroyed or
 * hidden last, because the pieces copy their look and motion from it.
 */
#include "engine/fx/SpriteSlicer.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace qm {

namespace {

// Reused between calls: cutting is done on the stack and in this buffer, so the
// only allocations are the pieces' own objects and vertex lists.
std::vector<slicing::Polygon>& Scratch() {
    // One buffer per thread that keeps its capacity. The next call on the same thread clears it,
    // so the returned reference must not be held across another Slice.
    thread_local std::vector<slicing::Polygon> cells;
    cells.clear();
    return cells;
}

/// The live body that moves the renderer, if any.
Rigidbody2D* MovingBody(const SpriteRenderer& sr) {
    Rigidbody2D* rb = sr.GetComponentInParent<Rigidbody2D>();
    // A Rigidbody2D without a b2 body counts as none, so the pieces then start without inherited
    // velocity.
    return rb && rb->b2body() ? rb : nullptr;
}

}  // namespace

size_t SpriteSlicer::Slice(SpriteRenderer& sr, const SliceSettings& s, std::vector<GameObject*>& out) {
    GameObject* src = sr.gameObject();
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || !src) return 0;
    const Sprite& sprite = sr.sprite;
    if (!sprite.valid()) {
        Log::Warn("SpriteSlicer: '{}' has no sprite to cut", src->name);
        return 0;
    }

    // The sprite's rectangle in its own space (y up, pivot at the origin), as SpriteRenderer draws it.
    const Vec2 size = sr.drawMode == SpriteDrawMode::Sliced ? sr.size : sprite.size();
    const Vec2 pivot = sprite.pivot();
    // The region runs down from the top while y runs up. With size 2 by 1 and pivot (0.5, 0.5),
    // left is -1 and top is 0.5; the region {0, 0, 0.5, 1} then spans x from -1 to 0 and y from
    // -0.5 to 0.5.
    const float left = -pivot.x * size.x, top = pivot.y * size.y;
    const Rect reg = s.region;
    const float x0 = left + reg.x * size.x, x1 = left + (reg.x + reg.w) * size.x;
    const float y0 = top - (reg.y + reg.h) * size.y, y1 = top - reg.y * size.y;
    // The minimum and absolute values keep the rectangle positive when a size is negative.
    const Rect local{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};

    Affine2 m = sr.transform().WorldMatrix();
    // Multiplied on the right, so the flip mirrors about the pivot before the world transform
    // acts.
    if (sr.flipX) m = m * Affine2{-1, 0, 0, 1, 0, 0};
    if (sr.flipY) m = m * Affine2{1, 0, 0, -1, 0, 0};
    const float det = m.a * m.d - m.b * m.c;
    // A transform flattened to a line, or an empty region, leaves no area to cut. Returning here
    // leaves the source as it was.
    if (std::fabs(det) < 1e-12f || local.w <= 0 || local.h <= 0) return 0;

    int pieces = s.pieces;
    if (s.pieceArea > 0) {
        // The determinant is the factor by which the transform scales areas. A world area of 3
        // with a pieceArea of 0.5 gives 6 pieces.
        const float worldArea = local.w * local.h * std::fabs(det);
        pieces = std::max(2, static_cast<int>(std::ceil(worldArea / s.pieceArea)));
    }
    pieces = std::clamp(pieces, 1, slicing::kMaxPieces);

    std::vector<slicing::Polygon>& cells = Scratch();
    slicing::Cut(local, pieces, s.pattern, s.randomness, engine->rng(), cells);

    // Pieces keep the source's world rotation; scale, flip and any skew of the
    // hierarchy are baked into their vertices, so they draw exactly as before.
    const float rot = sr.transform().rotation();
    const Affine2 unrotate = Affine2::TRS({}, -rot, {1, 1});
    const float z = sr.transform().position().z;
    const bool mirrored = det < 0;

    Rigidbody2D* body = s.inheritVelocity ? MovingBody(sr) : nullptr;
    const Vec2 bodyVel = body ? body->velocity() : Vec2{};
    const float bodySpin = body ? body->angularVelocity() : 0;  // degrees per second
    const Vec2 bodyCentre = body ? body->worldCenterOfMass() : Vec2{};
    // A force acting for one fixed step, given as an impulse: force 20 at a step of 0.02 gives
    // 0.4.
    const float impulse = s.explosionForce * engine->fixedDeltaTime;
    const Vec2 blast = s.explosionPoint ? *s.explosionPoint : m.Apply(local.Center());

    std::string name = src->name + " piece";
    out.reserve(out.size() + cells.size());
    std::array<Vec2, slicing::kMaxCorners> verts, uvs;
    size_t made = 0;
    for (const slicing::Polygon& cell : cells) {
        const int n = cell.count;
        if (n < 3) continue;
        const Vec2 centre = m.Apply(cell.Centroid());
        for (int i = 0; i < n; ++i) {
            // Mirroring reverses the winding; keep the outlines counter-clockwise.
            const Vec2 p = cell.pts[static_cast<size_t>(mirrored ? n - 1 - i : i)];
            // Relative to the piece's centre and with the source rotation taken out; the object
            // gets both back below, so the corners land where they were drawn.
            verts[static_cast<size_t>(i)] = unrotate.ApplyVector(m.Apply(p) - centre);
            // Taken from the unflipped point in sprite space, so a flipped sprite keeps its
            // picture on the right corners.
            uvs[static_cast<size_t>(i)] = {size.x != 0 ? (p.x - left) / size.x : 0,
                                           size.y != 0 ? (top - p.y) / size.y : 0};
        }

        GameObject* go = engine->CreateObject(name);
        // Inactive while it is put together, so layer, placement, velocity and outline are set
        // before SetActive(true) starts it.
        go->SetActive(false);
        go->layer = s.layer;
        Transform& t = go->transform();
        // The parent comes first, because the position and rotation that follow are taken from the
        // source's world placement.
        if (s.parent) t.SetParent(s.parent, false);
        t.SetPosition(Vec3{centre, z});
        t.SetRotation(rot);

        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetUseAutoMass(true);
        if (body) {
            const Vec2 r = centre - bodyCentre;
            const float w = bodySpin * kDeg2Rad;
            // Velocity of a point on a spinning body: at r = (1, 0) and 2 radians per second the
            // spin adds (0, 2).
            rb->SetVelocity(bodyVel + Vec2{-w * r.y, w * r.x});
            rb->SetAngularVelocity(bodySpin);
        }
        auto* col = go->AddComponent<PolygonCollider2D>();
        col->SetDensity(s.density);
        col->SetTrigger(s.trigger);
        col->SetPoints(std::vector<Vec2>(verts.begin(), verts.begin() + n));

        auto* mr = go->AddComponent<MeshRenderer2D>();
        mr->sprite = sprite;
        mr->vertices.assign(verts.begin(), verts.begin() + n);
        mr->uvs.assign(uvs.begin(), uvs.begin() + n);
        mr->color = sr.color;
        mr->blend = sr.blend;
        mr->sortingLayerName = sr.sortingLayerName;
        mr->sortingOrder = sr.sortingOrder;

        go->SetActive(true);
        if (impulse != 0) {
            Vec2 dir = (centre - blast).Normalized();
            // A piece centred on the blast point has no direction away from it and gets a random
            // one.
            if (dir.SqrLength() == 0) dir = Vec2::FromAngleDeg(Random::Range(0.0f, 360.0f));
            // Pushing a little off the centre gives each piece some spin of its own.
            const Vec2 at =
                Vec2::Lerp(centre, t.TransformPoint(verts[static_cast<size_t>(Random::Range(0, n))]), 0.25f);
            rb->AddForceAtPosition(dir * impulse, at, ForceMode2D::Impulse);
        }
        out.push_back(go);
        ++made;
    }

    // Only the early returns above skip this step.
    switch (s.source) {
        case SliceSource::DestroyObject:
            Destroy(src);
            break;
        case SliceSource::HideRenderer:
            sr.SetEnabled(false);
            break;
        case SliceSource::Keep:
            break;
    }
    return made;
}

std::vector<GameObject*> SpriteSlicer::Slice(SpriteRenderer& renderer, const SliceSettings& settings) {
    std::vector<GameObject*> out;
    Slice(renderer, settings, out);
    return out;
}

std::vector<GameObject*> SpriteSlicer::ExplodeSprite(SpriteRenderer& renderer, int pieces,
                                                     Vec2 explosionPoint, float force, int layer,
                                                     SliceSource source) {
    SliceSettings s;
    s.pieces = pieces;
    s.explosionPoint = explosionPoint;
    s.explosionForce = force;
    s.layer = layer;
    s.source = source;
    // Settings not named here keep their defaults, such as the Voronoi pattern and the inherited
    // velocity.
    return Slice(renderer, s);
}

std::vector<GameObject*> SpriteSlicer::ExplodeSprite(SpriteRenderer& renderer, int pieces, float force,
                                                     int layer, SliceSource source) {
    // explosionPoint stays unset, which makes Slice push from the centre of the cut rectangle.
    SliceSettings s;
    s.pieces = pieces;
    s.explosionForce = force;
    s.layer = layer;
    s.source = source;
    return Slice(renderer, s);
}

size_t SpriteSlicer::Shatter(GameObject& root, const SliceSettings& settings, std::vector<GameObject*>& out) {
    // Collected first: cutting may destroy objects of the subtree.
    std::vector<SpriteRenderer*> renderers = root.GetComponentsInChildren<SpriteRenderer>(false);
    SliceSettings s = settings;
    // Fixed once for the whole subtree; left unset, each sprite would burst from its own centre.
    if (!s.explosionPoint) s.explosionPoint = root.transform().position().xy();
    size_t made = 0;
    for (SpriteRenderer* sr : renderers) {
        // Sprites skipped here are not touched by the source setting either, so with HideRenderer
        // they keep their enabled state.
        if (!sr->enabled() || !sr->sprite.valid() || sr->color.a <= 0) continue;
        made += Slice(*sr, s, out);
    }
    return made;
}

std::vector<GameObject*> SpriteSlicer::Shatter(GameObject* root, const SliceSettings& settings) {
    std::vector<GameObject*> out;
    // A null root gives an empty list.
    if (root) Shatter(*root, settings, out);
    return out;
}

}  // namespace qm
