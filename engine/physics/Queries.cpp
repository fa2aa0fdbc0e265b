/*
 * Answers ray and overlap queries by running Box2D callbacks over fixtures and returning the
 * engine colliders behind them. Each query flushes orphans, fills a callback object with its mask
 * and flags, and lets Box2D feed it candidates, which pass through Accepts before an exact test or
 * being recorded. The callbacks write through pointers to the caller's locals, so they must not
 * outlive the query. The code also keeps one process-wide table of layer names, and the Physics2D
 * functions forward to whichever world is current.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/detail/Box2DBridge.h"

namespace qm {

using detail::FromB2;
using detail::ToB2;

namespace {
// "Infinite" rays stop here; the battlefield is a few dozen units wide.
constexpr float kMaxRayDistance = 10000.0f;

// Shared filter for rays, points and shapes. The collider and its game object are dereferenced
// unchecked, so each fixture must have both.
bool Accepts(const b2Fixture* f, uint32_t mask, bool triggers) {
    if (f->IsSensor() && !triggers) return false;
    const Collider2D* c = ColliderOf(f);
    // Clamping keeps the shift below in range: a layer of -3 is tested as layer 0.
    int layer = std::clamp(c->gameObject()->layer, 0, Layers::Count - 1);
    return (mask & (1u << layer)) != 0;
}

// ReportFixture's return value steers Box2D: -1 skips the fixture, 1 carries on with the full ray,
// and a fraction shortens the ray to that point.
struct RayCollect final : b2RayCastCallback {
    uint32_t mask;
    bool triggers;
    bool all;
    float length;
    // Written to only when `all` is set; otherwise the result ends up in `best`.
    std::vector<RaycastHit2D>* out;
    RaycastHit2D best;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        if (!Accepts(f, mask, triggers)) return -1;
        // The fraction runs along the whole cast ray, so 0.25 of a 40 unit ray is a distance of
        // 10.
        RaycastHit2D h{ColliderOf(f), FromB2(point), FromB2(normal), fraction * length, fraction};
        if (all) {
            out->push_back(h);
            return 1;
        }
        // Box2D reports fixtures in no distance order. Clipping the ray here means a later report
        // can't lie beyond this one, so the last one stored is the nearest.
        best = h;
        return fraction;
    }
};

// Box2D offers fixtures whose bounding boxes touch the query box, and TestPoint makes the exact
// decision. Returning true continues the search and false ends it.
struct PointCollect final : b2QueryCallback {
    b2Vec2 p;
    uint32_t mask;
    bool triggers;
    bool firstOnly = false;
    std::vector<Collider2D*>* out;
    bool ReportFixture(b2Fixture* f) override {
        if (!Accepts(f, mask, triggers) || !f->TestPoint(p)) return true;
        Collider2D* c = ColliderOf(f);
        // A collider can own several fixtures, so it is added once however many of them contain
        // the point.
        if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return !firstOnly;
    }
};

// Same scheme as PointCollect, with an exact shape-against-shape test. With firstOnly the result
// is the first match Box2D happens to visit, not the nearest.
struct ShapeCollect final : b2QueryCallback {
    const b2Shape* shape;
    b2Transform xf;
    uint32_t mask;
    bool triggers;
    bool firstOnly = false;
    std::vector<Collider2D*>* out;
    bool ReportFixture(b2Fixture* f) override {
        if (!Accepts(f, mask, triggers)) return true;
        if (!b2TestOverlap(shape, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform())) return true;
        Collider2D* c = ColliderOf(f);
        if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return !firstOnly;
    }
};

// The queries are const, yet FlushOrphans needs a mutable Impl. The cast is valid only as long as
// the Impl object itself wasn't created const.
PhysicsWorld::Impl& Mutable(const PhysicsWorld::Impl& w) { return const_cast<PhysicsWorld::Impl&>(w); }

// Gathers colliders containing the origin first, then the hits along the ray. With `all` false it
// returns at most one hit.
std::vector<RaycastHit2D> CastRay(const PhysicsWorld& pw, Vec2 origin, Vec2 direction, float distance,
                                  uint32_t mask, bool all) {
    std::vector<RaycastHit2D> hits;
    const auto& w = pw.impl();
    // Flushing comes before the Box2D world is read, as it does in QueryShape and PointQuery; keep
    // that order.
    Mutable(w).FlushOrphans();
    Vec2 dir = direction.Normalized();
    // NaN distances are refused, but infinity is allowed because the next step cuts it to
    // kMaxRayDistance. Negative distances become 0.
    if (dir.SqrLength() == 0 || !std::isfinite(origin.x) || !std::isfinite(origin.y) || std::isnan(distance))
        return hits;
    float length = std::min(std::max(distance, 0.0f), kMaxRayDistance);

    // A Box2D ray doesn't report a circle or polygon that already contains its start, so those are
    // found with a point query. They get distance 0 and a normal pointing back along the ray.
    if (pw.queriesStartInColliders) {
        std::vector<Collider2D*> inside;
        PointCollect pc;
        pc.p = ToB2(origin);
        pc.mask = mask;
        pc.triggers = pw.queriesHitTriggers;
        pc.out = &inside;
        b2AABB box;
        // The tiny box only selects candidates; PointCollect tests the point itself.
        box.lowerBound = pc.p - b2Vec2(b2_epsilon, b2_epsilon);
        box.upperBound = pc.p + b2Vec2(b2_epsilon, b2_epsilon);
        w.world.QueryAABB(&pc, box);
        for (Collider2D* c : inside) hits.push_back({c, origin, -dir, 0, 0});
        // A collider at the origin is at distance 0, so nothing along the ray could be nearer and
        // the cast is skipped.
        if (!all && !hits.empty()) {
            hits.resize(1);
            return hits;
        }
    }
    // Box2D requires a ray of non-zero length. Colliders found at the origin are still returned.
    if (length <= 0) return hits;

    RayCollect rc;
    rc.mask = mask;
    rc.triggers = pw.queriesHitTriggers;
    rc.all = all;
    rc.length = length;
    rc.out = &hits;
    w.world.RayCast(&rc, ToB2(origin), ToB2(origin + dir * length));
    if (!all) {
        // `best` keeps its default, null collider if no fixture was accepted.
        if (rc.best.collider) hits.push_back(rc.best);
        return hits;
    }
    // Sorting has to precede the duplicate check, which keeps the first entry seen: hits on one
    // collider at 5 and 2 leave the one at 2. Being stable, the sort also keeps origin overlaps
    // ahead of ray hits at distance 0.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.distance < b.distance; });
    // A collider of several fixtures is reported once, at its nearest hit.
    std::vector<RaycastHit2D> unique;
    unique.reserve(hits.size());
    for (auto& h : hits) {
        bool seen = false;
        for (auto& u : unique)
            if (u.collider == h.collider) {
                seen = true;
                break;
            }
        if (!seen) unique.push_back(h);
    }
    return unique;
}

// Shared last step for circles and boxes: the shape's bounding box picks candidates and
// ShapeCollect tests each one exactly. The shape must stay alive until this returns.
void QueryShape(const PhysicsWorld& pw, const b2Shape& shape, const b2Transform& xf, uint32_t mask,
                bool firstOnly, std::vector<Collider2D*>& out) {
    const auto& w = pw.impl();
    Mutable(w).FlushOrphans();
    ShapeCollect sc;
    sc.shape = &shape;
    sc.xf = xf;
    sc.mask = mask;
    sc.triggers = pw.queriesHitTriggers;
    sc.firstOnly = firstOnly;
    sc.out = &out;
    b2AABB box;
    shape.ComputeAABB(&box, xf, 0);
    w.world.QueryAABB(&sc, box);
}

void CircleQuery(const PhysicsWorld& pw, Vec2 p, float r, uint32_t mask, bool first,
                 std::vector<Collider2D*>& out) {
    // Written as a negation so that a NaN radius is refused too. A radius of 0 is allowed.
    if (!(r >= 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
    b2CircleShape c;
    c.m_p.SetZero();
    c.m_radius = r;
    b2Transform xf;
    xf.Set(ToB2(p), 0);
    QueryShape(pw, c, xf, mask, first, out);
}

void BoxQuery(const PhysicsWorld& pw, Vec2 p, Vec2 size, float angle, uint32_t mask, bool first,
              std::vector<Collider2D*>& out) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // Half extents, with the sign dropped, so a size of -4 behaves like 4.
    float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
    // A box that is tiny both ways is queried as a circle with the larger half extent: 0.001 by
    // 0.0005 becomes radius 0.001. The angle no longer matters then.
    if (hx < b2_linearSlop && hy < b2_linearSlop) {
        CircleQuery(pw, p, std::max(hx, hy), mask, first, out);
        return;
    }
    // Thin boxes still need a real area for Box2D.
    b2PolygonShape box;
    // Only the side that is too thin grows: a size of 6 by 0 gives half extents of 3 and
    // b2_linearSlop.
    box.SetAsBox(std::max(hx, b2_linearSlop), std::max(hy, b2_linearSlop));
    // SetAsBox leaves the polygon with a small skin radius that overlap tests count, so it is
    // cleared to keep the box from reaching past its edges.
    box.m_radius = 0;
    b2Transform xf;
    xf.Set(ToB2(p), angle * kDeg2Rad);
    QueryShape(pw, box, xf, mask, first, out);
}

// Non-finite points leave `out` untouched, which callers see as no match.
void PointQuery(const PhysicsWorld& pw, Vec2 p, uint32_t mask, bool first, std::vector<Collider2D*>& out) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const auto& w = pw.impl();
    Mutable(w).FlushOrphans();
    PointCollect pc;
    pc.p = ToB2(p);
    pc.mask = mask;
    pc.triggers = pw.queriesHitTriggers;
    pc.firstOnly = first;
    pc.out = &out;
    b2AABB box;
    box.lowerBound = pc.p - b2Vec2(b2_epsilon, b2_epsilon);
    box.upperBound = pc.p + b2Vec2(b2_epsilon, b2_epsilon);
    w.world.QueryAABB(&pc, box);
}
}  // namespace

// A miss, or an unusable origin or distance, gives a default RaycastHit2D, so check its collider
// before using the rest.
RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) const {
    auto hits = CastRay(*this, origin, direction, distance, layerMask, false);
    return hits.empty() ? RaycastHit2D{} : hits.front();
}

// Hits come nearest first, with one entry per collider.
std::vector<RaycastHit2D> PhysicsWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                                   uint32_t layerMask) const {
    return CastRay(*this, origin, direction, distance, layerMask, true);
}

std::vector<Collider2D*> PhysicsWorld::OverlapCircleAll(Vec2 point, float radius, uint32_t layerMask) const {
    std::vector<Collider2D*> out;
    CircleQuery(*this, point, radius, layerMask, false, out);
    return out;
}
// Stops at the first match. If several colliders overlap, which one is returned depends on Box2D's
// visiting order.
Collider2D* PhysicsWorld::OverlapCircle(Vec2 point, float radius, uint32_t layerMask) const {
    std::vector<Collider2D*> out;
    CircleQuery(*this, point, radius, layerMask, true, out);
    return out.empty() ? nullptr : out.front();
}
std::vector<Collider2D*> PhysicsWorld::OverlapBoxAll(Vec2 point, Vec2 size, float angleDeg,
                                                     uint32_t layerMask) const {
    std::vector<Collider2D*> out;
    BoxQuery(*this, point, size, angleDeg, layerMask, false, out);
    return out;
}
Collider2D* PhysicsWorld::OverlapBox(Vec2 point, Vec2 size, float angleDeg, uint32_t layerMask) const {
    std::vector<Collider2D*> out;
    BoxQuery(*this, point, size, angleDeg, layerMask, true, out);
    return out.empty() ? nullptr : out.front();
}
std::vector<Collider2D*> PhysicsWorld::OverlapPointAll(Vec2 point, uint32_t layerMask) const {
    std::vector<Collider2D*> out;
    PointQuery(*this, point, layerMask, false, out);
    return out;
}
Collider2D* PhysicsWorld::OverlapPoint(Vec2 point, uint32_t layerMask) const {
    std::vector<Collider2D*> out;
    PointQuery(*this, point, layerMask, true, out);
    return out.empty() ? nullptr : out.front();
}

// ------------------------------------------------------------- layer names

namespace {
// Built on first use, so it is ready even if called during static initialisation. Callers get a
// reference to the one table, and slots not named here hold empty strings.
std::array<std::string, Layers::Count>& LayerNames() {
    static std::array<std::string, Layers::Count> names = [] {
        std::array<std::string, Layers::Count> n;
        n[Layers::Default] = "Default";
        n[Layers::Debris] = "Debris";
        n[Layers::IgnoreRaycast] = "Ignore Raycast";
        n[Layers::UI] = "UI";
        n[Layers::Player] = "Player";
        n[Layers::Enemy] = "Enemy";
        n[Layers::Projectile] = "Projectile";
        n[Layers::Ground] = "Ground";
        n[Layers::EnemyDefence] = "EnemyDefence";
        return n;
    }();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // of them.
    if (name.empty()) return -1;
    auto& names = LayerNames();
    for (int i = 0; i < Layers::Count; ++i)
        if (names[i] == name) return i;
    return -1;
}

// An out-of-range layer and an unnamed one both give an empty string, so the result can't tell
// them apart.
std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= Layers::Count) return {};
    return LayerNames()[layer];
}

// Changes the table for the whole process. Setting an empty name means NameToLayer can no longer
// find that layer.
void LayerMask::SetLayerName(int layer, std::string_view name) {
    if (layer < 0 || layer >= Layers::Count) {
        Log::Error("SetLayerName: layer {} is outside 0..31", layer);
        return;
    }
    LayerNames()[layer] = std::string(name);
}

// Unknown names are logged and skipped while the others still count. If none match, the mask is 0
// and Accepts turns every fixture down.
uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l < 0)
            Log::Warn("LayerMask.GetMask: no layer is named '{}'", n);
        else
            mask |= 1u << l;
    }
    return mask;
}

// --------------------------------------------------- class-wide forwarding

namespace Physics2D {
// The current world is looked up on each call here and below, so a setting changes that world
// alone and isn't carried over to another.
Vec2 gravity() { return PhysicsWorld::Current().gravity(); }
void SetGravity(Vec2 g) { PhysicsWorld::Current().SetGravity(g); }
bool queriesHitTriggers() { return PhysicsWorld::Current().queriesHitTriggers; }
// Queries read this flag when they start, so a change applies from the next one.
void SetQueriesHitTriggers(bool on) { PhysicsWorld::Current().queriesHitTriggers = on; }
void IgnoreLayerCollision(int a, int b, bool ignore) {
    PhysicsWorld::Current().IgnoreLayerCollision(a, b, ignore);
}
bool GetIgnoreLayerCollision(int a, int b) { return PhysicsWorld::Current().GetIgnoreLayerCollision(a, b); }
void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore) {
    PhysicsWorld::Current().IgnoreCollision(a, b, ignore);
}
bool GetIgnoreCollision(const Collider2D& a, const Collider2D& b) {
    return PhysicsWorld::Current().GetIgnoreCollision(a, b);
}
RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    return PhysicsWorld::Current().Raycast(origin, direction, distance, layerMask);
}
std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    return PhysicsWorld::Current().RaycastAll(origin, direction, distance, layerMask);
}
// Casts from start towards end and returns the nearest hit. Lines longer than kMaxRayDistance are
// cut there: one of 20000 units is tested over its first half.
RaycastHit2D Linecast(Vec2 start, Vec2 end, uint32_t layerMask) {
    Vec2 d = end - start;
    float len = d.Length();
    if (len <= 0) return PhysicsWorld::Current().Raycast(start, {1, 0}, 0, layerMask);
    // From (0,0) to (3,4), len is 5 and the direction is (0.6, 0.8).
    return PhysicsWorld::Current().Raycast(start, d / len, len, layerMask);
}
std::vector<RaycastHit2D> LinecastAll(Vec2 start, Vec2 end, uint32_t layerMask) {
    Vec2 d = end - start;
    float len = d.Length();
    // Treats coinciding ends the same way as Linecast.
    if (len <= 0) return PhysicsWorld::Current().RaycastAll(start, {1, 0}, 0, layerMask);
    return PhysicsWorld::Current().RaycastAll(start, d / len, len, layerMask);
}
// Like its PhysicsWorld counterpart, this gives null when nothing overlaps, while the All versions
// give an empty vector.
Collider2D* OverlapCircle(Vec2 point, float radius, uint32_t layerMask) {
    return PhysicsWorld::Current().OverlapCircle(point, radius, layerMask);
}
std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius, uint32_t layerMask) {
    return PhysicsWorld::Current().OverlapCircleAll(point, radius, layerMask);
}
// The angle is in degrees; BoxQuery converts it to radians for Box2D.
Collider2D* OverlapBox(Vec2 point, Vec2 size, float angleDeg, uint32_t layerMask) {
    return PhysicsWorld::Current().OverlapBox(point, size, angleDeg, layerMask);
}
std::vector<Collider2D*> OverlapBoxAll(Vec2 point, Vec2 size, float angleDeg, uint32_t layerMask) {
    return PhysicsWorld::Current().OverlapBoxAll(point, size, angleDeg, layerMask);
}
Collider2D* OverlapPoint(Vec2 point, uint32_t layerMask) {
    return PhysicsWorld::Current().OverlapPoint(point, layerMask);
}
std::vector<Collider2D*> OverlapPointAll(Vec2 point, uint32_t layerMask) {
    return PhysicsWorld::Current().OverlapPointAll(point, layerMask);
}
}  // namespace Physics2D

}  // namespace qm
