#pragma once
// Runs the game: in a window on the real clock, or headless on the virtual clock.
#include <optional>
#include <string>
#include <vector>

namespace qm::app {

struct RunOptions {
    bool headless = false;
    double seconds = 0;  // 0: until the window closes (windowed) / 10 s (headless)
    uint32_t seed = 1;
    bool autoplay = false;
    std::string dataDir;
    std::string scene;  // start in this scene instead of the normal start-up
    std::string screenshot;
    double screenshotAt = 0;
    bool json = false;
    int width = 1280, height = 590;
    std::string script;
};

/// Plays the game; returns the process exit code.
int Run(const RunOptions& opt);

}  // namespace qm::app
