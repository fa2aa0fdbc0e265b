#pragma once
// Colliders: the shapes of bodies. A collider belongs to the nearest live
// Rigidbody2D on its object or above it; without one it sits on a static body
// of its own that moves when its transform does. Shapes follow the object's
// world scale (checked every step), so a figure that shrinks shrinks its shapes.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class b2Body;
class b2Fixture;

namespace qm {

class Rigidbody2D;
class PhysicsWorld;

namespace detail {
class ShapeSink;

/// Live state of a collider; never copied with the component.
struct ColliderRuntime {
    ColliderRuntime() = default;
    ColliderRuntime(const ColliderRuntime&) {}
    ColliderRuntime& operator=(const ColliderRuntime&) = delete;

    PhysicsWorld* world = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // null: on its own static body
    b2Body* body = nullptr;            // the body that carries the fixtures
    std::vector<b2Fixture*> fixtures;
    Affine2 toBody{};    // collider space -> body space, as the fixtures were built
    int32_t index = -1;  // in the world's static list, or the rigidbody's collider list
    int32_t layer = 0;   // layer the fixtures were filtered with
    uint32_t id = 0;
    bool live = false;
    bool onBodyObject = false;  // sits on the rigidbody's own object
    // What toBody and the collider's home were last checked against: the stamp of the pose they
    // follow from, or for a collider on its body's object in an evenly scaled frame, that scale.
    uint64_t checkedStamp = 0;
    uint64_t checkedScale = 0;
    bool checkedByScale = false;
};
}  // namespace detail

/// World-space axis-aligned box.
struct Bounds2D {
    Vec2 center{};
    Vec2 extents{};
    Vec2 min() const { return center - extents; }
    Vec2 max() const { return center + extents; }
    Vec2 size() const { return extents * 2.0f; }
    bool Contains(Vec2 p) const {
        return p.x >= center.x - extents.x && p.x <= center.x + extents.x && p.y >= center.y - extents.y &&
               p.y <= center.y + extents.y;
    }
};

class Collider2D : public Component {
public:
    Collider2D() = default;
    Collider2D(const Collider2D&) = default;
    ~Collider2D() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool on);
    Vec2 offset() const { return offset_; }
    void SetOffset(Vec2 o);
    float friction() const { return friction_; }
    void SetFriction(float f);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float b);
    /// Used for the mass of bodies with useAutoMass.
    float density() const { return density_; }
    void SetDensity(float d);

    /// The body this collider belongs to; null when it is static.
    Rigidbody2D* attachedRigidbody() const { return rt_.rigidbody; }
    /// World AABB of the shape; empty at the object's position when the collider is not live.
    Bounds2D bounds() const;
    /// True when the world point lies inside the shape.
    bool OverlapPoint(Vec2 worldPoint) const;
    /// Number of Box2D fixtures (concave polygons make several).
    size_t shapeCount() const { return rt_.fixtures.size(); }

    void OnEnable() override;
    void OnDisable() override;

    /// Emits the shape in the collider's own space.
    virtual void BuildShapes(detail::ShapeSink& sink) const = 0;

    detail::ColliderRuntime rt_;

protected:
    /// Shape parameters changed: rebuild the fixtures if live.
    void ShapeChanged();

private:
    bool isTrigger_ = false;
    Vec2 offset_{};
    float friction_ = 0.4f;
    float bounciness_ = 0;
    float density_ = 1;
};

class BoxCollider2D : public Collider2D {
public:
    QM_COMPONENT(BoxCollider2D)
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s);
    void BuildShapes(detail::ShapeSink& sink) const override;

private:
    Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
public:
    QM_COMPONENT(CircleCollider2D)
    float radius() const { return radius_; }
    void SetRadius(float r);
    void BuildShapes(detail::ShapeSink& sink) const override;

private:
    float radius_ = 0.5f;
};

enum class CapsuleDirection2D { Vertical, Horizontal };

/// A stadium: `size` is the full width and height; the round ends lie along `direction`.
class CapsuleCollider2D : public Collider2D {
public:
    QM_COMPONENT(CapsuleCollider2D)
    Vec2 size() const { return size_; }
    void SetSize(Vec2 s);
    CapsuleDirection2D direction() const { return direction_; }
    void SetDirection(CapsuleDirection2D d);
    void BuildShapes(detail::ShapeSink& sink) const override;

private:
    Vec2 size_{0.5f, 1};
    CapsuleDirection2D direction_ = CapsuleDirection2D::Vertical;
};

/// One closed outline; concave outlines are split into convex pieces.
class PolygonCollider2D : public Collider2D {
public:
    QM_COMPONENT(PolygonCollider2D)
    PolygonCollider2D();
    const std::vector<Vec2>& points() const { return points_; }
    void SetPoints(std::vector<Vec2> pts);
    void BuildShapes(detail::ShapeSink& sink) const override;

private:
    std::vector<Vec2> points_;
    std::vector<std::vector<Vec2>> pieces_;  // convex decomposition of points_
};

}  // namespace qm
