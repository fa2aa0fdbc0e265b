/*
 * Assembles inactive prototypes of the enemies and of what they throw, keeps them in the current
 * TemplateStore, and turns spawn data into a spawner whose entries point at them. The build order
 * matters: projectiles, effects and helmets go into the store first, because the enemy builders
 * look them up by name or copy the helmet list while they run. The spawner comes later, as its
 * entries resolve template names through the same store key. The tutorial part copies the dummy
 * template into the scene, holds the spawner back and stores a flag once the tutorial completes,
 * which the check for a due tutorial reads back.
 */
#include "game/scenes/EnemyTemplates.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/anim/AimConstraint.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/l10n/Localization.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/combat/CharacterRotator.h"
#include "game/combat/EnemyMageController.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/enemies/Defences.h"
#include "game/enemies/Runners.h"
#include "game/enemies/Shooters.h"
#include "game/enemies/Spawning.h"
#include "game/player/CatalogueLoader.h"
#include "game/player/ContentPath.h"
#include "game/presentation/effects/FadeAndDestroy.h"
#include "game/projectiles/Arrow.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileEmitter.h"
#include "game/scenes/Rigs.h"
#include "game/scenes/Templates.h"

namespace qm::game {

namespace {

using json = nlohmann::ordered_json;

constexpr float S = kFigureScale;

/// A figure of the enemy side, mirrored to face the mage, at battle scale.
std::unique_ptr<GameObject> EnemyFigure(std::string_view figure, int sortingBase, std::string_view name) {
    // The spec has to be complete before BuildFigureTemplate runs, since the figure is built from
    // it. Name, tag and scale are set on the finished root.
    FigureSpec spec = DefaultFigureSpec(figure);
    spec.faceLeft = true;
    spec.sortingBase = sortingBase;
    auto t = BuildFigureTemplate(spec);
    t->name = std::string(name);
    t->tag = "Enemy";
    // The negative x scale on the root mirrors everything parented below it, so child offsets in
    // the builders are written in the unmirrored figure's own units.
    t->transform().localScale = {-S, S, 1};
    return t;
}

/// The helmet templates enemies wear in turn.
std::vector<GameObject*>& HelmetTemplates() {
    // Holds plain pointers; the templates themselves are owned by the store they were moved into.
    // AddHelmetHolder copies this list, so it must be filled before an enemy with a helmet holder
    // is built.
    static std::vector<GameObject*> list;
    return list;
}

std::unique_ptr<GameObject> HelmetTemplate(const std::string& sprite, float health) {
    auto t = MakeTemplate("Helmet");
    auto* sr = t->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->sortingLayerName = "Characters";
    // Both numbers come from the unscaled sprite width. A sprite 1.32 wide gives a scale of 0.5
    // and a radius of about 0.55 before scaling. A sprite without width falls back to scale 1 and
    // radius 0.3, which also avoids the division by zero.
    Vec2 size = sr->sprite.size();
    // Drawn a little wider than the head it sits on.
    const float k = size.x > 0 ? 0.66f / size.x : 1.0f;
    t->transform().localScale = {k, k, 1};
    auto* rb = t->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    auto* c = t->AddComponent<CircleCollider2D>();
    c->SetRadius(size.x > 0 ? size.x * 0.42f : 0.3f);
    t->AddComponent<HelmetController>()->Health = health;
    return t;
}

void AddHelmetHolder(GameObject& root) {
    // A figure without a rig or a helmet point gets no holder and no message. The templates are
    // copied into the holder here, so later changes to the list do not reach it.
    auto* rig = root.GetComponent<FigureRig>();
    GameObject* point = rig ? rig->helmetPoint.get() : nullptr;
    if (!point) return;
    auto* h = point->AddComponent<EnemyHelmet>();
    for (GameObject* t : HelmetTemplates()) h->Helmets.emplace_back(t);
}

/// Every sprite of the figure on one sorting base (a template per kind, so kinds do not interleave).
void AimingRig(GameObject& root) {
    // The spine rotator is added only where the rig has a spine, while the root gets its
    // CharacterRotator either way.
    auto* rig = root.GetComponent<FigureRig>();
    if (GameObject* spine = rig ? rig->spine.get() : nullptr) spine->AddComponent<SpineRotatorByForce>();
    root.AddComponent<CharacterRotator>();
}

/// An emitter in front of the chest, facing the way the figure faces (its right axis as drawn).
GameObject* ChestEmitterPoint(GameObject& root, const char* name, Vec2 local) {
    // The point hangs from the rig's head when there is one, so it follows the head's movement,
    // and `local` is then measured from the head. Without a head it is measured from the root.
    auto* rig = root.GetComponent<FigureRig>();
    GameObject* parent = rig && rig->Head() ? rig->Head() : &root;
    GameObject* p = parent->CreateChild(name);
    p->tag = root.tag;
    p->layer = Layers::Debris;
    p->transform().localPosition = {local.x, local.y, 0};
    return p;
}

/// The template store key of an enemy.
std::string Key(std::string_view name) { return "Enemy_" + std::string(name); }

// The prefix separates enemies from the other templates in the same store: "archer" is kept as
// "Enemy_archer", while an arrow row goes under "Arrow_" and its ID. EnemyTemplate looks up with
// the same Key, so the two must change together.
GameObject* Store(std::string_view name, std::unique_ptr<GameObject> t) {
    return TemplateStore::Current().Add(Key(name), std::move(t));
}

// ---------------------------------------------------------------- projectiles

std::unique_ptr<GameObject> ArrowTemplate(const ProjectileItem& row, bool spear) {
    // Physics and trigger sit on the root, the picture on a child. That way the sprite can be
    // scaled to length without changing the collider's measurements.
    auto t = MakeTemplate(spear ? "Spear" : "Arrow");
    t->layer = Layers::Projectile;
    auto* rb = t->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->SetMass(1);
    rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
    // The battle is drawn three times larger than a figure's own units: a lighter fall keeps the
    // arrow's arc as long as the field.
    rb->SetGravityScale(0.4f);
    // The spear component derives from the arrow one, so the rest of the set-up goes through one
    // base pointer for both.
    ArrowSimple* a = spear ? t->AddComponent<SpearSimple>() : t->AddComponent<ArrowSimple>();
    GameObject* shaft = t->CreateChild("Shaft");
    shaft->layer = Layers::Debris;
    auto* sr = shaft->AddComponent<SpriteRenderer>();
    // A "Body" sprite in the catalogue row wins; the built-in picture is used only when the row
    // names none.
    std::string sprite = row.SpriteOf("Body");
    sr->SetSprite(sprite.empty() ? (spear ? "items/projectiles/spear" : "items/projectiles/arrow") : sprite);
    sr->sortingLayerName = "Projectiles";
    const float length = spear ? 3.6f : 2.4f;
    Vec2 size = sr->sprite.size();
    // Scales the picture to a fixed length whatever the sprite's size: an arrow sprite 1.2 wide
    // gets a factor of 2 to reach 2.4.
    const float k = size.x > 0 ? length / size.x : 1.0f;
    shaft->transform().localScale = {k, k, 1};
    auto* box = t->AddComponent<BoxCollider2D>();
    // The trigger covers the front part of the shaft, not its whole length. For an arrow of 2.4 it
    // is 0.84 long and centred at 0.72, so it runs from 0.3 to 1.14 ahead of the root; for a spear
    // of 3.6 it runs from 0.45 to 1.71.
    box->SetSize({length * 0.35f, 0.25f});
    box->SetOffset({length * 0.3f, 0});
    box->SetTrigger(true);
    a->ArrowHand = shaft;
    a->ArrowHead = sr;
    GameObject* trail = t->CreateChild("Trail");
    auto* tr = trail->AddComponent<TrailRenderer>();
    tr->time = 0.18f;
    tr->startWidth = 0.18f;
    tr->startColor = Color(1, 1, 1, 0.5f);
    tr->endColor = Color(1, 1, 1, 0);
    tr->sortingLayerName = "Projectiles";
    a->trail = tr;
    return t;
}

// Serves both the golem's stone and the wooden golem's log; only the sprite and the damage differ.
std::unique_ptr<GameObject> StoneTemplate(const std::string& sprite, float damage) {
    auto t = MakeTemplate("GolemStone");
    t->layer = Layers::Projectile;
    auto* rb = t->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->SetMass(1);
    rb->SetGravityScale(0.5f);
    rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
    auto* col = t->AddComponent<CircleCollider2D>();
    col->SetRadius(0.9f);
    col->SetTrigger(true);
    auto* g = t->AddComponent<GolemThrowable>();
    g->DamageValue = damage;
    g->DmgTypeValue = DamageType::PHYSICAL;
    g->SpeedValue = 34;
    g->FireSoundValue = "GolemThrow";
    g->ImpactSoundValue = "StoneHit";
    g->ImpactEffectValue = TemplateStore::Current().Get("Impact_physical");
    GameObject* look = t->CreateChild("Look");
    look->layer = Layers::Debris;
    auto* sr = look->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->sortingLayerName = "Projectiles";
    Vec2 size = sr->sprite.size();
    // The picture is drawn 2 units wide while the trigger is 1.8 across, so the collider stays
    // slightly inside it. The scale goes on the child to leave the collider's radius alone.
    const float k = size.x > 0 ? 2.0f / size.x : 1.0f;
    look->transform().localScale = {k, k, 1};
    return t;
}

// ---------------------------------------------------------------- enemies

void RunnerNumbers(CharacterEnemyRunner& r) {
    // Shared starting values for runners. A kind that needs another value must set it after this
    // call, as the bombman does.
    r.DistanceToStop = 4.5f;
    r.AccelerationTime = 15;
}

std::unique_ptr<GameObject> OrkTemplate(const std::string& figure, int order) {
    // The order spreads the kinds over the sorting range: order 3 gives base 300 and order 4 gives
    // 400, leaving a hundred steps for the parts of one figure.
    auto t = EnemyFigure(figure, 100 * order, "Ork");
    auto* o = t->AddComponent<EnemyOrkController>();
    RunnerNumbers(*o);
    o->Damage = 12;
    o->BlowHeight = 4.5f;
    o->Reach = 10;
    o->HitEffect = TemplateStore::Current().Get("Impact_physical");
    AddHelmetHolder(*t);
    return t;
}

std::unique_ptr<GameObject> SwordsmanTemplate(int order) {
    auto t = EnemyFigure("swordsman", 100 * order, "Swordsman");
    auto* s = t->AddComponent<EnemySwordsmanController>();
    RunnerNumbers(*s);
    s->Damage = 16;
    s->BlowHeight = 4.5f;
    s->HitEffect = TemplateStore::Current().Get("Impact_physical");
    if (auto* rig = t->GetComponent<FigureRig>()) {
        if (GameObject* sh = rig->shield.get()) {
            auto* sc = sh->AddComponent<ShieldController>();
            // The template carries a set for each of the two materials because the type is picked
            // per spawn entry, through the "Shield" value that ShieldOf reads. A shield type of
            // NONE has no set here.
            ShieldResistances wood{ShieldType::WOODEN,
                                   {{DamageType::POISON, 1}, {DamageType::ELECTRICITY, 1}}};
            ShieldResistances iron{ShieldType::IRON, {{DamageType::FIRE, 1}, {DamageType::ICE, 1}}};
            sc->Resistances = {wood, iron};
        }
    }
    // The swordsman's armour pieces; an ordinary swordsman sheds them when it is spawned.
    for (FigurePart* fp : t->GetComponentsInChildren<FigurePart>(true)) {
        // Parts are matched by exact name, so renaming one in the figure data silently loses its
        // marker. The breastplate gets two markers: the general armour one and its own.
        const std::string& n = fp->partName;
        if (n == "breastplate" || n == "tasset" || n == "pauldron" || n == "bracer" || n == "greave" ||
            n == "helmet")
            fp->gameObject()->AddComponent<SwordsmanArmorMarker>();
        if (n == "breastplate") fp->gameObject()->AddComponent<BreastplateMarker>();
    }
    return t;
}

std::unique_ptr<GameObject> LegacySwordsmanTemplate(int order) {
    // Repeats the steps of EnemyFigure because the controller name must be in the spec before the
    // figure is built, and that helper has no parameter for it.
    FigureSpec spec = DefaultFigureSpec("swordsman");
    spec.faceLeft = true;
    spec.sortingBase = 100 * order;
    spec.controller = "swordsman_legacy";
    auto t = BuildFigureTemplate(spec);
    t->name = "SwordsmanLegacy";
    t->tag = "Enemy";
    t->transform().localScale = {-S, S, 1};
    auto* s = t->AddComponent<EnemySwordsmanControllerOld>();
    s->Speed = 2;
    s->Damage = 16;
    s->StopOffset = 4.5f;
    s->BlowHeight = 4.5f;
    s->HitEffect = TemplateStore::Current().Get("Impact_physical");
    if (auto* rig = t->GetComponent<FigureRig>())
        if (GameObject* sh = rig->shield.get()) sh->AddComponent<ShieldController>();
    return t;
}

std::unique_ptr<GameObject> BombmanTemplate(int order) {
    auto t = EnemyFigure("bombman", 100 * order, "Bombman");
    auto* b = t->AddComponent<EnemyBombmanController>();
    RunnerNumbers(*b);
    // Must stay below RunnerNumbers, which would otherwise put the distance back to 4.5.
    b->DistanceToStop = 6;
    // Two figure units, multiplied by the battle scale because this height is not a child
    // transform that inherits it from the root.
    b->BombHeight = 2 * S;
    return t;
}

void ShooterNumbers(CharacterEnemyShooter& s) {
    s.Accuracy = 0.2f;
    s.PullTime = 0.5f;
}

/// Archers and mages may carry an active defence.
void AddDefence(GameObject& root, std::string_view kind) {
    // An empty kind means no defence and adds no child object. The plain mage is built this way.
    if (kind.empty()) return;
    GameObject* d = root.CreateChild("Defence");
    d->tag = root.tag;
    if (kind == "teleport") {
        auto* t = d->AddComponent<EnemyCharacterDefenceTeleport>();
        t->CooldownTime = 6;
        t->DetectionRadius = 5;
        t->DetectionHeight = 3.5f;
        // Shooters land on the ground line somewhere in the right half.
        t->TeleportZone = {2, 0, 20, 0.01f};
        t->boxSize = {5, 7};
        t->boxLift = 3.5f;
        // Looked up while the enemy is being built, so the teleport effect and the shield bubble
        // must be in the store before any enemy that carries a defence.
        t->TeleportEffectPrefab = TemplateStore::Current().Get("EnemyTeleportEffect");
        t->TeleportSoundName = "Teleport";
    } else if (kind == "shield") {
        auto* s = d->AddComponent<EnemyCharacterDefenceShield>();
        s->CooldownTime = 5;
        s->DetectionRadius = 5;
        s->DetectionHeight = 3.5f;
        s->ShieldPrefab = TemplateStore::Current().Get("EnemyShieldBubble");
    }
}

std::unique_ptr<GameObject> ArcherTemplate(bool spear, int order) {
    auto t = EnemyFigure(spear ? "spearman" : "archer", 100 * order, spear ? "Spearman" : "Archer");
    AimingRig(*t);
    CharacterEnemyShooter* s = nullptr;
    if (spear)
        s = t->AddComponent<EnemySpearmanController>();
    else
        s = t->AddComponent<EnemyArcherController>();
    // Both kinds share the aiming numbers; the pull sound below is set for the archer alone.
    ShooterNumbers(*s);
    if (!spear) s->PullSound = "BowPull";
    GameObject* point = ChestEmitterPoint(*t, spear ? "SpearHolder" : "ArrowHolder", {0.3f, -0.35f});
    // The holder copies arrows at its rotation without the figure's mirroring: turned round, they point
    // at the mage.
    point->transform().localRotation = 180;
    point->AddComponent<ArrowSpearHolder>()->Spear = spear;
    // The held spear is the projectile itself; the rig's look-alike would show twice.
    if (spear)
        if (auto* rig = t->GetComponent<FigureRig>())
            if (GameObject* held = rig->heldItem.get()) held->SetActive(false);
    AddHelmetHolder(*t);
    return t;
}

// One builder makes three stored mages, told apart only by the `defence` word: empty, "teleport"
// or "shield".
std::unique_ptr<GameObject> MageTemplate(std::string_view defence, int order) {
    auto t = EnemyFigure("enemy_mage", 100 * order, "EnemyMage");
    AimingRig(*t);
    auto* m = t->AddComponent<EnemyMageController>();
    ShooterNumbers(*m);
    AddHelmetHolder(*t);
    AddDefence(*t, defence);
    return t;
}

std::unique_ptr<GameObject> GolemTemplate(bool wooden, int order) {
    FigureSpec spec = DefaultFigureSpec(wooden ? "wooden_golem" : "golem");
    spec.faceLeft = true;
    spec.sortingBase = 100 * order;
    auto t = BuildFigureTemplate(spec);
    t->name = wooden ? "WoodenGolem" : "Golem";
    t->tag = "Enemy";
    t->transform().localScale = {-S, S, 1};
    t->AddComponent<CharacterRotator>();
    EnemyGolemController* g =
        wooden ? t->AddComponent<EnemyWoodenGolemController>() : t->AddComponent<EnemyGolemController>();
    // The wooden golem trades health for a second emitter: 260 against 320, with the head emitter
    // added further down.
    g->Health = wooden ? 260 : 320;
    g->Accuracy = 0.4f;
    g->PullTime = 0.6f;
    g->GolemWalkSpeed = 3;
    g->EnterOutside = 4;
    g->StopInside = 9;
    g->GolemProjectile = TemplateStore::Current().Get(wooden ? "GolemLog" : "GolemStone");
    // The throw leaves from a pivot at the shoulders that the aim turns towards the mage.
    const RigProportions& P = spec.proportions;
    GameObject* pivot = t->CreateChild("ThrowPivot");
    pivot->tag = t->tag;
    pivot->layer = Layers::Debris;
    // Hip height plus torso length reaches the shoulders in figure units, and the root's scale
    // enlarges it. A hip at 1 and a torso of 0.8 would put the pivot at 1.8 before scaling.
    pivot->transform().localPosition = {0.3f, P.hipHeight() + P.torso, 0};
    auto* aim = pivot->AddComponent<AimConstraint>();
    // The stone flies along the hand's negative right axis; a little lift for the arc.
    aim->aimAxis = {-1, 0};
    aim->offsetDeg = -9;
    GameObject* hand = pivot->CreateChild("ThrowingHand");
    hand->tag = t->tag;
    hand->layer = Layers::Debris;
    auto* he = hand->AddComponent<GolemThrowingHand>();
    if (wooden) {
        // The cast holds because `wooden` already chose this class when the controller was added
        // above; both conditions must stay the same.
        auto* w = static_cast<EnemyWoodenGolemController*>(g);
        w->handEmitter = he;
        auto* rig = t->GetComponent<FigureRig>();
        GameObject* head = rig && rig->Head() ? rig->Head() : t.get();
        GameObject* mouth = head->CreateChild("HeadEmitter");
        mouth->tag = t->tag;
        mouth->layer = Layers::Debris;
        mouth->transform().localPosition = {0.2f, P.head * 0.5f, 0};
        w->headEmitter = mouth->AddComponent<StaffTop>();
    }
    return t;
}

std::unique_ptr<GameObject> DummyTemplate() {
    FigureSpec spec = DefaultFigureSpec("dummy");
    spec.faceLeft = true;
    auto t = BuildFigureTemplate(spec);
    t->name = "TutorialDummy";
    t->tag = "Enemy";
    t->transform().localScale = {-S, S, 1};
    // The label and hint of this component are left unset here. BuildTutorial fills them in on the
    // template just before copying it.
    auto* d = t->AddComponent<TutorialDummy>();
    d->xMin = 0;
    d->xMax = 20;
    d->yMin = 0;
    d->yMax = 0;
    return t;
}

std::unique_ptr<GameObject> ShieldBubbleTemplate() {
    auto t = MakeTemplate("EnemyShieldBubble");
    t->tag = "Enemy";
    t->layer = Layers::EnemyDefence;
    auto* sr = t->AddComponent<SpriteRenderer>();
    sr->SetSprite("effects/shield_bubble");
    sr->sortingLayerName = "Effects";
    sr->color = Color::FromHex("#ff7a7a").WithAlpha(0.85f);
    Vec2 size = sr->sprite.size();
    // Scales the bubble to 7.5 units wide. With a sprite 2.5 wide the factor is 3 and the radius
    // below is 1.25, half the sprite before scaling, so the trigger matches the drawn edge.
    const float k = size.x > 0 ? 7.5f / size.x : 1.0f;
    t->transform().localScale = {k, k, 1};
    auto* rb = t->AddComponent<Rigidbody2D>();
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    auto* c = t->AddComponent<CircleCollider2D>();
    c->SetRadius(size.x > 0 ? size.x * 0.5f : 3.5f);
    c->SetTrigger(true);
    t->AddComponent<EnemyShieldAbsorber>();
    return t;
}

std::unique_ptr<GameObject> TeleportEffectTemplate() {
    auto t = MakeTemplate("EnemyTeleportEffect");
    auto* sr = t->AddComponent<SpriteRenderer>();
    sr->SetSprite("effects/teleport");
    sr->sortingLayerName = "Effects";
    Vec2 size = sr->sprite.size();
    // Sized by height, unlike the other templates here: a sprite 3.5 tall is doubled to reach 7.
    const float k = size.y > 0 ? 7.0f / size.y : 1.0f;
    t->transform().localScale = {k, k, 1};
    auto* fade = t->AddComponent<FadeAndDestroy>();
    fade->m_FadeDelay = 0.1f;
    fade->m_FadeTime = 0.4f;
    return t;
}

}  // namespace

// ---------------------------------------------------------------- build

void BuildEnemyTemplates() {
    TemplateStore& store = TemplateStore::Current();
    // The archer stands for the whole set: once it is stored, a second call does nothing and the
    // catalogue rows keep the prefabs they have.
    if (store.Get(Key("archer"))) return;

    Catalogues& c = AuthoredCatalogues();
    // This function does not add the impact effect itself, so it must already be in the store. The
    // ork, swordsman and stone builders look up the same name.
    GameObject* impact = store.Get("Impact_physical");
    // The row is taken by reference so that the prefab pointers land in the shared catalogue; a
    // copy would drop them at the end of each pass.
    for (ProjectileItem& row : c.Arrows.ArrowsList) {
        row.Prefab = store.Add("Arrow_" + row.ID, ArrowTemplate(row, false));
        row.ImpactPrefab = impact;
    }
    for (ProjectileItem& row : c.Spears.SpearsList) {
        row.Prefab = store.Add("Spear_" + row.ID, ArrowTemplate(row, true));
        row.ImpactPrefab = impact;
    }
    // These four must come before the enemies: the golem, mage and archer builders fetch them by
    // name at once and keep the pointer they get.
    store.Add("GolemStone", StoneTemplate("items/projectiles/golem_stone_1", 45));
    store.Add("GolemLog", StoneTemplate("items/projectiles/wood_log", 35));
    store.Add("EnemyShieldBubble", ShieldBubbleTemplate());
    store.Add("EnemyTeleportEffect", TeleportEffectTemplate());

    auto& helmets = HelmetTemplates();
    // The list is static and can outlive a store, so pointers from an earlier build are dropped
    // before it is filled again.
    helmets.clear();
    for (const char* sprite : {"items/helmets/helmet_leather", "items/helmets/helmet_iron",
                               "items/helmets/helmet_horned", "items/helmets/helmet_knight"})
        helmets.push_back(store.Add(std::string("EnemyHelmet_") + sprite, HelmetTemplate(sprite, 20)));

    Store("archer", ArcherTemplate(false, 1));
    Store("spearman", ArcherTemplate(true, 2));
    Store("ork_1", OrkTemplate("ork_1", 3));
    Store("ork_2", OrkTemplate("ork_2", 4));
    Store("ork_3", OrkTemplate("ork_3", 5));
    Store("swordsman", SwordsmanTemplate(6));
    // Shares order 6 with the current swordsman, so both figures draw from sorting base 600.
    Store("swordsman_legacy", LegacySwordsmanTemplate(6));
    Store("bombman", BombmanTemplate(7));
    Store("enemy_mage", MageTemplate("", 8));
    Store("enemy_mage_teleport", MageTemplate("teleport", 9));
    Store("enemy_mage_shield", MageTemplate("shield", 10));
    // The defence has to be added before the template is moved into the store, hence the small
    // function that finishes it and hands it over.
    Store("archer_teleport", [] {
        auto t = ArcherTemplate(false, 11);
        AddDefence(*t, "teleport");
        return t;
    }());
    Store("golem", GolemTemplate(false, 12));
    Store("wooden_golem", GolemTemplate(true, 13));
    Store("dummy", DummyTemplate());
}

GameObject* EnemyTemplate(std::string_view name) { return TemplateStore::Current().Get(Key(name)); }

// ---------------------------------------------------------------- spawn data

namespace {

int Int(const json& j, const char* k, int fallback = 0) {
    auto it = j.find(k);
    return it != j.end() && it->is_number() ? it->get<int>() : fallback;
}

// An absent name is allowed and gives null quietly; a name that matches no template gives null
// with a warning. The templates must be built before spawn data is read.
GameObject* NamedTemplate(const json& j, const char* k) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_string()) return nullptr;
    GameObject* t = EnemyTemplate(it->get<std::string>());
    if (!t) Log::Warn("spawn data: no enemy template \"{}\"", it->get<std::string>());
    return t;
}

