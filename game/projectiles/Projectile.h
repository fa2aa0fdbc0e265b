#pragma once
// Everything that flies in a battle: magic balls, arrows, spears and golem stones.
//
// A projectile sits on a small object with a physics body and a trigger collider.
// It waits in an emitter (collider off, body kinematic), is launched with an
// impulse along its right axis, and on its first valid contact stops, hands the hit
// to the struck object's IDamagable, shows its impact and disappears after
// destroyTime. It never strikes a collider that carries its own tag, debris
// (layer 1), enemy defence objects (layer 12), a force shield, or its originator.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "game/player/CatalogueItems.h"
#include "game/projectiles/DamageType.h"

namespace qm {

class IFighter;
class Collider2D;
class IDamagable;
class Rigidbody2D;

/// A notification that a copied projectile does not inherit: copies start without subscribers.
class ProjectileEvent : public Signal<> {
public:
    ProjectileEvent() = default;
    ProjectileEvent(const ProjectileEvent&) : Signal<>() {}
    ProjectileEvent& operator=(const ProjectileEvent&) { return *this; }
};

/// Lists every projectile in memory from its construction to its destruction (copies too).
class ProjectileListing {
protected:
    ProjectileListing();
    ProjectileListing(const ProjectileListing&);
    ProjectileListing& operator=(const ProjectileListing&) { return *this; }
    ~ProjectileListing();
    static const std::vector<ProjectileListing*>& Listed();
};

class Projectile : public Component, private ProjectileListing {
public:
    QM_COMPONENT(Projectile)

    /// True when some projectile in memory (templates and inactive ones included) passes the
    /// test, in no particular order: the cheap screen before a search in scene order.
    template <class Pred>
    static bool AnyInMemory(Pred&& pred) {
        for (ProjectileListing* l : Listed())
            if (pred(*static_cast<Projectile*>(l))) return true;
        return false;
    }

    // Copied from the catalogue item by Init.
    float Damage = 0;
    float Speed = 0;
    DamageType DmgType = DamageType::PHYSICAL;
    std::string FireSound;
    std::string ImpactSound;
    Ref<GameObject> ImpactEffect;

    /// The velocity at the moment of the last contact; the damage reactions push with it.
    Vec2 Velocity2D{};
    /// Flight velocity and gravity scale kept for slow motion.
    Vec2 oldVelocity2D{};
    float oldGravityScale = 1;
    /// The catalogue row the projectile was made from (null: the template's own values).
    std::shared_ptr<const ProjectileItem> DatabaseItem;
    /// Who fired it; never struck by its own projectile.
    Ref<IFighter> Originator;
    /// The hit has been made; later contacts are ignored.
    bool isCollided = false;
    /// Seconds between the hit and the removal of the object.
    float destroyTime = 0.5f;
    /// Charged projectiles play the item's charged sounds and effects, others the inert ones.
    bool isCharged = false;
    /// Suppresses the launch and charged sounds (skills firing many balls).
    bool forceMuteLaunch = false;

    ProjectileEvent HitEvent;
    ProjectileEvent HeadshotEvent;

    /// Seconds of game time after which a projectile that never hit is removed.
    static constexpr float kUnlaunchedLife = 30;
    static constexpr float kFlightLife = 10;

    /// Points the projectile at its catalogue row (a snapshot is kept).
    void SetDatabaseItem(const ProjectileItem& item);
    /// Copies damage, type, sounds, impact template and speed from the catalogue item.
    virtual void Init();
    /// Detaches and flies along the right axis with Speed x force (force 0 to 1).
    virtual void Launch(float force);
    virtual void Launch(float force, IFighter* originator);
    virtual void Launch(float force, bool charged);
    /// Hands the hit to `target`; the base does nothing.
    virtual void ApplyDamage(GameObject* bodyPart);
    /// Stops dead: no velocity, kinematic, collider off.
    virtual void ColliderHitHandle();
    /// Bounces off `target` (shields and helmets call it).
    virtual void Reflect(Transform& reflector);

    /// What the last contact struck, if it was damageable.
    IDamagable* target() const;
    /// The target as the component it is, without the cast to IDamagable.
    Component* targetComponent() const { return target_.get(); }
    void SetTarget(IDamagable* t);

    Rigidbody2D* body();
    Collider2D* collider();

    void PlayLaunchSound();
    void PlayChargedSound();
    void PlayImpactSound();

    void Awake() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;

protected:
    /// A contact with the object of a collider (see the class comment for the rules).
    virtual void Hit(GameObject* colliderObject);
    /// Shows the impact at the projectile's position (pooled when the pool knows the effect).
    virtual void InstantinateImpactEffect(GameObject* bodyPart);
    /// Whether a contact with this object is skipped without stopping.
    bool IgnoresContact(GameObject& colliderObject);
    void ScheduleRemoval(float gameSeconds);

private:
    Ref<Component> target_;
    Ref<Rigidbody2D> body_;
    Ref<Collider2D> collider_;
    bool slowed_ = false;
};

}  // namespace qm
