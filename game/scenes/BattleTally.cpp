/*
 * Keeps totals across the battles of a run and writes them as a JSON fragment. Scene loads decide
 * whether a battle is new, continued or left, while bus events add kills and deaths and a
 * statistics signal adds coins. Bus listeners are renewed on each scene load, but the scene and
 * coin connections last until the component is destroyed.
 */
#include "game/scenes/BattleTally.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/progress/GameOver.h"
#include "game/progress/StatisticsManager.h"

namespace qm::game {

Ref<BattleTally> BattleTally::instance;

namespace {
std::string JsonMap(const std::map<std::string, int>& m) {
    std::string s = "{";
    // A size above 1 means an entry already follows the brace, so a comma is due. Keys are written
    // unescaped and must already be clean, as KindOf makes them.
    for (const auto& [k, v] : m) s += fmt::format("{}\"{}\":{}", s.size() > 1 ? "," : "", k, v);
    return s + "}";
}
}  // namespace

// "Archer 2(Clone)" loses the marker and all after it, then the trailing digit and space, and ends
// as "Archer". A name made only of digits and spaces ends as "unnamed".
std::string BattleTally::KindOf(const std::string& objectName) {
    std::string k = objectName;
    if (auto at = k.find("(Clone)"); at != std::string::npos) k.erase(at);
    while (!k.empty() && (std::isdigit(static_cast<unsigned char>(k.back())) || k.back() == ' '))
        k.pop_back();
    // Kept safe for the JSON line.
    for (char& c : k)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return k.empty() ? "unnamed" : k;
}

void BattleTally::Awake() {
    instance = this;
    sceneHook_ = Engine::Current().sceneLoaded.Connect([this](Scene& s) { OnSceneLoaded(s); });
    // A run that starts in the battle (--scene GameScene) has its first battle already loaded.
    if (Scene* s = Engine::Current().activeScene(); s && s->name() == "GameScene") OnSceneLoaded(*s);
}

void BattleTally::OnDestroy() {
    Engine::Current().sceneLoaded.Disconnect(sceneHook_);
    StatisticsManager::onCoinsCredited.Disconnect(coinHook_);
}

void BattleTally::OnEnable() {
    EventManager::StartListening(Events::EnemyDie, this, &BattleTally::OnKill);
    EventManager::StartListening(Events::PlayerDead, this, &BattleTally::OnPlayerDead);
}

void BattleTally::OnDisable() {
    EventManager::StopListening(Events::EnemyDie, this, &BattleTally::OnKill);
    EventManager::StopListening(Events::PlayerDead, this, &BattleTally::OnPlayerDead);
}

void BattleTally::OnSceneLoaded(Scene& s) {
    // The manager holder (and so the bus and the statistics) may be new with this scene.
    OnDisable();
    // Comes after the removal so that a bus which outlived the scene change does not call the
    // handlers twice.
    OnEnable();
    // Zero means not connected yet. Without this test each scene load would add a connection and
    // coins would count several times.
    if (!coinHook_)
        coinHook_ = StatisticsManager::onCoinsCredited.Connect([this](int n) { coinsEarned += n; });
    if (s.name() != "GameScene") {
        inBattle_ = false;
        return;
    }
    // Must run before BattleSession::Update clears the flag. A continue keeps battleStart_: a
    // battle begun at 10 s with deaths at 40 s and 70 s records 30 and 60.
    if (GameOverWindowController::continuePending && inBattle_) {
        ++continues;
        return;
    }
    ++battles;
    inBattle_ = true;
    battleStart_ = Engine::Current().time();
}

void BattleTally::OnKill(const EventParam& p) {
    Component* c = p.AsComponent<Component>();
    // A kill sent without a component still counts, under "unknown".
    ++killsByKind[c ? KindOf(c->gameObject()->name) : "unknown"];
}

void BattleTally::OnPlayerDead() {
    ++deaths;
    // Deaths outside a battle raise the counter but add no entry, so deaths may exceed the length
    // of the lists.
    if (!inBattle_) return;
    double t = Engine::Current().time() - battleStart_;
    longestBattle = std::max(longestBattle, t);
    // Both lists grow together; Json reads killsAtDeath with the indices of deathTimes.
    deathTimes.push_back(t);
    killsAtDeath.push_back(StatisticsManager::EnemyKilledLastLevel);
}

std::string BattleTally::Json() const {
    std::string times, kills;
    for (size_t i = 0; i < deathTimes.size(); ++i) {
        times += fmt::format("{}{:.1f}", i ? "," : "", deathTimes[i]);
        kills += fmt::format("{}{}", i ? "," : "", killsAtDeath[i]);
    }
    return fmt::format(
        "\"battles\":{},\"deaths\":{},\"continues\":{},\"coins_earned\":{},\"kills_by_kind\":{},\"longest_"
        "battle\":{:.1f},\"death_times\":[{}],"
        "\"kills_at_death\":[{}]",
        battles, deaths, continues, coinsEarned, JsonMap(killsByKind), longestBattle, times, kills);
}

BattleTally& EnsureBattleTally() {
    if (BattleTally* t = BattleTally::instance.get()) return *t;
    GameObject* go = Engine::Current().persistentScene().CreateObject("[BATTLE TALLY]");
    return *go->AddComponent<BattleTally>();
}

}  // namespace qm::game
