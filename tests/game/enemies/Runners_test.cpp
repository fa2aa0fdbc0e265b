/*
 * Drives runners, orks and bombmen on the virtual clock and checks their pace, braking, blows and
 * explosions. A test creates a runner, sets its fields and only then runs the first frame, so that
 * the values are in place when the controller starts. The run clip does the moving and the
 * animator's "Speed" governs it, so the tests read that parameter along with the position. Where
 * arriving would disturb a test, the marker stands at -1000, out of reach in the time that is run.
 */
#include "tests/game/enemies/EnemyFixture.h"

namespace qm::test {
namespace {

class RunnerTest : public EnemyTest {
protected:
    /// A runner with the runner controller, facing left (towards the mage) at `x`.
    template <class T = CharacterEnemyRunner>
    T* Runner(float x) {
        GameObject* go = engine.CreateObject("Runner");
        go->tag = "Enemy";
        go->transform().localPosition = {x, 0, 0};
        go->transform().localScale = {-1, 1, 1};
        // The Animator goes on first, so that it is already there when the controller is added.
        go->AddComponent<Animator>("runner");
        return go->AddComponent<T>();
    }
    static float Param(CharacterEnemy& e, const char* name) { return e.animator()->GetFloat(name); }
};

TEST_F(RunnerTest, PaceGrowsToOnePlusDifficultyOverTheAccelerationTime) {
    struct Case {
        float difficulty;
        bool runFromStart;
        double at;
        // A negative pace is a marker, not a speed: it asks for a "Speed" between 0 and 0.2 with
        // the tween still active.
        float pace;
    };
    // One full point of difficulty adds a tenth to the expected pace (1 to 1.1) and takes a tenth
    // of a second off the time (15 to 14.9). The last case runs a single frame and must already be
    // at pace 1.
    const Case cases[] = {
        {0, false, 0.1, -1},    // still close to standing
        {0, false, 15, 1},      // full pace after 15 s at difficulty 0
        {1, false, 14.9, 1.1},  // 100 spawned enemies: 1.1 in 14.9 s
        {0, true, 0, 1},        // at full pace from the start, no tween
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " at " << c.at);
        Marker({-1000, 0});
        CharacterEnemy::difficulty = c.difficulty;
        auto* r = Runner(0);
        r->RunFromStart = c.runFromStart;
        engine.RunFrames(1);
        RunFor(c.at);
        if (c.pace < 0) {
            EXPECT_LT(Param(*r, "Speed"), 0.2f);
            EXPECT_GT(Param(*r, "Speed"), 0.0f);
        } else {
            EXPECT_NEAR(Param(*r, "Speed"), c.pace, 0.01f);
            EXPECT_NEAR(r->currentSpeed, c.pace, 0.01f);
        }
        if (c.runFromStart) {
            EXPECT_FALSE(r->speedIncreaser.IsActive());
        }
        if (c.pace < 0) {
            EXPECT_TRUE(r->speedIncreaser.IsActive());
        }
        // Both the runner and the class-wide difficulty are cleared, so that one case cannot
        // affect the next.
        Destroy(r->gameObject());
        engine.RunFrames(1);
        CharacterEnemy::ResetStatics();
    }
}

TEST_F(RunnerTest, RootMotionCarriesTheRunnerInAndTheBrakeStopsIt) {
    Marker({0, 0});
    auto* r = Runner(20);
    r->RunFromStart = true;
    r->DistanceToStop = 2;
    engine.RunFrames(1);
    RunFor(2);
    const float x2 = r->transform().position().x;
    EXPECT_LT(x2, 20 - 4.0f) << "the run clip moves the runner by about 3 units a second";
    // From 20 to the stop distance of 2 is 18 units, about 6 s at 3 units a second; 10 s in total
    // leave time for the brake as well.
    RunFor(8);
    ASSERT_TRUE(r->arrived);
    const float stopped = r->transform().position().x;
    EXPECT_LE(std::fabs(stopped), 2.0f + 0.6f) << "it brakes at the stop distance";
    // Slowing evenly from 3 units a second to 0 in half a second covers about 0.75 units, so a
    // runner that brakes at 2 ends near 1.25, well above this bound.
    EXPECT_GT(stopped, 0.5f);
    // The brake touched "Speed" only: the pace factor and the attack rate stay.
    EXPECT_NEAR(Param(*r, "Speed"), 0, 1e-3f);
    EXPECT_FLOAT_EQ(r->currentSpeed, 1);
    EXPECT_FLOAT_EQ(Param(*r, "timeScale"), 1);
    RunFor(2);
    EXPECT_NEAR(r->transform().position().x, stopped, 0.05f) << "no further ground covered";
}

TEST_F(RunnerTest, BrakeRunsDownOverHalfASecond) {
    Marker({0, 0});
    auto* r = Runner(1.5f);  // already within reach
    r->RunFromStart = true;
    engine.RunFrames(2);
    ASSERT_TRUE(r->arrived);
    // Halfway through the brake "Speed" must be neither still full nor already 0; with the next
    // 0.35 s the total of 0.6 s is past the half second.
    RunFor(0.25);
    const float mid = Param(*r, "Speed");
    EXPECT_GT(mid, 0.05f);
    EXPECT_LT(mid, 0.95f);
    RunFor(0.35);
    EXPECT_NEAR(Param(*r, "Speed"), 0, 1e-3f);
}

TEST_F(RunnerTest, TimeScaleFollowsPaceAndTheGamesTimeFactor) {
    Marker({-1000, 0});
    auto* r = Runner(0);
    r->RunFromStart = true;
    engine.RunFrames(1);
    // Changed after the runner has started, so the parameter has to be refreshed while it runs:
    // pace 1 x 0.5 = 0.5.
    TimeManager::timeScale = 0.5f;
    RunFor(0.1);
    EXPECT_FLOAT_EQ(Param(*r, "timeScale"), 0.5f);
}

TEST_F(RunnerTest, ADeadRunnerNeverArrives) {
    Marker({0, 0});
    auto* r = Runner(20);
    r->RunFromStart = true;
    engine.RunFrames(1);
    r->Die();
    RunFor(4.5);  // removed 5 s after its death
    EXPECT_FALSE(r->arrived);
    // At 3 units a second a body that kept running would cover 13.5 units in 4.5 s and stand near
    // 6.5, so this bound shows that death stops it.
    EXPECT_GT(r->transform().position().x, 10);
}

// ---- melee

class BlowTest : public RunnerTest {
protected:
    /// An ork at x = 4 that has arrived, and a target made of one head part in front of it.
    EnemyOrkController* Ork(float damage) {
        auto* o = Runner<EnemyOrkController>(4);
        o->RunFromStart = true;
        o->Damage = damage;
        o->BlowHeight = 2;
        o->DistanceToStop = 100;
        return o;
    }
    /// A tall head-only target: every blow of the random slope lands on the head.
    template <class T = Character>
    T* HeadTarget() {
        GameObject* root = engine.CreateObject("Target");
        root->tag = "Player";
        GameObject* head = Part(root, "Head", {0, 2}, {1, 20});
        head->AddComponent<HeadMarker>();
        // Done after the head is attached, since OnLayer reaches only the objects already in the
        // tree.
        OnLayer(root, Layers::Player);
        return root->AddComponent<T>();
    }
};

TEST_F(BlowTest, ABlowOnTheHeadDoublesAndTheNextBlowStartsAfresh) {
    Marker({-1000, 0});
    auto* target = HeadTarget();
    target->Health = 1000;
    auto* ork = Ork(10);
    engine.RunFrames(2);
    ork->AttackWithMelee();
    EXPECT_FLOAT_EQ(target->Damaged, 20) << "a head hit doubles the blow";
    // If the doubled 20 were kept as the base, this blow would deal 40 and the total would be 60.
    ork->AttackWithMelee();
    EXPECT_FLOAT_EQ(target->Damaged, 40) << "the carrier's damage is set again, not doubled again";
    EXPECT_FLOAT_EQ(ork->hit->Damage, 20);
}

TEST_F(BlowTest, TheMagesArmourLowersEveryBlowByTheSameShare) {
    auto* mage = HeadTarget<PlayerMageController>();
    mage->gameObject()->AddComponent<PlayerMarker>();
    mage->Health = 1000;
    auto* ork = Ork(10);
    engine.RunFrames(2);
    // Set after the frames and with none run before the blows, so the blow itself has to read the
    // coefficient.
    BuffsManager::DamageReduceCoef = 0.5f;
    ork->AttackWithMelee();
    ork->AttackWithMelee();
    ork->AttackWithMelee();
    // (10 x 0.5) doubled for the head, three times; never a reduced value reduced again.
    EXPECT_FLOAT_EQ(mage->Damaged, 30);
}

TEST_F(BlowTest, AMissStopsTheAttackAndProbesAgain) {
    Marker({-1000, 0});
    auto* ork = Ork(10);
    engine.RunFrames(2);
    ork->animator()->SetBool("Attack", true);
    ork->AttackWithMelee();  // nothing on the "Player" layer
    EXPECT_FALSE(ork->animator()->GetBool("Attack"));
    // The target appears only after the miss, so the attack can resume only through a new probe;
    // 1.1 s covers the one second wait with a small margin.
    HeadTarget();
    RunFor(1.1);
    EXPECT_TRUE(ork->animator()->GetBool("Attack")) << "the probe one game second later sees the target";
}

TEST_F(BlowTest, TheBlowCarrierNeverTakesTheOrkWithIt) {
    Marker({-1000, 0});
    auto* ork = Ork(10);
    engine.RunFrames(2);
    RunFor(40);
    EXPECT_NE(engine.FindObjectOfType<EnemyOrkController>(), nullptr) << "alive after 40 s";
    EXPECT_FALSE(ork->isDead);
}

// ---- bombman

TEST_F(RunnerTest, ABombmanExplodesOnceWhetherKilledOrArrived) {
    Marker({-1000, 0});
    auto* b = Runner<EnemyBombmanController>(5);
    b->BallInBombID = "frbl";
    b->RunFromStart = true;
    engine.RunFrames(1);
    b->Die();
    EXPECT_TRUE(Balls().empty()) << "the bomb goes off on the next frame";
    engine.RunFrames(2);
    ASSERT_EQ(Balls().size(), 1u);
    EXPECT_TRUE(Balls()[0]->isCharged);
    EXPECT_NEAR(Balls()[0]->transform().position().y, 2, 0.2f);
    // The bomb has gone off by now, so each of the three ways to set it off is tried again and
    // must add no second ball.
    b->Arrive();
    b->SelfExplode();
    b->Die();
    engine.RunFrames(2);
    EXPECT_EQ(Balls().size(), 1u);
}

TEST_F(RunnerTest, ABombWithAnUnknownBallMakesNothing) {
    Marker({-1000, 0});
    auto* b = Runner<EnemyBombmanController>(5);
    // An identifier without a match must give no ball at all, not a default one.
    b->BallInBombID = "nope";
    engine.RunFrames(1);
    b->SelfExplode();
    engine.RunFrames(1);
    EXPECT_TRUE(Balls().empty());
}

}  // namespace
}  // namespace qm::test
