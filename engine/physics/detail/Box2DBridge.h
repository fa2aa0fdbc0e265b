#pragma once
// Internal to engine/physics: the Box2D side of the physics layer. Only the
// .cpp files of this folder include it, so Box2D stays out of the headers the
// rest of the game includes.
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics2D.h"

namespace qm::detail {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(const b2Vec2& v) { return {v.x, v.y}; }

/// World pose of a transform, computed in one walk up the hierarchy with the
/// same rotation rule as Transform::rotation() (mirroring parents flip it).
struct WorldPose {
    Affine2 m;
    float rot = 0;  // degrees
    int depth = 0;
    // Every level scaled alike on both axes (mirrors included): then m's linear part
    // is exactly R(rot) * diag(scale), and shapes need no rotation to compare.
    bool conformal = true;
    Vec2 scale{1, 1};
    // Kept poses only: changes whenever this level or one above it changed (0: not kept).
    uint64_t stamp = 0;
    Vec2 pos() const { return {m.tx, m.ty}; }
};
/// WrapAngle without the division for angles already in range.
inline float Wrap180(float deg) { return deg > 180.0f || deg <= -180.0f ? WrapAngle(deg) : deg; }
WorldPose PoseOf(const Transform& t);
/// Levels below the root that kept poses compose; deeper ones are made from the world matrix.
constexpr int kMaxPoseChain = 64;
/// World poses of transforms, kept from one step to the next. An entry is reused while its
/// transform has the parent and the local values (to the bit) it was made from, and its parent's
/// entry is still the one it was made from; otherwise it is made again with PoseOf's arithmetic,
/// extending the parent's, so every answer equals PoseOf's to the bit. Figures share long parent
/// chains and most of a battle's transforms hold still from one step to the next, so a level is
/// composed only when it or a level above it changed. Each transform holds its entry's place in
/// the list, marked with the generation of the Clear() that began the list: no hashing, and no
/// allocation once it has grown.
class PoseCache {
public:
    PoseCache();
    ~PoseCache();
    PoseCache(const PoseCache&) = delete;
    PoseCache& operator=(const PoseCache&) = delete;
    /// Forgets every entry (Begin also forgets now and then, for transforms long gone).
    void Clear();
    /// Transforms may have changed since the last Get: each entry is checked again before reuse.
    void Begin();
    /// The caller changed the local values of `t`: its pose and those below it are made again
    /// when next asked for.
    void Moved(const Transform& t) {
        // Without an entry, nothing below it has one either: walks keep every level they pass.
        Entry* e = Find(t);
        if (!e) return;
        e->checked = 0;
        moves_.push_back(e->pose.depth);
    }
    /// The world pose of `t`; the reference holds until the next Clear or Begin.
    const WorldPose& Get(const Transform& t) {
        // Most asks find the level checked already in this step, with nothing moved since.
        if (const Entry* e = Find(t); e && e->checked == check_ && e->movesSeen == moves_.size())
            return e->pose;
        return Walk(t);
    }
    /// Start loading, a few transforms ahead of a caller that asks for their parents' poses: first
    /// where a parent's entry is told, then (once that has come) the entry itself.
    void PrefetchParentSlot(const Transform& t) const {
        if (t.parent_) __builtin_prefetch(&t.parent_->transform().poseSlot_);
    }
    void PrefetchParentEntry(const Transform& t) const {
        if (!t.parent_) return;
        const Entry* e = Find(t.parent_->transform());
        if (!e) return;
        __builtin_prefetch(&e->pose);
        __builtin_prefetch(e);  // what a walk compares when the parent changed
    }

private:
    // Two cache lines: what a level is made from, then all that asking for a current one reads.
    struct alignas(64) Entry {
        const Transform* self = nullptr;
        const Transform* parent = nullptr;  // compared only: it may be gone
        uint64_t parentStamp = 0;           // the stamp of the parent's pose it was made from
        uint32_t local[5] = {};             // bits of position x, y, rotation, scale x, y
        alignas(64) WorldPose pose;
        uint32_t checked = 0;    // check_ when last found current
        uint32_t movesSeen = 0;  // moves_.size() then
    };
    static_assert(sizeof(Entry) == 128);
    static constexpr uint32_t kBlockBits = 8;
    Entry* Find(const Transform& t) const {
        const uint64_t tag = t.poseSlot_.tag;
        if (static_cast<uint32_t>(tag >> 32) != generation_) return nullptr;
        const auto i = static_cast<uint32_t>(tag);
        return &blocks_[i >> kBlockBits][i & ((1u << kBlockBits) - 1)];
    }
    const WorldPose& Walk(const Transform& t);
    void Settle(Entry& e, const Entry* above, const Transform* xp);
    Entry& Add(const Transform& t);
    bool Current(const Entry& e) const;
    // Blocks, so that entries stay put while more are added.
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    uint32_t count_ = 0;
    uint32_t generation_ = 0;
    uint32_t check_ = 1;
    uint64_t stamps_ = 0;  // never restarts, so a stamp kept elsewhere never matches a new pose
    uint32_t begins_ = 0;
    std::deque<WorldPose> deep_;  // absurdly deep trees: not kept, answered until the next Begin
    // Depths of the levels Moved since Begin, in order: a level found current stays so while every
    // level moved since lies no higher than it (so none of them is above it).
    std::vector<int> moves_;
};
/// Writes a world pose into the transform's local values through its parent.
void WritePose(Transform& t, Vec2 pos, float rotDeg);
/// The same, with the parent's pose already at hand.
void WritePose(Transform& t, const WorldPose& parentPose, Vec2 pos, float rotDeg);
/// Maps world points into the frame of a pose without scale.
Affine2 RigidInverse(Vec2 pos, float rotDeg);

/// A convex polygon grown by m_radius (a capsule is a thin box grown by its
/// radius). Box2D's contact and distance code honours m_radius already; ray
/// casts, point tests and mass ignore it, so this shape redoes those three.
class RoundedPolygonShape final : public b2PolygonShape {
public:
    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32 childIndex) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
};
// Box2D frees polygon shapes with sizeof(b2PolygonShape); ours must be the same size.
static_assert(sizeof(RoundedPolygonShape) == sizeof(b2PolygonShape));

