#include "game/scenes/BattleTally.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/enemies/Spawning.h"
#include "game/progress/GameOver.h"
#include "game/progress/StatisticsManager.h"
#include "game/projectiles/Projectile.h"

namespace qm::game {

Ref<BattleTally> BattleTally::instance;

namespace {
// Farther than this from the mage, a projectile or an enemy did not just hurt it.
constexpr float kShotReach = 4.0f;
constexpr float kMeleeReach = 6.0f;

std::string JsonMap(const std::map<std::string, int>& m) {
    std::string s = "{";
    for (const auto& [k, v] : m) s += fmt::format("{}\"{}\":{}", s.size() > 1 ? "," : "", k, v);
    return s + "}";
}
}  // namespace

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
    OnEnable();
    if (!coinHook_)
        coinHook_ = StatisticsManager::onCoinsCredited.Connect([this](int n) { coinsEarned += n; });
    mage_ = nullptr;
    lastDamaged_ = 0;
    lastCause_ = "unknown";
    if (s.name() != "GameScene") {
        inBattle_ = false;
        return;
    }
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
    ++killsByKind[c ? KindOf(c->gameObject()->name) : "unknown"];
}

void BattleTally::Update() {
    if (!inBattle_) return;
    if (!mage_) mage_ = Engine::Current().FindObjectOfType<PlayerMageController>();
    PlayerMageController* m = mage_.get();
    if (!m || m->isDead) return;
    if (m->Damaged > lastDamaged_ + 1e-3f) Attribute();
    lastDamaged_ = m->Damaged;
}

void BattleTally::Attribute() {
    Engine& e = Engine::Current();
    Vec2 at = mage_->transform().position().xy() + Vec2{0, 2};
    float best = kShotReach;
    std::string cause;
    for (Projectile* p : e.FindObjectsOfType<Projectile>()) {
        if (!p->gameObject()->CompareTag("Enemy")) continue;
        float d = (p->transform().position().xy() - at).Length();
        if (d < best) {
            best = d;
            cause = fmt::format("{} {}", KindOf(p->gameObject()->name), DamageTypeName(p->DmgType));
            // A carrier held by its fighter (a blow) names the fighter too.
            if (auto* owner = p->gameObject()->GetComponentInParent<CharacterEnemy>())
                cause += " of " + KindOf(owner->gameObject()->name);
        }
    }
    if (cause.empty()) {
        best = kMeleeReach;
        for (CharacterEnemy* c : e.FindObjectsOfType<CharacterEnemy>()) {
            if (c == mage_.get() || c->gameObject()->CompareTag("Player")) continue;
            float d = std::fabs(c->transform().position().x - mage_->transform().position().x);
            if (d < best) {
                best = d;
                cause = "melee " + KindOf(c->gameObject()->name);
            }
        }
    }
    // Nothing near: a burn, poison or blast that keeps working after the hit.
    lastCause_ = cause.empty() ? "lingering damage" : cause;
}

void BattleTally::OnPlayerDead() {
    // The killing blow lands inside the physics step, before this frame's Update sees it.
    if (!mage_) mage_ = Engine::Current().FindObjectOfType<PlayerMageController>();
    if (mage_ && mage_->Damaged > lastDamaged_ + 1e-3f) Attribute();
    if (mage_) lastDamaged_ = mage_->Damaged;
    ++deaths;
    ++deathCauses[lastCause_];
    if (!inBattle_) return;
    double t = Engine::Current().time() - battleStart_;
    longestBattle = std::max(longestBattle, t);
    deathTimes.push_back(t);
    killsAtDeath.push_back(StatisticsManager::EnemyKilledLastLevel);
}

std::string BattleTally::Json() const {
    std::map<std::string, int> spawns;
    for (const auto& [kind, n] : EnemySpawner::spawnsByKind) spawns[KindOf(kind)] += n;
    std::string times, kills;
    for (size_t i = 0; i < deathTimes.size(); ++i) {
        times += fmt::format("{}{:.1f}", i ? "," : "", deathTimes[i]);
        kills += fmt::format("{}{}", i ? "," : "", killsAtDeath[i]);
    }
    return fmt::format(
        "\"battles\":{},\"deaths\":{},\"death_causes\":{},\"continues\":{},\"coins_earned\":{},"
        "\"spawns_by_kind\":{},\"kills_by_kind\":{},\"longest_battle\":{:.1f},\"death_times\":[{}],"
        "\"kills_at_death\":[{}]",
        battles, deaths, JsonMap(deathCauses), continues, coinsEarned, JsonMap(spawns), JsonMap(killsByKind),
        longestBattle, times, kills);
}

BattleTally& EnsureBattleTally() {
    if (BattleTally* t = BattleTally::instance.get()) return *t;
    GameObject* go = Engine::Current().persistentScene().CreateObject("[BATTLE TALLY]");
    return *go->AddComponent<BattleTally>();
}

}  // namespace qm::game
