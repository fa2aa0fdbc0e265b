/*
 * Checks the camera's conversions between world, screen and viewport, and how the main camera is
 * chosen. An engine with a virtual clock supplies the screen size, and a camera component on one
 * of its objects supplies position and view size. Points are sent to the screen and back, then the
 * corners and centre are compared with the view rectangle.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace qm {

// No renderer needed: the conversions only read the screen size and the camera.
TEST(CameraTest, ScreenWorldRoundTripOnOddScreens) {
    struct Case {
        int w, h;
        float size;
        Vec2 camPos;
    } cases[] = {{333, 127, 3.7f, {2.5f, -1}},
                 {127, 333, 5, {0, 0}},
                 {2400, 1080, 6.25f, {-10, 4}},
                 {1, 1, 1, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // A new engine per case gives it its own screen size and leaves no camera from the
        // previous one.
        Engine engine{EngineConfig{.virtualClock = true, .screenWidth = c.w, .screenHeight = c.h}};
        auto* go = engine.CreateObject("cam");
        go->tag = "MainCamera";
        go->transform().SetPosition(c.camPos);
        auto* cam = go->AddComponent<Camera>();
        cam->orthographicSize = c.size;
        ASSERT_EQ(Camera::main(), cam);
        for (Vec2 p : {Vec2{0, 0}, Vec2{1.25f, -3.5f}, Vec2{-7, 9}}) {
            const Vec2 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p));
            EXPECT_NEAR(back.x, p.x, 1e-3f);
            EXPECT_NEAR(back.y, p.y, 1e-3f);
        }
        // The screen's top-left corner is the view's top-left; its centre is the camera.
        const Rect v = cam->ViewRect();
        EXPECT_NEAR(v.h, 2 * c.size, 1e-4f);
        // The size is half the view height: 6.25 on 2400x1080 gives 12.5 high and about 27.78
        // wide.
        EXPECT_NEAR(v.w, 2 * c.size * c.w / c.h, 1e-3f);
        const Vec2 tl = cam->ScreenToWorldPoint({0, 0});
        EXPECT_NEAR(tl.x, v.x, 1e-3f);
        // World y grows upwards and screen y downwards, so screen row 0 matches the view's upper
        // edge.
        EXPECT_NEAR(tl.y, v.y + v.h, 1e-3f);
        const Vec2 mid = cam->ScreenToWorldPoint({c.w / 2.0f, c.h / 2.0f});
        EXPECT_NEAR(mid.x, c.camPos.x, 1e-3f);
        EXPECT_NEAR(mid.y, c.camPos.y, 1e-3f);
        const Vec2 vp = cam->WorldToViewportPoint({v.x + v.w, v.y});
        EXPECT_NEAR(vp.x, 1, 1e-4f);
        EXPECT_NEAR(vp.y, 0, 1e-4f);
    }
}

TEST(CameraTest, MainCameraPrefersTheTaggedOneAndForgetsDisabledCameras) {
    Engine engine{EngineConfig{.virtualClock = true}};
    EXPECT_EQ(Camera::main(), nullptr);
    auto* plain = engine.CreateObject("plain")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), plain);
    auto* tagged = engine.CreateObject("main");
    tagged->tag = "MainCamera";
    auto* cam = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    tagged->SetActive(false);
    EXPECT_EQ(Camera::main(), plain);
    Destroy(plain->gameObject());
    // The tagged camera is still inactive, so once the plain one is destroyed none is left.
    engine.Frame();
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace qm
