#pragma once
// What a hit of each damage type does to the fighter it strikes. Character::Hit takes
// the reaction for the projectile's type from the fighter's own DamageFactory and calls
// Damage; the reaction books the damage and runs whatever follows (freezing, burning,
// the electric shock, the black-hole pull, the life drain).
//
// A reaction object serves exactly one fighter (or one loose body part, when the
// character argument is null) and may keep state about it.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/projectiles/DamageType.h"

namespace qm {

class BlackHoleBall;
class CapsuleCollider2D;
class IFighter;
class Projectile;
class Rigidbody2D;
class SpriteRenderer;

class IDamageReaction {
public:
    virtual ~IDamageReaction() = default;
    /// `projectile` struck `target` (a body part); `character` is null for a part that came
    /// off a dead figure.
    virtual void Damage(GameObject* target, Projectile& projectile, IFighter* character) = 0;
};

class DamageReaction : public IDamageReaction {
public:
    /// The sprite object of the ice block created last, by any fighter's ice reaction.
    static Ref<GameObject> iceBlockSlot;

    /// Shatters a frozen fighter: it dies, its ice block breaks into debris and its object
    /// is removed unless the fighter stays after death (the player's mage).
    static void BreakFrozen(IFighter& character);

protected:
    /// Resistance of the fighter to `type`.
    static float Resistance(const IFighter& c, DamageType type);
    /// Damaged += Damage x (1 - r); Die when Damaged reaches Health. False when r >= 1.
    static bool Book(IFighter& c, float damage, DamageType type);
    /// The unit vector of the projectile's recorded velocity.
    static Vec2 UnitVelocity(const Projectile& p);
    static void Push(Rigidbody2D* body, Vec2 impulse);
    /// Stops the fighter's animation and tweens (freezing, shock).
    static void Immobilise(IFighter& c);
};

class DamageReactionPhysical : public DamageReaction {
public:
    void Damage(GameObject* target, Projectile& projectile, IFighter* character) override;
    static constexpr float kPush = 5;

private:
    DamageType damageType = DamageType::PHYSICAL;
};

class DamageReactionExplosive : public DamageReaction {
public:
    void Damage(GameObject* target, Projectile& projectile, IFighter* character) override;
    /// Every joint on the part and below it lets go; the limb flies off and vanishes after 3 s.
    static void BreakJoints(GameObject& part);
    static constexpr float kPush = 5;
    static constexpr float kStrikePush = 50;
    static constexpr float kLimbLife = 3;

private:
    DamageType damageType = DamageType::EXPLOSIVE;
};

class DamageReactionIce : public DamageReaction {
public:
    void Damage(GameObject* target, Projectile& projectile, IFighter* character) override;

    /// Seconds of ice at resistance 0; the freeze lasts Duration x (1 - r).
    float Duration = 2;
    /// The ice block object and its sprite renderer, while the fighter is frozen.
    Ref<GameObject> iceBlock;
    Ref<SpriteRenderer> iceSR;

    static constexpr float kFadeTime = 0.2f;

private:
    void Freeze(IFighter& c, float seconds);
    void Thaw(IFighter& c);
    DamageType damageType = DamageType::ICE;
};

/// Damage over real time with flames (fire) or poison clouds (poison) on the body.
class DamageReactionOvertime : public DamageReaction {
public:
    void Damage(GameObject* target, Projectile& projectile, IFighter* character) override;

    DamageType damageType = DamageType::FIRE;
    Ref<IFighter> thisCharacter;
    /// Booked at every tick (each hit adds a tenth of its damage).
    float damagePerSec = 0;
    std::vector<Ref<CapsuleCollider2D>> allParts;
    /// The tick chain has been started.
    bool isAffected = false;
    std::vector<Ref<GameObject>> effects;

    static constexpr float kTick = 0.1f;
    static constexpr float kHealPause = 0.15f;

    /// Called after the ticks killed the fighter.
    virtual void Die() {}
    /// A new effect object to put on the body, or null.
    virtual GameObject* GetEffect() { return nullptr; }

    /// One tick (public for the tick routine).
    bool Tick();

protected:
    void AttachEffect(GameObject& part);
};

class DamageReactionFire : public DamageReactionOvertime {
public:
    DamageReactionFire() { damageType = DamageType::FIRE; }
    GameObject* GetEffect() override;
};

class DamageReactionPoison : public DamageReactionOvertime {
public:
    DamageReactionPoison() { damageType = DamageType::POISON; }
    GameObject* GetEffect() override;
    /// Releases three poison spores above the dead fighter.
    void Die() override;
    static constexpr const char* kSporeBallID = "PoisonBall";
    static constexpr float kSporeLife = 5;
    static constexpr float kSporeHeight = 2;
};

class DamageReactionElectricity : public DamageReaction {
public:
    void Damage(GameObject* target, Projectile& projectile, IFighter* character) override;
    /// Seconds of twitching before the electric kill.
    float Duration = 2;
    static constexpr int kRays = 5;

private:
    DamageType damageType = DamageType::ELECTRICITY;
};

class DamageReactionCritical : public DamageReaction {
public:
    void Damage(GameObject* target, Projectile& projectile, IFighter* character) override;
    static constexpr float kCriticalDamage = 1000;
    static constexpr float kPush = 5;

private:
    DamageType damageType = DamageType::CRITICAL;
};

class DamageReactionBlackhole : public DamageReaction {
public:
    void Damage(GameObject* target, Projectile& projectile, IFighter* character) override;
    Ref<BlackHoleBall> currentBlackHole;
    /// Loose parts faster than this are not caught.
    static constexpr float kMaxLooseSpeed = 10;

private:
    DamageType damageType = DamageType::BLACKHOLE;
};

class DamageReactionLifedrain : public DamageReaction {
public:
    void Damage(GameObject* target, Projectile& projectile, IFighter* character) override;
    /// The player's mage, found by a search of the scene on first use.
    Ref<IFighter> player;
    static constexpr float kHeal = 10;

private:
    DamageType damageType = DamageType::LIFEDRAIN;
};

}  // namespace qm
