/*
 * Sends log lines to a coloured stderr logger and, while capture is on, also to a list in memory.
 * Write tests the two flags separately, so lines can still be captured while output is off.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace qm::Log {
namespace {
bool g_enabled = true;
bool g_capture = false;
std::vector<std::string> g_captured;

spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_mt("quillmoor");
        l->set_pattern("[%L] %v");
        // spdlog starts a logger at info level, which would drop the Debug lines.
        l->set_level(spdlog::level::debug);
        return l;
    }();
    return *logger;
}
}  // namespace

void SetEnabled(bool on) { g_enabled = on; }
bool Enabled() { return g_enabled; }

void Write(Level level, std::string_view text) {
    if (g_capture) {
        // Bounds the list: at 10001 lines the oldest 5000 go, so 5001 stay and the new one makes
        // 5002.
        if (g_captured.size() > 10000) g_captured.erase(g_captured.begin(), g_captured.begin() + 5000);
        g_captured.emplace_back(text);
    }
    if (!g_enabled) return;
    switch (level) {
        case Level::Debug:
            Logger().debug("{}", text);
            break;
        case Level::Info:
            Logger().info("{}", text);
            break;
        case Level::Warn:
            Logger().warn("{}", text);
            break;
        case Level::Error:
            Logger().error("{}", text);
            break;
    }
}

void CaptureForTests(bool on) { g_capture = on; }
// Refers to the live list, so later writes and clears show through it.
const std::vector<std::string>& Captured() { return g_captured; }
void ClearCaptured() { g_captured.clear(); }
bool CapturedContains(std::string_view needle) {
    return std::any_of(g_captured.begin(), g_captured.end(),
                       [&](const std::string& s) { return s.find(needle) != std::string::npos; });
}

}  // namespace qm::Log
