/*
 * Ties collider components to Box2D fixtures and turns their settings into shapes. Enabling a
 * collider attaches it to the current world, and disabling or destroying it detaches it through
 * that same world pointer. Geometry setters store their value and then call ShapeChanged, which
 * asks the world for a rebuild, while friction, bounciness and density go straight to the existing
 * fixtures. Each collider kind describes its geometry in BuildShapes, writing to a ShapeSink.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PolygonDecomposition.h"
#include "engine/physics/detail/Box2DBridge.h"

namespace qm {

using detail::FromB2;
using detail::ToB2;

// OnDisable nulls rt_.world, so this does work only for a collider destroyed without having been
// disabled first.
Collider2D::~Collider2D() {
    if (rt_.world) {
        rt_.world->impl().DetachCollider(*this, false);
        rt_.world->impl().RemoveOrphan(*this);
    }
}

void Collider2D::OnEnable() {
    PhysicsWorld& w = PhysicsWorld::Current();
    rt_.world = &w;
    rt_.live = true;
    w.impl().RemoveOrphan(*this);
    // A body here means the fixtures are already in place; attaching again would double them.
    if (!rt_.body) w.impl().AttachCollider(*this);
}

void Collider2D::OnDisable() {
    rt_.live = false;
    if (rt_.world) {
        rt_.world->impl().DetachCollider(*this, false);
        rt_.world->impl().RemoveOrphan(*this);
    }
    rt_.world = nullptr;
}

void Collider2D::ShapeChanged() {
    if (!rt_.body || !rt_.world) return;
    // The setter has already stored its value. Only the rebuild is refused, so the fixtures keep
    // their old shape until a later one.
    if (rt_.world->locked()) {
        Log::Error("Collider2D on '{}' changed during the physics step", gameObject()->name);
        return;
    }
    rt_.world->impl().RebuildCollider(*this);
}

void Collider2D::SetTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    // Rebuilt rather than flipped, so touching pairs end and begin again as the new kind.
    ShapeChanged();
}

void Collider2D::SetOffset(Vec2 o) {
    offset_ = o;
    ShapeChanged();
}

void Collider2D::SetFriction(float f) {
    friction_ = f;
    // Box2D mixes friction when a contact is made, so pairs already touching keep their old value.
    for (b2Fixture* fx : rt_.fixtures) fx->SetFriction(f);
}

void Collider2D::SetBounciness(float b) {
    bounciness_ = b;
    for (b2Fixture* fx : rt_.fixtures) fx->SetRestitution(b);
}

void Collider2D::SetDensity(float d) {
    density_ = std::max(0.0f, d);
    for (b2Fixture* fx : rt_.fixtures) fx->SetDensity(density_);
    // Changing a fixture's density leaves the body's mass untouched in Box2D, so the mass is
    // applied separately.
    if (rt_.rigidbody && rt_.world && !rt_.world->locked()) rt_.world->impl().ApplyMass(*rt_.rigidbody);
}

Bounds2D Collider2D::bounds() const {
    if (rt_.fixtures.empty()) {
        Vec2 p = gameObject() ? transform().position().xy() : Vec2{};
        return {p, {0, 0}};
    }
    b2AABB box;
    bool first = true;
    for (b2Fixture* f : rt_.fixtures) {
        b2AABB a;
        f->GetShape()->ComputeAABB(&a, f->GetBody()->GetTransform(), 0);
        // A fresh b2AABB is uninitialised, so the first box is copied rather than combined.
        if (first)
            box = a;
        else
            box.Combine(a);
        first = false;
    }
    return {FromB2(box.GetCenter()), FromB2(box.GetExtents())};
}

bool Collider2D::OverlapPoint(Vec2 p) const {
    for (b2Fixture* f : rt_.fixtures)
        if (f->TestPoint(ToB2(p))) return true;
    return false;
}

// ------------------------------------------------------------------ kinds

void BoxCollider2D::SetSize(Vec2 s) {
    size_ = {std::fabs(s.x), std::fabs(s.y)};
    ShapeChanged();
}

void BoxCollider2D::BuildShapes(detail::ShapeSink& sink) const { sink.AddBox(offset(), size_); }

void CircleCollider2D::SetRadius(float r) {
    radius_ = std::fabs(r);
    ShapeChanged();
}

void CircleCollider2D::BuildShapes(detail::ShapeSink& sink) const {
    Vec2 s = sink.scale();
    // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 under scale (2, 1)
    // gives 1.
    sink.AddCircle(offset(), radius_ * std::max(s.x, s.y));
}

void CapsuleCollider2D::SetSize(Vec2 s) {
    size_ = {std::fabs(s.x), std::fabs(s.y)};
    ShapeChanged();
}

void CapsuleCollider2D::SetDirection(CapsuleDirection2D d) {
    direction_ = d;
    ShapeChanged();
}

void CapsuleCollider2D::BuildShapes(detail::ShapeSink& sink) const {
    Vec2 s = sink.scale();
    bool vertical = direction_ == CapsuleDirection2D::Vertical;
    // Work in body units: the round ends keep their shape under uneven scale.
    float across = (vertical ? size_.x * s.x : size_.y * s.y);
    float along = (vertical ? size_.y * s.y : size_.x * s.x);
    float alongScale = vertical ? s.y : s.x;
    float r = across * 0.5f;
    // Also keeps the division below away from zero; such a capsule emits no shape.
    if (alongScale <= 0 || r <= 0) return;
    // The end centres go back to collider units, while r stays in body units. Vertical size (0.5,
    // 1) at scale (1, 2) gives r 0.25 and half (1 - 0.25) / 2 = 0.375. A capsule wider than long
    // gets half 0.
    float half = std::max(0.0f, along * 0.5f - r) / alongScale;
    Vec2 axis = vertical ? Vec2{0, half} : Vec2{half, 0};
    sink.AddCapsule(offset() - axis, offset() + axis, r);
}

PolygonCollider2D::PolygonCollider2D() {
    SetPoints({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
}

void PolygonCollider2D::SetPoints(std::vector<Vec2> pts) {
    points_ = std::move(pts);
    pieces_.clear();
    if (!geometry::DecomposeConvex(points_, pieces_)) {
        // A crossing or degenerate outline still gets a usable shape: its hull.
        if (points_.size() >= 3 && gameObject())
            Log::Warn("PolygonCollider2D on '{}': the outline crosses itself; using its convex hull",
                      gameObject()->name);
        // Drops whatever the failed split left behind; with fewer than three points the collider
        // then has no shape.
        pieces_.clear();
        if (points_.size() >= 3) pieces_.push_back(points_);
    }
    ShapeChanged();
}

void PolygonCollider2D::BuildShapes(detail::ShapeSink& sink) const {
    // The offset is added to a copy, so SetOffset needs no new decomposition.
    std::vector<Vec2> moved;
    for (const auto& piece : pieces_) {
        moved.assign(piece.begin(), piece.end());
        for (Vec2& p : moved) p += offset();
        sink.AddPolygon(moved.data(), static_cast<int>(moved.size()));
    }
}

}  // namespace qm
