// Damaged clip and controller files: each is reported with its file and entry, keeps
// what can be kept, and never makes the animator loop without end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

using namespace qm;

namespace {

namespace fs = std::filesystem;

// Returns the whole file as raw bytes; binary mode keeps line ends and odd bytes exactly as they
// are stored. A file that cannot be opened gives an empty string, not an error.
std::string Corpus(const std::string& target, const std::string& file) {
    std::ifstream in(fs::path(QM_SOURCE_DIR) / "fuzz" / "corpus" / target / file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Looks for a part of a line, so a case can hold just the telling words of a message and leave out
// the file name and whatever else stands around them.
bool Mentions(const std::vector<std::string>& problems, std::string_view text) {
    for (const auto& p : problems)
        if (p.find(text) != std::string::npos) return true;
    return false;
}

// One damaged clip and what must be left of it: length and loop after the fallbacks, and how many
// tracks and events survive.
struct ClipCase {
    const char* name;
    std::string text;
    std::string problem;  // a problem line holds this
    float length;
    bool loop;
    size_t tracks, events;
};

// A wrong field falls back to its default; the rest of the clip stays.
TEST(AnimationLoad, ClipFieldsOfTheWrongKindFallBackOneByOne) {
    // An expected length of 1.0 and a loop of false are what a clip gets when the field is absent
    // or refused. A list loses just its faulty entries: of the three events in "event without a
    // function" the first has no fn and the second a text for t, so one is left. In "bad key is
    // skipped" two of the four keys are faulty, yet the track itself still counts.
    const ClipCase cases[] = {
        {"loop as a text", R"({"length": 0.5, "loop": "yes", "events": [{"t": 0.1, "fn": "Step"}]})",
         "field \"loop\" must be true or false", 0.5f, false, 0, 1},
        {"name not a text", R"({"name": true, "length": 0.6, "loop": true})", "field \"name\" must be a text",
         0.6f, true, 0, 0},
        {"tiny length", R"({"length": 1e-12, "loop": true, "events": [{"t": 0, "fn": "Nothing"}]})",
         "field \"length\"", 1.0f, true, 0, 1},
        {"negative length", R"({"length": -2})", "field \"length\"", 1.0f, false, 0, 0},
        {"bad key is skipped", R"({"tracks": [{"path": "A", "rot": [[0, 1], [0.5], [1, "x"], [1, 2]]}]})",
         "tracks[0]: rot[1]", 1.0f, false, 1, 0},
        {"track without a path", R"({"tracks": [{"rot": [[0, 1]]}, {"path": "B"}]})",
         "tracks[0]: missing field \"path\"", 1.0f, false, 1, 0},
        {"event without a function",
         R"({"events": [{"t": 0.2}, {"t": "x", "fn": "F"}, {"t": 0.3, "fn": "G"}]})",
         "events[0]: missing field \"fn\"", 1.0f, false, 0, 1},
        {"lists of the wrong kind", R"({"tracks": {"path": "A"}, "events": 3, "rootMotion": []})",
         "field \"tracks\" must be a list", 1.0f, false, 0, 0},
        {"found by the fuzzer (1)", Corpus("anim_clip", "anim_clip_sig-8264efae.json"),
         "unknown field \"lengthname\"", 1.0f, false, 1, 0},
        {"found by the fuzzer (2)", Corpus("anim_clip", "anim_clip_sig-a85f2cc5.json"),
         "field \"loop\" must be true or false", 0.6f, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        auto clip = ParseAnimationClip(c.text, "animations/t.json", problems);
        // The clip is dereferenced below, so a null one has to end the test here; the cases after
        // it are then not run.
        ASSERT_TRUE(clip) << c.name;
        EXPECT_TRUE(Mentions(problems, c.problem)) << c.name << ": " << ::testing::PrintToString(problems);
        EXPECT_TRUE(Mentions(problems, "animations/t.json")) << c.name;
        EXPECT_FLOAT_EQ(clip->length, c.length) << c.name;
        EXPECT_EQ(clip->loop, c.loop) << c.name;
        EXPECT_EQ(clip->tracks.size(), c.tracks) << c.name;
        EXPECT_EQ(clip->events.size(), c.events) << c.name;
    }
}

// The idle clip with a length of 1e-12 and one event ran out of memory in the event walk.
TEST(AnimationLoad, TheEventWalkIsBoundedWhateverTheClip) {
    std::vector<std::string> problems;
    auto clip =
        ParseAnimationClip(Corpus("anim_clip", "content_mage_idle_tiny_length.json"), "idle", problems);
    ASSERT_TRUE(clip);
    EXPECT_GE(clip->length, kMinClipLength);
    EXPECT_EQ(clip->tracks.size(), 12u) << "the tracks are kept";

    // A clip built in code bypasses the reader; the walk is still bounded.
    AnimationClip tiny;
    // Set directly on the struct, so the lower limit that parsed clips are held to does not apply.
    tiny.length = 1e-9f;
    tiny.loop = true;
    tiny.events.push_back({0, "Tick", ""});
    size_t fired = 0;
    // A looping clip of 1e-9 s would pass its event about 20 million times in 0.02 s; the walk has
    // to stop after at most kMaxEventPasses calls.
    tiny.EventsBetween(0.0, 0.02, [&](const AnimationEvent&) { ++fired; });
    EXPECT_LE(fired, static_cast<size_t>(kMaxEventPasses));
    // The counter is not reset, so the bound that follows covers both walks together.
    tiny.EventsBetween(0.0, 1e300, [&](const AnimationEvent&) { ++fired; });
    EXPECT_LE(fired, static_cast<size_t>(kMaxEventPasses));
}

// A case with 0 states checks the problem line and the default state, but neither of the two
// counts.
struct ControllerCase {
    const char* name;
    std::string text;
    std::string problem;
    size_t states, transitions;
};

TEST(AnimationLoad, ControllerFaultsLeaveOutOnlyWhatTheyTouch) {
    // Has no outer braces, so that a case can wrap it in its own and add states and transitions
    // behind it.
    const std::string params =
        R"("parameters": [{"name": "Fire", "type": "bool"}, {"name": "Speed", "type": "float"}])";
    // A fault costs the smallest piece that depends on it. A text for a state's speed leaves the
    // state in place, while a text for a duration drops its transition: of the two in "duration as
    // a text" the second stays, hence 1.
    const ControllerCase cases[] = {
        {"speed as a text", "{" + params + R"(, "states": [{"name": "A", "clip": "a", "speed": "fast"}]})",
         "field \"speed\" must be a number", 1, 0},
        {"duration as a text",
         "{" + params +
             R"(, "states": [{"name": "A", "clip": "a"}, {"name": "B", "clip": "b"}],
                "transitions": [{"from": "A", "to": "B", "conditions": [{"param": "Fire"}], "duration": "1s"},
                                {"from": "B", "to": "A", "exitTime": 1}]})",
         "transitions[0]: the transition is left out", 2, 1},
        {"unknown parameter in a condition",
         "{" + params +
             R"(, "states": [{"name": "A", "clip": "a"}],
                "transitions": [{"from": "Any", "to": "A", "conditions": [{"param": "Nope"}]}]})",
         "unknown parameter 'Nope'", 1, 0},
        {"parameter of an unknown type",
         R"({"parameters": [{"name": "F", "type": "vector"}], "states": [{"name": "A", "clip": "a", "speedParam": "F"}]})",
         "undeclared parameter 'F'", 1, 0},
        {"clip name leaving the folder", R"({"states": [{"name": "A", "clip": "../../etc/passwd"}]})",
         "leaves the animations folder", 1, 0},
        {"state not an object", R"({"states": [5, {"name": "A", "clip": "a"}], "defaultState": "Z"})",
         "\"defaultState\" 'Z' is not a state", 1, 0},
        {"found by the fuzzer (1)", Corpus("anim_controller", "anim_controller_sig-155e7cdc.json"),
         "states[1]", 1, 0},
        {"the mage with a text speed", Corpus("anim_controller", "content_mage_controller_speed_string.json"),
         "field \"speed\" must be a number", 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        auto ctl = ParseAnimatorController(c.text, "animations/t.controller.json", problems);
        ASSERT_TRUE(ctl) << c.name << ": " << ::testing::PrintToString(problems);
        EXPECT_TRUE(Mentions(problems, c.problem)) << c.name << ": " << ::testing::PrintToString(problems);
        if (c.states) {
            EXPECT_EQ(ctl->states.size(), c.states) << c.name;
            EXPECT_EQ(ctl->transitions.size(), c.transitions) << c.name;
        }
        // FindState gives an index, negative for an unknown name. Whatever was dropped, the
        // default must still lead to a state, even where the text named one that does not exist,
        // such as "Z".
        EXPECT_GE(ctl->FindState(ctl->defaultState), 0) << c.name;
        for (const auto& s : ctl->states)
            EXPECT_TRUE(s.clip.empty() || s.clip.find("..") == std::string::npos);
    }
}

// Every controller the fuzzer broke still parses or is refused, never throws.
TEST(AnimationLoad, FuzzerFindingsNeverThrow) {
    // Walks the folder, so a new finding put there is run without a change here. Nothing in the
    // loop catches an exception, so a parse that throws fails the test.
    for (const auto& e :
         fs::directory_iterator(fs::path(QM_SOURCE_DIR) / "fuzz" / "corpus" / "anim_controller")) {
        std::vector<std::string> problems;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        auto c = ParseAnimatorController(s.str(), e.path().filename().string(), problems);
        // A refusal is a valid result, but it has to come with a reason.
        if (!c) {
            EXPECT_FALSE(problems.empty()) << e.path();
        }
    }
    // Refused as a whole: no text, a list at the top, no states, and a lone state called "Any",
    // the word transitions use for leaving from whatever state is current.
    for (const char* bad : {"", "[]", "{\"states\": []}", "{\"states\": [{\"name\": \"Any\"}]}"}) {
        std::vector<std::string> problems;
        EXPECT_FALSE(ParseAnimatorController(bad, "t", problems)) << bad;
        EXPECT_FALSE(problems.empty()) << bad;
    }
}

// The library refuses names that would read files outside the animations folder.
TEST(AnimationLoad, LibraryNamesStayInsideTheAnimationsFolder) {
    Log::CaptureForTests(true);
    Log::ClearCaptured();
    Paths::SetContentDir(fs::path(QM_SOURCE_DIR) / "content");
    // Emptied so that a clip cached earlier cannot answer in place of the content folder just set.
    Animations::ClearCache();
    EXPECT_FALSE(Animations::Clip("../settings"));
    EXPECT_FALSE(Animations::Clip("/etc/hostname"));
    EXPECT_TRUE(Log::CapturedContains("leaves the animations folder"));
    // A plain name still loads, which shows that the two refusals come from the names and not from
    // a wrong folder.
    EXPECT_TRUE(Animations::Clip("mage_idle"));
    Animations::ClearCache();
    Log::CaptureForTests(false);
}

}  // namespace
