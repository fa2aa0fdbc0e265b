#pragma once
// What stands between a projectile and a body: swordsman shields, helmets (and the
// holder that puts them on enemies), the two active defences some enemies carry, and
// the markers that label armour pieces of a figure.
//
// Shields and helmets are hit in two ways: a projectile that touches their collider
// strikes them directly, and Character::Hit looks along the projectile's flight line
// and hands the hit to the first defence on it.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "game/player/ArmorSetPrefab.h"
#include "game/projectiles/DamageType.h"
#include "game/projectiles/IDamagable.h"

namespace qm {

class Animator;
class Character;
class HingeJoint2D;
struct ArmorSet;
class CircleCollider2D;
class Collider2D;
class Projectile;
class Rigidbody2D;
class SpriteRenderer;

enum class ShieldType : int { NONE = 0, WOODEN = 1, IRON = 2 };

/// A fighter that carries a ShieldController and hears when it breaks.
class IShieldBearer {
public:
    virtual ~IShieldBearer() = default;
    virtual void BrokeShield() = 0;
};

/// A damage type a shield shrugs off. Resist is carried in the data, not read.
struct Resistance {
    DamageType Type = DamageType::PHYSICAL;
    float Resist = 0;
};

/// Per shield type, the damage types whose hits leave the shield unharmed.
struct ShieldResistances {
    ShieldType Type = ShieldType::NONE;
    std::vector<Resistance> Resistances;
};

/// The shield of a swordsman: wooden shields crack on the first hit and break on the
/// second, iron shields stop everything but a black hole for ever.
class ShieldController : public Component, public IDamagable {
public:
    QM_COMPONENT(ShieldController)

    std::string IronShieldImage = "figures/swordsman/shield_iron";
    std::string WoodShieldImage = "figures/swordsman/shield_wood";
    std::string WoodShieldBrokenImage = "figures/swordsman/shield_wood_broken";
    std::string WoodShieldPartImage = "figures/swordsman/shield_wood_part";
    ShieldType Type = ShieldType::NONE;
    std::vector<ShieldResistances> Resistances;
    bool isWoodenDamaged = false;
    /// Set once the wooden shield has broken apart.
    bool isBroken = false;
    std::vector<Ref<GameObject>> pieces;

    /// NONE removes the shield object; WOODEN and IRON show their picture.
    void Init(ShieldType type);
    /// Takes the hit; the body behind is spared in every case.
    GameObject* Hit(GameObject* target, Projectile& projectile) override;
    DefenceKind defenceKind() const override { return isBroken ? DefenceKind::None : DefenceKind::Shield; }

    /// Whether this shield's type lists `type` among its resistances.
    bool Resists(DamageType type) const;

private:
    SpriteRenderer* renderer();
    void Crack(Projectile& projectile);
    void Break();
    Ref<SpriteRenderer> renderer_;
};

/// A helmet on a head: deflects hits until its health runs out, then flies off and lies
/// on the ground as inert debris.
class HelmetController : public Component, public IDamagable {
public:
    QM_COMPONENT(HelmetController)

    float Health = 20;
    /// Raised once, when the helmet is knocked off.
    Signal<> onHelmetBroken;
    bool isKnockedOff = false;

    void Awake() override;
    /// Returns the helmet's own object while it sits on a head; null once it is debris.
    GameObject* Hit(GameObject* target, Projectile& projectile) override;
    DefenceKind defenceKind() const override {
        return isKnockedOff ? DefenceKind::None : DefenceKind::Helmet;
    }
    Signal<>* defenceBroken() override { return &onHelmetBroken; }

    HelmetController() = default;
    HelmetController(const HelmetController& o)
        : Component(o), IDamagable(o), Health(o.Health), isKnockedOff(o.isKnockedOff) {}

private:
    void KnockOff(Vec2 direction);
    Ref<Rigidbody2D> body_;
    Ref<Collider2D> collider_;
};

/// On an enemy's head: puts on the next helmet of the list when it starts. Consecutive
/// enemies wear the helmets in turn through a process-wide index.
class EnemyHelmet : public Component {
public:
    QM_COMPONENT(EnemyHelmet)
    std::vector<Ref<GameObject>> Helmets;
    /// Shared by every holder; advances with every helmet put on.
    static int helmetIndex;

