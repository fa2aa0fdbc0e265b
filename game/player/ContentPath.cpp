#include "game/player/ContentPath.h"

#include <system_error>

#include "engine/core/Paths.h"

namespace qm {

std::filesystem::path ContentDir() {
    std::filesystem::path dir = Paths::ContentDir();
    auto holdsCatalogues = [](const std::filesystem::path& p) {
        std::error_code ec;  // a missing folder is an answer, not a fault
        return std::filesystem::is_directory(p / "catalogues", ec);
    };
    if (holdsCatalogues(dir)) return dir;
    // Started from a build folder or a test's working directory: look upwards.
    std::error_code ec;
    for (auto d = std::filesystem::current_path(ec); !ec && !d.empty(); d = d.parent_path()) {
        if (holdsCatalogues(d / "content")) return d / "content";
        if (d == d.parent_path()) break;
    }
    return dir;
}

void SetContentDir(std::filesystem::path dir) { Paths::SetContentDir(dir); }

}  // namespace qm
