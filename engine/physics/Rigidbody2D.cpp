/*
 * Drives a Box2D body from an engine component that also keeps its own copy of the settings.
 * Setters store the value in a field and then reach the live body through Editable, which hands
 * out nothing while the world steps. Creating, destroying, mass and filter work goes to the
 * world's Impl, with rt_ as the shared live state. Angles are degrees on the component side and
 * radians in Box2D. Without a body, pose calls fall back to the transform and velocity calls to
 * stored values.
 */
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/detail/Box2DBridge.h"

namespace qm {

using detail::FromB2;
using detail::ToB2;

namespace {
/// The live Box2D body, unless the world is stepping (then changes would corrupt it).
b2Body* Editable(const Rigidbody2D& rb, const char* what) {
    // Null means either no body or a locked world, and only the second is logged. Callers that
    // must tell them apart test rt_.body themselves.
    b2Body* b = rb.rt_.body;
    if (b && rb.rt_.world && rb.rt_.world->locked()) {
        Log::Error("Rigidbody2D.{} on '{}' during the physics step is ignored", what, rb.gameObject()->name);
        return nullptr;
    }
    return b;
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
    // OnDisable clears rt_.world, so a component disabled earlier does not destroy its body a
    // second time here.
    if (rt_.body && rt_.world) rt_.world->impl().DestroyBody(*this);
}

void Rigidbody2D::OnEnable() {
    if (rt_.body) return;
    PhysicsWorld& w = PhysicsWorld::Current();
    w.impl().CreateBody(*this);
}

void Rigidbody2D::OnDisable() {
    if (rt_.world) {
        // The body's velocity is kept for when it comes back.
        if (rt_.body) {
            // Must be read before DestroyBody below. From then on velocity() and angularVelocity()
            // answer from these fields, the angular one in degrees.
            velocity_ = FromB2(rt_.body->GetLinearVelocity());
            angularVelocity_ = rt_.body->GetAngularVelocity() * kRad2Deg;
        }
        rt_.world->impl().DestroyBody(*this);
    }
    rt_.world = nullptr;
}

void Rigidbody2D::SetBodyType(RigidbodyType2D t) {
    if (type_ == t) return;
    type_ = t;
    if (Editable(*this, "bodyType")) rt_.world->impl().SyncBodyType(*this);
}

void Rigidbody2D::SetSimulated(bool on) {
    simulated_ = on;
    if (b2Body* b = Editable(*this, "simulated")) b->SetEnabled(on);
}

void Rigidbody2D::SetGravityScale(float s) {
    gravityScale_ = s;
    if (b2Body* b = Editable(*this, "gravityScale")) {
        b->SetGravityScale(s);
        // A sleeping body is not integrated, so without waking it a new gravity scale would show
        // no effect until something touched it.
        b->SetAwake(true);
    }
}

float Rigidbody2D::mass() const {
    // Box2D reports a mass of 0 for static and kinematic bodies, so those answer with the stored
    // value even under auto mass.
    if (useAutoMass_ && rt_.body && rt_.body->GetType() == b2_dynamicBody) return rt_.body->GetMass();
    return mass_;
}

void Rigidbody2D::SetMass(float m) {
    // Written as a negation so that NaN, which fails every comparison, is refused too; infinity
    // passes the first test and needs the second.
    if (!(m > 0) || !std::isfinite(m)) {
        Log::Error("Rigidbody2D.mass on '{}' must be above 0 (got {})",
                   gameObject() ? gameObject()->name : "", m);
        return;
    }
    mass_ = m;
    if (Editable(*this, "mass")) rt_.world->impl().ApplyMass(*this);
}

void Rigidbody2D::SetUseAutoMass(bool on) {
    useAutoMass_ = on;
    if (Editable(*this, "useAutoMass")) rt_.world->impl().ApplyMass(*this);
}

float Rigidbody2D::inertia() const {
    if (!rt_.body) return 0;
    b2Vec2 c = rt_.body->GetLocalCenter();
    // Box2D gives inertia about the body's origin, so the parallel axis term is taken off. With
    // mass 2, centre (3, 0) and origin inertia 20 the result is 20 - 2 * 9 = 2.
    return rt_.body->GetInertia() - rt_.body->GetMass() * b2Dot(c, c);
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    return rt_.body ? FromB2(rt_.body->GetWorldCenter()) : transform().position().xy();
}

Vec2 Rigidbody2D::velocity() const { return rt_.body ? FromB2(rt_.body->GetLinearVelocity()) : velocity_; }

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        Log::Error("Rigidbody2D.velocity on '{}' must be finite", gameObject() ? gameObject()->name : "");
        return;
    }
    rt_.userVelocity = v;
    if (!rt_.body) {
        velocity_ = v;
        return;
    }
    if (b2Body* b = Editable(*this, "velocity"); b && b->GetType() != b2_staticBody)
        b->SetLinearVelocity(ToB2(v));
}

float Rigidbody2D::angularVelocity() const {
    return rt_.body ? rt_.body->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degPerSec) {
    if (!std::isfinite(degPerSec)) return;
    // Kept in radians, unlike angularVelocity_ below, which stays in degrees.
    rt_.userAngularVelocity = degPerSec * kDeg2Rad;
    if (!rt_.body) {
        angularVelocity_ = degPerSec;
        return;
    }
    if (b2Body* b = Editable(*this, "angularVelocity"); b && b->GetType() != b2_staticBody)
        b->SetAngularVelocity(degPerSec * kDeg2Rad);
}

