/*
 * Gives the render tests their scene, their sprites and their colour comparison. SetUp starts a
 * headless engine, loads the atlas that MakeTestAtlas writes and adds a main camera. A test then
 * places objects, calls Frame for the finished picture, finds pixels with Px and compares them
 * with Near. The engine owns the objects behind the raw pointers, so these are valid only until
 * TearDown resets it.
 */
#pragma once
// A tiny off-screen world: a 200x100 pixel output, a camera showing 20x10 world
// units (10 pixels per unit, origin at pixel (100, 50)) and a test atlas of
// solid and patterned sprites written to a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"

namespace qm::test {

// Writes the atlas on the first call and returns the same folder afterwards. The process id in the
// name keeps test processes that run side by side from overwriting each other's files.
inline std::string MakeTestAtlas() {
    namespace fs = std::filesystem;
    static std::string dir;
    if (!dir.empty()) return dir;
    dir = (fs::temp_directory_path() / ("qm_render_atlas_" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    Image page(64, 64);
    auto fill = [&](int x0, int y0, int w, int h, Color32 c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) page.Set(x, y, c);
    };
    fill(0, 0, 10, 10, {255, 0, 0, 255});       // red
    fill(10, 0, 10, 10, {0, 255, 0, 255});      // green
    fill(20, 0, 10, 10, {0, 0, 255, 255});      // blue
    fill(30, 0, 10, 10, {255, 255, 255, 255});  // white
    // Later fills overwrite earlier ones: the whole cell is painted red first, then its right 5
    // columns blue. The panel below is likewise painted blue first and then framed.
    fill(0, 10, 10, 10, {255, 0, 0, 255});      // halves: left red, right blue
    fill(5, 10, 5, 10, {0, 0, 255, 255});
    fill(0, 20, 20, 20, {0, 0, 255, 255});  // panel: 4 px red border around blue
    fill(0, 20, 20, 4, {255, 0, 0, 255});
    fill(0, 36, 20, 4, {255, 0, 0, 255});
    fill(0, 20, 4, 20, {255, 0, 0, 255});
    fill(16, 20, 4, 20, {255, 0, 0, 255});
    EXPECT_TRUE(page.SavePNG(dir + "/atlas_0.png"));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller can load it.
    std::ofstream(dir + "/atlas.json") << R"({"meta":{"scale":1,"ppu":10,"pages":["atlas_0.png"]},"sprites":{
      "red":{"page":0,"x":0,"y":0,"w":10,"h":10,"pivot":[0.5,0.5],"size":[1,1],"border":[0,0,0,0]},
      "green":{"page":0,"x":10,"y":0,"w":10,"h":10,"pivot":[0.5,0.5],"size":[1,1],"border":[0,0,0,0]},
      "blue":{"page":0,"x":20,"y":0,"w":10,"h":10,"pivot":[0.5,0.5],"size":[1,1],"border":[0,0,0,0]},
      "white":{"page":0,"x":30,"y":0,"w":10,"h":10,"pivot":[0.5,0.5],"size":[1,1],"border":[0,0,0,0]},
      "halves":{"page":0,"x":0,"y":10,"w":10,"h":10,"pivot":[0.5,0.5],"size":[1,1]},
      "panel":{"page":0,"x":0,"y":20,"w":20,"h":20,"pivot":[0.5,0.5],"size":[2,2],"border":[4,4,4,4]}}})";
    return dir;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Capturing starts before the engine and renderer do, because a test looks for the line
        // logged while the renderer starts. Clearing drops lines left by an earlier test.
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        engine = std::make_unique<Engine>(
            EngineConfig{.virtualClock = true, .screenWidth = 200, .screenHeight = 100});
        rs = &engine->System<RenderSystem>();
        RenderOptions opt;
        opt.width = 200;
        opt.height = 100;
        opt.headless = true;
        opt.vsync = false;
        ASSERT_TRUE(rs->Init(opt));
        ASSERT_TRUE(Sprites::LoadAtlas(MakeTestAtlas()));
        camObj = engine->CreateObject("Main Camera");
        camObj->tag = "MainCamera";
        cam = camObj->AddComponent<Camera>();
        // This is half the visible height: 10 units over 100 pixels give the 10 pixels per unit
        // that Px assumes.
        cam->orthographicSize = 5;
        cam->backgroundColor = Color::Black();
    }
    void TearDown() override {
        engine.reset();
        Log::CaptureForTests(false);
    }
    /// Draws one frame and reads it back.
    Image Frame() {
        engine->Frame();
        return rs->ReadPixels();
    }
    /// Screen pixel of a world point.
    static Vec2 Px(Vec2 world) { return {100 + world.x * 10, 50 - world.y * 10}; }

    std::unique_ptr<Engine> engine;
    RenderSystem* rs = nullptr;
    GameObject* camObj = nullptr;
    Camera* cam = nullptr;
};

// Compares red, green and blue, each within tol, and ignores alpha; tests that care about alpha
// check it themselves. On failure the message shows both colours.
inline ::testing::AssertionResult Near(Color32 got, Color32 want, int tol = 6) {
    auto d = [](int a, int b) { return a > b ? a - b : b - a; };
    if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ") want (" << int(want.r)
           << "," << int(want.g) << "," << int(want.b) << ")";
}

constexpr Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255},
    kWhite{255, 255, 255, 255};

}  // namespace qm::test
