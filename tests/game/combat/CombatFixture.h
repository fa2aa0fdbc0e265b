/*
 * Builds a complete little scene around each combat test and drives it with frames of a virtual
 * clock. SetUp clears the process-wide statics, puts the bus and camera in place, and then
 * StartCatalogue fills the databases, lets the managers load them and hangs a ball template on
 * every magic ball entry. The builders only create objects and do not advance the engine, so a
 * test runs a frame or more itself before it checks behaviour spread over time. Managers and list
 * entries hold plain pointers into the catalogue and templates, which the fixture owns for the
 * length of the test.
 */
#pragma once
// A small battlefield for the combat tests: an engine on the virtual clock with a
// physics world, the bus, a one-staff one-ball catalogue whose ball is a real
// template, and builders for a fighter figure, a player mage and a tap zone. Events
// named with Record are kept in `sent` as "name" (or "name:payload").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTestDriver.h"
#include "game/combat/Character.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/CharacterEnemyShooter.h"
#include "game/combat/CharacterRotator.h"
#include "game/combat/EnemyMageController.h"
#include "game/combat/MageWidgets.h"
#include "game/combat/PlayerMageController.h"
#include "game/combat/PlayerTapZone.h"
#include "game/combat/TrajectoryController.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/TimeManager.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ParametrLevel.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ProjectileEmitter.h"
#include "tests/support/GameStatics.h"

namespace qm::test {

/// Stands in for a shield or helmet on the flight line: counts the hits it takes.
struct FakeDefence : Component, IDamagable {
    QM_COMPONENT(FakeDefence)
    DefenceKind kind = DefenceKind::Shield;
    int hits = 0;
    Signal<> broken;
    // Hands back the target it was given and leaves the projectile unchanged, so a test can tell
    // from `hits` and the projectile's Damage who dealt with the shot.
    GameObject* Hit(GameObject* target, Projectile&) override {
        ++hits;
        return target;
    }
    DefenceKind defenceKind() const override { return kind; }
    // Only a helmet offers the signal; a shield answers null, so a caller has to check the result.
    // The pointer leads into this component and is good only while the component lives.
    Signal<>* defenceBroken() override { return kind == DefenceKind::Helmet ? &broken : nullptr; }
};

class CombatTest : public ::testing::Test {
protected:
    // The order matters: statics are cleared before the scene is built, since StartCatalogue
    // writes PlayerManager::Items and fills the managers' lists. Resetting here as well as in
    // TearDown means a test does not depend on what ran before it.
    void SetUp() override {
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        // Made current before Data_LoaderController::Init, so whatever goes through the current
        // store during a test stays in memory and starts out empty.
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        Data_LoaderController::ResetForTests();
        Data_LoaderController::Init();
        ResetGameStatics();
        engine.SetScreenSize(1280, 590);
        world.SetGravity({0, -9.81f});
        // The bus is itself a component in the scene. It is created before the managers and before
        // any figure a test builds, so it is there when Record or a test starts listening.
        engine.CreateObject("EventManager")->AddComponent<EventManager>();

        GameObject* cam = engine.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>()->orthographicSize = 10;

        StartCatalogue();
    }
    // Runs while the engine and its objects still exist, because gtest destroys the fixture's
    // members only after TearDown. Destructors that run later therefore meet statics that are
    // already reset and no current preference store.
    void TearDown() override {
        ResetGameStatics();
        Data_LoaderController::ResetForTests();
        PreferenceStore::SetCurrent(nullptr);
        Log::CaptureForTests(false);
    }
    /// Staff "oak" shooting ball "smpl" (a SimpleBall of damage 30, speed 20).
    void StartCatalogue() {
        StaffItem staff;
        staff.ID = "oak";
        staff.BallID = "smpl";
        catalogue.Staffs.StaffsList.push_back(staff);
        // Both balls get the same numbers, but only "smpl" goes into the player's BallsList below.
        // "frbl" is there for tests that ask an emitter for a ball by its ID.
        for (const char* id : {"smpl", "frbl"}) {
            ProjectileItem ball;
            ball.ID = id;
            ball.Damage = 30;
            ball.Speed = 20;
            ball.DmgType = DamageType::PHYSICAL;
            catalogue.Balls.FireballsList.push_back(ball);
        }
        ProjectileItem arrow;
        arrow.ID = "arrow";
        catalogue.Arrows.ArrowsList.push_back(arrow);
        // The spear list receives a copy of the same item, so the ID "arrow" is found in both
        // lists.
        catalogue.Spears.SpearsList.push_back(arrow);

        GameObject* holder = engine.CreateObject("Managers");
        auto* staffs = holder->AddComponent<StaffsManager>();
        staffs->Database = &catalogue.Staffs;
        auto* projectiles = holder->AddComponent<ProjectilesManager>();
        projectiles->MagicBallsDatabase = &catalogue.Balls;
        projectiles->ArrowsDatabase = &catalogue.Arrows;
        projectiles->SpearsDatabase = &catalogue.Spears;
        // Init has to follow the database assignments above and the filling of the catalogue, and
        // has to precede the loop below, which walks the manager's MagicBalls list.
        staffs->Init();
        projectiles->Init();

        // Taken by reference so that Prefab is written into the manager's own list entry; with a
        // copy the entry would stay without a template.
        for (ProjectileItem& item : ProjectilesManager::MagicBalls) {
            auto tmpl = MakeTemplate("Ball_" + item.ID);
            auto* body = tmpl->AddComponent<Rigidbody2D>();
            // Kinematic, so the gravity set in SetUp does not pull on a ball made from this
            // template until something changes its body type.
            body->SetBodyType(RigidbodyType2D::Kinematic);
            body->SetMass(1);
            tmpl->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
            tmpl->GetComponent<CircleCollider2D>()->SetTrigger(true);
            auto* ball = tmpl->AddComponent<SimpleBall>();
            ball->ChargeTime = 0.5f;
            ball->SetDatabaseItem(item);
            item.Prefab = tmpl.get();
            // Moving the unique_ptr hands over ownership but leaves the object where it is, so the
            // raw pointer just stored in item.Prefab stays valid until `templates` is destroyed.
            templates.push_back(std::move(tmpl));
        }
        PlayerManager::Items.StaffID = "oak";
        PlayerManager::Items._staffsList = {"oak"};
        PlayerManager::Items.BallsList = {"smpl"};
    }

