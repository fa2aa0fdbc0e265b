/*
 * Checks how a canvas turns its 1280 x 590 reference units into screen pixels, and how rectangles,
 * taps and draw order follow from that. Tests change the screen size, anchors or transform, run a
 * frame so that the layout catches up, then read the screen rectangles. Layout positions have y
 * pointing up while screen rectangles measure y from the top, so the expected values flip that
 * axis.
 */
#include <cmath>

#include "UiFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

class CanvasScaling : public UiFixture {};

struct ScreenCase {
    int w, h;
    float match;
    float scale;
};

TEST_F(CanvasScaling, ScaleFollowsTheReferenceOnAnyScreenShape) {
    // The scale is (w / 1280)^(1 - match) * (h / 590)^match: match 0 follows the width, 1 the
    // height, and 0.5 is the square root of the product. For 1024 x 768 that is sqrt(0.8 * 1.302),
    // about 1.02. The 1 x 1 screen checks that a tiny size still gives a usable factor.
    const ScreenCase cases[] = {
        {1280, 590, 0.5f, 1.0f},
        {2560, 1180, 0.5f, 2.0f},
        {2340, 1080, 1.0f, 1080.f / 590},
        {2340, 1080, 0.0f, 2340.f / 1280},
        {1024, 768, 0.5f, std::sqrt((1024.f / 1280) * (768.f / 590))},
        {720, 1600, 1.0f, 1600.f / 590},
        {1, 1, 0.5f, std::sqrt((1.f / 1280) * (1.f / 590))},
    };
    GameObject* c = Canvas();
    auto* canvas = c->GetComponent<qm::Canvas>();
    for (auto sc : cases) {
        SCOPED_TRACE(testing::Message() << sc.w << "x" << sc.h << " match " << sc.match);
        engine.SetScreenSize(sc.w, sc.h);
        canvas->matchWidthOrHeight = sc.match;
        // Read before the frame runs, so the factor must already reflect the new size and match.
        // The rectangle below is checked only after the frame.
        EXPECT_NEAR(canvas->scaleFactor(), sc.scale, 1e-4f);
        engine.Frame();
        auto* rt = c->GetComponent<RectTransform>();
        Rect r = rt->ScreenRect();
        EXPECT_NEAR(r.x, 0, 0.01f);
        EXPECT_NEAR(r.y, 0, 0.01f);
        EXPECT_NEAR(r.w, sc.w, 0.05f);
        EXPECT_NEAR(r.h, sc.h, 0.05f);
    }
}

TEST_F(CanvasScaling, AnchoredElementsStickToTheirCornersOnATallPhone) {
    GameObject* c = Canvas();
    c->GetComponent<qm::Canvas>()->matchWidthOrHeight = 1;  // scale with the height
    GameObject* corner = UI::Element(c, "pause", {100, 60});
    auto* rt = corner->GetComponent<RectTransform>();
    // Anchor and pivot both sit at the upper right, so the negative position pushes the element 20
    // units left and 10 down from that corner.
    rt->SetAnchor({1, 1});
    rt->pivot = {1, 1};
    rt->SetAnchoredPosition({-20, -10});
    GameObject* bar = UI::Element(c, "bar", {0, 50});
    auto* brt = bar->GetComponent<RectTransform>();
    brt->anchorMin = {0, 0};
    brt->anchorMax = {1, 0};
    brt->pivot = {0.5f, 0};
    // With anchors spread across the full width, sizeDelta is added to the parent's width: 40
    // units less. The centred pivot splits this into 20 on each side.
    brt->sizeDelta = {-40, 50};
    brt->SetAnchoredPosition({0, 0});

    engine.SetScreenSize(2340, 1080);  // 2.17:1
    engine.Frame();
    float s = 1080.f / 590;
    Rect r = rt->ScreenRect();
    EXPECT_NEAR(r.x + r.w, 2340 - 20 * s, 0.05f);
    EXPECT_NEAR(r.y, 10 * s, 0.05f);
    EXPECT_NEAR(r.w, 100 * s, 0.05f);
    Rect b = brt->ScreenRect();
    EXPECT_NEAR(b.x, 20 * s, 0.05f);
    EXPECT_NEAR(b.w, 2340 - 40 * s, 0.1f);
    EXPECT_NEAR(b.y + b.h, 1080, 0.05f);

    // The same tree on a 4:3 tablet.
    engine.SetScreenSize(1024, 768);
    engine.Frame();
    s = 768.f / 590;
    r = rt->ScreenRect();
    EXPECT_NEAR(r.x + r.w, 1024 - 20 * s, 0.05f);
    EXPECT_NEAR(brt->ScreenRect().w, 1024 - 40 * s, 0.1f);
}

