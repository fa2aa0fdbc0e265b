/*
 * Builds and tears down the Box2D bodies, fixtures and joints behind the engine's 2D components
 * and keeps the two sides linked through each component's rt_ state. A collider goes onto the
 * nearest live Rigidbody2D at or above its object, or onto a static body of its own if there is
 * none. When a body goes away, its live colliders queue in orphans and its enabled joints in
 * pendingJoints until they can be attached again. Box2D forbids creating or destroying bodies,
 * fixtures and joints while it steps, so the calls that do so need an unlocked world.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/detail/Box2DBridge.h"

namespace qm {

using detail::FromB2;
using detail::PoseOf;
using detail::ToB2;
using detail::WorldPose;

namespace {
// Static and any value not listed here both become a static body.
b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        default:
            return b2_staticBody;
    }
}

// Puts the smaller id in the high half so that both orders give one key: (7, 3) and (3, 7) both
// become 3 << 32 | 7. The ignoredPairs lookups depend on this.
uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

/// The nearest Rigidbody2D with a live body at or above the object.
Rigidbody2D* NearestBody(GameObject* go) {
    // The walk starts at the object itself, so a body on the same object wins over one on a
    // parent. Bodies whose Box2D side does not exist yet are passed over, and the search goes on
    // upwards.
    for (GameObject* g = go; g;
         g = g->transform().parent() ? g->transform().parent()->gameObject() : nullptr) {
        for (auto& c : g->components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->rt_.body) return rb;
    }
    return nullptr;
}
}  // namespace

// ================================================================ lifetime

PhysicsWorld::Impl::Impl(PhysicsWorld& s, Engine& e) : self(s), engine(e), world(b2Vec2(0, -9.81f)) {
    // Every layer starts out colliding with every other: bit b of matrix[a] set means that layers
    // a and b collide.
    for (auto& m : matrix) m = 0xFFFFFFFFu;
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetDestructionListener(this);
    b2BodyDef def;
    // A default body definition gives a static body at the origin with angle 0. Joints with no
    // connected body use it as their other end, and world coordinates are then also its local
    // coordinates.
    ground = world.CreateBody(&def);
    events.reserve(256);
    scratchPairs.reserve(64);
}

// The Box2D objects themselves are freed with the b2World member, so only the pointers held by
// components are cleared here.
PhysicsWorld::Impl::~Impl() {
    // Components that outlive the world (engine teardown order) must not reach into it.
    for (Rigidbody2D* rb : bodies) {
        for (Collider2D* c : rb->rt_.colliders) {
            c->rt_.body = nullptr;
            c->rt_.rigidbody = nullptr;
            c->rt_.fixtures.clear();
            c->rt_.world = nullptr;
            c->rt_.index = -1;
        }
        rb->rt_.body = nullptr;
        rb->rt_.world = nullptr;
        rb->rt_.colliders.clear();
        rb->rt_.index = -1;
    }
    for (Collider2D* c : statics) {
        c->rt_.body = nullptr;
        c->rt_.fixtures.clear();
        c->rt_.world = nullptr;
        c->rt_.index = -1;
    }
    // Orphans have no body or fixtures left, only the link back to the world.
    for (Collider2D* c : orphans) c->rt_.world = nullptr;
    // Waiting joints have no b2Joint yet, but they do hold a world pointer and a pending flag, so
    // both lists get the same treatment.
    for (auto* list : {&joints, &pendingJoints})
        for (Joint2D* j : *list) {
            j->rt_.joint = nullptr;
            j->rt_.world = nullptr;
            j->rt_.pending = false;
        }
    world.SetContactListener(nullptr);
    world.SetDestructionListener(nullptr);
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(*this, engine)) {
    // The lambda captures this, so the hook must not outlive the object; the destructor removes it
    // while impl_ still exists.
    impl_->hook = engine.AddHook(Phase::FixedStep, 0, [this](float dt) { Step(dt); });
}

PhysicsWorld::~PhysicsWorld() { impl_->engine.RemoveHook(impl_->hook); }

PhysicsWorld& PhysicsWorld::Current() { return Engine::Current().System<PhysicsWorld>(); }

Vec2 PhysicsWorld::gravity() const { return FromB2(impl_->world.GetGravity()); }
// Box2D does not integrate sleeping bodies, so without the wake-up a resting body would ignore the
// new gravity until something touched it.
void PhysicsWorld::SetGravity(Vec2 g) {
    impl_->world.SetGravity(ToB2(g));
    for (b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}
bool PhysicsWorld::locked() const { return impl_->world.IsLocked(); }
// Counts rigidbodies plus the static bodies made for colliders without one. The ground body is in
// neither list.
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size() + impl_->statics.size(); }
// Joints still waiting for a body are not included.
size_t PhysicsWorld::jointCount() const { return impl_->joints.size(); }
b2World& PhysicsWorld::b2world() { return impl_->world; }
size_t PhysicsWorld::contactCount() const { return static_cast<size_t>(impl_->world.GetContactCount()); }

// ================================================================== layers

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    // Checked before the shifts and array accesses below, which are only valid for 0..31.
    if (a < 0 || a >= Layers::Count || b < 0 || b >= Layers::Count) {
        Log::Error("IgnoreLayerCollision: layers must be 0..31 (got {} and {})", a, b);
        return;
    }
    auto& m = impl_->matrix;
    // Both rows are changed so the matrix stays symmetric: ignoring layers 2 and 5 clears bit 5 of
    // row 2 and bit 2 of row 5. Filtered() reads just one row and relies on this.
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    // Contacts that already exist keep their old filter result until they are flagged for a new
    // check.
    impl_->RefilterAll();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    // An invalid layer reads as not ignored, whereas GetLayerCollisionMask answers 0 for it, which
    // means it collides with nothing.
    if (a < 0 || a >= Layers::Count || b < 0 || b >= Layers::Count) return false;
    return (impl_->matrix[a] & (1u << b)) == 0;
}

uint32_t PhysicsWorld::GetLayerCollisionMask(int layer) const {
    return layer >= 0 && layer < Layers::Count ? impl_->matrix[layer] : 0;
}

namespace {
uint32_t EnsureId(PhysicsWorld::Impl& w, Collider2D& c) {
    // Id 0 means none given yet. Ids are handed out on first need, so a pair can be ignored before
    // either collider has been attached.
    if (c.rt_.id == 0) c.rt_.id = w.nextColliderId++;
    return c.rt_.id;
}
}  // namespace

void PhysicsWorld::IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore) {
    uint64_t key = PairKey(EnsureId(*impl_, a), EnsureId(*impl_, b));
    auto& v = impl_->ignoredPairs;
    // ignoredPairs is kept sorted and free of duplicates, because Filtered() and
    // GetIgnoreCollision search it by bisection. Inserting at the lower bound preserves the order,
    // and repeating a call changes nothing.
    auto it = std::lower_bound(v.begin(), v.end(), key);
    bool present = it != v.end() && *it == key;
    if (ignore && !present) v.insert(it, key);
    if (!ignore && present) v.erase(it);
    for (b2Fixture* f : a.rt_.fixtures) f->Refilter();
    for (b2Fixture* f : b.rt_.fixtures) f->Refilter();
}

bool PhysicsWorld::GetIgnoreCollision(const Collider2D& a, const Collider2D& b) const {
    // A collider without an id cannot be part of a stored pair.
    if (a.rt_.id == 0 || b.rt_.id == 0) return false;
    return std::binary_search(impl_->ignoredPairs.begin(), impl_->ignoredPairs.end(),
                              PairKey(a.rt_.id, b.rt_.id));
}

b2Filter PhysicsWorld::Impl::FilterFor(const Collider2D& c) const {
    // Box2D's category bits are 16 wide and we have 32 layers: the layer test is
    // done in Filtered() against the matrix; Box2D keeps only the group.
    b2Filter f;
    f.categoryBits = 0xFFFF;
    f.maskBits = 0xFFFF;
    int group = c.rt_.rigidbody ? c.rt_.rigidbody->ignoreCollisionGroup() : 0;
    // Any nonzero group becomes negative, which in Box2D means that members never collide with
    // each other; 5 and -5 both give -5. The cap keeps the value within int16_t, so all groups
    // from 32767 up share one index.
    f.groupIndex = static_cast<int16_t>(group != 0 ? -std::min(std::abs(group), 32767) : 0);
    return f;
}

bool PhysicsWorld::Impl::Filtered(const b2Fixture* fa, const b2Fixture* fb) const {
    const b2Filter& a = fa->GetFilterData();
    const b2Filter& b = fb->GetFilterData();
    // True means the pair must not collide. A shared nonzero group decides alone, ahead of the
    // layer matrix and the ignored pairs, as in Box2D's own rule.
    if (a.groupIndex != 0 && a.groupIndex == b.groupIndex) return a.groupIndex < 0;
    const Collider2D* ca = ColliderOf(fa);
    const Collider2D* cb = ColliderOf(fb);
    // Uses the layer that BuildFixtures copied into rt_, not the object's current one.
    if ((matrix[ca->rt_.layer] & (1u << cb->rt_.layer)) == 0) return true;
    if (!ignoredPairs.empty() &&
        std::binary_search(ignoredPairs.begin(), ignoredPairs.end(), PairKey(ca->rt_.id, cb->rt_.id)))
        return true;
    return false;
}

void PhysicsWorld::Impl::RefilterAll() {
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

// ======================================================= bodies & colliders

Affine2 PhysicsWorld::Impl::ComputeToBody(const Collider2D& c, const WorldPose* bodyPose,
                                          const WorldPose* ownPose) const {
    // The result maps the collider's local points into the body's frame, which has position and
    // rotation but no scale, so scale has to be baked into the shapes. Callers that already have a
    // pose pass it in to save working it out again.
    WorldPose own = ownPose ? *ownPose : PoseOf(c.transform());
    if (!c.rt_.rigidbody || c.rt_.onBodyObject) {
        // Same frame as the body: keep only scale, shear and mirroring.
        if (own.conformal) return {own.scale.x, 0, 0, own.scale.y, 0, 0};
        // Undoing only the rotation leaves scale and shear in the matrix. The translation is
        // dropped because the body sits at this object's own position.
        Affine2 r = detail::RigidInverse({0, 0}, own.rot) * own.m;
        r.tx = r.ty = 0;
        return r;
    }
    WorldPose body = bodyPose ? *bodyPose : PoseOf(c.rt_.rigidbody->transform());
    // With the body at (10, 0), and the collider at (12, 0) with scale 2, neither rotated, local
    // point (1, 0) is (14, 0) in the world and (4, 0) in the body's frame.
    return detail::RigidInverse(body.pos(), body.rot) * own.m;
}

// Needs rt_.body, rt_.rigidbody and rt_.toBody to be set already. Fixtures are appended, so old
// ones must have been destroyed first. Adding fixtures with density makes Box2D recompute the
// body's mass, which is why callers run ApplyMass afterwards.
void PhysicsWorld::Impl::BuildFixtures(Collider2D& c) {
    if (c.rt_.rigidbody) c.rt_.rigidbody->rt_.shapesKnown = false;
    detail::ShapeSink sink(c.rt_.toBody);
    c.BuildShapes(sink);
    b2FixtureDef def;
    def.friction = c.friction();
    def.restitution = c.bounciness();
    def.density = c.density();
    def.isSensor = c.isTrigger();
    def.filter = FilterFor(c);
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.rt_.layer = std::clamp(c.gameObject()->layer, 0, Layers::Count - 1);
    for (auto& item : sink.items) {
        def.shape = &item.shape();
        // CreateFixture clones the shape, so the sink may go out of scope afterwards.
        c.rt_.fixtures.push_back(c.rt_.body->CreateFixture(&def));
    }
}

void PhysicsWorld::Impl::DestroyFixtures(Collider2D& c) {
    // Without a body there is nothing left in Box2D to destroy, only stale pointers to drop.
    if (!c.rt_.body) {
        c.rt_.fixtures.clear();
        return;
    }
    // Destroying reports EndContact; the collider must still list its fixtures then.
    for (b2Fixture* f : c.rt_.fixtures) c.rt_.body->DestroyFixture(f);
    c.rt_.fixtures.clear();
}

void PhysicsWorld::Impl::RebuildCollider(Collider2D& c) {
    // A collider without a body gets up-to-date fixtures when it is attached, so there is nothing
    // to do now.
    if (!c.rt_.body) return;
    DestroyFixtures(c);
    BuildFixtures(c);
    if (c.rt_.rigidbody) ApplyMass(*c.rt_.rigidbody);
}

// The links to the body come first, then toBody, which depends on them, then the fixtures, which
// are built through toBody. The collider must not be attached already, since its previous list
// entry would stay behind.
void PhysicsWorld::Impl::AttachCollider(Collider2D& c) {
    EnsureId(*this, c);
    c.rt_.world = &self;
    Rigidbody2D* rb = NearestBody(c.gameObject());
    if (rb) {
        c.rt_.rigidbody = rb;
        c.rt_.body = rb->rt_.body;
        c.rt_.onBodyObject = rb->gameObject() == c.gameObject();
        c.rt_.index = static_cast<int32_t>(rb->rt_.colliders.size());
        rb->rt_.colliders.push_back(&c);
        c.rt_.toBody = ComputeToBody(c, nullptr, nullptr);
        c.rt_.checkedStamp = 0;
        c.rt_.checkedByScale = false;
        BuildFixtures(c);
        ApplyMass(*rb);
        return;
    }
    WorldPose p = PoseOf(c.transform());
    b2BodyDef def;
    // This body carries no user data; the way back to the collider is through its fixtures.
    def.type = b2_staticBody;
    def.position = ToB2(p.pos());
    def.angle = p.rot * kDeg2Rad;
    c.rt_.rigidbody = nullptr;
    c.rt_.onBodyObject = false;
    c.rt_.body = world.CreateBody(&def);
    c.rt_.index = static_cast<int32_t>(statics.size());
    statics.push_back(&c);
    c.rt_.toBody = ComputeToBody(c, nullptr, &p);
    c.rt_.checkedStamp = 0;
    c.rt_.checkedByScale = false;
    BuildFixtures(c);
}

// With orphan set, the collider is queued to be attached again by FlushOrphans; otherwise it is
// simply let go. One that has no body is at most taken out of the queue.
void PhysicsWorld::Impl::DetachCollider(Collider2D& c, bool orphan) {
    if (!c.rt_.body) {
        if (!orphan) RemoveOrphan(c);
        return;
    }
    DestroyFixtures(c);
    if (Rigidbody2D* rb = c.rt_.rigidbody) {
        rb->rt_.shapesKnown = false;
        auto& list = rb->rt_.colliders;
        int32_t i = c.rt_.index;
        if (i >= 0 && i < static_cast<int32_t>(list.size()) && list[i] == &c) {
            // Removal by swapping with the last entry: taking A out of [A, B, C] gives [C, B], and
            // C's index becomes 0. If the collider is itself last, it is written onto itself, and
            // its index is reset to -1 further down.
            list[i] = list.back();
            list[i]->rt_.index = i;
            list.pop_back();
        }
        if (rb->rt_.body) ApplyMass(*rb);
    } else {
        int32_t i = c.rt_.index;
        if (i >= 0 && i < static_cast<int32_t>(statics.size()) && statics[i] == &c) {
            statics[i] = statics.back();
            statics[i]->rt_.index = i;
            statics.pop_back();
        }
        world.DestroyBody(c.rt_.body);
    }
    c.rt_.body = nullptr;
    c.rt_.rigidbody = nullptr;
    c.rt_.index = -1;
    if (orphan) orphans.push_back(&c);
}

void PhysicsWorld::Impl::RemoveOrphan(Collider2D& c) { std::erase(orphans, &c); }

// Run after any change to fixtures, body type or mass settings. It starts from the mass Box2D
// derives from the densities and, unless auto mass is on, replaces it with the component's own
// value, at least 0.0001.
void PhysicsWorld::Impl::ApplyMass(Rigidbody2D& rb) {
    b2Body* b = rb.rt_.body;
    if (!b || b->GetType() != b2_dynamicBody) return;
    b->ResetMassData();
    if (rb.useAutoMass()) return;
    b2MassData md;
    b->GetMassData(&md);
    float want = std::max(rb.mass(), 1e-4f);
    bool hasArea = false;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        if (f->GetDensity() > 0) hasArea = true;
    if (hasArea && md.mass > 0) {
        // Keep the shape's distribution, scale to the wanted mass (inertia about the origin scales alike).
        md.I *= want / md.mass;
    } else {
        // With no shape to spread the mass over, it sits at the origin. Box2D takes zero inertia
        // to mean that torques do not turn the body.
        md.center = b2Vec2(0, 0);
        md.I = 0;
    }
    md.mass = want;
    b->SetMassData(&md);
}

void PhysicsWorld::Impl::CreateBody(Rigidbody2D& rb) {
    rb.rt_.world = &self;
    WorldPose p = PoseOf(rb.transform());
    b2BodyDef def;
    def.type = ToB2(rb.bodyType());
    def.position = ToB2(p.pos());
    def.angle = p.rot * kDeg2Rad;
    Vec2 v = rb.velocity();
    float w = rb.angularVelocity();
    if (rb.bodyType() != RigidbodyType2D::Static) {
        def.linearVelocity = ToB2(v);
        def.angularVelocity = w * kDeg2Rad;
    }
    def.linearDamping = rb.drag();
    def.angularDamping = rb.angularDrag();
    def.fixedRotation = rb.fixedRotation();
    def.bullet = rb.collisionDetectionMode() == CollisionDetectionMode2D::Continuous;
    def.gravityScale = rb.gravityScale();
    def.enabled = rb.simulated();
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    // The body pointer must be set before the collider loop below, because NearestBody only
    // accepts rigidbodies with a live body.
    rb.rt_.body = world.CreateBody(&def);
    rb.rt_.go = rb.gameObject();
    rb.rt_.continuous = rb.collisionDetectionMode() == CollisionDetectionMode2D::Continuous;
    rb.rt_.userVelocity = v;
    // Kept in radians per second, as Box2D uses, while the component works in degrees.
    rb.rt_.userAngularVelocity = w * kDeg2Rad;
    rb.rt_.lastPos = p.pos();
    rb.rt_.lastRot = p.rot;
    rb.rt_.depth = p.depth;
    rb.rt_.index = static_cast<int32_t>(bodies.size());
    bodies.push_back(&rb);
    bodiesSorted = false;

    // Colliders below that now belong to this body move over to it.
    for (Collider2D* c : rb.gameObject()->GetComponentsInChildren<Collider2D>()) {
        if (!c->rt_.live || c->rt_.rigidbody == &rb) continue;
        // A collider with a closer body between it and this one stays with that body.
        if (NearestBody(c->gameObject()) != &rb) continue;
        DetachCollider(*c, false);
        RemoveOrphan(*c);
        AttachCollider(*c);
    }
    // Attaching a collider already applies the mass; this call covers a body that gained none in
    // the loop.
    ApplyMass(rb);
    // The new body may be the one a waiting joint lacked.
    RetryPendingJoints();
}

void PhysicsWorld::Impl::DestroyBody(Rigidbody2D& rb) {
    if (!rb.rt_.body) return;
    // The list is taken over first, so the rigidbody no longer refers to colliders that are being
    // cut loose. Their fixtures go while the body still exists, since DestroyFixtures needs it.
    std::vector<Collider2D*> cols = std::move(rb.rt_.colliders);
    rb.rt_.colliders.clear();
    for (Collider2D* c : cols) {
        DestroyFixtures(*c);
        c->rt_.body = nullptr;
        c->rt_.rigidbody = nullptr;
        c->rt_.index = -1;
        // Re-homed (to a body above, or static) before the next step unless its own OnDisable
        // comes first, as it does when the whole object goes away.
        if (c->rt_.live) orphans.push_back(c);
    }
    world.DestroyBody(rb.rt_.body);  // says goodbye to its joints
    rb.rt_.body = nullptr;
    int32_t i = rb.rt_.index;
    if (i >= 0 && i < static_cast<int32_t>(bodies.size()) && bodies[i] == &rb) {
        bodies[i] = bodies.back();
        bodies[i]->rt_.index = i;
        bodies.pop_back();
        bodiesSorted = false;
    }
    rb.rt_.index = -1;
}

void PhysicsWorld::Impl::FlushOrphans() {
    if (orphans.empty()) return;
    // Works on its own copy, so the queue is empty and usable while colliders are attached. A
    // collider queued twice is attached once, because the second time it already has a body.
    std::vector<Collider2D*> list = std::move(orphans);
    orphans.clear();
    for (Collider2D* c : list)
        if (c->rt_.live && !c->rt_.body) AttachCollider(*c);
}

void PhysicsWorld::Impl::SyncBodyType(Rigidbody2D& rb) {
    b2Body* b = rb.rt_.body;
    if (!b) return;
    b2BodyType want = ToB2(rb.bodyType());
    if (b->GetType() == want) return;
    // The transform may have moved since the last step (animation runs after physics).
    WorldPose p = PoseOf(rb.transform());
    b->SetTransform(ToB2(p.pos()), p.rot * kDeg2Rad);
    rb.rt_.lastPos = p.pos();
    rb.rt_.lastRot = p.rot;
    // Read before SetType, which zeroes the velocity when a body becomes static.
    b2Vec2 v = b->GetLinearVelocity();
    float w = b->GetAngularVelocity();
    // For a driven or kinematic body the velocity held by Box2D is passed over in favour of the
    // one stored in userVelocity.
    if (rb.rt_.driven || b->GetType() == b2_kinematicBody) {
        v = ToB2(rb.rt_.userVelocity);
        w = rb.rt_.userAngularVelocity;
    }
    rb.rt_.driven = false;
    b->SetType(want);
    if (want != b2_staticBody) {
        b->SetLinearVelocity(v);
        b->SetAngularVelocity(w);
    }
    rb.rt_.userVelocity = want == b2_staticBody ? Vec2{} : FromB2(v);
    rb.rt_.userAngularVelocity = want == b2_staticBody ? 0 : w;
    // SetType recomputes the mass from the densities, so the component's own mass has to be put
    // back.
    ApplyMass(rb);
    b->SetAwake(true);
}

// ================================================================== joints

bool PhysicsWorld::Impl::TryCreateJoint(Joint2D& j) {
    // Returns true when there is nothing left to wait for, which includes joints that can never be
    // made, and false when a needed body does not exist yet. RetryPendingJoints drops a joint on
    // true, so true does not promise that rt_.joint is set.
    if (j.rt_.joint) return true;
    j.rt_.world = &self;
    Rigidbody2D* own = j.attachedRigidbody();
    if (!own || !own->rt_.body) return false;
    Rigidbody2D* other = j.connectedBody();
    if (j.connectedBodyGiven() && !other)
        return true;  // its body is gone: stays detached, nothing to wait for
    if (other && !other->rt_.body) return false;
    if (other == own) {
        Log::Error("Joint on '{}' is connected to its own body", j.gameObject()->name);
        return true;
    }
    b2Body* bodyA = other ? other->rt_.body : ground;
    b2Body* bodyB = own->rt_.body;
    auto* aj = dynamic_cast<AnchoredJoint2D*>(&j);
    WorldPose ownPose = PoseOf(own->transform());
    WorldPose jointPose = PoseOf(j.transform());
    Vec2 anchorWorld = jointPose.m.Apply(aj ? aj->anchor() : Vec2{});
    // Box2D bodies have no scale, so anchors are taken through world space. For a joint on the
    // body's own object at (5, 0) with scale 2 and no rotation, anchor (1, 0) is (7, 0) in the
    // world and (2, 0) on the body.
    Vec2 localB = detail::RigidInverse(ownPose.pos(), ownPose.rot).Apply(anchorWorld);
    Vec2 localA;
    float angleA = 0;
    if (other) {
        WorldPose op = PoseOf(other->transform());
        angleA = op.rot;
        // With auto-configuration both ends meet at the joint's anchor, and the point is written
        // back in the other object's scaled local space. Otherwise the connected anchor given by
        // the user is read in that same space.
        Vec2 connWorld = anchorWorld;
        if (aj && !aj->autoConfigureConnectedAnchor())
            connWorld = op.m.Apply(aj->connectedAnchor());
        else if (aj)
            aj->SetConnectedAnchor(op.m.Inverse().Apply(anchorWorld));
        localA = detail::RigidInverse(op.pos(), op.rot).Apply(connWorld);
    } else {
        // The other end is the ground body, so the connected anchor is a plain world position.
        localA = anchorWorld;
        if (aj && !aj->autoConfigureConnectedAnchor())
            localA = aj->connectedAnchor();
        else if (aj)
            aj->SetConnectedAnchor(anchorWorld);
    }
    // Makes the current pose the joint's zero angle. With this body at 90 degrees and the other at
    // 30, the reference is 60, and hinge limits count from there.
    float reference = (ownPose.rot - angleA) * kDeg2Rad;

    b2Joint* made = nullptr;
    if (auto* h = dynamic_cast<HingeJoint2D*>(&j)) {
        b2RevoluteJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.localAnchorA = ToB2(localA);
        def.localAnchorB = ToB2(localB);
        def.referenceAngle = reference;
        def.collideConnected = j.enableCollision();
        def.enableLimit = h->useLimits();
        auto lim = h->limits();
        // Box2D expects lower <= upper, so limits entered as 30 and -10 are used as -10 to 30.
        def.lowerAngle = std::min(lim.min, lim.max) * kDeg2Rad;
        def.upperAngle = std::max(lim.min, lim.max) * kDeg2Rad;
        def.enableMotor = h->useMotor();
        def.motorSpeed = h->motor().motorSpeed * kDeg2Rad;
        def.maxMotorTorque = h->motor().maxMotorTorque;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&j);
        made = world.CreateJoint(&def);
    } else if (auto* f = dynamic_cast<FixedJoint2D*>(&j)) {
        b2WeldJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.localAnchorA = ToB2(localA);
        def.localAnchorB = ToB2(localB);
        def.referenceAngle = reference;
        def.collideConnected = j.enableCollision();
        // At frequency 0 the stiffness stays 0, which Box2D treats as a fully rigid weld.
        if (f->frequency() > 0)
            b2AngularStiffness(def.stiffness, def.damping, f->frequency(), f->dampingRatio(), bodyA, bodyB);
        def.userData.pointer = reinterpret_cast<uintptr_t>(&j);
        made = world.CreateJoint(&def);
    } else {
        Log::Error("Joint2D of type {} is not supported", j.TypeName());
        return true;
    }
    j.rt_.joint = made;
    joints.push_back(&j);
    return true;
}

void PhysicsWorld::Impl::DestroyJoint(Joint2D& j) {
    // A waiting joint has no b2Joint, so it must leave the queue before the early return below.
    std::erase(pendingJoints, &j);
    j.rt_.pending = false;
    if (!j.rt_.joint) return;
    // Box2D does not call SayGoodbye for a joint destroyed explicitly, so the pointer and the list
    // entry are cleared here.
    world.DestroyJoint(j.rt_.joint);
    j.rt_.joint = nullptr;
    std::erase(joints, &j);
}

void PhysicsWorld::Impl::RetryPendingJoints() {
    for (size_t i = 0; i < pendingJoints.size();) {
        Joint2D* j = pendingJoints[i];
        if (TryCreateJoint(*j)) {
            j->rt_.pending = false;
            // Erasing shifts the next joint into slot i, so i only advances when a joint stays in
            // the queue.
            pendingJoints.erase(pendingJoints.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

// Called by Box2D for each joint it destroys along with a body. Box2D frees the joint itself right
// afterwards, so this only drops the pointer to it and must not destroy it again.
void PhysicsWorld::Impl::SayGoodbye(b2Joint* joint) {
    auto* j = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer);
    if (!j) return;
    j->rt_.joint = nullptr;
    std::erase(joints, j);
    // One of its bodies went away; it comes back with the body if it is still enabled.
    if (j->isActiveAndEnabled() && !j->rt_.pending) {
        j->rt_.pending = true;
        pendingJoints.push_back(j);
    }
}

}  // namespace qm
