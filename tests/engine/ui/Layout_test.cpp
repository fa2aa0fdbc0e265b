/*
 * Checks how a horizontal layout group places and sizes its children. A test builds the row, sets
 * its options, adds children and runs a frame. It then compares each child's left and right edges,
 * measured from the row's own left edge so that the row's place on the canvas does not matter.
 * Options changed later take effect with the next frame.
 */
#include "engine/ui/Layout.h"

#include "UiFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

class LayoutRow : public UiFixture {
protected:
    // Creates the canvas and the row and stores the row in the fixture. It must run before Child
    // and Span, which both use that pointer.
    HorizontalLayoutGroup* Row(Vec2 size) {
        GameObject* c = Canvas();
        row = UI::Element(c, "row", size);
        return row->AddComponent<HorizontalLayoutGroup>();
    }
    RectTransform* Child(std::string name, Vec2 size) {
        return UI::MakeImage(row, std::move(name), "", size)->rectTransform();
    }
    /// Left and right edges of a child, measured from the row's left edge.
    std::pair<float, float> Span(RectTransform* rt) {
        Rect r = rt->ScreenRect();
        Rect p = row->GetComponent<RectTransform>()->ScreenRect();
        return {r.x - p.x, r.x + r.w - p.x};
    }
    GameObject* row = nullptr;
};

TEST_F(LayoutRow, PlacesChildrenLeftToRightWithSpacingAndPadding) {
    auto* lg = Row({500, 100});
    lg->childForceExpandWidth = false;
    lg->childForceExpandHeight = false;
    lg->spacing = 10;
    // The first entry is the left padding and the third the top: the row starts at x = 20 and the
    // children hang 5 below the upper edge.
    lg->padding = {20, 0, 5, 0};
    auto* a = Child("a", {100, 50});
    auto* b = Child("b", {60, 80});
    auto* hidden = Child("hidden", {1000, 10});
    hidden->gameObject()->SetActive(false);
    auto* d = Child("d", {40, 40});
    engine.Frame();
    EXPECT_EQ(Span(a), (std::pair<float, float>{20, 120}));
    // The first child ends at 120 and the gap of 10 puts this one at 130. It ends at 190, so the
    // next visible child starts at 200.
    EXPECT_EQ(Span(b), (std::pair<float, float>{130, 190}));
    EXPECT_EQ(Span(d), (std::pair<float, float>{200, 240})) << "inactive children take no room";
    // Upper-left alignment: tops at the top padding.
    EXPECT_FLOAT_EQ(a->ScreenRect().y - row->GetComponent<RectTransform>()->ScreenRect().y, 5);
    // Axis 0 is the width: left padding, three visible children and the two gaps between them, 240
    // in all.
    EXPECT_FLOAT_EQ(lg->PreferredSize(0), 20 + 100 + 10 + 60 + 10 + 40);

    // Changing the spacing re-lays the row on the next frame.
    lg->spacing = 0;
    engine.Frame();
    EXPECT_EQ(Span(d), (std::pair<float, float>{180, 220}));
}

TEST_F(LayoutRow, CentredRowAndCentredChildren) {
    auto* lg = Row({500, 100});
    lg->childForceExpandWidth = false;
    lg->childForceExpandHeight = false;
    lg->childAlignment = TextAnchor::MiddleCenter;
    auto* a = Child("a", {100, 50});
    auto* b = Child("b", {100, 20});
    engine.Frame();
    // The two children take 200 of 500, leaving 150 on each side. Vertically, the 20-tall child
    // has (100 - 20) / 2 = 40 above it.
    EXPECT_EQ(Span(a), (std::pair<float, float>{150, 250}));
    EXPECT_EQ(Span(b), (std::pair<float, float>{250, 350}));
    EXPECT_FLOAT_EQ(b->ScreenRect().y - row->GetComponent<RectTransform>()->ScreenRect().y, 40);
}

TEST_F(LayoutRow, ControlledSizesShareTheRowAndHonourPreferredSizes) {
    auto* lg = Row({600, 100});
    lg->childControlWidth = true;
    lg->childControlHeight = true;
    lg->childForceExpandWidth = true;
    lg->spacing = 0;
    // The group controls both sizes here, so these 1 x 1 sizes have no say in the result.
    auto* a = Child("a", {1, 1});
    auto* b = Child("b", {1, 1});
    auto* fixed = Child("fixed", {1, 1});
    auto* le = fixed->gameObject()->AddComponent<LayoutElement>();
    le->preferredWidth = 100;
    engine.Frame();
    // 600 = 0 + 0 + 100 preferred, and 500 spare shared equally by the three expanding children.
    EXPECT_NEAR(Span(a).second - Span(a).first, 500.f / 3, 1e-3f);
    EXPECT_NEAR(Span(fixed).second - Span(fixed).first, 100 + 500.f / 3, 1e-3f);
    EXPECT_NEAR(Span(fixed).second, 600, 1e-3f);
    EXPECT_FLOAT_EQ(b->ScreenRect().h, 100);

    // Without expansion the spare room stays at the end and only preferred sizes are used.
    lg->childForceExpandWidth = false;
    // Now the only child with a claim on spare room: its preferred 100 plus the remaining 500. The
    // others fall back to their preferred width of 0.
    le->flexibleWidth = 1;
    engine.Frame();
    EXPECT_NEAR(Span(a).second - Span(a).first, 0, 1e-3f);
    EXPECT_NEAR(Span(fixed).second - Span(fixed).first, 600, 1e-3f) << "the flexible child takes it all";
}

TEST_F(LayoutRow, ForceExpandWithoutControlSpreadsTheCells) {
    auto* lg = Row({300, 50});
    lg->childForceExpandWidth = true;
    lg->childAlignment = TextAnchor::UpperCenter;
    auto* a = Child("a", {50, 50});
    auto* b = Child("b", {50, 50});
    auto* d = Child("d", {50, 50});
    engine.Frame();
    // Three cells of 100, each child centred in its cell.
    EXPECT_EQ(Span(a), (std::pair<float, float>{25, 75}));
    EXPECT_EQ(Span(b), (std::pair<float, float>{125, 175}));
    EXPECT_EQ(Span(d), (std::pair<float, float>{225, 275}));
}

}  // namespace
