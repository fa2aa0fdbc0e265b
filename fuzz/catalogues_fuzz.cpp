// One catalogue file replaced by the input (the first byte picks which), read with
// the others from a small sound set: loading never throws and keeps only rows with IDs.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/player/CatalogueLoader.h"

using namespace qm;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    static const char* kFiles[] = {"staffs.json", "balls.json",      "arrows.json",  "spears.json",
                                   "skills.json", "armor_sets.json", "helmets.json", "buffs.json"};
    static const fs::path root = [] {
        fs::path p = fs::temp_directory_path() / ("qm_fuzz_catalogues_" + std::to_string(getpid()));
        fs::create_directories(p / "catalogues");
        return p;
    }();
    if (size == 0) return 0;
    for (const char* f : kFiles) fs::remove(root / "catalogues" / f);
    {
        std::ofstream out(root / "catalogues" / kFiles[data[0] % 8], std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    CatalogueLoad load = LoadCatalogues(root);
    for (const auto& s : load.data.Staffs.StaffsList)
        if (s.ID.empty()) fuzz::Fail("a staff without an ID was kept");
    for (const auto& k : load.data.Skills.SkillsList)
        if (k.Levels.empty()) fuzz::Fail("a skill without levels was kept");
    return 0;
}
