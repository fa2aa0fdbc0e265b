// The fixed step: transforms into bodies, Box2D, bodies back into transforms,
// then the contact callbacks of the step.
#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/detail/Box2DBridge.h"

namespace qm {

using detail::FromB2;
using detail::PoseOf;
using detail::ToB2;
using detail::WorldPose;

namespace {
constexpr float kPosTolerance = 1e-4f;
constexpr float kRotTolerance = 1e-3f;
constexpr float kShapeTolerance = 1e-4f;

bool PoseMoved(Vec2 a, float rotA, Vec2 b, float rotB) {
    return std::fabs(a.x - b.x) > kPosTolerance || std::fabs(a.y - b.y) > kPosTolerance ||
           std::fabs(detail::Wrap180(rotA - rotB)) > kRotTolerance;
}

bool SameShapeMap(const Affine2& x, const Affine2& y) {
    return std::fabs(x.a - y.a) < kShapeTolerance && std::fabs(x.b - y.b) < kShapeTolerance &&
           std::fabs(x.c - y.c) < kShapeTolerance && std::fabs(x.d - y.d) < kShapeTolerance &&
           std::fabs(x.tx - y.tx) < kShapeTolerance && std::fabs(x.ty - y.ty) < kShapeTolerance;
}

Affine2 LinearInBodyFrame(const WorldPose& p) {
    if (p.conformal) return {p.scale.x, 0, 0, p.scale.y, 0, 0};
    Affine2 r = detail::RigidInverse({0, 0}, p.rot) * p.m;
    r.tx = r.ty = 0;
    return r;
}

Rigidbody2D* NearestLiveBody(GameObject* go) {
    for (GameObject* g = go; g; g = g->transform().parent() ? g->transform().parent()->gameObject() : nullptr)
        for (auto& c : g->components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->rt_.body) return rb;
    return nullptr;
}

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

bool HasSolidFixture(const b2Body& b) {
    for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext())
        if (!f->IsSensor()) return true;
    return false;
}

int ClampLayer(int l) { return std::clamp(l, 0, Layers::Count - 1); }
}  // namespace

namespace {
bool g_box2dProfiling = false;
PhysicsWorld::Box2DStepObserver g_box2dObserver = nullptr;
}  // namespace

void PhysicsWorld::SetBox2DProfiling(bool on) { g_box2dProfiling = on; }
bool PhysicsWorld::box2DProfiling() { return g_box2dProfiling; }
void PhysicsWorld::SetBox2DStepObserver(Box2DStepObserver observer) { g_box2dObserver = observer; }

void PhysicsWorld::Step(float dt) {
    if (dt <= 0) return;
    Impl& w = *impl_;
    w.lastDt = dt;
    w.PreStep(dt);
    // Box2D's time-of-impact pass is world-wide: on, it sweeps every dynamic body against every
    // static and kinematic one, whatever its mode. Discrete bodies are meant to get none of it,
    // so the pass runs only in steps where a solid dynamic body asked for continuous detection
    // (triggers are swept by the engine itself, and Box2D's pass skips them).
    w.world.SetContinuousPhysics(w.continuousBodies > 0);
    w.stepping = true;
    if (g_box2dObserver) g_box2dObserver(w.world, false);
    w.world.Step(dt, velocityIterations, positionIterations);
    if (g_box2dObserver) g_box2dObserver(w.world, true);
    w.stepping = false;
    w.PostStep(dt);
    w.Deliver();
}

// ----------------------------------------------------------- before the step

namespace {
uint64_t ScaleBits(Vec2 s) {
    uint64_t u;
    static_assert(sizeof u == sizeof s);
    std::memcpy(&u, &s, sizeof u);
    return u;
}
}  // namespace

