/*
 * Carries a run from its options to an exit code, in one of three ways: a script, a headless loop
 * on the virtual clock, or a window on the real clock. Run checks options and content, builds the
 * state on the heap, boots the game, loads the first scene and then hands over to the loop. The
 * loops pass their frames through TimedFrame, which measures the cost and turns a stop signal into
 * a quit request. The closing JSON line is put together from that same state, so it must come
 * after the loop.
 */
#include "app/Runner.h"

#include <SDL.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "app/Autoplay.h"
#include "app/AutoplayShop.h"
#include "app/FrameStats.h"
#include "app/Script.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/platform/Platform.h"
#include "engine/render/RenderSystem.h"
#include "game/core/WorldClock.h"
#include "game/scenes/BattleProbe.h"
#include "game/scenes/GameSetup.h"

namespace qm::app {

namespace {
using Clock = std::chrono::steady_clock;

// Linux gives ru_maxrss in kilobytes, hence the division by 1024.
double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// SIGTERM and SIGINT end the run at the next frame boundary, so the JSON line and every
// save are still written. (SDL would turn them into a quit event that headless runs never read.)
volatile std::sig_atomic_t g_signal = 0;
// Only stores the number, because very little else is allowed inside a signal handler. TimedFrame
// picks it up after the frame.
extern "C" void OnStopSignal(int sig) { g_signal = sig; }

// Called after the game has booted, so these handlers replace whatever was installed for the two
// signals before.
void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

const char* SignalName(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "signal"; }

// Translates the window's mouse and touch events into the engine's pointer queue.
void PumpEvents(Engine& engine, RenderSystem& rs) {
    SDL_Event ev;
    // Mouse positions come in window units and are scaled to pixels; finger positions need a
    // different conversion below.
    float scale = rs.pixelScale();
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                // The frame that follows still runs; WindowFrame looks at the flag at its end.
                engine.quitRequested = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL also reports touches as mouse events under this id. Dropping them keeps one
                // touch from arriving twice, as pointer 0 and as a finger.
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
                // SDL gives finger positions as fractions of the window, so 0.5 on a width of 1280
                // becomes 640.
                Vec2 p{ev.tfinger.x * static_cast<float>(rs.width()),
                       ev.tfinger.y * static_cast<float>(rs.height())};
                // The mouse is pointer 0, so 1 is added to keep finger 0 apart from it. The
                // remainder keeps large 64-bit finger ids within an int.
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
// With QM_FRAME_LOG=FILE, one line per frame goes to FILE when the run ends: frame, game time,
// the frame's start and end on the monotonic clock (what `perf record -k CLOCK_MONOTONIC`
// stamps its samples with, so a slow frame's samples can be picked out), its cost and scene.
class FrameLog {
public:
    // An unset variable arrives as a null pointer; null and empty both leave the log off.
    explicit FrameLog(const char* path) : path_(path && *path ? path : "") {}
    [[nodiscard]] bool on() const { return !path_.empty(); }
    void Add(uint64_t frame, double t, Clock::time_point start, Clock::time_point end,
             const std::string& scene) {
        // Rows hold an index instead of a copy of the name. The index counts entries, not distinct
        // scenes: going A, B, A gives 0, 1, 2.
        if (scene != lastScene_) {
            lastScene_ = scene;
            sceneIds_.push_back(scene);
        }
        rows_.push_back({frame, t, start, end, sceneIds_.size() - 1});
    }
    // Rows stay in memory until here, so writing the file does not disturb the frames being
    // measured.
    ~FrameLog() {
        if (!on()) return;
        std::ofstream out(path_);
        out << "frame\tt\tstart_ns\tend_ns\tus\tscene\n";
        auto ns = [](Clock::time_point p) {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(p.time_since_epoch()).count();
        };
        for (const Row& r : rows_)
            out << fmt::format("{}\t{:.3f}\t{}\t{}\t{:.1f}\t{}\n", r.frame, r.t, ns(r.start), ns(r.end),
                               std::chrono::duration<double, std::micro>(r.end - r.start).count(),
                               sceneIds_[r.scene]);
    }
    // A copy would write the same file again from its own destructor.
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

private:
    struct Row {
        uint64_t frame;
        double t;
        Clock::time_point start, end;
        size_t scene;
    };
    std::string path_;
    std::vector<Row> rows_;
    std::vector<std::string> sceneIds_;
    // Differs even from the empty name used when no scene is active, so the first Add pushes an
    // entry and sceneIds_.size() - 1 does not wrap below zero.
    std::string lastScene_ = "\x01";
};

// Everything a run keeps between frames, on the heap.
struct RunState {
    RunState(const RunOptions& o, const EngineConfig& cfg) : opt(o), engine(cfg) {}
    struct Entered {
        std::string name;
        double t;
    };
    // A copy, because in a browser the frames go on after Run has returned and the caller's
    // options may be gone.
    RunOptions opt;
    Engine engine;
    std::vector<Entered> scenes;
    FrameStats frames;
    FrameLog frameLog{std::getenv("QM_FRAME_LOG")};
    Clock::time_point wallStart;
    int exitCode = 0;
    // Windowed runs.
    Clock::time_point last;
    bool shotDone = false;
    double nextStatus = 0;
    std::string statusScene;

    // One frame, timed; a stop signal ends the run at the frame boundary.
    void TimedFrame(double dt) {
        // Only the engine's frame lies between the two clock readings; event handling and saving a
        // picture are not counted.
        auto t0 = Clock::now();
        engine.Frame(dt);
        auto t1 = Clock::now();
        frames.Add(std::chrono::duration<double, std::micro>(t1 - t0).count());
        if (frameLog.on()) {
            // Asked after the frame, so a frame that switches scenes is logged under the scene it
            // ends in.
            Scene* active = engine.activeScene();
            frameLog.Add(engine.frameCount(), engine.unscaledTime(), t0, t1, active ? active->name() : "");
        }
        // Only raises the flag; the loop that called decides to stop, after the frame is complete
        // and counted.
        if (g_signal) engine.quitRequested = true;
    }

    // One display frame of a window on the real clock; false ends the run.
    bool WindowFrame() {
        auto& rs = engine.System<RenderSystem>();
        // Input is queued before the frame so that this frame can already use it.
        PumpEvents(engine, rs);
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        TimedFrame(dt);
        if (!shotDone && engine.unscaledTime() >= opt.screenshotAt) {
            // Set before saving, so a failed save is reported through the exit code once and not
            // retried every frame.
            shotDone = true;
            if (!rs.SavePNG(opt.screenshot)) exitCode = 1;
        }
        // A page has no terminal: the battle's progress goes to its log now and then, and after
        // the first frame of every scene.
        Scene* active = engine.activeScene();
        std::string sceneName = active ? active->name() : "";
        if (opt.statusEvery > 0 && (engine.unscaledTime() >= nextStatus || sceneName != statusScene)) {
            statusScene = sceneName;
            // Counted from now, so a scene change restarts the interval: with statusEvery at 5 and
            // a change at 7 s, the next regular line is due at 12 s.
            nextStatus = engine.unscaledTime() + opt.statusEvery;
            Log::Info("Status {}", StatusJson(engine));
        }
        // Zero seconds means the window stays open until something asks it to quit.
        if (opt.seconds > 0 && engine.unscaledTime() >= opt.seconds) return false;
        return !engine.quitRequested;
    }
};
}  // namespace

// Doubled braces are how fmt writes a literal brace. The game's own fields arrive as ready-made
// members, so a comma is put before them only when there are some.
std::string StatusJson(Engine& engine) {
    Scene* scene = engine.activeScene();
    std::string extra = game::SummaryJsonFields(engine);
    return fmt::format("{{\"t\":{:.3f},\"frames\":{},\"scene\":\"{}\"{}{}}}", engine.unscaledTime(),
                       engine.frameCount(), scene ? scene->name() : "", extra.empty() ? "" : ",", extra);
}

// Writes w and h only when the whole text is valid; on false the caller's values are untouched.
bool ParseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    // Each side must have one to five characters, which also keeps std::stoi from overflowing. In
    // "1280x720" the x is at 4 and three characters follow.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 || text.size() - x - 1 > 5)
        return false;
    // Refuses signs, spaces and a second x, which std::stoi would partly accept.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    int a = std::stoi(text.substr(0, x)), b = std::stoi(text.substr(x + 1));
    if (a < kMinSide || a > kMaxSide || b < kMinSide || b > kMaxSide) return false;
    w = a;
    h = b;
    return true;
}

// Returns the reason for the first conflict found, or an empty string when the options fit
// together.
std::string CheckOptions(const RunOptions& opt) {
    // Zero passes only when the option was not given, since it then stands for the default length
    // or no limit.
    if (!std::isfinite(opt.seconds) || opt.seconds < 0 || (opt.secondsGiven && opt.seconds <= 0))
        return "--seconds must be a number of seconds above 0";
    if (opt.screenshotAtGiven && opt.screenshot.empty())
        return "--at needs --screenshot FILE (it says when to take the screenshot)";
    if (!std::isfinite(opt.screenshotAt) || opt.screenshotAt < 0) return "--at must be 0 or more seconds";
    if (!opt.screenshot.empty() && !opt.script.empty())
        return "--screenshot cannot be used with --script; put a line 'screenshot FILE' in the script";
    if (!opt.screenshot.empty()) {
        // An end of 0 means a window without a time limit, where no screenshot time can be too
        // late. With --seconds 10, --at 10 passes and --at 12 is refused.
        double end = opt.seconds > 0 ? opt.seconds : opt.headless ? kHeadlessDefaultSeconds : 0;
        if (end > 0 && opt.screenshotAt > end)
            return fmt::format("--at {} is after the run ends at {} s; raise --seconds or lower --at",
                               opt.screenshotAt, end);
    }
    return {};
}

// Returns 2 for bad options or an unknown scene, 3 for missing content, and 1 when booting or
// saving a screenshot fails. A script run returns the script's own result.
int Run(const RunOptions& opt) {
    if (std::string why = CheckOptions(opt); !why.empty()) {
        std::cerr << "quillmoor: " << why << "\n";
        return 2;
    }
    if (!opt.contentDir.empty()) Paths::SetContentDir(opt.contentDir);
    // Without its content the game would only draw placeholders: say what is missing and stop.
    if (auto missing = Paths::ContentProblems(); !missing.empty()) {
        std::cerr << "quillmoor: the game's content cannot be found:\n";
        for (const auto& m : missing) std::cerr << "  " << m << "\n";
        std::cerr << "Reinstall the game, or point QM_CONTENT_DIR (or --content-dir) at a content folder.\n";
        return 3;
    }
    // A script implies a headless run even when that was not asked for.
    const bool headless = opt.headless || !opt.script.empty();
    if (headless) {
        // The final 0 keeps a driver already chosen in the environment. Both must be set before
        // SDL starts its video and audio.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    // A negative value leaves the world clock as it is; 1 switches it on and other values from 0
    // up switch it off.
    if (opt.worldTime >= 0) WorldClock::SetEnabled(opt.worldTime == 1);
    EngineConfig cfg;
    cfg.virtualClock = headless;
    cfg.seed = opt.seed;
    cfg.screenWidth = opt.width;
    cfg.screenHeight = opt.height;
    // A headless run that saves no picture shows its effects to no one; a battle plays the same
    // without them (they draw from their own random stream).
    cfg.visualEffects = !(headless && opt.script.empty() && opt.screenshot.empty());
    auto state = std::make_unique<RunState>(opt, cfg);
    RunState& st = *state;
    Engine& engine = st.engine;
    // Connected before the first load, so the first scene is listed too. It holds the heap state's
    // address, which stays valid as long as the engine inside it.
    engine.sceneLoaded.Connect([s = &st](Scene& sc) {
        s->scenes.push_back({sc.name(), s->engine.unscaledTime()});
    });

    game::BootOptions boot;
    boot.headless = headless;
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
    g_signal = 0;
    CatchStopSignals();

    auto& rs = engine.System<RenderSystem>();
    // Refers into the shared state, so a failure noted by WindowFrame also reaches the return
    // value below.
    int& exitCode = st.exitCode;
    FrameStats& frames = st.frames;
    auto& scenes = st.scenes;
    // Taken after booting and loading the first scene, so wall_seconds leaves both out.
    st.wallStart = Clock::now();
    auto timedFrame = [&st](double dt) { st.TimedFrame(dt); };

    if (!opt.script.empty()) {
        ScriptOptions so;
        // The virtual clock is in use here, so no measured time is handed to the frame.
        so.frame = [&] { timedFrame(0); };
        so.endTime = opt.seconds > 0 ? opt.seconds : kScriptDefaultSeconds;
        // Nothing is shown: only the frames a script saves are drawn.
        rs.SetDrawEveryFrame(false);
        exitCode = RunScript(engine, opt.script, std::cout, so);
    } else if (headless) {
        double seconds = opt.seconds > 0 ? opt.seconds : kHeadlessDefaultSeconds;
        bool shotDone = opt.screenshot.empty();
        // Headless runs simulate without drawing, except the frame a screenshot is taken of.
        rs.SetDrawEveryFrame(false);
        const double dt = engine.config().virtualFrameDt;
        // Adding up frame times can land just under the limit: ten steps of 0.1 make
        // 0.9999999999999999. Without the small margin an eleventh frame would run.
        while (engine.unscaledTime() < seconds - 1e-9 && !engine.quitRequested) {
            // Looks one frame ahead, because drawing must be on before the frame that reaches the
            // wanted time. With a step of 0.02 and --at 1, the frame that starts at 0.98 is drawn.
            bool shotFrame = !shotDone && engine.unscaledTime() + dt >= opt.screenshotAt - 1e-9;
            if (shotFrame) rs.SetDrawEveryFrame(true);
            timedFrame(0);
            if (shotFrame) {
                shotDone = true;
                rs.SetDrawEveryFrame(false);
                if (!rs.SavePNG(opt.screenshot)) {
                    std::cerr << "quillmoor: could not write the screenshot " << opt.screenshot << "\n";
                    exitCode = 1;
                }
            }
        }
        // Reached when the loop ended before the picture was due. One extra frame is drawn for it,
        // outside the timing statistics; after a stop signal it is skipped so the run ends
        // promptly.
        if (!shotDone && !g_signal) {
            rs.SetDrawEveryFrame(true);
            engine.Frame();
            if (!rs.SavePNG(opt.screenshot)) {
                std::cerr << "quillmoor: could not write the screenshot " << opt.screenshot << "\n";
                exitCode = 1;
            }
        }
    } else {
        // Set again right before the loop, so the first step does not include the time spent
        // booting.
        st.last = Clock::now();
        // Without a file name the picture counts as taken, so WindowFrame does not try to save
        // one.
        st.shotDone = opt.screenshot.empty();
        // In a page the browser calls the frames after this function's stack is gone: they see
        // only the heap state, which the page keeps until it closes.
        RunState* s = Platform::InBrowser() ? state.release() : &st;
        Platform::RunMainLoop([s] { return s->WindowFrame(); });
    }
    if (g_signal)
        Log::Info("Stopped by {} after {:.2f} s of game time", SignalName(g_signal), engine.unscaledTime());

    if (opt.json) {
        double wall = std::chrono::duration<double>(Clock::now() - st.wallStart).count();
        std::string s = "[";
        // The times keep three significant digits, so 12.345 is written as 12.3.
        for (size_t i = 0; i < scenes.size(); ++i)
            s += fmt::format("{}{{\"name\":\"{}\",\"t\":{:.3g}}}", i ? "," : "", scenes[i].name, scenes[i].t);
        s += "]";
        std::string extra = game::SummaryJsonFields(engine);
        // The shop's members come without braces and are joined to the game's fields, with a comma
        // only when both are there.
        if (opt.autoplay) extra += (extra.empty() ? "" : ",") + AutoplayShopJson();
        // Brings its own leading comma, so an empty text leaves the line valid.
        std::string stopped = g_signal ? fmt::format(",\"stopped_by\":\"{}\"", SignalName(g_signal)) : "";
        // The median and percentiles are histogram estimates, while the worst and the mean come
        // from exact running values.
        std::cout << fmt::format(
                         "{{\"seconds\":{:.3f},\"frames\":{},\"scenes\":{},\"wall_seconds\":{:.3f},"
                         "\"frame_us\":{{\"median\":{:.1f},\"p99\":{:.1f},\"p99_9\":{:.1f},\"worst\":{:.1f},"
                         "\"mean\":{:.1f}}},\"peak_rss_mb\":{:.1f},\"renderer\":\"{}\"{}{}{}}}",
                         engine.unscaledTime(), engine.frameCount(), s, wall, frames.Quantile(0.5),
                         frames.Quantile(0.99), frames.Quantile(0.999), frames.worst(), frames.mean(),
                         PeakRssMb(), rs.initialised() ? rs.rendererName() : "none", stopped,
                         extra.empty() ? "" : ",", extra)
                  << std::endl;
    }
    return exitCode;
}

}  // namespace qm::app
