// The built-in player's round trip: battle, death, results, menu, battle.
#include "app/Autoplay.h"

#include "game/combat/PlayerMageController.h"
#include "game/scenes/BattleProbe.h"
#include "game/scenes/BattleTally.h"
#include "tests/support/GameBoot.h"

namespace qm::test {
namespace {

class AutoplayTest : public GameBootTest {};

TEST_F(AutoplayTest, GoesFromADeathThroughTheResultsAndTheMenuIntoTheNextBattle) {
    ASSERT_TRUE(engine.LoadSceneNow(game::FirstScene()));
    game::EnsureBattleProbe();
    app::Autoplay& player = app::StartAutoplay(3);
    // The player only has to find its way; each RunUntil below waits for the next scene within a
    // limit, and a missed step ends the test there.
    player.menuChance = 1;  // this trip leaves for the menu

    ASSERT_TRUE(RunUntil([&] { return InScene("GameScene"); }, 10)) << "the player never pressed Play";
    Run(8);
    EXPECT_GT(player.shotsReleased, 0);
    auto* mage = engine.FindObjectOfType<PlayerMageController>();
    ASSERT_TRUE(mage);
    // Ten times the mage's present health, so one blow is surely enough. It goes through damage
    // booking, so the battle itself brings on the death and the results.
    mage->BookDamage(mage->Health * 10, DamageType::PHYSICAL);

    ASSERT_TRUE(RunUntil([&] { return InScene("MainScene"); }, 60)) << "the player never left the results";
    // Copied before the next battle starts, because the tally goes on counting across battles.
    int coins = game::BattleTally::instance->coinsEarned;
    ASSERT_TRUE(RunUntil([&] { return InScene("GameScene"); }, 20)) << "the player never played again";
    Run(3);

    game::BattleTally& tally = *game::BattleTally::instance;
    EXPECT_EQ(tally.battles, 2);
    EXPECT_EQ(tally.deaths, 1);
    EXPECT_EQ(tally.continues, 0);
    EXPECT_EQ(player.exitsToMenu, 1);
    EXPECT_EQ(StatisticsManager::DeathsTotal, 1);
    // The money in memory must match the stored value, so the earnings were saved and not only
    // counted.
    EXPECT_EQ(PlayerManager::Items.Money(), Data_LoaderController::GetInt("Money"));
    // Only a lower bound: the coins were read before the second battle.
    EXPECT_GE(PlayerManager::Items.Money(), coins);
    EXPECT_TRUE(Data_LoaderController::HasKey("Statistics"));
    std::string json = tally.Json();
    EXPECT_NE(json.find("\"battles\":2"), std::string::npos) << json;
    EXPECT_NE(json.find("\"kills_at_death\":["), std::string::npos) << json;
}

}  // namespace
}  // namespace qm::test
