/*
 * Checks that FigureSpriteNames returns the names under "figures/" from a sprite index file, and
 * follows that file as it is rewritten, broken, restored and removed.
 */
#include "game/player/StickmanSpritesManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Every scene asks for the figure sprites of the same index; the answer must follow the file
// as it is now, whatever was read before.
TEST(StickmanSpritesManagerTest, FigureNamesFollowTheIndexFileAsItChanges) {
    Log::CaptureForTests(true);
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    const fs::path file =
        fs::temp_directory_path() / ("qm_figure_index_" + std::to_string(::getpid()) + ".json");
    struct Case {
        const char* name;
        const char* text;  // null: no file at all
        Names want;
    };
    // The order matters, since each case inherits the file and anything remembered from the one
    // before. The repeated text must give the same answer twice, and the good index after two bad
    // ones shows that a failed read does not stick.
    const Case cases[] = {
        {"two figures among others",
         R"({"sprites":{"figures/head":{},"ui/button":{},"figures/arm":{}}})",
         {"figures/arm", "figures/head"}},
        {"the same text again",
         R"({"sprites":{"figures/head":{},"ui/button":{},"figures/arm":{}}})",
         {"figures/arm", "figures/head"}},
        {"rewritten with one figure", R"({"sprites":{"figures/leg":{}}})", {"figures/leg"}},
        {"not JSON", "{", {}},
        {"no sprite list", R"({"meta":{}})", {}},
        {"back to a good index", R"({"sprites":{"figures/leg":{}}})", {"figures/leg"}},
        {"the file is gone", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text)
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        else
            fs::remove(file);
        Names got = StickmanSpritesManager::FigureSpriteNames(file.string());
        // The order of the names is not promised, so they are sorted here, and the expected lists
        // must be written in sorted order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want);
    }
    Log::CaptureForTests(false);
}

}  // namespace
}  // namespace qm
