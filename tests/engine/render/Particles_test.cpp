#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"

namespace qm {

class ParticlesTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{.virtualClock = true}};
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

TEST_F(ParticlesTest, StopLetsParticlesLiveOutThenRaisesStopped) {
    ParticleSystem* ps = Make(true, 1);
    ps->rateOverTime = 100;
    engine.RunSeconds(0.3);
    const int before = ps->particleCount();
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
    ps->bursts.clear();
    ps->rateOverTime = 50;
    ps->startLifetimeMin = ps->startLifetimeMax = 10;
    engine.RunSeconds(1.0);
    EXPECT_NEAR(ps->particleCount(), 50, 3);
    ps->Clear();
    ps->rateOverTime = 0;
    ps->bursts = {{0, 7, 1, 0.01f}};
    engine.RunSeconds(1.01);  // two cycles of 0.5 s, perhaps the start of a third
    EXPECT_GE(ps->particleCount(), 14);
    EXPECT_LE(ps->particleCount(), 21);
    EXPECT_EQ(stops, 0);
}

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
    ps->startSpeedMin = ps->startSpeedMax = 0;
    ps->gravityModifier = 1;
    ps->simulationSpace = SimulationSpace::World;
    engine.Frame();
    EXPECT_EQ(ps->particleCount(), 3);
    engine.RunSeconds(0.2);
    for (const auto& p : ps->particles()) EXPECT_LT(p.pos.y, -0.1f);
}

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
    GameObject* copy = Instantiate(*tmpl);
    auto* cps = copy->GetComponent<ParticleSystem>();
    EXPECT_EQ(cps->startColor, Color(1, 0, 0, 1));
    EXPECT_TRUE(cps->onStopped.empty());
    EXPECT_TRUE(cps->isPlaying());  // playOnAwake
}

}  // namespace qm
