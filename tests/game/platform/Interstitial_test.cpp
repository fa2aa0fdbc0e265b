// The rewarded video: a desktop panel that pays once, only when watched to the end.
#include "game/platform/Interstitial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTestDriver.h"
#include "game/platform/DesktopRewardedVideo.h"

namespace qm {
namespace {

// Interstitial is driven through static calls, so its state is reset on both sides of a test; a
// video left over from one case could otherwise be ready or pay in the next.
class RewardedVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        Interstitial::ResetStatics();
        engine.System<EventSystem>();
    }
    void TearDown() override {
        Interstitial::ResetStatics();
        Log::CaptureForTests(false);
    }
    DesktopRewardedVideo& Install(float load = 1, float watch = 3, bool fail = false) {
        DesktopVideoSettings s;
        s.LoadSeconds = load;
        s.WatchSeconds = watch;
        s.FailToLoad = fail;
        return InstallDesktopRewardedVideo(s);
    }
    // Steps whole frames on the virtual clock, so a run may end up to a frame late and the tests
    // leave a margin around each deadline. The 1e-9 slack keeps a rounding error from adding one
    // more frame.
    void Run(double seconds) {
        double end = engine.unscaledTime() + seconds;
        while (engine.unscaledTime() < end - 1e-9) engine.Frame();
    }
    /// What a reward button does: show, then hand the action.
    void Watch(int& paid) {
        // The order matters: an action handed over while no video shows is dropped, so the show
        // call has to come first. The counter is captured by reference and must outlive the video.
        Interstitial::ShowRewardedVideo();
        Interstitial::OnRewardedVideoRewarded([&paid] { ++paid; });
    }

    Engine engine{EngineConfig{.virtualClock = true, .screenWidth = 1280, .screenHeight = 590}};
};

// Looks at 0.5 s, before the 1 s load time, and at 1.1 s, just after it. Two more seconds would
// expose a second announcement.
TEST_F(RewardedVideoTest, LoadsAfterItsDelayAndAnnouncesItOnce) {
    int ready = 0;
    Interstitial::onRewardedVideoReady.Connect([&] { ++ready; });
    Install(1.0f);
    EXPECT_FALSE(Interstitial::isRewardedVideoReady());
    Run(0.5);
    EXPECT_FALSE(Interstitial::Stat_RewardIsLoaded());
    Run(0.6);
    EXPECT_TRUE(Interstitial::isRewardedVideoReady());
    EXPECT_TRUE(Interstitial::Stat_RewardIsLoaded());
    Run(2);
    EXPECT_EQ(ready, 1);
}

// Both taps count into the same variable, so a total of 1 means that one of the two actions was
// paid. With a 3 s video nothing is due at 2.5 s, and the payment is there at 3.5 s.
TEST_F(RewardedVideoTest, WatchedToTheEndPaysOnceEvenAfterADoubleTap) {
    auto& video = Install(0.1f, 3);
    Run(0.2);
    int paid = 0;
    Watch(paid);
    Watch(paid);  // the second tap of a double tap
    ASSERT_TRUE(video.panel());
    EXPECT_TRUE(video.panel()->activeInHierarchy());
    Run(2.5);
    EXPECT_EQ(paid, 0) << "paid before the countdown ran out";
    Run(1);
    EXPECT_EQ(paid, 1);
    EXPECT_FALSE(video.panel());
    EXPECT_FALSE(Interstitial::IsShowing());
    // The next video loads and pays only its own action.
    Run(0.2);
    ASSERT_TRUE(Interstitial::Stat_RewardIsLoaded());
    int second = 0;
    Watch(second);
    Run(3.5);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(second, 1);
}

// Closing after 1 of 3 seconds must also throw the action away: if it stayed pending, the later
// video, watched in full, would raise the early counter as well.
TEST_F(RewardedVideoTest, ClosedEarlyPaysNothingNowOrOnALaterVideo) {
    Install(0.1f, 3);
    Run(0.2);
    int early = 0;
    Watch(early);
    Run(1);
    UiTestDriver ui(engine);
    ASSERT_TRUE(ui.Tap("VideoCloseButton"));
    EXPECT_FALSE(Interstitial::IsShowing());
    Run(0.3);
    int later = 0;
    Watch(later);
    Run(3.5);
    EXPECT_EQ(early, 0);
    EXPECT_EQ(later, 1);
}

TEST_F(RewardedVideoTest, AnActionWithoutAVideoIsDroppedNotKeptForTheNext) {
    Install(1.0f, 1);
    int tooSoon = 0;
    Watch(tooSoon);  // nothing loaded yet
    EXPECT_FALSE(Interstitial::IsShowing());
    Run(1.1);
    int mine = 0;
    Watch(mine);
    Run(1.5);
    EXPECT_EQ(tooSoon, 0);
    EXPECT_EQ(mine, 1);
}

// Three seconds is far past the 0.1 s load time, so the missing ready signal comes from the
// failure and not from too short a wait.
TEST_F(RewardedVideoTest, ASettingMakesItFailToLoad) {
    int ready = 0;
    Interstitial::onRewardedVideoReady.Connect([&] { ++ready; });
    Install(0.1f, 1, /*fail=*/true);
    Run(3);
    EXPECT_FALSE(Interstitial::isRewardedVideoReady());
    int paid = 0;
    Watch(paid);
    Run(2);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(paid, 0);
    EXPECT_TRUE(Log::CapturedContains("Rewarded video failed to load"));
}

TEST_F(RewardedVideoTest, WithoutAProviderNothingIsEverReady) {
    int paid = 0;
    Watch(paid);
    Interstitial::ReportRewarded();  // a stray report pays nothing either
    EXPECT_FALSE(Interstitial::isRewardedVideoReady());
    EXPECT_EQ(paid, 0);
}

// Values out of range or of the wrong type, a section that is not an object and text that is not
// JSON fall back to 1.5 s, 5 s and no failure.
TEST(DesktopVideoSettingsTest, ReadsTheSettingsObjectWithDefaultsForWhatIsBad) {
    struct Case {
        const char* json;
        float load, watch;
        bool fail;
    };
    const Case cases[] = {
        {R"({})", 1.5f, 5, false},
        {R"({"RewardedVideo": {"LoadSeconds": 0.5, "WatchSeconds": 8, "FailToLoad": true}})", 0.5f, 8, true},
        {R"({"RewardedVideo": {"LoadSeconds": -1, "WatchSeconds": "long"}})", 1.5f, 5, false},
        {R"({"RewardedVideo": 3})", 1.5f, 5, false},
        {R"(not json)", 1.5f, 5, false},
    };
    auto path = std::filesystem::temp_directory_path() / "qm_video_settings.json";
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the reader opens the file.
        std::ofstream(path) << c.json;
        DesktopVideoSettings s = ReadDesktopVideoSettings(path.string());
        EXPECT_FLOAT_EQ(s.LoadSeconds, c.load) << c.json;
        EXPECT_FLOAT_EQ(s.WatchSeconds, c.watch) << c.json;
        EXPECT_EQ(s.FailToLoad, c.fail) << c.json;
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(ReadDesktopVideoSettings("/nonexistent/settings.json").FailToLoad);
}

}  // namespace
}  // namespace qm
