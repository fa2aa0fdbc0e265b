// Every sound of the table is heard somewhere: played by name from the game's code, named by content
// (catalogue launch and impact fields, enemy data), or connected to a bus event in the table itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Sounds nothing plays by this name: their callers are not built yet, or they are heard under another
// name. When one of them gets its caller, take it off this list.
const std::set<std::string> kNotBuiltYet = {
    // rewards
    "ChestOpen", "Achievement",
    // the shatter is heard as "CharacterFrozenDie", which plays the same clip when a frozen fighter dies
    "Shatter"};

}  // namespace

TEST(SoundCoverage, EveryTableSoundHasACallerOrIsListedAsNotBuilt) {
    const fs::path root = QM_SOURCE_DIR;
    const auto table = nlohmann::json::parse(Read(root / "content/sounds/sounds.json"));
    std::string haystack;
    for (const char* dir : {"game", "app", "content"}) {
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            if (!e.is_regular_file()) continue;
            const auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h" && ext != ".json") continue;
            if (e.path().filename() == "sounds.json") continue;
            haystack += Read(e.path());
        }
    }
    std::set<std::string> silent;
    for (const auto& s : table["Sounds"]) {
        const std::string name = s["Name"];
        const bool connected = s.contains("ConnectedEvents") && !s["ConnectedEvents"].empty();
        if (!connected && haystack.find('"' + name + '"') == std::string::npos) silent.insert(name);
    }
    for (const auto& name : silent)
        EXPECT_TRUE(kNotBuiltYet.count(name)) << name << " has no caller, no content naming it and no event";
    for (const auto& name : kNotBuiltYet)
        EXPECT_TRUE(silent.count(name)) << name << " is played now: take it off the not-built list";
}
