#include "engine/core/Paths.h"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

#include "engine/platform/Platform.h"

// The build tree this library was compiled in; the last place content is looked for.
#ifndef QM_TREE_CONTENT_DIR
#define QM_TREE_CONTENT_DIR ""
#endif
#ifndef QM_TREE_BUILD_CONTENT_DIR
#define QM_TREE_BUILD_CONTENT_DIR ""
#endif

namespace fs = std::filesystem;

namespace qm::Paths {
namespace {
fs::path g_content, g_build, g_data;

fs::path FromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? fs::path(v) : fs::path();
}

bool IsDir(const fs::path& p) {
    std::error_code ec;  // a missing folder is an answer, not a fault
    return !p.empty() && fs::is_directory(p, ec);
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

fs::path ExplicitContent() { return !g_content.empty() ? g_content : FromEnv("QM_CONTENT_DIR"); }
fs::path ExplicitBuild() { return !g_build.empty() ? g_build : FromEnv("QM_BUILD_CONTENT_DIR"); }
bool HoldsAtlas(const fs::path& d) { return IsFile(d / "atlas" / "atlas.json"); }
}  // namespace

fs::path InstalledShareDir() {
    // A WebAssembly build has no binary of its own to stand beside (under node it would find node's).
    if (Platform::kWeb) return {};
    // The binary does not move while it runs: read its link once, not at every content look-up.
    static const fs::path exe = [] {
        std::error_code ec;
        fs::path p = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : p;
    }();
    if (exe.empty()) return {};
    fs::path share = exe.parent_path().parent_path() / "share" / "quillmoor";
    return IsDir(share / "catalogues") ? share : fs::path();
}

fs::path ContentDir() {
    if (auto p = ExplicitContent(); !p.empty()) return p;
    if (auto p = InstalledShareDir(); !p.empty()) return p;
    return QM_TREE_CONTENT_DIR;
}

fs::path BuildContentDir() {
    if (auto p = ExplicitBuild(); !p.empty()) return p;
    // An explicit content folder that carries its own atlas is a whole install's worth.
    if (auto p = ExplicitContent(); !p.empty() && HoldsAtlas(p)) return p;
    if (auto p = InstalledShareDir(); !p.empty()) return p;
    return QM_TREE_BUILD_CONTENT_DIR;
}

fs::path DataDir() {
    if (!g_data.empty()) return g_data;
    if (auto p = FromEnv("XDG_DATA_HOME"); !p.empty()) return p / "quillmoor";
    if (auto h = FromEnv("HOME"); !h.empty()) return h / ".local" / "share" / "quillmoor";
    return ".quillmoor";
}

std::string FontFile(const std::string& systemPath) {
    if (systemPath.empty()) return systemPath;
    // The game ships its fonts in content/fonts (the browser has no system fonts); a built
    // content folder may carry its own copies, and the system's are the last resort.
    const fs::path name = fs::path(systemPath).filename();
    for (const fs::path& dir : {BuildContentDir(), ContentDir()})
        if (fs::path shipped = dir / "fonts" / name; !dir.empty() && IsFile(shipped)) return shipped.string();
    return systemPath;
}

std::vector<std::string> ContentProblems() {
    std::vector<std::string> out;
    fs::path c = ContentDir(), b = BuildContentDir();
    auto where = [](const fs::path& p) { return p.empty() ? std::string("(no folder found)") : p.string(); };
    if (!IsDir(c / "catalogues") || !IsDir(c / "strings"))
        out.push_back(fmt::format("no authored content (catalogues/, strings/) in {}", where(c)));
    if (!HoldsAtlas(b)) out.push_back(fmt::format("no sprite atlas (atlas/atlas.json) in {}", where(b)));
    return out;
}

void SetContentDir(const fs::path& p) { g_content = p; }
void SetBuildContentDir(const fs::path& p) { g_build = p; }
void SetDataDir(const fs::path& p) { g_data = p; }

}  // namespace qm::Paths