/// Collects the shapes of one collider, mapped from its own space into body space.
class ShapeSink {
public:
    explicit ShapeSink(const Affine2& toBody);
    /// Lengths of the collider's axes in body space (its scale relative to the body).
    Vec2 scale() const { return scale_; }
    void AddCircle(Vec2 center, float radiusInBody);
    void AddPolygon(const Vec2* pts, int n);
    void AddBox(Vec2 center, Vec2 size);
    /// Segment a-b in collider space, radius already in body units.
    void AddCapsule(Vec2 a, Vec2 b, float radiusInBody);

    struct Item {
        enum Kind { Circle, Polygon, Rounded } kind;
        b2CircleShape circle;
        b2PolygonShape polygon;
        RoundedPolygonShape rounded;
        const b2Shape& shape() const {
            return kind == Circle    ? static_cast<const b2Shape&>(circle)
                   : kind == Polygon ? static_cast<const b2Shape&>(polygon)
                                     : rounded;
        }
    };
    std::vector<Item> items;

private:
    void AddConvexBody(const b2Vec2* pts, int n, float radius);
    Affine2 m_;
    Vec2 scale_;
};

/// Convex hull with welded points; returns the vertex count (0 when degenerate).
int ConvexHull(const b2Vec2* in, int n, b2Vec2* out, int maxOut);

}  // namespace qm::detail

namespace qm {

struct PhysicsWorld::Impl final : b2ContactListener, b2ContactFilter, b2DestructionListener {
    Impl(PhysicsWorld& self, Engine& engine);
    ~Impl() override;

