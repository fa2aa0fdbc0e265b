// The battle: the mage on the left, the enemy spawner on the right, the tap zone and the gauges.
#include "game/scenes/GameScene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/CharacterEnemyShooter.h"
#include "game/combat/CharacterRotator.h"
#include "game/combat/EnemyMageController.h"
#include "game/combat/MageWidgets.h"
#include "game/combat/PlayerMageController.h"
#include "game/combat/PlayerTapZone.h"
#include "game/combat/TrajectoryController.h"
#include "game/enemies/Spawning.h"
#include "game/player/CatalogueLoader.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ParametrLevel.h"
#include "game/scenes/BattleUi.h"
#include "game/scenes/EnemyTemplates.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/Rigs.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/SkillTemplates.h"
#include "game/scenes/Templates.h"
#include "game/shop/ShopBuilders.h"

namespace qm::game {

namespace {

constexpr float kReferenceAspect = 16.0f / 9.0f;
// Half the height of the view in world units, so 30 units are visible from bottom to top.
constexpr float kCameraSize = 15;
/// The dotted path is long enough for the widest screen the game is laid out for.
constexpr float kWidestAspect = 19.5f / 9.0f;

std::unique_ptr<GameObject> DotTemplate() {
    auto t = MakeTemplate("TrajectoryDot");
    auto* sr = t->AddComponent<SpriteRenderer>();
    sr->SetSprite("effects/trajectory_dot");
    sr->sortingLayerName = "Effects";
    sr->color = Color(1, 1, 1, 0.9f);
    return t;
}

/// The player's mage, standing on the ground line at x.
GameObject* PlaceMage(float x) {
    // Everything is added to a template first, and the last line places a copy of it at x. The
    // template dies at the end of this function, so callers may keep only the returned object,
    // never a pointer taken from root or its children.
    FigureSpec spec = DefaultFigureSpec("mage");
    auto tmpl = BuildFigureTemplate(spec);
    GameObject* root = tmpl.get();
    root->name = "PlayerMage";
    root->tag = "Player";
    root->AddComponent<PlayerMarker>();
    auto* rig = root->GetComponent<FigureRig>();
    // The slingshot pull gives negative angles; on a right-facing mage they must lift the shot.
    if (GameObject* spine = rig ? rig->spine.get() : nullptr)
        spine->AddComponent<SpineRotatorByForce>()->Direction = -1;
    root->AddComponent<CharacterRotator>();
    if (GameObject* grip = rig ? rig->Hand() : nullptr) grip->AddComponent<StaffSpawner>();
    if (rig) AddArmorParts(*rig);

    // One charge pose per animation type, at the staff top's rest place on the spine, so the
    // aim line turns with the body.
    GameObject* spine = rig ? rig->spine.get() : root;
    // Fallback place for the aim line when the rig has no staff top; otherwise the staff top's
    // world point is converted into the spine's own space.
    Vec2 topLocal{0.35f, 0.9f};
    if (rig && rig->StaffTop()) {
        Vec2 w = rig->StaffTop()->transform().position().xy();
        topLocal = spine->transform().InverseTransformPoint(w);
    }
    // The poses carry the animation ids 0 to 3, all at the same point. The trajectory starts under
    // the first one.
    GameObject* firstPose = nullptr;
    for (int id = 0; id <= 3; ++id) {
        GameObject* pose = spine->CreateChild("TrajectoryPosition" + std::to_string(id));
        pose->transform().localPosition = {topLocal.x, topLocal.y, 0};
        pose->AddComponent<TrajectoryPosition>()->AnimationID = id;
        if (!firstPose) firstPose = pose;
    }
    GameObject* traj = firstPose->CreateChild("Trajectory");
    auto* tc = traj->AddComponent<TrajectoryController>();
    // The dot belongs to the template store and not to this mage, so PointPrefab stays valid after
    // the local template is gone. A dot already in the store is reused.
    GameObject* dot = TemplateStore::Current().Get("TrajectoryDot");
    if (!dot) dot = TemplateStore::Current().Add("TrajectoryDot", DotTemplate());
    tc->PointPrefab = dot;
    // Finds the smallest speed above zero; 0 stands for "none found yet". The slowest ball spaces
    // its dots most closely, so it sets how many are needed.
    float slowest = 0;
    for (const ProjectileItem& row : AuthoredCatalogues().Balls.FireballsList)
        if (row.Speed > 0 && (slowest == 0 || row.Speed < slowest)) slowest = row.Speed;
    // From the mage's place to the far edge of the widest screen.
    const float field = 2 * kCameraSize * kWidestAspect;
    // The field is 2 * 15 * 19.5 / 9 = 65 units wide, measured for the widest layout and not for
    // the current window.
    tc->NumOfPoints = DotsToCrossField(field, slowest, Engine::Current().fixedDeltaTime);

    auto* mage = root->AddComponent<PlayerMageController>();
    mage->HealthRegenValue = 1;
    mage->HealthRegenTime = 2;
    root->AddComponent<PlayerPosScreen>();
    root->transform().localScale = {kFigureScale, kFigureScale, 1};
    return Instantiate(*tmpl, Vec3{x, 0, 0});
}

// Builds a display-only bar: a frame, an area inset by 8 on each side (330 x 44 leaves 314 x 28)
// and a fill that the slider drives. The slider is handed back through out, which must not be
// null.
GameObject* Gauge(GameObject* canvas, const std::string& name, const std::string& fill, Vec2 anchor, Vec2 pos,
                  Slider** out) {
    GameObject* g = CreateUIObject(name, canvas);
    auto* rt = g->GetComponent<RectTransform>();
    rt->SetAnchor(anchor);
    rt->sizeDelta = {330, 44};
    rt->SetAnchoredPosition(pos);
    auto* frame = g->AddComponent<UIImage>("ui/gauge_frame");
    frame->type = UIImage::Type::Sliced;
    frame->raycastTarget = false;
    GameObject* area = CreateUIObject("FillArea", g);
    auto* art = area->GetComponent<RectTransform>();
    art->Stretch();
    art->SetOffsetMin({8, 8});
    art->SetOffsetMax({-8, -8});
    GameObject* fillGo = CreateUIObject("Fill", area);
    fillGo->GetComponent<RectTransform>()->Stretch();
    auto* fi = fillGo->AddComponent<UIImage>(fill);
    fi->type = UIImage::Type::Sliced;
    fi->raycastTarget = false;
    auto* slider = g->AddComponent<Slider>();
    slider->fillRect = fillGo->GetComponent<RectTransform>();
    slider->interactable = false;
    // Starts full without calling any listener.
    slider->SetValueWithoutNotify(1);
    *out = slider;
    return g;
}

}  // namespace

// A 16:9 screen gives 1, 4:3 gives 0.75 and 21:9 about 1.31. The clamp keeps the factor between
// 0.675 and 1.4625 for extreme window shapes.
float EnemyPlaceScale(float aspect) {
    // Screens narrower than 1.2 keep the 4:3 places, like the mage does.
    return std::clamp(aspect, 1.2f, 2.6f) / kReferenceAspect;
}

// Scales only the horizontal places and copies the rest. Always pass the authored places: the
// shooters' limits are rounded to whole numbers, so scaling a scaled result would add up errors.
SpawnPlacement PlacementForScreen(const SpawnPlacement& authored, float aspect) {
    const float k = EnemyPlaceScale(aspect);
    SpawnPlacement p = authored;
    auto scaled = [k](int x) { return static_cast<int>(std::lround(static_cast<float>(x) * k)); };
    p.shooterXMin = scaled(authored.shooterXMin);
    p.shooterXMax = scaled(authored.shooterXMax);
    p.runnerX = authored.runnerX * k;
    p.miniBossX = authored.miniBossX * k;
    return p;
}

// Runs at Start and on every Update, but does work only when the factor has changed. A scale_ of 0
// means nothing was applied yet. It is stored last, so if the spawner is gone the old value stays
// and the next frame tries again.
void EnemyPlacesForScreen::Follow() {
    Engine& e = Engine::Current();
    if (e.screenWidth() <= 0 || e.screenHeight() <= 0) return;
    const float aspect = static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight());
    const float scale = EnemyPlaceScale(aspect);
    if (scale == scale_) return;
    EnemySpawner* s = spawner.get();
    if (!s) return;
    s->placement = PlacementForScreen(authored, aspect);
    if (scale_ > 0) {
        // Runners keep running; those who stand and shoot step to their new places.
        for (CharacterEnemyShooter* shooter : e.FindObjectsOfType<CharacterEnemyShooter>()) {
            // Skips the dead, and also any shooter that is a PlayerMageController, so the player's
            // mage is not moved along with the enemies.
            if (shooter->isDead || dynamic_cast<PlayerMageController*>(shooter)) continue;
            Vec3 p = shooter->transform().position();
            // Dividing by the old factor first undoes the earlier scaling: going from 0.75 to 1
            // moves a shooter from x = 15 to x = 20.
            p.x *= scale / scale_;
            shooter->transform().SetPosition(p);
        }
    }
    scale_ = scale;
}

