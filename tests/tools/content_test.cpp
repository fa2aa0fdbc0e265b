// Checks on the authored audio and figure content that the tools turn into game files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tools/lib/Music.h"
#include "tools/lib/SoundReport.h"
#include "tools/lib/SvgRaster.h"
#include "tools/lib/Synth.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// The tests read the authored content straight from the source tree. QM_SOURCE_DIR has to be a
// string that the build supplies.
const fs::path kContent = fs::path(QM_SOURCE_DIR) / "content";

// A file that cannot be opened gives an empty string and no error here, so a wrong path only shows
// up when the caller parses or checks the result.
std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
}  // namespace

TEST(SoundContent, EveryParameterFileRenders) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(kContent / "sounds")) {
        // The table, sounds.json, lies in the same folder as the clip parameter files but has
        // another layout, so it is passed over here.
        if (e.path().extension() != ".json" || e.path().filename() == "sounds.json") continue;
        const auto r = qm::tools::ParseSoundJson(Read(e.path()));
        EXPECT_TRUE(r.ok) << e.path().filename() << ": " << r.error;
        // A file that fails to parse is reported and skipped, and the loop goes on, so one run
        // lists every broken file.
        if (r.ok) {
            const auto s = qm::tools::RenderSound(r.params);
            // Both limits count samples, so the upper one is three seconds at kSampleRate.
            EXPECT_GT(s.size(), 1000u) << e.path().filename();
            EXPECT_LT(s.size(), static_cast<size_t>(3 * qm::tools::kSampleRate))
                << e.path().filename() << " is long for an effect";
        }
        ++n;
    }
    // Without this count, a folder with no parameter files would pass with nothing checked.
    EXPECT_GT(n, 0);
}

TEST(SoundContent, TableNamesAreUniqueAndEveryClipHasASource) {
    // The false argument makes a syntax error yield a discarded value instead of an exception, and
    // the next line stops the test before that value is used.
    const json t = json::parse(Read(kContent / "sounds" / "sounds.json"), nullptr, false);
    ASSERT_FALSE(t.is_discarded());
    std::set<std::string> names;
    // A clip is a parameter file, or one of its takes (impact_ice_2.wav).
    auto hasSource = [](const std::string& clip) {
        qm::tools::ClipSource src;
        // Only the success flag matters here; the resolved source in src is dropped.
        return qm::tools::ResolveClip(kContent.string(), clip, src);
    };
    for (const auto& s : t["Sounds"]) {
        const std::string name = s["Name"];
        // The second member of the result is false when the name was already in the set, which is
        // how a duplicate is caught. The filled set also serves the check of needed names further
        // down.
        EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
        EXPECT_TRUE(s["RandomAudios"].is_array() && s["ConnectedEvents"].is_array()) << name;
        // Audio needs a source only when there are no random takes to choose from; otherwise each
        // take is checked instead.
        if (s["RandomAudios"].empty()) {
            EXPECT_TRUE(hasSource(s["Audio"])) << name;
        }
        for (const auto& a : s["RandomAudios"]) EXPECT_TRUE(hasSource(a)) << name << ": " << a;
        // A missing key counts as 1.0, which lies within both ranges. The lower limits are
        // exclusive and the upper ones inclusive: volume 0 fails and 1 passes, pitch 0.25 fails
        // and 4 passes.
        const double vol = s.value("Volume", 1.0), pitch = s.value("Pitch", 1.0);
        EXPECT_TRUE(vol > 0 && vol <= 1) << name;
        EXPECT_TRUE(pitch > 0.25 && pitch <= 4) << name;
    }
    // The names the game's code plays directly.
    for (const char* needed :
         {"ButtonClick", "ButtonPlayClick", "ButtonShopBuy", "ButtonShopEquip", "ButtonShopUnequip",
          "ButtonShopUpgrade", "CharacterHit", "CharacterHeadshot", "CharacterDie", "CharacterFrozenDie"})
        EXPECT_TRUE(names.count(needed)) << needed;
    ASSERT_GE(t["MusicList"].size(), 2u);
    for (const auto& m : t["MusicList"]) EXPECT_TRUE(hasSource(m)) << m;
}

TEST(MusicContent, LoopsRenderAtTwentyToFortySeconds) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(kContent / "music")) {
        if (e.path().extension() != ".json") continue;
        const auto m = qm::tools::RenderMusicJson(Read(e.path()));
        // A song that failed to render has no length worth checking, so the test stops at the
        // first one.
        ASSERT_TRUE(m.ok) << e.path().filename() << ": " << m.error;
        EXPECT_GE(m.seconds, 20.0) << e.path().filename();
        EXPECT_LE(m.seconds, 40.0) << e.path().filename();
        ++n;
    }
    // The game's music list needs at least two entries as well, so a single loop in the folder is
    // not enough.
    EXPECT_GE(n, 2);
}

