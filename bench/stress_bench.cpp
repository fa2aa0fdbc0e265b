// A stress battle: four enemies of mixed kinds (an archer, an ork, a swordsman and a golem)
// alive and animated on the battle scene, 500 projectiles in flight and 500 debris pieces,
// against the same bodies stepped on a bare b2World in the same run. The projectiles are
// relaunched and a few debris pieces re-dropped every step on both sides, so neither world
// settles. Prints one JSON line; the ratio is engine frame time / bare step time of the
// same physics steps.
#include <box2d/box2d.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/physics/Physics2D.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "game/combat/Character.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/Data_LoaderController.h"
#include "game/enemies/Spawning.h"
#include "game/scenes/EnemyTemplates.h"
#include "game/scenes/GameSetup.h"

using namespace qm;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kProjectiles = 500;
constexpr int kDebris = 500;
constexpr int kRedropPerStep = 6;
// Step length of the bare world. The ratio compares like with like only while this equals
// engine.fixedDeltaTime, by which main counts the steps.
constexpr float kStep = 0.02f;

// Starts repeat after 25 * 7 = 175 shots, but the speeds cycle by 9 and 6, so no two of the 500
// share both start and velocity. Shot 30 starts at (-17, 6.6) with velocity (19, 5).
Vec2 ShotStart(int i) { return {-20.0f + (i % 25) * 0.6f, 4.0f + (i % 7) * 1.3f}; }
Vec2 ShotVelocity(int i) { return {16.0f + (i % 9), 5.0f + (i % 6)}; }
// Each row has 60 columns and sits 0.5 above the last: piece 61 drops at (-17.4, 8.5), and piece
// 499 is in row 8 at height 12.
Vec2 DebrisDrop(int i) { return {-18.0f + (i % 60) * 0.6f, 8.0f + (i / 60) * 0.5f}; }
bool ShotOut(b2Vec2 p) { return p.y < -2 || p.x > 32; }

// Nearest-rank percentile: five samples at 0.5 give k = 2, the middle one, and 200 at 0.99 give k
// = 197. The vector is taken by value because nth_element reorders it; an empty one yields 0.
double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

/// Relaunches the shots that left the field and re-drops a few debris pieces, every step.
struct StressRecycler : Component {
    QM_COMPONENT(StressRecycler)
    std::vector<Ref<Rigidbody2D>> shots, debris;
    // Next debris slot to re-drop, wrapping at the end. At six a step a given piece comes round
    // about every 84 steps, or 1.7 simulated seconds. The list must be filled before the first
    // FixedUpdate, since the wrap divides by its size.
    int next = 0;
    void FixedUpdate() override {
        for (size_t i = 0; i < shots.size(); ++i) {
            Rigidbody2D* b = shots[i].get();
            // The index selects start and velocity, so an empty slot is skipped rather than
            // erased; erasing would shift later shots onto other paths.
            if (b && ShotOut(b->b2body()->GetPosition())) {
                b->SetPosition(ShotStart(int(i)));
                b->SetVelocity(ShotVelocity(int(i)));
            }
        }
        for (int k = 0; k < kRedropPerStep; ++k, next = (next + 1) % int(debris.size())) {
            Rigidbody2D* d = debris[size_t(next)].get();
            if (!d) continue;
            d->SetPosition(DebrisDrop(next));
            d->SetVelocity({0, 0});
        }
    }
};

// Rebuilds the engine's physics world as plain Box2D objects and steps them alone. Copy() runs
// once; main then fills shots and debris through map, in the recycler's order, so index i means
// the same body on both sides. kinematic and kinematicSrc also run in parallel.
struct Mirror {
    std::unique_ptr<b2World> world;
    std::map<const b2Body*, b2Body*> map;
    std::vector<b2Body*> shots, debris, kinematic;
    std::vector<const b2Body*> kinematicSrc;
    int next = 0;