namespace {
// The usual case in one test: every collider as the last step left it.
bool ShapesCurrent(const Rigidbody2D& rb, const WorldPose& pose, int bodyLayer) {
    const auto& rt = rb.rt_;
    return rt.shapesKnown && pose.conformal && rt.shapesScale == ScaleBits(pose.scale) &&
           rt.shapesLayer == bodyLayer;
}

// A body's own level as PoseOf composes it, but for the linear part of the matrix (its turn's
// cosine and sine), which only children and a rebuild of the shapes read.
void PlaceBelow(const WorldPose* parent, const Transform& t, WorldPose& out) {
    const Vec2 s{t.localScale.x, t.localScale.y};
    if (!parent) {
        out.m.tx = t.localPosition.x;
        out.m.ty = t.localPosition.y;
        out.rot = t.localRotation;
        out.depth = 0;
        out.scale = s;
        out.conformal = std::fabs(s.x) == std::fabs(s.y);
    } else {
        const WorldPose& w = *parent;
        const Vec2 p = w.m.Apply({t.localPosition.x, t.localPosition.y});
        out.m.tx = p.x;
        out.m.ty = p.y;
        const bool mirrored = w.m.a * w.m.d - w.m.b * w.m.c < 0;
        out.rot = w.rot + (mirrored ? -t.localRotation : t.localRotation);
        out.depth = w.depth + 1;
        out.scale = {w.scale.x * s.x, w.scale.y * s.y};
        out.conformal = w.conformal && std::fabs(s.x) == std::fabs(s.y);
    }
    out.stamp = 0;
}
}  // namespace

void PhysicsWorld::Impl::CheckColliders(Rigidbody2D& rb, const WorldPose& pose, bool gather) {
    auto& rt = rb.rt_;
    auto& list = rt.colliders;
    const int bodyLayer = ClampLayer(rb.gameObject()->layer);
    if (ShapesCurrent(rb, pose, bodyLayer)) {
        if (gather && rt.shapesHaveTrigger)
            for (Collider2D* c : list)
                if (c->isTrigger()) stepTriggers.push_back(c);
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        Collider2D& c = *list[i];
        auto& crt = c.rt_;
        int layer = ClampLayer(c.gameObject()->layer);
        if (layer != crt.layer) {
            crt.layer = layer;
            for (b2Fixture* f : crt.fixtures) f->Refilter();
        }
        bool current;
        Affine2 toBody;
        if (crt.onBodyObject) {
            // In an evenly scaled frame only the scale reaches the shapes, not a turn or a move.
            if (pose.conformal) {
                const uint64_t key = ScaleBits(pose.scale);
                current = crt.checkedByScale && crt.checkedScale == key;
                crt.checkedByScale = true;
                crt.checkedScale = key;
            } else {
                current = !crt.checkedByScale && crt.checkedStamp != 0 && crt.checkedStamp == pose.stamp;
                crt.checkedByScale = false;
                crt.checkedStamp = pose.stamp;
            }
            if (!current) toBody = LinearInBodyFrame(pose);
        } else {
            // The body is above the collider: an unchanged chain keeps both its home and its shapes.
            const WorldPose& own = stepPoses.Get(c.transform());
            current = crt.checkedStamp != 0 && crt.checkedStamp == own.stamp;
            if (!current) {
                // A collider below the body may have been moved under another parent.
                if (NearestLiveBody(c.gameObject()) != &rb) {
                    DetachCollider(c, true);  // swaps the last collider into slot i
                    --i;
                    continue;
                }
                crt.checkedStamp = own.stamp;
                toBody = detail::RigidInverse(pose.pos(), pose.rot) * own.m;
            }
        }
        if (!current && !SameShapeMap(toBody, crt.toBody)) {
            crt.toBody = toBody;
            RebuildCollider(c);
        }
        // Triggers that Box2D does not pair itself are gathered on the way, for after the step.
        if (gather && c.isTrigger()) stepTriggers.push_back(&c);
    }
    bool known = pose.conformal;
    bool trigger = false;
    for (const Collider2D* c : list) {
        known = known && c->rt_.onBodyObject;
        trigger = trigger || c->isTrigger();
    }
    rt.shapesKnown = known;  // the loop above rebuilt what it had to, which clears it again
    rt.shapesHaveTrigger = trigger;
    rt.shapesLayer = bodyLayer;
    rt.shapesScale = ScaleBits(pose.scale);
}