// The words are matched exactly, in capitals. A missing, mistyped or unknown value counts as no
// shield.
ShieldType ShieldOf(const json& j) {
    auto it = j.find("Shield");
    std::string s = it != j.end() && it->is_string() ? it->get<std::string>() : "NONE";
    if (s == "WOODEN") return ShieldType::WOODEN;
    if (s == "IRON") return ShieldType::IRON;
    return ShieldType::NONE;
}

// Each branch fills the fields of its own class through the derived pointer, then hands it on as
// the base, so the shared fields are set in one place at the end. An unknown kind returns null,
// and the caller leaves it out of the lists.
Spawned* MakeEntry(GameObject* parent, const json& j, int index) {
    const std::string kind = j.value("Kind", std::string());
    GameObject* go = parent->CreateChild("Spawn_" + std::to_string(index) + "_" + kind);
    Spawned* s = nullptr;
    if (kind == "Archer") {
        auto* a = go->AddComponent<SpawnedArcher>();
        a->SpearmanPrefab = NamedTemplate(j, "SpearmanTemplate");
        s = a;
    } else if (kind == "Orks") {
        auto* o = go->AddComponent<SpawnedOrks>();
        o->Ork2Prefab = NamedTemplate(j, "Ork2Template");
        o->Ork3Prefab = NamedTemplate(j, "Ork3Template");
        s = o;
    } else if (kind == "Golem") {
        s = go->AddComponent<SpawnedGolem>();
    } else if (kind == "Mage") {
        auto* m = go->AddComponent<SpawnedMage>();
        m->BallType = j.value("BallType", std::string());
        m->isCharged = j.value("isCharged", false);
        s = m;
    } else if (kind == "Swordsman") {
        auto* w = go->AddComponent<SpawnedSwordsman>();
        w->Shield = ShieldOf(j);
        w->isHeavyArmored = j.value("isHeavyArmored", false);
        s = w;
    } else if (kind == "Enemy") {
        s = go->AddComponent<SpawnedEnemy>();
    } else {
        Log::Warn("spawn data: unknown entry kind \"{}\"", kind);
        return nullptr;
    }
    s->Prefab = NamedTemplate(j, "Template");
    s->MinScore = Int(j, "MinScore");
    // Without a "HighScore" the limit is 1073741824, in practice no upper limit. The helmet range
    // has no such default: left out, both of its ends are 0.
    s->HighScore = Int(j, "HighScore", 1 << 30);
    s->MinScoreHelmet = Int(j, "MinScoreHelmet");
    s->HighScoreHelmet = Int(j, "HighScoreHelmet");
    s->kindName = j.value("Name", kind);
    s->Health = j.value("Health", 0.0f);
    s->Damage = j.value("Damage", 0.0f);
    s->Accuracy = j.value("Accuracy", 0.0f);
    return s;
}

