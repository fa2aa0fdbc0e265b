// The content check reads every kind of file the game reads at run time. Each damaged
// file that once crashed the game while the check said "no problems" is put in place
// of its counterpart in a copy of the content folder and must be reported by name.
#include "game/scenes/ContentCheck.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/anim/AnimationLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "game/presentation/SoundsManager.h"

namespace qm::game {
namespace {

namespace fs = std::filesystem;

// Tests only read from the source tree; what they damage, write or delete lies in the copy under
// root_.
const fs::path kSource = QM_SOURCE_DIR;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The copy of the content folder is made once and shared by the tests of this suite, so a test
// that changes a file in it must put it back before it ends.
class ContentCheckTest : public ::testing::Test {
protected:
    // mkdtemp writes the final name over the X's in place, which is why the template is a mutable
    // string and not a literal. The atlas folder starts out empty; it has to exist because an
    // ofstream creates files but not folders.
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "qm_content_XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        fs::copy(kSource / "content", root_ / "content", fs::copy_options::recursive);
        fs::create_directories(root_ / "build" / "atlas");
    }
    // The error_code overload keeps a failed clean-up from throwing.
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The paths are global state, so they are pointed at the copy again before each test.
    void SetUp() override {
        Log::CaptureForTests(true);
        Paths::SetContentDir(root_ / "content");
        Paths::SetBuildContentDir(root_ / "build");
    }
    void TearDown() override {
        Paths::SetContentDir(kSource / "content");
        Log::CaptureForTests(false);
    }
    // Problems with `file` (relative to the content folder) holding `text`; the file is restored after.
    static std::vector<std::string> ProblemsWith(const std::string& file, const std::string& text) {
        const fs::path p = root_ / "content" / file;
        // A case may name a file the content folder does not have. Such a file is removed
        // afterwards, since writing back an empty text would leave a new, broken file for the next
        // case.
        const bool existed = fs::exists(p);
        const std::string before = existed ? ReadFile(p) : std::string();
        // The stream is a temporary: it is closed at the end of this statement, so the text is on
        // disk before the check reads it.
        std::ofstream(p, std::ios::binary) << text;
        auto problems = CollectContentProblems();
        if (existed)
            std::ofstream(p, std::ios::binary) << before;
        else
            fs::remove(p);
        return problems;
    }
    static fs::path root_;
};

fs::path ContentCheckTest::root_;

std::string Corpus(const std::string& target, const std::string& file) {
    return ReadFile(kSource / "fuzz" / "corpus" / target / file);
}

// Both texts must stand in the same line. A file named in one problem and the fault described in
// another do not count as a match.
bool Mentions(const std::vector<std::string>& problems, std::string_view a, std::string_view b) {
    for (const auto& p : problems)
        if (p.find(a) != std::string::npos && p.find(b) != std::string::npos) return true;
    return false;
}

TEST_F(ContentCheckTest, TheAuthoredContentHasNoProblems) {
    auto problems = CollectContentProblems();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

struct DamagedFile {
    const char* file;     // in the content folder
    std::string text;     // what it holds instead
    const char* problem;  // a reported line names the file and holds this
};

TEST_F(ContentCheckTest, EveryKindOfDamagedFileIsReportedWithFileAndEntry) {
    // Each text has one kind of fault, so the expected line can come from nothing else. The
    // hundred nested brackets, for example, are balanced and valid JSON; only their depth can be
    // refused. The two sound paths, one absolute and one climbing with "..", share one expected
    // text, so a single report of either satisfies that case.
    const DamagedFile cases[] = {
        {"animations/mage_idle.json", Corpus("anim_clip", "content_mage_idle_loop_string.json"),
         "field \"loop\" must be true or false"},
        {"animations/mage_idle.json", Corpus("anim_clip", "content_mage_idle_tiny_length.json"),
         "field \"length\""},
        {"animations/mage.controller.json",
         Corpus("anim_controller", "content_mage_controller_speed_string.json"),
         "states[0]: field \"speed\" must be a number"},
        {"animations/mage.controller.json", R"({"states": [{"name": "A", "clip": "no_such_clip"}]})",
         "clip 'no_such_clip', which has no file"},
        {"sounds/sounds.json", Corpus("sound_table", "sounds_name_number.json"),
         "Sounds[0]: field \"Name\" must be a text"},
        {"sounds/sounds.json",
         R"({"Sounds": [{"Name": "A", "Audio": "/etc/passwd"}, {"Name": "B", "RandomAudios": ["../x.wav"]}]})",
         "leaves the content folder"},
        {"settings.json", R"({"WorldTimeUrl": 5})", "field \"WorldTimeUrl\" must be a text"},
        {"settings.json", R"({"WorldTimeUrl": "ftp://example.org"})", "must start with http:// or https://"},
        {"strings/en/Game.json", R"({"Play": 5})", "entry \"Play\" must be a text"},
        {"animations/run.json", std::string(100, '[') + std::string(100, ']'), "nested deeper"},
    };
    for (const auto& c : cases) {
        auto problems = ProblemsWith(c.file, c.text);
        EXPECT_TRUE(Mentions(problems, c.file, c.problem))
            << c.file << " / " << c.problem << ": " << ::testing::PrintToString(problems);
    }
}

// The index lies in the build folder, out of reach of ProblemsWith, so the test writes and removes
// it itself. Sprite "a" gives its page as a text; sprite "b" asks for page 3 although the index
// lists a single page, whose number is 0.
TEST_F(ContentCheckTest, TheBuiltAtlasIndexIsChecked) {
    const fs::path atlas = root_ / "build" / "atlas" / "atlas.json";
    std::ofstream(atlas, std::ios::binary)
        << R"({"meta":{"pages":["atlas_0.png"]},"sprites":{"a":{"page":"0","x":1,"y":1,"w":2,"h":2},)"
        << R"("b":{"page":3,"x":1,"y":1,"w":2,"h":2}}})";
    auto problems = CollectContentProblems();
    fs::remove(atlas);
    EXPECT_TRUE(Mentions(problems, "sprites \"a\"", "field \"page\" must be a number"))
        << ::testing::PrintToString(problems);
    EXPECT_TRUE(Mentions(problems, "sprites \"b\"", "is not one of the 1 pages"));
}

// The sound table the game loads: a faulty entry falls back field by field, one
// without a usable name is left out, and the rest of the table stays.
TEST(SoundTable, FaultyEntriesFallBackAndTheRestStays) {
    // The text is parsed directly, with no content folder involved, hence a plain TEST without the
    // fixture.
    std::vector<std::string> problems;
    SoundTable t = ReadSoundTable(
        R"({"Sounds": [{"Name": 5, "Audio": "a.wav"}, {"Name": "Hit", "Audio": 3, "Volume": "loud", "Pitch": 0.5},
                       {"Name": "Die", "RandomAudios": ["d1.wav", 7, "../d2.wav"], "ConnectedEvents": "EnemyDie"}],
            "MusicList": ["m.ogg", "/abs.ogg"], "MusicVolume": 9})",
        "sounds/sounds.json", problems);
    ASSERT_TRUE(t.readable);
    // Three entries go in and the one named 5 is dropped, so t.Sounds[0] is input entry 1, "Hit".
    // Problems keep the input numbering, which is why "Hit" is reported below as Sounds[1]. The
    // assertion also guards the indexing that follows.
    ASSERT_EQ(t.Sounds.size(), 2u);
    EXPECT_EQ(t.Sounds[0].Name, "Hit");
    EXPECT_EQ(t.Sounds[0].Audio, "");
    EXPECT_EQ(t.Sounds[0].Volume, 1.0f);
    EXPECT_EQ(t.Sounds[0].Pitch, 0.5f);
    // Of the three items, 7 is not a text and "../d2.wav" climbs out of the folder, so only
    // "d1.wav" stays. The climbing path is reported under its input position, 2.
    EXPECT_EQ(t.Sounds[1].RandomAudios, std::vector<std::string>{"d1.wav"});
    EXPECT_TRUE(t.Sounds[1].ConnectedEvents.empty());
    EXPECT_EQ(t.MusicList, std::vector<std::string>{"m.ogg"});
    EXPECT_EQ(t.MusicVolume, 1.0f);
    EXPECT_TRUE(Mentions(problems, "Sounds[1] \"Hit\"", "field \"Volume\" must be a number"));
    EXPECT_TRUE(Mentions(problems, "Sounds[2] \"Die\"", "RandomAudios[2]"));

