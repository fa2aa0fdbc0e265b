/*
 * Checks four small components that clear away or hide visual leftovers: one fades and removes a
 * piece, one removes what leaves the battlefield, one removes its object on an animation event,
 * and one shows a trail only while particles play. Each test creates objects in an engine with
 * fixed frames, lets virtual time pass and then looks at the result. Survival is read through Ref,
 * which turns false once the object is destroyed, where a raw pointer would dangle. For the same
 * reason a renderer or body is only touched while its object is known to be alive.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/fx/SpriteSlicer.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/presentation/effects/DestroyByAnimationEvent.h"
#include "game/presentation/effects/DestroyOffscreen.h"
#include "game/presentation/effects/FadeAndDestroy.h"
#include "game/presentation/effects/Tolm_TrailScript.h"

namespace qm {
namespace {

// An 8-pixel square at 8 pixels per unit, so a piece is one unit wide and high.
Sprite SolidSprite() {
    Image img(8, 8, Color32{200, 220, 255, 255});
    return Sprite::FromImage(img, 8);
}

class DebrisTest : public ::testing::Test {
protected:
    // Without gravity a body keeps the velocity a test gives it, which makes speeds and positions
    // easy to predict.
    void SetUp() override { Physics2D::SetGravity({0, 0}); }

    /// Runs whole frames until `seconds` of engine time have passed since the test began.
    void RunUntil(double seconds) {
        while (engine.time() + 1e-9 < seconds) engine.Frame();
    }
    SpriteRenderer* MakePiece(Color c = Color::White()) {
        auto* go = engine.CreateObject("piece");
        auto* sr = go->AddComponent<SpriteRenderer>(SolidSprite());
        sr->color = c;
        return sr;
    }

    // Time advances by 0.05 s a frame. The 1e-9 in RunUntil absorbs the rounding that builds up
    // when such steps are added, which could otherwise cost one frame too many.
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.05}};
};

// ---------------------------------------------------------------- FadeAndDestroy

TEST_F(DebrisTest, FadeAndDestroyDefaultsAndTiming) {
    // A component made without an object is enough to read the default settings.
    FadeAndDestroy defaults;
    EXPECT_FLOAT_EQ(defaults.m_FadeDelay, 1);
    EXPECT_FLOAT_EQ(defaults.m_FadeTime, 1);
    EXPECT_FALSE(defaults.m_WaitUntilStationary);
    EXPECT_FLOAT_EQ(defaults.m_StationaryVelocity, 0.2f);

    SpriteRenderer* sr = MakePiece(Color{0.2f, 0.4f, 0.6f, 1});
    Ref<GameObject> piece = sr->gameObject();
    piece->AddComponent<FadeAndDestroy>();
    // With a delay of 1 s and a fade of 1 s, alpha is 1 until t = 1 and then 1 - (t - 1): 0.75 at
    // 1.25 and 0.1 at 1.9. One frame changes it by 0.05, so the tolerance of 0.051 allows the fade
    // to be a frame early or late.
    struct Step {
        double at;
        float alpha;
    } steps[] = {{0.5, 1}, {1.0, 1}, {1.25, 0.75f}, {1.5, 0.5f}, {1.9, 0.1f}};
    for (const auto& s : steps) {
        RunUntil(s.at);
        ASSERT_TRUE(piece) << "at " << s.at;
        EXPECT_NEAR(sr->color.a, s.alpha, 0.051f) << "at " << s.at;
        EXPECT_FLOAT_EQ(sr->color.r, 0.2f) << "only the alpha changes";
    }
    // The end is due at 2.0 s; the extra 0.1 s leaves two frames for the removal.
    RunUntil(2.1);
    EXPECT_FALSE(piece) << "gone once the fade is over";
}

TEST_F(DebrisTest, FadeTimeTable) {
    // Removal is due at delay plus fade, and each row checks shortly before and after it: 0.5 s
    // for the first two rows, 4 s for the last.
    struct Case {
        const char* name;
        float delay, fade;
        double aliveAt, goneAt;
    } cases[] = {
        {"no fade: removed after the delay", 0.5f, 0, 0.45, 0.6},
        {"no delay", 0, 0.5f, 0.45, 0.6},
        {"long", 2, 2, 3.9, 4.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own engine so that its clock starts at zero and the times in the
        // table can be used as they are.
        Engine local{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.05}};
        auto* go = local.CreateObject("piece");
        auto* sr = go->AddComponent<SpriteRenderer>(SolidSprite());
        auto* f = go->AddComponent<FadeAndDestroy>();
        // The settings are changed before the first frame, so no time has yet been counted with
        // the defaults.
        f->m_FadeDelay = c.delay;
        f->m_FadeTime = c.fade;
        Ref<GameObject> ref = go;
        while (local.time() + 1e-9 < c.aliveAt) local.Frame();
        ASSERT_TRUE(ref);
        if (c.fade <= 0) {
            EXPECT_FLOAT_EQ(sr->color.a, 1) << "nothing fades without a fade time";
        }
        while (local.time() + 1e-9 < c.goneAt) local.Frame();
        EXPECT_FALSE(ref);
    }
}

TEST_F(DebrisTest, TranslucentPiecesFadeFromTheirOwnAlpha) {
    SpriteRenderer* sr = MakePiece(Color{1, 1, 1, 0.5f});
    sr->gameObject()->AddComponent<FadeAndDestroy>();
    RunUntil(0.5);
    EXPECT_FLOAT_EQ(sr->color.a, 0.5f);
    // Halfway through the fade half of the starting alpha is left: 0.5 * 0.5 = 0.25. A fade that
    // always began at 1 would give 0.5 here.
    RunUntil(1.5);
    EXPECT_NEAR(sr->color.a, 0.25f, 0.03f);
}

TEST_F(DebrisTest, WaitUntilStationaryHoldsTheClockWhileMoving) {
    SpriteRenderer* sr = MakePiece();
    GameObject* go = sr->gameObject();
    auto* rb = go->AddComponent<Rigidbody2D>();
    // Drag would slow the piece until it counted as stationary, and the fade would then begin by
    // itself.
    rb->SetDrag(0);
    rb->SetVelocity({1, 0});
    auto* f = go->AddComponent<FadeAndDestroy>();
    f->m_WaitUntilStationary = true;
    Ref<GameObject> ref = go;
    // Five seconds are well beyond delay plus fade, so the piece lives only because its speed of 1
    // stays above the threshold of 0.2.
    RunUntil(5);
    ASSERT_TRUE(ref) << "a piece that never slows down never fades";
    EXPECT_FLOAT_EQ(sr->color.a, 1);
    EXPECT_FLOAT_EQ(f->m_Timer, 0);
    rb->SetVelocity({0.1f, 0});  // below the threshold: the clock runs
    // The timer was still 0 at 5 s, so the delay now lasts until about 6 s. At 6.5 s the fade is
    // half done, and at 7 s it ends.
    RunUntil(6.5);
    ASSERT_TRUE(ref);
    EXPECT_NEAR(sr->color.a, 0.5f, 0.06f);
    RunUntil(7.1);
    EXPECT_FALSE(ref);
}

TEST_F(DebrisTest, SlicedPiecesFadeAndGo) {
    SpriteRenderer* sr = MakePiece(Color{1, 1, 1, 1});
    sr->gameObject()->transform().localScale = {4, 4, 1};
    SliceSettings s;
    s.pieces = 5;
    std::vector<Ref<GameObject>> pieces;
    // The slicer's pieces carry a MeshRenderer2D instead of a SpriteRenderer, so this test covers
    // fading through the other kind of renderer with the same timing.
    for (GameObject* p : SpriteSlicer::Slice(*sr, s)) {
        p->AddComponent<FadeAndDestroy>();
        pieces.emplace_back(p);
    }
    ASSERT_EQ(pieces.size(), 5u);
    RunUntil(1.5);
    for (auto& p : pieces) {
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->GetComponent<MeshRenderer2D>()->color.a, 0.5f, 0.06f);
    }
    RunUntil(2.1);
    for (auto& p : pieces) EXPECT_FALSE(p);
}

// ---------------------------------------------------------------- DestroyOffscreen

TEST_F(DebrisTest, DestroyOffscreenBounds) {
    // The limits are 50 to either side and 40 up and down, and a position exactly on a limit
    // survives. Depth is not checked, as the row with z = 900 shows.
    struct Case {
        Vec3 local;
        bool survives;
    } cases[] = {
        {{50, 0, 0}, true},      {{50.01f, 0, 0}, false}, {{-50, 40, 0}, true},     {{-50.01f, 0, 0}, false},
        {{0, 40.01f, 0}, false}, {{0, -40, 0}, true},     {{0, -40.01f, 0}, false}, {{0, 0, 900}, true},
    };
    std::vector<Ref<GameObject>> refs;
    for (const auto& c : cases) {
        auto* go = engine.CreateObject("debris");
        go->transform().localPosition = c.local;
        go->AddComponent<DestroyOffscreen>();
        refs.emplace_back(go);
    }
    // Two frames give the component time to notice the position and the destruction time to take
    // effect.
    engine.Frame();
    engine.Frame();
    for (size_t i = 0; i < refs.size(); ++i)
        EXPECT_EQ(static_cast<bool>(refs[i]), cases[i].survives)
            << "local (" << cases[i].local.x << ", " << cases[i].local.y << ")";
}

TEST_F(DebrisTest, DestroyOffscreenWatchesTheLocalPosition) {
    auto* parent = engine.CreateObject("far away");
    // The child's world x is 100, far beyond 50, while its local position stays (0, 0); only a
    // check of the local position lets it live.
    parent->transform().SetPosition(Vec2{100, 0});
    auto* child = parent->CreateChild("piece");
    child->AddComponent<DestroyOffscreen>();
    Ref<GameObject> ref = child;
    engine.Frame();
    ASSERT_TRUE(ref) << "local (0, 0) is on the battlefield whatever the parent";
    auto* rb = engine.CreateObject("falling");
    rb->AddComponent<DestroyOffscreen>();
    // At 30 units a second the 40 units take about 1.33 s. Even with the frame already spent, the
    // crossing falls between the checks at 1.2 s and 1.5 s.
    rb->AddComponent<Rigidbody2D>()->SetVelocity({0, -30});
    Ref<GameObject> falling = rb;
    RunUntil(1.2);
    ASSERT_TRUE(falling);
    RunUntil(1.5);
    EXPECT_FALSE(falling) << "left below y = -40";
}

// ---------------------------------------------------------------- DestroyByAnimationEvent

TEST_F(DebrisTest, AnimationEventDestroysTheObject) {
    auto* go = engine.CreateObject("puff");
    auto* d = go->AddComponent<DestroyByAnimationEvent>();
    Ref<GameObject> ref = go;
    // An unknown method name is answered with false and must leave the object alone, which the
    // next frame confirms.
    EXPECT_FALSE(d->CallMethod("Unknown"));
    engine.Frame();
    ASSERT_TRUE(ref);
    // The event is called directly by the name the component publishes, so no animation is needed.
    EXPECT_TRUE(d->CallMethod(DestroyByAnimationEvent::kEventName));
    engine.Frame();
    EXPECT_FALSE(ref);
}

// ---------------------------------------------------------------- Tolm_TrailScript

TEST_F(DebrisTest, TrailShowsOnlyWhileTheParticlesPlay) {
    auto* go = engine.CreateObject("tail");
    go->SetActive(false);  // configured before it wakes, as a template would be
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    // Emission for 0.2 s plus a particle life of 0.1 s ends after about 0.3 s, so the 0.6 s run
    // below is long enough for the system to stop by itself.
    ps->duration = 0.2f;
    ps->startLifetimeMin = ps->startLifetimeMax = 0.1f;
    auto* trail = go->AddComponent<TrailRenderer>();
    auto* script = go->AddComponent<Tolm_TrailScript>();
    go->SetActive(true);
    engine.Frame();
    EXPECT_FALSE(trail->enabled()) << "hidden at start";
    // The test never assigns these two references; the script finds both components on its own
    // object.
    EXPECT_EQ(script->trailRenderer.get(), trail);
    EXPECT_EQ(script->particleSystem.get(), ps);

    ps->Play();
    engine.Frame();
    EXPECT_TRUE(script->isPlaying);
    EXPECT_TRUE(trail->enabled());
    RunUntil(engine.time() + 0.6);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(script->isPlaying);
    EXPECT_FALSE(trail->enabled());

    // Looping keeps the system from ending by itself, so the trail is surely visible when the
    // object is switched off.
    ps->looping = true;
    ps->Play();
    engine.Frame();
    ASSERT_TRUE(trail->enabled());
    go->SetActive(false);  // returned to a pool while playing
    go->SetActive(true);
    // No frame runs between the reactivation and the checks, so hiding the trail can't be left to
    // a later update.
    ps->Stop();
    ps->StopAndClear();
    EXPECT_FALSE(trail->enabled()) << "comes back hidden";
    EXPECT_FALSE(script->isPlaying);
}

}  // namespace
}  // namespace qm
