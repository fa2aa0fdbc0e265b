// The canvas through the real renderer, off-screen: what lands on which pixel.
#include <gtest/gtest.h>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiFactory.h"

using namespace qm;

namespace {

// Compares red, green and blue with a tolerance per channel and ignores alpha. Differences are
// taken as int, so they cannot wrap: with the default of 8, 247 passes for 255 and 246 does not.
bool Near(Color32 got, Color32 want, int tol = 8) {
    auto d = [](int a, int b) { return a > b ? a - b : b - a; };
    return d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol;
}
constexpr Color32 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255}, kGreen{0, 255, 0, 255};

// Renders a 640 x 320 canvas to a 320 x 160 off-screen target, so one canvas unit is half a pixel.
// Canvas point (x, y) lands on pixel (160 + x / 2, 80 - y / 2), which is how the tests choose
// their sample points.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>(
            EngineConfig{.virtualClock = true, .screenWidth = 320, .screenHeight = 160});
        rs = &engine->System<RenderSystem>();
        RenderOptions opt;
        opt.width = 320;
        opt.height = 160;
        opt.headless = true;
        opt.vsync = false;
#if defined(__SANITIZE_ADDRESS__)
        // The GL driver keeps a few allocations for the life of the process.
        __lsan_disable();
#endif
        // The result is kept instead of asserted here, because a failed ASSERT returns from SetUp
        // at once and would leave leak checking switched off.
        bool ok = rs->Init(opt);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
        ASSERT_TRUE(ok);
        GameObject* cam = engine->CreateObject("Main Camera");
        cam->tag = "MainCamera";
        // A black background makes "nothing was drawn here" a testable colour.
        cam->AddComponent<Camera>()->backgroundColor = Color::Black();
        // Reference twice the screen: everything is drawn at half size.
        canvas = CreateCanvas("Canvas", 0, {640, 320}, 0.5f);
    }
    // Draws one frame and reads it back. A widget change shows up only in an image taken after it,
    // so tests call this again after each change.
    qm::Image Frame() {
        engine->Frame();
        return rs->ReadPixels();
    }
    std::unique_ptr<Engine> engine;
    // Points to a system inside the engine, so it is valid only as long as the engine is.
    RenderSystem* rs = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(Drawing, ImagesLandWhereTheirRectanglesAreAndLaterSiblingsCoverEarlierOnes) {
    UIImage* red = UI::MakeImage(canvas, "red", "", {200, 100}, {-100, 0}, Color{1, 0, 0, 1});
    UI::MakeImage(canvas, "blue", "", {100, 100}, {0, 0}, Color{0, 0, 1, 1});
    qm::Image img = Frame();
    // Canvas (-100, 0) at half scale: centre pixel (110, 80); the red one spans x 60..160.
    EXPECT_TRUE(Near(img.At(80, 80), kRed));
    EXPECT_TRUE(Near(img.At(155, 80), kBlue)) << "the blue square (x 135..185) lies over the red one";
    EXPECT_TRUE(Near(img.At(200, 80), kBlack));
    // The images are 50 pixels tall, covering y 55 to 105, so row 30 lies above both.
    EXPECT_TRUE(Near(img.At(80, 30), kBlack));

    red->color.a = 0;
    img = Frame();
    EXPECT_TRUE(Near(img.At(80, 80), kBlack)) << "a faded image draws nothing";
}

TEST_F(Drawing, FilledImagesDrawTheirShare) {
    UIImage* gauge = UI::MakeImage(canvas, "gauge", "", {400, 100}, {}, Color{0, 1, 0, 1});
    gauge->type = UIImage::Type::Filled;
    gauge->fillMethod = FillMethod::Horizontal;
    gauge->fillOrigin = 0;
    gauge->fillAmount = 0.25f;
    qm::Image img = Frame();
    // 200 pixels wide from x = 60: a quarter reaches x = 110.
    EXPECT_TRUE(Near(img.At(70, 80), kGreen));
    // x = 130 is inside the full gauge, which ends at 260, but past its filled quarter.
    EXPECT_TRUE(Near(img.At(130, 80), kBlack));
    gauge->fillAmount = 0;
    img = Frame();
    // At zero even the first pixels next to the fill origin must stay empty.
    EXPECT_TRUE(Near(img.At(70, 80), kBlack));
}

TEST_F(Drawing, MasksClipTheirChildren) {
    GameObject* view = UI::Element(canvas, "view", {200, 200});
    view->AddComponent<RectMask2D>();
    // The image would cover x 10 to 310, while the mask leaves 110 to 210. Both black samples
    // below are therefore inside the image and outside the mask.
    UI::MakeImage(view, "wide", "", {600, 100}, {}, Color{1, 0, 0, 1});
    qm::Image img = Frame();
    EXPECT_TRUE(Near(img.At(160, 80), kRed));
    EXPECT_TRUE(Near(img.At(60, 80), kBlack)) << "outside the 100-pixel window";
    EXPECT_TRUE(Near(img.At(260, 80), kBlack));
}

TEST_F(Drawing, TextAndItsOutlineShowUp) {
    // Covers the black background completely. Without it every empty pixel would count as dark,
    // and the zero count before the outline would fail.
    UI::MakeImage(canvas, "bg", "", {640, 320}, {}, Color{0, 0, 1, 1});
    Text* t = UI::MakeLabel(canvas, "label", "HHHH", 60, {600, 120}, {}, TextAnchor::MiddleCenter,
                            Color{1, 1, 1, 1});
    // Counts the matching pixels: the predicate's bool adds 0 or 1.
    auto count = [](const qm::Image& img, auto pred) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) n += pred(img.At(x, y));
        return n;
    };
    auto white = [](Color32 c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    auto dark = [](Color32 c) { return c.r < 40 && c.g < 40 && c.b < 40; };
    qm::Image img = Frame();
    // A loose lower bound, so the check does not depend on the exact shapes of the glyphs.
    EXPECT_GT(count(img, white), 100);
    EXPECT_EQ(count(img, dark), 0);
    t->outlineWidth = 3;
    t->outlineColor = Color::Black();
    img = Frame();
    EXPECT_GT(count(img, dark), 50) << "the outline draws around the glyphs";
}

}  // namespace