void PhysicsWorld::Impl::CheckStatic(Collider2D& c) {
    const WorldPose& p = stepPoses.Get(c.transform());
    // Nothing on its chain changed since the last look: no new parent, no move, no new scale.
    const bool same = c.rt_.checkedStamp != 0 && c.rt_.checkedStamp == p.stamp;
    if (!same && NearestLiveBody(c.gameObject())) {
        DetachCollider(c, true);
        return;
    }
    int layer = ClampLayer(c.gameObject()->layer);
    if (layer != c.rt_.layer) {
        c.rt_.layer = layer;
        for (b2Fixture* f : c.rt_.fixtures) f->Refilter();
    }
    if (same) return;
    c.rt_.checkedStamp = p.stamp;
    b2Body* b = c.rt_.body;
    if (PoseMoved(p.pos(), p.rot, FromB2(b->GetPosition()), b->GetAngle() * kRad2Deg)) {
        b->SetTransform(ToB2(p.pos()), p.rot * kDeg2Rad);
        // Box2D leaves sleeping bodies resting on a moved static body in mid-air.
        for (b2ContactEdge* e = b->GetContactList(); e; e = e->next) e->other->SetAwake(true);
    }
    Affine2 toBody = LinearInBodyFrame(p);
    if (!SameShapeMap(toBody, c.rt_.toBody)) {
        c.rt_.toBody = toBody;
        RebuildCollider(c);
    }
}

// Between steps the game runs and pushes the bodies' data out of the cache; each body's
// objects are loaded a few bodies ahead, each as soon as its address can be known: the body's
// runtime, then its object, then its Box2D body and where its parent's pose is told, then that pose.
inline __attribute__((always_inline)) void PhysicsWorld::Impl::PrefetchBodies(size_t i) {
    const size_t n = bodies.size();
    if (i + 6 < n) __builtin_prefetch(&bodies[i + 6]->rt_);
    if (i + 4 < n) {
        const GameObject* go = bodies[i + 4]->rt_.go;
        __builtin_prefetch(&go->layer);
        __builtin_prefetch(&go->transform().localScale);
    }
    if (i + 3 < n) {
        const detail::BodyRuntime& rt = bodies[i + 3]->rt_;
        __builtin_prefetch(rt.body);
        __builtin_prefetch(reinterpret_cast<const char*>(rt.body) + 64);
        stepPoses.PrefetchParentSlot(rt.go->transform());
    }
    if (i + 2 < n) stepPoses.PrefetchParentEntry(bodies[i + 2]->rt_.go->transform());
}

