/*
 * Runs the atlas builder on small generated SVG files and checks its index, its page images and
 * its rebuild decisions, then tests the parsing of root attributes and sprite names by themselves.
 * The fixture writes three sprites into a folder of its own; a test adds files or changes options,
 * calls BuildAtlas and reads atlas.json back. A sprite's page number in that index leads to the
 * PNG in meta.pages and to the matching entry in meta.groups. Where a test builds several times,
 * each build meets the output and raster cache of the one before, so the order of steps matters.
 */
#include "tools/lib/Atlas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tools/lib/Image.h"
#include "tools/lib/SvgRaster.h"

namespace fs = std::filesystem;
using namespace qm::tools;
using nlohmann::json;

namespace {

// A throw-away art folder with a few sprites, and the options that build it.
class AtlasFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name keeps tests that run at the same time in separate folders.
        root_ = fs::temp_directory_path() /
                ("qm_atlas_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        opt_.artDir = (root_ / "art").string();
        opt_.outDir = (root_ / "out").string();
        opt_.cacheDir = (root_ / "cache").string();
        // One sprite for the battle page and two for the ui page. The box sets neither pivot nor
        // border, so it shows the defaults.
        Svg("figures/mage/head.svg", R"(width="40" height="60" data-pivot="0.5 0.9")", "#1b1b24");
        Svg("ui/panel.svg", R"(width="80" height="50" data-border="10 12 10 12")", "#f4efe6");
        Svg("box.svg", R"(width="30" height="30")", "#ff0000");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes one sprite filled with a single colour. The rectangle is larger than the small
    // sprites and is cut at their edges, so their corner pixels have a known colour. The stream is
    // a temporary and closes at the end of its statement, so the file is complete before a build
    // reads it.
    void Svg(const std::string& rel, const std::string& attrs, const std::string& fill) {
        const fs::path p = fs::path(opt_.artDir) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "<svg xmlns=\"http://www.w3.org/2000/svg\" " << attrs
                         << "><rect x=\"0\" y=\"0\" width=\"1000\" height=\"1000\" fill=\"" << fill
                         << "\"/></svg>\n";
    }
    // Sets the file time relative to now, so a test needs no waiting to make a file newer than the
    // index; a negative number makes it older.
    void Touch(const std::string& rel, int secondsAhead) {
        const fs::path p = fs::path(opt_.artDir) / rel;
        fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(secondsAhead));
    }
    json Index() const {
        std::ifstream f(fs::path(opt_.outDir) / "atlas.json");
        return json::parse(f);
    }

    fs::path root_;
    AtlasOptions opt_;
};

}  // namespace