// Sets both ends or neither. Anything but an array of two numbers leaves the caller's values as
// they were, which is how placement defaults survive.
void ReadRange(const json& j, const char* k, int& lo, int& hi) {
    auto it = j.find(k);
    if (it != j.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        lo = (*it)[0].get<int>();
        hi = (*it)[1].get<int>();
    }
}

}  // namespace

EnemySpawner* BuildEnemySpawner(Scene& s, std::string_view data) {
    const auto path = ContentDir() / "spawn" / (std::string(data) + ".json");
    std::ifstream in(path);
    // With exceptions turned off, broken text gives a discarded value instead of throwing. The
    // check below also refuses valid JSON whose top level is not an object, and nothing has been
    // added to the scene by then.
    json j = json::parse(in, nullptr, false);
    if (!in || j.is_discarded() || !j.is_object()) {
        Log::Error("spawn data: {} cannot be read", path.string());
        return nullptr;
    }
    GameObject* go = s.CreateObject("EnemySpawner");
    auto* spawner = go->AddComponent<EnemySpawner>();
    // The whole block and each key in it are optional: the spawner's current value is passed as
    // the default, so the data only needs to name what it changes.
    if (auto p = j.find("Placement"); p != j.end() && p->is_object()) {
        SpawnPlacement& pl = spawner->placement;
        ReadRange(*p, "ShooterX", pl.shooterXMin, pl.shooterXMax);
        ReadRange(*p, "ShooterY", pl.shooterYMin, pl.shooterYMax);
        ReadRange(*p, "MiniBossY", pl.miniBossYMin, pl.miniBossYMax);
        pl.runnerX = p->value("RunnerX", pl.runnerX);
        pl.miniBossX = p->value("MiniBossX", pl.miniBossX);
        pl.boxLift = p->value("BoxLift", pl.boxLift);
        if (auto b = p->find("Box"); b != p->end() && b->is_array() && b->size() == 2)
            pl.box = {(*b)[0].get<float>(), (*b)[1].get<float>()};
    }
    // The number runs on across both lists and only serves the object names. After three entries
    // in "Enemies", the first mini boss is number 3, not 0.
    int index = 0;
    for (const char* list : {"Enemies", "MiniBosses"}) {
        auto it = j.find(list);
        if (it == j.end() || !it->is_array()) continue;
        for (const json& e : *it) {
            if (!e.is_object()) continue;
            Spawned* entry = MakeEntry(go, e, index++);
            if (!entry) continue;
            (std::string_view(list) == "Enemies" ? spawner->Enemies : spawner->MiniBosses)
                .emplace_back(entry);
        }
    }
    return spawner;
}

