#include "engine/core/Paths.h"

#include <cstdlib>

namespace qm::Paths {
namespace {
std::filesystem::path g_content, g_build, g_data;

std::filesystem::path FromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}
}  // namespace

std::filesystem::path ContentDir() {
    if (!g_content.empty()) return g_content;
    if (auto p = FromEnv("QM_CONTENT_DIR"); !p.empty()) return p;
    return "content";
}

std::filesystem::path BuildContentDir() {
    if (!g_build.empty()) return g_build;
    if (auto p = FromEnv("QM_BUILD_CONTENT_DIR"); !p.empty()) return p;
    return "build/release/content";
}

std::filesystem::path DataDir() {
    if (!g_data.empty()) return g_data;
    if (auto p = FromEnv("XDG_DATA_HOME"); !p.empty()) return p / "quillmoor";
    if (auto h = FromEnv("HOME"); !h.empty()) return h / ".local" / "share" / "quillmoor";
    return ".quillmoor";
}

void SetContentDir(const std::filesystem::path& p) { g_content = p; }
void SetBuildContentDir(const std::filesystem::path& p) { g_build = p; }
void SetDataDir(const std::filesystem::path& p) { g_data = p; }

}  // namespace qm::Paths