    PhysicsWorld& self;
    Engine& engine;
    b2World world;
    b2Body* ground = nullptr;  // anchor of joints without a connected body
    int hook = 0;
    bool stepping = false;
    int continuousBodies = 0;  // enabled dynamic bodies in continuous mode, counted each step
    float lastDt = 0.02f;

    uint32_t matrix[Layers::Count];
    std::vector<uint64_t> ignoredPairs;  // sorted collider-id pairs
    uint32_t nextColliderId = 1;

    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> statics;  // colliders on their own static body
    std::vector<Collider2D*> orphans;  // lost their body; re-attached before the next step
    std::vector<Joint2D*> joints;      // with a live Box2D joint
    std::vector<Joint2D*> pendingJoints;

    enum class EventKind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter };
    struct Event {
        EventKind kind;
        Ref<Collider2D> a, b;
    };
    std::vector<Event> events;
    std::unordered_map<uint64_t, int> pairCounts;  // colliders with several fixtures

    struct Pair {
        uint32_t idA, idB;
        Collider2D* a;
        Collider2D* b;
        bool operator<(const Pair& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
        bool operator==(const Pair& o) const { return idA == o.idA && idB == o.idB; }
    };
    struct TrackedPair {
        Pair p;
        Ref<Collider2D> ra, rb;
    };
    std::vector<TrackedPair> kinematicPairs;  // non-dynamic trigger overlaps of the last step
    std::vector<TrackedPair> kinematicNext;
    std::vector<Pair> scratchPairs;
    detail::PoseCache stepPoses;  // read inside the step only; the game moves transforms between steps
    bool bodiesSorted = false;    // `bodies` is in depth order and no depth changed since
    // Gathered before the step for the passes after it (nothing the step does changes them).
    std::vector<Collider2D*> stepTriggers;  // triggers on enabled static and kinematic bodies
    bool stepTriggersValid = false;
    std::vector<Rigidbody2D*> stepContinuous;  // enabled dynamic bodies in continuous mode
    std::vector<Joint2D*> scratchJoints;

    // ---- bodies and colliders
    void CreateBody(Rigidbody2D& rb);
    void DestroyBody(Rigidbody2D& rb);
    void AttachCollider(Collider2D& c);
    void DetachCollider(Collider2D& c, bool orphan);
    void BuildFixtures(Collider2D& c);
    void DestroyFixtures(Collider2D& c);
    void RebuildCollider(Collider2D& c);
    void ApplyMass(Rigidbody2D& rb);
    void SyncBodyType(Rigidbody2D& rb);
    b2Filter FilterFor(const Collider2D& c) const;
    void RefilterAll();
    Affine2 ComputeToBody(const Collider2D& c, const detail::WorldPose* bodyPose,
                          const detail::WorldPose* ownPose) const;
    void RemoveOrphan(Collider2D& c);
    void FlushOrphans();
    /// Brings the body's colliders up to date; `gather` lists its triggers in stepTriggers.
    void CheckColliders(Rigidbody2D& rb, const detail::WorldPose& pose, bool gather);
    void CheckStatic(Collider2D& c);

    // ---- joints
    bool TryCreateJoint(Joint2D& j);
    void DestroyJoint(Joint2D& j);
    void RetryPendingJoints();

    // ---- stepping
    void PrefetchBodies(size_t i);
    void PreStep(float dt);
    void PostStep(float dt);
    void DetectNonDynamicTriggers();
    void SweepContinuousTriggers();
    void Deliver();
    void Push(EventKind k, Collider2D* a, Collider2D* b);
    void PushTouch(b2Contact* contact, bool begin);
    bool Filtered(const b2Fixture* a, const b2Fixture* b) const;

    // ---- Box2D callbacks (recorded only; delivered after the step)
    void BeginContact(b2Contact* contact) override { PushTouch(contact, true); }
    void EndContact(b2Contact* contact) override { PushTouch(contact, false); }
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return !Filtered(a, b); }
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
};

inline Collider2D* ColliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

}  // namespace qm
