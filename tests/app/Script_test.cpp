/*
 * Feeds lines of text to the script runner, first in a small hand-made scene and at the end in the
 * booted game. Events sent by a script come back through the scene's Recorder, taps through a
 * click counter, and the runner's reports as JSON lines in a string stream. The runner returns 0
 * when the script ends or is stopped and 2 when a line is refused. The stream keeps growing over
 * several runs in one test unless the test clears it.
 */
#include "app/Script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiFactory.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/scenes/GameSetup.h"

using namespace qm;

namespace {
// Keeps each payload as its described text, which shows the type along with the value: the number
// 7 reads int:7, while a string comes in quotes.
struct Recorder : Component {
    QM_COMPONENT(Recorder)
    std::vector<std::string> got;
    void OnEnable() override {
        EventManager::StartListening("Ping", this, &Recorder::OnPing);
        EventManager::StartListening("StartAimingPosition", this, &Recorder::OnPing);
    }
    void OnPing(const EventParam& p) { got.push_back(p.Describe()); }
};

class Script : public ::testing::Test {
protected:
    void SetUp() override {
        engine.System<RenderSystem>().EnsureInit();
        engine.System<EventSystem>();
        // The scene is built when SetUp loads it, and that is when rec gets its value. The scene
        // owns the recorder; the fixture only points at it.
        engine.RegisterScene("S", [this](Scene& s) {
            GameObject* cam = s.CreateObject("Camera");
            cam->AddComponent<Camera>()->orthographicSize = 5;
            // Created before the recorder, which subscribes to its events as soon as it is
            // enabled.
            s.CreateObject("bus")->AddComponent<EventManager>();
            rec = s.CreateObject("rec")->AddComponent<Recorder>();
            GameObject* canvas = s.CreateObject("Canvas");
            canvas->AddComponent<RectTransform>();
            canvas->AddComponent<Canvas>();
            Button* b = UI::MakeButton(canvas, "Go", "", {200, 80}, {0, 0}, "Go");
            b->onClick.AddListener([this] { ++clicks; });
        });
        ASSERT_TRUE(engine.LoadSceneNow("S"));
    }
    int Run(const std::vector<std::string>& lines, const app::ScriptOptions& opt = {}) {
        return app::RunScriptLines(engine, lines, out, opt);
    }
    // Time advances with frames and not with the wall clock, so a script's waits take no real
    // waiting.
    Engine engine{EngineConfig{.virtualClock = true}};
    Recorder* rec = nullptr;
    int clicks = 0;
    std::ostringstream out;
};
}  // namespace

TEST_F(Script, CarriesOutLinesInOrderWithOneJsonLineEach) {
    int rc = Run({"# a comment", "", "wait 0.5", "send Ping int:7", "send Ping vec:1.5,-2", "send Ping hello",
                  "tap Go"});
    ASSERT_EQ(rc, 0) << out.str();
    // A vector given with two numbers gets a z of 0, and a word without a type prefix arrives as a
    // string.
    EXPECT_EQ(rec->got, (std::vector<std::string>{"int:7", "vec:1.5,-2,0", "\"hello\""}));
    EXPECT_EQ(clicks, 1);
    std::istringstream lines(out.str());
    std::string l;
    int n = 0;
    while (std::getline(lines, l)) {
        ++n;
        EXPECT_EQ(l.front(), '{');
    }
    EXPECT_EQ(n, 5);
    EXPECT_NE(out.str().find("\"line\":3,\"cmd\":\"wait\",\"t\":0.500"), std::string::npos) << out.str();
}

TEST_F(Script, BadLinesStopWithTheirLineNumber) {
    struct Case {
        std::string line;
        std::string why;
    };
    // The integer cases lie outside 32 bits, the closest by just one (2147483648). Among the byte
    // cases, "caf\xc3" breaks off inside a two-byte character, and \xed\xa0\x80 encodes the
    // surrogate U+D800, which UTF-8 does not allow.
    for (const Case& c : std::vector<Case>{{"jump 3", "unknown command"},
                                           {"wait soon", "usage: wait"},
                                           {"send Ping int:x", "bad payload"},
                                           {"send Ping int:1e300", "whole number from -2147483648"},
                                           {"send Ping int:-1e19", "whole number from -2147483648"},
                                           {"send Ping int:2147483648", "whole number from -2147483648"},
                                           {"send Ping \xff", "not valid UTF-8"},
                                           {"\xff", "not valid UTF-8"},
                                           {"send Ping caf\xc3", "not valid UTF-8"},
                                           {"send Ping \xed\xa0\x80", "not valid UTF-8"},
                                           {"drag 1 2 3", "usage: drag"},
                                           {"tap Nobody", "active buttons: Go"},
                                           {"move 1 1", "move without a press"},
                                           {"release", "release without a press"},
                                           {"scene Nowhere", "unknown scene"}}) {
        // All cases share one stream, so without this an earlier case's error could satisfy the
        // checks of a later one.
        out.str("");
        EXPECT_EQ(Run({"wait 0", c.line, "send Ping never"}), 2) << c.line;
        EXPECT_NE(out.str().find("\"line\":2,\"error\""), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(c.why), std::string::npos) << out.str();
    }
    EXPECT_TRUE(rec->got.empty()) << "nothing after a bad line runs";
}

