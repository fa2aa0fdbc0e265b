/*
 * Counts shots, hits, headshots and kills as they arrive on the event bus, and notes when the
 * player first died. Creating the probe also creates the battle tally.
 */
#include "game/scenes/BattleProbe.h"

#include "engine/core/Engine.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/scenes/BattleTally.h"

namespace qm::game {

Ref<BattleProbe> BattleProbe::instance;

void BattleProbe::OnEnable() {
    instance = this;
    EventManager::StartListening(Events::PlayerBallLaunched, this, &BattleProbe::OnShot);
    EventManager::StartListening(Events::EnemyHitted, this, &BattleProbe::OnHit);
    EventManager::StartListening(Events::EnemyHeadshot, this, &BattleProbe::OnHeadshot);
    EventManager::StartListening(Events::EnemyDie, this, &BattleProbe::OnKill);
    EventManager::StartListening(Events::PlayerDead, this, &BattleProbe::OnDead);
}

// Mirrors OnEnable pair by pair; a listener added there needs its removal here.
void BattleProbe::OnDisable() {
    EventManager::StopListening(Events::PlayerBallLaunched, this, &BattleProbe::OnShot);
    EventManager::StopListening(Events::EnemyHitted, this, &BattleProbe::OnHit);
    EventManager::StopListening(Events::EnemyHeadshot, this, &BattleProbe::OnHeadshot);
    EventManager::StopListening(Events::EnemyDie, this, &BattleProbe::OnKill);
    EventManager::StopListening(Events::PlayerDead, this, &BattleProbe::OnDead);
}

// Later deaths, such as one after a continue, leave the first time in place. Unscaled time keeps
// it independent of pauses and slow motion.
void BattleProbe::OnDead() {
    if (mageDied) return;
    mageDied = true;
    diedAt = Engine::Current().unscaledTime();
}

// The tally is ensured even when the probe already exists. A repeated call finds the probe through
// instance, which OnEnable sets.
BattleProbe& EnsureBattleProbe() {
    EnsureBattleTally();
    if (BattleProbe* p = BattleProbe::instance.get()) return *p;
    GameObject* go = Engine::Current().persistentScene().CreateObject("[BATTLE PROBE]");
    return *go->AddComponent<BattleProbe>();
}

}  // namespace qm::game
