/*
 * Renders a real picture without a window to check the photo explosion: the exploder aims its own
 * camera at a figure, turns what it sees into a sprite, cuts that into fading debris and then
 * removes itself. The fixture builds a two-coloured figure with known coordinates, so both the
 * pieces' bounds and the final pixels can be calculated in advance. The exploding tests run one
 * frame first, which lets the exploder start up and switch its camera and renderer off. After
 * ExplodePhoto another frame carries out the destruction.
 */
#include "game/presentation/effects/PhotoExploder.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/presentation/effects/FadeAndDestroy.h"

namespace qm {
namespace {

class PhotoExploderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        // Without gravity the pieces don't drop away before their place is checked.
        Physics2D::SetGravity({0, 0});
        rs = &engine.System<RenderSystem>();
        RenderOptions opt;
        opt.width = 200;
        opt.height = 100;
        opt.headless = true;
        opt.vsync = false;
        ASSERT_TRUE(rs->Init(opt));
        auto* cam = engine.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        auto* c = cam->AddComponent<Camera>();
        // Half the view is 5 units high, so 100 pixels cover 10 units, which gives the 10 pixels
        // per unit used for the pixel checks.
        c->orthographicSize = 5;
        c->backgroundColor = Color::Black();

        // A figure whose origin is at its feet, with a 2 x 2 body (red above, blue below)
        // centred where the exploder's camera will look (2.3 above and 0.2 left of the feet).
        figure = engine.CreateObject("figure");
        figure->transform().SetPosition(Vec2{1, -3});
        GameObject* body = figure->CreateChild("body");
        body->transform().localPosition = {-0.2f, 2.3f, 0};
        Image look(32, 32, Color32{255, 0, 0, 255});
        // Image rows count downwards, so rows 16 to 31 are the lower, blue half. An upside-down
        // photo would swap the colours.
        for (int y = 16; y < 32; ++y)
            for (int x = 0; x < 32; ++x) look.Set(x, y, {0, 0, 255, 255});
        body->AddComponent<SpriteRenderer>(Sprite::FromImage(look, 16));

        exploderObj = engine.CreateObject("PhotoExplodeEffect");
        exploder = exploderObj->AddComponent<PhotoExploder>();
        GameObject* camObj = exploderObj->CreateChild("photocamera");
        exploder->photocamera = camObj->AddComponent<Camera>();
        // The photo camera sees 4 units from top to bottom, enough for the whole 2-unit body with
        // empty space around it.
        exploder->photocamera->orthographicSize = 2;
        exploder->photocamera->depth = -10;
        GameObject* photo = exploderObj->CreateChild("photo");
        exploder->spriteRenderer = photo->AddComponent<SpriteRenderer>();
        // Over a view 4 units high, 128 pixels make each one about 0.031 units, which fits within
        // the slack of 0.05 in the bounds check.
        exploder->photoSize = 128;
    }
    void TearDown() override { Log::CaptureForTests(false); }

    Engine engine{EngineConfig{.virtualClock = true, .screenWidth = 200, .screenHeight = 100}};
    RenderSystem* rs = nullptr;
    GameObject* figure = nullptr;
    GameObject* exploderObj = nullptr;
    PhotoExploder* exploder = nullptr;
};

TEST_F(PhotoExploderTest, StartsSwitchedOff) {
    EXPECT_EQ(PhotoExploder{}.photoSize, 256);
    engine.Frame();
    EXPECT_FALSE(exploder->photocamera->enabled());
    EXPECT_FALSE(exploder->spriteRenderer->enabled());
}

TEST_F(PhotoExploderTest, ThePhotoShattersIntoFadingDebrisInPlaceOfTheObject) {
    engine.Frame();
    Ref<GameObject> figureRef = figure, exploderRef = exploderObj;
    exploder->ExplodePhoto(&figure->transform(), true);
    // The position is read before the next frame, because the exploder's object is gone after it.
    // It equals the figure's origin plus the offset: 1 - 0.2 = 0.8 and -3 + 2.3 = -0.7, at depth
    // -1.
    const Vec3 at = exploderObj->transform().position();
    EXPECT_NEAR(at.x, 0.8f, 1e-5f);
    EXPECT_NEAR(at.y, -0.7f, 1e-5f);
    EXPECT_NEAR(at.z, -1, 1e-5f);

    engine.Frame();
    EXPECT_FALSE(figureRef) << "the object was asked to go";
    EXPECT_FALSE(exploderRef);
    auto fades = engine.FindObjectsOfType<FadeAndDestroy>();
    // About 4 square units of picture, half a unit per piece.
    ASSERT_GE(fades.size(), 8u);
    ASSERT_LE(fades.size(), 10u);
    for (FadeAndDestroy* f : fades) {
        GameObject* piece = f->gameObject();
        EXPECT_EQ(piece->layer, Layers::Debris);
        auto* mr = piece->GetComponent<MeshRenderer2D>();
        ASSERT_NE(mr, nullptr);
        const Rect b = mr->WorldBounds();
        // Within the red body (0.8 +- 1, -0.7 +- 1), a pixel of slack.
        EXPECT_GE(b.x, -0.2f - 0.05f);
        EXPECT_LE(b.x + b.w, 1.8f + 0.05f);
        EXPECT_GE(b.y, -1.7f - 0.05f);
        EXPECT_LE(b.y + b.h, 0.3f + 0.05f);
    }

    // The debris shows the photo where the body was, the right way up (10 px per unit, origin at 100, 50).
    const Image shot = rs->ReadPixels();
    // Pixel (108, 52) is world (0.8, -0.2), above the body's centre at y = -0.7 and so red. Pixel
    // (108, 62) is y = -1.2, below the centre and so blue.
    const Color32 upper = shot.At(108, 52), lower = shot.At(108, 62);
    EXPECT_GT(upper.r, 200);
    EXPECT_LT(upper.b, 50);
    EXPECT_GT(lower.b, 200);
    EXPECT_LT(lower.r, 50);
    EXPECT_EQ(shot.At(30, 20).r, 0) << "the background did not go into the picture";

    // The default delay and fade of FadeAndDestroy add up to 2 s; the rest is margin.
    engine.RunSeconds(2.2);
    EXPECT_TRUE(engine.FindObjectsOfType<FadeAndDestroy>().empty()) << "all debris faded away";
}

TEST_F(PhotoExploderTest, TheObjectStaysUnlessAsked) {
    engine.Frame();
    Ref<GameObject> figureRef = figure;
    // With false the figure outlives the explosion, while debris is still made from its picture.
    exploder->ExplodePhoto(&figure->transform(), false);
    engine.Frame();
    EXPECT_TRUE(figureRef);
    EXPECT_FALSE(engine.FindObjectsOfType<FadeAndDestroy>().empty());
}

TEST_F(PhotoExploderTest, NothingVisibleMakesNoDebris) {
    engine.Frame();
    figure->transform().SetPosition(Vec2{40, 0});  // the camera goes along, but hide the body
    // With its only visible part switched off, the figure leaves nothing in the photo that could
    // be cut into pieces.
    figure->transform().Find("body")->gameObject()->SetActive(false);
    Ref<GameObject> exploderRef = exploderObj;
    exploder->ExplodePhoto(&figure->transform(), false);
    engine.Frame();
    EXPECT_TRUE(engine.FindObjectsOfType<FadeAndDestroy>().empty());
    // The exploder goes away even when there was nothing to shatter.
    EXPECT_FALSE(exploderRef);
    // The object behind this pointer no longer exists, so the fixture's member is cleared.
    exploder = nullptr;
}

}  // namespace
}  // namespace qm
