/*
 * Computes world poses from transform hierarchies and turns collider outlines into Box2D shapes.
 * PoseOf composes a pose from the root down; PoseCache gives the same answer but rebuilds only
 * levels whose local values, parent or parent's pose changed, and WritePose goes the other way,
 * from world to local. ShapeSink maps collider geometry into body space, passes polygons through
 * ConvexHull and collects circles, polygons and rounded polygons. RoundedPolygonShape supplies the
 * point test, ray cast and mass that take its radius into account. A cache user calls Begin when
 * transforms may have changed, and Moved after changing one itself.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/physics/detail/Box2DBridge.h"

namespace qm::detail {

// ------------------------------------------------------------------ poses

namespace {
WorldPose RootPose(const Transform& t) {
    WorldPose w;
    Vec2 s{t.localScale.x, t.localScale.y};
    w.m = t.localRotation == 0 ? Affine2{s.x, 0, 0, s.y, t.localPosition.x, t.localPosition.y}
                               : t.LocalMatrix();
    w.rot = t.localRotation;
    w.scale = s;
    // Compares magnitudes, so a mirrored scale such as (2, -2) still counts as even, while (2, 1)
    // does not.
    w.conformal = std::fabs(s.x) == std::fabs(s.y);
    return w;
}

// One level down: `out` becomes the child's pose below the parent's `w` (which it may be).
inline __attribute__((always_inline)) void ExtendInto(const WorldPose& w, const Transform& t,
                                                      WorldPose& out) {
    Vec2 s{t.localScale.x, t.localScale.y};
    // Most levels are not turned: skip the trigonometry for them.
    Affine2 local = t.localRotation == 0 ? Affine2{s.x, 0, 0, s.y, t.localPosition.x, t.localPosition.y}
                                         : t.LocalMatrix();
    // All that depends on `w` is worked out before `out` is written, since Extend passes one
    // object as both. Setting out.m first would spoil the mirror test.
    const bool conformal = w.conformal && std::fabs(s.x) == std::fabs(s.y);
    const Vec2 scale{w.scale.x * s.x, w.scale.y * s.y};
    // A negative determinant means the parent mirrors, which makes a child's turn run backwards:
    // below a root scaled (-1, 1), a local rotation of 30 adds -30.
    const bool mirrored = w.m.a * w.m.d - w.m.b * w.m.c < 0;
    const float rot = w.rot + (mirrored ? -t.localRotation : t.localRotation);
    out.m = w.m * local;
    out.conformal = conformal;
    out.scale = scale;
    out.rot = rot;
    out.depth = w.depth + 1;
}

void Extend(WorldPose& w, const Transform& t) { ExtendInto(w, t, w); }

constexpr int kMaxChain = kMaxPoseChain;

// Absurdly deep trees take the slow road.
WorldPose DeepPose(const Transform& t) {
    WorldPose w;
    w.m = t.WorldMatrix();
    w.rot = t.rotation();
    w.depth = kMaxChain;
    return w;
}

// Shared by every cache, so a mark left by one never reads as current in another.
uint32_t g_poseGeneration = 0;
}  // namespace

WorldPose PoseOf(const Transform& t) {
    const Transform* chain[kMaxChain];
    int n = 0;
    for (const Transform* p = &t; p; p = p->parent()) {
        // The chain holds 64 levels, the transform and the root included; a 65th sends the whole
        // question to DeepPose.
        if (n == kMaxChain) return DeepPose(t);
        chain[n++] = p;
    }
    // The chain was gathered from the transform upwards, so its last element is the root and
    // composing runs backwards through it.
    WorldPose w = RootPose(*chain[n - 1]);
    for (int i = n - 2; i >= 0; --i) Extend(w, *chain[i]);
    return w;
}

namespace {
// Entries of transforms that are gone are dropped by starting afresh now and then.
constexpr uint32_t kBeginsPerClear = 1024;

// Comparing bits lets an unchanged NaN match itself and tells 0 from -0, neither of which float
// equality would do. memcpy reads them without breaking aliasing rules.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
}  // namespace

// A generation of its own from the start: a transform never seen (tag 0) finds no entry.
PoseCache::PoseCache() { Clear(); }
PoseCache::~PoseCache() = default;

void PoseCache::Clear() {
    // The blocks stay allocated and are filled again from the start. The new generation is what
    // makes old tags stop matching in Find.
    count_ = 0;
    if (++g_poseGeneration == 0) ++g_poseGeneration;  // 0 marks a transform never seen
    generation_ = g_poseGeneration;
    check_ = 1;
    begins_ = 0;
}

void PoseCache::Begin() {
    if (++begins_ >= kBeginsPerClear) Clear();
    // Makes each entry's `checked` mark out of date at once. check_ never gets to 0 here, the
    // value that new and Moved entries carry, because Clear restarts it at 1 long before it could
    // wrap.
    ++check_;
    deep_.clear();
    moves_.clear();
}

PoseCache::Entry& PoseCache::Add(const Transform& t) {
    const uint32_t i = count_++;
    // True only when the next index falls just past the last block. With 256 entries to a block,
    // index 300 is slot 44 of block 1.
    if ((i >> kBlockBits) == blocks_.size()) blocks_.push_back(std::make_unique<Entry[]>(1u << kBlockBits));
    // Generation in the high half, index in the low half, which is how Find takes it apart.
    t.poseSlot_.tag = (static_cast<uint64_t>(generation_) << 32) | i;
    Entry& e = blocks_[i >> kBlockBits][i & ((1u << kBlockBits) - 1)];
    // A reused block still holds an entry from before Clear; resetting it gives stamp 0, which
    // forces Settle to build the pose.
    e = Entry{};
    e.self = &t;
    return e;
}

bool PoseCache::Current(const Entry& e) const {
    if (e.checked != check_) return false;
    // Only a level nearer the root can be above this one. For an entry at depth 3, later moves at
    // depths 5 and 3 leave it current and one at depth 2 does not, even if that was in another
    // branch. A moved entry itself is caught by its cleared `checked`.
    for (size_t k = e.movesSeen; k < moves_.size(); ++k)
        if (moves_[k] < e.pose.depth) return false;
    return true;
}

// One level below `above` (null: a root), whose parent transform is `xp`: kept while it is as it
// was made, made again otherwise.
inline __attribute__((always_inline)) void PoseCache::Settle(Entry& e, const Entry* above,
                                                             const Transform* xp) {
    const Transform& x = *e.self;
    // Kept stamps start at 1, so 0 is free to mean that there is no parent.
    const uint64_t parentStamp = above ? above->pose.stamp : 0;
    // Found current since Begin, the local values still hold: only a moved level changes them.
    const bool current = e.pose.stamp != 0 && e.parentStamp == parentStamp && e.parent == xp &&
                         (e.checked == check_ ||
                          // The turn first: it is what animation changes most.
                          (e.local[0] == Bits(x.localRotation) && e.local[1] == Bits(x.localPosition.x) &&
                           e.local[2] == Bits(x.localPosition.y) && e.local[3] == Bits(x.localScale.x) &&
                           e.local[4] == Bits(x.localScale.y)));
    if (!current) {
        if (above) {
            ExtendInto(above->pose, x, e.pose);
        } else {
            e.pose = RootPose(x);
        }
        e.parent = xp;
        // The rotation comes first, then position x and y, then scale x and y; the comparison
        // above relies on the same order.
        e.local[0] = Bits(x.localRotation);
        e.local[1] = Bits(x.localPosition.x);
        e.local[2] = Bits(x.localPosition.y);
        e.local[3] = Bits(x.localScale.x);
        e.local[4] = Bits(x.localScale.y);
        // Set after the pose, because assigning RootPose's result resets the stamp. The new number
        // no longer matches the parentStamp of the children, so they are rebuilt when next
        // settled.
        e.pose.stamp = ++stamps_;
        e.parentStamp = parentStamp;
    }
    e.checked = check_;
    e.movesSeen = static_cast<uint32_t>(moves_.size());
}

const WorldPose& PoseCache::Walk(const Transform& t) {
    // The usual ask: a kept level whose parent was checked already in this step, nothing moved since.
    if (Entry* e = Find(t); e && t.parent_) {
        if (Current(*e)) return e->pose;
        const Transform& parent = t.parent_->transform();
        const Entry* up = Find(parent);
        // The parent must be current itself, otherwise the change may lie further up and the full
        // walk below is needed.
        if (up && Current(*up) && up->pose.depth + 1 < kMaxChain) {
            Settle(*e, up, &parent);
            return e->pose;
        }
    }
    // Up to the first level found current since the last Begin and not below a level moved since.
    Entry* chain[kMaxChain];
    int n = 0;
    const Entry* above = nullptr;
    const Transform* p = &t;
    for (; p; p = p->parent_ ? &p->parent_->transform() : nullptr) {
        Entry* e = Find(*p);
        // Comparing the move count first avoids scanning moves_ when nothing has moved since the
        // entry was checked.
        if (e && e->checked == check_ && (e->movesSeen == moves_.size() || Current(*e))) {
            above = e;
            break;
        }
        // A deque keeps references to its elements valid while it grows at the end, so poses
        // handed out earlier survive this.
        if (n == kMaxChain) return deep_.emplace_back(DeepPose(t));
        chain[n++] = e ? e : &Add(*p);
    }
    // Nothing was gathered, so the entry found is that of `t` itself.
    if (n == 0) return above->pose;
    // The sum is the depth `t` would get. From a kept level at depth 60, three more levels give 63
    // and are composed, while four give 64 and take the slow road, the same limit as in PoseOf.
    if (above && above->pose.depth + n >= kMaxChain) return deep_.emplace_back(DeepPose(t));
    // Down again: keep each level that is as it was, make the others.
    const Transform* xp = p;
    for (int i = n - 1; i >= 0; --i) {
        Settle(*chain[i], above, xp);
        above = chain[i];
        xp = chain[i]->self;
    }
    return above->pose;
}

void WritePose(Transform& t, const WorldPose& parentPose, Vec2 pos, float rotDeg) {
    const WorldPose& pp = parentPose;
    // Undoes the parent's position, turn and scale in one go, so the result is in the parent's own
    // units.
    Vec2 l = pp.m.Inverse().Apply(pos);
    t.localPosition.x = l.x;
    t.localPosition.y = l.y;
    float rel = rotDeg - pp.rot;
    bool mirrored = pp.m.a * pp.m.d - pp.m.b * pp.m.c < 0;
    // Reverses the sign rule of ExtendInto. With a mirroring parent at 30 and a wanted 50, rel is
    // 20 and the local value -20, which composes back to 30 + 20 = 50.
    t.localRotation = Wrap180(mirrored ? -rel : rel);
}

void WritePose(Transform& t, Vec2 pos, float rotDeg) {
    Transform* parent = t.parent();
    if (!parent) {
        t.localPosition.x = pos.x;
        t.localPosition.y = pos.y;
        t.localRotation = Wrap180(rotDeg);
        return;
    }
    // Neither overload informs a PoseCache, so a caller that keeps one has to call Moved after the
    // write.
    WritePose(t, PoseOf(*parent), pos, rotDeg);
}

Affine2 RigidInverse(Vec2 pos, float rotDeg) {
    float c = std::cos(rotDeg * kDeg2Rad), s = std::sin(rotDeg * kDeg2Rad);
    // Transpose of the rotation, then undo the translation.
    Affine2 r{c, -s, s, c, 0, 0};
    // Turns the position by the inverse rotation and negates it, so `pos` maps to the origin. For
    // pos (3, 0) and 90 degrees the offset is (0, 3), and the world point (3, 2) becomes (2, 0).
    r.tx = -(r.a * pos.x + r.c * pos.y);
    r.ty = -(r.b * pos.x + r.d * pos.y);
    return r;
}

// ------------------------------------------------------------- convex hull

int ConvexHull(const b2Vec2* in, int n, b2Vec2* out, int maxOut) {
    if (n < 3 || maxOut < 3) return 0;
    std::vector<b2Vec2> pts;
    pts.reserve(n);
    // Squared, to compare with squared distances; a point closer than the slop to one already kept
    // is dropped.
    const float weld = b2_linearSlop * b2_linearSlop;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(in[i].x) || !std::isfinite(in[i].y)) return 0;
        bool dup = false;
        for (auto& q : pts)
            if (b2DistanceSquared(q, in[i]) < weld) {
                dup = true;
                break;
            }
        if (!dup) pts.push_back(in[i]);
    }
    if (pts.size() < 3) return 0;
    // The two passes below need the points from left to right, with ties settled by y.
    std::sort(pts.begin(), pts.end(),
              [](const b2Vec2& a, const b2Vec2& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    auto cross = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<b2Vec2> hull(pts.size() * 2);
    size_t k = 0;
    const float eps = 1e-9f;
    // Lower side, left to right. A point that makes no left turn is popped, so corners on a
    // straight line vanish and the result runs counterclockwise.
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= eps) --k;
        hull[k++] = pts[i];
    }
    // Upper side, from the second last point back to the first. The bound `t` keeps this pass from
    // popping the end of the lower side.
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= eps) --k;
        hull[k++] = pts[i];
    }
    k = k > 0 ? k - 1 : 0;  // last point repeats the first
    if (k < 3) return 0;
    float area = 0;
    // The sum is twice the area, hence the half in the test below.
    for (size_t i = 0; i < k; ++i) area += b2Cross(hull[i], hull[(i + 1) % k]);
    // Box2D needs a real area to find the centroid.
    if (area * 0.5f < 4.0f * b2_linearSlop * b2_linearSlop) return 0;
    // A larger hull would be cut to its first corners, so pass room for as many points as go in;
    // the calls in ShapeSink do.
    int m = static_cast<int>(std::min<size_t>(k, static_cast<size_t>(maxOut)));
    for (int i = 0; i < m; ++i) out[i] = hull[i];
    return m;
}

// ---------------------------------------------------- rounded polygon shape

b2Shape* RoundedPolygonShape::Clone(b2BlockAllocator* allocator) const {
    // Box2D clones a shape when it makes a fixture. The inherited Clone would produce a plain
    // polygon and lose the overrides.
    void* mem = allocator->Allocate(sizeof(RoundedPolygonShape));
    auto* clone = new (mem) RoundedPolygonShape;
    *clone = *this;
    return clone;
}

namespace {
float DistanceToCore(const b2PolygonShape& s, const b2Vec2& p) {
    float maxSep = -b2_maxFloat;
    for (int i = 0; i < s.m_count; ++i) maxSep = std::max(maxSep, b2Dot(s.m_normals[i], p - s.m_vertices[i]));
    // Behind or on all edges means inside, and the distance is 0. Otherwise the nearest point on
    // the outline counts: from a square reaching 1 each way, (4, 5) is nearest to corner (1, 1),
    // at distance 5.
    if (maxSep <= 0) return 0;
    float best = b2_maxFloat;
    for (int i = 0; i < s.m_count; ++i) {
        b2Vec2 a = s.m_vertices[i], b = s.m_vertices[(i + 1) % s.m_count];
        b2Vec2 e = b - a;
        float t = b2Clamp(b2Dot(p - a, e) / std::max(b2Dot(e, e), b2_epsilon), 0.0f, 1.0f);
        best = std::min(best, b2Distance(p, a + t * e));
    }
    return best;
}
}  // namespace

bool RoundedPolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const {
    return DistanceToCore(*this, b2MulT(xf, p)) <= m_radius;
}

bool RoundedPolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                                  int32) const {
    b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    // Like Box2D's own shapes, a ray starting inside reports nothing.
    if (DistanceToCore(*this, p1) <= m_radius) return false;
    b2Vec2 d = p2 - p1;
    // Shrinks with each hit, so edges and corners compete and the nearest one wins.
    float best = input.maxFraction;
    bool found = false;
    b2Vec2 normal(0, 0);
    const float r = m_radius;
    for (int i = 0; i < m_count; ++i) {
        const b2Vec2& n = m_normals[i];
        float denom = b2Dot(n, d);
        // Only edges facing the ray can be entered.
        if (denom < 0) {
            b2Vec2 a = m_vertices[i] + r * n;
            b2Vec2 e = m_vertices[(i + 1) % m_count] - m_vertices[i];
            float t = b2Dot(n, a - p1) / denom;
            if (t >= 0 && t <= best) {
                float s = b2Dot(p1 + t * d - a, e);
                // `e` is not normalized, so the projection runs from 0 to its squared length. Hits
                // past either end belong to the corner circles.
                if (s >= 0 && s <= b2Dot(e, e)) {
                    best = t;
                    normal = n;
                    found = true;
                }
            }
        }
        // Round corner.
        b2Vec2 s = p1 - m_vertices[i];
        float b = b2Dot(s, s) - r * r;
        float c = b2Dot(s, d);
        float rr = b2Dot(d, d);
        // Discriminant for meeting the corner's circle. From (-5, 0) along (10, 0) with radius 1
        // around the origin, b is 24, c is -50 and rr is 100, so sigma is 100 and t is 0.4, at x =
        // -1.
        float sigma = c * c - rr * b;
        if (sigma < 0 || rr < b2_epsilon) continue;
        float t = -(c + std::sqrt(sigma)) / rr;
        if (t >= 0 && t <= best) {
            best = t;
            // The hit point relative to the corner, which points straight out of the arc.
            normal = s + t * d;
            normal.Normalize();
            found = true;
        }
    }
    if (!found) return false;
    output->fraction = best;
    output->normal = b2Mul(xf.q, normal);
    return true;
}

void RoundedPolygonShape::ComputeMass(b2MassData* massData, float density) const {
    // The outline with its corners rounded in short arcs, integrated as one polygon.
    constexpr int kArc = 4;
    b2Vec2 pts[b2_maxPolygonVertices * (kArc + 1)] = {};
    int n = 0;
    if (m_count < 3) {
        massData->mass = 0;
        massData->center.SetZero();
        massData->I = 0;
        return;
    }
    for (int i = 0; i < m_count; ++i) {
        const b2Vec2& nPrev = m_normals[(i + m_count - 1) % m_count];
        const b2Vec2& nCur = m_normals[i];
        float a0 = std::atan2(nPrev.y, nPrev.x);
        // atan2 jumps from pi to -pi, so the loop below adds full turns until the arc runs
        // counterclockwise: from 180 to -90 degrees becomes 180 to 270.
        float a1 = std::atan2(nCur.y, nCur.x);
        while (a1 < a0) a1 += 2 * b2_pi;
        for (int k = 0; k <= kArc; ++k) {
            float a = a0 + (a1 - a0) * static_cast<float>(k) / kArc;
            pts[n++] = m_vertices[i] + m_radius * b2Vec2(std::cos(a), std::sin(a));
        }
    }
    b2Vec2 center(0, 0);
    float area = 0, I = 0;
    // The outline is cut into triangles that all share this point; centre and inertia are relative
    // to it until the end.
    b2Vec2 s = pts[0];
    const float inv3 = 1.0f / 3.0f;
    for (int i = 0; i < n; ++i) {
        b2Vec2 e1 = pts[i] - s;
        b2Vec2 e2 = pts[(i + 1) % n] - s;
        float D = b2Cross(e1, e2);
        float tri = 0.5f * D;
        area += tri;
        center += tri * inv3 * (e1 + e2);
        float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        I += (0.25f * inv3 * D) * (intx2 + inty2);
    }
    massData->mass = density * area;
    if (area > b2_epsilon) center *= 1.0f / area;
    massData->center = center + s;
    // Moves the inertia from the shared point to the body origin, where Box2D expects it, by way
    // of the centre of mass.
    massData->I =
        density * I + massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(center, center));
}

// -------------------------------------------------------------- shape sink

ShapeSink::ShapeSink(const Affine2& toBody)
    : m_(toBody), scale_{Vec2{toBody.a, toBody.b}.Length(), Vec2{toBody.c, toBody.d}.Length()} {}

void ShapeSink::AddCircle(Vec2 center, float radiusInBody) {
    // The negated test also refuses NaN. Only the centre is mapped below, since the radius is
    // already in body units.
    if (!(radiusInBody >= 0.5f * b2_linearSlop) || !std::isfinite(radiusInBody)) return;
    Item& it = items.emplace_back();
    it.kind = Item::Circle;
    it.circle.m_p = ToB2(m_.Apply(center));
    it.circle.m_radius = radiusInBody;
}

void ShapeSink::AddPolygon(const Vec2* pts, int n) {
    if (n < 3) return;
    std::vector<b2Vec2> mapped(n);
    for (int i = 0; i < n; ++i) mapped[i] = ToB2(m_.Apply(pts[i]));
    std::vector<b2Vec2> hull(n);
    // Mapping through a mirroring matrix reverses the winding; the hull puts it back to
    // counterclockwise. A concave outline is filled out to its hull, and a degenerate one adds
    // nothing.
    int h = ConvexHull(mapped.data(), n, hull.data(), n);
    if (h >= 3) AddConvexBody(hull.data(), h, b2_polygonRadius);
}

void ShapeSink::AddBox(Vec2 center, Vec2 size) {
    Vec2 h = size * 0.5f;
    Vec2 pts[4] = {center + Vec2{-h.x, -h.y}, center + Vec2{h.x, -h.y}, center + Vec2{h.x, h.y},
                   center + Vec2{-h.x, h.y}};
    AddPolygon(pts, 4);
}

void ShapeSink::AddCapsule(Vec2 a, Vec2 b, float radiusInBody) {
    if (!(radiusInBody >= 0.5f * b2_linearSlop) || !std::isfinite(radiusInBody)) return;
    b2Vec2 A = ToB2(m_.Apply(a)), B = ToB2(m_.Apply(b));
    b2Vec2 axis = B - A;
    float len = axis.Normalize();
    // Too short to have a usable direction, so a circle at the middle stands for the whole
    // capsule.
    if (len < b2_linearSlop) {
        Item& it = items.emplace_back();
        it.kind = Item::Circle;
        it.circle.m_p = 0.5f * (A + B);
        it.circle.m_radius = radiusInBody;
        return;
    }
    b2Vec2 n(-axis.y, axis.x);
    // The core is a sliver around the segment, as thin as Box2D's vertex welding
    // allows; grown by the rest of the radius it is the capsule within a hair.
    const float core = 0.4f * b2_linearSlop;
    // With Box2D's default slop of 0.005 the core is 0.002 and the polygon skin 0.01, so radii up
    // to 0.012 become a plain thin box without round ends.
    if (radiusInBody <= core + b2_polygonRadius) {
        b2Vec2 pts[4] = {A - radiusInBody * n, B - radiusInBody * n, B + radiusInBody * n,
                         A + radiusInBody * n};
        AddConvexBody(pts, 4, b2_polygonRadius);
        return;
    }
    // Lengthens the core at both ends so that, together with the reduced radius, it reaches
    // exactly the full radius past each end point.
    A -= core * axis;
    B += core * axis;
    Item& it = items.emplace_back();
    it.kind = Item::Rounded;
    b2Vec2 pts[4] = {A - core * n, B - core * n, B + core * n, A + core * n};
    it.rounded.Set(pts, 4);
    // The core's half thickness is taken off, so the sides lie at the asked radius: 0.5 becomes
    // 0.498 around a core of 0.002.
    it.rounded.m_radius = radiusInBody - core;
}

void ShapeSink::AddConvexBody(const b2Vec2* pts, int n, float radius) {
    // Box2D polygons hold at most 8 corners: larger hulls become a fan of pieces.
    const int maxV = b2_maxPolygonVertices;
    // Each piece starts at corner 0 and shares an edge with the one before. Twelve corners give 0
    // with 1 to 7, then 0 with 7 to 11. This works only because the input is convex.
    for (int start = 1; start + 1 < n; start += maxV - 2) {
        b2Vec2 piece[b2_maxPolygonVertices];
        int m = 0;
        piece[m++] = pts[0];
        for (int i = start; i < n && m < maxV; ++i) piece[m++] = pts[i];
        if (m < 3) break;
        b2Vec2 check[b2_maxPolygonVertices];
        // A thin slice of the fan may be too small for b2PolygonShape::Set, which needs a real
        // polygon; it is left out and the others still count.
        if (ConvexHull(piece, m, check, maxV) < 3) continue;
        Item& it = items.emplace_back();
        if (radius > b2_polygonRadius) {
            it.kind = Item::Rounded;
            it.rounded.Set(piece, m);
            it.rounded.m_radius = radius;
        } else {
            it.kind = Item::Polygon;
            it.polygon.Set(piece, m);
        }
    }
}

}  // namespace qm::detail