TEST_F(Script, IntPayloadsReachTheirLimitsExactly) {
    // Both ends of the 32-bit range, and \xc3\xa9 as the complete form of the character that is
    // cut short among the bad lines.
    ASSERT_EQ(Run({"send Ping int:2147483647", "send Ping int:-2147483648", "send Ping caf\xc3\xa9"}), 0)
        << out.str();
    EXPECT_EQ(rec->got, (std::vector<std::string>{"int:2147483647", "int:-2147483648", "\"caf\xc3\xa9\""}));
}

TEST_F(Script, WaitsAreBoundedByTheEndOfTheRun) {
    app::ScriptOptions opt;
    // The limit is a point in engine time, not a length for each wait: the first wait uses 4 of
    // the 5 seconds, and the second is refused before it begins.
    opt.endTime = 5;
    EXPECT_EQ(Run({"wait 4", "wait 1e12"}, opt), 2);
    EXPECT_NE(out.str().find("\"line\":2,\"error\":\"wait 1e12 goes past the end of the run at 5 s"),
              std::string::npos)
        << out.str();
    EXPECT_NEAR(engine.unscaledTime(), 4, 0.05) << "the refused wait ran no frames";
}

TEST_F(Script, AStopRequestEndsALongWaitAtTheNextFrame) {
    app::ScriptOptions opt;
    int frames = 0;
    // The runner advances through this hook, so the hook has to run the engine's frame itself. The
    // request comes at frame 30, long before 3000 seconds have passed.
    opt.frame = [&] {
        engine.Frame();
        if (++frames == 30) engine.quitRequested = true;
    };
    // Being stopped is a normal end and returns 0, unlike a refused line.
    EXPECT_EQ(Run({"wait 3000", "send Ping never"}, opt), 0);
    EXPECT_EQ(frames, 30);
    EXPECT_TRUE(rec->got.empty()) << "nothing after the stop runs";
    EXPECT_NE(out.str().find("\"stopped\""), std::string::npos) << out.str();
}

TEST_F(Script, APressCanBeHeldWhileTimePasses) {
    ASSERT_EQ(Run({"press -1 0", "move -2 -1 0.2", "wait 0.5", "where", "release"}), 0) << out.str();
    // The recorder also listens for StartAimingPosition, so an empty list means that the held
    // press started no aiming in this scene.
    EXPECT_EQ(rec->got.size(), 0u);
    // Every line reports; the pointer stays where the move left it until the release.
    EXPECT_NE(out.str().find("\"cmd\":\"release\",\"t\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\"at\":[-2.00,-1.00]}"), std::string::npos) << out.str();
    EXPECT_EQ(Run({"press 0 0", "press 1 1"}), 2) << "one press at a time";
    EXPECT_EQ(Run({"press 0 0", "drag 0 0 1 1 0"}), 2) << "no drag while a press is held";
}

TEST_F(Script, WhereNamesTheMageEnemiesAndTapZone) {
    ASSERT_EQ(Run({"where"}), 0) << out.str();
    // This scene has none of them: each is reported empty rather than left out.
    EXPECT_NE(out.str().find("\"mage\":null,\"enemies\":[],\"tap_zone\":null"), std::string::npos)
        << out.str();
}

TEST_F(Script, DragGoesThroughThePointerPath) {
    // From (-1, 0) to (-3, -1) in 0.2 seconds, all in one line with no press or release around it.
    ASSERT_EQ(Run({"drag -1 0 -3 -1 0.2"}), 0) << out.str();
    EXPECT_NE(out.str().find("\"cmd\":\"drag\""), std::string::npos);
}

TEST(GameStartUp, FreshDataFolderStoresEmptySaveDataAndReachesTheMenu) {
    auto dir = std::filesystem::temp_directory_path() / ("qm_startup_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // A folder of its own for this process, emptied first, so that the boot finds nothing saved.
    Paths::SetDataDir(dir);
    {
        Engine engine{EngineConfig{.virtualClock = true}};
        std::vector<std::pair<std::string, double>> scenes;
        // Connected before the first load, so that both scenes are recorded, each with the time it
        // came up.
        engine.sceneLoaded.Connect([&](Scene& s) { scenes.emplace_back(s.name(), engine.unscaledTime()); });
        game::BootOptions opt;
        opt.headless = true;
        ASSERT_TRUE(game::Boot(engine, opt));
        ASSERT_TRUE(engine.LoadSceneNow(game::FirstScene()));
        std::ostringstream out;
        ASSERT_EQ(app::RunScriptLines(engine, {"wait 3", "dump"}, out), 0);
        // The script's wait of 3 seconds outlasts the change to the menu at about 2.2, so both
        // loads have happened by now.
        ASSERT_EQ(scenes.size(), 2u);
        EXPECT_EQ(scenes[0].first, "InitScene");
        EXPECT_EQ(scenes[1].first, "MainScene");
        EXPECT_NEAR(scenes[1].second, 2.2, 0.05);
        EXPECT_NE(out.str().find(R"("SaveData":"{\"s\":\"\",\"i\":\"\",\"f\":\"\"}")"), std::string::npos)
            << out.str();
    }
    // The engine is already gone here. Later tests in this process must not inherit a store whose
    // folder is about to be removed.
    PreferenceStore::SetCurrent(nullptr);
    std::filesystem::remove_all(dir);
}
