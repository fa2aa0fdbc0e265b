#pragma once
// What the scenes' buttons are bound to: starting, restarting and leaving a battle,
// pausing, quitting, sending a bus event.
#include <string_view>

#include "engine/core/Component.h"

namespace qm::game {

class UIButtons : public Component {
public:
    QM_COMPONENT(UIButtons)
    /// Credits the battle's coins and goes back to the menu (unpausing first).
    static void ExitToMenu();
    /// Starts a battle from the menu; `charging` is the battle mode (balls charge or not).
    static void LoadGameScene(bool charging);
    /// Leaves this battle for a fresh one (unpausing first).
    static void RestartLevel();
    static void QuitGame();
    static void PauseUnpause();
    static void Pause();
    static void UnPause();
    static bool IsPaused();
    static void Get100Coins();
    static void InvokeEvent(std::string_view eventName);
    static void ClickSound();
};

}  // namespace qm::game
