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
        engine.RegisterScene("S", [this](Scene& s) {
            GameObject* cam = s.CreateObject("Camera");
            cam->AddComponent<Camera>()->orthographicSize = 5;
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
    int Run(const std::vector<std::string>& lines) { return app::RunScriptLines(engine, lines, out); }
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
    for (const Case& c : std::vector<Case>{{"jump 3", "unknown command"},
                                           {"wait soon", "usage: wait"},
                                           {"send Ping int:x", "bad payload"},
                                           {"drag 1 2 3", "usage: drag"},
                                           {"tap Nobody", "no active button"},
                                           {"scene Nowhere", "unknown scene"}}) {
        out.str("");
        EXPECT_EQ(Run({"wait 0", c.line, "send Ping never"}), 2) << c.line;
        EXPECT_NE(out.str().find("\"line\":2,\"error\""), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(c.why), std::string::npos) << out.str();
    }
    EXPECT_TRUE(rec->got.empty()) << "nothing after a bad line runs";
}

TEST_F(Script, DragGoesThroughThePointerPath) {
    ASSERT_EQ(Run({"drag -1 0 -3 -1 0.2"}), 0) << out.str();
    EXPECT_NE(out.str().find("\"cmd\":\"drag\""), std::string::npos);
}

TEST(GameStartUp, FreshDataFolderStoresEmptySaveDataAndReachesTheMenu) {
    auto dir = std::filesystem::temp_directory_path() / ("qm_startup_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Paths::SetDataDir(dir);
    {
        Engine engine{EngineConfig{.virtualClock = true}};
        std::vector<std::pair<std::string, double>> scenes;
        engine.sceneLoaded.Connect([&](Scene& s) { scenes.emplace_back(s.name(), engine.unscaledTime()); });
        game::BootOptions opt;
        opt.headless = true;
        ASSERT_TRUE(game::Boot(engine, opt));
        ASSERT_TRUE(engine.LoadSceneNow(game::FirstScene()));
        std::ostringstream out;
        ASSERT_EQ(app::RunScriptLines(engine, {"wait 3", "dump"}, out), 0);
        ASSERT_EQ(scenes.size(), 2u);
        EXPECT_EQ(scenes[0].first, "InitScene");
        EXPECT_EQ(scenes[1].first, "MainScene");
        EXPECT_NEAR(scenes[1].second, 2.2, 0.05);
        EXPECT_NE(out.str().find(R"("SaveData":"{\"s\":\"\",\"i\":\"\",\"f\":\"\"}")"), std::string::npos)
            << out.str();
    }
    PreferenceStore::SetCurrent(nullptr);
    std::filesystem::remove_all(dir);
}