void PhysicsWorld::Impl::PreStep(float dt) {
    FlushOrphans();
    RetryPendingJoints();
    // Nothing below moves a transform, so each one's pose is checked once.
    stepPoses.Begin();
    continuousBodies = 0;
    stepTriggers.clear();
    stepContinuous.clear();

    WorldPose placed;  // a body's place while its shapes hold (the linear part is never read)
    for (size_t i = 0; i < bodies.size(); ++i) {
        PrefetchBodies(i);
        Rigidbody2D& rb = *bodies[i];
        auto& rt = rb.rt_;
        b2Body* b = rt.body;
        // While its shapes hold, a body needs only its place: its own level is composed in full
        // only when a child asks for it.
        const Transform& t = rt.go->transform();
        const int bodyLayer = ClampLayer(rt.go->layer);
        const Transform* parent = t.parent();
        PlaceBelow(parent ? &stepPoses.Get(*parent) : nullptr, t, placed);
        const bool placedOnly = placed.depth < detail::kMaxPoseChain && ShapesCurrent(rb, placed, bodyLayer);
        const WorldPose& pose = placedOnly ? placed : stepPoses.Get(t);
        if (rt.depth != pose.depth) {
            rt.depth = pose.depth;
            bodiesSorted = false;
        }
        const bool enabled = b->IsEnabled();
        const b2BodyType type = b->GetType();
        const bool gather = enabled && type != b2_dynamicBody;
        if (placedOnly) {
            if (gather && rt.shapesHaveTrigger)
                for (Collider2D* c : rt.colliders)
                    if (c->isTrigger()) stepTriggers.push_back(c);
        } else {
            CheckColliders(rb, pose, gather);
        }

        Vec2 pos = pose.pos();
        bool moved = PoseMoved(pos, pose.rot, rt.lastPos, rt.lastRot);
        if (moved) {
            rt.lastPos = pos;
            rt.lastRot = pose.rot;
        }
        const bool hasMove = rt.hasMovePos || rt.hasMoveRot;

        if (!enabled || type == b2_staticBody) {
            rt.hasMovePos = rt.hasMoveRot = false;
            if (moved) b->SetTransform(ToB2(pos), pose.rot * kDeg2Rad);
            continue;
        }
        Vec2 movePos{};
        float moveRot = 0;
        if (hasMove) {
            movePos = rt.hasMovePos ? rt.movePos : FromB2(b->GetPosition());
            moveRot = rt.hasMoveRot ? rt.moveRot : b->GetAngle() * kRad2Deg;
            rt.hasMovePos = rt.hasMoveRot = false;
        }
        if (type == b2_dynamicBody) {
            if (b->IsBullet() && HasSolidFixture(*b)) ++continuousBodies;
            // Someone moved the transform of a simulated body: it is placed there.
            if (moved) {
                b->SetTransform(ToB2(pos), pose.rot * kDeg2Rad);
                b->SetAwake(true);
            }
            if (hasMove) {
                b->SetTransform(ToB2(movePos), moveRot * kDeg2Rad);
                b->SetAwake(true);
            }
        } else if (moved || hasMove) {
            Vec2 target = moved ? pos : movePos;
            float targetRot = moved ? pose.rot : moveRot;
            b2Vec2 cur = b->GetPosition();
            float curA = b->GetAngle();
            Vec2 d = target - FromB2(cur);
            float da = detail::Wrap180(targetRot - curA * kRad2Deg) * kDeg2Rad;
            if (d.Length() > self.kinematicTeleportDistance) {
                b->SetTransform(ToB2(target), curA + da);
                b->SetLinearVelocity(b2Vec2(0, 0));
                b->SetAngularVelocity(0);
                b->SetAwake(true);
            } else {
                b->SetLinearVelocity(ToB2(d / dt));
                b->SetAngularVelocity(da / dt);
            }
            // Following the transform: it already holds the pose. MovePosition: write it back after.
            if (moved)
                rt.driven = true;
            else
                rt.restoreVel = true;
        }
        if (rt.continuous) {
            rt.prevPos = FromB2(b->GetPosition());
            rt.prevAngle = b->GetAngle();
            if (type == b2_dynamicBody) stepContinuous.push_back(&rb);
        }
    }

    // Parents write their pose before their children: keep the list in depth order.
    // It is nearly sorted from the last step, so this is close to one pass.
    if (!bodiesSorted) {
        for (size_t i = 1; i < bodies.size(); ++i) {
            Rigidbody2D* x = bodies[i];
            size_t j = i;
            while (j > 0 && bodies[j - 1]->rt_.depth > x->rt_.depth) {
                bodies[j] = bodies[j - 1];
                bodies[j]->rt_.index = static_cast<int32_t>(j);
                --j;
            }
            bodies[j] = x;
            x->rt_.index = static_cast<int32_t>(j);
        }
        bodiesSorted = true;
    }

    for (size_t i = 0; i < statics.size();) {
        Collider2D* c = statics[i];
        CheckStatic(*c);
        if (i < statics.size() && statics[i] == c) ++i;  // else it left the list and another took its slot
    }
    for (Collider2D* c : statics)
        if (c->isTrigger()) stepTriggers.push_back(c);
    // Colliders that found a new home may be triggers the lists above missed.
    stepTriggersValid = orphans.empty();
    FlushOrphans();
}

