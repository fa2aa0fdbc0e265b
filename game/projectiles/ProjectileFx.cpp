/*
 * Routes sounds, effect copies and sprite shattering through global hooks, with a fallback where
 * the engine can do the job itself. The built-in shatter path works in the sprite's local space:
 * it takes a rectangular outline, cuts it with random straight lines into convex polygons, then
 * turns these into mesh objects with a rigid body and a fade, and destroys the source object. The
 * hooks are shared by the whole program, so installing one changes the result for every caller
 * until it is cleared.
 */
#include "game/projectiles/ProjectileFx.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer.h"
#include "game/player/OwnershipManagers.h"
#include "game/presentation/effects/FadeAndDestroy.h"
#include "game/presentation/effects/ParticlesPoolManager.h"

namespace qm::ProjectileFx {

std::function<void(std::string_view)> soundPlayer;
std::function<GameObject*(const GameObject&, Vec3)> effectSpawner;
std::function<std::vector<GameObject*>(GameObject&, const ShatterOptions&)> shatterer;

void PlaySound(std::string_view name) {
    if (name.empty() || !soundPlayer) return;
    soundPlayer(name);
}

// The hook wins over the pool and the pool over a plain copy. Hook and pool are looked up on each
// call, so either may appear or go away between two effects. A null template gives null, which
// callers must expect.
GameObject* SpawnEffect(const GameObject* effectTemplate, Vec3 position) {
    if (!effectTemplate) return nullptr;
    if (effectSpawner) return effectSpawner(*effectTemplate, position);
    if (ParticlesPoolManager* pool = ProjectilesManager::particlesPool)
        return pool->Get(effectTemplate, position);
    return Instantiate(*effectTemplate, position, 0);
}

namespace {

using Poly = std::vector<Vec2>;

// Shoelace sum. The sign gives the winding: the counter-clockwise unit square yields +1, the same
// corners reversed yield -1. Callers that need a size take the absolute value.
float Area(const Poly& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += Vec2::Cross(p[i], p[(i + 1) % p.size()]);
    return a * 0.5f;
}

// Plain average of the corners, not weighted by area. For a convex polygon it still lies inside,
// which is enough for a pivot. An empty polygon gives zero instead of dividing by zero.
Vec2 Centroid(const Poly& p) {
    Vec2 c{};
    for (Vec2 v : p) c += v;
    return p.empty() ? c : c / static_cast<float>(p.size());
}

// Splits a convex polygon by the line through `o` along `d`; both halves stay convex.
void Split(const Poly& p, Vec2 o, Vec2 d, Poly& left, Poly& right) {
    for (size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()];
        // The signs tell on which side of the line the two ends lie. A corner exactly on the line
        // has sa == 0 and goes into both halves, so they share that point and no gap opens.
        float sa = Vec2::Cross(d, a - o), sb = Vec2::Cross(d, b - o);
        if (sa >= 0) left.push_back(a);
        if (sa <= 0) right.push_back(a);
        if ((sa > 0 && sb < 0) || (sa < 0 && sb > 0)) {
            // The fraction of the edge at which the line crosses it: sa = 1 and sb = -3 give 0.25,
            // a quarter of the way from a to b. The strict tests above keep the divisor away from
            // zero and stop a corner on the line from being added twice.
            Vec2 x = a + (b - a) * (sa / (sa - sb));
            left.push_back(x);
            right.push_back(x);
        }
    }
}

std::vector<GameObject*> BuiltInShatter(GameObject& obj, const ShatterOptions& o) {
    auto* sr = obj.GetComponent<SpriteRenderer>();
    if (!sr) return {};
    const Sprite sprite = sr->sprite;
    Poly outline;
    if (sprite.valid()) {
        outline = {sprite.LocalPoint({0, 1}), sprite.LocalPoint({1, 1}), sprite.LocalPoint({1, 0}),
                   sprite.LocalPoint({0, 0})};
    } else {
        outline = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    }
    // Forces counter-clockwise order. Split keeps the order of the corners, so the pieces inherit
    // it.
    if (Area(outline) < 0) std::reverse(outline.begin(), outline.end());
    Vec2 lo = outline[0], hi = outline[0];
    for (Vec2 v : outline) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    // Pieces at or below 0.2% of the whole outline count as slivers; for the unit square that is
    // 0.002.
    const float minArea = std::fabs(Area(outline)) * 0.002f;

    std::vector<Poly> pieces{outline};
    for (int c = 0; c < o.cuts; ++c) {
        Vec2 at{Random::Range(lo.x, hi.x), Random::Range(lo.y, hi.y)};
        // Half a turn covers every direction, because a line at 190 degrees is the same as one at
        // 10.
        Vec2 dir = Vec2::FromAngleDeg(Random::Range(0.0f, 180.0f));
        std::vector<Poly> next;
        for (const Poly& p : pieces) {
            Poly l, r;
            Split(p, at, dir, l, r);
            bool lOk = l.size() >= 3 && std::fabs(Area(l)) > minArea;
            bool rOk = r.size() >= 3 && std::fabs(Area(r)) > minArea;
            // A cut that misses a piece, or would shave off a sliver, leaves that piece whole. No
            // part of the sprite is lost, but there may be fewer pieces than the maximum.
            if (lOk && rOk) {
                next.push_back(std::move(l));
                next.push_back(std::move(r));
            } else {
                next.push_back(p);
            }
        }
        pieces = std::move(next);
    }

    Transform& t = obj.transform();
    const Affine2 world = t.WorldMatrix();
    const Vec2 centre = world.Apply(Centroid(outline));
    const Vec3 scale = t.lossyScale();
    const float rot = t.rotation();
    Engine& engine = Engine::Current();
    std::vector<GameObject*> out;
    for (const Poly& p : pieces) {
        Vec2 c = Centroid(p);
        GameObject* piece = engine.CreateObject(obj.name + " piece");
        piece->layer = Layers::Debris;
        piece->tag = "Untagged";
        // World values go into local fields, which holds only while the new piece has no parent.
        piece->transform().localPosition = Vec3{world.Apply(c), t.position().z};
        piece->transform().localRotation = rot;
        piece->transform().localScale = {scale.x * o.pieceScale, scale.y * o.pieceScale, 1};
        auto* mr = piece->AddComponent<MeshRenderer2D>();
        mr->sprite = sprite;
        mr->color = sr->color;
        mr->blend = sr->blend;
        mr->sortingLayerName = sr->sortingLayerName;
        mr->sortingOrder = sr->sortingOrder;
        for (Vec2 v : p) {
            // Corners are stored relative to the piece's own centroid, so it turns about its
            // middle and still starts where it was in the whole sprite.
            mr->vertices.push_back(v - c);
            // Without a sprite the unit square maps straight to texture space with y flipped: the
            // corner (-0.5, 0.5) becomes (0, 0).
            mr->uvs.push_back(sprite.valid() ? sprite.NormalisedAt(v) : Vec2{v.x + 0.5f, 0.5f - v.y});
        }
        auto* rb = piece->AddComponent<Rigidbody2D>();
        Vec2 away = (world.Apply(c) - centre).Normalized();
        // A piece centred on the middle, such as an outline no cut has divided, has no outward
        // direction and gets a random one.
        if (away.SqrLength() < 1e-6f) away = Vec2::FromAngleDeg(Random::Range(0.0f, 360.0f));
        rb->AddForce(away * o.explosionForce, ForceMode2D::Impulse);
        rb->AddTorque(Random::Range(-0.2f, 0.2f) * o.explosionForce, ForceMode2D::Impulse);
        auto* fade = piece->AddComponent<FadeAndDestroy>();
        fade->m_FadeDelay = o.fadeDelay;
        fade->m_FadeTime = o.fadeTime;
        out.push_back(piece);
    }
    // Must follow the loop, which still reads the source's renderer, name and transform.
    Destroy(&obj);
    return out;
}

}  // namespace

// An installed hook replaces the built-in cutter completely, so destroying the source object is
// then its job too.
std::vector<GameObject*> ShatterSprite(GameObject& spriteObject, const ShatterOptions& options) {
    if (shatterer) return shatterer(spriteObject, options);
    return BuiltInShatter(spriteObject, options);
}

}  // namespace qm::ProjectileFx
