/*
 * Builds the prototype objects that the battle copies: damage impacts, balls, staffs, helmets,
 * armour sets and shared effects. BuildBattleTemplates assembles them with the helpers above it,
 * hands them to the TemplateStore under string keys and writes the returned raw pointers into rows
 * of the authored catalogues. The store owns the objects; the rows and the projectiles manager
 * only borrow them. Order matters: the impacts and the lightning ray go in before the ball rows
 * that look them up, and AssignEffectTemplates needs a filled store, because a missing key quietly
 * gives null.
 */
#include "game/scenes/Templates.h"

#include <initializer_list>

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/combat/MageWidgets.h"
#include "game/enemies/Defences.h"
#include "game/player/ArmorSetPrefab.h"
#include "game/player/CatalogueLoader.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/presentation/effects/PhotoExploder.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/LightningRayController.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileEmitter.h"
#include "game/scenes/EnemyTemplates.h"

namespace qm::game {

// This body runs before byKey_ is destroyed, so the templates still exist while the rows let go of
// them.
TemplateStore::~TemplateStore() {
    // The authored rows outlive this engine: never leave them pointing at freed templates.
    Catalogues& c = AuthoredCatalogues();
    for (auto& s : c.Staffs.StaffsList) s.Prefab = nullptr;
    // The braced list needs one element type, so this loop works only while balls, arrows and
    // spears share the same row type.
    for (auto* list : {&c.Balls.FireballsList, &c.Arrows.ArrowsList, &c.Spears.SpearsList})
        for (auto& p : *list) p.Prefab = p.ImpactPrefab = nullptr;
}

// Takes ownership and returns a borrowed pointer, read before the move empties `tmpl`. The object
// itself stays where it is on the heap, so the pointer holds until the store dies or the same key
// is added again. A repeated key destroys the earlier template, so keys, and therefore the IDs
// within one catalogue list, must be unique.
GameObject* TemplateStore::Add(const std::string& key, std::unique_ptr<GameObject> tmpl) {
    GameObject* raw = tmpl.get();
    byKey_[key] = std::move(tmpl);
    return raw;
}

// Uses find rather than the map's index operator, which would insert an empty entry for an unknown
// key.
GameObject* TemplateStore::Get(const std::string& key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second.get();
}

// The table runs in the same order as KindName, and an index outside 0 to 8 falls back to entry 0:
// both -1 and 9 give #b8c0cc.
Color DamageColor(int t) {
    static const char* hex[] = {"#b8c0cc", "#ff8a1f", "#8fe9ff", "#ff4a1a", "#7cd13a",
                                "#ffe94a", "#ff3df2", "#7b4bff", "#d8163c"};
    return Color::FromHex(hex[(t >= 0 && t < 9) ? t : 0]);
}

namespace {

// These names are parts of sprite paths and of the "Impact_" store keys, so changing one means
// renaming its art as well. Out-of-range kinds become "physical", matching the fallback in
// DamageColor.
const char* KindName(int t) {
    static const char* names[] = {"physical",    "explosive", "ice",       "fire",     "poison",
                                  "electricity", "critical",  "blackhole", "lifedrain"};
    return names[(t >= 0 && t < 9) ? t : 0];
}

/// Particles that fade and shrink over their life, in world space on the effects layer. `spread` is
/// the lower end of the lifetime and size ranges as a fraction of their upper ends.
ParticleSystem* Particles(GameObject& g, std::string_view sprite, Color color, float life, float speed,
                          float size, float spread, float radius, float alphaStart, float sizeEnd,
                          bool additive) {
    auto* ps = g.AddComponent<ParticleSystem>();
    // The lower end is really `spread` plus a tenth: with spread 0.5 and life 0.6 particles live
    // 0.36 to 0.6 seconds. The size range below is formed the same way.
    ps->startLifetimeMin = life * (spread + 0.1f);
    ps->startLifetimeMax = life;
    // Only the upper speed is set here; Burst and Glow add their own lower end afterwards.
    ps->startSpeedMax = speed;
    ps->startSizeMin = size * (spread + 0.1f);
    ps->startSizeMax = size;
    ps->startColor = color;
    ps->shape = ParticleShape::Circle;
    ps->radius = radius;
    ps->simulationSpace = SimulationSpace::World;
    ps->alphaOverLifetime = {true, alphaStart, 0};
    ps->sizeOverLifetime = {true, 1, sizeEnd};
    ps->sortingLayerName = "Effects";
    if (!sprite.empty()) ps->sprite = Sprites::Get(sprite);
    ps->SetAdditive(additive);
    return ps;
}

/// A one-shot burst of `count` particles.
ParticleSystem* Burst(GameObject& g, std::string_view sprite, Color color, int count, float life, float speed,
                      float size, bool additive) {
    // Callers adjust the returned system, for example its gravity or size curve. Such changes have
    // to come after this call, which writes those curves itself.
    auto* ps = Particles(g, sprite, color, life, speed, size, 0.5f, 0.2f, 1, 0.3f, additive);
    ps->looping = false;
    ps->duration = life;
    // With no steady rate, the burst below is the sole source of particles.
    ps->rateOverTime = 0;
    ps->bursts = {ParticleBurst{0, count, 1, 0.01f}};
    // Speeds spread from 40% to 100%, so sparks given speed 9 leave at 3.6 to 9. With speed 0 and
    // a count of 1 the same helper gives a single flash that stays in place.
    ps->startSpeedMin = speed * 0.4f;
    ps->startRotationMax = 360;
    return ps;
}

/// A looping soft glow (the charged look of a ball, flames on a burning figure...).
ParticleSystem* Glow(GameObject& g, std::string_view sprite, Color color, float rate, float life, float size,
                     float speed) {
    // Additive blending is switched on here; a caller that wants plain blending turns it off on
    // the result.
    auto* ps = Particles(g, sprite, color, life, speed, size, 0.6f, 0.15f, 0.9f, 0.4f, true);
    ps->looping = true;
    ps->duration = 1;
    // The rate times the lifetime gives the number alive at once: the ball's 40 per second with
    // lives of 0.245 to 0.35 seconds keeps about 10 to 14 on screen.
    ps->rateOverTime = rate;
    ps->startSpeedMin = speed * 0.3f;
    return ps;
}

// Two systems make up the effect: tinted sparks on the root that fall under part gravity, and one
// untinted picture of the damage kind on a child.
std::unique_ptr<GameObject> ImpactTemplate(int kind) {
    auto t = MakeTemplate(std::string("Impact_") + KindName(kind));
    Color c = DamageColor(kind);
    Burst(*t, "effects/spark", c, 18, 0.6f, 9, 0.45f, true)->gravityModifier = 0.6f;
    GameObject* flash = t->CreateChild("Flash");
    auto* ps = Burst(*flash, std::string("effects/impact_") + KindName(kind), Color::White(), 1, 0.35f, 0,
                     2.6f, false);
    // Replaces the shrinking curve that Burst set, so the flash swells from 0.55 to 1.25 of its
    // size while it fades.
    ps->sizeOverLifetime = {true, 0.55f, 1.25f};
    // Burst scatters particles within 0.2 units; this keeps the picture practically on the point
    // of impact.
    ps->radius = 0.01f;
    return t;
}

// Returns the concrete type so that the caller can fill in fields of that kind before it keeps
// only the Ball pointer.
template <class K>
K* AddBallKind(GameObject& g) {
    return g.AddComponent<K>();
}

// The row's Kind picks the Ball class and its DmgType picks the look, independently of each other.
// The root holds behaviour, body and collider; the glow and the tail are children.
std::unique_ptr<GameObject> BallTemplate(const ProjectileItem& row) {
    auto t = MakeTemplate("Ball_" + row.ID);
    int kind = static_cast<int>(row.DmgType);
    // A colour in the row overrides that of the damage kind. It tints the glow particles and the
    // trail, not the ball's own sprite.
    Color c = row.Color.empty() ? DamageColor(kind) : Color::FromHex(row.Color.c_str());
    Ball* ball = nullptr;
    // Looks up a tuning value by name; the first match wins and an absent name gives the fallback,
    // so rows list only what differs.
    auto value = [&](const char* name, float fallback) {
        for (auto& [k, v] : row.KindValues)
            if (k == name) return static_cast<float>(v);
        return fallback;
    };
    if (row.Kind == "FireBall") {
        auto* b = AddBallKind<FireBall>(*t);
        // Authored distances become world units through the figure scale and a half: the default 3
        // gives 3 * 3 * 0.5 = 4.5. Durations in the branches below are taken unscaled.
        b->ExplosionRaduis = value("ExplosionRaduis", 3) * kFigureScale * 0.5f;
        ball = b;
    } else if (row.Kind == "LightningBall") {
        auto* b = AddBallKind<LightningBall>(*t);
        b->TargetSeekRadius = value("TargetSeekRadius", 4) * kFigureScale * 0.5f;
        b->Duration = value("Duration", 2);
        ball = b;
    } else if (row.Kind == "BlackHoleBall") {
        auto* b = AddBallKind<BlackHoleBall>(*t);
        b->BlackHoleRadius = value("BlackHoleRadius", 4) * kFigureScale * 0.5f;
        b->BlackHoleDuration = value("BlackHoleDuration", 0.5f);
        ball = b;
    } else {
        // A Kind that matches none of the names above also ends up here, so `ball` is set on every
        // path before it is used.
        ball = AddBallKind<SimpleBall>(*t);
    }
    // A zero or negative charge time in the row is replaced by one second.
    ball->ChargeTime = row.ChargeTime > 0 ? row.ChargeTime : 1.0f;
    t->layer = LayerMask::NameToLayer("Projectile");
    auto* rb = t->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->SetMass(1);
    rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
    auto* col = t->AddComponent<CircleCollider2D>();
    col->SetRadius(0.45f);
    // As a trigger the collider reports overlaps without pushing what it meets.
    col->SetTrigger(true);

    GameObject* glow = t->CreateChild("Glow");
    Glow(*glow, "", c, 40, 0.35f, 0.9f, 0.6f);
    auto* look = glow->AddComponent<SpriteRenderer>();
    // Without a "Charged" sprite in the row the path is built from the damage kind, so kind 3
    // gives items/balls/ball_fire_charged.
    std::string charged = row.SpriteOf("Charged");
    look->SetSprite(charged.empty() ? std::string("items/balls/ball_") + KindName(kind) + "_charged"
                                    : charged);
    look->sortingLayerName = "Projectiles";
    // The enlargement sits on the child, which leaves the root's collider radius of 0.45 unscaled.
    glow->transform().localScale = {2.2f, 2.2f, 1};

    GameObject* tail = t->CreateChild("Tail");
    tail->AddComponent<BallTailMarker>();
    auto* trail = tail->AddComponent<TrailRenderer>();
    trail->time = 0.22f;
    trail->startWidth = 0.5f;
    trail->endWidth = 0.0f;
    // Both ends share one colour and differ in alpha, so the tail fades out as it narrows instead
    // of shifting its hue.
    trail->startColor = c.WithAlpha(0.85f);
    trail->endColor = c.WithAlpha(0);
    trail->SetAdditive(true);
    trail->sortingLayerName = "Projectiles";
    return t;
}

// The root's origin is the grip, so the ball seat, the foot and the collider are placed relative
// to the hand.
std::unique_ptr<GameObject> StaffTemplate(const StaffItem& row) {
    auto t = MakeTemplate("Staff_" + row.ID);
    t->tag = "Player";
    t->AddComponent<StaffMarker>();
    auto* sr = t->AddComponent<SpriteRenderer>();
    sr->SetSprite(row.Sprite.empty() ? "items/staffs/staff_oak" : row.Sprite);
    sr->sortingLayerName = "Characters";
    sr->sortingOrder = 40;
    // The art is 2.1 units tall with its grip 0.42 above the foot and the ball seat 1.44 above the grip.
    GameObject* top = t->CreateChild("StaffTop");
    top->tag = "Player";
    top->transform().localPosition = {0, 1.44f, 0};
    top->AddComponent<StaffTop>();
    GameObject* bottom = t->CreateChild("StaffBottom");
    bottom->transform().localPosition = {0, -0.42f, 0};
    bottom->AddComponent<StaffBottomMarker>();
    // A body of its own, so the staff drops to the ground when the mage dies; loose on
    // the ground it is debris that nothing strikes.
    t->layer = Layers::Debris;
    top->layer = bottom->layer = Layers::Debris;
    t->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    auto* box = t->AddComponent<BoxCollider2D>();
    box->SetSize({0.12f, 2.1f});
    // Moves the box from the grip to the middle of the art: 1.05 - 0.42 = 0.63, so it spans -0.42
    // at the foot to 1.68 at the tip.
    box->SetOffset({0, 1.05f - 0.42f});
    AddBuffs(*t, row.Buffs);
    return t;
}

/// A worn helmet: its look, the body that lets it fly off, its health and its buffs.
std::unique_ptr<GameObject> HelmetItemTemplate(const Helmet& row) {
    auto t = MakeTemplate("Helmet_" + row.ID);
    t->tag = "Player";
    auto* sr = t->AddComponent<SpriteRenderer>();
    sr->SetSprite(row.Sprite.empty() ? "items/helmets/helmet_wizard" : row.Sprite);
    sr->sortingLayerName = "Characters";
    // Over the head; the head's own order is added when the helmet is worn.
    sr->sortingOrder = 1;
    // Helmet art is drawn at the figure's scale with its pivot on the head's centre, so it is worn
    // unscaled. The collider covers the head circle and a little more.
    t->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    t->AddComponent<CircleCollider2D>()->SetRadius(0.32f);
    // This is only the starting value; ApplyHelmetHealth, set in BuildBattleTemplates, writes it
    // again from the row.
    t->AddComponent<HelmetController>()->Health = row.HelmetHealth;
    AddBuffs(*t, row.Buffs);
    return t;
}

/// An armour set: a holder with one object per piece the set has. Each piece holds one
/// marked object per place of the figure it dresses: the bare mage part (what the marker's own
/// sprite shows) with the armour art over it. The piece carries its buffs.
std::unique_ptr<GameObject> ArmorSetTemplate(const ArmorSet& row) {
    auto t = MakeTemplate("Armor_" + row.ID);
    auto* holder = t->AddComponent<ArmorSetPrefab>();
    // Above the part it covers; the figure's part orders are added when a piece is worn.
    constexpr int kOverLimb = 2;
    // One place on the figure that a piece dresses. Left and right limbs may name the same sprite
    // index.
    struct Place {
        ArmorPartType type;
        const char* bare;  // the mage's own art of that place
        size_t sprite;     // which of the piece's sprites covers it
    };
    // Builds one piece with its markers. A set without that piece gets no object, and the holder's
    // field stays null.
    auto piece = [&](const char* name, bool has, const ArmorPieceSpec& spec,
                     std::initializer_list<Place> places) -> GameObject* {
        if (!has) return nullptr;
        GameObject* p = t->CreateChild(name);
        for (const Place& pl : places) {
            // A piece with fewer sprites than places skips the uncovered ones: arms with a single
            // sprite dress both upper arms and leave the lower arms without a marker.
            if (pl.sprite >= spec.Sprites.size()) continue;
            // The enum number keeps the names of sibling markers distinct, since one piece can
            // dress up to four places.
            GameObject* m = p->CreateChild(std::string(name) + std::to_string(static_cast<int>(pl.type)));
            m->AddComponent<ArmorPartMarker>()->Type = pl.type;
            // Laid out facing left; wearing a piece mirrors it onto the right-facing mage.
            m->transform().localScale = {-1, 1, 1};
            auto* bare = m->AddComponent<SpriteRenderer>();
            bare->SetSprite(std::string("figures/mage/") + pl.bare);
            bare->sortingLayerName = "Characters";
            // The armour art is a child of the marker, so it shares the mirroring while having a
            // sorting order of its own above the bare part.
            auto* art = m->CreateChild(spec.Sprites[pl.sprite])->AddComponent<SpriteRenderer>();
            art->SetSprite(spec.Sprites[pl.sprite]);
            art->sortingLayerName = "Characters";
            art->sortingOrder = kOverLimb;
        }
        AddBuffs(*p, spec.Buffs);
        return p;
    };
    using T = ArmorPartType;
    holder->Body = piece("Body", row.hasBody, row.Body, {{T::BODY, "torso", 0}});
    // Index 0 covers the upper half and 1 the lower, on both sides. The legs follow the same
    // scheme.
    holder->Arms = piece("Arms", row.hasArms, row.Arms,
                         {{T::L_ARM_TOP, "upper_arm", 0},
                          {T::L_ARM_BOTTOM, "lower_arm", 1},
                          {T::R_ARM_TOP, "upper_arm", 0},
                          {T::R_ARM_BOTTOM, "lower_arm", 1}});
    holder->Legs = piece("Legs", row.hasLegs, row.Legs,
                         {{T::L_LEG_TOP, "upper_leg", 0},
                          {T::L_LEG_BOTTOM, "lower_leg", 1},
                          {T::R_LEG_TOP, "upper_leg", 0},
                          {T::R_LEG_BOTTOM, "lower_leg", 1}});
    return t;
}

}  // namespace

// Fills the store in stages: impacts, shared effects, catalogue items, then enemies. It also
// leaves the rows pointing at their templates.
void BuildBattleTemplates() {
    TemplateStore& store = TemplateStore::Current();
    // The first key added doubles as the marker that the store is already filled, so a second call
    // changes nothing, the catalogue rows included.
    if (store.Get("Impact_physical")) return;  // once per engine
    // The count must match both nine-entry tables. A kind 9 would be named "physical" again and
    // its template would replace the real one.
    for (int k = 0; k < 9; ++k) store.Add(std::string("Impact_") + KindName(k), ImpactTemplate(k));

    {
        auto t = MakeTemplate("InertBall");
        t->AddComponent<InertBallMarker>();
        auto* sr = t->AddComponent<SpriteRenderer>();
        sr->SetSprite("items/balls/ball_physical_inert");
        sr->sortingLayerName = "Projectiles";
        t->transform().localScale = {2.2f, 2.2f, 1};
        // Glow makes the particles additive, which would brighten grey smoke, so the chained call
        // at the end sets plain blending.
        Glow(*t->CreateChild("Smoke"), "effects/smoke", Color::FromHex("#9aa0aa").WithAlpha(0.5f), 10, 0.5f,
             0.5f, 0.3f)
            ->SetAdditive(false);
        store.Add("InertBall", std::move(t));
    }
    {
        auto t = MakeTemplate("InertHit");
        Burst(*t, "effects/debris_chip", Color::FromHex("#9aa0aa"), 8, 0.5f, 6, 0.35f, false)
            ->gravityModifier = 1;
        store.Add("InertHit", std::move(t));
    }
    {
        // Two glowing lines from the staff's ends through the hand along the aim; the mage
        // moves their six points every frame, the lines draw through them.
        auto t = MakeTemplate("ChargeEffect");
        auto* fx = t->AddComponent<ChargeEffectController>();
        const Color c = Color::FromHex("#9fe8ff");
        // World space lets the points be given directly in battle coordinates, whatever the effect
        // object's own position. The lambda reaches the template through `t`, so it can be called
        // only before `t` is moved into the store.
        auto line = [&](const char* name) {
            auto* lr = t->CreateChild(name)->AddComponent<LineRenderer>();
            lr->useWorldSpace = true;
            lr->startWidth = 0.14f;
            lr->endWidth = 0.05f;
            lr->startColor = c.WithAlpha(0.9f);
            lr->endColor = c.WithAlpha(0.35f);
            lr->blend = BlendMode::Additive;
            lr->sortingLayerName = "Effects";
            return lr;
        };
        fx->Line1 = line("Line1");
        fx->Line2 = line("Line2");
        // Each point is an empty child that carries a position; a glow is added to just three of
        // the six.
        auto point = [&](const char* name, bool glow) {
            GameObject* p = t->CreateChild(name);
            if (glow) Glow(*p, "effects/charge_line", c, 18, 0.3f, 0.45f, 0.4f)->radius = 0.1f;
            return p;
        };
        fx->Line1Point0 = point("Line1Point0", true);
        fx->Line1Point1 = point("Line1Point1", false);
        fx->Line1Point2 = point("Line1Point2", true);
        fx->Line2Point0 = point("Line2Point0", true);
        fx->Line2Point1 = point("Line2Point1", false);
        fx->Line2Point2 = point("Line2Point2", false);
        store.Add("ChargeEffect", std::move(t));
    }
    {
        auto t = MakeTemplate("ChargeComplete");
        Burst(*t, "effects/charge_burst", Color::White(), 1, 0.4f, 0, 3.0f, true)->sizeOverLifetime = {
            true, 0.4f, 1.3f};
        store.Add("ChargeComplete", std::move(t));
    }
    {
        auto t = MakeTemplate("BurnEffect");
        // Negative gravity makes the flames rise; the poison effect does the same a little more
        // gently.
        Glow(*t, "effects/burn_flame", Color::FromHex("#ffb13b"), 18, 0.6f, 0.9f, 1.5f)->gravityModifier =
            -0.3f;
        store.Add("BurnEffect", std::move(t));
    }
    {
        auto t = MakeTemplate("PoisonEffect");
        Glow(*t, "effects/poison_flame", Color::FromHex("#7cd13a"), 16, 0.7f, 0.8f, 1.2f)->gravityModifier =
            -0.2f;
        store.Add("PoisonEffect", std::move(t));
    }
    {
        auto t = MakeTemplate("VampireEffect");
        Glow(*t, "effects/vampire_glow", Color::FromHex("#d8163c"), 14, 0.5f, 1.2f, 0.5f);
        store.Add("VampireEffect", std::move(t));
    }
    {
        auto t = MakeTemplate("StealEffect");
        Burst(*t, "effects/steal_particle", Color::White(), 6, 0.8f, 3, 0.5f, true);
        t->AddComponent<HealthMannaStealEffect>();
        store.Add("StealEffect", std::move(t));
    }
    {
        auto t = MakeTemplate("Headshot");
        Burst(*t, "effects/headshot", Color::White(), 1, 0.7f, 0, 2.4f, false)->sizeOverLifetime = {
            true, 0.6f, 1.2f};
        store.Add("Headshot", std::move(t));
    }
    {
        // Placed on a figure's root (at its feet, in the figure's own units).
        auto t = MakeTemplate("Freeze");
        Burst(*t, "effects/spark", DamageColor(2), 16, 0.7f, 5, 0.5f, true);
        GameObject* block = t->CreateChild("IceBlock");
        auto* sr = block->AddComponent<SpriteRenderer>();
        sr->SetSprite("effects/ice_block");
        sr->sortingLayerName = "Effects";
        Vec2 size = sr->sprite.size();
        // Fits the block to a height of 2.7 whatever the art's size: a sprite 5.4 units tall gets
        // 0.5. A sprite without height keeps scale 1, which avoids a division by zero.
        float k = size.y > 0 ? 2.7f / size.y : 1.0f;
        block->transform().localScale = {k, k, 1};
        block->transform().localPosition = {0, 1.3f, 0};
        store.Add("Freeze", std::move(t));
    }
    {
        // A camera framing one figure and the renderer that shows its photo before it shatters.
        auto t = MakeTemplate("PhotoExplodeEffect");
        auto* exploder = t->AddComponent<PhotoExploder>();
        GameObject* cam = t->CreateChild("PhotoCamera");
        auto* c = cam->AddComponent<Camera>();
        c->orthographicSize = 3;
        exploder->photocamera = c;
        auto* sr = t->CreateChild("Photo")->AddComponent<SpriteRenderer>();
        sr->sortingLayerName = "Characters";
        exploder->spriteRenderer = sr;
        store.Add("PhotoExplodeEffect", std::move(t));
    }
    {
        auto t = MakeTemplate("LightningRay");
        t->AddComponent<LightningRayController>();
        GameObject* line = t->CreateChild("Line");
        auto* lr = line->AddComponent<LineRenderer>();
        lr->startWidth = lr->endWidth = 0.45f;
        lr->startColor = DamageColor(5);
        lr->endColor = Color::White();
        lr->blend = BlendMode::Additive;
        lr->texture = Sprites::Get("effects/lightning_segment");
        lr->textureMode = LineTextureMode::Tile;
        // One copy of the segment covers 1.2 units, so a ray 6 units long repeats it five times
        // instead of stretching it.
        lr->tileLength = 1.2f;
        lr->sortingLayerName = "Effects";
        store.Add("LightningRay", std::move(t));
    }

    Catalogues& c = AuthoredCatalogues();
    // Rows are taken by reference, because the pointers must land in the catalogue itself and not
    // in a copy.
    for (ProjectileItem& row : c.Balls.FireballsList) {
        row.Prefab = store.Add("Ball_" + row.ID, BallTemplate(row));
        int kind = static_cast<int>(row.DmgType);
        // Electricity (5) strikes with the lightning ray in place of an impact burst. Balls of one
        // damage kind share a single impact template.
        row.ImpactPrefab =
            kind == 5 ? store.Get("LightningRay") : store.Get(std::string("Impact_") + KindName(kind));
    }
    for (StaffItem& row : c.Staffs.StaffsList) row.Prefab = store.Add("Staff_" + row.ID, StaffTemplate(row));
    for (Helmet& row : c.Helmets.HelmetsList)
        row.HelmetPrefab = store.Add("Helmet_" + row.ID, HelmetItemTemplate(row));
    for (ArmorSet& row : c.Armors.ArmorSetsList)
        row.Prefab = store.Add("Armor_" + row.ID, ArmorSetTemplate(row));
    // Every helmet made from a template starts with its row's health.
    ArmorManager::ApplyHelmetHealth = [](Helmet& h) {
        // Writes into the template, so it affects helmets copied from then on. Rows without a
        // template are passed over.
        if (h.HelmetPrefab)
            if (auto* hc = h.HelmetPrefab->GetComponentInChildren<HelmetController>(true))
                hc->Health = h.HelmetHealth;
    };
    BuildEnemyTemplates();
}

// Call after BuildBattleTemplates. The pointers are borrowed from the current engine's store, so
// the manager must not use them once that store is gone.
void AssignEffectTemplates(ProjectilesManager& pm) {
    TemplateStore& s = TemplateStore::Current();
    pm.InertBallPrefab = s.Get("InertBall");
    pm.InertHitPrefab = s.Get("InertHit");
    pm.ChargeEffectPrefab = s.Get("ChargeEffect");
    pm.ChargeCompletePrefab = s.Get("ChargeComplete");
    pm.PoisonEffectPrefab = s.Get("PoisonEffect");
    pm.BurnEffectPrefab = s.Get("BurnEffect");
    pm.VampireEffectPrefab = s.Get("VampireEffect");
    pm.StealPrefab = s.Get("StealEffect");
    pm.HeadsotPrefab = s.Get("Headshot");
    pm.FreezePrefab = s.Get("Freeze");
    pm.PhotoExplodeEffect = s.Get("PhotoExplodeEffect");
}

}  // namespace qm::game
