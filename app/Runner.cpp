#include "app/Runner.h"

#include <SDL.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "app/Autoplay.h"
#include "app/Script.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "game/scenes/BattleProbe.h"
#include "game/scenes/GameSetup.h"

namespace qm::app {

namespace {
using Clock = std::chrono::steady_clock;

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// Translates the window's mouse and touch events into the engine's pointer queue.
void PumpEvents(Engine& engine, RenderSystem& rs) {
    SDL_Event ev;
    float scale = rs.pixelScale();
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                engine.quitRequested = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                engine.input.Push({PointerPhase::Down, {ev.button.x * scale, ev.button.y * scale}, 0});
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                engine.input.Push({PointerPhase::Up, {ev.button.x * scale, ev.button.y * scale}, 0});
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                engine.input.Push({PointerPhase::Move, {ev.motion.x * scale, ev.motion.y * scale}, 0});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                PointerPhase ph = ev.type == SDL_FINGERDOWN ? PointerPhase::Down
                                  : ev.type == SDL_FINGERUP ? PointerPhase::Up
                                                            : PointerPhase::Move;
                Vec2 p{ev.tfinger.x * static_cast<float>(rs.width()),
                       ev.tfinger.y * static_cast<float>(rs.height())};
                engine.input.Push({ph, p, 1 + static_cast<int>(ev.tfinger.fingerId % 1000)});
                break;
            }
            case SDL_KEYDOWN:
                if (ev.key.keysym.sym == SDLK_ESCAPE) game::OnBackKey();
                break;
            default:
                break;
        }
    }
}
}  // namespace

int Run(const RunOptions& opt) {
    if (opt.headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    EngineConfig cfg;
    cfg.virtualClock = opt.headless;
    cfg.seed = opt.seed;
    cfg.screenWidth = opt.width;
    cfg.screenHeight = opt.height;
    Engine engine(cfg);

    struct Entered {
        std::string name;
        double t;
    };
    std::vector<Entered> scenes;
    engine.sceneLoaded.Connect([&](Scene& s) { scenes.push_back({s.name(), engine.unscaledTime()}); });

    game::BootOptions boot;
    boot.headless = opt.headless;
    boot.width = opt.width;
    boot.height = opt.height;
    boot.autoplay = opt.autoplay;
    if (!game::Boot(engine, boot)) return 1;
    std::string first = opt.scene.empty() ? game::FirstScene() : opt.scene;
    if (!engine.LoadSceneNow(first)) {
        std::cerr << "Unknown scene '" << first << "'. Scenes:";
        for (auto& n : engine.SceneNames()) std::cerr << ' ' << n;
        std::cerr << '\n';
        return 2;
    }

    game::EnsureBattleProbe();
    if (opt.autoplay) StartAutoplay(opt.seed);

    auto& rs = engine.System<RenderSystem>();
    int exitCode = 0;
    std::vector<double> frameUs;
    frameUs.reserve(8192);
    auto wallStart = Clock::now();

    if (!opt.script.empty()) {
        exitCode = RunScript(engine, opt.script, std::cout);
    } else if (opt.headless) {
        double seconds = opt.seconds > 0 ? opt.seconds : 10;
        bool shotDone = opt.screenshot.empty();
        // Headless runs simulate without drawing, except the frame a screenshot is taken of.
        rs.SetDrawEveryFrame(false);
        const double dt = engine.config().virtualFrameDt;
        while (engine.unscaledTime() < seconds - 1e-9 && !engine.quitRequested) {
            bool shotFrame = !shotDone && engine.unscaledTime() + dt >= opt.screenshotAt - 1e-9;
            if (shotFrame) rs.SetDrawEveryFrame(true);
            auto t0 = Clock::now();
            engine.Frame();
            frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            if (shotFrame) {
                shotDone = true;
                rs.SetDrawEveryFrame(false);
                if (!rs.SavePNG(opt.screenshot)) exitCode = 1;
            }
        }
        if (!shotDone) {
            rs.SetDrawEveryFrame(true);
            engine.Frame();
            if (!rs.SavePNG(opt.screenshot)) exitCode = 1;
        }
    } else {
        auto last = Clock::now();
        bool shotDone = opt.screenshot.empty();
        while (!engine.quitRequested) {
            PumpEvents(engine, rs);
            auto now = Clock::now();
            double dt = std::chrono::duration<double>(now - last).count();
            last = now;
            auto t0 = Clock::now();
            engine.Frame(dt);
            frameUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            if (!shotDone && engine.unscaledTime() >= opt.screenshotAt) {
                shotDone = true;
                if (!rs.SavePNG(opt.screenshot)) exitCode = 1;
            }
            if (opt.seconds > 0 && engine.unscaledTime() >= opt.seconds) break;
        }
    }

    if (opt.json) {
        double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        std::string s = "[";
        for (size_t i = 0; i < scenes.size(); ++i)
            s += fmt::format("{}{{\"name\":\"{}\",\"t\":{:.3g}}}", i ? "," : "", scenes[i].name, scenes[i].t);
        s += "]";
        std::string extra = game::SummaryJsonFields(engine);
        std::cout << fmt::format(
                         "{{\"seconds\":{:.3f},\"frames\":{},\"scenes\":{},\"wall_seconds\":{:.3f},"
                         "\"frame_us\":{{\"median\":{:.1f},\"p99\":{:.1f}}},\"peak_rss_mb\":{:.1f},"
                         "\"renderer\":\"{}\"{}{}}}",
                         engine.unscaledTime(), engine.frameCount(), s, wall, Percentile(frameUs, 0.5),
                         Percentile(frameUs, 0.99), PeakRssMb(),
                         rs.initialised() ? rs.rendererName() : "none", extra.empty() ? "" : ",", extra)
                  << std::endl;
    }
    return exitCode;
}

}  // namespace qm::app
