#pragma once
// Counts what happens in a battle and folds each battle into lifetime totals when
// the mage dies. The battle's kill count is its score.
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "game/core/Manager.h"

namespace qm {

class Text;

/// The lifetime totals as stored under "Statistics".
struct SaveStatistics {
    static constexpr std::string_view kStoreKey = "Statistics";
    int Score = 0;
    int BestScore = 0;
    int CoinsCollectedTotal = 0;
    float BallShootedTotal = 0;
    float BallHittedTotal = 0;
    int EnemyKilledTotal = 0;
    int DeathsTotal = 0;
    int HeadshotsTotal = 0;
    int HeadshotsComboTotal = 0;

    /// Writes the record under "Statistics".
    void Save() const;
    /// The stored record when there is one, else this one.
    [[nodiscard]] SaveStatistics Load() const;
};

class StatisticsManager : public Manager {
public:
    QM_COMPONENT(StatisticsManager)
    /// Where the coins of a battle in progress wait until the battle is left, so closing
    /// the game mid-battle does not lose them.
    static constexpr std::string_view kBattleCoinsKey = "BattleCoins";

    static Ref<StatisticsManager> instance;
    /// Raised when a counter that is shown changes.
    static Signal<> onChanged;

    // The battle's counters (zeroed by ClearLastLevelData, never stored).
    static float BallShootedLastLevel;
    static float BallHittedLastLevel;
    static int EnemyKilledLastLevel;
    static int HeadshotsLastLevel;
    static int HeadshotsComboLastLevel;
    static int CoinsCollectedLastLevel;
    static int _headshotsComboLastLevelTemp;

    // Lifetime totals.
    static int Score;
    static int BestScore;
    static int CoinsCollectedTotal;
    static float BallShootedTotal;
    static float BallHittedTotal;
    static int EnemyKilledTotal;
    static int DeathsTotal;
    static int HeadshotsTotal;
    static int HeadshotsComboTotal;

    bool _isHeadshot = false;

    void Init() override;
    /// The stored totals, read on first use.
    SaveStatistics& globalStats();
    /// Folds into the totals what the battle added since the last fold (the death before a
    /// continue), stores them and raises onChanged.
    void CalculateStatistic();
    /// Credits the battle's coins to Money and zeroes the battle's counters.
    static void ClearLastLevelData();
    /// Sets the battle's coins from the results window (a video reward or a paid continue):
    /// a change of what is held, not coins collected in battle.
    static void SetBattleCoins(int coins);
    static void ForceRefresh() { onChanged(); }
    void InvokeOnChanged() { onChanged(); }

    /// Hits per shot in percent, rounded half to even; 0 before the first shot.
    static float AccuracyTotal();
    static float AccuracyLastLevel();
    static float Accuracy(float hits, float shots);

    /// Clears every class-wide value, as at process start.
    static void ResetStatics();

private:
    void OnShot();
    void OnHit();
    void OnHeadshot();
    void OnKill();
    void OnPlayerDead();
    void CheckHeadshotRun();
    static void AddBattleCoins(int n);
    static void StoreBattleCoins();
    static void CreditUnfinishedBattle();

    bool loaded_ = false;
    SaveStatistics globalStats_;
};

/// The battle's score label: shows the kill count and follows onChanged.
class PointsCounter : public Component {
public:
    QM_COMPONENT(PointsCounter)
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show();
    Ref<Text> label_;
    int hook_ = 0;
};

/// The lifetime statistics screen: rewrites its labels every frame while shown.
class StatisticsUIController : public Component {
public:
    QM_COMPONENT(StatisticsUIController)
    Ref<Text> BestScore, Headshots, HeadshotsCombo, Shoots, Hits, Accuracy, Kills, Deaths, Money;
    void Update() override;
};

/// `text` with every "{0}" replaced by `value`; anything else, stray braces included, kept as it is.
std::string FillPlaceholder(std::string text, std::string_view value);
/// A float counter as the statistics show it ("12", "12.5").
std::string GeneralNumber(float v);

}  // namespace qm