void Rigidbody2D::SetDrag(float d) {
    drag_ = d;
    if (b2Body* b = Editable(*this, "drag")) b->SetLinearDamping(d);
}

void Rigidbody2D::SetAngularDrag(float d) {
    angularDrag_ = d;
    if (b2Body* b = Editable(*this, "angularDrag")) b->SetAngularDamping(d);
}

void Rigidbody2D::SetFixedRotation(bool on) {
    fixedRotation_ = on;
    if (b2Body* b = Editable(*this, "fixedRotation")) {
        b->SetFixedRotation(on);
        // Box2D's SetFixedRotation recomputes mass data from the fixtures, so the component's own
        // mass rule has to be applied again afterwards.
        rt_.world->impl().ApplyMass(*this);
    }
}

void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D m) {
    detection_ = m;
    rt_.continuous = m == CollisionDetectionMode2D::Continuous;
    if (b2Body* b = Editable(*this, "collisionDetectionMode")) {
        b->SetBullet(m == CollisionDetectionMode2D::Continuous);
        // Restarts the swept trigger test from the present pose, so it does not sweep from a pose
        // recorded long ago.
        rt_.prevPos = FromB2(b->GetPosition());
        rt_.prevAngle = b->GetAngle();
    }
}

void Rigidbody2D::SetIgnoreCollisionGroup(int group) {
    group_ = group;
    if (!Editable(*this, "ignoreCollisionGroup")) return;
    auto& impl = rt_.world->impl();
    // Box2D filters per fixture, so a body-wide group has to be written to the fixtures of each
    // attached collider.
    for (Collider2D* c : rt_.colliders) {
        b2Filter f = impl.FilterFor(*c);
        for (b2Fixture* fx : c->rt_.fixtures) fx->SetFilterData(f);
    }
}

Vec2 Rigidbody2D::position() const {
    return rt_.body ? FromB2(rt_.body->GetPosition()) : transform().position().xy();
}

float Rigidbody2D::rotation() const {
    return rt_.body ? rt_.body->GetAngle() * kRad2Deg : transform().rotation();
}

void Rigidbody2D::SetPosition(Vec2 p) {
    b2Body* b = Editable(*this, "position");
    if (!b) {
        // With a body that is merely locked, the transform is left alone too, so the two do not
        // drift apart.
        if (!rt_.body) transform().SetPosition(p);
        return;
    }
    b->SetTransform(ToB2(p), b->GetAngle());
    b->SetAwake(true);
    detail::WritePose(transform(), p, b->GetAngle() * kRad2Deg);
    // Records the pose just written, keeping the last known transform pose in step with the
    // transform.
    rt_.lastPos = p;
    rt_.lastRot = b->GetAngle() * kRad2Deg;
}

void Rigidbody2D::SetRotation(float deg) {
    b2Body* b = Editable(*this, "rotation");
    if (!b) {
        if (!rt_.body) transform().SetRotation(deg);
        return;
    }
    b->SetTransform(b->GetPosition(), deg * kDeg2Rad);
    b->SetAwake(true);
    detail::WritePose(transform(), FromB2(b->GetPosition()), deg);
    rt_.lastPos = FromB2(b->GetPosition());
    rt_.lastRot = deg;
}

void Rigidbody2D::MovePosition(Vec2 p) {
    if (!rt_.body) {
        transform().SetPosition(p);
        return;
    }
    // Only a request is recorded, so no lock check is needed; a later call before it is used
    // replaces it.
    rt_.movePos = p;
    rt_.hasMovePos = true;
}

void Rigidbody2D::MoveRotation(float deg) {
    if (!rt_.body) {
        transform().SetRotation(deg);
        return;
    }
    rt_.moveRot = deg;
    rt_.hasMoveRot = true;
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
    b2Body* b = Editable(*this, "AddForce");
    if (!b || b->GetType() != b2_dynamicBody) return;
    // An impulse changes velocity at once, while a force acts over the step: 6 on a mass of 2 adds
    // 3 as an impulse, but 0.06 as a force over 0.02 s. The final true wakes the body.
    if (mode == ForceMode2D::Impulse)
        b->ApplyLinearImpulseToCenter(ToB2(force), true);
    else
        b->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::AddRelativeForce(Vec2 localForce, ForceMode2D mode) {
    b2Body* b = rt_.body;
    if (!b) return;
    // GetWorldVector only rotates, so the body's position plays no part. AddForce does the lock
    // and type checks.
    AddForce(FromB2(b->GetWorldVector(ToB2(localForce))), mode);
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode) {
    b2Body* b = Editable(*this, "AddForceAtPosition");
    if (!b || b->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse)
        b->ApplyLinearImpulse(ToB2(force), ToB2(worldPoint), true);
    else
        b->ApplyForce(ToB2(force), ToB2(worldPoint), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    b2Body* b = Editable(*this, "AddTorque");
    if (!b || b->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse)
        b->ApplyAngularImpulse(torque, true);
    else
        b->ApplyTorque(torque, true);
}

// Without a body this is false, so IsAwake() answers true.
bool Rigidbody2D::IsSleeping() const { return rt_.body && !rt_.body->IsAwake(); }

void Rigidbody2D::WakeUp() {
    if (b2Body* b = Editable(*this, "WakeUp")) b->SetAwake(true);
}

void Rigidbody2D::Sleep() {
    // Box2D also zeroes the velocities and pending forces of a body it puts to sleep.
    if (b2Body* b = Editable(*this, "Sleep")) b->SetAwake(false);
}

}  // namespace qm