    // Emptied so that the next expectation can only be met by problems of the second table.
    problems.clear();
    SoundTable crash = ReadSoundTable(Corpus("sound_table", "sounds_table_crash.json"), "t", problems);
    EXPECT_FALSE(problems.empty());
    for (const auto& s : crash.Sounds) EXPECT_FALSE(s.Name.empty());
}

// Figures play what the check read: nothing is read again in a battle.
TEST_F(ContentCheckTest, ClipsAndControllersTheCheckReadAreKeptForTheAnimator) {
    // Without this, a clip kept by an earlier test could answer and hide that the check kept
    // nothing.
    Animations::ClearCache();
    const fs::path dir = root_ / "content" / "animations";
    const std::string clipText = ReadFile(dir / "bow_hold.json");
    const std::string controllerText = ReadFile(dir / "archer.controller.json");
    (void)CollectContentProblems();
    // Gone from disk: only what the check kept can answer.
    fs::remove(dir / "bow_hold.json");
    fs::remove(dir / "archer.controller.json");
    auto clip = Animations::Clip("bow_hold");
    auto controller = Animations::Controller("archer");
    // Both files are written back before the assertions, because a failed ASSERT leaves the test
    // at once and the shared copy would stay two files short.
    std::ofstream(dir / "bow_hold.json", std::ios::binary) << clipText;
    std::ofstream(dir / "archer.controller.json", std::ios::binary) << controllerText;
    ASSERT_TRUE(clip);
    ASSERT_TRUE(controller);
    EXPECT_EQ(clip->name, "bow_hold");
    EXPECT_EQ(controller->name, "archer");
    EXPECT_FALSE(controller->states.empty());
    // What was read from the temporary copy must not be served to later tests.
    Animations::ClearCache();
}

}  // namespace
}  // namespace qm::game
