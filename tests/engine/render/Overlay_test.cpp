/*
 * Checks the screen-space overlay: canvas order, clipping, rotation, filled and sliced images, and
 * text. Tests hand a drawing function to Each, which registers it as a render hook; when a frame
 * is drawn the hook fills the shared draw list, and the resulting image is sampled or its lit
 * pixels are counted. Hooks stay with the engine, so tests that draw a second scene discard it and
 * run SetUp again. The text tests at the end also call the measuring and font functions directly.
 */
#include "RenderFixture.h"
#include "engine/core/Paths.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDraw.h"

namespace qm::test {

namespace {
// Counts pixels with some channel above 40, either within the rectangle or outside it, so faint
// edge pixels are ignored. Testing the pixel centre means that rectangles with whole-number edges
// split the image without ambiguity.
int CountLit(const Image& img, Rect r, bool inside) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const bool in = r.Contains({x + 0.5f, y + 0.5f});
            if (in != inside) continue;
            const Color32 c = img.At(x, y);
            n += c.r > 40 || c.g > 40 || c.b > 40;
        }
    return n;
}
}  // namespace

class OverlayTest : public RenderTest {
protected:
    /// Submits through a Render hook that runs before the renderer, as a canvas would.
    void Each(std::function<void(DrawList&)> fn) {
        // The function is copied into the hook because it runs later, when a frame is drawn, after
        // Each has returned.
        engine->AddHook(Phase::Render, 0, [fn](float) { fn(ScreenDraw::List()); });
    }
};

TEST_F(OverlayTest, RectsSpritesAndCanvasOrder) {
    Each([](DrawList& dl) {
        dl.BeginCanvas(2);
        dl.DrawRect({10, 10, 40, 40}, Color(0, 1, 0, 1));
        dl.BeginCanvas(1);  // submitted later, drawn under canvas 2
        dl.DrawRect({30, 30, 40, 40}, Color(1, 0, 0, 1));
        dl.DrawSprite({120, 20, 40, 40}, Sprites::Get("halves"), Color::White(), 0, {0.5f, 0.5f}, true);
    });
    engine->CreateObject("world")->AddComponent<SpriteRenderer>()->SetSprite("blue");
    Image img = Frame();
    // This pixel lies in both rectangles. Green wins because its canvas number is higher, although
    // red was submitted afterwards.
    EXPECT_TRUE(Near(img.At(40, 40), kGreen));
    EXPECT_TRUE(Near(img.At(60, 60), kRed));
    EXPECT_TRUE(Near(img.At(125, 40), kBlue));  // flipped: blue on the left
    EXPECT_TRUE(Near(img.At(155, 40), kRed));
    EXPECT_TRUE(Near(img.At(102, 52), kBlue));  // the world shows under the overlay
    // Nothing is submitted after the hook is gone: the overlay empties each frame.
    EXPECT_EQ(ScreenDraw::List().commandCount(), 0u);
}

TEST_F(OverlayTest, ClipRectsNestAndRotationTurnsCounterClockwise) {
    Each([](DrawList& dl) {
        dl.BeginCanvas(0);
        dl.PushClip({20, 20, 60, 60});
        dl.PushClip({0, 0, 50, 50});  // intersection: 20..50
        dl.DrawRect({0, 0, 200, 100}, Color(1, 0, 0, 1));
        dl.PopClip();
        dl.PopClip();
        // A 40 x 10 bar turned 90 degrees about its centre stands upright.
        dl.DrawRect({130, 45, 40, 10}, Color(0, 1, 0, 1));
    });
    Image img = Frame();
    // The green bar lies wholly in the right part of the image, so subtracting what is lit there
    // leaves only red that escaped the clip, which must be none.
    EXPECT_EQ(CountLit(img, {20, 20, 30, 30}, false) - CountLit(img, {110, 0, 90, 100}, true), 0);
    EXPECT_TRUE(Near(img.At(35, 35), kRed));
    EXPECT_TRUE(Near(img.At(55, 35), kBlack));

    // Discards the engine together with its hook; otherwise the first scene would be drawn into
    // the second image too.
    engine.reset();
    SetUp();
    Each([](DrawList& dl) {
        // Turned about its centre (150, 50), the bar covers columns 145 to 155 and rows 30 to 70,
        // so (150, 32) is lit and (135, 50) is not.
        dl.DrawSprite({130, 45, 40, 10}, Sprite{}, Color(0, 1, 0, 1), 90);
        dl.DrawSprite({20, 45, 40, 10}, Sprites::Get("halves"), Color::White(), 90);
    });
    img = Frame();
    EXPECT_TRUE(Near(img.At(150, 32), kGreen));
    EXPECT_TRUE(Near(img.At(135, 50), kBlack));
    // Counter-clockwise: the sprite's left (red) half ends up at the bottom.
    EXPECT_TRUE(Near(img.At(40, 60), kRed));
    EXPECT_TRUE(Near(img.At(40, 40), kBlue));
}