    /// Records every send of the named events.
    void Record(std::initializer_list<std::string_view> names) {
        for (auto n : names) {
            // The lambda outlives this call, so it keeps its own string instead of a view into the
            // caller's text.
            std::string name(n);
            // Each name gets a fresh number from next_, so listeners registered by one fixture
            // have distinct keys, even when Record is called several times.
            EventManager::StartListening(n, ListenerKey::Tagged(this, next_++),
                                         EventManager::WithParam([this, name](const EventParam& p) {
                                             if (p.IsNone())
                                                 sent.push_back(name);
                                             else
                                                 sent.push_back(name + ":" + p.Describe());
                                         }));
        }
    }
    int Count(std::string_view name) const {
        int n = 0;
        // rfind with position 0 matches only at the start. The colon keeps names apart: for
        // "EnemyDie" the entries "EnemyDie" and "EnemyDie:x" count, while "EnemyDied" does not. A
        // name that was not passed to Record gives 0.
        for (auto& s : sent) n += s == name || s.rfind(std::string(name) + ":", 0) == 0;
        return n;
    }

    /// A box part with a kinematic body under `parent`, tagged like it.
    GameObject* Part(GameObject* parent, const std::string& name, Vec2 localPos, Vec2 size) {
        GameObject* p = parent->CreateChild(name);
        // The tag is copied once, here, so the parent must be tagged before its parts are built;
        // retagging the parent later does not reach them.
        p->tag = parent->tag;
        p->transform().localPosition = {localPos.x, localPos.y, 0};
        p->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        p->AddComponent<BoxCollider2D>()->SetSize(size);
        return p;
    }

    /// A fighter of type T at `pos`: a body part and a head part (with HeadMarker) hinged to it.
    template <class T>
    T* Figure(const std::string& name, Vec2 pos, const char* tag = "Enemy") {
        GameObject* root = engine.CreateObject(name);
        root->tag = tag;
        root->transform().localPosition = {pos.x, pos.y, 0};
        // The body box spans y 0 to 2 above the root and the head box y 2.1 to 2.9. For a figure
        // at x = 5 the body's left face is at 4.5, so a shot placed at 4.4 is just in front of it.
        GameObject* bodyPart = Part(root, "Body", {0, 1}, {1, 2});
        GameObject* headPart = Part(root, "Head", {0, 2.5f}, {0.8f, 0.8f});
        headPart->AddComponent<HeadMarker>();
        auto* hinge = headPart->AddComponent<HingeJoint2D>();
        hinge->SetConnectedBody(bodyPart->GetComponent<Rigidbody2D>());
        // The fighter component comes last, when the parts, the head marker and the hinge already
        // exist for it to find.
        return root->AddComponent<T>();
    }