// One dot stands for kStepsPerDot physics steps. If those steps last 0.1 s and the ball flies 20
// units a second, a dot covers 2 units, and 65 units need 32.5, rounded up to 33 dots. Without a
// usable speed or time step the controller's default count is returned.
int DotsToCrossField(float fieldWidth, float slowestBallSpeed, float fixedDeltaTime) {
    const float perDot = TrajectoryController::kStepsPerDot * fixedDeltaTime;
    if (slowestBallSpeed <= 0 || perDot <= 0) return TrajectoryController().NumOfPoints;
    return static_cast<int>(std::ceil(fieldWidth / (slowestBallSpeed * perDot)));
}

// The order matters: the battle templates come before the mage and the spawner, and the mage and
// HUD come before the meters and skills that point at them.
void BuildGameScene(Scene& s) {
    GameObject* cam = AddCamera(s, Color::FromHex("#8fd3f4"), kCameraSize);
    // At height 9 with a half-height of 15, the view runs from y = -6 to y = 24.
    cam->transform().localPosition = {0, 9, -10};
    AddManagersHolder(s);
    BuildBattleTemplates();
    s.CreateObject("ParametrLevel")->AddComponent<ParametrLevel>();

    GameObject* ground = s.CreateObject("Ground");
    ground->tag = "Ground";
    ground->layer = LayerMask::NameToLayer("Ground");
    ground->transform().localPosition = {0, -1, 0};
    // The box is 2 high and centred at y = -1, so its top is exactly y = 0, the height at which
    // the mage is placed.
    ground->AddComponent<BoxCollider2D>()->SetSize({240, 2});

    GameObject* mage = PlaceMage(-24);
    EnemySpawner* spawner = BuildEnemySpawner(s);
    if (spawner) {
        auto* places = spawner->gameObject()->AddComponent<EnemyPlacesForScreen>();
        places->spawner = spawner;
        // Must be copied here, before the first Follow overwrites the spawner's placement with
        // scaled values.
        places->authored = spawner->placement;
    }

    // Below the buttons: the whole screen is the tap zone.
    GameObject* zoneCanvas = AddCanvas(s, "TapZoneCanvas", 0);
    // Fully transparent but still a raycast target, so it takes taps without being seen. Its
    // canvas has order 0, under the HUD's 10.
    UIImage* zone = UI::FullScreenImage(zoneCanvas, "TapZone", Color(0, 0, 0, 0), true);
    zone->gameObject()->AddComponent<PlayerTapZone>();

    GameObject* hud = AddCanvas(s, "HudCanvas", 10);
    Slider* health = nullptr;
    Slider* charge = nullptr;
    Gauge(hud, "HealthGauge", "ui/gauge_health", {0, 1}, {200, -40}, &health);
    Gauge(hud, "ChargeGauge", "ui/gauge_charge", {0, 1}, {200, -92}, &charge);
    // Finds the gauge by the name given to Gauge above; the two strings have to stay equal.
    auto* hm = hud->transform().Find("HealthGauge")->gameObject()->AddComponent<PlayerHealthMeter>();
    hm->Healthbar = health;
    hm->PlayerController = mage->GetComponent<PlayerMageController>();
    hud->transform().Find("ChargeGauge")->gameObject()->AddComponent<ChargeMeter>()->slider = charge;
    BuildBattleSkills(s, mage, hud);
    if (TutorialDue()) BuildTutorial(s, hud, spawner);
    AddBattleUi(s);
    AddBattleSelectors(hud);
    AddBattleMoneyCounter(hud, {1, 1}, {-120, -40});  // left of the pause button
}

}  // namespace qm::game
