/*
 * Gives each test a fresh, repeatable world and the helpers to put fighters and hits into it.
 * SetUp clears the game's static state, starts the engine, then builds the event bus, the
 * projectiles manager, the ground and the effect templates that the manager's prefab fields point
 * at. A test usually makes a Figure and a shot and passes both to React, which fetches the
 * reaction from the character's own factory and runs it; the test then lets engine frames pass and
 * reads the outcome. Live objects belong to the engine and templates to the fixture, so the raw
 * pointers handed out here own nothing.
 */
#pragma once
// A tiny battlefield for the projectile tests: an engine on the virtual clock, a
// physics world with a ground, the event bus, a projectiles manager holding the
// effect templates, and stick figures made of a torso, an arm and a head.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/combat/Character.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/MageWidgets.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/core/TimeManager.h"
#include "game/player/OwnershipManagers.h"
#include "game/projectiles/Ball.h"
#include "game/projectiles/DamageFactory.h"
#include "game/projectiles/IDamagable.h"
#include "game/projectiles/LightningRayController.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ParametrLevel.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ProjectileFx.h"
#include "tests/support/GameStatics.h"

namespace qm::test {

// These pointers do not turn null when the figure is destroyed. A test that expects the root or a
// part to vanish takes a Ref to it beforehand and asks that instead.
struct Figure {
    Character* character = nullptr;
    GameObject* root = nullptr;
    GameObject* torso = nullptr;
    GameObject* arm = nullptr;
    GameObject* head = nullptr;
};

/// A damageable that only writes down what struck it (a stand-in for shields, helmets, dummies).
class RecordingTarget : public Component, public IDamagable {
public:
    QM_COMPONENT(RecordingTarget)
    DefenceKind kind = DefenceKind::None;
    // Optional and not owned. Targets that share one vector leave their names in it in the order
    // they were struck.
    std::vector<std::string>* log = nullptr;
    int hits = 0;
    Vec2 lastVelocity{};
    GameObject* Hit(GameObject* target, Projectile& projectile) override {
        ++hits;
        lastVelocity = projectile.Velocity2D;
        if (log) log->push_back(gameObject()->name);
        // Without a defence the struck part is passed through unchanged; with one, the target
        // names its own object as the thing that was hit.
        return kind == DefenceKind::None ? target : gameObject();
    }
    DefenceKind defenceKind() const override { return kind; }
};

/// A fighter that only holds things (a staff): says whether its balls drive the charge gauge.
class HolderFighter : public IFighter {
public:
    QM_COMPONENT(HolderFighter)
    bool drivesGauge = false;
    DamageFactory factory;
    DamageFactory& eDamageFactory() override { return factory; }
    // Only raises the flag: the object stays in the world and can still be inspected.
    void Die() override { isDead = true; }
    void KillAllTweens() override {}
    bool DrivesChargeGauge() const override { return drivesGauge; }
    GameObject* Hit(GameObject* target, Projectile&) override { return target; }
};

class BattleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before anything else is built, because statics filled by an earlier test would
        // otherwise leak into this one.
        ResetGameStatics();
        Log::CaptureForTests(true);
        // The fixed seed makes the engine's random draws repeat from run to run, and the virtual
        // clock makes time advance by frames rather than by waiting.
        engine = std::make_unique<Engine>(EngineConfig{.virtualClock = true, .seed = 11});
        PhysicsWorld::Current();
        GameObject* bus = engine->CreateObject("Events");
        bus->AddComponent<EventManager>()->Init();
        GameObject* m = engine->CreateObject("Managers");
        manager = m->AddComponent<ProjectilesManager>();
        ProjectilesManager::instance = manager;
        // The hook captures this fixture, so it must not be called after the fixture is gone.
        // Names are copied into strings because a string_view does not own its text.
        ProjectileFx::soundPlayer = [this](std::string_view s) { sounds.emplace_back(s); };

        ground = engine->CreateObject("Ground");
        // The box is 1 high and centred at -0.5, so its top lies at y = 0, the height at which
        // figures are placed.
        ground->transform().localPosition = {0, -0.5f, 0};
        ground->AddComponent<BoxCollider2D>()->SetSize({200, 1});

