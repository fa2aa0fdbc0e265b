/*
 * Checks how Paths chooses the authored content folder, the built one and a font file, and what it
 * reports when content is absent. The PathsTest cases work in a scratch folder and change
 * process-wide state, namely the Paths overrides and environment variables, so TearDown must run
 * before the next test resolves anything. The PathsTree cases skip the fixture and look at the
 * real content folder this run resolves to.
 */
#include "engine/core/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using namespace qm;

namespace {
// A scratch folder, and the explicit settings put back afterwards.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("qm_paths_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* v : {"QM_CONTENT_DIR", "QM_BUILD_CONTENT_DIR"})
            saved.emplace_back(v, std::getenv(v) ? std::getenv(v) : "");
    }
    void TearDown() override {
        // An empty path drops the override, which would otherwise outlive this test.
        Paths::SetContentDir({});
        Paths::SetBuildContentDir({});
        for (auto& [k, v] : saved) setenv(k.c_str(), v.c_str(), 1);
        fs::remove_all(dir);
    }
    // Parents come first because ofstream creates no folders and would fail silently.
    void Touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "{}";
    }
    fs::path dir;
    std::vector<std::pair<std::string, std::string>> saved;
};
}  // namespace

TEST_F(PathsTest, AnExplicitSettingWinsAndAWholeInstallServesBothKinds) {
    Touch(dir / "catalogues" / "staffs.json");
    Touch(dir / "strings" / "en" / "Game.json");
    Touch(dir / "atlas" / "atlas.json");
    // A value inherited from the environment could otherwise answer for the built folder, which
    // here must follow from the content folder.
    unsetenv("QM_BUILD_CONTENT_DIR");
    setenv("QM_CONTENT_DIR", "/nowhere", 1);
    Paths::SetContentDir(dir);
    EXPECT_EQ(Paths::ContentDir(), dir) << "the set value before the environment";
    EXPECT_EQ(Paths::BuildContentDir(), dir) << "a content folder with its own atlas is an install";
    EXPECT_TRUE(Paths::ContentProblems().empty());

    // With the override gone the variable shows through, and its path comes back as given.
    Paths::SetContentDir({});
    EXPECT_EQ(Paths::ContentDir(), "/nowhere");
}

TEST_F(PathsTest, MissingContentIsNamedWithWhereItWasLookedFor) {
    Paths::SetContentDir(dir);
    Paths::SetBuildContentDir(dir / "built");
    auto problems = Paths::ContentProblems();
    // Stops here on a wrong count, since the indexing below would read past the end.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("catalogues/"), std::string::npos);
    EXPECT_NE(problems[0].find(dir.string()), std::string::npos);
    EXPECT_NE(problems[1].find("atlas/atlas.json"), std::string::npos);
    EXPECT_NE(problems[1].find((dir / "built").string()), std::string::npos);
}

TEST_F(PathsTest, AShippedFontReplacesTheSystemOne) {
    Paths::SetContentDir(dir / "authored");
    Paths::SetBuildContentDir(dir / "built");
    const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    EXPECT_EQ(Paths::FontFile(system), system);
    // The authored content's copy serves, and a built folder's own copy comes before it.
    Touch(dir / "authored" / "fonts" / "DejaVuSans.ttf");
    EXPECT_EQ(Paths::FontFile(system), (dir / "authored" / "fonts" / "DejaVuSans.ttf").string());
    Touch(dir / "built" / "fonts" / "DejaVuSans.ttf");
    EXPECT_EQ(Paths::FontFile(system), (dir / "built" / "fonts" / "DejaVuSans.ttf").string());
    // Replacement goes by file name: a shipped DejaVuSans.ttf leaves a request for
    // NotoSans-Bold.ttf unchanged.
    EXPECT_EQ(Paths::FontFile("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"),
              "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf");
    EXPECT_EQ(Paths::FontFile(""), "");
}

TEST(PathsTree, TheGameShipsItsFonts) {
    // A host without system fonts (the browser) draws text with these alone.
    for (const char* f : {"DejaVuSans.ttf", "NotoSans-Bold.ttf", "NotoSerifDisplay-Bold.ttf"})
        EXPECT_TRUE(fs::is_regular_file(Paths::ContentDir() / "fonts" / f)) << f;
}

TEST(PathsTree, WithNothingSetTheBuildTreeIsFound) {
    // Test programs live in a build tree; with no setting the resolver lands there.
    std::string c = std::getenv("QM_CONTENT_DIR") ? std::getenv("QM_CONTENT_DIR") : "";
    // The old value is already copied, as getenv's pointer may not survive this call.
    unsetenv("QM_CONTENT_DIR");
    EXPECT_TRUE(fs::is_directory(Paths::ContentDir() / "catalogues")) << Paths::ContentDir();
    setenv("QM_CONTENT_DIR", c.c_str(), 1);
}
