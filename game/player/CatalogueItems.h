#pragma once
// Entry records of the item catalogues and the catalogue assets that hold them.
// Authored rows live in content/catalogues/*.json; CatalogueLoader reads them.
// Fields marked run-time are set by the ownership managers, never by authors.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/player/DamageType.h"

namespace qm {

class GameObject;
struct ProjectileItem;

/// The four wearable places; the numbers appear in bus payloads and purchase keys.
enum class ArmorSetType : int32_t { HEAD = 0, BODY = 1, ARMS = 2, LEGS = 3 };

/// One buff an item template carries: its class name (e.g. "HealthIncreaseBuff") and
/// the value fields set on it. Fields not listed keep the class defaults.
struct BuffSpec {
    std::string Class;
    std::vector<std::pair<std::string, double>> Values;

    /// The value of a field, or `fallback` when the row leaves it out.
    double Get(std::string_view field, double fallback = 0) const;
};

/// What the template builders need to know about one armour piece holder.
struct ArmorPieceSpec {
    std::vector<std::string> Sprites;
    std::vector<BuffSpec> Buffs;
};

struct StaffItem {
    std::string Name;
    std::string ID;
    std::string BallID;
    ProjectileItem* _ball = nullptr;  // run-time cache of Ball()
    std::string Description;
    int32_t Price = 0;
    std::string _image;            // run-time cache of Image()
    GameObject* Prefab = nullptr;  // the staff in the mage's hand; owned by the template store
    bool isBought = false;         // run-time
    bool isPublished = true;

    // Authored template data, turned into `Prefab` by the builders.
    std::string Sprite;
    std::vector<BuffSpec> Buffs;

    /// The staff's own ball from the ball catalogue, looked up once.
    ProjectileItem* Ball();
    /// The sprite of the staff's picture: the first sprite in its template, else its authored sprite.
    const std::string& Image();
};

struct ProjectileItem {
    std::string Name;
    std::string Icon;  // sprite name
    std::string ID;
    std::string Description;
    int32_t Price = 0;
    bool isBought = false;               // run-time
    GameObject* Prefab = nullptr;        // the flying projectile; owned by the template store
    GameObject* ImpactPrefab = nullptr;  // effect spawned on impact
    std::string FireSound;
    std::string ImpactSound;
    std::string ChargedSound;
    std::string InertFireSound;
    std::string InertImpactSound;
    float Damage = 0;
    DamageType DmgType = DamageType::PHYSICAL;
    float Speed = 0;
    float Force = 5;

    // Authored template data: the projectile class ("FireBall", "ArrowSimple", ...), its
    // charge time (balls), the class's own numbers, sprite names, glow colour and the
    // impact effect template's name.
    std::string Kind;
    float ChargeTime = 0;
    std::vector<std::pair<std::string, double>> KindValues;
    std::vector<std::pair<std::string, std::string>> Sprites;
    std::string Color;
    std::string ImpactEffect;

    double KindValue(std::string_view field, double fallback) const;
    /// Sprite of a role ("Charged", "Inert", "Tail", "Body"), or the empty text.
    const std::string& SpriteOf(std::string_view role) const;
};

struct SkillLevel {
    std::string ModificatorName;
    std::string ID;
    float HealthOrDuration = 0;
    float CooldownTime = 0;
    float Price = 0;
};

struct SkillInfo {
    std::string Name;
    std::string ID;
    int32_t Level = 0;  // run-time: index into Levels
    std::vector<SkillLevel> Levels;
    std::string Description;
    std::string Icon;       // sprite name
    bool isBought = false;  // run-time

    // Authored: the class that carries the effect, and the scene-set values of that
    // effect object (numbers or texts, e.g. "Delay" or "MagicBallID").
    std::string Effect;
    std::vector<std::pair<std::string, std::string>> EffectValues;

    /// The current level, with `Level` clamped into the level list and written back.
    /// A skill without levels (never accepted by the loader) yields an empty level.
    const SkillLevel& GetParams();
    std::string EffectValue(std::string_view field, std::string_view fallback = {}) const;
};

struct ArmorSet {
    std::string Name;
    std::string ID;
    GameObject* Prefab = nullptr;  // holder of the Body, Arms and Legs part templates
    bool isBodyBought = false;     // run-time
    int32_t BodyPrice = 0;
    bool isLegsBought = false;  // run-time
    int32_t LegsPrice = 0;
    bool isArmsBought = false;  // run-time
    int32_t ArmsPrice = 0;

    // Authored template data; a set may lack a piece (then the shop shows no card for it).
    bool hasBody = false, hasArms = false, hasLegs = false;
    ArmorPieceSpec Body, Arms, Legs;

    /// The piece of a wearable place (BODY, ARMS, LEGS), or null when the set lacks it.
    const ArmorPieceSpec* Piece(ArmorSetType t) const;
};

struct Helmet {
    std::string Name;
    std::string ID;
    GameObject* HelmetPrefab = nullptr;
    float HelmetHealth = 0;
    int32_t Price = 0;
    bool isBought = false;  // run-time

    std::string Sprite;
    std::vector<BuffSpec> Buffs;
};

/// Description key of one buff class, as shown by the shop.
struct BuffInfo {
    int32_t ID = 0;
    std::string Description;
};

// Catalogue assets: one list each.
struct StaffsSO {
    std::vector<StaffItem> StaffsList;
};
struct FireballsSO {
    std::vector<ProjectileItem> FireballsList;
};
struct ArrowsSO {
    std::vector<ProjectileItem> ArrowsList;
};
struct SpearsSO {
    std::vector<ProjectileItem> SpearsList;
};
struct SkillsSO {
    std::vector<SkillInfo> SkillsList;
};
struct ArmorsSO {
    std::vector<ArmorSet> ArmorSetsList;
};
struct HelmetsSO {
    std::vector<Helmet> HelmetsList;
};
struct BuffsInfoSO {
    float MinRegenerationTimePercent = 50;
    std::vector<BuffInfo> Info;
};

/// Every authored catalogue, as read from the content folder.
struct Catalogues {
    StaffsSO Staffs;
    FireballsSO Balls;
    ArrowsSO Arrows;
    SpearsSO Spears;
    SkillsSO Skills;
    ArmorsSO Armors;
    HelmetsSO Helmets;
    BuffsInfoSO Buffs;
};

}  // namespace qm
