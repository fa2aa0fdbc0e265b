// The player's mage: a drag through the tap zone launches one ball, regeneration and
// heals move Damaged by the stated amounts, and the shooter cycle of an enemy mage.
#include "tests/game/combat/CombatFixture.h"

namespace qm::test {
namespace {

// Tests reach the mage by two routes: driver sends pixel drags through the whole input path, while
// Shoot puts the aiming events straight on the bus.
class MageTest : public CombatTest {
protected:
    UiTestDriver driver{engine};

    /// A whole shot through the bus: start, a pull of force ~0.54, release, release event.
    Ball* Shoot(PlayerMageController* mage) {
        // The force is the length of the pull divided by ten: (-5, -2) is 5.39 units long, which
        // gives 0.54.
        EventManager::SendEvent("StartAimingPosition", Vec3{0, 0, 0});
        EventManager::SendEvent("AimTo", Vec3{-5, -2, 0});
        // Read while the pull is still held, so it is the ball of this shot. It is null when the
        // pull made no ball, so callers assert it first.
        Ball* b = mage->currentFireball.get();
        EventManager::SendEvent("StopAiming");
        // Plays the part of the fire animation's event. Without it the ball would leave only on
        // the fallback timer, and callers that look straight away would find it unlaunched.
        mage->CallMethod("AnimationFireStart");
        return b;
    }
};

TEST_F(MageTest, DragThroughTheTapZoneLaunchesExactlyOneBall) {
    TapZone();
    PlayerMageController* mage = Mage();
    Record({"StartAiming", "StartAimingPosition", "AimTo", "StopAiming", "PlayerBallLaunched"});
    engine.RunFrames(2);

    // 200 px left and 100 px down at 29.5 px per unit: a pull of about 7.6 units.
    driver.Drag({640, 295}, {440, 395}, 8);
    // Four is the least a full drag sends: StartAiming, StartAimingPosition, one AimTo and
    // StopAiming. The check is fatal because the entries are indexed next.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], "StartAiming");
    EXPECT_EQ(sent[1].rfind("StartAimingPosition:", 0), 0u);
    EXPECT_GE(Count("AimTo"), 1);
    EXPECT_EQ(Count("StopAiming"), 1);
    // No PlayerBallLaunched follows yet: the release alone does not launch the ball that already
    // exists.
    EXPECT_EQ(sent.back(), "StopAiming");
    ASSERT_EQ(Balls().size(), 1u);
    EXPECT_FALSE(PlayerMageController::isDrawing);

    // No fire animation on this figure: the ball leaves on the fallback timer.
    engine.RunSeconds(1);
    EXPECT_EQ(Count("PlayerBallLaunched"), 1);
    ASSERT_EQ(Balls().size(), 1u);
    Ball* ball = Balls()[0];
    EXPECT_TRUE(ball->isLaunched);
    EXPECT_EQ(ball->transform().parent(), nullptr);
    EXPECT_GT(ball->body()->velocity().x, 1.0f) << "the mage shoots to the right";
    EXPECT_EQ(ball->Originator.get(), mage);
    EXPECT_EQ(mage->currentForce, 0);

    // A drag that never passes force 0.1 makes no ball, and its release launches nothing:
    // not even the ball of the shot before.
    driver.Drag({640, 295}, {662, 295}, 4);
    // The drag was 22 px, or 22 / 29.5 = 0.75 units, a force of about 0.07. The wait covers the
    // fallback timer, so a wrong launch would show in the counts.
    engine.RunSeconds(1);
    EXPECT_EQ(Count("PlayerBallLaunched"), 1);
    EXPECT_EQ(Balls().size(), 1u);

    driver.Drag({640, 295}, {440, 395}, 8);
    engine.RunSeconds(1);
    EXPECT_EQ(Count("PlayerBallLaunched"), 2);
    EXPECT_EQ(Balls().size(), 2u);
}

TEST_F(MageTest, TheChargeLinesRunFromTheStaffsEndsThroughTheHandAlongTheAim) {
    // A turned and scaled effect: its points are placed through its matrix.
    auto tmpl = MakeTemplate("ChargeEffect");
    // The uneven scale and the mage's turn of 30 degrees make local and world positions differ, so
    // a point written in the wrong space would miss its place.
    tmpl->transform().localScale = {2, 0.5f, 1};
    auto* fxTmpl = tmpl->AddComponent<ChargeEffectController>();
    fxTmpl->Line1 = tmpl->CreateChild("Line1")->AddComponent<LineRenderer>();
    Ref<GameObject>* points[] = {&fxTmpl->Line1Point0, &fxTmpl->Line1Point1, &fxTmpl->Line1Point2,
                                 &fxTmpl->Line2Point0, &fxTmpl->Line2Point1, &fxTmpl->Line2Point2};
    // All points start at the template's origin, so one still at zero later has not been moved.
    for (Ref<GameObject>* p : points) *p = tmpl->CreateChild("Point");
    ProjectilesManager::instance->ChargeEffectPrefab = tmpl.get();

    PlayerMageController* mage = Mage();
    mage->transform().localRotation = 30;
    engine.RunFrames(2);
    // With effects off the effect is shown but its lines are left alone; they follow once effects
    // are back.
    engine.SetVisualEffects(false);
    EventManager::SendEvent("StartAimingPosition", Vec3{0, 0, 0});
    EventManager::SendEvent("AimTo", Vec3{-5, -2, 0});
    engine.RunFrames(3);
    ChargeEffectController* fx = mage->currentChargeEffect.get();
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(fx->gameObject()->activeSelf());
    EXPECT_TRUE(fx->Line1->positions.empty());
    EXPECT_EQ(fx->Line1Point2->transform().localPosition, Vec3{});
    engine.SetVisualEffects(true);
    engine.RunFrames(3);

    const Vec3 top = engine.FindObjectByName("StaffTop")->transform().position();
    const Vec3 bottom = engine.FindObjectByName("StaffBottom")->transform().position();
    const Vec3 hand = engine.FindObjectByName("RightHand")->transform().position();
    // The aim takes its direction from the trajectory and is four units long at full force. This
    // pull of force 0.54 reaches about 2.15 units from the hand.
    const Vec2 aim = Vec2::FromAngleDeg(mage->trajectory->transform().rotation()) * (4 * mage->currentForce);
    const Vec3 tip = hand + Vec3{aim, 0};
    const std::pair<const Ref<GameObject>*, Vec3> expected[] = {
        {&fx->Line1Point0, top},    {&fx->Line1Point1, hand + Vec3{0, 0.5f, 0}},  {&fx->Line1Point2, tip},
        {&fx->Line2Point0, bottom}, {&fx->Line2Point1, hand + Vec3{0, -0.5f, 0}}, {&fx->Line2Point2, tip},
    };
    for (const auto& [point, at] : expected) {
        const Vec3 p = (*point)->transform().position();
        EXPECT_NEAR(p.x, at.x, 1e-4f);
        EXPECT_NEAR(p.y, at.y, 1e-4f);
    }
    ASSERT_EQ(fx->Line1->positions.size(), 3u);
    EXPECT_NEAR(fx->Line1->positions[2].x, tip.x, 1e-4f);
    EXPECT_NEAR(fx->Line1->positions[2].y, tip.y, 1e-4f);
}

TEST_F(MageTest, ReleaseEventAndFallbackLaunchOnce) {
    PlayerMageController* mage = Mage();
    Record({"PlayerBallLaunched"});
    engine.RunFrames(2);
    Ball* ball = Shoot(mage);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(Count("PlayerBallLaunched"), 1);
    // Long enough for the fallback timer to run out, so both the timer and the repeated event must
    // find the ball already gone.
    engine.RunSeconds(1);
    mage->CallMethod("AnimationFireStart");  // a late second event
    EXPECT_EQ(Count("PlayerBallLaunched"), 1);
    EXPECT_EQ(mage->launchedBalls(), 1);
}

// Opening a pull and making a ball are separate steps: isDrawing turns true with the start event,
// while the ball waits for a force above 0.1. A pull of 0.5 units gives 0.05 and makes nothing, 3
// units gives 0.3 and makes the ball, and 4 units raises the force to 0.4 on that same ball.
TEST_F(MageTest, FirstAimAboveOneTenthCreatesTheBall) {
    PlayerMageController* mage = Mage();
    engine.RunFrames(2);
    EventManager::SendEvent("StartAimingPosition", Vec3{0, 0, 0});
    EXPECT_TRUE(PlayerMageController::isDrawing);
    EventManager::SendEvent("AimTo", Vec3{-0.5f, 0, 0});  // force 0.05
    EXPECT_FALSE(mage->isDragStarted);
    EXPECT_TRUE(Balls().empty());
    EventManager::SendEvent("AimTo", Vec3{-3, 0, 0});  // force 0.3
    EventManager::SendEvent("AimTo", Vec3{-4, 0, 0});
    EXPECT_TRUE(mage->isDragStarted);
    ASSERT_EQ(Balls().size(), 1u);
    EXPECT_FLOAT_EQ(mage->currentForce, 0.4f);
    GameObject* top = mage->emitter()->gameObject();
    EXPECT_EQ(Balls()[0]->transform().parent(), &top->transform())
        << "pose 0 holds the ball on the staff top";
}

TEST_F(MageTest, ReleaseWhileFrozenKeepsTheBallOnTheStaff) {
    PlayerMageController* mage = Mage();
    Record({"PlayerBallLaunched"});
    engine.RunFrames(2);
    EventManager::SendEvent("StartAimingPosition", Vec3{0, 0, 0});
    EventManager::SendEvent("AimTo", Vec3{-5, 0, 0});
    // Set after the pull has made its ball, so that only the release meets the freeze.
    mage->isFrozen = true;
    EventManager::SendEvent("StopAiming");
    engine.RunSeconds(1);
    EXPECT_EQ(Count("PlayerBallLaunched"), 0);
    ASSERT_EQ(Balls().size(), 1u);
    EXPECT_FALSE(Balls()[0]->isLaunched);
    EXPECT_TRUE(PlayerMageController::isDrawing);
}

TEST_F(MageTest, RegenerationEveryTwoSecondsNeverBelowZeroAndStopsAtDeath) {
    PlayerMageController* mage = Mage();
    mage->Damaged = 3.5f;
    engine.RunFrames(1);  // the first step runs at start
    EXPECT_FLOAT_EQ(mage->Damaged, 2.5f);
    engine.RunSeconds(1.9);
    EXPECT_FLOAT_EQ(mage->Damaged, 2.5f);
    engine.RunSeconds(0.2);
    EXPECT_FLOAT_EQ(mage->Damaged, 1.5f);
    // Two more steps fall in this time: 1.5 goes to 0.5, and a further full point would give -0.5,
    // so the result is held at zero.
    engine.RunSeconds(4.0);
    EXPECT_FLOAT_EQ(mage->Damaged, 0.0f);

    mage->Damaged = 5;
    mage->Die();
    // Time for three steps, which would bring 5 down to 2 if death did not end the regeneration.
    engine.RunSeconds(6);
    EXPECT_FLOAT_EQ(mage->Damaged, 5.0f);
}

TEST_F(MageTest, HealSkillAndHealthRestore) {
    PlayerMageController* mage = Mage();
    // Uses up the regeneration step that runs at start. No frame runs after this one, so the
    // values below change by the heals alone.
    engine.RunFrames(1);
    mage->Damaged = 15;
    EventManager::SendEvent("Start_Skill_heal");
    EXPECT_FLOAT_EQ(mage->Damaged, 5);
    EXPECT_TRUE(mage->isHealed);
    EventManager::SendEvent("Start_Skill_heal");
    EXPECT_FLOAT_EQ(mage->Damaged, 0);

    EXPECT_FALSE(mage->RestoreHealth(10)) << "nothing to heal";
    mage->Damaged = 4;
    // True means that there was damage to remove, even when the heal of 10 is larger than the
    // damage of 4.
    EXPECT_TRUE(mage->RestoreHealth(10));
    EXPECT_FLOAT_EQ(mage->Damaged, 0);
    mage->Damaged = 30;
    mage->Heal(10);
    EXPECT_FLOAT_EQ(mage->Damaged, 20);
}

TEST_F(MageTest, DamageReductionLowersTheShotBeforeTheReaction) {
    PlayerMageController* mage = Mage({-10, 0});
    engine.RunFrames(1);
    BuffsManager::DamageReduceCoef = 0.25f;
    Projectile* arrow = Shot({-11, 1}, {10, 0}, 20, DamageType::PHYSICAL, "Enemy");
    engine.RunFrames(1);
    // The hit rewrites the shot itself, 20 * (1 - 0.25) = 15, and the mage then takes that lowered
    // value.
    mage->Hit(mage->transform().Find("Body")->gameObject(), *arrow);
    EXPECT_FLOAT_EQ(arrow->Damage, 15);
    EXPECT_FLOAT_EQ(mage->Damaged, 15);
}

TEST_F(MageTest, VampireShotsMarkTheNextBallsOnly) {
    PlayerMageController* mage = Mage();
    engine.RunFrames(2);
    mage->vampireShots = 3;
    std::vector<bool> vampire;
    for (int i = 0; i < 4; ++i) {
        Ball* b = Shoot(mage);
        ASSERT_NE(b, nullptr);
        vampire.push_back(b->isVampire);
        engine.RunFrames(1);
    }
    EXPECT_EQ(vampire, (std::vector<bool>{true, true, true, false}));
}

/// A shooter that counts the pulls it finishes.
class CountingShooter : public CharacterEnemyShooter {
public:
    QM_COMPONENT(CountingShooter)
    int fired = 0;

protected:
    // Counts, then hands on to the base class, so the real shot and the rest of the cycle still
    // happen.
    void FireProjectile() override {
        ++fired;
        CharacterEnemyShooter::FireProjectile();
    }
};

TEST_F(MageTest, AShooterFrozenMidPullShootsAgainAfterItThaws) {
    Mage({-10, 0});
    auto* shooter = Figure<CountingShooter>("Archer", {10, 0});
    shooter->PullTime = 1;
    shooter->Accuracy = 1;
    // Mid-pull: the aim has set a fresh pull time and the pull has run for a while.
    ASSERT_TRUE(RunUntil([&] { return shooter->currentPullTime > 0 && shooter->currentPullTime < 0.5f; }, 5));
    EXPECT_EQ(shooter->fired, 0);

    GameObject* body = shooter->transform().Find("Body")->gameObject();
    shooter->Hit(body, *Shot({11, 1}, {-10, 0}, 5, DamageType::ICE));
    ASSERT_TRUE(shooter->isFrozen);
    // Longer than the whole pull of 1 s, so a pull that kept running under the ice would have
    // fired by now.
    engine.RunSeconds(1.5);
    EXPECT_EQ(shooter->fired, 0) << "a frozen pull never fires";

    // Leaves time for the thaw and for a new aim and pull. The count catches a shooter that thaws
    // but stays stuck in the broken-off pull.
    engine.RunSeconds(8);
    EXPECT_FALSE(shooter->isFrozen);
    EXPECT_GE(shooter->fired, 1) << "after thawing the shooter goes on with its cycle";
}

TEST_F(MageTest, EnemyMageAimsAfterItsFirstDelayAndShootsAtTheMage) {
    Mage({-10, 0});
    auto* enemy = Figure<EnemyMageController>("EnemyMage", {10, 0});
    enemy->transform().localScale = {-1, 1, 1};  // faces the mage
    enemy->Accuracy = 1;
    enemy->BallType = "smpl";
    GameObject* top = enemy->gameObject()->CreateChild("StaffTop");
    top->tag = "Enemy";
    top->transform().localPosition = {0.5f, 3, 0};
    top->AddComponent<StaffTop>();
    // The head rides on the spine, so the aim turns the direction the shot leaves in.
    GameObject* spine = enemy->gameObject()->CreateChild("Spine");
    spine->transform().localPosition = {0, 1.5f, 0};
    spine->AddComponent<SpineRotatorByForce>();
    enemy->transform().Find("Head")->SetParent(&spine->transform());

    // The two waits bracket the delay: at 0.95 s no aim can have come yet, and at 3.05 s even the
    // longest delay of 3 s is over.
    engine.RunSeconds(0.95);
    EXPECT_TRUE(Balls().empty()) << "the first aim comes 1 to 3 s after start";
    engine.RunSeconds(2.1);
    ASSERT_EQ(Balls().size(), 1u);
    EXPECT_FLOAT_EQ(enemy->currentForce, 1) << "a perfect shooter pulls at full force";
    EXPECT_GT(enemy->currentAngle, 0);
    EXPECT_LT(enemy->currentAngle, 20);

    engine.RunSeconds(0.6);  // the pull
    enemy->CallMethod("AnimationFireEvent");
    Ball* ball = Balls()[0];
    EXPECT_TRUE(ball->isLaunched);
    Vec2 v = ball->body()->velocity();
    EXPECT_LT(v.x, -1) << "towards the mage";
    EXPECT_GT(v.y, 0) << "aimed above its feet";
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

TEST_F(CombatTest, HealthGaugeSlidesOnePointPerFrame) {
    PlayerMageController* mage = Mage();
    // Without regeneration the damage stays at exactly 10, so each change of the gauge is its own
    // sliding.
    mage->HealthRegenValue = 0;
    GameObject* canvas = CreateCanvas("Canvas", 0, {1280, 590}, 0.5f);
    GameObject* bar = UI::Element(canvas, "HealthBar", {300, 20});
    auto* slider = bar->AddComponent<Slider>();
    auto* gauge = bar->AddComponent<PlayerHealthMeter>();
    gauge->Healthbar = slider;
    engine.RunFrames(2);
    EXPECT_EQ(gauge->PlayerController.get(), mage) << "found by a search of the scene";
    EXPECT_FLOAT_EQ(slider->value(), 1);

    mage->Damaged = 10;
    // Four frames show 4 of the 10 points, and the slider reads 1 - 4 / 100 = 0.96. The next ten
    // frames need only six to arrive; the other four check that the gauge stops there.
    engine.RunFrames(4);
    EXPECT_FLOAT_EQ(gauge->damage, 4);
    EXPECT_FLOAT_EQ(slider->value(), 0.96f);
    engine.RunFrames(10);
    EXPECT_FLOAT_EQ(gauge->damage, 10);
    EXPECT_FLOAT_EQ(mage->Damaged, 10) << "the gauge only reads";
}

TEST_F(CombatTest, ChargeGaugeShowsTheSharedCharge) {
    GameObject* canvas = CreateCanvas("Canvas", 0, {1280, 590}, 0.5f);
    GameObject* bar = UI::Element(canvas, "ChargeBar", {300, 20});
    auto* gauge = bar->AddComponent<ChargeMeter>();
    gauge->slider = bar->AddComponent<Slider>();
    UIImage* fill = UI::MakeImage(bar, "Fill", "", {0, 0});
    gauge->slider->fillRect = fill->rectTransform();
    // Held, raised, held again, dropped to nothing and raised anew: the fill follows each step.
    for (float charge : {0.25f, 0.25f, 0.6f, 0.6f, 0.0f, 1.0f, 0.0f}) {
        // The charge is static and is set without touching the gauge, which picks it up in the
        // next frame. The fill follows through its right anchor.
        ChargeMeter::Charge = charge;
        engine.RunFrames(1);
        EXPECT_FLOAT_EQ(gauge->slider->value(), charge);
        EXPECT_FLOAT_EQ(fill->rectTransform()->anchorMax.x, charge);
    }
    // The static charge outlives this test, so it is left at zero for the next one.
    ChargeMeter::Charge = 0;
}

}  // namespace
}  // namespace qm::test
