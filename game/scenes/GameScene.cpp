// The battle: the mage on the left, enemy mages on the right, the tap zone and the gauges.
#include "game/scenes/GameScene.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/CharacterRotator.h"
#include "game/combat/EnemyMageController.h"
#include "game/combat/MageWidgets.h"
#include "game/combat/PlayerMageController.h"
#include "game/combat/PlayerTapZone.h"
#include "game/combat/TrajectoryController.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ParametrLevel.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/Rigs.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/Templates.h"

namespace qm::game {

namespace {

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

    // One charge pose per animation type, at the staff top's rest place on the spine, so the
    // aim line turns with the body.
    GameObject* spine = rig ? rig->spine.get() : root;
    Vec2 topLocal{0.35f, 0.9f};
    if (rig && rig->StaffTop()) {
        Vec2 w = rig->StaffTop()->transform().position().xy();
        topLocal = spine->transform().InverseTransformPoint(w);
    }
    GameObject* firstPose = nullptr;
    for (int id = 0; id <= 3; ++id) {
        GameObject* pose = spine->CreateChild("TrajectoryPosition" + std::to_string(id));
        pose->transform().localPosition = {topLocal.x, topLocal.y, 0};
        pose->AddComponent<TrajectoryPosition>()->AnimationID = id;
        if (!firstPose) firstPose = pose;
    }
    GameObject* traj = firstPose->CreateChild("Trajectory");
    auto* tc = traj->AddComponent<TrajectoryController>();
    GameObject* dot = TemplateStore::Current().Get("TrajectoryDot");
    if (!dot) dot = TemplateStore::Current().Add("TrajectoryDot", DotTemplate());
    tc->PointPrefab = dot;

    auto* mage = root->AddComponent<PlayerMageController>();
    mage->HealthRegenValue = 1;
    mage->HealthRegenTime = 2;
    root->AddComponent<PlayerPosScreen>();
    root->transform().localScale = {kFigureScale, kFigureScale, 1};
    return Instantiate(*tmpl, Vec3{x, 0, 0});
}

std::unique_ptr<GameObject> EnemyMageTemplate(const std::string& ball, bool charged, int order) {
    FigureSpec spec = DefaultFigureSpec("enemy_mage");
    spec.faceLeft = true;
    spec.sortingBase = 100 * (order + 1);
    auto tmpl = BuildFigureTemplate(spec);
    GameObject* root = tmpl.get();
    root->name = "EnemyMage" + std::to_string(order);
    root->tag = "Enemy";
    auto* rig = root->GetComponent<FigureRig>();
    if (GameObject* spine = rig ? rig->spine.get() : nullptr) spine->AddComponent<SpineRotatorByForce>();
    root->AddComponent<CharacterRotator>();
    auto* em = root->AddComponent<EnemyMageController>();
    em->BallType = ball;
    em->isCharged = charged;
    root->transform().localScale = {-kFigureScale, kFigureScale, 1};
    return tmpl;
}

/// Keeps three enemy mages on the field: a fallen one is replaced after a pause.
class EnemyMageReserve : public Component {
public:
    QM_COMPONENT(EnemyMageReserve)
    std::vector<float> slots;
    std::vector<Ref<GameObject>> templates;
    std::vector<Ref<GameObject>> living;
    std::vector<double> freeSince;
    float respawnDelay = 4;

    void Start() override {
        CharacterEnemy::difficulty = 0;  // every battle starts afresh
        living.resize(slots.size());
        freeSince.assign(slots.size(), -1);
        for (size_t i = 0; i < slots.size(); ++i) Spawn(i);
    }
    void Update() override {
        double now = Engine::Current().time();
        for (size_t i = 0; i < slots.size(); ++i) {
            auto* c = living[i] ? living[i]->GetComponent<CharacterEnemy>() : nullptr;
            if (c && c->isAlive()) continue;
            if (freeSince[i] < 0) freeSince[i] = now;
            if (now - freeSince[i] >= respawnDelay) Spawn(i);
        }
    }

private:
    void Spawn(size_t i) {
        GameObject* t = templates[i % templates.size()].get();
        if (!t) return;
        living[i] = Instantiate(*t, Vec3{slots[i], 0, 0});
        freeSince[i] = -1;
        // Each newcomer is a little faster and surer, as spawned enemies are.
        if (auto* c = living[i]->GetComponent<CharacterEnemy>()) c->IncreaseDifficulty();
    }
};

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
    slider->SetValueWithoutNotify(1);
    *out = slider;
    return g;
}

}  // namespace

void BuildGameScene(Scene& s) {
    GameObject* cam = AddCamera(s, Color::FromHex("#8fd3f4"), 15);
    cam->transform().localPosition = {0, 9, -10};
    AddManagersHolder(s);
    BuildBattleTemplates();
    s.CreateObject("ParametrLevel")->AddComponent<ParametrLevel>();
    AddBackground(s, "backgrounds/bg_1", 80);

    GameObject* ground = s.CreateObject("Ground");
    ground->tag = "Ground";
    ground->layer = LayerMask::NameToLayer("Ground");
    ground->transform().localPosition = {0, -1, 0};
    ground->AddComponent<BoxCollider2D>()->SetSize({240, 2});

    GameObject* mage = PlaceMage(-24);
    auto* reserve = s.CreateObject("EnemyMages")->AddComponent<EnemyMageReserve>();
    reserve->slots = {12, 19, 26};
    const std::pair<const char*, bool> kinds[] = {{"frbl", false}, {"icbl", true}, {"PoisonBall", false}};
    for (int i = 0; i < 3; ++i) {
        std::string key = std::string("EnemyMage_") + kinds[i].first;
        GameObject* t = TemplateStore::Current().Get(key);
        if (!t) t = TemplateStore::Current().Add(key, EnemyMageTemplate(kinds[i].first, kinds[i].second, i));
        reserve->templates.emplace_back(t);
    }

    // Below the buttons: the whole screen is the tap zone.
    GameObject* zoneCanvas = AddCanvas(s, "TapZoneCanvas", 0);
    UIImage* zone = UI::FullScreenImage(zoneCanvas, "TapZone", Color(0, 0, 0, 0), true);
    zone->gameObject()->AddComponent<PlayerTapZone>();

    GameObject* hud = AddCanvas(s, "HudCanvas", 10);
    Slider* health = nullptr;
    Slider* charge = nullptr;
    Gauge(hud, "HealthGauge", "ui/gauge_health", {0, 1}, {200, -40}, &health);
    Gauge(hud, "ChargeGauge", "ui/gauge_charge", {0, 1}, {200, -92}, &charge);
    auto* hm = hud->transform().Find("HealthGauge")->gameObject()->AddComponent<PlayerHealthMeter>();
    hm->Healthbar = health;
    hm->PlayerController = mage->GetComponent<PlayerMageController>();
    hud->transform().Find("ChargeGauge")->gameObject()->AddComponent<ChargeMeter>()->slider = charge;
}

}  // namespace qm::game