std::string EnemySummaryJson() {
    // Starting from empty objects makes a battle without spawns or deaths print {} rather than
    // null. The leading comma means the result must be appended after an existing member.
    json spawns = json::object(), deaths = json::object();
    for (const auto& [kind, n] : EnemySpawner::spawnsByKind) spawns[kind] = n;
    for (const auto& [cause, n] : BattleCauses::Deaths()) deaths[cause] = n;
    return ",\"enemy_spawns\":" + spawns.dump() + ",\"death_causes\":" + deaths.dump();
}

// ---------------------------------------------------------------- tutorial

namespace {
constexpr std::string_view kTutorialDoneKey = "TutorialDone";

/// Remembers a finished tutorial, so only a new player's first battle has it.
class TutorialRecorder : public Component {
public:
    QM_COMPONENT(TutorialRecorder)
    void OnEnable() override {
        // Listening is paired with OnDisable, using the same object and method, so the event
        // manager does not keep calling a recorder that is switched off or gone.
        EventManager::StartListening(Events::TutorialComplete, this, &TutorialRecorder::Done);
    }
    void OnDisable() override {
        EventManager::StopListening(Events::TutorialComplete, this, &TutorialRecorder::Done);
    }
    // Stores 1 under the key that TutorialDue compares with 0.
    void Done() { Data_LoaderController::SetInt(kTutorialDoneKey, 1); }
};
}  // namespace

