/*
 * Gives each test a freshly booted game that moves only when the test steps it. SetUp clears the
 * class-wide state, points the data path at an empty folder and connects the scene recorder before
 * booting, so scenes loaded during the boot are recorded too. Tests then advance frames with Run
 * or RunUntil and ask Loads how often a scene was loaded since the boot began, or InScene which
 * one is active now. TearDown clears the state again before the folder is deleted.
 */
#pragma once
// The whole game booted headless on the virtual clock, with its store in a fresh
// folder: for tests that go through real scenes and real buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/combat/CharacterEnemy.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/ScenesLoadManager.h"
#include "game/core/TimeManager.h"
#include "game/enemies/Spawning.h"
#include "game/platform/Interstitial.h"
#include "game/player/PlayerManager.h"
#include "game/progress/GameOver.h"
#include "game/progress/StatisticsManager.h"
#include "game/scenes/BattleUi.h"
#include "game/scenes/GameSetup.h"

namespace qm::test {

class GameBootTest : public ::testing::Test {
protected:
    GameBootTest() = default;
    /// A game on a screen of this size instead of the phone shape the game is laid out for.
    GameBootTest(int width, int height)
        : engine{
              EngineConfig{.virtualClock = true, .seed = 3, .screenWidth = width, .screenHeight = height}} {}

    void SetUp() override {
        ResetStatics();
        // Named after the test and emptied first, in case an earlier run ended without its
        // TearDown.
        dir = std::filesystem::temp_directory_path() /
              ("qm_boot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        Paths::SetDataDir(dir);
        engine.sceneLoaded.Connect([this](Scene& s) { scenes.push_back(s.name()); });
        game::BootOptions boot;
        boot.headless = true;
        boot.width = engine.config().screenWidth;
        boot.height = engine.config().screenHeight;
        ASSERT_TRUE(game::Boot(engine, boot));
    }
    void TearDown() override {
        ResetStatics();
        Data_LoaderController::ResetForTests();
        PreferenceStore::SetCurrent(nullptr);
        std::filesystem::remove_all(dir);
    }
    static void ResetStatics() {
        StatisticsManager::ResetStatics();
        PlayerManager::ResetForTests();
        Interstitial::ResetStatics();
        GameOverWindowController::ResetStatics();
        ButtonContinueGame::ResetStatics();
        game::BattleSession::ResetStatics();
        TimeManager::ResetStatics();
        ScenesLoadManager::ResetStatics();
        ResetEnemyStatics();
        CharacterEnemy::ResetStatics();
    }
    // Counts unscaled time, so a changed game time scale does not alter the length of the run. The
    // 1e-9 absorbs rounding in the summed frame times, which could otherwise add a frame.
    void Run(double seconds) {
        double end = engine.unscaledTime() + seconds;
        while (engine.unscaledTime() < end - 1e-9) engine.Frame();
    }
    /// Runs until `done` holds or `seconds` have passed; whether it held.
    template <class F>
    bool RunUntil(F done, double seconds) {
        double end = engine.unscaledTime() + seconds;
        // The condition is tested before the deadline: one that already holds costs no frame, and
        // one met by the last frame still counts.
        while (!done()) {
            if (engine.unscaledTime() >= end) return false;
            engine.Frame();
        }
        return true;
    }
    int Loads(const std::string& name) const {
        int n = 0;
        for (auto& s : scenes) n += s == name;
        return n;
    }
    bool InScene(const std::string& name) {
        Scene* s = engine.activeScene();
        return s && s->name() == name;
    }

    Engine engine{EngineConfig{.virtualClock = true, .seed = 3, .screenWidth = 1280, .screenHeight = 590}};
    std::filesystem::path dir;
    std::vector<std::string> scenes;
};

}  // namespace qm::test
