/*
 * Renders lines, trails and particles into an image and samples single pixels to check shape,
 * colour and blending. The tests set up components on the fixture's engine, draw a frame and
 * compare colours at places worked out from world positions. The samples take ten pixels per world
 * unit, with the world origin at pixel (100, 50) and rows growing downwards.
 */
#include "RenderFixture.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace qm::test {

TEST_F(RenderTest, LineCoversItsWidthAlongItsLength) {
    auto* lr = engine->CreateObject("line")->AddComponent<LineRenderer>();
    lr->positions = {{-5, 0, 0}, {5, 0, 0}};
    lr->SetWidth(1);
    Image img = Frame();
    for (int x : {52, 100, 147}) EXPECT_TRUE(Near(img.At(x, 50), kWhite)) << x;
    // A width of 1 covers rows 45 to 55, so row 46 is lit and row 43 is not.
    EXPECT_TRUE(Near(img.At(100, 46), kWhite));
    EXPECT_TRUE(Near(img.At(100, 43), kBlack));
    EXPECT_TRUE(Near(img.At(47, 50), kBlack));
    EXPECT_TRUE(Near(img.At(153, 50), kBlack));
    // Round caps reach past the ends by half the width.
    lr->numCapVertices = 6;
    img = Frame();
    EXPECT_TRUE(Near(img.At(47, 50), kWhite));
}

TEST_F(RenderTest, LineWidthColourAndLocalSpace) {
    auto* go = engine->CreateObject("line");
    go->transform().SetPosition(Vec2{0, 2});
    auto* lr = go->AddComponent<LineRenderer>();
    lr->useWorldSpace = false;
    lr->positions = {{-5, 0, 0}, {0, 0, 0}, {5, 0, 0}};
    lr->startWidth = 2;
    // The ends are 20 and 2 pixels wide around row 30: row 24 is covered at the start, while row
    // 26 is clear near the end.
    lr->endWidth = 0.2f;
    lr->startColor = Color(1, 0, 0, 1);
    lr->endColor = Color(0, 0, 1, 1);
    Image img = Frame();
    EXPECT_TRUE(Near(img.At(52, 30), kRed, 20));
    EXPECT_TRUE(Near(img.At(52, 24), kRed, 20));  // 2 units wide at the start
    EXPECT_TRUE(Near(img.At(147, 30), kBlue, 20));
    EXPECT_TRUE(Near(img.At(147, 26), kBlack));  // thin at the end
    EXPECT_TRUE(Near(img.At(100, 50), kBlack));  // moved up with its object
    // A bent line keeps its width around the corner.
    lr->positions = {{-5, 0, 0}, {0, 0, 0}, {0, -4, 0}};
    lr->SetWidth(1);
    lr->SetColor(Color::White());
    img = Frame();
    EXPECT_TRUE(Near(img.At(100, 55), kWhite));
    EXPECT_TRUE(Near(img.At(75, 30), kWhite));
}

TEST_F(RenderTest, AdditiveLineBrightensWhatIsUnder) {
    cam->backgroundColor = Color(0, 0, 0.5f, 1);
    auto* lr = engine->CreateObject("line")->AddComponent<LineRenderer>();
    lr->positions = {{-5, 0, 0}, {5, 0, 0}};
    lr->SetColor(Color(0.5f, 0, 0, 1));
    lr->SetWidth(1);
    lr->SetAdditive(true);
    // Half red is added to the half blue background; ordinary blending with this opaque colour
    // would have removed the blue.
    EXPECT_TRUE(Near(Frame().At(100, 50), {128, 0, 128, 255}, 8));
}

TEST_F(RenderTest, TrailFollowsItsObjectAndForgetsOldPoints) {
    auto* go = engine->CreateObject("ball");
    auto* tr = go->AddComponent<TrailRenderer>();
    tr->time = 0.5f;
    tr->startWidth = tr->endWidth = 1;
    tr->startColor = tr->endColor = Color::White();
    for (int i = 0; i <= 10; ++i) {
        go->transform().SetPosition(Vec2{-5 + i * 0.5f, 0});
        engine->Frame();
    }
    EXPECT_GT(tr->positionCount(), 5);
    Image img = Frame();
    EXPECT_TRUE(Near(img.At(95, 50), kWhite));
    EXPECT_TRUE(Near(img.At(80, 50), kWhite));
    engine->RunSeconds(1);
    // One second at rest exceeds the 0.5 second lifetime, so at most the point at the current
    // position remains.
    EXPECT_LE(tr->positionCount(), 1);
    // With emission off no new point replaces the last one, and 0.6 seconds is enough for it to
    // expire.
    tr->emitting = false;
    engine->RunSeconds(0.6);
    EXPECT_EQ(tr->positionCount(), 0);
    EXPECT_TRUE(Near(Frame().At(95, 50), kBlack));
    tr->emitting = true;
    engine->Frame();
    tr->Clear();
    EXPECT_EQ(tr->positionCount(), 0);
}

TEST_F(RenderTest, ParticlesAreDrawn) {
    auto* ps = engine->CreateObject("fx")->AddComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->bursts = {{0, 20, 1, 0.01f}};
    // Without speed the particles stay at the emitter, and size 2 covers about rows 40 to 60,
    // leaving row 35 black.
    ps->startSpeedMin = ps->startSpeedMax = 0;
    ps->startSizeMin = ps->startSizeMax = 2;
    ps->startColor = Color(0, 1, 0, 1);
    ps->shape = ParticleShape::Point;
    Image img = Frame();
    EXPECT_GT(img.At(100, 50).g, 200);
    EXPECT_TRUE(Near(img.At(100, 35), kBlack));
    ps->SetAdditive(true);
    ps->alphaOverLifetime = {true, 0, 0};
    EXPECT_TRUE(Near(Frame().At(100, 50), kBlack));
}

}  // namespace qm::test
