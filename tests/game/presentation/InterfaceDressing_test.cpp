/*
 * Tests small components that dress up interface objects: outlines, a blurred backdrop, random
 * pickers and a panel opened by an event. Each test builds objects under a shared canvas, sets the
 * component's fields, and then steps the engine so that the component wakes and acts. Fields have
 * to be set before the first frame is run.
 */
#include "game/presentation/InterfaceDressing.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIOpenClose.h"
#include "engine/ui/UiFactory.h"
#include "game/core/EventManager.h"

namespace qm::test {
namespace {

class DressingTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.CreateObject("EventManager")->AddComponent<EventManager>();
        canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
    }
    // On the virtual clock, time advances through RunFrames and RunSeconds, so delays and tweens
    // can be checked at chosen moments without real waiting.
    Engine engine{EngineConfig{.virtualClock = true}};
    GameObject* canvas = nullptr;
};

TEST_F(DressingTest, OutlinedSiblingsEachGetTheirOwnOutline) {
    GameObject* row = CreateUIObject("Row", canvas);
    row->SetActive(false);  // configured before they wake, as a scene does
    std::vector<GameObject*> icons;
    for (int i = 0; i < 2; ++i) {
        UIImage* img = UI::MakeImage(row, "Icon" + std::to_string(i), "", {50, 50});
        auto* o = img->gameObject()->AddComponent<CustomOutline>();
        o->thickness = 2;
        icons.push_back(img->gameObject());
    }
    row->SetActive(true);
    // The outline is built over the following frames, not at once on activation.
    engine.RunFrames(3);
    for (GameObject* icon : icons) {
        SCOPED_TRACE(icon->name);
        Transform* outline = icon->transform().Find("Outline");
        Transform* image = icon->transform().Find("Image");
        ASSERT_NE(outline, nullptr);
        ASSERT_NE(image, nullptr);
        std::vector<Outline*> effects;
        outline->gameObject()->GetComponents<Outline>(effects);
        // With a thickness of 2, the outline copy carries two Outline effects.
        EXPECT_EQ(effects.size(), 2u);
        EXPECT_TRUE(image->gameObject()->GetComponent<UIImage>()->enabled());
        EXPECT_FALSE(icon->GetComponent<UIImage>()->enabled()) << "the copies draw instead";
        EXPECT_EQ(icon->GetComponent<CustomOutline>(), nullptr) << "removed once done";
        EXPECT_EQ(icon->transform().childCount(), 2u) << "the copies made no copies of their own";
    }
    // The copies hang under their own icon, so the row still holds just the two icons.
    EXPECT_EQ(row->transform().childCount(), 2u);
}

TEST_F(DressingTest, BlurredBackgroundClosesFromWhereItIsWhenToggledQuickly) {
    UIImage* img = UI::FullScreenImage(canvas, "Blur", Color(0, 0, 0, 0), true);
    auto* blur = img->gameObject()->AddComponent<ShowHideBlurredBackground>();
    blur->tweenDuration = 1;
    engine.RunFrames(1);
    // The backdrop starts closed and switches its own object off.
    EXPECT_FALSE(img->gameObject()->activeSelf());
    blur->ShowHide();
    EXPECT_TRUE(blur->isOpened);
    EXPECT_TRUE(img->raycastTarget);
    engine.RunSeconds(0.5);
    float halfway = blur->currentBlur;
    // Halfway through a one-second tween the blur must be clear of both ends; the wide bounds
    // leave room for the easing curve.
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 1.8f);
    blur->ShowHide();
    EXPECT_FALSE(blur->isOpened);
    EXPECT_FALSE(img->raycastTarget) << "taps pass while it closes";
    engine.RunFrames(1);
    // Closing starts from the blur reached so far. A tween that began again from full blur would
    // jump above this value.
    EXPECT_LE(blur->currentBlur, halfway);
    // Longer than the one-second tween, so closing has finished and the object is off again.
    engine.RunSeconds(1.2);
    EXPECT_FLOAT_EQ(blur->currentBlur, 0);
    EXPECT_FALSE(img->gameObject()->activeSelf());
}

TEST_F(DressingTest, EmptyListsMakeTheRandomPickersDoNothing) {
    UIImage* img = UI::MakeImage(canvas, "Pic", "", {50, 50});
    auto* r = img->gameObject()->AddComponent<ImageSpriteRandom>();
    r->alsoRandomFlips = true;
    GameObject* holder = CreateUIObject("Holder", canvas);
    holder->AddComponent<ActiveRandomFromArray>();
    // Both pickers wake with nothing to choose from and must not index into an empty list.
    engine.RunFrames(2);
    EXPECT_FALSE(img->sprite().valid());

    // With a list, exactly one object stays active.
    GameObject* h2 = CreateUIObject("Holder2", canvas);
    auto* pick = h2->AddComponent<ActiveRandomFromArray>();
    for (int i = 0; i < 4; ++i) pick->ObjectsToShow.emplace_back(CreateUIObject("O" + std::to_string(i), h2));
    engine.RunFrames(1);
    int active = 0;
    // Which object is chosen is random, so the active ones are counted instead of named.
    for (auto& o : pick->ObjectsToShow) active += o->activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 1);
}

TEST_F(DressingTest, EventTweenTogglesItsPanelAfterTheDelay) {
    GameObject* holder = CreateUIObject("Holder", canvas);
    auto* oc = holder->AddComponent<UIOpenClose>();
    // The panel and the tween share one object, so closing the panel must not switch off the tween
    // along with it.
    oc->deactivateWhenClosed = false;
    auto* et = holder->AddComponent<EventEasyTween>();
    et->EventName = "OpenPanel";
    et->Delay = 0.5f;
    engine.RunFrames(1);
    // Closed explicitly, because the event toggles: from this state it has to open the panel.
    oc->SetState(false, true);
    EventManager::SendEvent("OpenPanel");
    // At 0.3 seconds the 0.5 second delay is still running; the next step brings the total to 0.7,
    // which is past it.
    engine.RunSeconds(0.3);
    EXPECT_FALSE(oc->IsOpen());
    engine.RunSeconds(0.4);
    EXPECT_TRUE(oc->IsOpen());
}

}  // namespace
}  // namespace qm::test
