#pragma once
// A 2D physics body on a GameObject. The colliders on its object and below it
// (down to the next Rigidbody2D) make its shape.
//
// Dynamic bodies are moved by the simulation and write their pose back into the
// transform hierarchy after each step. Kinematic bodies follow their transform:
// each step they are given the velocity that brings them to where the
// transform now is, so what they push reacts to the motion. Static bodies only
// move when their transform does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;

namespace qm {

class Collider2D;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };
/// Continuous bodies are Box2D bullets, and their triggers are swept so a fast
/// projectile cannot step over a thin collider without reporting it.
enum class CollisionDetectionMode2D { Discrete, Continuous };

namespace detail {
/// Live state of a body; never copied with the component. Each step reads the first line of it
/// for every body, so that line holds all a step needs of a body that holds still or is driven.
struct alignas(64) BodyRuntime {
    BodyRuntime() = default;
    BodyRuntime(const BodyRuntime&) {}
    BodyRuntime& operator=(const BodyRuntime&) = delete;

    b2Body* body = nullptr;
    GameObject* go = nullptr;  // the component's object, while the body lives
    Vec2 lastPos{};            // the transform pose as last read or written
    float lastRot = 0;
    int32_t depth = 0;  // hierarchy depth, for writing parents before children
    // The colliders as the step last found them, while none is rebuilt, added or removed: all on
    // the body's own object, filtered with shapesLayer, shaped for the even scale shapesScale.
    uint64_t shapesScale = 0;
    int32_t shapesLayer = 0;
    float userAngularVelocity = 0;
    Vec2 userVelocity{};  // what the game set; transform following is added on top for one step
    bool hasMovePos = false;
    bool hasMoveRot = false;
    bool driven = false;      // kinematic, brought to its transform during this step
    bool restoreVel = false;  // MovePosition borrowed the velocity for this step
    bool shapesKnown = false;
    bool shapesHaveTrigger = false;
    bool continuous = false;  // the collision detection mode is continuous

    PhysicsWorld* world = nullptr;
    int32_t index = -1;  // in the world's body list
    std::vector<Collider2D*> colliders;
    Vec2 movePos{};
    float moveRot = 0;
    Vec2 prevPos{};  // pose before the step, for swept triggers
    float prevAngle = 0;
};
static_assert(offsetof(BodyRuntime, continuous) < 64);
}  // namespace detail

class Rigidbody2D : public Component {
public:
    QM_COMPONENT(Rigidbody2D)
    Rigidbody2D() = default;
    Rigidbody2D(const Rigidbody2D&) = default;
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return type_; }
    /// Switches the type at run time (a figure's parts turn dynamic when it dies).
    void SetBodyType(RigidbodyType2D t);
    bool isKinematic() const { return type_ == RigidbodyType2D::Kinematic; }
    void SetKinematic(bool on) { SetBodyType(on ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

    /// A body that is not simulated takes no part in contacts or queries.
    bool simulated() const { return simulated_; }
    void SetSimulated(bool on);

    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float s);

    /// Mass in kg. With useAutoMass the mass comes from the colliders' density and area.
    float mass() const;
    void SetMass(float m);
    bool useAutoMass() const { return useAutoMass_; }
    void SetUseAutoMass(bool on);
    /// Rotational inertia about the centre of mass.
    float inertia() const;
    Vec2 worldCenterOfMass() const;

    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    /// Degrees per second.
    float angularVelocity() const;
    void SetAngularVelocity(float degPerSec);

    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool fixedRotation() const { return fixedRotation_; }
    void SetFixedRotation(bool on);
    CollisionDetectionMode2D collisionDetectionMode() const { return detection_; }
    void SetCollisionDetectionMode(CollisionDetectionMode2D m);
    /// Bodies with the same non-zero group never collide with each other (the parts of one figure).
    int ignoreCollisionGroup() const { return group_; }
    void SetIgnoreCollisionGroup(int group);

    /// World pose of the body (degrees). Setting it moves body and transform at once.
    Vec2 position() const;
    void SetPosition(Vec2 p);
    float rotation() const;
    void SetRotation(float deg);
    /// Moves the body to the pose during the next step (kinematic: swept, so contacts react).
    void MovePosition(Vec2 p);
    void MoveRotation(float deg);

    /// Force at the centre of mass; ForceMode2D::Force acts over the next step.
    void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddRelativeForce(Vec2 localForce, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    /// Torque in N*m (an angular impulse in Impulse mode).
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    void WakeUp();
    void Sleep();

    /// The colliders that make this body's shape.
    const std::vector<Collider2D*>& attachedColliders() const { return rt_.colliders; }
    /// The Box2D body while the component is live (engine layers only, e.g. the sprite slicer).
    b2Body* b2body() const { return rt_.body; }

    void OnEnable() override;
    void OnDisable() override;

    detail::BodyRuntime rt_;

private:
    RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
    CollisionDetectionMode2D detection_ = CollisionDetectionMode2D::Discrete;
    bool simulated_ = true;
    bool useAutoMass_ = false;
    bool fixedRotation_ = false;
    float gravityScale_ = 1;
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    int group_ = 0;
    Vec2 velocity_{};  // used when the body is created
    float angularVelocity_ = 0;
};

}  // namespace qm
