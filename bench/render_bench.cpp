// 2,000 sprites drawn through the engine (collect, sort, batch, draw) against one
// bare SDL_RenderGeometry call with the same vertices, off-screen on the same
// renderer. "flush" variants stop at handing the work to the GL driver; "sync"
// variants wait for the pixels (a one-pixel read-back) and so include rasterising.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/detail/Device.h"

namespace {

using namespace qm;

constexpr int kSprites = 2000;
constexpr int kW = 1280, kH = 590;

// Holds one engine scene and a flat vertex list built from the same transforms, so that
// ThroughEngine() and Bare() draw the same quads. The engine is declared first and so is destroyed
// last, after the sprite.
struct Scene {
    std::unique_ptr<Engine> engine;
    RenderSystem* rs = nullptr;
    SDL_Renderer* sdl = nullptr;
    Sprite sprite;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    SDL_Texture* target = nullptr;

    Scene() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        qm::Log::SetEnabled(false);
        engine = std::make_unique<Engine>(
            EngineConfig{.virtualClock = true, .screenWidth = kW, .screenHeight = kH});
        rs = &engine->System<RenderSystem>();
        RenderOptions o;
        o.width = kW;
        o.height = kH;
        o.headless = true;
        o.vsync = false;
        if (!rs->Init(o)) std::abort();
        sdl = static_cast<SDL_Renderer*>(rs->nativeRenderer());
        // One atlas page with a few sprites; every renderer uses one of them.
        Image page(128, 128, Color32{255, 255, 255, 255});
        // Both colour ramps fit a byte, since x = 127 gives 254. Alpha alternates in 8-pixel
        // squares: (0, 0) gets 160 and (8, 0) gets 255.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                page.Set(x, y,
                         {uint8_t(x * 2), uint8_t(y * 2), 200, uint8_t((x / 8 + y / 8) % 2 ? 255 : 160)});
        sprite = Sprite::FromImage(page, 400, {0.5f, 0.5f}, "bench");
        auto* cam = engine->CreateObject("cam");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>()->orthographicSize = 5;
        // A fixed seed repeats the layout, so timings from two runs can be compared.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> px(-10, 10), py(-4.8f, 4.8f), rot(0, 360);
        const char* layers[] = {"Default", "Characters", "Effects"};
        for (int i = 0; i < kSprites; ++i) {
            auto* go = engine->CreateObject("s");
            go->transform().SetPosition(Vec2{px(rng), py(rng)});
            go->transform().localRotation = rot(rng);
            auto* sr = go->AddComponent<SpriteRenderer>(sprite);
            // Layer and order cycle by 3 and 7, so neighbours in creation order differ in both and
            // the pair repeats only after 21 sprites. The engine therefore has real sorting to do.
            sr->sortingLayerName = layers[i % 3];
            sr->sortingOrder = i % 7;
            sr->color = Color(1, 1, 1, 0.9f);
        }
        engine->Frame();
        // The same quads for the bare call, computed once.
        const float ppu = kH / 10.0f;
        const Vec2 half = sprite.size() * 0.5f;
        for (const auto& root : engine->activeScene()->roots()) {
            auto* sr = root->GetComponent<SpriteRenderer>();
            if (!sr) continue;
            const Affine2 m = root->transform().WorldMatrix();
            const Vec2 c[4] = {m.Apply({-half.x, half.y}), m.Apply({half.x, half.y}),
                               m.Apply({half.x, -half.y}), m.Apply({-half.x, -half.y})};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            const int base = static_cast<int>(verts.size());
            // World to pixels: orthographicSize 5 spans 10 units over 590 rows, so a unit is 59
            // pixels, and y flips because screen rows grow downwards. A corner at (1, 1) lands on
            // (640 + 59, 295 - 59) = (699, 236). Alpha 230 is the sprites' 0.9 as a byte.
            for (int k = 0; k < 4; ++k)
                verts.push_back({{kW / 2 + c[k].x * ppu, kH / 2 - c[k].y * ppu},
                                 {255, 255, 255, 230},
                                 {uv[k][0], uv[k][1]}});
            // Two triangles share the diagonal from corner 0 to corner 2. The base moves them on
            // per quad, so the second sprite gets 4, 5, 6, 4, 6, 7.
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
        }
        target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kW, kH);
    }
    ~Scene() {
        // This runs before the members are destroyed, so the texture goes while the engine's
        // renderer still exists.
        if (target) SDL_DestroyTexture(target);
    }

    // The read-back cannot return until the queued drawing is done, which turns it into a wait.
    // One RGBA pixel fits the 4-byte pitch.
    void Sync() {
        uint8_t px[4];
        SDL_Rect r{0, 0, 1, 1};
        SDL_RenderReadPixels(sdl, &r, SDL_PIXELFORMAT_RGBA32, px, 4);
    }
    void ThroughEngine() {
        rs->RenderFrame();
        SDL_RenderFlush(sdl);
    }
    // Borrows the texture the engine made for the sprite, so the page must already be uploaded;
    // without a handle it aborts rather than time an untextured draw. The quads go out in one
    // call, in creation order.
    void Bare() {
        SDL_SetRenderTarget(sdl, target);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_Texture* t = sprite.texture()->impl().gpu.tex;
        if (!t) std::abort();
        // SDL_RenderGeometry takes the blend mode from the texture, so it is set here instead of
        // relying on what the engine left there.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(sdl, t, verts.data(), static_cast<int>(verts.size()), indices.data(),
                           static_cast<int>(indices.size()));
        SDL_RenderFlush(sdl);
    }
};

