#pragma once
// Joints between the Rigidbody2D on the joint's object and a connected body (or
// the world when none was given). A joint exists in Box2D while the component
// is enabled and both bodies are live; disabling it detaches the bodies.
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class b2Joint;

namespace qm {

class Rigidbody2D;
class PhysicsWorld;

namespace detail {
struct JointRuntime {
    JointRuntime() = default;
    JointRuntime(const JointRuntime&) {}
    JointRuntime& operator=(const JointRuntime&) = delete;
    b2Joint* joint = nullptr;
    PhysicsWorld* world = nullptr;
    bool pending = false;  // waiting for a body to become live
};
}  // namespace detail

class Joint2D : public Component {
public:
    Joint2D() = default;
    Joint2D(const Joint2D&) = default;
    ~Joint2D() override;

    Rigidbody2D* attachedRigidbody() const;
    Rigidbody2D* connectedBody() const { return connectedBody_.get(); }
    /// Null attaches the joint to the world.
    void SetConnectedBody(Rigidbody2D* rb);
    /// Whether the two connected bodies collide with each other (off by default).
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool on);
    /// The joint breaks (and disables itself) when its reaction exceeds these.
    float breakForce = std::numeric_limits<float>::infinity();
    float breakTorque = std::numeric_limits<float>::infinity();
    /// True once the joint broke.
    bool broken() const { return broken_; }
    /// Reaction of the last step.
    Vec2 reactionForce() const;
    float reactionTorque() const;
    /// True while the Box2D joint exists.
    bool isConnected() const { return rt_.joint != nullptr; }
    /// A connected body was given (when it dies the joint stays off instead of pinning to the world).
    bool connectedBodyGiven() const { return connectedSet_; }

    void OnEnable() override;
    void OnDisable() override;

    detail::JointRuntime rt_;
    bool broken_ = false;

protected:
    /// Joint settings changed: rebuild if live.
    void Changed();

private:
    Ref<Rigidbody2D> connectedBody_;
    bool connectedSet_ = false;
    bool enableCollision_ = false;
};

/// A joint with an anchor on each body (local coordinates of each body's transform).
class AnchoredJoint2D : public Joint2D {
public:
    Vec2 anchor() const { return anchor_; }
    void SetAnchor(Vec2 a);
    /// In the connected body's space (world space without one).
    Vec2 connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(Vec2 a);
    /// When on, the connected anchor is computed from the poses when the joint is made.
    bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
    void SetAutoConfigureConnectedAnchor(bool on);

private:
    Vec2 anchor_{};
    Vec2 connectedAnchor_{};
    bool autoConfigure_ = true;
};

struct JointAngleLimits2D {
    float min = 0;  // degrees, relative to the angle when the joint was made
    float max = 0;
};
struct JointMotor2D {
    float motorSpeed = 0;  // degrees per second
    float maxMotorTorque = 10000;
};

/// A pin: the bodies share the anchor point and turn freely, optionally within limits.
class HingeJoint2D : public AnchoredJoint2D {
public:
    QM_COMPONENT(HingeJoint2D)
    bool useLimits() const { return useLimits_; }
    void SetUseLimits(bool on);
    JointAngleLimits2D limits() const { return limits_; }
    void SetLimits(JointAngleLimits2D l);
    bool useMotor() const { return useMotor_; }
    void SetUseMotor(bool on);
    JointMotor2D motor() const { return motor_; }
    void SetMotor(JointMotor2D m);
    /// Current angle between the bodies, degrees, relative to the angle when made.
    float jointAngle() const;

private:
    bool useLimits_ = false;
    bool useMotor_ = false;
    JointAngleLimits2D limits_{};
    JointMotor2D motor_{};
};

/// A weld: the bodies keep their relative pose (springy when frequency > 0).
class FixedJoint2D : public AnchoredJoint2D {
public:
    QM_COMPONENT(FixedJoint2D)
    float frequency() const { return frequency_; }
    void SetFrequency(float hz);
    float dampingRatio() const { return dampingRatio_; }
    void SetDampingRatio(float r);

private:
    float frequency_ = 0;
    float dampingRatio_ = 0;
};

}  // namespace qm
