// The battle's skill objects and buttons, and the equipment screen's skill slots.
#include "game/scenes/SkillTemplates.h"

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/combat/PlayerMageController.h"
#include "game/combat/PlayerTapZone.h"
#include "game/core/TimeManager.h"
#include "game/player/OwnershipManagers.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileFx.h"
#include "game/scenes/Rigs.h"
#include "game/scenes/Templates.h"
#include "game/skills/FanShield.h"
#include "game/skills/SkillButtons.h"
#include "game/skills/SkillEffects.h"

namespace qm::game {

namespace {

/// Height of the mage's chest above its feet, where the guards centre.
constexpr float kChest = 3.9f;

// Reads a number from a skill's effect values. A missing or empty value gives the fallback
// silently, while text that does not start with a number also logs a warning. Trailing characters
// are ignored, so "4.5x" reads as 4.5.
float Number(const SkillInfo& s, std::string_view field, float fallback) {
    std::string v = s.EffectValue(field);
    if (v.empty()) return fallback;
    char* end = nullptr;
    float f = std::strtof(v.c_str(), &end);
    if (end == v.c_str()) {
        Log::Warn("Skill \"{}\": effect value {} \"{}\" is not a number", s.ID, field, v);
        return fallback;
    }
    return f;
}

SpriteRenderer* Look(GameObject& go, std::string_view sprite, int order = 0) {
    auto* sr = go.AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->sortingLayerName = "Effects";
    sr->sortingOrder = order;
    return sr;
}

// Makes an object that detects overlaps without being pushed by forces or blocking what touches
// it. The body type is set before the circle is added.
void KinematicTrigger(GameObject& go, float radius) {
    go.AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    auto* c = go.AddComponent<CircleCollider2D>();
    c->SetRadius(radius);
    c->SetTrigger(true);
}

/// A short burst of sparks of one colour, removed when done.
std::unique_ptr<GameObject> BurstTemplate(const std::string& name, std::string_view sprite, Color c,
                                          int count, float size) {
    auto t = MakeTemplate(name);
    auto* ps = t->AddComponent<ParticleSystem>();
    ps->looping = false;
    ps->duration = 0.6f;
    // No steady stream: the particles come from the single burst at time 0. Lifetimes run up to
    // 0.7 s, longer than the 0.6 s duration, so the last sparks fade after the emitter's own time
    // is over.
    ps->rateOverTime = 0;
    ps->bursts = {ParticleBurst{0, count, 1, 0.01f}};
    ps->startLifetimeMin = 0.3f;
    ps->startLifetimeMax = 0.7f;
    ps->startSpeedMin = 2;
    ps->startSpeedMax = 8;
    // Sizes vary from 40 percent of the given size up to all of it: 3.2 gives sparks of 1.28 to
    // 3.2.
    ps->startSizeMin = size * 0.4f;
    ps->startSizeMax = size;
    ps->startColor = c;
    ps->shape = ParticleShape::Circle;
    ps->radius = 0.4f;
    ps->simulationSpace = SimulationSpace::World;
    ps->alphaOverLifetime = {true, 1, 0};
    ps->sizeOverLifetime = {true, 1, 0.3f};
    ps->sortingLayerName = "Effects";
    ps->sprite = Sprites::Get(sprite);
    ps->SetAdditive(true);
    return t;
}

// Builds a shared template on first use and returns the stored one afterwards, without calling
// make again. The store takes ownership, so callers keep a plain pointer. Keys must be unique per
// kind of template, because a second maker under the same key would never run.
GameObject* StoredTemplate(const std::string& key, std::unique_ptr<GameObject> (*make)()) {
    GameObject* t = TemplateStore::Current().Get(key);
    return t ? t : TemplateStore::Current().Add(key, make());
}

/// Blue wash over the battle while the game time runs slow, fading with it.
class SlowTimeLook : public Component {
public:
    QM_COMPONENT(SlowTimeLook)
    Ref<UIImage> image;
    void Update() override {
        // The alpha follows the time scale: normal speed 1 gives 0 and an invisible wash, 0.5
        // gives 0.3, and a full stop gives 0.6. The reference may be empty, and then nothing is
        // done.
        if (UIImage* img = image.get())
            img->color = Color(0.35f, 0.55f, 1.0f, (1 - TimeManager::timeScale) * 0.6f);
    }
};

// Creates the object that carries a skill, named after the skill. With a parent the position is
// relative to it, so the effect moves along; without one it is a position in the scene.
GameObject* Effect(GameObject* parent, Scene& s, const SkillInfo& info, Vec2 at) {
    GameObject* go = parent ? parent->CreateChild(info.Name) : s.CreateObject(info.Name);
    go->tag = "Player";
    go->transform().localPosition = {at.x, at.y, 0};
    return go;
}

// Combines two independent choices, reflecting or absorbing and with or without health, into one
// of four components. They share the look and the trigger, and through the common Skill base the
// ID is set once for all four.
void BuildShield(GameObject* go, const SkillInfo& info, bool reflect, bool withHealth) {
    go->transform().localScale = {3, 3, 1};
    Look(*go, reflect ? "effects/reflect_bubble" : "effects/shield_bubble", 5);
    // The radius is in the object's local units, next to a scale of 3 that also enlarges the
    // sprite. Change sprite, scale and radius together to keep the bubble and its trigger matched.
    KinematicTrigger(*go, 1.66f);
    Skill* k = nullptr;
    if (withHealth)
        k = reflect ? static_cast<Skill*>(go->AddComponent<HealthShieldReflector>())
                    : go->AddComponent<HealthShieldAbsorber>();
    else
        k = reflect ? static_cast<Skill*>(go->AddComponent<ForceShieldReflector>())
                    : go->AddComponent<ForceShieldAbsorber>();
    k->SkillID = info.ID;
}

void BuildDecoy(GameObject* go, const SkillInfo& info) {
    FigureSpec spec = DefaultFigureSpec("decoy");
    auto tmpl = BuildFigureTemplate(spec);
    // Instantiate copies the tree, so the template may be destroyed when this function returns.
    GameObject* fig = Instantiate(*tmpl, &go->transform());
    fig->transform().localPosition = {};
    fig->transform().localScale = {kFigureScale, kFigureScale, 1};
    // The colliders sit on the bones, not on the figure's root, so each of those objects needs the
    // tag itself. The argument true takes in inactive children too.
    for (Collider2D* c : fig->GetComponentsInChildren<Collider2D>(true)) c->gameObject()->tag = "Player";
    fig->tag = "Player";
    // Its parts take the hits; the root's body only carries them.
    go->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    go->AddComponent<DummyController>()->SkillID = info.ID;
}

void BuildFairy(GameObject* go, const SkillInfo& info) {
    // This wide circle belongs to the skill's root, while the fairy's own parts are moved to the
    // debris layer below.
    KinematicTrigger(*go, 13);
    FigureSpec spec = DefaultFigureSpec("fairy_archer");
    auto tmpl = BuildFigureTemplate(spec);
    GameObject* body = go->CreateChild("Body");
    GameObject* fig = Instantiate(*tmpl, &body->transform());
    // Lowered because a figure's origin is at its feet, while the bow and the arrow are placed
    // around the Body's centre.
    fig->transform().localPosition = {0, -1.6f, 0};
    fig->transform().localScale = {kFigureScale, kFigureScale, 1};
    // Nothing strikes the fairy: its parts lie on the debris layer.
    for (Collider2D* c : fig->GetComponentsInChildren<Collider2D>(true)) {
        c->gameObject()->layer = Layers::Debris;
        c->gameObject()->tag = "Player";
    }

    GameObject* bow = body->CreateChild("BowString");
    bow->transform().localPosition = {0.9f, 0, 0};
    auto* line = bow->AddComponent<LineRenderer>();
    // Points in local space keep the string attached to the Body as it moves. The middle one
    // starts in line with its ends, which is a string at rest.
    line->useWorldSpace = false;
    line->SetPositions({{0, 0.9f, 0}, {0, 0, 0}, {0, -0.9f, 0}});
    line->SetWidth(0.05f);
    line->SetColor(Color::FromHex("#f4ecd8"));
    line->sortingLayerName = "Effects";

    GameObject* arrow = body->CreateChild("Arrow");
    arrow->tag = "Player";
    arrow->transform().localPosition = {0.6f, 0, 0};
    auto* sr = Look(*arrow, "items/projectiles/arrow", 6);
    (void)sr;
    auto* arb = arrow->AddComponent<Rigidbody2D>();
    arb->SetBodyType(RigidbodyType2D::Kinematic);
    arb->SetMass(1);
    auto* ac = arrow->AddComponent<BoxCollider2D>();
    ac->SetSize({1.2f, 0.3f});
    // As a trigger on a kinematic body the arrow reports what it touches without being deflected.
    ac->SetTrigger(true);

    // Hangs on the root and not on the Body, so it does not follow the Body's own movement.
    GameObject* trailGo = go->CreateChild("ArrowTrail");
    auto* trail = trailGo->AddComponent<LineRenderer>();
    trail->SetPositionCount(2);
    trail->SetWidth(0.12f);
    trail->startColor = Color(1, 1, 0.8f, 0.9f);
    trail->endColor = Color(1, 0.9f, 0.5f, 0.2f);
    trail->SetAdditive(true);
    trail->sortingLayerName = "Effects";

    // Added last because it needs the arrow, its collider, the trail, the string and the Body
    // built above.
    auto* fp = go->AddComponent<FairyProtector>();
    fp->SkillID = info.ID;
    fp->Arrow = arrow;
    fp->arrowCollider = ac;
    fp->ArrowTrail = trail;
    fp->BowLine = line;
    fp->Body = body;
}

void BuildBlackHole(GameObject* go, const SkillInfo& info) {
    GameObject* look = go->CreateChild("Look");
    look->transform().localScale = {3, 3, 1};
    Look(*look, "effects/black_hole", 4);
    // One full turn every 0.8 s, without end. FastBeyond360 is needed for a turn of a whole 360
    // degrees, which the shortest way would reduce to none, and linear easing keeps the speed even
    // where the loops join. Just the Look child spins.
    DOLocalRotate(look->transform(), -360, 0.8f, RotateMode::FastBeyond360)
        .SetEase(Ease::Linear)
        .SetLoops(-1);
    auto* bh = go->AddComponent<MegaBlackHole>();
    bh->SkillID = info.ID;
    // Half of the catalogue's radius times the figure scale: a value of 4 gives twice
    // kFigureScale.
    bh->BlackHoleRadius = Number(info, "BlackHoleRadius", 4) * kFigureScale * 0.5f;
    bh->BlackHoleDuration = Number(info, "BlackHoleDuration", 1);
}

std::unique_ptr<GameObject> BladeTemplate() {
    auto t = MakeTemplate("FanBlade");
    t->tag = "Player";
    t->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    auto* c = t->AddComponent<BoxCollider2D>();
    c->SetSize({1.2f, 0.5f});
    // The blade sits 4.2 units out from the object's origin, its box reaching from 3.6 to 4.8, so
    // turning the root sweeps it around a circle. The Look child below uses the same distance;
    // change both together.
    c->SetOffset({4.2f, 0});
    c->SetTrigger(true);
    t->AddComponent<FanShieldBladeController>();
    GameObject* look = t->CreateChild("Look");
    look->transform().localPosition = {4.2f, 0, 0};
    look->transform().localScale = {1.4f, 1.4f, 1};
    Look(*look, "effects/fan_blade", 7);
    return t;
}

std::unique_ptr<GameObject> CooldownTemplate() {
    auto t = MakeTemplate("SkillCooldown");
    t->AddComponent<RectTransform>();
    // The same round sprite as the slot's button, tinted dark and partly transparent, so the sweep
    // covers the button's shape and the icon stays visible below it.
    auto* img = t->AddComponent<UIImage>("ui/button_round");
    img->color = Color(0.05f, 0.07f, 0.12f, 0.72f);
    img->type = UIImage::Type::Filled;
    img->fillMethod = FillMethod::Radial360;
    img->fillOrigin = 2;  // from the top
    img->fillClockwise = false;
    auto* cd = t->AddComponent<SkillCooldown>();
    cd->image = img;
    return t;
}

std::unique_ptr<GameObject> AllHitSpark() {
    return BurstTemplate("SkillBlowSpark", "effects/lightning_segment", Color::FromHex("#ffe94a"), 24, 3.2f);
}

/// One slot: a round button, the icon in its frame, a small remove button.
SkillButtonController* Slot(GameObject* parent, int slot, Vec2 anchor, Vec2 pos, float size) {
    // All inner parts are fractions of the size: for 100 the icon is 78, the remove button 34 and
    // set off by 42 to both sides, its cross 24.
    Button* b = UI::MakeButton(parent, "SkillButton" + std::to_string(slot), "ui/button_round", {size, size});
    auto* rt = b->GetComponent<RectTransform>();
    rt->SetAnchor(anchor);
    rt->SetAnchoredPosition(pos);
    GameObject* mask = UI::Element(b->gameObject(), "IconMask", {size * 0.78f, size * 0.78f});
    UIImage* icon = UI::MakeImage(mask, "Icon", "ui/skills/skill_heal", {size * 0.78f, size * 0.78f});
    // The icon must let taps through to the button beneath it.
    icon->raycastTarget = false;
    icon->preserveAspect = true;
    Button* del = UI::MakeButton(b->gameObject(), "Remove", "ui/button_red", {size * 0.34f, size * 0.34f},
                                 {size * 0.42f, size * 0.42f});
    UI::MakeImage(del->gameObject(), "X", "ui/icons/icon_close", {size * 0.24f, size * 0.24f})
        ->raycastTarget = false;
    auto* ctl = b->gameObject()->AddComponent<SkillButtonController>();
    ctl->SlotID = slot;
    ctl->ThisButton = b;
    ctl->DeleteButton = del;
    ctl->SkillImage = icon;
    ctl->Mask = mask;
    // The slots share one stored template, built for the first of them.
    ctl->CooldownPrefab = StoredTemplate("SkillCooldown", CooldownTemplate);
    return ctl;
}

}  // namespace

// Builds the world part of the skills first and the buttons last. Both pointers may be null:
// without a mage the place stays at its default position and still gets its markers, and without a
// hud the function ends after the fan shield.
void BuildBattleSkills(Scene& s, GameObject* mage, GameObject* hud) {
    GameObject* place = s.CreateObject("PlayerPlace");
    if (mage) {
        // The place takes over the mage's position before the mage becomes its child. The true in
        // SetParent keeps the mage where it stands in the world.
        place->transform().localPosition = mage->transform().localPosition;
        // The place is what enemies aim at: the decoy stands on it while the mage floats above.
        if (auto* m = mage->GetComponent<PlayerMarker>()) mage->RemoveComponent(m);
        mage->transform().SetParent(&place->transform(), true);
    }
    place->AddComponent<PlayerMarker>();
    place->AddComponent<PlayerPosScreen>();

    // The effect name from the catalogue decides what is built. A name that matches no branch
    // creates no object and logs nothing here.
    for (SkillInfo& info : SkillsManager::GetAllSkills()) {
        const std::string& kind = info.Effect;
        if (kind == "ForceShieldAbsorber" || kind == "ForceShieldReflector" ||
            kind == "HealthShieldAbsorber" || kind == "HealthShieldReflector") {
            // The two flags are read from the name: "HealthShieldReflector" reflects and has
            // health, "ForceShieldAbsorber" does neither. A comparison of rfind at position 0 with
            // 0 tests for a prefix.
            BuildShield(Effect(place, s, info, {0.6f, kChest}), info,
                        kind.find("Reflector") != std::string::npos, kind.rfind("Health", 0) == 0);
        } else if (kind == "DummyController") {
            BuildDecoy(Effect(place, s, info, {0, 0}), info);
        } else if (kind == "FairyProtector") {
            BuildFairy(Effect(place, s, info, {4.5f, 10}), info);
        } else if (kind == "AllEnemyHit") {
            GameObject* go = Effect(nullptr, s, info, {-10, 8});
            auto* k = go->AddComponent<AllEnemyHit>();
            k->SkillID = info.ID;
            k->Damage = Number(info, "Damage", 40);
            // The value is read as a float and cut to a whole number before it becomes the enum,
            // so "2" selects the type with value 2 and a missing value the one with 0.
            k->TypeOfDamage = static_cast<DamageType>(static_cast<int>(Number(info, "TypeOfDamage", 0)));
            k->Delay = Number(info, "Delay", 0.5f);
            k->HitEffect = StoredTemplate("SkillBlowSpark", AllHitSpark);
        } else if (kind == "MegaBlackHole") {
            BuildBlackHole(Effect(nullptr, s, info, {17, 4}), info);
        } else if (kind == "PlayerMageController" || kind == "TimeManager") {
            // These kinds need no look or collider, just an object that carries the skill's ID.
            Effect(nullptr, s, info, {0, 0})->AddComponent<InstantSkill>()->SkillID = info.ID;
        } else if (kind == "MeteorRain") {
            GameObject* go = Effect(nullptr, s, info, {0, 30});
            auto* k = go->AddComponent<MeteorRain>();
            k->SkillID = info.ID;
            k->MagicBallID = info.EffectValue("MagicBallID", "frbl");
        }
    }

    GameObject* fan = place->CreateChild("FanShield");
    fan->tag = "Player";
    // The same offset as the shields, so the blades circle the mage's chest.
    fan->transform().localPosition = {0.6f, kChest, 0};
    fan->AddComponent<FanShieldController>()->FanShieldBladePrefab =
        StoredTemplate("FanBlade", BladeTemplate);

    if (!hud) return;
    UIImage* wash = UI::FullScreenImage(hud, "SlowTimeWash", Color(0, 0, 0, 0), false);
    wash->gameObject()->AddComponent<SlowTimeLook>()->image = wash;
    // First among its siblings, so the wash is drawn behind the rest of the HUD and does not tint
    // the buttons.
    wash->transform().SetAsFirstSibling();
    // Bottom right, clear of the ball and staff rows on the left (see AddBattleSelectors).
    constexpr float kSize = 100, kPitch = 110, kMargin = 16;
    // Slots count from left to right, with slot 3 in the corner: the x offsets from the right edge
    // are -396, -286, -176 and -66, and y is 66. The pitch of 110 leaves a gap of 10 between
    // buttons of 100.
    for (int i = 0; i < 4; ++i)
        Slot(hud, i, {1, 0}, {-(kMargin + kSize / 2) - (3 - i) * kPitch, kMargin + kSize / 2}, kSize);
}

}  // namespace qm::game
