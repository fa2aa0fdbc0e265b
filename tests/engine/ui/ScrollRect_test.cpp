/*
 * Checks horizontal scrolling by pointer and by code: drags, elastic and clamped edges, the flick
 * after release, and taps on a card inside. SetUp builds a fresh strip for each test and wires its
 * callbacks to counters; tests then drag in screen points and read the content's x through X().
 * The content is 1200 wider than the view, so x runs from 0 at the left end to -1200 at the right,
 * which the normalized position maps to 0 and 1.
 */
#include "engine/ui/ScrollRect.h"

#include "UiFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

/// A horizontal strip: a 600x200 view holding content 1800 wide, pinned to the view's left edge.
class Scrolling : public UiFixture {
protected:
    void SetUp() override {
        GameObject* c = Canvas();
        GameObject* view = UI::MakeImage(c, "view", "", {600, 200})->gameObject();
        view->AddComponent<RectMask2D>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->vertical = false;
        GameObject* contentGo = UI::Element(view, "content", {1800, 200});
        content = contentGo->GetComponent<RectTransform>();
        // Anchor and pivot on the left edge make the anchored x the offset between the two left
        // edges: 0 at the start, negative as the content moves left.
        content->anchorMin = {0, 0.5f};
        content->anchorMax = {0, 0.5f};
        content->pivot = {0, 0.5f};
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        card = ClickButton(contentGo, "card", {200, 200}, {0, 0});
        card->GetComponent<RectTransform>()->SetAnchor({0, 0.5f});
        // While unscrolled the card covers canvas x -300 to -100. Drags that start at 0 therefore
        // miss it, and the tap at -200 hits its middle.
        card->GetComponent<RectTransform>()->SetAnchoredPosition({100, 0});
        scroll->onBeginDrag.AddListener([this] { ++begins; });
        scroll->onEndDrag.AddListener([this] { ++ends; });
        scroll->onValueChanged.AddListener([this](Vec2 p) { positions.push_back(p.x); });
        engine.Frame();
    }
    float X() { return content->anchoredPosition().x; }

    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* card = nullptr;
    int begins = 0, ends = 0;
    std::vector<float> positions;
};

TEST_F(Scrolling, DragMovesTheContentAndReportsBeginAndEndOnce) {
    // With inertia the release could carry the content past -300, and the exact position could not
    // be checked.
    scroll->inertia = false;
    driver.Drag(Screen({0, 0}), Screen({-300, 0}), 10);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(X(), -300, 1e-3f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.25f, 1e-4f);
    EXPECT_FALSE(positions.empty());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(Scrolling, ElasticEdgeStretchesLessThanTheDragAndSpringsBack) {
    driver.Down(Screen({0, 0}));
    engine.Frame();
    for (int i = 1; i <= 10; ++i) {
        driver.Move(Screen({i * 30.f, 0}));
        engine.Frame();
    }
    float stretched = X();
    EXPECT_GT(stretched, 0) << "pulled past the left end";
    EXPECT_LT(stretched, 300) << "the rubber band gives less than the finger moved";
    driver.Up(Screen({300, 0}));
    engine.RunFrames(3);
    EXPECT_LT(X(), stretched);
    engine.RunSeconds(1.0);
    EXPECT_NEAR(X(), 0, 0.5f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0, 1e-3f);
}

TEST_F(Scrolling, ElasticReturnRunsWhileTheGameIsPaused) {
    // At scale 0 the game clock stands still, so the spring must run on unscaled time.
    engine.SetTimeScale(0);
    driver.Drag(Screen({0, 0}), Screen({200, 0}), 5);
    EXPECT_GT(X(), 0);
    engine.RunSeconds(1.0);
    EXPECT_NEAR(X(), 0, 0.5f);
}

TEST_F(Scrolling, ClampedNeverLeavesTheContentRange) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    driver.Drag(Screen({0, 0}), Screen({250, 0}), 5);
    EXPECT_NEAR(X(), 0, 1e-3f);
    // 1750 pixels to the left is more than the range of 1200, so the content stops at its right
    // end.
    driver.Drag(Screen({250, 0}), Screen({-1500, 0}), 5);
    EXPECT_NEAR(X(), -1200, 1e-3f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1, 1e-4f);
}

TEST_F(Scrolling, NormalizedPositionPlacesTheContent) {
    scroll->SetHorizontalNormalizedPosition(0.5f);
    EXPECT_NEAR(X(), -600, 1e-3f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-4f);
    scroll->SetNormalizedPosition({1, 0});
    EXPECT_NEAR(X(), -1200, 1e-3f);
}

TEST_F(Scrolling, AFlickKeepsMovingThenStops) {
    scroll->SetHorizontalNormalizedPosition(0.5f);
    driver.Drag(Screen({0, 0}), Screen({-200, 0}), 4);
    float released = X();
    engine.RunFrames(5);
    EXPECT_LT(X(), released) << "inertia carries the content on";
    engine.RunSeconds(3);
    float settled = X();
    engine.RunFrames(10);
    // No tolerance here: the speed has to reach zero, not just become small.
    EXPECT_EQ(X(), settled);
    EXPECT_GE(X(), -1200.5f);
}

TEST_F(Scrolling, ATapOnACardStillClicks) {
    driver.TapAt(Screen({-200, 0}));
    EXPECT_EQ(clicks, std::vector<std::string>{"card"});
    EXPECT_EQ(begins, 0);
}

}  // namespace
