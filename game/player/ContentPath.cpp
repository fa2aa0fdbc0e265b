#include "game/player/ContentPath.h"

#include <cstdlib>
#include <system_error>

namespace qm {

namespace {
std::filesystem::path& Override() {
    static std::filesystem::path dir;
    return dir;
}
}  // namespace

std::filesystem::path ContentDir() {
    if (!Override().empty()) return Override();
    if (const char* env = std::getenv("QM_CONTENT_DIR"); env && *env) return env;
    std::error_code ec;
    for (auto dir = std::filesystem::current_path(ec); !ec && !dir.empty(); dir = dir.parent_path()) {
        auto candidate = dir / "content";
        if (std::filesystem::is_directory(candidate / "catalogues", ec)) return candidate;
        if (dir == dir.parent_path()) break;
    }
    return {};
}

void SetContentDir(std::filesystem::path dir) { Override() = std::move(dir); }

}  // namespace qm