TEST_F(OverlayTest, FilledImages) {
    struct Case {
        const char* name;
        FillMethod method;
        // The meaning of this number depends on the method: 0 is the left edge for horizontal
        // fills but the bottom for vertical ones, and 2 is the top for full radial fills.
        int origin;
        float amount;
        bool clockwise;
        // Rows count downwards here too. In the three-quarter case the sweep starts at the bottom
        // and runs clockwise over the left and the top, so only the lower right quarter, with (30,
        // 30), stays dark.
        Vec2 lit, dark;  // offsets inside the 40 x 40 rect
    } cases[] = {
        {"horizontal from left", FillMethod::Horizontal, 0, 0.5f, true, {10, 20}, {30, 20}},
        {"horizontal from right", FillMethod::Horizontal, 1, 0.25f, true, {35, 20}, {25, 20}},
        {"vertical from bottom", FillMethod::Vertical, 0, 0.5f, true, {20, 30}, {20, 10}},
        {"radial from top, clockwise quarter", FillMethod::Radial360, 2, 0.25f, true, {30, 10}, {10, 10}},
        {"radial from top, counter-clockwise quarter",
         FillMethod::Radial360,
         2,
         0.25f,
         false,
         {10, 10},
         {30, 10}},
        {"radial three quarters", FillMethod::Radial360, 0, 0.75f, true, {10, 10}, {30, 30}},
        {"radial 90 from bottom-left", FillMethod::Radial90, 0, 0.5f, true, {5, 20}, {35, 38}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Case cc = c;
        Each([cc](DrawList& dl) {
            dl.DrawFilled({80, 30, 40, 40}, Sprite{}, Color::White(), cc.method, cc.origin, cc.amount,
                          cc.clockwise);
        });
        Image img = Frame();
        EXPECT_TRUE(Near(img.At(int(80 + c.lit.x), int(30 + c.lit.y)), kWhite));
        EXPECT_TRUE(Near(img.At(int(80 + c.dark.x), int(30 + c.dark.y)), kBlack));
        // Removes this case's hook, since the next case draws into the same rectangle and would
        // show both fills.
        engine.reset();
        SetUp();
    }
}

TEST_F(OverlayTest, SlicedKeepsScaledCorners) {
    Each([](DrawList& dl) { dl.DrawSliced({20, 20, 100, 60}, Sprites::Get("panel"), Color::White(), 2); });
    Image img = Frame();
    EXPECT_TRUE(Near(img.At(26, 50), kRed));  // border of 4 px x 2
    // The scaled border is 8 pixels wide, from column 20 to 28. Column 26 would already be blue if
    // the scale were ignored, and column 32 lies past it either way.
    EXPECT_TRUE(Near(img.At(32, 50), kBlue));
    EXPECT_TRUE(Near(img.At(70, 22), kRed));
    EXPECT_TRUE(Near(img.At(70, 50), kBlue));
    EXPECT_TRUE(Near(img.At(115, 75), kRed));
}

TEST_F(OverlayTest, TextDrawsInsideItsRect) {
    const Rect box{20, 20, 160, 60};
    TextStyle st;
    st.size = 20;
    st.align = HAlign::Center;
    st.valign = VAlign::Middle;
    Each([=](DrawList& dl) { dl.DrawText(box, "Quillmoor 123", st); });
    Image img = Frame();
    EXPECT_GT(CountLit(img, box, true), 60);
    EXPECT_EQ(CountLit(img, box, false), 0);
    (void)img.SavePNG(::testing::TempDir() + "/qm_text.png");
}

TEST_F(OverlayTest, TextOutlineWrapAndBestFit) {
    TextStyle st;
    st.size = 16;
    st.color = Color(1, 1, 1, 1);
    st.outlineColor = Color(1, 0, 0, 1);
    st.outlineWidth = 2;
    TextStyle fit;
    fit.size = 60;
    fit.bestFit = true;
    fit.minSize = 6;
    // With wrapping off, shrinking the font is the only way left to fit this text into its narrow
    // box.
    fit.wrap = false;
    Each([=](DrawList& dl) {
        dl.DrawText({5, 5, 90, 90}, "Outlined words wrap inside", st);
        dl.DrawText({110, 40, 80, 20}, "far too long to fit at sixty", fit);
    });
    Image img = Frame();
    int red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) red += img.At(x, y).r > 150 && img.At(x, y).g < 80;
    EXPECT_GT(red, 30);
    // The outline may reach 2 pixels beyond the box, so 5 - 2 = 3 is the start and 90 + 4 = 94 the
    // size. The right part holds the other text and is subtracted.
    EXPECT_EQ(CountLit(img, {5 - 2, 5 - 2, 94, 94}, false) - CountLit(img, {110, 0, 90, 100}, true), 0);
    EXPECT_GT(CountLit(img, {110, 40, 80, 20}, true), 20);
    // Equal counts mean that nothing in the right part is lit outside the fitted box.
    EXPECT_EQ(CountLit(img, {110, 0, 90, 100}, true), CountLit(img, {110, 40, 80, 20}, true));
    const int chosen = FitTextSize("far too long to fit at sixty", fit, {80, 20});
    EXPECT_LT(chosen, 60);
    EXPECT_LE(MeasureText("far too long to fit at sixty", Font::Default(), chosen).x, 80);
}