    /// A projectile object flying with `velocity` at `pos`, tagged `tag`.
    Projectile* Shot(Vec2 pos, Vec2 velocity, float damage, DamageType type, const char* tag = "Player") {
        // Only sets up the object and its values; no collider or body is added here. Tests pass
        // the shot straight to Hit, which makes the outcome independent of collision timing.
        GameObject* go = engine.CreateObject("Shot");
        go->tag = tag;
        go->transform().localPosition = {pos.x, pos.y, 0};
        auto* p = go->AddComponent<Projectile>();
        p->Damage = damage;
        p->DmgType = type;
        p->Velocity2D = velocity;
        return p;
    }

    /// The player's mage at `pos`: staff top, one charge pose with the trajectory, a right hand.
    PlayerMageController* Mage(Vec2 pos = {-10, 0}) {
        GameObject* root = engine.CreateObject("Mage");
        root->tag = "Player";
        root->transform().localPosition = {pos.x, pos.y, 0};
        root->AddComponent<PlayerMarker>();
        Part(root, "Body", {0, 1}, {1, 2});
        GameObject* head = Part(root, "Head", {0, 2.5f}, {0.8f, 0.8f});
        head->AddComponent<HeadMarker>();
        GameObject* hand = root->CreateChild("RightHand");
        hand->transform().localPosition = {0.6f, 1.5f, 0};
        hand->AddComponent<RightHandMarker>();
        GameObject* staff = hand->CreateChild("Staff");
        staff->tag = "Player";
        staff->AddComponent<StaffMarker>();
        GameObject* top = staff->CreateChild("StaffTop");
        top->tag = "Player";
        // Local offsets add up through hand and staff: for a mage at (-10, 0) with nothing
        // rotated, the hand is at (-9.4, 1.5) and the staff top at (-9.4, 3).
        top->transform().localPosition = {0, 1.5f, 0};
        top->AddComponent<StaffTop>();
        GameObject* bottom = staff->CreateChild("StaffBottom");
        bottom->AddComponent<StaffBottomMarker>();
        GameObject* pose = root->CreateChild("Pose0");
        pose->transform().localPosition = {1, 2, 0};
        pose->AddComponent<TrajectoryPosition>()->AnimationID = 0;
        GameObject* traj = pose->CreateChild("Trajectory");
        traj->AddComponent<TrajectoryController>()->PointPrefab = dotTemplate();
        // Added after the whole hierarchy, so the staff top, hand, pose and trajectory are in
        // place when the controller arrives.
        auto* mage = root->AddComponent<PlayerMageController>();
        mage->HealthRegenValue = 1;
        mage->HealthRegenTime = 2;
        return mage;
    }

    /// A full-screen tap zone on a canvas.
    GameObject* TapZone() {
        GameObject* canvas = CreateCanvas("Canvas", 0, {1280, 590}, 0.5f);
        UIImage* zone = UI::FullScreenImage(canvas, "TapZone", Color(0, 0, 0, 0), true);
        zone->gameObject()->AddComponent<PlayerTapZone>();
        engine.System<EventSystem>();
        return zone->gameObject();
    }

    GameObject* dotTemplate() {
        // Made on first use and then shared. The fixture keeps ownership, so callers must not
        // delete the pointer or use it beyond the test.
        if (!dot_) dot_ = MakeTemplate("Dot");
        return dot_.get();
    }

    /// Runs frames until the condition holds or `limit` seconds have passed; true if it held.
    template <class Pred>
    bool RunUntil(Pred pred, double limit) {
        // Measured in unscaled time, so a changed time scale does not stretch or shorten the
        // limit. The condition is tested before the clock: one that already holds costs no frame,
        // and one that turns true on the last frame still counts.
        const double end = engine.unscaledTime() + limit;
        while (!pred()) {
            if (engine.unscaledTime() >= end) return false;
            engine.Frame();
        }
        return true;
    }

    /// Balls alive in the scene.
    std::vector<Ball*> Balls() { return engine.FindObjectsOfType<Ball>(); }

    // Declared first because `world` below is initialised from it. Members are destroyed in
    // reverse order, so the templates and the catalogue go before the engine does.
    Engine engine{EngineConfig{.virtualClock = true, .screenWidth = 1280, .screenHeight = 590}};
    PhysicsWorld& world = engine.System<PhysicsWorld>();
    Catalogues catalogue;
    std::vector<std::unique_ptr<GameObject>> templates;
    std::vector<std::string> sent;

private:
    std::unique_ptr<GameObject> dot_;
    uint64_t next_ = 1;
};

}  // namespace qm::test
