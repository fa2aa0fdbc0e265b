/*
 * Brings the game up to the point where its first scene can be loaded, and offers small entry
 * points for dumping the save, checking content and handling the back key. Boot runs the steps in
 * a fixed order: preference store, saved progress, renderer, audio, build settings, content check,
 * templates and finally scene registration. Scenes are only registered here as builder functions
 * under their names; FirstScene just names the one to begin with. DumpSave and CheckContent do not
 * need Boot to have run, and both return a process-style exit code.
 */
#include "game/scenes/GameSetup.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/ScenesLoadManager.h"
#include "game/core/TimeManager.h"
#include "game/core/WorldClock.h"
#include "game/platform/DesktopRewardedVideo.h"
#include "game/projectiles/ProjectileCatalogueLink.h"
#include "game/scenes/ContentCheck.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/Templates.h"

namespace qm::game {

namespace {
// Web addresses and service ids are settings of the build, kept in content/settings.json.
void ReadBuildSettings() {
    // An absent or unreadable file is only a warning and a malformed one an error; in both cases
    // the function returns before ApplySettings, so the defaults stay in force.
    std::ifstream f(Paths::ContentDir() / "settings.json");
    if (!f) {
        Log::Warn("No content/settings.json; the built-in service addresses are used");
        return;
    }
    // The false turns parse exceptions off: bad JSON comes back as a value that fails the object
    // test below.
    auto j = nlohmann::json::parse(f, nullptr, false);
    if (!j.is_object()) {
        Log::Error("content/settings.json is not a JSON object; the built-in service addresses are used");
        return;
    }
    WorldClock::ApplySettings(j);
}
}  // namespace

bool Boot(Engine& engine, const BootOptions& opt) {
    // The store first: every manager may read progress in its Init.
    auto opened = PreferenceStore::Open(Paths::DataDir());
    // Such a store is still made current below, so the game plays on; the reason is kept where the
    // loader can find it. This has to happen before opened.store is moved away.
    if (opened.status == PrefsOpenStatus::InMemory || opened.status == PrefsOpenStatus::ReadOnly) {
        Data_LoaderController::saveBlockedReason = opened.reason;
        Log::Error("Progress cannot be saved this run: {}", opened.reason);
    }
    PreferenceStore::SetCurrent(std::move(opened.store));
    Data_LoaderController::Init();

    RenderOptions ro;
    ro.width = opt.width;
    ro.height = opt.height;
    ro.headless = opt.headless;
    ro.vsync = !opt.headless;
    ro.contentDir = Paths::BuildContentDir().string();
    if (!engine.System<RenderSystem>().Init(ro)) {
        Log::Error("No renderer could be opened");
        // A headless run goes on without a renderer, while a windowed one stops here.
        if (!opt.headless) return false;
    }
    // The menu's atlas pages decode in the background while the rest of start-up runs.
    if (!opt.headless) Sprites::Prefetch("ui");

    AudioOptions ao;
    ao.nullDevice = opt.headless;
    engine.System<AudioSystem>().Open(ao);

    ReadBuildSettings();
    InstallDesktopRewardedVideo(ReadDesktopVideoSettings((Paths::ContentDir() / "settings.json").string()));

    // Broken content is reported, never fatal: the game runs with placeholders.
    for (const auto& problem : CollectContentProblems()) Log::Error("content: {}", problem);

    // Templates before any scene: the managers copy the catalogue rows that point at them.
    ProjectileCatalogueLink::Install();
    // Called here before any scene is registered; the battle scene's builder calls it again
    // itself.
    BuildBattleTemplates();

    // Pointer events are routed from the first frame, canvas or not.
    engine.System<EventSystem>();
    RegisterScenes(engine);
    return true;
}

std::string FirstScene() { return "InitScene"; }

void RegisterScenes(Engine& engine) {
    engine.RegisterScene("InitScene", BuildInitScene);
    engine.RegisterScene("MainScene", BuildMainScene);
    RegisterMoreScenes(engine);
}

// Uses the store that is already open, if there is one, so unsaved changes in memory are not
// missed. Otherwise it opens its own, which is closed when own goes out of scope.
int DumpSave(std::ostream& out) {
    std::unique_ptr<PreferenceStore> own;
    PreferenceStore* store = nullptr;
    if (PreferenceStore::HasCurrent()) {
        store = &PreferenceStore::Current();
    } else {
        auto r = PreferenceStore::Open(Paths::DataDir());
        own = std::move(r.store);
        store = own.get();
    }
    out << store->DumpJson() << "\n";
    return 0;
}

// Prints one problem per line and then a summary line.
int CheckContent(std::ostream& out) {
    auto problems = CollectContentProblems();
    for (const auto& p : problems) out << p << "\n";
    out << (problems.empty() ? "content check: no problems\n"
                             : "content check: " + std::to_string(problems.size()) + " problem(s)\n");
    return problems.empty() ? 0 : 1;
}

std::string SummaryJsonFields(Engine& engine) { return BattleSummaryJson(engine); }

// Ignores the engine argument and goes through the loading manager instead of switching scenes
// directly.
void LoadSceneThroughLoader(Engine&, const std::string& name) { ScenesLoadManager::LoadScene(name, false); }

void OnBackKey() { HandleBackKey(); }

}  // namespace qm::game