TEST_F(CanvasScaling, TransformScaleAndRotationShapeTheHitArea) {
    GameObject* c = Canvas();
    Button* b = ClickButton(c, "long", {300, 40}, {});
    b->transform().localRotation = 90;  // now 40 wide and 300 tall
    // Turned upright, the button reaches 150 up and down but only 20 sideways, so 120 hits
    // vertically and misses horizontally.
    driver.TapAt(Screen({0, 120}));
    EXPECT_EQ(clicks.size(), 1u);
    driver.TapAt(Screen({120, 0}));
    EXPECT_EQ(clicks.size(), 1u);

    b->transform().localRotation = 0;
    b->transform().localScale = {0.5f, 0.5f, 1};
    driver.TapAt(Screen({100, 0}));
    EXPECT_EQ(clicks.size(), 1u) << "shrunk to 150 wide: x = 100 is outside";
    // At half scale the half width is 75, which puts x = 70 just inside.
    driver.TapAt(Screen({70, 0}));
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(CanvasScaling, MovingTheTransformMovesTheRectangleAndKeepsIt) {
    GameObject* c = Canvas();
    GameObject* e = UI::Element(c, "coin", {50, 50});
    auto* rt = e->GetComponent<RectTransform>();
    rt->SetAnchor({0, 0});
    engine.Frame();
    // A tween or the game moves the object itself: the rectangle follows and stays there.
    e->transform().SetPosition(Vec2{300, 200});
    engine.Frame();
    EXPECT_NEAR(rt->ScreenCenter().x, 300, 1e-3f);
    EXPECT_NEAR(rt->ScreenCenter().y, 590 - 200, 1e-3f);
    // The new position must be written back into the anchored position. Otherwise the next layout
    // would pull the element back, which the second frame checks.
    EXPECT_NEAR(rt->anchoredPosition().x, 300, 1e-3f);
    engine.Frame();
    EXPECT_NEAR(rt->ScreenCenter().x, 300, 1e-3f);
}

TEST_F(CanvasScaling, OffsetsResizeAgainstTheAnchors) {
    GameObject* c = Canvas();
    GameObject* panel = UI::Element(c, "panel", {});
    auto* rt = panel->GetComponent<RectTransform>();
    rt->Stretch();
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    engine.Frame();
    // Left 10, top 40, then 1280 - 10 - 30 = 1240 wide and 590 - 20 - 40 = 530 tall.
    EXPECT_EQ(rt->ScreenRect(), (Rect{10, 40, 1280 - 40, 590 - 60}));
    EXPECT_EQ(rt->offsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rt->offsetMax(), (Vec2{-30, -40}));
}

TEST_F(CanvasScaling, CanvasesDrawInSortOrderIntoTheOverlay) {
    UiSystem::current().drawWithoutRenderer = true;
    // Created first but sorted last, so creation order cannot produce the expected result by
    // chance.
    GameObject* front = Canvas(3, "front");
    GameObject* back = Canvas(-1, "back");
    UI::MakeImage(front, "a", "", {10, 10});
    UI::MakeImage(back, "b", "", {10, 10});
    GameObject* hidden = UI::MakeImage(back, "hidden", "", {10, 10})->gameObject();
    hidden->SetActive(false);
    auto order = UiSystem::current().SortedCanvases();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->gameObject(), back);
    // The command list is shared, so it is emptied before drawing to count this pass alone, and
    // again at the end so nothing carries over.
    ScreenDraw::List().Clear();
    UiSystem::current().Draw();
    const auto& cmds = ScreenDraw::List().commands();
    // Three images exist, but the inactive one adds no command.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].canvas, -1);
    EXPECT_EQ(cmds[1].canvas, 3);
    ScreenDraw::List().Clear();
}

}  // namespace
