/*
 * Keeps a Box2D joint matched to its component's settings. Enabling tries to create the joint; if
 * that fails, the component waits in the world's pendingJoints, which is retried before each step.
 * Anchors, the connected body and the weld's spring settings go through Changed, which destroys
 * the joint and makes it anew, while hinge limits and motor settings are altered on the running
 * joint.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/detail/Box2DBridge.h"

namespace qm {

using detail::FromB2;

Joint2D::~Joint2D() {
    if (rt_.world) rt_.world->impl().DestroyJoint(*this);
}

Rigidbody2D* Joint2D::attachedRigidbody() const { return GetComponent<Rigidbody2D>(); }

void Joint2D::OnEnable() {
    PhysicsWorld& w = PhysicsWorld::Current();
    rt_.world = &w;
    // Already made or already queued; going on could create a second joint or queue this one
    // twice.
    if (rt_.joint || rt_.pending) return;
    if (!w.impl().TryCreateJoint(*this)) {
        rt_.pending = true;
        w.impl().pendingJoints.push_back(this);
    }
}

void Joint2D::OnDisable() {
    if (rt_.world) rt_.world->impl().DestroyJoint(*this);
    // Cleared last, since DestroyJoint is reached through it; the destructor then has nothing left
    // to do.
    rt_.world = nullptr;
}

void Joint2D::Changed() {
    if (!rt_.world || !isActiveAndEnabled()) return;
    if (rt_.world->locked()) {
        Log::Error("Joint on '{}' changed during the physics step", gameObject()->name);
        return;
    }
    auto& impl = rt_.world->impl();
    impl.DestroyJoint(*this);
    if (!impl.TryCreateJoint(*this)) {
        rt_.pending = true;
        impl.pendingJoints.push_back(this);
    }
}

void Joint2D::SetConnectedBody(Rigidbody2D* rb) {
    connectedBody_ = rb;
    // A Ref to a destroyed body reads null, just like one never given; this flag tells the two
    // apart.
    connectedSet_ = rb != nullptr;
    Changed();
}

void Joint2D::SetEnableCollision(bool on) {
    enableCollision_ = on;
    Changed();
}

Vec2 Joint2D::reactionForce() const {
    if (!rt_.joint || !rt_.world) return {};
    // Box2D multiplies the step's impulse by the inverse step time: an impulse of 2 over 0.02 s is
    // a force of 100.
    return FromB2(rt_.joint->GetReactionForce(1.0f / rt_.world->impl().lastDt));
}

float Joint2D::reactionTorque() const {
    if (!rt_.joint || !rt_.world) return 0;
    return rt_.joint->GetReactionTorque(1.0f / rt_.world->impl().lastDt);
}

void AnchoredJoint2D::SetAnchor(Vec2 a) {
    anchor_ = a;
    Changed();
}

void AnchoredJoint2D::SetConnectedAnchor(Vec2 a) {
    connectedAnchor_ = a;
    // Set by the joint itself while it is being made: no rebuild then.
    if (!rt_.joint && rt_.world && !rt_.pending) return;
    // With auto-configure on, the anchor is computed when the joint is made, so a rebuild would
    // not use this value.
    if (!autoConfigure_) Changed();
}

void AnchoredJoint2D::SetAutoConfigureConnectedAnchor(bool on) {
    autoConfigure_ = on;
    Changed();
}

void HingeJoint2D::SetUseLimits(bool on) {
    useLimits_ = on;
    if (auto* j = static_cast<b2RevoluteJoint*>(rt_.joint)) j->EnableLimit(on);
}

void HingeJoint2D::SetLimits(JointAngleLimits2D l) {
    limits_ = l;
    // Box2D requires lower <= upper, so limits given as (30, -10) reach it as -10 to 30 degrees,
    // in radians. limits_ keeps the order given.
    if (auto* j = static_cast<b2RevoluteJoint*>(rt_.joint))
        j->SetLimits(std::min(l.min, l.max) * kDeg2Rad, std::max(l.min, l.max) * kDeg2Rad);
}

void HingeJoint2D::SetUseMotor(bool on) {
    useMotor_ = on;
    if (auto* j = static_cast<b2RevoluteJoint*>(rt_.joint)) j->EnableMotor(on);
}

void HingeJoint2D::SetMotor(JointMotor2D m) {
    motor_ = m;
    if (auto* j = static_cast<b2RevoluteJoint*>(rt_.joint)) {
        j->SetMotorSpeed(m.motorSpeed * kDeg2Rad);
        j->SetMaxMotorTorque(m.maxMotorTorque);
    }
}

float HingeJoint2D::jointAngle() const {
    // Without a joint the result is 0 too, so check isConnected to tell that from a hinge at rest.
    if (auto* j = static_cast<b2RevoluteJoint*>(rt_.joint)) return j->GetJointAngle() * kRad2Deg;
    return 0;
}

void FixedJoint2D::SetFrequency(float hz) {
    frequency_ = hz;
    Changed();
}

void FixedJoint2D::SetDampingRatio(float r) {
    dampingRatio_ = r;
    Changed();
}

}  // namespace qm
