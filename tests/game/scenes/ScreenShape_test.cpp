// The battle's layout follows the screen's shape: the mage, the enemies' places and the
// length of the dotted path.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/combat/EnemyMageController.h"
#include "game/combat/PlayerTapZone.h"
#include "game/player/ContentPath.h"
#include "game/scenes/GameScene.h"
#include "tests/support/GameBoot.h"
#include "tests/support/GameStatics.h"

namespace qm::test {
namespace {

constexpr float kCameraSize = 15;  // the battle camera's half height

/// The places of the battle's spawn data.
SpawnPlacement AuthoredPlacement() {
    // Parsing runs with exceptions off, so an absent or broken file gives a discarded value
    // instead of throwing here. The at() calls below then throw on it, and the test fails rather
    // than running on the defaults of SpawnPlacement.
    std::ifstream in(ContentDir() / "spawn" / "battle.json");
    auto j = nlohmann::json::parse(in, nullptr, false);
    SpawnPlacement p;
    const auto& pl = j.at("Placement");
    // ShooterX is a pair, low end first. Both ends are read as whole units, while RunnerX may
    // carry a fraction.
    p.shooterXMin = pl.at("ShooterX")[0].get<int>();
    p.shooterXMax = pl.at("ShooterX")[1].get<int>();
    p.runnerX = pl.at("RunnerX").get<float>();
    return p;
}

TEST(ScreenShape, MageAndEnemiesStandInsideEveryScreenAndRunnersComeFromOutside) {
    const SpawnPlacement authored = AuthoredPlacement();
    struct Case {
        const char* name;
        float w, h;
    } cases[] = {{"4:3", 1024, 768}, {"16:9", 1920, 1080}, {"19.5:9", 2340, 1080}, {"2:1", 2000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float aspect = c.w / c.h;
        // The four shapes give half widths of 20, about 26.7, 32.5 and 30 units, and the checks
        // below measure against these edges.
        const float half = kCameraSize * aspect;  // the visible half width
        const float mageX = PlayerPosScreen::PositionFor(aspect, 0);
        // On the 4:3 screen the left edge is at -20, so the mage's centre has to lie to the right
        // of -19.
        EXPECT_GT(mageX - 1, -half) << "the mage stands inside the left edge";
        // Every shape is worked out from the authored places, not from the previous shape's
        // result, so the order of the rows does not matter.
        const SpawnPlacement p = game::PlacementForScreen(authored, aspect);
        // A standing enemy is about 2 units wide; its whole figure is on screen.
        EXPECT_LT(static_cast<float>(p.shooterXMax) + 1.5f, half);
        EXPECT_GT(static_cast<float>(p.shooterXMin), mageX + 8) << "room between the mage and the enemies";
        EXPECT_GT(p.runnerX, half) << "runners enter from beyond the right edge";
    }
}

TEST(ScreenShape, TheDottedPathCanReachTheFarSide) {
    // 29 units a second (the slowest ball), 1.7 steps of 0.02 s per dot.
    const int dots = game::DotsToCrossField(65, 29, 0.02f);
    // One dot covers 29 * 1.7 * 0.02 = 0.986 units. 65 dots reach only 64.09 and 66 reach 65.08,
    // so 66 is the one count that passes both this check and the next.
    EXPECT_GE(dots * 29 * 1.7f * 0.02f, 65);
    EXPECT_LT((dots - 1) * 29 * 1.7f * 0.02f, 65) << "no more dots than needed";
    EXPECT_GT(dots, 30) << "the old 30 dots ended a second into the flight";
}

// Starts at 16:9 and clears the game's static values on both sides of a test. The engine is a
// member, so it is built before SetUp and still alive when TearDown resets.
class ScreenShapeFollow : public ::testing::Test {
protected:
    void SetUp() override { ResetGameStatics(); }
    void TearDown() override { ResetGameStatics(); }
    Engine engine{EngineConfig{.virtualClock = true, .screenWidth = 1920, .screenHeight = 1080}};
};

TEST_F(ScreenShapeFollow, AResizedWindowMovesTheMageTheEnemyPlacesAndTheStandingShooters) {
    GameObject* mage = engine.CreateObject("Mage");
    mage->AddComponent<PlayerPosScreen>();
    GameObject* spawnerObj = engine.CreateObject("Spawner");
    spawnerObj->SetActive(false);  // only its places matter here
    auto* spawner = spawnerObj->AddComponent<EnemySpawner>();
    GameObject* follower = engine.CreateObject("Places");
    auto* places = follower->AddComponent<game::EnemyPlacesForScreen>();
    // The follower is handed the spawner and the authored places directly. It writes the fitted
    // places into spawner->placement, even though the spawner's object is inactive.
    places->spawner = spawner;
    places->authored.shooterXMin = 2;
    places->authored.shooterXMax = 22;
    places->authored.runnerX = 30;
    GameObject* shooterObj = engine.CreateObject("EnemyMage");
    shooterObj->transform().localPosition = {20, 0, 0};
    shooterObj->AddComponent<EnemyMageController>();
    // The first frame runs at 16:9, where the authored places come out unchanged: 22 stays 22 and
    // the shooter stays at 20.
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(mage->transform().position().x, -24);
    EXPECT_EQ(spawner->placement.shooterXMax, 22);
    EXPECT_FLOAT_EQ(shooterObj->transform().position().x, 20);

    engine.SetScreenSize(1024, 768);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(mage->transform().position().x, -15.74f);
    // 4:3 is 0.75 of 16:9. The shooters' far end becomes 22 * 0.75 = 16.5 and is stored as the
    // whole number 17, the runners' place is 30 * 0.75 = 22.5, and the standing shooter goes from
    // 20 to 15. The mage does not follow this share, which would put it at -18.
    EXPECT_EQ(spawner->placement.shooterXMax, 17);
    EXPECT_FLOAT_EQ(spawner->placement.runnerX, 22.5f);
    EXPECT_FLOAT_EQ(shooterObj->transform().position().x, 15)
        << "the standing shooter keeps its share of the field";

    engine.SetScreenSize(2340, 1080);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(mage->transform().position().x, -27);
    // The wanted place is 20 * 1.21875 = 24.375. The shooter gets here through two resizes, 20 to
    // 15 to 24.375, so the tolerance allows for rounding gathered on the way.
    EXPECT_NEAR(shooterObj->transform().position().x, 20 * (2340.0f / 1080) / (16.0f / 9), 1e-3f);
}

// With every slot filled, the battle's buttons and gauges keep apart, stay on the screen and
// leave the mage's figure clear, from 4:3 to 21:9.
struct Shape {
    // Becomes the suffix of the test's name, where GoogleTest accepts letters, digits and
    // underscores, hence "4x3" and not "4:3".
    const char* name;
    int w, h;
};

class BattleHudShape : public GameBootTest, public ::testing::WithParamInterface<Shape> {
protected:
    // The screen size has to be known when the base class is built. GetParam() is static, so it
    // can be called before either base exists.
    BattleHudShape() : GameBootTest(GetParam().w, GetParam().h) {}
};

TEST_P(BattleHudShape, FullSlotsKeepApartOnScreenAndOffTheMage) {
    const Shape c = GetParam();
    PlayerItems& items = PlayerManager::Items;
    for (const char* staff : {"venom", "flame"}) items.AddStaff(staff);
    for (const char* ball : {"phbl", "icbl"}) items.AddBall(ball);
    const char* skills[] = {"hsrf", "hitall", "heal", "fsab"};
    for (int i = 0; i < 4; ++i) items.AddSkill(i, skills[i]);
    ASSERT_TRUE(engine.LoadSceneNow("GameScene"));
    Run(0.5);

    const std::vector<std::string> names = {"SkillButton0", "SkillButton1", "SkillButton2", "SkillButton3",
                                            "Ball0",        "Ball1",        "Ball2",        "Staff0",
                                            "Staff1",       "Staff2",       "PauseButton",  "HealthGauge",
                                            "ChargeGauge",  "Score",        "BattleMoney"};
    std::vector<std::pair<std::string, Rect>> rects;
    for (const std::string& n : names) {
        GameObject* go = engine.FindObjectByName(n);
        // Ball and staff slots beyond the first show only for what is owned; the rest are always there.
        const bool optional = n == "Ball1" || n == "Ball2" || n == "Staff1" || n == "Staff2";
        if ((!go || !go->activeInHierarchy()) && optional) continue;
        // Has to stop the test, because the next line uses the object. The position check after it
        // only records a failure, so one run reports every element that leaves the screen.
        ASSERT_TRUE(go && go->activeInHierarchy()) << n;
        Rect r = go->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= c.w && r.y + r.h <= c.h)
            << n << " leaves the screen";
        rects.emplace_back(n, r);
    }
    auto overlap = [](const Rect& a, const Rect& b) {
        // The comparisons are strict, so rectangles that merely touch do not overlap: one that
        // ends at x = 100 and one that starts at 100 pass.
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    // Starting j after i takes each pair once and keeps an element from being compared with
    // itself.
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(overlap(rects[i].second, rects[j].second))
                << rects[i].first << " overlaps " << rects[j].first;
    // The mage from its feet to the top of its head, a unit and a half either side.
    const float x = engine.FindObjectByName("PlayerPlace")->transform().position().x;
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    Vec2 a = cam->WorldToScreenPoint({x - 1.5f, 0}), b = cam->WorldToScreenPoint({x + 1.5f, 6});
    // Built from the smaller coordinate and the absolute difference, so it holds whichever way
    // screen y runs. With 720 pixels for 30 units, the 3 by 6 unit figure is 72 by 144 pixels.
    Rect mage{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    for (const auto& [n, r] : rects) EXPECT_FALSE(overlap(mage, r)) << n << " covers the mage";
}

INSTANTIATE_TEST_SUITE_P(Screens, BattleHudShape,
                         ::testing::Values(Shape{"4x3", 1024, 768}, Shape{"16x9", 1280, 720},
                                           Shape{"21x9", 1680, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::test