    void Start() override;
};

/// An active defence: a trigger circle around the enemy; a collider of the other side
/// entering it fires the defence, which then cools down.
class EnemyCharacterDefence : public Component {
public:
    QM_COMPONENT(EnemyCharacterDefence)
    /// Seconds of game time before the defence can fire again.
    float CooldownTime = 3;
    float DetectionRadius = 3;
    /// Height of the circle's centre above the enemy's origin.
    float DetectionHeight = 2;
    bool isReady = true;
    Ref<CircleCollider2D> detection;
    Ref<Animator> animator;
    Ref<Character> character;

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    /// Whether `other` may fire the defence now (ready, other side, a projectile of the
    /// player's side, the enemy not aiming, not dead, frozen or shocked).
    bool ShouldFire(Collider2D& other) const;

protected:
    virtual void Init() {}
    /// Fires the defence; false when it could not (it stays ready).
    virtual bool InvokeSkill() { return true; }
};

/// Raises a bubble that eats projectiles.
class EnemyCharacterDefenceShield : public EnemyCharacterDefence {
public:
    QM_COMPONENT(EnemyCharacterDefenceShield)
    Ref<GameObject> ShieldPrefab;
    Ref<class EnemyShieldAbsorber> shield;

protected:
    void Init() override;
    bool InvokeSkill() override;
};

/// The bubble: hidden at scale 0, grows for Time seconds and swallows the player's
/// projectiles that enter it.
class EnemyShieldAbsorber : public Component {
public:
    QM_COMPONENT(EnemyShieldAbsorber)
    float Time = 4;
    Ref<Animator> ownAnimator;
    Ref<Animator> enemyAnimator;
    Ref<Character> character;
    Vec3 fullScale{1, 1, 1};
    bool isUp = false;
    bool removing = false;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void Enable();
    void Disable();
    virtual void Impact(Projectile& projectile);
};

/// Blinks the enemy to a free point of TeleportZone.
class EnemyCharacterDefenceTeleport : public EnemyCharacterDefence {
public:
    QM_COMPONENT(EnemyCharacterDefenceTeleport)
    Rect TeleportZone{-5, -10, 25, 20};
    Ref<GameObject> TeleportEffectPrefab;
    std::string TeleportSoundName;
    std::vector<Ref<Collider2D>> colliders;
    Vec3 scale{1, 1, 1};
    /// Size of the box that must hold no enemy at the landing point (centred `boxLift` above it).
    Vec2 boxSize{3, 5};
    float boxLift = 2;

protected:
    void Init() override;
    bool InvokeSkill() override;
};

/// True when any collider in the box belongs to an enemy (a CharacterEnemy on it or above).
bool EnemyInBox(Vec2 centre, Vec2 size);

/// Armour piece of a swordsman template; ordinary swordsmen lose these when spawned.
class SwordsmanArmorMarker : public Component {
public:
    QM_COMPONENT(SwordsmanArmorMarker)
};

class BreastplateMarker : public Component {
public:
    QM_COMPONENT(BreastplateMarker)
};

/// A link of a hanging chain (ChainController joins them).
class ChainPartMarker : public Component {
public:
    QM_COMPONENT(ChainPartMarker)
};

/// On a bone of the mage figure: shows what the player wears at that place (a helmet, or the
/// piece of the worn set that covers it), and follows every change of the worn armour.
class ArmorPart : public Component {
public:
    QM_COMPONENT(ArmorPart)
    ArmorPartType Type = ArmorPartType::BODY;
    /// The figure's own picture of this place: copied pieces take its sorting layer and draw their
    /// own order above its order. Empty: pieces keep their template's layer and order.
    Ref<SpriteRenderer> limb;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    /// Drops the piece shown so far and shows the one the worn armour gives this place, if any.
    void RefreshSprite();
    /// Shows the set's piece for this place: a copy of the template object marked with this Type.
    void SetArmor(const ArmorSet& set);
    /// Removes everything below this place, then puts on the catalogue helmet `id` unless none is worn.
    void SetHelmet(const std::string& id);
    /// False for the empty text and "none" (nothing worn in that slot); true otherwise.
    static bool CheckWeared(const std::string& param);
    /// The piece or helmet shown now; null when none.
    GameObject* piece() const { return piece_.get(); }

private:
    void DrawOverLimb(GameObject& copy) const;
    Ref<GameObject> piece_;
    bool started_ = false;
};

/// Hangs its ChainPartMarker children link by link from ChainStart, and ChainEnd from the last link.
class ChainController : public Component {
public:
    QM_COMPONENT(ChainController)
    Ref<Rigidbody2D> ChainStart;
    Ref<HingeJoint2D> ChainEnd;
    float ChainPartHeight = 0.24f;
    void Start() override;
};

}  // namespace qm