// At scale 2 the 40 x 60 head becomes 80 x 120 pixels, and 100 units per world unit become 200
// pixels. Its world size is therefore 80 / 200 = 0.4 by 120 / 200 = 0.6, the same as at any other
// scale, while the panel's border of 10 and 12 grows to 20 and 24.
TEST_F(AtlasFixture, IndexNamesSpritesByPathAndCarriesPivotSizeAndBorder) {
    opt_.scale = 2.0;
    const auto rep = BuildAtlas(opt_);
    ASSERT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
    EXPECT_EQ(rep.sprites, 3);
    const json j = Index();
    EXPECT_DOUBLE_EQ(j["meta"]["scale"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(j["meta"]["ppu"].get<double>(), 200.0);
    ASSERT_EQ(j["meta"]["pages"].size(), 2u);  // battle figures, and the rest

    const json& head = j["sprites"]["figures/mage/head"];
    EXPECT_EQ(head["w"], 80);
    EXPECT_EQ(head["h"], 120);
    EXPECT_DOUBLE_EQ(head["pivot"][1].get<double>(), 0.9);
    EXPECT_DOUBLE_EQ(head["size"][0].get<double>(), 0.4);  // 100 SVG units = 1 world unit
    EXPECT_DOUBLE_EQ(head["size"][1].get<double>(), 0.6);
    EXPECT_EQ(head["border"], json::array({0, 0, 0, 0}));
    EXPECT_EQ(j["sprites"]["ui/panel"]["border"], json::array({20, 24, 20, 24}));  // in atlas pixels
    EXPECT_DOUBLE_EQ(j["sprites"]["box"]["pivot"][0].get<double>(), 0.5);
}

TEST_F(AtlasFixture, PagePixelsMatchTheIndexAndEdgesAreExtruded) {
    ASSERT_TRUE(BuildAtlas(opt_).ok);
    const json j = Index();
    const json& box = j["sprites"]["box"];
    // A sprite stores its page as a position in this list, not as a file name.
    const std::string file = j["meta"]["pages"][box["page"].get<size_t>()];
    const Image page = LoadPng((fs::path(opt_.outDir) / file).string());
    ASSERT_FALSE(page.Empty());
    const int x = box["x"], y = box["y"], w = box["w"], h = box["h"];
    const uint32_t red = 0xffff0000u;  // opaque red, ARGB
    EXPECT_EQ(page.At(x, y), red);
    // The rectangle's last pixel is at x + w - 1, so x + w is already padding.
    EXPECT_EQ(page.At(x + w - 1, y + h - 1), red);
    // The two padding pixels repeat the edge, so filtering at the border never pulls in a neighbour.
    EXPECT_EQ(page.At(x - 1, y), red);
    // The outermost padding pixel on each diagonal: two before the first pixel, and x + w + 1 is
    // the second after the last. The corners must be filled as well as the sides.
    EXPECT_EQ(page.At(x - 2, y - 2), red);
    EXPECT_EQ(page.At(x + w + 1, y + h + 1), red);
}

TEST_F(AtlasFixture, PagesAreSplitByUseAndEachBackgroundStandsAlone) {
    Svg("effects/spark.svg", R"(width="20" height="20")", "#ffee00");
    Svg("backgrounds/bg_1.svg", R"(width="300" height="100")", "#3355aa");
    Svg("backgrounds/bg_2.svg", R"(width="300" height="100")", "#aa5533");
    Svg("items/staff.svg", R"(width="20" height="90")", "#775522");
    const auto rep = BuildAtlas(opt_);
    ASSERT_TRUE(rep.ok) << (rep.problems.empty() ? "" : rep.problems[0]);
    const json j = Index();
    const json& groups = j["meta"]["groups"];
    // Groups and pages run in parallel, so one page number serves both; groupOf depends on this.
    ASSERT_EQ(groups.size(), j["meta"]["pages"].size());
    auto groupOf = [&](const std::string& sprite) {
        return groups[j["sprites"][sprite]["page"].get<size_t>()].get<std::string>();
    };
    EXPECT_EQ(groupOf("figures/mage/head"), "battle");
    EXPECT_EQ(groupOf("effects/spark"), "battle");
    EXPECT_EQ(groupOf("ui/panel"), "ui");
    EXPECT_EQ(groupOf("items/staff"), "ui");
    EXPECT_EQ(groupOf("box"), "ui");
    EXPECT_EQ(groupOf("backgrounds/bg_1"), "background:bg_1");
    EXPECT_EQ(groupOf("backgrounds/bg_2"), "background:bg_2");
    // A background's page holds it alone, cropped to its size plus padding.
    const Image bg = LoadPng(
        (fs::path(opt_.outDir) /
         j["meta"]["pages"][j["sprites"]["backgrounds/bg_2"]["page"].get<size_t>()].get<std::string>())
            .string());
    // 300 + 2 * 2 = 304 and 100 + 2 * 2 = 104, with two padding pixels on each side.
    EXPECT_EQ(bg.width, 304);
    EXPECT_EQ(bg.height, 104);
}

// Walks one folder through its states: unchanged, one file edited, one added, one removed, and a
// new scale. The rasterised count tells a sprite drawn again from one taken out of the cache,
// while the sprites count covers both.
TEST_F(AtlasFixture, UnchangedArtIsSkippedAndChangesRebuildWithTheCache) {
    auto first = BuildAtlas(opt_);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.rasterised, 3);
    EXPECT_TRUE(AtlasUpToDate(opt_));
    EXPECT_TRUE(BuildAtlas(opt_).skipped);

    Touch("box.svg", 5);  // edited after the index was written
    EXPECT_FALSE(AtlasUpToDate(opt_));
    auto second = BuildAtlas(opt_);
    EXPECT_FALSE(second.skipped);
    EXPECT_EQ(second.rasterised, 1);  // the other two came from the raster cache
    EXPECT_EQ(second.sprites, 3);

    Svg("effects/new_one.svg", R"(width="10" height="10")", "#00ff00");
    Touch("effects/new_one.svg", -3600);  // even an old file is noticed: the list of names changed
    EXPECT_FALSE(AtlasUpToDate(opt_));
    EXPECT_EQ(BuildAtlas(opt_).sprites, 4);

    fs::remove(fs::path(opt_.artDir) / "effects/new_one.svg");
    EXPECT_FALSE(AtlasUpToDate(opt_));
    ASSERT_TRUE(BuildAtlas(opt_).ok);
    // The removed file must also leave the index; a rebuild that only added entries would keep it.
    EXPECT_FALSE(Index()["sprites"].contains("effects/new_one"));

    opt_.scale = 1.5;  // a new build option means new pixels
    EXPECT_FALSE(AtlasUpToDate(opt_));
    // Pixels cached at the earlier scale do not fit 1.5, so all three sprites are drawn again.
    EXPECT_EQ(BuildAtlas(opt_).rasterised, 3);
}

// One unreadable file must not cost the others: the problem list names it, and the three good
// sprites are still counted and indexed.
TEST_F(AtlasFixture, ABrokenFileIsReportedAndTheRestStillPacked) {
    std::ofstream(fs::path(opt_.artDir) / "broken.svg") << "<svg this is not xml";
    const auto rep = BuildAtlas(opt_);
    EXPECT_FALSE(rep.problems.empty());
    EXPECT_NE(rep.problems[0].find("broken.svg"), std::string::npos);
    EXPECT_EQ(rep.sprites, 3);
    EXPECT_TRUE(Index()["sprites"].contains("box"));
}

// With pages of 1024 and two padding pixels on each side, 1020 remain for the sprite. The 3000
// units still mean 30 world units, so the sprite's own ppu drops instead, to at most 1020 / 30 =
// 34. Code that sizes this sprite needs that value, not the one for the whole atlas.
TEST_F(AtlasFixture, SpritesLargerThanAPageAreScaledDownToFit) {
    Svg("backgrounds/huge.svg", R"(width="3000" height="1000")", "#123456");
    opt_.maxPage = 1024;
    const auto rep = BuildAtlas(opt_);
    ASSERT_TRUE(rep.ok);
    EXPECT_FALSE(rep.warnings.empty());
    const json j = Index();
    const json& s = j["sprites"]["backgrounds/huge"];
    EXPECT_LE(s["w"].get<int>(), 1020);
    EXPECT_DOUBLE_EQ(s["size"][0].get<double>(), 30.0);  // world size is kept
    EXPECT_LT(s["ppu"].get<double>(), 100.0);
}

// A missing attribute gives the default silently, while a present but bad one gives the default
// and a warning: a word, three numbers instead of four, or a negative border. Either quote style
// works, and a space or a comma may separate the numbers. The last row shows that a longer name
// ending in data-pivot and an attribute on a child element are both ignored.
TEST(SvgRoot, AttributesParseOrFallBackWithAWarning) {
    const struct {
        const char* svg;
        double px, py;
        bool border, warns;
    } table[] = {
        {R"(<svg width="1" height="1">)", 0.5, 0.5, false, false},
        {R"(<svg data-pivot="0.25 1" width="1">)", 0.25, 1.0, false, false},
        {R"(<svg data-pivot='0.1,0.2'>)", 0.1, 0.2, false, false},
        {R"(<svg data-pivot="left">)", 0.5, 0.5, false, true},
        {R"(<svg data-border="1 2 3 4">)", 0.5, 0.5, true, false},
        {R"(<svg data-border="1 2 3">)", 0.5, 0.5, false, true},
        {R"(<svg data-border="1 2 -3 4">)", 0.5, 0.5, false, true},
        {R"(<?xml version="1.0"?><svg xmlns:data-pivot="x" width="2"><g data-pivot="0 0"/>)", 0.5, 0.5, false,
         false},
    };
    for (const auto& row : table) {
        std::string warning;
        const auto info = ParseRootAttributes(row.svg, &warning);
        EXPECT_DOUBLE_EQ(info.pivot[0], row.px) << row.svg;
        EXPECT_DOUBLE_EQ(info.pivot[1], row.py) << row.svg;
        // The border is optional, so an absent or rejected one stays distinct from a border of
        // zeros.
        EXPECT_EQ(info.border.has_value(), row.border) << row.svg;
        EXPECT_EQ(!warning.empty(), row.warns) << row.svg;
    }
}

TEST(SpriteNames, ArePathsWithoutExtension) {
    EXPECT_EQ(SpriteNameFor("figures/mage/head.svg"), "figures/mage/head");
    // Backslashes become slashes, so a sprite has the same name whichever separator the path came
    // with.
    EXPECT_EQ(SpriteNameFor("figures\\mage\\head_frozen.svg"), "figures/mage/head_frozen");
    EXPECT_EQ(SpriteNameFor("box"), "box");
}
