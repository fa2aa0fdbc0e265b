/*
 * Checks a panel that animates when it opens and closes, and the fade helpers for widgets. The
 * fixture logs the opened and closed events, and the button in the panel's centre shows whether
 * taps get through. The open state flips as soon as a call is made, while scale, activation and
 * events follow as time runs, so tests check both right after the call and after the animation's
 * duration.
 */
#include "UiFixture.h"
#include "engine/ui/UIOpenClose.h"
#include "engine/ui/UiTween.h"

using namespace qm;
using namespace qm::test;

namespace {

class OpenClose : public UiFixture {
protected:
    void SetUp() override {
        GameObject* c = Canvas();
        panel = UI::MakeImage(c, "panel", "", {400, 300})->gameObject();
        oc = panel->AddComponent<UIOpenClose>();
        oc->onOpened.AddListener([this] { events.push_back("opened"); });
        oc->onClosed.AddListener([this] { events.push_back("closed"); });
        ClickButton(panel, "ok", {100, 50}, {});
    }
    GameObject* panel = nullptr;
    UIOpenClose* oc = nullptr;
    std::vector<std::string> events;
};

TEST_F(OpenClose, CloseAnimatesThenDeactivatesAndOpenBringsItBack) {
    EXPECT_TRUE(oc->IsOpen()) << "an active panel counts as open before any call";
    oc->Close();
    EXPECT_FALSE(oc->IsOpen());
    EXPECT_TRUE(panel->activeSelf()) << "still visible while it shrinks";
    // The button is at the centre, so the tap would hit it however far the panel has shrunk. Only
    // the closing state can explain the missing click.
    driver.TapAt(Screen({}));
    EXPECT_TRUE(clicks.empty()) << "a closing panel lets taps through";
    engine.RunSeconds(oc->closeDuration + 0.05);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(events, std::vector<std::string>{"closed"});

    oc->Open();
    EXPECT_TRUE(oc->IsOpen());
    EXPECT_TRUE(panel->activeSelf());
    // Read before any time has passed: the panel is active again but starts from nothing.
    EXPECT_FLOAT_EQ(panel->transform().localScale.x, 0);
    engine.RunSeconds(oc->openDuration + 0.05);
    EXPECT_FLOAT_EQ(panel->transform().localScale.x, 1);
    EXPECT_FLOAT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"closed", "opened"}));
    driver.TapAt(Screen({}));
    EXPECT_EQ(clicks, std::vector<std::string>{"ok"});
}

TEST_F(OpenClose, SetStateInstantAndAnimationsIgnoreThePause) {
    // The second argument skips the animation, so scale and activation are final without running a
    // frame. The event list at the end shows that this close raised no event.
    oc->SetState(false, true);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(oc->IsOpen());
    EXPECT_FLOAT_EQ(panel->transform().localScale.x, 0);

    engine.SetTimeScale(0);
    oc->Open();
    engine.RunSeconds(oc->openDuration + 0.05);
    EXPECT_FLOAT_EQ(panel->transform().localScale.x, 1) << "menus open while the game is paused";
    // Already open, so no second opened event may appear.
    oc->SetState(true, true);
    EXPECT_TRUE(oc->IsOpen());
    EXPECT_EQ(events, std::vector<std::string>{"opened"});
}

TEST_F(OpenClose, OpeningHalfwayThroughAClosingTurnsBack) {
    oc->Close();
    engine.RunSeconds(oc->closeDuration / 2);
    float midway = panel->transform().localScale.x;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    oc->Open();
    engine.RunSeconds(oc->openDuration + 0.05);
    EXPECT_TRUE(panel->activeSelf()) << "the stale close never deactivates the reopened panel";
    EXPECT_FLOAT_EQ(panel->transform().localScale.x, 1);
    // The interrupted close must not report closed, neither when it is turned back nor later.
    EXPECT_EQ(events, std::vector<std::string>{"opened"});
    oc->Toggle();
    EXPECT_FALSE(oc->IsOpen());
}

TEST_F(OpenClose, FadeHelpersMoveWidgetAlphaAndDieWithTheObject) {
    UIImage* img = panel->GetComponent<UIImage>();
    Text* label = UI::MakeLabel(panel, "label", "hi", 20, {100, 40});
    DOFade(*img, 0.f, 0.5f).SetEase(Ease::Linear);
    DOFade(*label, 0.25f, 0.5f).SetEase(Ease::Linear);
    engine.RunSeconds(0.25);
    EXPECT_NEAR(img->color.a, 0.5f, 0.05f);
    engine.RunSeconds(0.3);
    // Exact, because a finished fade lands on its target value.
    EXPECT_EQ(img->color.a, 0);
    EXPECT_EQ(label->color.a, 0.25f);

    // Lasts 1 s, so it is still running when the panel is destroyed.
    DOFillAmount(*img, 0.f, 1.f);
    Destroy(panel);
    engine.RunFrames(3);  // a tween of a destroyed widget just stops
    EXPECT_FALSE(Tweens::IsTweening(panel));
}

}  // namespace
