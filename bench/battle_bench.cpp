// The autoplay battle: frame cost without drawing against the same bodies stepped on a
// bare b2World, simulated seconds per wall second, and the same battle drawn off-screen.
// Prints one JSON line.
#include <box2d/box2d.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <vector>

#include "app/Autoplay.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/physics/Physics2D.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "game/scenes/BattleProbe.h"
#include "game/scenes/GameSetup.h"

using namespace qm;
using Clock = std::chrono::steady_clock;

namespace {

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// The bodies, anchors, rest angle and collide flag every copied joint shares.
template <class Def, class Joint>
void CopyJointFrame(Def& d, const Joint& j, b2Body* a, b2Body* b) {
    d.bodyA = a;
    d.bodyB = b;
    d.localAnchorA = j.GetLocalAnchorA();
    d.localAnchorB = j.GetLocalAnchorB();
    d.referenceAngle = j.GetReferenceAngle();
    d.collideConnected = j.GetCollideConnected();
}

// A copy of every body, fixture and joint of the engine's world, for stepping on its own.
std::unique_ptr<b2World> CopyWorld(b2World& src) {
    auto dst = std::make_unique<b2World>(src.GetGravity());
    dst->SetContinuousPhysics(src.GetContinuousPhysics());
    std::map<const b2Body*, b2Body*> map;
    for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef d;
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.gravityScale = b->GetGravityScale();
        d.linearDamping = b->GetLinearDamping();
        d.angularDamping = b->GetAngularDamping();
        d.fixedRotation = b->IsFixedRotation();
        d.allowSleep = b->IsSleepingAllowed();
        d.bullet = b->IsBullet();
        d.enabled = b->IsEnabled();
        d.awake = b->IsAwake();
        b2Body* c = dst->CreateBody(&d);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            c->CreateFixture(&fd);
        }
        b2MassData m;
        b->GetMassData(&m);
        c->SetMassData(&m);
        map[b] = c;
    }
    for (b2Joint* j = src.GetJointList(); j; j = j->GetNext()) {
        b2Body* a = map[j->GetBodyA()];
        b2Body* b = map[j->GetBodyB()];
        // Anchors, rest angles, limits and motors as the battle made them: a joint re-made at its
        // current angle would sit inside its limits and cost the copy less than the battle.
        if (j->GetType() == e_revoluteJoint) {
            auto* r = static_cast<b2RevoluteJoint*>(j);
            b2RevoluteJointDef d;
            CopyJointFrame(d, *r, a, b);
            d.enableLimit = r->IsLimitEnabled();
            d.lowerAngle = r->GetLowerLimit();
            d.upperAngle = r->GetUpperLimit();
            d.enableMotor = r->IsMotorEnabled();
            d.motorSpeed = r->GetMotorSpeed();
            d.maxMotorTorque = r->GetMaxMotorTorque();
            dst->CreateJoint(&d);
        } else if (j->GetType() == e_weldJoint) {
            auto* w = static_cast<b2WeldJoint*>(j);
            b2WeldJointDef d;
            CopyJointFrame(d, *w, a, b);
            d.stiffness = w->GetStiffness();
            d.damping = w->GetDamping();
            dst->CreateJoint(&d);
        }
    }
    return dst;
}

struct Run {
    std::vector<double> frameUs;
    // Only with QM_BATTLE_BENCH_FRAMES: each frame's Box2D time and its span on the steady clock,
    // to lay a sampling profiler's samples over the frames that cost the most.
    std::vector<double> frameStepUs;
    std::vector<std::pair<int64_t, int64_t>> frameSpanNs;
    double wall = 0;
    double bareStepUs = 0;          // median of the timed copies
    double bareStepMeanUs = 0;      // their mean, to set beside the mean frame
    double inBattleStepMeanUs = 0;  // the battle's own Box2D steps, timed around the call
    int bodies = 0;
    double stepsPerFrame = 0;
    double peakRssMb = 0;
};

double PeakRssMb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Watches the battle's own Box2D steps: their time, and a copy of the world when one is asked for.
// The copy is taken right after a step, while the kinematic bodies still carry the velocities the
// engine gave them for it: taken between frames, their velocities are back to the game's own (zero
// for animated limbs), and the copy would step a battle whose enemies stand still.
struct StepWatch {
    Clock::time_point start;
    double stepUs = 0;
    int steps = 0;  // steps timed
    int seen = 0;
    // The clock is read around one step in this many: read around every one, it is a few per
    // cent of the engine's own time per frame, and not the engine's.
    int timeEvery = 4;
    bool timing = false;
    bool copyNext = false;
    double copyUs = 0;  // spent copying inside the frame: not the frame's cost
    std::unique_ptr<b2World> copy;
};
StepWatch g_watch;

