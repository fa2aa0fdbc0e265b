// Battle counters, the lifetime fold, coins and the score labels.
#include "engine/ui/Graphic.h"
#include "tests/game/progress/ProgressFixture.h"

namespace qm::test {
namespace {

using S = StatisticsManager;

TEST_F(ProgressTest, HeadshotRunsCountOnlyConsecutiveHeadHits) {
    struct Case {
        const char* hits;  // h = head, b = body
        int combo, headshots;
    };
    // The longest run wins, so "hhbhhh" gives 3, not 2 or 5. A lone head hit is no run, hence 0
    // for "h" and "bhb".
    const Case cases[] = {
        {"hhbhhh", 3, 5}, {"h", 0, 1}, {"bhb", 0, 1}, {"hh", 2, 2}, {"hhbhh", 2, 4},
    };
    for (const Case& c : cases) {
        S::ClearLastLevelData();
        for (const char* p = c.hits; *p; ++p) {
            // A head hit sends two events in the same frame, the hit first and then the headshot.
            // The two frames afterwards keep it apart from the next hit.
            EventManager::SendEvent(Events::EnemyHitted);
            if (*p == 'h') EventManager::SendEvent(Events::EnemyHeadshot);
            Frames(2);
        }
        EXPECT_EQ(S::HeadshotsComboLastLevel, c.combo) << c.hits;
        EXPECT_EQ(S::HeadshotsLastLevel, c.headshots) << c.hits;
        EXPECT_EQ(S::BallHittedLastLevel, static_cast<float>(std::string(c.hits).size())) << c.hits;
    }
}

TEST(AccuracyTest, RoundsHalfToEvenAndIsNotCapped) {
    struct Case {
        float hits, shots, percent;
    };
    // The exact halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and
    // gives 38. No shots gives 0 instead of a division by zero, and 12 of 8 stays 150.
    const Case cases[] = {{1, 8, 12}, {3, 8, 38}, {2, 3, 67}, {0, 0, 0}, {5, 0, 0}, {12, 8, 150}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(S::Accuracy(c.hits, c.shots), c.percent) << c.hits << "/" << c.shots;
}

TEST_F(ProgressTest, ADeathFoldsTheBattleAndAContinueFoldsOnlyWhatCameAfter) {
    Send(Events::PlayerBallLaunched, 10);
    Send(Events::EnemyHitted, 6);
    Send(Events::EnemyDie, 5);
    Send(Events::EnemyHeadshot, 2);
    Send(Events::PlayerDead);
    EXPECT_EQ(S::DeathsTotal, 1);
    EXPECT_EQ(S::EnemyKilledTotal, 5);
    EXPECT_EQ(S::Score, 5);
    EXPECT_EQ(S::BestScore, 5);
    EXPECT_EQ(S::CoinsCollectedTotal, 7);
    // The per-battle counters stay for the results window.
    EXPECT_EQ(S::EnemyKilledLastLevel, 5);
    EXPECT_EQ(S::CoinsCollectedLastLevel, 7);

    // A paid continue of 5 coins, then three more kills and a second death.
    S::SetBattleCoins(S::CoinsCollectedLastLevel - 5);
    Send(Events::PlayerBallLaunched, 4);
    Send(Events::EnemyHitted, 3);
    Send(Events::EnemyDie, 3);
    Send(Events::PlayerDead);
    EXPECT_EQ(S::DeathsTotal, 2);
    // The battle counter runs on from 5 to 8 across the continue. Only the 3 new kills are folded
    // in; adding the whole counter again would give 13.
    EXPECT_EQ(S::EnemyKilledTotal, 8);
    EXPECT_EQ(S::Score, 8);
    EXPECT_EQ(S::BestScore, 8) << "the best score is the whole battle's";
    EXPECT_FLOAT_EQ(S::BallShootedTotal, 14);
    EXPECT_FLOAT_EQ(S::BallHittedTotal, 9);
    // 7 coins from the first fold and 3 from the second. The balance itself is 2 + 3 = 5, so the
    // total cannot be taken from it.
    EXPECT_EQ(S::CoinsCollectedTotal, 10);
    EXPECT_EQ(S::HeadshotsTotal, 2);

    // What was stored is what is shown.
    SaveStatistics stored = SaveStatistics{}.Load();
    EXPECT_EQ(stored.EnemyKilledTotal, 8);
    EXPECT_EQ(stored.DeathsTotal, 2);
    EXPECT_FLOAT_EQ(stored.BallShootedTotal, 14);

    // After leaving, a new battle folds in full again.
    S::ClearLastLevelData();
    Send(Events::EnemyDie, 2);
    Send(Events::PlayerDead);
    EXPECT_EQ(S::EnemyKilledTotal, 10);
    // The new battle scored only 2, so the best of 8 stands while the kill total grows to 10.
    EXPECT_EQ(S::BestScore, 8);
}

TEST_F(ProgressTest, HeadshotTotalsAreTheBestBattleNotASum) {
    // The best battle comes in the middle, so neither the last value, 2, nor the sum, 15, could
    // pass for the expected 9.
    for (int headshots : {4, 9, 2}) {
        S::ClearLastLevelData();
        Send(Events::EnemyHeadshot, headshots);
        Send(Events::PlayerDead);
    }
    EXPECT_EQ(S::HeadshotsTotal, 9);
    EXPECT_EQ(S::DeathsTotal, 3);
}

TEST_F(ProgressTest, LeavingABattleCreditsItsCoinsOnce) {
    PlayerManager::Items.SetMoney(100);
    Send(Events::EnemyDie, 12);
    Send(Events::EnemyHeadshot, 5);
    EXPECT_EQ(S::CoinsCollectedLastLevel, 17);
    Send(Events::PlayerDead);
    S::ClearLastLevelData();
    EXPECT_EQ(PlayerManager::Items.Money(), 117);
    EXPECT_EQ(S::CoinsCollectedLastLevel, 0);
    EXPECT_EQ(S::EnemyKilledLastLevel, 0);
    // The first call paid 17 coins and zeroed them, so repeating it has nothing left to pay.
    S::ClearLastLevelData();
    EXPECT_EQ(PlayerManager::Items.Money(), 117);
}

TEST_F(ProgressTest, CoinsOfABattleClosedMidwayAreCreditedAtTheNextStart) {
    PlayerManager::Items.SetMoney(50);
    Send(Events::EnemyDie, 4);
    Send(Events::EnemyHeadshot, 2);
    // Neither a death nor a clear came first, so the 4 + 2 coins can only reach the new manager
    // through the store. Its Init pays them in: 50 + 6 = 56.
    Restart();  // closed in battle
    EXPECT_EQ(PlayerManager::Items.Money(), 56);
    EXPECT_TRUE(Log::CapturedContains("Credited 6 coins"));
    Restart();  // and only once
    EXPECT_EQ(PlayerManager::Items.Money(), 56);
    // Coins already credited by leaving the battle are not credited again.
    Send(Events::EnemyDie, 3);
    S::ClearLastLevelData();
    Restart();
    EXPECT_EQ(PlayerManager::Items.Money(), 59);
}

// Sends events from inside a frame, as the battle does.
struct SendsInUpdate : Component {
    QM_COMPONENT(SendsInUpdate)
    std::vector<std::string_view> events;
    // Unlike Send, which raises the event before the frame starts, this raises it during the
    // frame. The list is cleared so that each batch goes out once.
    void Update() override {
        for (std::string_view e : events) EventManager::SendEvent(e);
        events.clear();
    }
};

TEST_F(ProgressTest, WhatAFramesKillsAndHeadshotsCreditIsOnDiskWhenTheFrameEnds) {
    auto* sender = engine.persistentScene().CreateObject("Sender")->AddComponent<SendsInUpdate>();
    // Reads the folder through a second store, so the check sees what was written and not what the
    // running game holds in memory. An unreadable store gives an empty text, in which the search
    // fails.
    auto onDisk = [&] {
        PrefsReadResult r = PreferenceStore::OpenForReading(dir);
        return r.store ? r.store->GetString(Data_LoaderController::kSaveKey) : std::string();
    };
    // Each round earns 3 coins from two kills and a headshot, and the battle is not cleared
    // between rounds, so the stored amount goes from 3 to 6.
    for (int coins : {3, 6}) {
        sender->events = {Events::EnemyDie, Events::EnemyHeadshot, Events::EnemyDie};
        engine.Frame();
        EXPECT_NE(onDisk().find("BattleCoins&" + std::to_string(coins)), std::string::npos) << onDisk();
    }
    Restart();  // closed right after that frame
    EXPECT_TRUE(Log::CapturedContains("Credited 6 coins"));
}

TEST_F(ProgressTest, TotalsSurviveARestartAndAnOlderRecordLoadsWithZeros) {
    Send(Events::EnemyDie, 3);
    Send(Events::PlayerDead);
    Restart();
    EXPECT_EQ(S::EnemyKilledTotal, 3);
    EXPECT_EQ(S::DeathsTotal, 1);
    EXPECT_EQ(S::BestScore, 3);

    // Replaces the stored record with one that lacks most fields. After the restart those must
    // read 0 and not the 3 kills of the earlier run.
    ASSERT_TRUE(Data_LoaderController::SetString("Statistics", R"({"Score":7,"DeathsTotal":2})"));
    Restart();
    EXPECT_EQ(S::Score, 7);
    EXPECT_EQ(S::DeathsTotal, 2);
    EXPECT_EQ(S::EnemyKilledTotal, 0);
    EXPECT_EQ(S::BestScore, 0);
}

TEST_F(ProgressTest, TheScoreLabelFollowsKillsAndTheCaptionIsNeverAFormat) {
    GameObject* go = engine.CreateObject("Points");
    auto* label = go->AddComponent<Text>("");
    go->AddComponent<PointsCounter>();
    engine.Frame();
    EXPECT_EQ(label->text, "0");
    Send(Events::EnemyDie, 2);
    EXPECT_EQ(label->text, "2");
    go->SetActive(false);
    // A third kill while the label is inactive must leave its text alone.
    Send(Events::EnemyDie);
    EXPECT_EQ(label->text, "2");

    S::BestScore = 42;
    GameObject* screen = engine.CreateObject("Statistics");
    auto* ui = screen->AddComponent<StatisticsUIController>();
    // Only {0} is a placeholder. The other braces are ordinary text that a real format call would
    // reject, and they must come through unchanged.
    auto* best = screen->AddComponent<Text>("Best {0} {oops} {");
    auto* accuracy = engine.CreateObject("Acc")->AddComponent<Text>("");
    ui->BestScore = best;
    ui->Accuracy = accuracy;
    Frames(2);
    EXPECT_EQ(best->text, "Best 42 {oops} {");
    EXPECT_EQ(accuracy->text, "0%");
    S::BestScore = 43;
    engine.Frame();
    EXPECT_EQ(best->text, "Best 42 {oops} {") << "once filled, the caption stays";
}

}  // namespace
}  // namespace qm::test