    void Copy(b2World& src) {
        world = std::make_unique<b2World>(src.GetGravity());
        for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) {
            b2BodyDef d;
            d.type = b->GetType();
            d.position = b->GetPosition();
            d.angle = b->GetAngle();
            d.linearVelocity = b->GetLinearVelocity();
            d.angularVelocity = b->GetAngularVelocity();
            d.gravityScale = b->GetGravityScale();
            d.bullet = b->IsBullet();
            d.enabled = b->IsEnabled();
            d.awake = b->IsAwake();
            b2Body* c = world->CreateBody(&d);
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                b2FixtureDef fd;
                // CreateFixture clones the shape, so lending it the engine's own one leaves the
                // two worlds independent.
                fd.shape = f->GetShape();
                fd.density = f->GetDensity();
                fd.friction = f->GetFriction();
                fd.restitution = f->GetRestitution();
                fd.isSensor = f->IsSensor();
                fd.filter = f->GetFilterData();
                c->CreateFixture(&fd);
            }
            // Adding a fixture with density recomputes the body's mass, so the source mass is
            // written only after the last fixture. This carries over a mass set directly, such as
            // the debris pieces' 0.1.
            b2MassData m;
            b->GetMassData(&m);
            c->SetMassData(&m);
            map[b] = c;
            // Kinematic bodies move by their velocity and ignore forces, so Step() needs the
            // source body to read a fresh velocity from.
            if (b->GetType() == b2_kinematicBody) {
                kinematic.push_back(c);
                kinematicSrc.push_back(b);
            }
        }
        for (b2Joint* j = src.GetJointList(); j; j = j->GetNext()) {
            // Both ends are looked up in map, so joints can only be made once the bodies exist.
            b2Body* a = map[j->GetBodyA()];
            b2Body* b = map[j->GetBodyB()];
            if (j->GetType() == e_revoluteJoint) {
                auto* r = static_cast<b2RevoluteJoint*>(j);
                b2RevoluteJointDef d;
                d.Initialize(a, b, r->GetAnchorA());
                d.enableLimit = r->IsLimitEnabled();
                d.lowerAngle = r->GetLowerLimit();
                d.upperAngle = r->GetUpperLimit();
                world->CreateJoint(&d);
            } else if (j->GetType() == e_weldJoint) {
                b2WeldJointDef d;
                d.Initialize(a, b, j->GetAnchorA());
                world->CreateJoint(&d);
            }
        }
    }
    /// What the game does each step on the bare side: the living figures move as their
    /// animation moved them, the shots are relaunched, a few pieces re-dropped; then one step.
    void Step() {
        // main runs engine.Frame() first, so these are the velocities that frame left behind. When
        // a frame covers two physics steps, both bare steps use them.
        for (size_t i = 0; i < kinematic.size(); ++i) {
            kinematic[i]->SetLinearVelocity(kinematicSrc[i]->GetLinearVelocity());
            kinematic[i]->SetAngularVelocity(kinematicSrc[i]->GetAngularVelocity());
        }
        for (size_t i = 0; i < shots.size(); ++i)
            if (ShotOut(shots[i]->GetPosition())) {
                shots[i]->SetTransform(b2Vec2(ShotStart(int(i)).x, ShotStart(int(i)).y), 0);
                shots[i]->SetLinearVelocity(b2Vec2(ShotVelocity(int(i)).x, ShotVelocity(int(i)).y));
            }
        for (int k = 0; k < kRedropPerStep; ++k, next = (next + 1) % int(debris.size())) {
            Vec2 p = DebrisDrop(next);
            debris[size_t(next)]->SetTransform(b2Vec2(p.x, p.y), debris[size_t(next)]->GetAngle());
            debris[size_t(next)]->SetLinearVelocity(b2Vec2(0, 0));
            // In Box2D neither moving a body nor giving it zero velocity wakes it, so a piece that
            // had fallen asleep would hang at its drop point. The shots need no such call, as a
            // non-zero velocity wakes them.
            debris[size_t(next)]->SetAwake(true);
        }
        world->Step(kStep, 8, 3);
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    if (seconds <= 0) seconds = 20;  // other benchmark flags may be passed through
    if (!std::getenv("QM_CONTENT_DIR")) Paths::SetContentDir(QM_CONTENT_DIR);
    auto dir = std::filesystem::temp_directory_path() / "qm_stress_bench";
    // Emptied before Boot() so that values saved by an earlier run do not shape this one.
    std::filesystem::remove_all(dir);
    Paths::SetDataDir(dir);

    Engine engine{EngineConfig{.virtualClock = true, .seed = 7}};
    game::BootOptions opt;
    opt.headless = true;
    if (!game::Boot(engine, opt)) return 1;
    // Stored before the scene loads, so code that checks the key while loading already finds 1.
    Data_LoaderController::SetInt("TutorialDone", 1);
    engine.LoadSceneNow("GameScene");
    engine.System<RenderSystem>().SetDrawEveryFrame(false);
    engine.RunFrames(2);
    // The four enemies are placed by hand: the spawner stays quiet.
    if (auto* s = engine.FindObjectOfType<EnemySpawner>()) {
        s->CancelInvoke();
        s->SetEnabled(false);
    }
    if (auto* mage = engine.FindObjectOfType<PlayerMageController>()) mage->TotalImmunity = true;
    struct Placed {
        const char* name;
        Vec2 at;
    };
    std::vector<std::string> kinds;
    for (const Placed& p : {Placed{"archer", {6, 0}}, Placed{"ork_1", {30, 0}}, Placed{"swordsman", {36, 0}},
                            Placed{"golem", {20, 0}}}) {
        if (GameObject* t = game::EnemyTemplate(p.name)) {
            Instantiate(*t, Vec3{p.at, 0}, 0);
            // Lists only the kinds whose template was found, so the printed enemies are the ones
            // really placed.
            kinds.emplace_back(p.name);
        }
    }
    auto* rec = engine.CreateObject("StressRecycler")->AddComponent<StressRecycler>();
    for (int i = 0; i < kProjectiles; ++i) {
        GameObject* go = engine.CreateObject("StressShot");
        go->layer = Layers::Projectile;
        go->tag = "Player";
        go->transform().localPosition = {ShotStart(i).x, ShotStart(i).y, 0};
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetVelocity(ShotVelocity(i));
        auto* c = go->AddComponent<CircleCollider2D>();
        c->SetRadius(0.3f);
        c->SetTrigger(true);
        rec->shots.emplace_back(rb);
    }
    for (int i = 0; i < kDebris; ++i) {
        GameObject* go = engine.CreateObject("StressDebris");
        go->layer = Layers::Debris;
        Vec2 p = DebrisDrop(i);
        go->transform().localPosition = {p.x, p.y, 0};
        go->transform().localRotation = float(i * 17 % 90);
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetMass(0.1f);
        go->AddComponent<BoxCollider2D>()->SetSize({0.3f, 0.2f});
        rec->debris.emplace_back(rb);
    }
    engine.RunFrames(120);  // settle: the runners are on their way, the golem walks in

    // Copied after settling, so both worlds enter the timed loop from the same positions and
    // velocities.
    Mirror bare;
    bare.Copy(PhysicsWorld::Current().b2world());
    for (auto& r : rec->shots) bare.shots.push_back(bare.map[r->b2body()]);
    for (auto& r : rec->debris) bare.debris.push_back(bare.map[r->b2body()]);
    const int bodies = bare.world->GetBodyCount();

    std::vector<double> engineStepUs, bareStepUs;
    // The length is simulated time, not wall time: at 0.01 a frame, 20 seconds would be 2,000
    // frames.
    const int frames = static_cast<int>(seconds / engine.config().virtualFrameDt);
    double engineTotal = 0, bareTotal = 0;
    long steps = 0;
    for (int i = 0; i < frames; ++i) {
        const double f0 = engine.fixedTime();
        auto t0 = Clock::now();
        engine.Frame();
        auto t1 = Clock::now();
        // Physics steps this frame took, read off the advance of fixed time. Rounding matters:
        // 0.0399999 over 0.02 must count as 2, where a plain cast would give 1. The bare world
        // then takes the same number of steps.
        const int n = static_cast<int>(std::lround((engine.fixedTime() - f0) / engine.fixedDeltaTime));
        for (int k = 0; k < n; ++k) bare.Step();
        auto t2 = Clock::now();
        const double e = std::chrono::duration<double, std::micro>(t1 - t0).count();
        const double b = std::chrono::duration<double, std::micro>(t2 - t1).count();
        // Frames without a physics step still animate and think: they count in the totals.
        engineTotal += e;
        bareTotal += b;
        // The percentiles cover only frames that stepped, scaled to one step: 900 us over two
        // steps is entered once as 450. So ratio_median leaves out stepless frames, while
        // ratio_mean includes them through the totals.
        if (n == 0) continue;
        steps += n;
        engineStepUs.push_back(e / n);
        bareStepUs.push_back(b / n);
    }
    int living = 0;
    // Counts each Character the search returns whose isDead is false after the last frame; it is
    // not limited to the enemies placed above.
    for (Character* c : engine.FindObjectsOfType<Character>()) living += !c->isDead;

    // With no physics step taken, the means and percentiles print as 0 instead of dividing by
    // zero, which would put a nan into the JSON.
    std::cout << fmt::format(
                     "{{\"stress_seconds\":{:.0f},\"enemies\":\"{}\",\"projectiles\":{},\"debris\":{},"
                     "\"bodies\":{},\"living_fighters\":{},\"physics_steps\":{},"
                     "\"engine_frame_per_step_us\":{{\"median\":{:.1f},\"p99\":{:.1f},\"mean\":{:.1f}}},"
                     "\"bare_b2world_step_us\":{{\"median\":{:.1f},\"p99\":{:.1f},\"mean\":{:.1f}}},"
                     "\"ratio_median\":{:.2f},\"ratio_mean\":{:.2f}}}",
                     seconds, fmt::join(kinds, ","), kProjectiles, kDebris, bodies, living, steps,
                     Percentile(engineStepUs, 0.5), Percentile(engineStepUs, 0.99),
                     steps ? engineTotal / double(steps) : 0, Percentile(bareStepUs, 0.5),
                     Percentile(bareStepUs, 0.99), steps ? bareTotal / double(steps) : 0,
                     Percentile(bareStepUs, 0.5) > 0
                         ? Percentile(engineStepUs, 0.5) / Percentile(bareStepUs, 0.5)
                         : 0,
                     bareTotal > 0 ? engineTotal / bareTotal : 0)
              << std::endl;
    // The current store is let go before its directory is deleted, so nothing is saved through it
    // afterwards.
    PreferenceStore::SetCurrent(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