// ------------------------------------------------------------ after the step

void PhysicsWorld::Impl::PostStep(float dt) {
    // Box2D has just touched every body, and the pass before the step the rest of their data.
    for (size_t i = 0; i < bodies.size(); ++i) {
        Rigidbody2D& rb = *bodies[i];
        auto& rt = rb.rt_;
        b2Body* b = rt.body;
        if (!b->IsEnabled() || b->GetType() == b2_staticBody) continue;
        if (rt.driven) {
            // The transform leads; only the game's own velocity stays on the body.
            rt.driven = false;
            b->SetLinearVelocity(ToB2(rt.userVelocity));
            b->SetAngularVelocity(rt.userAngularVelocity);
            continue;
        }
        bool restored = rt.restoreVel;
        if (restored) {
            rt.restoreVel = false;
            b->SetLinearVelocity(ToB2(rt.userVelocity));
            b->SetAngularVelocity(rt.userAngularVelocity);
        }
        if (!b->IsAwake() && !restored) continue;
        Vec2 pos = FromB2(b->GetPosition());
        float rot = b->GetAngle() * kRad2Deg;
        if (pos == rt.lastPos && std::fabs(detail::Wrap180(rot - rt.lastRot)) < 1e-6f) continue;
        Transform& t = rt.go->transform();
        if (const Transform* parent = t.parent())
            detail::WritePose(t, stepPoses.Get(*parent), pos, rot);
        else
            detail::WritePose(t, pos, rot);
        // Parents come first: a child below finds its parent's new pose.
        stepPoses.Moved(t);
        rt.lastPos = pos;
        rt.lastRot = rot;
    }

    // Joints that took more than they can bear.
    scratchJoints.clear();
    float invDt = 1.0f / dt;
    for (Joint2D* j : joints) {
        if (std::isinf(j->breakForce) && std::isinf(j->breakTorque)) continue;
        float f = j->rt_.joint->GetReactionForce(invDt).Length();
        float t = std::fabs(j->rt_.joint->GetReactionTorque(invDt));
        if (f > j->breakForce || t > j->breakTorque) scratchJoints.push_back(j);
    }
    for (Joint2D* j : scratchJoints) {
        j->broken_ = true;
        j->SetEnabled(false);
    }

    DetectNonDynamicTriggers();
    SweepContinuousTriggers();
}

// --------------------------------------------------------- contact recording

void PhysicsWorld::Impl::Push(EventKind k, Collider2D* a, Collider2D* b) {
    events.push_back(Event{k, Ref<Collider2D>(a), Ref<Collider2D>(b)});
}

void PhysicsWorld::Impl::PushTouch(b2Contact* contact, bool begin) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* ca = ColliderOf(fa);
    Collider2D* cb = ColliderOf(fb);
    if (!ca || !cb) return;
    bool sensor = fa->IsSensor() || fb->IsSensor();
    // A collider made of several fixtures touches once, however many of them touch.
    uint64_t key = PairKey(ca->rt_.id, cb->rt_.id);
    bool multi = ca->rt_.fixtures.size() > 1 || cb->rt_.fixtures.size() > 1;
    if (multi || (!pairCounts.empty() && pairCounts.count(key))) {
        if (begin) {
            if (pairCounts[key]++ > 0) return;
        } else {
            auto it = pairCounts.find(key);
            if (it != pairCounts.end()) {
                if (--it->second > 0) return;
                pairCounts.erase(it);
            }
        }
    }
    if (sensor)
        Push(begin ? EventKind::TriggerEnter : EventKind::TriggerExit, ca, cb);
    else if (begin)
        Push(EventKind::CollisionEnter, ca, cb);
}

// -------------------------------------- triggers Box2D does not pair itself