        manager->FreezePrefab = Template("Ice", [](GameObject& t) {
            GameObject* s = t.CreateChild("IceSprite");
            s->AddComponent<SpriteRenderer>()->sprite = Sprite::Placeholder();
        });
        manager->BurnEffectPrefab = Template("Burn", [](GameObject& t) { t.AddComponent<ParticleSystem>(); });
        manager->PoisonEffectPrefab =
            Template("Poison", [](GameObject& t) { t.AddComponent<ParticleSystem>(); });
        manager->InertBallPrefab = Template("Inert", [](GameObject& t) {
            t.AddComponent<InertBallMarker>();
            t.AddComponent<ParticleSystem>()->startColor = Color{0.5f, 0.5f, 0.5f, 1};
        });
        manager->InertHitPrefab =
            Template("InertHit", [](GameObject& t) { t.AddComponent<ParticleSystem>(); });
        manager->HeadsotPrefab =
            Template("HeadshotBurst", [](GameObject& t) { t.AddComponent<ParticleSystem>(); });
        manager->ChargeCompletePrefab =
            Template("ChargeDone", [](GameObject& t) { t.AddComponent<ParticleSystem>(); });
        manager->StealPrefab = Template("Steal", [](GameObject& t) {
            auto* e = t.AddComponent<HealthMannaStealEffect>();
            GameObject* red = t.CreateChild("Red");
            GameObject* blue = t.CreateChild("Blue");
            e->RedParticles = red;
            e->BlueParticles = blue;
        });
        rayTemplate = Template("Ray", [](GameObject& t) { t.AddComponent<LightningRayController>(); });
    }

    void TearDown() override {
        // The engine goes first: its manager holds raw pointers to the templates, which therefore
        // have to outlive it. The statics are reset last, once no live object is left to use them.
        engine.reset();
        templates.clear();
        ResetGameStatics();
        Log::CaptureForTests(false);
    }

    /// A template object (never live), kept for the test's lifetime.
    template <class Fn>
    GameObject* Template(const std::string& name, Fn build) {
        // The vector holds pointers, so the returned address stays valid when later templates make
        // it grow.
        templates.push_back(MakeTemplate(name));
        build(*templates.back());
        return templates.back().get();
    }

    // The position is relative to the parent. Gravity and forces do not move a kinematic body, so
    // the figure keeps its pose; a test that measures a push on a loose part makes the body
    // Dynamic first.
    static GameObject* Part(GameObject* parent, const char* name, Vec2 local, const std::string& tag) {
        GameObject* p = parent->CreateChild(name);
        p->tag = tag;
        p->transform().localPosition = {local.x, local.y, 0};
        auto* rb = p->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        return p;
    }

    /// A stick figure standing at `at` (feet on the ground).
    Figure MakeFigure(Vec2 at, const std::string& tag = "Enemy", float health = 100) {
        Figure f;
        f.root = engine->CreateObject("Figure");
        f.root->tag = tag;
        f.root->transform().localPosition = {at.x, at.y, 0};
        f.character = f.root->AddComponent<Character>();
        f.character->Health = health;
        f.torso = Part(f.root, "Torso", {0, 1}, tag);
        f.torso->AddComponent<CapsuleCollider2D>()->SetSize({0.5f, 1.2f});
        // The arm hangs under the torso while the head hangs under the root, so a blast on the
        // torso finds the arm's joint below the struck part. Its world position is the sum of both
        // offsets: x 0.35, y 1.1 for a figure at the origin.
        f.arm = Part(f.torso, "Arm", {0.35f, 0.1f}, tag);
        f.arm->AddComponent<CapsuleCollider2D>()->SetSize({0.2f, 0.8f});
        f.arm->AddComponent<HingeJoint2D>()->SetConnectedBody(f.torso->GetComponent<Rigidbody2D>());
        f.head = Part(f.root, "Head", {0, 1.9f}, tag);
        f.head->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
        f.head->AddComponent<HeadMarker>();
        return f;
    }

    /// A projectile that is only carrying a hit (no flight of its own).
    Projectile* MakeShot(DamageType type, float damage, Vec2 velocity = {10, 0}, Vec2 at = {0, 1}) {
        GameObject* go = engine->CreateObject("Shot");
        go->transform().localPosition = {at.x, at.y, 0};
        auto* p = go->AddComponent<Projectile>();
        p->DmgType = type;
        p->Damage = damage;
        // No body or collider is added, so this is just a recorded value for the reactions to
        // read, and one shot can be used for several hits.
        p->Velocity2D = velocity;
        return p;
    }

    /// The reaction of the shot's type, run on the struck part as Character::Hit would.
    static void React(Character* c, GameObject* part, Projectile& p) {
        // A null character or a type without a reaction makes this do nothing. Tests of loose
        // limbs therefore call Damage on a factory of their own.
        IDamageReaction* r = c ? c->eDamageFactory().GetReaction(p) : nullptr;
        if (r) r->Damage(part, p, c);
    }

    /// Runs frames until the condition holds or `limit` seconds have passed; true if it held.
    template <class Pred>
    bool RunUntil(Pred pred, double limit) {
        // The deadline is in unscaled time, so it still arrives when a test has set the time scale
        // to 0.
        const double end = engine->unscaledTime() + limit;
        while (!pred()) {
            if (engine->unscaledTime() >= end) return false;
            engine->Frame();
        }
        return true;
    }

    int CountObjects(const std::function<bool(GameObject&)>& match) {
        int n = 0;
        engine->ForEachObject([&](GameObject& g) {
            // Objects already marked for destruction do not count, even if the engine still lists
            // them.
            if (!g.destroyPending() && match(g)) ++n;
        });
        return n;
    }

    int DebrisCount() {
        return CountObjects(
            [](GameObject& g) { return g.layer == Layers::Debris && g.GetComponent<MeshRenderer2D>(); });
    }

    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<GameObject>> templates;
    // Set in SetUp and owned by the engine or by templates, so these pointers are of no use after
    // TearDown.
    ProjectilesManager* manager = nullptr;
    GameObject* ground = nullptr;
    GameObject* rayTemplate = nullptr;
    std::vector<std::string> sounds;
};

}  // namespace qm::test