void WatchStep(b2World& world, bool done) {
    if (!done) {
        g_watch.timing = g_watch.seen++ % g_watch.timeEvery == 0;
        if (g_watch.timing) g_watch.start = Clock::now();
        return;
    }
    if (g_watch.timing) {
        g_watch.stepUs += Us(Clock::now() - g_watch.start);
        ++g_watch.steps;
    }
    if (g_watch.copyNext) {
        g_watch.copyNext = false;
        const auto c0 = Clock::now();
        g_watch.copy = CopyWorld(world);
        g_watch.copyUs += Us(Clock::now() - c0);
    }
}

Run Battle(double seconds, bool draw, uint32_t seed) {
    Run out;
    // Frames that are not drawn show no effects, as in the game's own headless runs.
    Engine engine{EngineConfig{.virtualClock = true, .seed = seed, .visualEffects = draw}};
    game::BootOptions opt;
    opt.headless = true;
    if (!game::Boot(engine, opt)) return out;
    engine.LoadSceneNow("GameScene");
    game::EnsureBattleProbe();
    app::StartAutoplay(seed);
    engine.System<RenderSystem>().SetDrawEveryFrame(draw);
    std::vector<double> bare;
    g_watch = StepWatch{};
    const bool keepFrames = !draw && std::getenv("QM_BATTLE_BENCH_FRAMES") != nullptr;
    // Each frame's Box2D time is wanted whole when the frames are written out.
    if (keepFrames) g_watch.timeEvery = 1;
    if (!draw) PhysicsWorld::SetBox2DStepObserver(WatchStep);
    auto start = Clock::now();
    int frames = static_cast<int>(seconds / engine.config().virtualFrameDt);
    auto ns = [](Clock::time_point t) {
        return static_cast<int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    double fixed0 = engine.fixedTime();
    for (int i = 0; i < frames; ++i) {
        // Every second of battle: a fresh copy of the same bodies on a bare world, taken at the
        // battle's next step.
        if (!draw && i > 0 && i % 60 == 0) g_watch.copyNext = true;
        const double stepBefore = g_watch.stepUs;
        auto t0 = Clock::now();
        engine.Frame();
        const auto t1 = Clock::now();
        out.frameUs.push_back(Us(t1 - t0) - g_watch.copyUs);
        g_watch.copyUs = 0;
        if (keepFrames) {
            out.frameStepUs.push_back(g_watch.stepUs - stepBefore);
            out.frameSpanNs.emplace_back(ns(t0), ns(t1));
        }
        // One untimed step finds the copy's contacts (the engine's world has them already), then a
        // few steps are timed; more would let the copy settle and step cheaper than the battle does.
        if (auto copy = std::move(g_watch.copy)) {
            out.bodies = copy->GetBodyCount();
            copy->Step(engine.fixedDeltaTime, 8, 3);
            constexpr int kTimed = 3;
            auto b0 = Clock::now();
            for (int k = 0; k < kTimed; ++k) copy->Step(engine.fixedDeltaTime, 8, 3);
            bare.push_back(Us(Clock::now() - b0) / kTimed);
        }
    }
    PhysicsWorld::SetBox2DStepObserver(nullptr);
    out.wall = std::chrono::duration<double>(Clock::now() - start).count();
    out.stepsPerFrame = (engine.fixedTime() - fixed0) / engine.fixedDeltaTime / std::max(1, frames);
    out.bareStepUs = bare.empty() ? 0 : Percentile(bare, 0.5);
    for (double v : bare) out.bareStepMeanUs += v / static_cast<double>(bare.size());
    out.inBattleStepMeanUs = g_watch.steps > 0 ? g_watch.stepUs / g_watch.steps : 0;
    out.peakRssMb = PeakRssMb();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    if (seconds <= 0) seconds = 60;  // other benchmark flags may be passed through
    if (!std::getenv("QM_CONTENT_DIR")) Paths::SetContentDir(QM_CONTENT_DIR);
    // A battle without its art or texts measures nothing worth keeping.
    if (auto missing = Paths::ContentProblems(); !missing.empty()) {
        for (const auto& m : missing) std::fprintf(stderr, "battle_bench: %s\n", m.c_str());
        return 1;
    }
    // A folder of this run's own: two benches at once must not share (and delete) one save.
    auto dir = std::filesystem::temp_directory_path() / fmt::format("qm_battle_bench.{}", getpid());
    std::filesystem::remove_all(dir);
    Paths::SetDataDir(dir);

    Run sim = Battle(seconds, false, 1);
    PreferenceStore::SetCurrent(nullptr);
    std::filesystem::remove_all(dir);
    // QM_BATTLE_BENCH_UNDRAWN=1 runs the undrawn battle alone (for a profiler).
    const bool undrawnOnly = std::getenv("QM_BATTLE_BENCH_UNDRAWN") != nullptr;
    Run drawn;
    if (!undrawnOnly) {
        drawn = Battle(seconds, true, 1);
        PreferenceStore::SetCurrent(nullptr);
        std::filesystem::remove_all(dir);
    }

    // The bare step is timed against the engine's mean frame: the fixed steps fall on some frames
    // and not others, so a median frame would hide them. The battle's first frame starts every
    // object of the scene (the copies' set-up is not timed either): it is reported on its own.
    if (const char* path = std::getenv("QM_BATTLE_BENCH_FRAMES")) {
        // One line a frame: its time and its Box2D time in µs, then its start and end in ns.
        if (FILE* f = std::fopen(path, "w")) {
            for (size_t i = 0; i < sim.frameStepUs.size(); ++i)
                std::fprintf(f, "%.2f %.2f %lld %lld\n", sim.frameUs[i], sim.frameStepUs[i],
                             static_cast<long long>(sim.frameSpanNs[i].first),
                             static_cast<long long>(sim.frameSpanNs[i].second));
            std::fclose(f);
        } else {
            std::fprintf(stderr, "battle_bench: cannot write %s\n", path);
        }
    }
    const double firstUs = sim.frameUs.empty() ? 0 : sim.frameUs[0];
    if (!sim.frameUs.empty()) sim.frameUs.erase(sim.frameUs.begin());
    double mean = 0;
    for (double v : sim.frameUs) mean += v;
    mean /= std::max<size_t>(1, sim.frameUs.size());
    const double barePerFrame = sim.bareStepUs * sim.stepsPerFrame;
    // The same with the copies' mean: both sides then count the moments the machine was busy.
    const double bareMeanPerFrame = sim.bareStepMeanUs * sim.stepsPerFrame;
    const double drawnMed = Percentile(drawn.frameUs, 0.5);
    const double drawnMax =
        drawn.frameUs.empty() ? 0 : *std::max_element(drawn.frameUs.begin(), drawn.frameUs.end());
    // The battle's first frame uploads its atlas pages (in the game, behind the menu's fade): the
    // worst of the frames after it is the pacing a player sees.
    const double drawnMaxLater =
        drawn.frameUs.size() < 2 ? 0 : *std::max_element(drawn.frameUs.begin() + 1, drawn.frameUs.end());
    std::cout
        << fmt::format(
               "{{\"battle_seconds\":{:.0f},\"sim_frame_us\":{{\"mean\":{:.1f},\"median\":{:.1f},"
               "\"p99\":{:.1f},\"first\":{:.1f}}},\"bare_b2world_step_us\":{:.1f},\"bodies\":{},\"steps_per_"
               "frame\":{:.3f},"
               "\"ratio_frame_to_bare_step\":{:.2f},\"bare_b2world_step_mean_us\":{:.1f},"
               "\"ratio_mean_frame_to_mean_bare_step\":{:.2f},\"in_battle_b2world_step_mean_us\":{:.1f},"
               "\"sim_seconds_per_wall_second\":{:.1f},"
               "\"peak_rss_undrawn_mb\":{:.1f},\"drawn_1280x590_frame_us\":{{\"median\":{:.1f},"
               "\"p99\":{:.1f},\"p999\":{:.1f},\"max\":{:.1f},\"worst_to_median\":{:.2f},"
               "\"first_frame\":{:.1f},\"worst_after_first\":{:.1f},\"worst_after_first_to_median\":{:.2f}}},"
               "\"peak_rss_drawn_mb\":{:.1f}}}",
               seconds, mean, Percentile(sim.frameUs, 0.5), Percentile(sim.frameUs, 0.99), firstUs,
               sim.bareStepUs, sim.bodies, sim.stepsPerFrame, barePerFrame > 0 ? mean / barePerFrame : 0,
               sim.bareStepMeanUs, bareMeanPerFrame > 0 ? mean / bareMeanPerFrame : 0, sim.inBattleStepMeanUs,
               sim.wall > 0 ? seconds / sim.wall : 0, sim.peakRssMb, drawnMed,
               Percentile(drawn.frameUs, 0.99), Percentile(drawn.frameUs, 0.999), drawnMax,
               drawnMed > 0 ? drawnMax / drawnMed : 0, drawn.frameUs.empty() ? 0 : drawn.frameUs[0],
               drawnMaxLater, drawnMed > 0 ? drawnMaxLater / drawnMed : 0, drawn.peakRssMb)
        << std::endl;
    return 0;
}