TEST(TextTest, MeasureGrowsWithLengthAndWraps) {
    Font f = Font::Default();
    ASSERT_TRUE(f.valid());
    const Vec2 a = MeasureText("ab", f, 24), b = MeasureText("abcdef", f, 24), big = MeasureText("ab", f, 48);
    EXPECT_GT(a.x, 0);
    EXPECT_GT(b.x, a.x);
    EXPECT_GT(big.x, a.x);
    EXPECT_GT(big.y, a.y);
    const Vec2 one = MeasureText("one two three four five six", f, 24);
    const Vec2 wrapped = MeasureText("one two three four five six", f, 24, 100);
    EXPECT_LE(wrapped.x, 100);
    // More than twice the height of a single line shows that the text really broke into several.
    EXPECT_GT(wrapped.y, one.y * 2);
    EXPECT_GT(MeasureText("a\nb", f, 24).y, a.y * 1.5f);
    // The last argument adds 3 pixels per character, the final one included: 2 x 3 = 6.
    EXPECT_FLOAT_EQ(MeasureText("ab", f, 24, 0, 1, 3).x, a.x + 6);
}

TEST(TextTest, MissingFontFallsBackOnceToTheDefault) {
    Log::CaptureForTests(true);
    Log::ClearCaptured();
    Font f = Font::Load("/no/such/font.ttf");
    Font g = Font::Load("/no/such/font.ttf");
    EXPECT_TRUE(f.valid());
    EXPECT_EQ(f.path(), Paths::FontFile(Font::kDefaultPath));  // the game's copy when it ships one
    EXPECT_EQ(f, g);
    int lines = 0;
    for (const auto& l : Log::Captured()) lines += l.find("/no/such/font.ttf") != std::string::npos;
    // Both loads fail on the same path, but the failure may be logged just once.
    EXPECT_EQ(lines, 1);
    EXPECT_GT(MeasureText("x", f, 20).x, 0);
    // This test has no fixture to switch the capture off, so it does so itself.
    Log::CaptureForTests(false);
}

}  // namespace qm::test
