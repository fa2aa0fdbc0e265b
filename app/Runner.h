#pragma once
// Runs the game: in a window on the real clock, or headless on the virtual clock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm {
class Engine;
}

namespace qm::app {

struct RunOptions {
    bool headless = false;
    double seconds = 0;  // 0: until the window closes (windowed) / 10 s (headless)
    bool secondsGiven = false;
    uint32_t seed = 1;
    bool autoplay = false;
    std::string dataDir;
    std::string contentDir;
    std::string scene;  // start in this scene instead of the normal start-up
    std::string screenshot;
    double screenshotAt = 0;
    bool screenshotAtGiven = false;
    bool json = false;
    int width = 1280, height = 590;
    std::string script;
    /// World-time request: -1 as the run's kind decides (on in a window, off headless), 0 off, 1 on.
    int worldTime = -1;
    /// Windowed runs: log a status line (scene, frames, the battle's counts) every this many
    /// seconds; 0 never. A page's log is all a browser test can read.
    double statusEvery = 0;
};

/// Limits of --size, in pixels per side.
inline constexpr int kMinSide = 64;
inline constexpr int kMaxSide = 8192;
/// Game time a scripted run may last when --seconds is not given.
inline constexpr double kScriptDefaultSeconds = 3600;
/// Game time a headless run lasts when --seconds is not given.
inline constexpr double kHeadlessDefaultSeconds = 10;

/// Reads "WxH" (digits only, each side within kMinSide..kMaxSide).
[[nodiscard]] bool ParseSize(const std::string& text, int& w, int& h);
/// The first rule the options break, stated for the user; empty when they can all be honoured.
[[nodiscard]] std::string CheckOptions(const RunOptions& opt);

/// One line of the run's state: time, frames, the active scene and the battle's counts.
[[nodiscard]] std::string StatusJson(Engine& engine);

/// Plays the game; returns the process exit code.
int Run(const RunOptions& opt);

}  // namespace qm::app