TEST(FigureContent, EveryRigHasAllPartsAndTheirFrozenTwins) {
    const char* figures[] = {"mage",         "enemy_mage", "archer",    "spearman",    "ork_1",
                             "ork_2",        "ork_3",      "swordsman", "bombman",     "golem",
                             "wooden_golem", "dummy",      "decoy",     "fairy_archer"};
    for (const char* fig : figures) {
        // Fourteen figures with six parts, each in a normal and a frozen form, make 168 files that
        // must exist, for example mage/head.svg and mage/head_frozen.svg.
        for (const char* part : {"head", "torso", "upper_arm", "lower_arm", "upper_leg", "lower_leg"}) {
            for (const char* suffix : {"", "_frozen"}) {
                const fs::path p = kContent / "art" / "figures" / fig / (std::string(part) + suffix + ".svg");
                ASSERT_TRUE(fs::exists(p)) << p;
                std::string warning;
                // Problems come back through the warning string, which is fresh for each file so
                // that one file's warning cannot be blamed on the next.
                const auto info = qm::tools::ParseRootAttributes(Read(p), &warning);
                EXPECT_TRUE(warning.empty()) << p << ": " << warning;
                // The joint is inside the sprite, so the rig can rotate the part about it.
                EXPECT_TRUE(info.pivot[0] >= 0 && info.pivot[0] <= 1 && info.pivot[1] >= 0 &&
                            info.pivot[1] <= 1)
                    << p;
            }
        }
    }
    // Wings are not among the six shared parts, so they are checked by name. The next test then
    // demands a wings.svg beside this file.
    EXPECT_TRUE(fs::exists(kContent / "art" / "figures" / "fairy_archer" / "wings_frozen.svg"));
}

TEST(FigureContent, FrozenTwinsShareTheirPartsPivotInSvgUnits) {
    // The ice swap replaces the sprite on a living bone: the joint must stay where it was.
    for (const auto& e : fs::recursive_directory_iterator(kContent / "art" / "figures")) {
        // The suffix is 7 characters long, and shorter stems are dropped first because size() - 7
        // would wrap round to a huge offset. For head_frozen, 11 characters long, the comparison
        // starts at 4 and the normal twin is the first 4 characters plus .svg, in the same folder.
        const std::string stem = e.path().stem().string();
        if (e.path().extension() != ".svg" || stem.size() < 7 ||
            stem.compare(stem.size() - 7, 7, "_frozen") != 0)
            continue;
        const fs::path normal = e.path().parent_path() / (stem.substr(0, stem.size() - 7) + ".svg");
        ASSERT_TRUE(fs::exists(normal)) << normal;
        const auto a = qm::tools::RasteriseSvg(normal.string(), 1.0, 4096);
        const auto b = qm::tools::RasteriseSvg(e.path().string(), 1.0, 4096);
        ASSERT_TRUE(a.ok && b.ok) << e.path();
        // Pivots are fractions of each picture's own size, so they are multiplied out before
        // comparing. A pivot at 0.5 of a width of 40 and one at 0.4 of a width of 50 both lie at
        // 20 and match, though the fractions differ.
        EXPECT_NEAR(a.info.pivot[0] * a.info.width, b.info.pivot[0] * b.info.width, 4.5) << e.path();
        EXPECT_NEAR(a.info.pivot[1] * a.info.height, b.info.pivot[1] * b.info.height, 4.5) << e.path();
    }
}

TEST(SoundContent, EverySoundACatalogueNamesIsInTheTable) {
    const json t = json::parse(Read(kContent / "sounds" / "sounds.json"), nullptr, false);
    ASSERT_FALSE(t.is_discarded());
    std::set<std::string> names;
    for (const auto& s : t["Sounds"]) names.insert(s["Name"].get<std::string>());
    // Iterating over a missing folder would throw, so the test ends here as skipped when there are
    // no catalogues.
    if (!fs::is_directory(kContent / "catalogues")) GTEST_SKIP() << "no catalogues yet";
    // Walk every catalogue value whose key ends in "Sound"; an empty name means "no sound".
    std::function<void(const json&, const std::string&)> walk = [&](const json& j, const std::string& file) {
        if (j.is_object()) {
            for (const auto& [k, v] : j.items()) {
                // The length test keeps size() - 5 from wrapping on short keys. A key that is
                // exactly "Sound" matches too, while a matching key whose value is not a string
                // goes to the else branch and is searched like any other value.
                if (v.is_string() && k.size() >= 5 && k.compare(k.size() - 5, 5, "Sound") == 0) {
                    const std::string name = v.get<std::string>();
                    EXPECT_TRUE(name.empty() || names.count(name))
                        << file << ": " << k << " = \"" << name << "\"";
                } else {
                    walk(v, file);
                }
            }
        } else if (j.is_array()) {
            // Strings and numbers inside an array end the recursion, being neither object nor
            // array.
            for (const auto& v : j) walk(v, file);
        }
    };
    for (const auto& e : fs::directory_iterator(kContent / "catalogues")) {
        if (e.path().extension() != ".json") continue;
        const json j = json::parse(Read(e.path()), nullptr, false);
        // A catalogue that does not parse is passed over, so failures from this loop are about
        // sound names only.
        if (!j.is_discarded()) walk(j, e.path().filename().string());
    }
}
