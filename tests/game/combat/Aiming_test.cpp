// Force and angle from a drag, the mage's place for the screen's shape, and the
// aiming aids.
#include "tests/game/combat/CombatFixture.h"

namespace qm::test {
namespace {

struct DragCase {
    Vec3 start, end;
    float force, angle;
};

class ForceAndAngle : public ::testing::TestWithParam<DragCase> {};

TEST_P(ForceAndAngle, FromTheDrag) {
    const DragCase& c = GetParam();
    CalculateForceAndRotation calc;
    EXPECT_NEAR(calc.CalculateForce(c.start, c.end), c.force, 1e-4f);
    EXPECT_NEAR(calc.CalculateRotation(c.start, c.end), c.angle, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForceAndAngle,
    ::testing::Values(DragCase{{0, 0, 0}, {0, 0, 0}, 0, 0},       // no drag at all
                      DragCase{{0, 0, 0}, {5, 0, 0}, 0.5f, 0},    // half length, along the right axis
                      DragCase{{1, 1, 0}, {4, 5, 0}, 0.5f, -50},  // right and up: -53.1 clamped
                      DragCase{{0, 0, 0}, {10, 0, 0}, 1, 0},
                      DragCase{{0, 0, 0}, {25, 0, 0}, 1, 0},  // beyond full length
                      DragCase{
                          {0, 0, 0}, {-1, -1, 0}, 0.14142f, -45},     // left and down, against the left axis
                      DragCase{{0, 0, 0}, {-1, 1, 0}, 0.14142f, 20},  // left and up: 45 clamped to 20
                      DragCase{{0, 0, 0}, {1, -1, 0}, 0.14142f, 20},  // right and down: 45 clamped
                      DragCase{{0, 0, 0}, {-1, -3, 0}, 0.31623f, -50},  // steep: -71.6 clamped to -50
                      DragCase{{0, 0, 0}, {0, -2, 0}, 0.2f, -50}));     // straight down counts as left

TEST(PlayerPosScreenTest, MageXForTheScreenShape) {
    struct Case {
        float w, h, x;
    } cases[] = {
        {2340, 1080, -27}, {1920, 1080, -24}, {1600, 1000, -21}, {1024, 768, -15.74f}, {1000, 1000, 3}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PlayerPosScreen::PositionFor(c.w / c.h, 3), c.x) << c.w << "x" << c.h;
}

class TrajectoryTest : public CombatTest {
protected:
    TrajectoryController* Trajectory(int style) {
        PlayerManager::trajectoryType = style;
        GameObject* t = engine.CreateObject("Trajectory");
        t->transform().localPosition = {0, 0, 0};
        t->transform().localRotation = 30;  // aim up and right
        auto* tc = t->AddComponent<TrajectoryController>();
        tc->PointPrefab = dotTemplate();
        engine.RunFrames(1);
        return tc;
    }
    void Aim(Vec3 from, Vec3 to) {
        EventManager::SendEvent("StartAimingPosition", from);
        EventManager::SendEvent("AimTo", to);
    }
};

TEST_F(TrajectoryTest, DottedPathShowsEveryDotWithNothingInTheWay) {
    TrajectoryController* tc = Trajectory(1);
    Aim({0, 0, 0}, {-5, 0, 0});
    EXPECT_EQ(tc->VisiblePoints(), 30);
    // The dots follow the flight: the first at the launch point, later ones farther out and smaller.
    EXPECT_NEAR(Vec2::Distance(tc->trajectoryPoints[0]->transform().position().xy(), {0, 0}), 0, 1e-4f);
    EXPECT_GT(tc->trajectoryPoints[10]->transform().position().x,
              tc->trajectoryPoints[5]->transform().position().x);
    EXPECT_LT(tc->trajectoryPoints[10]->transform().localScale.x,
              tc->trajectoryPoints[5]->transform().localScale.x);
    EventManager::SendEvent("StopAiming");
    EXPECT_EQ(tc->VisiblePoints(), 0);
}

TEST_F(TrajectoryTest, PathEndsAtTheFirstEnemy) {
    TrajectoryController* tc = Trajectory(1);
    // Speed 20 at force 0.5: the ball leaves at 10 u/s, 30 degrees up; each dot is 0.034 s on.
    GameObject* wall = engine.CreateObject("EnemyPart");
    wall->tag = "Enemy";
    wall->transform().localPosition = {4, 0, 0};
    wall->AddComponent<BoxCollider2D>()->SetSize({0.5f, 20});
    GameObject* friendWall = engine.CreateObject("PlayerPart");
    friendWall->tag = "Player";
    friendWall->transform().localPosition = {2, 0, 0};
    friendWall->AddComponent<BoxCollider2D>()->SetSize({0.5f, 20});
    engine.RunFrames(1);
    Aim({0, 0, 0}, {-5, 0, 0});
    int shown = tc->VisiblePoints();
    EXPECT_GT(shown, 5) << "a collider of another tag does not stop the path";
    EXPECT_LT(shown, 30);
    // Every shown dot lies before the enemy, the first hidden one beyond its near face.
    for (int i = 0; i < shown; ++i) {
        EXPECT_TRUE(tc->trajectoryPoints[i]->activeSelf()) << i;
        EXPECT_LT(tc->trajectoryPoints[i]->transform().position().x, 3.75f) << i;
    }
    EXPECT_GT(tc->trajectoryPoints[shown]->transform().position().x, 3.75f);
}

TEST_F(TrajectoryTest, AimingLineRunsFromTheFingerBackToTheStart) {
    TrajectoryController* tc = Trajectory(2);
    Aim({1, 2, 0}, {-3, -1, 0});
    ASSERT_TRUE(tc->aimingLine);
    EXPECT_TRUE(tc->firstLinePoint->activeSelf());
    EXPECT_TRUE(tc->secondLinePoint->activeSelf());
    EXPECT_EQ(tc->firstLinePoint->transform().parent(), nullptr)
        << "detached: it stays while the spine turns";
    EXPECT_EQ(tc->aimingLine->GetPosition(0), (Vec3{-3, -1, 0}));
    EXPECT_EQ(tc->aimingLine->GetPosition(1), (Vec3{1, 2, 0}));
    EXPECT_EQ(tc->VisiblePoints(), 0);
    EventManager::SendEvent("StopAiming");
    EXPECT_FALSE(tc->firstLinePoint->activeSelf());
    EXPECT_FALSE(tc->secondLinePoint->activeSelf());
}

TEST_F(TrajectoryTest, StyleZeroShowsNothing) {
    TrajectoryController* tc = Trajectory(0);
    Aim({0, 0, 0}, {-5, 0, 0});
    EXPECT_EQ(tc->VisiblePoints(), 0);
    EXPECT_FALSE(tc->firstLinePoint->activeSelf());
    EXPECT_FALSE(tc->secondLinePoint->activeSelf());
}

TEST_F(TrajectoryTest, ShortDragStillDrawsWithForceOneTenth) {
    TrajectoryController* tc = Trajectory(1);
    Aim({0, 0, 0}, {-0.2f, 0, 0});
    EXPECT_EQ(tc->VisiblePoints(), 30);
    EXPECT_NEAR(tc->trajectoryPoints[0]->transform().localScale.x, 0.1f * 1.5f, 1e-5f);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

TEST_F(CombatTest, PullBendsTheSpineAndDrawsTheBowString) {
    GameObject* root = engine.CreateObject("Archer");
    GameObject* spine = root->CreateChild("Spine");
    auto* spineRot = spine->AddComponent<SpineRotatorByForce>();
    spineRot->Direction = -1;
    GameObject* bow = spine->CreateChild("Bow");
    auto* line = bow->AddComponent<LineRenderer>();
    line->SetPositions({{0, 1, 0}, {0, 0, 0}, {0, -1, 0}});
    auto* pull = bow->AddComponent<PullBowByForce>();
    pull->PullShift = {-0.6f, 0, 0};
    auto* rotator = root->AddComponent<CharacterRotator>();
    engine.RunFrames(1);

    rotator->RotateJoints(0.5f, 0);
    EXPECT_EQ(line->GetPosition(1), (Vec3{-0.3f, 0, 0}));
    rotator->RotateJoints(3, 0);  // the string never passes full pull
    EXPECT_EQ(line->GetPosition(1), (Vec3{-0.6f, 0, 0}));
    rotator->ResetJointsRotation(0.1f);
    EXPECT_EQ(line->GetPosition(1), (Vec3{0, 0, 0}));

    // 30 degrees at 180 degrees per second: there after a sixth of a second, not before.
    rotator->RotateSpine(-30);
    engine.RunSeconds(0.1);
    EXPECT_GT(spine->transform().localRotation, 5);
    EXPECT_LT(spine->transform().localRotation, 29);
    engine.RunSeconds(0.2);
    EXPECT_NEAR(spine->transform().localRotation, 30, 1e-3f);

    rotator->RotateJoints(0.7f, 0);
    Character* figure = root->AddComponent<Character>();
    figure->KillAllTweens();  // a dying figure lets the string go
    EXPECT_EQ(line->GetPosition(1), (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace qm::test
