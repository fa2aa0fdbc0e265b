/*
 * Drives particle systems through an engine on a virtual clock and checks counts, emission state
 * and stop events. The tests on the fixture build their systems with Make, advance time with Frame
 * or RunSeconds, and then read the system back. The stops counter is shared: Make resets it and
 * connects a listener that raises it, so a test that calls Make more than once needs a counter of
 * its own. The last test stands apart and compares the direction lookup with the standard sine and
 * cosine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"

namespace qm {

class ParticlesTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{.virtualClock = true}};
    // Builds the object inactive and activates it last, so that a system with playOnAwake starts
    // with all its fields already set. The defaults chosen here, a burst of 5 particles living 0.5
    // s and no steady rate, give the counts and waiting times that the tests rely on.
    ParticleSystem* Make(bool looping, float duration, bool playOnAwake = true) {
        auto* go = engine.CreateObject("fx");
        go->SetActive(false);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->playOnAwake = playOnAwake;
        ps->looping = looping;
        ps->duration = duration;
        ps->rateOverTime = 0;
        ps->bursts = {{0, 5, 1, 0.01f}};
        ps->startLifetimeMin = ps->startLifetimeMax = 0.5f;
        stops = 0;
        ps->onStopped.Connect([this](ParticleSystem&) { ++stops; });
        go->SetActive(true);
        return ps;
    }
    int stops = 0;
};

// With a duration of 0.2 s and a lifetime of 0.5 s, emission is over at 0.3 s while the burst
// still lives, and by 0.7 s the particles are gone too. The stop event belongs to that second
// moment, not to the end of emission.
TEST_F(ParticlesTest, OneShotBurstLivesOutAndRaisesStoppedOnce) {
    ParticleSystem* ps = Make(false, 0.2f);
    engine.Frame();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 5);
    engine.RunSeconds(0.3);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 5);  // alive beyond the duration
    EXPECT_EQ(stops, 0);
    engine.RunSeconds(0.4);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isAlive());
    EXPECT_EQ(stops, 1);
    engine.RunSeconds(1);
    EXPECT_EQ(stops, 1);
    // Played again it stops again.
    ps->Play();
    engine.RunSeconds(1);
    EXPECT_EQ(stops, 2);
}

// Stop ends emission but not the particles, so isPlaying turns false while isAlive stays true. The
// event waits for the last particle, which the 0.6 s run outlasts because a lifetime is 0.5 s.
TEST_F(ParticlesTest, StopLetsParticlesLiveOutThenRaisesStopped) {
    ParticleSystem* ps = Make(true, 1);
    ps->rateOverTime = 100;
    engine.RunSeconds(0.3);
    const int before = ps->particleCount();
    // At 100 per second, 0.3 s gives about 30 particles on top of the burst, and none has reached
    // its 0.5 s lifetime yet.
    EXPECT_GT(before, 20);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive());
    engine.Frame();
    EXPECT_LE(ps->particleCount(), before);  // no new ones
    EXPECT_EQ(stops, 0);
    engine.RunSeconds(0.6);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(stops, 1);
}

TEST_F(ParticlesTest, LoopingEmitsAtItsRateAndRepeatsBursts) {
    ParticleSystem* ps = Make(true, 0.5f);
    // Cleared before the first frame, so the burst set in Make does not add to the rate count: 50
    // per second for 1 s gives about 50.
    ps->bursts.clear();
    ps->rateOverTime = 50;
    // A lifetime far longer than the run keeps particles from dying, so the count equals the
    // number emitted.
    ps->startLifetimeMin = ps->startLifetimeMax = 10;
    engine.RunSeconds(1.0);
    EXPECT_NEAR(ps->particleCount(), 50, 3);
    ps->Clear();
    ps->rateOverTime = 0;
    ps->bursts = {{0, 7, 1, 0.01f}};
    engine.RunSeconds(1.01);  // two cycles of 0.5 s, perhaps the start of a third
    // Each cycle repeats the burst of 7: two cycles give 14, and a third that has just begun gives
    // 21.
    EXPECT_GE(ps->particleCount(), 14);
    EXPECT_LE(ps->particleCount(), 21);
    EXPECT_EQ(stops, 0);
}

// StopAndClear leaves no particles to wait for, so the event comes inside the call, without a
// frame in between. Particles from Emit on a stopped system appear and die without raising it
// again.
TEST_F(ParticlesTest, StopAndClearRaisesAtOnceAndEmitWorksWhileIdle) {
    ParticleSystem* ps = Make(true, 1);
    engine.Frame();
    ps->StopAndClear();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(ps->isStopped());
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3);
    engine.RunSeconds(1);
    EXPECT_EQ(stops, 1);  // Emit alone is not a run that stops
}

TEST_F(ParticlesTest, MaxParticlesCapsAndGravityPulls) {
    ParticleSystem* ps = Make(true, 1);
    ps->maxParticles = 3;
    ps->bursts = {{0, 10, 1, 0.01f}};
    // Without a start speed, the drop in y measured below comes from gravity. The 0.2 s run is
    // shorter than the 0.5 s lifetime, so the particles are still there to be measured.
    ps->startSpeedMin = ps->startSpeedMax = 0;
    ps->gravityModifier = 1;
    ps->simulationSpace = SimulationSpace::World;
    engine.Frame();
    EXPECT_EQ(ps->particleCount(), 3);
    engine.RunSeconds(0.2);
    for (const auto& p : ps->particles()) EXPECT_LT(p.pos.y, -0.1f);
}

// Deactivating drops the particles at once and raises no stop event, even after a second has
// passed. Activating again replays the burst through playOnAwake, and only that completed run is
// counted.
TEST_F(ParticlesTest, ActivationReplaysAndDeactivationIsNoStop) {
    ParticleSystem* ps = Make(false, 0.2f);
    engine.Frame();
    ps->gameObject()->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    engine.RunSeconds(1);
    EXPECT_EQ(stops, 0);
    ps->gameObject()->SetActive(true);
    engine.Frame();
    EXPECT_EQ(ps->particleCount(), 5);
    engine.RunSeconds(1);
    EXPECT_EQ(stops, 1);
}

TEST_F(ParticlesTest, PlayReachesChildSystemsAndCopiesStartFresh) {
    ParticleSystem* ps = Make(false, 0.2f, false);
    auto* sub = ps->gameObject()->CreateChild("sub");
    // The child is configured while inactive, as in Make, so that its own playOnAwake is already
    // off when it wakes and only the parent's Play can start it.
    sub->SetActive(false);
    auto* child = sub->AddComponent<ParticleSystem>();
    child->playOnAwake = false;
    child->rateOverTime = 0;
    child->bursts = {{0, 2, 1, 0.01f}};
    child->looping = false;
    child->duration = 0.1f;
    sub->SetActive(true);
    engine.Frame();
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    engine.Frame();
    EXPECT_EQ(child->particleCount(), 2);
    EXPECT_TRUE(ps->IsAlive(true));

    auto tmpl = MakeTemplate("t");
    auto* tps = tmpl->AddComponent<ParticleSystem>();
    tps->startColor = Color(1, 0, 0, 1);
    int called = 0;
    tps->onStopped.Connect([&](ParticleSystem&) { ++called; });
    // Instantiate carries over settings such as the colour but not the listeners, so a copy does
    // not report to whoever listens to the template. It is playing as soon as the call returns,
    // before any frame.
    GameObject* copy = Instantiate(*tmpl);
    auto* cps = copy->GetComponent<ParticleSystem>();
    EXPECT_EQ(cps->startColor, Color(1, 0, 0, 1));
    EXPECT_TRUE(cps->onStopped.empty());
    EXPECT_TRUE(cps->isPlaying());  // playOnAwake
}

}  // namespace qm

namespace qm {

// Effects never touch the game's random sequence, and switched off they emit nothing.
TEST_F(ParticlesTest, EffectsLeaveTheGameRandomSequenceAloneAndCanBeSwitchedOff) {
    // Keeps a copy of the generator's whole state. Comparing it after 200 particles with random
    // speeds and sizes would reveal even a single number drawn from it.
    const std::mt19937 before = engine.rng();
    ParticleSystem* ps = Make(false, 0.2f);
    ps->bursts = {{0, 200, 1, 0.01f}};
    ps->startSpeedMin = 1;
    ps->startSpeedMax = 3;
    ps->startSizeMin = 0.1f;
    ps->startSizeMax = 0.4f;
    ps->maxParticles = 1000;
    engine.Frame();
    EXPECT_EQ(ps->particleCount(), 200);
    EXPECT_TRUE(engine.rng() == before);

    engine.SetVisualEffects(false);
    // With effects off Emit adds nothing, while the 200 particles already alive stay until their
    // lifetime ends.
    ps->Emit(50);
    EXPECT_EQ(ps->particleCount(), 200);
    engine.RunSeconds(1);
    EXPECT_EQ(stops, 1);  // an effect that shows nothing still ends and says so
}

// Switched off, a looping effect waits without showing anything, yet every stop still comes on time.
TEST_F(ParticlesTest, WithEffectsOffLoopsWaitAndStopsStillCome) {
    engine.SetVisualEffects(false);
    ParticleSystem* loop = Make(true, 0.2f);
    loop->rateOverTime = 100;
    // Three systems are made here and each Make sets stops back to zero, so this test counts with
    // its own variable, shared by reference among the three listeners.
    int stopped = 0;
    auto count = [&stopped](ParticleSystem&) { ++stopped; };
    loop->onStopped.Connect(count);
    Make(false, 0.2f)->onStopped.Connect(count);
    // The listener is connected after Make has activated the object and is still counted, so the
    // end of the empty loop comes in a later frame and not during activation.
    Make(true, 0)->onStopped.Connect(count);  // a loop of no length ends at once
    engine.RunSeconds(1);
    EXPECT_EQ(stopped, 2) << "the one-shot and the empty loop ended";
    EXPECT_TRUE(loop->isEmitting());
    EXPECT_TRUE(loop->isAlive());
    EXPECT_EQ(loop->particleCount(), 0);
    loop->Stop();
    EXPECT_EQ(stopped, 3) << "stopping it is announced at once";

    engine.SetVisualEffects(true);
    loop->Play();
    engine.Frame();
    EXPECT_GT(loop->particleCount(), 0) << "it shows again once effects are back";
}

// Cone and circle shapes keep their spread with the table directions.
TEST_F(ParticlesTest, ShapesSpreadWithinTheirAngles) {
    struct Case {
        ParticleShape shape;
        float angle, arc, rotation;
        // A cone opens around the local up axis: an angle of 25 gives 90 - 25 = 65 to 90 + 25 =
        // 115. A circle starts at the local right axis and covers its arc, so an arc of 45 turned
        // by -90 runs from -90 to -45. The ranges stay clear of 180 degrees, where atan2 would
        // wrap and spoil the minimum and maximum.
        float minDeg, maxDeg;  // allowed direction of travel, world degrees
    };
    const Case cases[] = {
        {ParticleShape::Cone, 25, 360, 0, 65, 115},
        {ParticleShape::Cone, 0, 360, 45, 135, 135},  // straight along the turned up axis
        {ParticleShape::Circle, 25, 90, 0, 0, 90},
        {ParticleShape::Circle, 25, 45, -90, -90, -45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape) * 1000 + c.arc);
        ParticleSystem* ps = Make(false, 1, false);
        ps->shape = c.shape;
        ps->angle = c.angle;
        ps->arc = c.arc;
        ps->radius = 0;
        ps->simulationSpace = SimulationSpace::World;
        ps->transform().localRotation = c.rotation;
        ps->startSpeedMin = ps->startSpeedMax = 2;
        ps->maxParticles = 500;
        // No frame runs before the check, so the velocities are read just as they were emitted.
        // The cap of 500 leaves room for all 300.
        ps->Emit(300);
        ASSERT_EQ(ps->particleCount(), 300);
        float lo = 1e9f, hi = -1e9f;
        for (const auto& p : ps->particles()) {
            EXPECT_NEAR(p.vel.Length(), 2, 1e-3f);
            const float deg = std::atan2(p.vel.y, p.vel.x) * 57.29578f;
            lo = std::min(lo, deg);
            hi = std::max(hi, deg);
        }
        EXPECT_GE(lo, c.minDeg - 0.05f);
        EXPECT_LE(hi, c.maxDeg + 0.05f);
        EXPECT_GE(hi - lo, (c.maxDeg - c.minDeg) * 0.9f);  // the whole range is used
        Destroy(ps->gameObject());
        engine.Frame();
    }
}

// Angles outside one turn must wrap: -721 is the same direction as -1, and 10000.25 the same as
// 280.25. The tolerance leaves room for a table lookup, and a NaN angle must give the direction of
// 0 degrees instead of a bad index.
TEST(FastDirection, AgreesWithSinAndCosEverywhere) {
    for (float deg :
         {0.0f, 0.01f, 33.3f, 90.0f, 179.99f, 180.0f, 270.5f, 359.999f, 360.0f, -45.0f, -721.0f, 10000.25f}) {
        SCOPED_TRACE(deg);
        const Vec2 d = FastDirectionDeg(deg);
        EXPECT_NEAR(d.x, std::cos(deg * kDeg2Rad), 2e-4f);
        EXPECT_NEAR(d.y, std::sin(deg * kDeg2Rad), 2e-4f);
    }
    const Vec2 bad = FastDirectionDeg(std::nanf(""));
    EXPECT_FLOAT_EQ(bad.x, 1);
    EXPECT_FLOAT_EQ(bad.y, 0);
}

}  // namespace qm
