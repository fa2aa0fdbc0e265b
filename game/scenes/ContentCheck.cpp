#include "game/scenes/ContentCheck.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Paths.h"
#include "game/core/WorldClock.h"
#include "game/player/CatalogueLoader.h"

namespace qm::game {

namespace fs = std::filesystem;

std::vector<std::string> CollectContentProblems() {
    std::vector<std::string> out;
    fs::path root = Paths::ContentDir();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        out.push_back(root.string() + ": content folder not found");
        return out;
    }
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        std::ifstream f(it->path());
        std::stringstream ss;
        ss << f.rdbuf();
        try {
            auto parsed = nlohmann::json::parse(ss.str());
            (void)parsed;
        } catch (const nlohmann::json::parse_error& e) {
            out.push_back(fs::relative(it->path(), root).string() + ": bad JSON: " + e.what());
        }
    }
    for (auto& p : CheckCatalogues(root)) out.push_back(std::move(p));
    if (std::ifstream f(root / "settings.json"); f)
        for (auto& p : WorldClock::CheckSettings(nlohmann::json::parse(f, nullptr, false)))
            out.push_back(std::move(p));
    return out;
}

}  // namespace qm::game