namespace {
// A point of the polygon (or the other circle's centre) well inside the circle's reach: the shapes
// overlap, and Box2D's distance search would say so too. The margin is far wider than that
// search's rounding, so the answer is the same; anything nearer the edge is left to the search.
// A barrier around a figure holds all its parts, and this spares a search for each every step.
bool SurelyOverlapCircle(const b2CircleShape& circle, const b2Transform& xfCircle, const b2Shape& other,
                         const b2Transform& xfOther) {
    const b2Vec2 c = b2Mul(xfCircle, circle.m_p);
    const float reach = (circle.m_radius + other.m_radius) * (1.0f - 1e-3f) - 1e-4f;
    if (reach <= 0) return false;
    const float reach2 = reach * reach;
    if (other.GetType() == b2Shape::e_circle)
        return b2DistanceSquared(c, b2Mul(xfOther, static_cast<const b2CircleShape&>(other).m_p)) < reach2;
    if (other.GetType() != b2Shape::e_polygon) return false;
    const auto& poly = static_cast<const b2PolygonShape&>(other);
    for (int32 i = 0; i < poly.m_count; ++i)
        if (b2DistanceSquared(c, b2Mul(xfOther, poly.m_vertices[i])) < reach2) return true;
    return false;
}

bool SurelyOverlap(const b2Shape& a, const b2Transform& xa, const b2Shape& b, const b2Transform& xb) {
    if (a.GetType() == b2Shape::e_circle)
        return SurelyOverlapCircle(static_cast<const b2CircleShape&>(a), xa, b, xb);
    if (b.GetType() == b2Shape::e_circle)
        return SurelyOverlapCircle(static_cast<const b2CircleShape&>(b), xb, a, xa);
    return false;
}

struct NonDynamicQuery final : b2QueryCallback {
    PhysicsWorld::Impl* w;
    b2Fixture* self;
    std::vector<PhysicsWorld::Impl::Pair>* out;
    bool ReportFixture(b2Fixture* other) override {
        b2Body* ob = other->GetBody();
        b2Body* sb = self->GetBody();
        if (ob == sb || ob->GetType() == b2_dynamicBody) return true;  // Box2D pairs dynamic bodies itself
        if (ob->GetType() == b2_staticBody && sb->GetType() == b2_staticBody) return true;
        if (w->Filtered(self, other)) return true;
        const b2Shape* ss = self->GetShape();
        const b2Shape* os = other->GetShape();
        if (!SurelyOverlap(*ss, sb->GetTransform(), *os, ob->GetTransform()) &&
            !b2TestOverlap(ss, 0, os, 0, sb->GetTransform(), ob->GetTransform()))
            return true;
        Collider2D* a = ColliderOf(self);
        Collider2D* b = ColliderOf(other);
        if (a == b) return true;
        if (a->rt_.id > b->rt_.id) std::swap(a, b);
        out->push_back({a->rt_.id, b->rt_.id, a, b});
        return true;
    }
};
}  // namespace

