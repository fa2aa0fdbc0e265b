/*
 * Checks pictures drawn somewhere other than the screen: a RenderTarget given one object tree, a
 * camera with a target of its own, and frames saved as PNG files. Each test draws, reads the
 * pixels back and compares them at points worked out from the pixels per unit. Some results are
 * also sent on, as a sprite in a new scene or through a file, to show that the picture survives
 * the trip.
 */
#include "RenderFixture.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace qm::test {

TEST_F(RenderTest, RenderTargetDrawsOnlyTheGivenSubtree) {
    auto* figure = engine->CreateObject("figure");
    figure->transform().SetPosition(Vec2{10, 10});
    figure->AddComponent<SpriteRenderer>()->SetSprite("red");
    auto* arm = figure->CreateChild("arm");
    arm->transform().localPosition = {1, 0, 0};
    arm->AddComponent<SpriteRenderer>()->SetSprite("blue");
    // Stands inside the rendered rectangle, so its absence from the picture is due to the subtree
    // and not to its position.
    auto* other = engine->CreateObject("other");
    other->transform().SetPosition(Vec2{9, 10});
    other->AddComponent<SpriteRenderer>()->SetSprite("green");

    RenderTarget rt(64, 32);
    // 4 x 2 units around (10.5, 10): 16 pixels per unit.
    ASSERT_TRUE(rt.Render(*figure, Rect{8.5f, 9, 4, 2}));
    Image img = rt.ReadPixels();
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 32);
    // Pixel x = (world x - 8.5) * 16: red spans 16..32, blue 32..48, the green sprite 0..16.
    EXPECT_TRUE(Near(img.At(24, 16), kRed));
    EXPECT_TRUE(Near(img.At(40, 16), kBlue));
    EXPECT_EQ(img.At(8, 16).a, 0);  // the green sprite is not part of the figure
    EXPECT_EQ(img.At(2, 2).a, 0);

    // The picture becomes a sprite that draws like any other.
    Sprite photo = rt.ToSprite(16);
    EXPECT_FLOAT_EQ(photo.size().x, 4);
    // With the originals gone, the colours on the screen can come only from the photo.
    Destroy(figure);
    Destroy(other);
    engine->Frame();
    engine->CreateObject("photo")->AddComponent<SpriteRenderer>(photo);
    Image screen = Frame();
    EXPECT_TRUE(Near(screen.At(95, 50), kRed));
    EXPECT_TRUE(Near(screen.At(108, 50), kBlue));
    EXPECT_TRUE(Near(screen.At(75, 50), kBlack));

    const std::string path = ::testing::TempDir() + "/qm_target.png";
    ASSERT_TRUE(rt.SavePNG(path));
    Image again = Image::Load(path);
    EXPECT_EQ(again.width, 64);
    EXPECT_TRUE(Near(again.At(40, 16), kBlue));
}

TEST_F(RenderTest, CameraRendersIntoItsTargetWithItsMask) {
    auto* a = engine->CreateObject("a");
    a->AddComponent<SpriteRenderer>()->SetSprite("red");
    auto* b = engine->CreateObject("b");
    b->layer = 5;
    b->transform().SetPosition(Vec2{1, 0});
    b->AddComponent<SpriteRenderer>()->SetSprite("green");
    auto* photoCam = engine->CreateObject("photo cam")->AddComponent<Camera>();
    // Two units over 20 pixels of height are 10 pixels per unit, with the world origin at pixel
    // (20, 10).
    photoCam->orthographicSize = 1;
    photoCam->backgroundColor = Color(0, 0, 1, 1);
    // Bit 5 selects layer 5, to which only b belongs, so the red sprite at the centre leaves the
    // blue background visible.
    photoCam->cullingMask = 1u << 5;
    photoCam->targetTexture = std::make_shared<RenderTarget>(40, 20);
    EXPECT_EQ(Camera::main(), cam);  // a camera with a target is never the screen's
    // Render draws into the target at once, with no engine frame needed.
    ASSERT_TRUE(photoCam->Render());
    Image img = photoCam->targetTexture->ReadPixels();
    EXPECT_TRUE(Near(img.At(20, 10), kBlue));   // red is masked out
    EXPECT_TRUE(Near(img.At(32, 10), kGreen));  // green spans x 0.5..1.5 = pixels 30..40
    // The screen still shows both.
    Image screen = Frame();
    EXPECT_TRUE(Near(screen.At(100, 50), kRed));
    EXPECT_TRUE(Near(screen.At(112, 50), kGreen));
}

TEST_F(RenderTest, FrameCanBeSavedAsPng) {
    engine->CreateObject("s")->AddComponent<SpriteRenderer>()->SetSprite("green");
    engine->Frame();
    const std::string path = ::testing::TempDir() + "/qm_frame.png";
    ASSERT_TRUE(rs->SavePNG(path));
    Image img = Image::Load(path);
    ASSERT_EQ(img.width, 200);
    EXPECT_TRUE(Near(img.At(100, 50), kGreen));
    // A saved frame is opaque even where nothing was drawn, unlike the transparent background of a
    // render target.
    EXPECT_EQ(img.At(0, 0).a, 255);
    // An image without pixels must report failure, even though the path itself can be written.
    EXPECT_FALSE(Image().SavePNG(path));
}

}  // namespace qm::test
