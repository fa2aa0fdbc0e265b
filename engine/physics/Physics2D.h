#pragma once
// The 2D physics layer: one Box2D world per engine, named layers with one
// collision matrix, and the class-wide queries the game calls.
//
// Habits taken from Box2D: settings live in the components and are applied
// when the body is created; the world is locked while it steps; contacts are
// recorded during the step and delivered as OnTriggerEnter2D / OnTriggerExit2D
// / OnCollisionEnter2D right after it, in the FixedStep phase.
//
// Every layer collides with every other until IgnoreLayerCollision says
// otherwise; the game sets its matrix at start-up (debris, enemy defences...).
// Box2D's filter bits are 16 wide, so the 32-layer matrix is applied in the
// contact filter and Box2D keeps only the per-figure group.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Rigidbody2D.h"

class b2World;

namespace qm {

/// The layers the engine names. The game may name the free ones with LayerMask::SetLayerName.
namespace Layers {
constexpr int Default = 0;
constexpr int Debris = 1;         // loose pieces that nothing strikes
constexpr int IgnoreRaycast = 2;  // left out of DefaultRaycastLayers
constexpr int UI = 5;
constexpr int Player = 8;
constexpr int Enemy = 9;
constexpr int Projectile = 10;
constexpr int Ground = 11;
constexpr int EnemyDefence = 12;  // defence objects that projectiles pass through
constexpr int Count = 32;
}  // namespace Layers

namespace LayerMask {
/// Layer number of a name, -1 when no layer has it.
int NameToLayer(std::string_view name);
/// Name of a layer, empty for unnamed or out-of-range layers.
std::string LayerToName(int layer);
/// Names a layer (process-wide, like the project's layer table).
void SetLayerName(int layer, std::string_view name);
/// Bit mask of the named layers; unknown names are logged and skipped.
uint32_t GetMask(std::initializer_list<std::string_view> names);
}  // namespace LayerMask

/// One hit of a ray or line cast. Empty (collider null) when nothing was hit.
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point{};
    Vec2 normal{};
    float distance = 0;
    float fraction = 0;  // distance / cast length
    Rigidbody2D* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
    explicit operator bool() const { return collider != nullptr; }
};

/// The per-engine physics world. Stepped by the engine in Phase::FixedStep.
class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world of the current engine, created on first use.
    static PhysicsWorld& Current();

    Vec2 gravity() const;
    void SetGravity(Vec2 g);

    /// Ray casts and overlap queries report trigger colliders.
    bool queriesHitTriggers = true;
    /// A ray that starts inside a collider reports it at distance 0.
    bool queriesStartInColliders = true;
    int velocityIterations = 8;
    int positionIterations = 3;
    /// A kinematic body whose transform jumps farther than this in one step is
    /// teleported instead of swept there at a huge speed.
    float kinematicTeleportDistance = 2.0f;

    /// Advances the world by dt and delivers the contacts of the step (the FixedStep hook calls it).
    void Step(float dt);
    /// True while Box2D is stepping; bodies and fixtures cannot change then.
    bool locked() const;

    /// Collision matrix. All layers collide with all others until told otherwise.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    /// Layers that collide with `layer`, as a bit mask.
    uint32_t GetLayerCollisionMask(int layer) const;
    void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore = true);
    bool GetIgnoreCollision(const Collider2D& a, const Collider2D& b) const;

    RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) const;
    std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                         uint32_t layerMask) const;
    std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius, uint32_t layerMask) const;
    std::vector<Collider2D*> OverlapBoxAll(Vec2 point, Vec2 size, float angleDeg, uint32_t layerMask) const;
    std::vector<Collider2D*> OverlapPointAll(Vec2 point, uint32_t layerMask) const;
    Collider2D* OverlapCircle(Vec2 point, float radius, uint32_t layerMask) const;
    Collider2D* OverlapBox(Vec2 point, Vec2 size, float angleDeg, uint32_t layerMask) const;
    Collider2D* OverlapPoint(Vec2 point, uint32_t layerMask) const;

    /// Bodies in the simulation (rigidbodies plus the implicit static bodies of loose colliders).
    size_t bodyCount() const;
    size_t jointCount() const;
    /// Box2D contacts (pairs whose bounds overlap), for diagnostics and benchmarks.
    size_t contactCount() const;
    /// The Box2D world itself, for engine layers and benchmarks; game code goes through the components.
    b2World& b2world();
    /// Whether Box2D's step profile (b2World::GetProfile) is timed. Off by default: its clock
    /// reads cost more than many small steps do, and only benchmarks read it.
    static void SetBox2DProfiling(bool on);
    static bool box2DProfiling();
    /// Called with Box2D's world just before (`done` false) and just after (`done` true) each of
    /// its steps, while kinematic bodies still carry the velocity of their move. For benchmarks;
    /// null clears it.
    using Box2DStepObserver = void (*)(b2World& world, bool done);
    static void SetBox2DStepObserver(Box2DStepObserver observer);

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// Class-wide physics settings and queries on the current engine's world.
namespace Physics2D {
constexpr uint32_t AllLayers = 0xFFFFFFFFu;
constexpr uint32_t DefaultRaycastLayers = ~(1u << Layers::IgnoreRaycast);
constexpr float Infinity = std::numeric_limits<float>::infinity();

Vec2 gravity();
void SetGravity(Vec2 g);
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool on);

void IgnoreLayerCollision(int a, int b, bool ignore = true);
bool GetIgnoreLayerCollision(int a, int b);
void IgnoreCollision(Collider2D& a, Collider2D& b, bool ignore = true);
bool GetIgnoreCollision(const Collider2D& a, const Collider2D& b);

/// The nearest hit along the ray; distance may be Infinity.
RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = Infinity,
                     uint32_t layerMask = DefaultRaycastLayers);
/// Every collider on the ray, nearest first, each once.
std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = Infinity,
                                     uint32_t layerMask = DefaultRaycastLayers);
RaycastHit2D Linecast(Vec2 start, Vec2 end, uint32_t layerMask = DefaultRaycastLayers);
std::vector<RaycastHit2D> LinecastAll(Vec2 start, Vec2 end, uint32_t layerMask = DefaultRaycastLayers);

Collider2D* OverlapCircle(Vec2 point, float radius, uint32_t layerMask = DefaultRaycastLayers);
std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius,
                                          uint32_t layerMask = DefaultRaycastLayers);
/// Box of `size` centred at `point`, turned by angleDeg.
Collider2D* OverlapBox(Vec2 point, Vec2 size, float angleDeg, uint32_t layerMask = DefaultRaycastLayers);
std::vector<Collider2D*> OverlapBoxAll(Vec2 point, Vec2 size, float angleDeg,
                                       uint32_t layerMask = DefaultRaycastLayers);
Collider2D* OverlapPoint(Vec2 point, uint32_t layerMask = DefaultRaycastLayers);
std::vector<Collider2D*> OverlapPointAll(Vec2 point, uint32_t layerMask = DefaultRaycastLayers);
}  // namespace Physics2D

}  // namespace qm