void PhysicsWorld::Impl::DetectNonDynamicTriggers() {
    scratchPairs.clear();
    NonDynamicQuery q;
    q.w = this;
    q.out = &scratchPairs;
    auto collect = [&](Collider2D& c) {
        if (!c.isTrigger()) return;
        for (b2Fixture* f : c.rt_.fixtures) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
            q.self = f;
            world.QueryAABB(&q, box);
        }
    };
    if (stepTriggersValid) {
        for (Collider2D* c : stepTriggers) collect(*c);
    } else {
        for (Rigidbody2D* rb : bodies) {
            b2Body* b = rb->rt_.body;
            if (b->GetType() == b2_dynamicBody || !b->IsEnabled()) continue;
            for (Collider2D* c : rb->rt_.colliders) collect(*c);
        }
        for (Collider2D* c : statics) collect(*c);
    }
    if (scratchPairs.empty() && kinematicPairs.empty()) return;

    std::sort(scratchPairs.begin(), scratchPairs.end());
    scratchPairs.erase(std::unique(scratchPairs.begin(), scratchPairs.end()), scratchPairs.end());
    // The same overlaps as the last step, as they mostly are: nothing begins or ends. (Ids are
    // never reused, so a pair found now is between the same live colliders.)
    if (std::equal(kinematicPairs.begin(), kinematicPairs.end(), scratchPairs.begin(), scratchPairs.end(),
                   [](const TrackedPair& t, const Pair& p) { return t.p == p; }))
        return;

    kinematicNext.clear();
    size_t i = 0, j = 0;
    while (i < kinematicPairs.size() || j < scratchPairs.size()) {
        TrackedPair* old = i < kinematicPairs.size() ? &kinematicPairs[i] : nullptr;
        if (old && (!old->ra || !old->rb)) {  // one side was destroyed: forget quietly
            ++i;
            continue;
        }
        const Pair* now = j < scratchPairs.size() ? &scratchPairs[j] : nullptr;
        if (old && (!now || old->p < *now)) {
            Push(EventKind::TriggerExit, old->ra.get(), old->rb.get());
            ++i;
        } else if (now && (!old || *now < old->p)) {
            Push(EventKind::TriggerEnter, now->a, now->b);
            kinematicNext.push_back({*now, Ref<Collider2D>(now->a), Ref<Collider2D>(now->b)});
            ++j;
        } else {
            kinematicNext.push_back(std::move(*old));
            ++i;
            ++j;
        }
    }
    std::swap(kinematicPairs, kinematicNext);
}

// ------------------------------------------ fast triggers that skip a collider

namespace {
struct SweepQuery final : b2QueryCallback {
    PhysicsWorld::Impl* w;
    b2Fixture* self;
    b2Transform xf0, xf1;
    b2Sweep sweep;
    std::vector<PhysicsWorld::Impl::Pair>* out;
    bool ReportFixture(b2Fixture* other) override {
        b2Body* ob = other->GetBody();
        if (ob == self->GetBody() || w->Filtered(self, other)) return true;
        const b2Shape* sa = self->GetShape();
        const b2Shape* sb = other->GetShape();
        const b2Transform& xb = ob->GetTransform();
        // Touching at either end is Box2D's own business.
        if (b2TestOverlap(sa, 0, sb, 0, xf1, xb) || b2TestOverlap(sa, 0, sb, 0, xf0, xb)) return true;
        b2TOIInput in;
        in.proxyA.Set(sa, 0);
        in.proxyB.Set(sb, 0);
        in.sweepA = sweep;
        in.sweepB.localCenter = ob->GetLocalCenter();
        in.sweepB.c0 = in.sweepB.c = ob->GetWorldCenter();
        in.sweepB.a0 = in.sweepB.a = ob->GetAngle();
        in.sweepB.alpha0 = 0;
        in.tMax = 1;
        b2TOIOutput res;
        b2TimeOfImpact(&res, &in);
        if (res.state != b2TOIOutput::e_touching) return true;
        Collider2D* a = ColliderOf(self);
        Collider2D* b = ColliderOf(other);
        out->push_back({a->rt_.id, b->rt_.id, a, b});
        return true;
    }
};
}  // namespace

