// Command line of the game: play, run headless, drive a script, inspect saves.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "app/Runner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/scenes/Gallery.h"
#include "game/scenes/GameSetup.h"

#ifndef QM_VERSION
#define QM_VERSION "0.0.0"
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "engine/render/RenderSystem.h"
#endif

using namespace qm;

#ifdef __EMSCRIPTEN__
// What a page (and the browser test) may ask the running game. The texts live until the next call.
extern "C" {
/// The run's status line (time, frames, scene, the battle's counts), as JSON.
EMSCRIPTEN_KEEPALIVE const char* qm_status() {
    static std::string s;
    Engine* e = Engine::CurrentOrNull();
    s = e ? app::StatusJson(*e) : "{}";
    return s.c_str();
}
/// Where the active button of that name is, in the page's CSS pixels: {"x":..,"y":..} or null.
EMSCRIPTEN_KEEPALIVE const char* qm_where(const char* name) {
    static std::string s;
    Engine* e = Engine::CurrentOrNull();
    Vec2 p;
    if (!e || !name || !game::FindTapTarget(*e, name, p)) return "null";
    // The engine's screen is in drawn pixels; the page's pointer in CSS pixels.
    RenderSystem* rs = e->FindSystem<RenderSystem>();
    float scale = rs && rs->pixelScale() > 0 ? rs->pixelScale() : 1.0f;
    s = "{\"x\":" + std::to_string(p.x / scale) + ",\"y\":" + std::to_string(p.y / scale) + "}";
    return s.c_str();
}
/// Every stored entry, as `save dump` prints it.
EMSCRIPTEN_KEEPALIVE const char* qm_dump() {
    static std::string s;
    std::ostringstream out;
    game::DumpSave(out);
    s = out.str();
    return s.c_str();
}
}
#endif

// Prints the store as JSON without changing anything on disk: no folder is created,
// no file written, locked or moved aside.
static int DumpSavedStore(const std::filesystem::path& dataDir) {
    PrefsReadResult r = PreferenceStore::OpenForReading(dataDir);
    if (r.missing) {
        std::cerr << "save dump: no saved progress in " << dataDir.string() << " (the store is empty)\n";
        std::cout << "{}\n";
        return 0;
    }
    if (!r.store) {
        std::cerr << "save dump: " << r.error << "\n";
        return 1;
    }
    std::cout << r.store->DumpJson() << "\n";
    return 0;
}

int main(int argc, char** argv) {
    CLI::App cli{"Quillmoor: a stick-figure mage battles waves of enemies with charged magic balls."};
    cli.set_version_flag("--version", std::string("quillmoor ") + QM_VERSION);
    // An option given twice takes its last value, so defaults put first (./run) yield to the user's.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app::RunOptions opt;
    std::string size;
    bool offline = false;
    cli.add_flag("--headless", opt.headless, "Run without a window on the virtual clock");
    auto* seconds =
        cli.add_option("--seconds", opt.seconds, "Stop after this many seconds of game time (above 0)");
    cli.add_option("--seed", opt.seed, "Seed of the random numbers (same seed, same run)");
    cli.add_flag("--autoplay", opt.autoplay, "Let the built-in player aim, fire and go through the menus");
    // Options every sub-command shares may stand before or after it.
    cli.add_option("--data-dir", opt.dataDir, "Folder of the saved progress (default: the XDG data folder)");
    cli.add_option("--content-dir", opt.contentDir,
                   "Folder of the game's content (default: share/quillmoor beside the binary, else the "
                   "build tree; $QM_CONTENT_DIR also sets it)");
    cli.add_option("--scene", opt.scene, "Start in this scene");
    cli.add_option("--screenshot", opt.screenshot, "Write a PNG of the frame at --at seconds");
    auto* at =
        cli.add_option("--at", opt.screenshotAt, "Time of the screenshot in seconds (needs --screenshot)");
    cli.add_flag("--json", opt.json, "End with one JSON summary line on standard output");
    cli.add_option("--size", size,
                   "Window or off-screen size WxH, each side " + std::to_string(app::kMinSide) + " to " +
                       std::to_string(app::kMaxSide) + " pixels (default 1280x590)");
    cli.add_option("--script", opt.script, "Run the script file's lines in order (headless; see README)");
    cli.add_flag(
        "--offline", offline,
        "Never ask the world-time service (headless runs never do; $QM_WORLD_TIME=off|on also sets it)");

    cli.add_option("--status-every", opt.statusEvery,
                   "In a window, log a status line (scene, frames, battle counts) every S seconds");

    auto* save = cli.add_subcommand("save", "Inspect the saved progress");
    auto* dump = save->add_subcommand("dump", "Print every stored entry as one JSON object");
    std::string dumpDir;
    dump->add_option("--data-dir", dumpDir, "Folder of the saved progress");
    save->require_subcommand(1);
    save->fallthrough();

    auto* content = cli.add_subcommand("content", "Check the authored content");
    auto* check = content->add_subcommand("check", "Report every problem in the content files");
    content->require_subcommand(1);
    content->fallthrough();
    check->fallthrough();

    auto* gallery = cli.add_subcommand("gallery", "Render contact sheets of all art");
    std::string galleryOut = "gallery";
    gallery->add_option("--out", galleryOut, "Folder for the PNG sheets");
    gallery->fallthrough();
    bool galleryScreens = false;
    gallery->add_flag("--screens", galleryScreens,
                      "Render every menu screen and dialog in every language at two screen shapes instead");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    opt.secondsGiven = seconds->count() > 0;
    opt.screenshotAtGiven = at->count() > 0;
    if (offline) opt.worldTime = 0;
    if (!size.empty() && !app::ParseSize(size, opt.width, opt.height)) {
        std::cerr << "quillmoor: --size must be WxH with each side from " << app::kMinSide << " to "
                  << app::kMaxSide << " pixels, such as 1280x590 (got '" << size << "')\n";
        return 2;
    }
    if (!opt.contentDir.empty()) Paths::SetContentDir(opt.contentDir);
    if (*dump) {
        // --data-dir counts wherever it stands: before `save`, or after `dump`.
        if (!dumpDir.empty())
            Paths::SetDataDir(dumpDir);
        else if (!opt.dataDir.empty())
            Paths::SetDataDir(opt.dataDir);
        return DumpSavedStore(Paths::DataDir());
    }
    if (*check) return game::CheckContent(std::cout);
    if (*gallery)
        return galleryScreens ? game::RenderScreenTour(galleryOut) : game::RenderGallery(galleryOut);
    if (!opt.dataDir.empty()) Paths::SetDataDir(opt.dataDir);
    return app::Run(opt);
}
