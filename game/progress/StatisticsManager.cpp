/*
 * Counts what happens in a battle and carries it into the saved totals. Game events raise the
 * static battle counters, and each death folds what is new into the totals and saves them. Coins
 * take a second path: they are mirrored in the store as they come in and reach Money through
 * ClearLastLevelData or, if the battle never got that far, through the next Init. Views read the
 * static fields, either when onChanged fires or every frame.
 */
#include "game/progress/StatisticsManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/JsonRecord.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/player/PlayerManager.h"

namespace qm {

// A new total must be added here and also in Init, CalculateStatistic and ResetStatics, or it will
// not survive a restart correctly.
QM_JSON_RECORD(SaveStatistics, Score, BestScore, CoinsCollectedTotal, BallShootedTotal, BallHittedTotal,
               EnemyKilledTotal, DeathsTotal, HeadshotsTotal, HeadshotsComboTotal)

Ref<StatisticsManager> StatisticsManager::instance;
Signal<> StatisticsManager::onChanged;
Signal<int> StatisticsManager::onCoinsCredited;
float StatisticsManager::BallShootedLastLevel = 0;
float StatisticsManager::BallHittedLastLevel = 0;
int StatisticsManager::EnemyKilledLastLevel = 0;
int StatisticsManager::HeadshotsLastLevel = 0;
int StatisticsManager::HeadshotsComboLastLevel = 0;
int StatisticsManager::CoinsCollectedLastLevel = 0;
// The headshot run under way; HeadshotsComboLastLevel keeps the longest one.
int StatisticsManager::_headshotsComboLastLevelTemp = 0;
int StatisticsManager::Score = 0;
int StatisticsManager::BestScore = 0;
int StatisticsManager::CoinsCollectedTotal = 0;
float StatisticsManager::BallShootedTotal = 0;
float StatisticsManager::BallHittedTotal = 0;
int StatisticsManager::EnemyKilledTotal = 0;
int StatisticsManager::DeathsTotal = 0;
int StatisticsManager::HeadshotsTotal = 0;
int StatisticsManager::HeadshotsComboTotal = 0;

namespace {
// What the battle had already given to the totals at its last fold. A continue keeps the
// battle's counters, so the next death folds only what came after.
struct Folded {
    float shots = 0, hits = 0;
    int kills = 0, coins = 0;
};
Folded g_folded;
}  // namespace

void SaveStatistics::Save() const { Data_LoaderController::SetString(kStoreKey, ToJson(*this)); }

// Parses into a separate record, so a missing or unreadable save returns this object's own values
// and never a half-filled mix.
SaveStatistics SaveStatistics::Load() const {
    if (!Data_LoaderController::HasKey(kStoreKey)) return *this;
    SaveStatistics loaded;
    if (!FromJson(Data_LoaderController::GetString(kStoreKey), loaded, kStoreKey)) return *this;
    return loaded;
}

void StatisticsManager::Init() {
    instance = this;
    EventManager::StartListening(Events::PlayerBallLaunched, this, &StatisticsManager::OnShot);
    EventManager::StartListening(Events::EnemyHitted, this, &StatisticsManager::OnHit);
    EventManager::StartListening(Events::EnemyHeadshot, this, &StatisticsManager::OnHeadshot);
    EventManager::StartListening(Events::EnemyDie, this, &StatisticsManager::OnKill);
    EventManager::StartListening(Events::PlayerDead, this, &StatisticsManager::OnPlayerDead);
    const SaveStatistics& s = globalStats();
    Score = s.Score;
    BestScore = s.BestScore;
    CoinsCollectedTotal = s.CoinsCollectedTotal;
    BallShootedTotal = s.BallShootedTotal;
    BallHittedTotal = s.BallHittedTotal;
    EnemyKilledTotal = s.EnemyKilledTotal;
    DeathsTotal = s.DeathsTotal;
    HeadshotsTotal = s.HeadshotsTotal;
    HeadshotsComboTotal = s.HeadshotsComboTotal;
    // Must run before the battle has coins of its own: it pays out the stored coins but leaves the
    // counter alone, so ClearLastLevelData would pay them again.
    CreditUnfinishedBattle();
    onChanged();
}

// Reads the store on the first call only; later calls share the cached record, which
// CalculateStatistic changes in place.
SaveStatistics& StatisticsManager::globalStats() {
    if (!loaded_) {
        loaded_ = true;
        globalStats_ = SaveStatistics{}.Load();
    }
    return globalStats_;
}

void StatisticsManager::OnShot() { BallShootedLastLevel += 1; }

void StatisticsManager::OnHit() {
    BallHittedLastLevel += 1;
    // The headshot report follows the hit report, so the run is judged a moment later.
    ExtensionMethods::InvokeWithTimeScale(this, 0.01f, [this] { CheckHeadshotRun(); });
}

// Uses up the headshot flag once per hit. Two headshots, a body hit and a headshot take the run
// through 1, 2, 0, 1 and leave the best at 2.
void StatisticsManager::CheckHeadshotRun() {
    if (_isHeadshot) {
        _isHeadshot = false;
        ++_headshotsComboLastLevelTemp;
        // A single headshot is no combo, so the best stays 0 until a run reaches 2.
        if (_headshotsComboLastLevelTemp > 1 && _headshotsComboLastLevelTemp > HeadshotsComboLastLevel)
            HeadshotsComboLastLevel = _headshotsComboLastLevelTemp;
    } else {
        _headshotsComboLastLevelTemp = 0;
    }
}

void StatisticsManager::OnHeadshot() {
    _isHeadshot = true;
    HeadshotsLastLevel += 1;
    // A headshot that also kills earns two coins, this one and the one from OnKill.
    AddBattleCoins(1);
    onChanged();
}

void StatisticsManager::OnKill() {
    EnemyKilledLastLevel += 1;
    AddBattleCoins(1);
    onChanged();
}

void StatisticsManager::OnPlayerDead() { CalculateStatistic(); }

void StatisticsManager::CalculateStatistic() {
    DeathsTotal += 1;
    BallShootedTotal += BallShootedLastLevel - g_folded.shots;
    BallHittedTotal += BallHittedLastLevel - g_folded.hits;
    // With 10 kills at the first death and 14 at the one after a continue, the second fold adds 4.
    int newKills = EnemyKilledLastLevel - g_folded.kills;
    EnemyKilledTotal += newKills;
    Score += newKills;
    // A best score is the whole battle's, continues included; a tie is not a new best.
    if (BestScore < EnemyKilledLastLevel) BestScore = EnemyKilledLastLevel;
    // The floor at 0 keeps the lifetime sum from shrinking.
    CoinsCollectedTotal += std::max(0, CoinsCollectedLastLevel - g_folded.coins);
    // Despite their names, these two totals are records of one battle: 12 headshots followed by a
    // battle of 9 leave 12.
    HeadshotsTotal = std::max(HeadshotsTotal, HeadshotsLastLevel);
    HeadshotsComboTotal = std::max(HeadshotsComboTotal, HeadshotsComboLastLevel);
    // Taken after the differences above; any earlier and they would all be zero.
    g_folded = {BallShootedLastLevel, BallHittedLastLevel, EnemyKilledLastLevel, CoinsCollectedLastLevel};

    SaveStatistics& s = globalStats();
    s.Score = Score;
    s.BestScore = BestScore;
    s.CoinsCollectedTotal = CoinsCollectedTotal;
    s.BallShootedTotal = BallShootedTotal;
    s.BallHittedTotal = BallHittedTotal;
    s.EnemyKilledTotal = EnemyKilledTotal;
    s.DeathsTotal = DeathsTotal;
    s.HeadshotsTotal = HeadshotsTotal;
    s.HeadshotsComboTotal = HeadshotsComboTotal;
    s.Save();
    onChanged();
}

// Does not raise onChanged; the callers do so once their own counters are up to date.
void StatisticsManager::AddBattleCoins(int n) {
    CoinsCollectedLastLevel += n;
    StoreBattleCoins();
}

void StatisticsManager::SetBattleCoins(int coins) {
    // Coins the window grants or takes were not collected: the next fold must not count them.
    g_folded.coins += coins - CoinsCollectedLastLevel;
    // Assigned after the shift above, which needs the old count. With 12 coins already folded, a
    // grant to 32 moves the folded mark to 32 as well, and 3 coins earned later fold as 3.
    CoinsCollectedLastLevel = coins;
    StoreBattleCoins();
    onChanged();
}

// Keeps a stored copy of the battle's coins, which CreditUnfinishedBattle pays out if the program
// ends before the battle is closed.
void StatisticsManager::StoreBattleCoins() {
    // Kills and headshots of one frame share one write, made before the frame ends.
    if (Data_LoaderController::GetInt(kBattleCoinsKey) != CoinsCollectedLastLevel)
        Data_LoaderController::SetIntSoon(kBattleCoinsKey, CoinsCollectedLastLevel);
}

// With 7 coins stored and 100 in Money, the next start gives 107. The lifetime total is not
// touched, as it grows only at a death.
void StatisticsManager::CreditUnfinishedBattle() {
    int coins = Data_LoaderController::GetInt(kBattleCoinsKey);
    if (coins <= 0) return;
    Log::Info("Credited {} coins of a battle left unfinished", coins);
    // Cleared in memory first: the Money save below commits both in one write.
    Data_LoaderController::integersDict.Set(kBattleCoinsKey, 0);
    PlayerManager::Items.SetMoney(PlayerManager::Items.Money() + coins);
    onCoinsCredited(coins);
}

// Closes a battle for good: pays its coins into Money and zeroes its counters. A continue must not
// pass through here, since it relies on those counters.
void StatisticsManager::ClearLastLevelData() {
    int coins = CoinsCollectedLastLevel;
    BallShootedLastLevel = 0;
    BallHittedLastLevel = 0;
    EnemyKilledLastLevel = 0;
    HeadshotsLastLevel = 0;
    HeadshotsComboLastLevel = 0;
    CoinsCollectedLastLevel = 0;
    _headshotsComboLastLevelTemp = 0;
    // Has to go with the counters: a mark left at 14 kills would turn 3 kills in the next battle
    // into -11.
    g_folded = {};
    bool keptCoins = Data_LoaderController::GetInt(kBattleCoinsKey) != 0;
    // Cleared in memory first, so that the Money save commits both in one write.
    if (keptCoins) Data_LoaderController::integersDict.Set(kBattleCoinsKey, 0);
    // A payout saves the cleared key together with Money; without one, the branch below has to
    // save it by itself.
    if (coins != 0) {
        PlayerManager::Items.SetMoney(PlayerManager::Items.Money() + coins);
        // Sent after Money has changed, so listeners find the new balance.
        onCoinsCredited(coins);
    } else if (keptCoins)
        (void)Data_LoaderController::SaveData();
}

float StatisticsManager::Accuracy(float hits, float shots) {
    // Written as a negation so that NaN gives 0 too. The result has no upper cap: 3 hits from 2
    // shots give 150.
    if (!(shots > 0)) return 0;
    // nearbyint rounds half to even in the default rounding mode: 12.5 gives 12, 37.5 gives 38.
    return static_cast<float>(std::nearbyint(static_cast<double>(hits) / shots * 100.0));
}

float StatisticsManager::AccuracyTotal() { return Accuracy(BallHittedTotal, BallShootedTotal); }
float StatisticsManager::AccuracyLastLevel() { return Accuracy(BallHittedLastLevel, BallShootedLastLevel); }

// Clears memory only and leaves the store as it is. Views connected before this must connect again
// to hear of changes.
void StatisticsManager::ResetStatics() {
    instance = nullptr;
    onChanged.DisconnectAll();
    onCoinsCredited.DisconnectAll();
    BallShootedLastLevel = BallHittedLastLevel = 0;
    EnemyKilledLastLevel = HeadshotsLastLevel = HeadshotsComboLastLevel = 0;
    CoinsCollectedLastLevel = _headshotsComboLastLevelTemp = 0;
    Score = BestScore = CoinsCollectedTotal = 0;
    BallShootedTotal = BallHittedTotal = 0;
    EnemyKilledTotal = DeathsTotal = HeadshotsTotal = HeadshotsComboTotal = 0;
    g_folded = {};
}

void PointsCounter::OnEnable() {
    label_ = gameObject()->GetComponent<Text>();
    // Shown at once, because the signal fires only on the next change.
    Show();
    // The handler holds a bare pointer to this counter, so OnDisable must disconnect it before the
    // counter goes away.
    hook_ = StatisticsManager::onChanged.Connect([this] { Show(); });
}

void PointsCounter::OnDisable() {
    StatisticsManager::onChanged.Disconnect(hook_);
    hook_ = 0;
}

void PointsCounter::Show() {
    if (label_) label_->SetText(std::to_string(StatisticsManager::EnemyKilledLastLevel));
}

std::string FillPlaceholder(std::string text, std::string_view value) {
    static constexpr std::string_view kSlot = "{0}";
    // The search resumes behind the inserted value, so a value that itself contains the slot
    // cannot cause an endless loop. Text without a slot comes back unchanged.
    for (size_t at = text.find(kSlot); at != std::string::npos; at = text.find(kSlot, at + value.size()))
        text.replace(at, kSlot.size(), value);
    return text;
}

// Gives the shortest text that reads back as the same float, where std::to_string would always
// print six decimals.
std::string GeneralNumber(float v) { return fmt::format("{}", v); }

void StatisticsUIController::Update() {
    using S = StatisticsManager;
    // The caption is the scene's template; once filled, later frames find no slot and keep it.
    if (BestScore) BestScore->SetText(FillPlaceholder(BestScore->text, std::to_string(S::BestScore)));
    if (Headshots) Headshots->SetText(std::to_string(S::HeadshotsTotal));
    if (HeadshotsCombo) HeadshotsCombo->SetText(std::to_string(S::HeadshotsComboTotal));
    if (Shoots) Shoots->SetText(GeneralNumber(S::BallShootedTotal));
    if (Hits) Hits->SetText(GeneralNumber(S::BallHittedTotal));
    if (Accuracy) Accuracy->SetText(GeneralNumber(S::AccuracyTotal()) + "%");
    if (Kills) Kills->SetText(std::to_string(S::EnemyKilledTotal));
    if (Deaths) Deaths->SetText(std::to_string(S::DeathsTotal));
    // Coins collected over all battles, not the balance the player can spend.
    if (Money) Money->SetText(std::to_string(S::CoinsCollectedTotal));
}

}  // namespace qm