Scene& S() {
    // Built on first use and kept, because the library may call a benchmark function several times
    // to find an iteration count. Callers fetch it before their timed loop, so the build is not
    // measured.
    static Scene s;
    return s;
}

void BM_EngineSprites_Flush(benchmark::State& st) {
    Scene& s = S();
    for (auto _ : st) s.ThroughEngine();
    // Runs after the timer has stopped and drains queued work that would otherwise be charged to
    // the next benchmark.
    s.Sync();
    st.counters["drawCalls"] = s.rs->stats().drawCalls;
}
void BM_BareGeometry_Flush(benchmark::State& st) {
    Scene& s = S();
    for (auto _ : st) s.Bare();
    s.Sync();
}
void BM_EngineSprites_Sync(benchmark::State& st) {
    Scene& s = S();
    for (auto _ : st) {
        s.ThroughEngine();
        s.Sync();
    }
}
void BM_BareGeometry_Sync(benchmark::State& st) {
    Scene& s = S();
    for (auto _ : st) {
        s.Bare();
        s.Sync();
    }
}

// Both paths in one run, interleaved, so the ratio is not skewed by the machine's mood.
template <bool kSync>
void BM_Ratio(benchmark::State& st) {
    Scene& s = S();
    using Clock = std::chrono::steady_clock;
    double eng = 0, bare = 0;
    for (auto _ : st) {
        auto t0 = Clock::now();
        s.ThroughEngine();
        if (kSync) s.Sync();
        auto t1 = Clock::now();
        s.Bare();
        if (kSync) s.Sync();
        auto t2 = Clock::now();
        eng += std::chrono::duration<double, std::micro>(t1 - t0).count();
        bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    s.Sync();
    const double n = static_cast<double>(st.iterations());
    st.counters["engine_us"] = eng / n;
    st.counters["bare_us"] = bare / n;
    // Quotient of the sums, so 3,000 us against 1,000 us gives 3; it is 0 when no bare time was
    // recorded.
    st.counters["ratio"] = bare > 0 ? eng / bare : 0;
}

BENCHMARK(BM_EngineSprites_Flush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGeometry_Flush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineSprites_Sync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGeometry_Sync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ratio<false>)->Name("BM_Ratio_Flush")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ratio<true>)->Name("BM_Ratio_Sync")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
