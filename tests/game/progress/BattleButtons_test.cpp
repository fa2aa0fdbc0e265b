// Pause, resume, restart and exit in a real battle scene, through its buttons and the back key.
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTestDriver.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "tests/support/GameBoot.h"

namespace qm::test {
namespace {

using S = StatisticsManager;

// Each test starts inside a loaded GameScene that has already run for a second. That load is the
// first one counted, which is why a restart or a continue is recognised by Loads("GameScene")
// reaching 2.
class BattleButtonsTest : public GameBootTest {
protected:
    void SetUp() override {
        GameBootTest::SetUp();
        ASSERT_TRUE(engine.LoadSceneNow("GameScene"));
        Run(1);
    }
    bool Paused() const { return engine.timeScale() == 0; }
    bool PanelShown() {
        // Looked up by name on each call, because a restart replaces the scene and its panel; a
        // missing panel counts as not shown.
        GameObject* p = engine.FindObjectByName("PausePanel");
        return p && p->activeInHierarchy();
    }
    UiTestDriver ui{engine};
};

TEST_F(BattleButtonsTest, PauseStopsTheBattleAndTheBackKeyTogglesIt) {
    ASSERT_TRUE(ui.Tap("PauseButton"));
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(PanelShown());
    // Taken after the pause has begun, so a battle clock that moves at all during the next Run
    // breaks the exact comparison.
    double t = engine.time();
    Run(1);
    EXPECT_DOUBLE_EQ(engine.time(), t) << "battle time ran while paused";

    game::OnBackKey();
    EXPECT_FALSE(Paused());
    EXPECT_FALSE(PanelShown());
    // The same key works both ways: the call above resumed, this one pauses again, which gives
    // ResumeButton a pause to end.
    game::OnBackKey();
    EXPECT_TRUE(Paused());
    ASSERT_TRUE(ui.Tap("ResumeButton"));
    EXPECT_FALSE(Paused());
    Run(0.5);
    EXPECT_GT(engine.time(), t);
}

TEST_F(BattleButtonsTest, RestartFromPauseLoadsAFreshBattleAndCreditsTheCoins) {
    int money = PlayerManager::Items.Money();
    EventManager::SendEvent(Events::EnemyDie);
    EventManager::SendEvent(Events::EnemyDie);
    EventManager::SendEvent(Events::EnemyHeadshot);
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("RestartButton"));
    // The load waits on engine time: restarting from the pause must unpause first.
    ASSERT_TRUE(RunUntil([&] { return Loads("GameScene") == 2; }, 3));
    EXPECT_FALSE(Paused());
    // Two kills and one headshot earn a coin each, so the restart pays in 3.
    EXPECT_EQ(PlayerManager::Items.Money(), money + 3);
    EXPECT_EQ(S::EnemyKilledLastLevel, 0);
    Run(0.5);
    EXPECT_FALSE(PanelShown());
}

TEST_F(BattleButtonsTest, MenuFromPauseReturnsToTheMenuWithTheCoinsSaved) {
    EventManager::SendEvent(Events::EnemyDie);
    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_TRUE(ui.Tap("MenuButton"));
    ASSERT_TRUE(RunUntil([&] { return InScene("MainScene"); }, 3));
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Data_LoaderController::GetInt("Money"), PlayerManager::Items.Money());
    // Once paid into Money the battle coins must be zero in the store too, or the next start would
    // credit them a second time.
    EXPECT_EQ(Data_LoaderController::GetInt(S::kBattleCoinsKey), 0);
}

TEST_F(BattleButtonsTest, DeathOpensTheResultsAndAContinueKeepsScoreAndDifficulty) {
    // Twelve kills without a headshot make 12 battle coins, enough for the paid continue, which
    // needs at least 10.
    for (int i = 0; i < 12; ++i) EventManager::SendEvent(Events::EnemyDie);
    Run(0.1);
    CharacterEnemy::difficulty = 0.5f;  // as after fifty spawns
    auto* mage = engine.FindObjectOfType<PlayerMageController>();
    ASSERT_TRUE(mage);
    mage->BookDamage(mage->Health * 10, DamageType::PHYSICAL);
    ASSERT_TRUE(RunUntil([&] { return game::BattleSession::instance->resultsShown(); }, 4));
    GameObject* killed = engine.FindObjectByName("KillsValue");
    ASSERT_TRUE(killed);
    EXPECT_EQ(killed->GetComponent<Text>()->text, "12");
    EXPECT_EQ(S::DeathsTotal, 1);
    // 12 battle coins: a paid continue for 20, shown but not payable without money.
    GameObject* price = engine.FindObjectByName("PaidContinueButton");
    ASSERT_TRUE(price);
    EXPECT_EQ(price->GetComponentInChildren<Text>()->text, "-20");
    EXPECT_FALSE(ui.IsTappable(engine.FindObjectByName("PauseButton")));

    PlayerManager::Items.SetMoney(50);
    Run(0.1);
    ASSERT_TRUE(ui.Tap("PaidContinueButton"));
    ASSERT_TRUE(RunUntil([&] { return Loads("GameScene") == 2; }, 3));
    Run(0.5);
    EXPECT_EQ(S::EnemyKilledLastLevel, 12);
    // The price of 20 takes the 12 battle coins first and the other 8 from money: 50 - 8 = 42.
    EXPECT_EQ(PlayerManager::Items.Money(), 42);
    // A lower bound only, since the new battle has already run and may have raised the value.
    EXPECT_GE(CharacterEnemy::difficulty, 0.5f) << "a continue started the difficulty afresh";
    EXPECT_FALSE(engine.FindObjectByName("PaidContinueButton")) << "no second paid continue in a row";
    GameObject* score = engine.FindObjectByName("Score");
    ASSERT_TRUE(score);
    EXPECT_EQ(score->GetComponent<Text>()->text, "12");
}

}  // namespace
}  // namespace qm::test