bool TutorialDue() {
    // Either condition is enough to skip the tutorial: one lifetime kill rules it out even if the
    // finished flag was not stored.
    return BattleKills::Lifetime() == 0 && Data_LoaderController::GetInt(kTutorialDoneKey) == 0;
}

void BuildTutorial(Scene& s, GameObject* hud, EnemySpawner* spawner) {
    GameObject* tmpl = EnemyTemplate("dummy");
    // This check must come before the spawner is told to wait. With no dummy or no hits left to
    // make, nothing would complete the tutorial and release it.
    if (!tmpl || TutorialDummy::hitCounter <= 0) return;
    if (spawner) spawner->waitForTutorial = true;
    s.CreateObject("Tutorial")->AddComponent<TutorialRecorder>();
    Text* label = nullptr;
    Text* hint = nullptr;
    if (hud) {
        label = UI::MakeLabel(hud, "HitTimes", "", 44, {900, 80}, {0, 200});
        label->gameObject()->GetComponent<RectTransform>()->SetAnchor({0.5f, 0.5f});
        label->outlineWidth = 3;
        hint = UI::MakeLabel(hud, "AimHint", "Drag to aim, release to shoot", 40, {1100, 80}, {0, 120});
        hint->outlineWidth = 3;
        // The English sentence is also the lookup key in the "Game" table, so changing it means
        // changing the table entry too. Without a localization system the English text stays.
        if (auto* l = Engine::Current().FindSystem<LocalizationSystem>())
            hint->SetText(l->GetString("Game", "Drag to aim, release to shoot"));
    }
    // The links are written to the template itself so that the copy made below carries them.
    // Without a HUD both are set to null, which also clears links left from an earlier scene.
    auto* d = tmpl->GetComponent<TutorialDummy>();
    d->HitTimes = label;
    d->Hint = hint ? hint->gameObject() : nullptr;
    // Starts the dummy at x 10, halfway between the 0 and 20 set as its limits in DummyTemplate.
    Instantiate(*tmpl, Vec3{10, 0, 0}, 0);
}

}  // namespace qm::game
