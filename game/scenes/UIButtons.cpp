/*
 * Static handlers that turn a press into a global change: the time scale, a scene load, the quit
 * flag, the coin balance or a bus event. They hold no state of their own; paused simply means that
 * the engine's time scale is 0. Both ways into a battle and the way out to the menu clear the last
 * level's data and set the scale back to 1 before they ask for the scene.
 */
#include "game/scenes/UIButtons.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/EventManager.h"
#include "game/core/ScenesLoadManager.h"
#include "game/player/PlayerManager.h"
#include "game/presentation/SoundsManager.h"
#include "game/progress/StatisticsManager.h"
#include "game/projectiles/ParametrLevel.h"

namespace qm::game {

namespace {
void LoadBattleWithAdvert() {
    // The fade's wait counts engine time: from a paused game it would never end.
    Time::SetTimeScale(1);
    ScenesLoadManager::LoadScene("GameScene", true);
}
}  // namespace

void UIButtons::ExitToMenu() {
    StatisticsManager::ClearLastLevelData();
    ClickSound();
    Time::SetTimeScale(1);
    ScenesLoadManager::LoadScene("MainScene", true);
}

void UIButtons::LoadGameScene(bool charging) {
    // Set before the load so the new battle can read it; RestartLevel leaves it alone, which keeps
    // the mode across a restart.
    ParametrLevel::charging = charging;
    StatisticsManager::ClearLastLevelData();
    SoundsManager::PlaySound("ButtonPlayClick");
    LoadBattleWithAdvert();
}

void UIButtons::RestartLevel() {
    StatisticsManager::ClearLastLevelData();
    SoundsManager::PlaySound("ButtonPlayClick");
    LoadBattleWithAdvert();
}

void UIButtons::QuitGame() {
    ClickSound();
    Log::Info("Quit");
    Engine::Current().quitRequested = true;
}

void UIButtons::PauseUnpause() {
    ClickSound();
    // Only exactly 0 counts as paused: a scale of 0.5 goes to 0, and the next press gives 1, not
    // 0.5.
    Time::SetTimeScale(Time::timeScale() == 0 ? 1.0f : 0.0f);
}

void UIButtons::Pause() {
    ClickSound();
    Time::SetTimeScale(0);
}

void UIButtons::UnPause() {
    ClickSound();
    Time::SetTimeScale(1);
}

bool UIButtons::IsPaused() { return Time::timeScale() == 0; }

void UIButtons::Get100Coins() { PlayerManager::Items.SetMoney(PlayerManager::Items.Money() + 100); }

void UIButtons::InvokeEvent(std::string_view eventName) { EventManager::SendEvent(eventName); }

void UIButtons::ClickSound() { SoundsManager::PlaySound("ButtonClick"); }

}  // namespace qm::game