void PhysicsWorld::Impl::SweepContinuousTriggers() {
    scratchPairs.clear();
    SweepQuery q;
    q.w = this;
    q.out = &scratchPairs;
    for (Rigidbody2D* rb : stepContinuous) {
        b2Body* b = rb->rt_.body;
        if (!b->IsAwake()) continue;
        if (b2DistanceSquared(b->GetPosition(), ToB2(rb->rt_.prevPos)) < b2_linearSlop * b2_linearSlop)
            continue;
        q.xf0.Set(ToB2(rb->rt_.prevPos), rb->rt_.prevAngle);
        q.xf1 = b->GetTransform();
        q.sweep.localCenter = b->GetLocalCenter();
        q.sweep.c0 = b2Mul(q.xf0, q.sweep.localCenter);
        q.sweep.c = b->GetWorldCenter();
        q.sweep.a0 = rb->rt_.prevAngle;
        q.sweep.a = b->GetAngle();
        q.sweep.alpha0 = 0;
        for (Collider2D* c : rb->rt_.colliders) {
            if (!c->isTrigger()) continue;
            for (b2Fixture* f : c->rt_.fixtures) {
                b2AABB a0, a1;
                f->GetShape()->ComputeAABB(&a0, q.xf0, 0);
                f->GetShape()->ComputeAABB(&a1, q.xf1, 0);
                a0.Combine(a1);
                q.self = f;
                world.QueryAABB(&q, a0);
            }
        }
    }
    if (scratchPairs.empty()) return;
    // Crossed within one step: it went in and out again.
    std::stable_sort(scratchPairs.begin(), scratchPairs.end());
    scratchPairs.erase(std::unique(scratchPairs.begin(), scratchPairs.end()), scratchPairs.end());
    for (const Pair& p : scratchPairs) {
        Push(EventKind::TriggerEnter, p.a, p.b);
        Push(EventKind::TriggerExit, p.a, p.b);
    }
}

// ----------------------------------------------------------------- delivery

namespace {
void DeliverTo(Collider2D& self, Collider2D& other, PhysicsWorld::Impl::EventKind k) {
    GameObject* go = self.gameObject();
    if (!go || !go->activeInHierarchy() || go->destroyPending()) return;
    Ref<Collider2D> keep(&other);
    const auto& comps = go->components();
    // Handlers may add components; index afresh each time.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->flags_ & Component::kDestroyed) continue;
        switch (k) {
            case PhysicsWorld::Impl::EventKind::TriggerEnter:
                c->OnTriggerEnter2D(other);
                break;
            case PhysicsWorld::Impl::EventKind::TriggerExit:
                c->OnTriggerExit2D(other);
                break;
            case PhysicsWorld::Impl::EventKind::CollisionEnter:
                c->OnCollisionEnter2D(other);
                break;
        }
        if (!keep || !go->activeInHierarchy() || go->destroyPending()) return;
    }
}
}  // namespace

void PhysicsWorld::Impl::Deliver() {
    // Handlers may cause more events (a disabled collider reports its exits); they go out in this pass.
    for (size_t i = 0; i < events.size(); ++i) {
        Event e = events[i];
        Collider2D* a = e.a.get();
        Collider2D* b = e.b.get();
        if (!a || !b) continue;
        DeliverTo(*a, *b, e.kind);
        a = e.a.get();
        b = e.b.get();
        if (a && b) DeliverTo(*b, *a, e.kind);
    }
    events.clear();
}

}  // namespace qm

// Box2D times every part of every step, and every time-of-impact search inside it, by reading the
// wall clock: a twentieth of a battle's time, for a profile nothing reads but a benchmark. These
// take the place of the library's own (an executable's definitions come first, and a static
// link never pulls in the library's file that holds them) and read the clock only when asked.
// Elsewhere (the browser) the library's own timer reads no clock.
#if defined(__linux__) || defined(__APPLE__)
b2Timer::b2Timer() { Reset(); }

void b2Timer::Reset() {
    if (!qm::g_box2dProfiling) {
        m_start_sec = m_start_usec = 0;
        return;
    }
    timeval t{};
    gettimeofday(&t, nullptr);
    m_start_sec = static_cast<unsigned long long>(t.tv_sec);
    m_start_usec = static_cast<unsigned long long>(t.tv_usec);
}

float b2Timer::GetMilliseconds() const {
    if (!qm::g_box2dProfiling) return 0;
    timeval t{};
    gettimeofday(&t, nullptr);
    const double us = (static_cast<double>(t.tv_sec) - static_cast<double>(m_start_sec)) * 1e6 +
                      (static_cast<double>(t.tv_usec) - static_cast<double>(m_start_usec));
    return static_cast<float>(us / 1000.0);
}
#endif
