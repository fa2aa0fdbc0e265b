#pragma once
// An engine on the virtual clock with a fresh store, the bus and the statistics
// manager (both surviving scene loads, as the game's do); the store can be reopened from its folder to stand
// in for a new run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/platform/Interstitial.h"
#include "game/player/PlayerManager.h"
#include "game/progress/StatisticsManager.h"

namespace qm::test {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        dir = std::filesystem::temp_directory_path() /
              ("qm_progress_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        OpenStore();
        engine.persistentScene().CreateObject("EventManager")->AddComponent<EventManager>();
        stats = NewManager();
    }
    void TearDown() override {
        ResetStatics();
        Data_LoaderController::ResetForTests();
        PreferenceStore::SetCurrent(nullptr);
        std::filesystem::remove_all(dir);
        Log::CaptureForTests(false);
    }
    static void ResetStatics() {
        StatisticsManager::ResetStatics();
        PlayerManager::ResetForTests();
        Interstitial::ResetStatics();
    }
    void OpenStore() {
        PreferenceStore::SetCurrent(nullptr);
        Data_LoaderController::ResetForTests();
        PreferenceStore::SetCurrent(PreferenceStore::Open(dir).store);
        Data_LoaderController::Init();
    }
    /// The game closed and started again: class-wide values gone, the store read afresh.
    StatisticsManager* Restart() {
        if (stats) Destroy(stats->gameObject());
        engine.Frame();
        ResetStatics();
        OpenStore();
        return stats = NewManager();
    }
    StatisticsManager* NewManager() {
        auto* m =
            engine.persistentScene().CreateObject("StatisticsManager")->AddComponent<StatisticsManager>();
        m->Init();
        return m;
    }
    void Send(std::string_view name) {
        EventManager::SendEvent(name);
        engine.Frame();
    }
    void Send(std::string_view name, int times) {
        for (int i = 0; i < times; ++i) Send(name);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }

    Engine engine{EngineConfig{.virtualClock = true, .screenWidth = 1280, .screenHeight = 590}};
    std::filesystem::path dir;
    StatisticsManager* stats = nullptr;
};

}  // namespace qm::test
