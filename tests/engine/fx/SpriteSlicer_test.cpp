/*
 * Checks that cutting a picture into convex pieces neither loses nor moves any of it, first on
 * bare polygons, then on sprites in a running engine. The geometry tests call slicing::Cut
 * directly and judge the cells by area, bounds and sampled points. The SlicerTest cases build a
 * sprite with MakeSprite, cut it through SpriteSlicer and inspect the mesh, collider and body of
 * the objects that come back, running frames where destruction or motion must first take effect.
 * SlicerDrawTest adds a headless renderer and compares the pixels before and after a cut.
 */
#include "engine/fx/SpriteSlicer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/fx/SliceGeometry.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace qm {
namespace {

// Adds the cross product of each corner with the next, wrapping at the end, and halves the sum.
// The unit square (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, so an area of 1. The result
// is signed: a clockwise outline comes out negative, which the tests use to check winding.
float PolygonArea(const std::vector<Vec2>& v) {
    float a = 0;
    for (size_t i = 0; i < v.size(); ++i) a += Vec2::Cross(v[i], v[(i + 1) % v.size()]);
    return a * 0.5f;
}

/// A 20x10 picture: left half red, right half blue, fully opaque.
Image HalvesImage() {
    // The two halves differ in colour, so a piece that shows its part of the picture mirrored or
    // shifted is noticed when pixels are compared.
    Image img(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            img.Set(x, y, x < 10 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255});
    return img;
}

// Expects a counter-clockwise outline: a point is inside when it lies to the left of each edge, or
// within a small tolerance of it. Because of that tolerance, a point on an edge shared by two
// cells belongs to both.
bool InsideConvex(const slicing::Polygon& p, Vec2 q) {
    for (int i = 0; i < p.count; ++i) {
        const Vec2 a = p.pts[static_cast<size_t>(i)], b = p.pts[static_cast<size_t>((i + 1) % p.count)];
        if (Vec2::Cross(b - a, q - a) < -1e-5f) return false;
    }
    return true;
}

// ---------------------------------------------------------------- geometry

struct CutCase {
    const char* name;
    slicing::Pattern pattern;
    // The exact number of cells expected, not just a request: these cases all stay within the
    // limits.
    int pieces;
    Rect rect;
    // The cases run from 0 to 1, both ends included.
    float randomness;
};

// Three properties together show a proper tiling. Matching area alone could hide a gap made up for
// by an overlap elsewhere, so corners are also held inside the rectangle and random points are
// assigned to cells.
TEST(SliceGeometry, CellsTileTheRectangleExactly) {
    const CutCase cases[] = {
        {"one piece", slicing::Pattern::Voronoi, 1, {0, 0, 1, 1}, 0.8f},
        {"voronoi 2", slicing::Pattern::Voronoi, 2, {-1, -2, 2, 4}, 0.8f},
        {"voronoi 5 wide", slicing::Pattern::Voronoi, 5, {3, 1, 10, 1}, 1.0f},
        {"voronoi 8 even", slicing::Pattern::Voronoi, 8, {0, 0, 3, 3}, 0.0f},
        {"voronoi max", slicing::Pattern::Voronoi, slicing::kMaxPieces, {0, 0, 1, 2}, 0.8f},
        {"radial 2", slicing::Pattern::Radial, 2, {0, 0, 1, 1}, 0.8f},
        {"radial 3", slicing::Pattern::Radial, 3, {-5, -5, 2, 1}, 1.0f},
        {"radial 7", slicing::Pattern::Radial, 7, {0, 0, 1, 3}, 0.5f},
        {"radial max", slicing::Pattern::Radial, slicing::kMaxPieces, {0, 0, 4, 4}, 1.0f},
    };
    // One generator runs on through all cases and rounds, so each round cuts differently. To
    // reproduce a failing round, the earlier ones have to run first.
    std::mt19937 rng(7);
    std::vector<slicing::Polygon> cells;
    for (const auto& c : cases) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            // The vector is reused, so it is emptied to make the count below speak of this cut
            // alone.
            cells.clear();
            slicing::Cut(c.rect, c.pieces, c.pattern, c.randomness, rng, cells);
            ASSERT_EQ(static_cast<int>(cells.size()), c.pieces);
            float sum = 0;
            for (const auto& p : cells) {
                EXPECT_GT(p.Area(), 0) << "counter-clockwise, not empty";
                sum += p.Area();
                for (int i = 0; i < p.count; ++i) {
                    const Vec2 q = p.pts[static_cast<size_t>(i)];
                    EXPECT_GE(q.x, c.rect.x - 1e-4f);
                    EXPECT_LE(q.x, c.rect.x + c.rect.w + 1e-4f);
                    EXPECT_GE(q.y, c.rect.y - 1e-4f);
                    EXPECT_LE(q.y, c.rect.y + c.rect.h + 1e-4f);
                }
            }
            // The tolerance grows with the rectangle: an area of 10 may be off by 0.01, an area of
            // 1 by 0.001.
            EXPECT_NEAR(sum, c.rect.w * c.rect.h, 1e-3f * c.rect.w * c.rect.h);
            // No overlaps: sample points fall into exactly one cell (edges aside).
            std::uniform_real_distribution<float> u(0.001f, 0.999f);
            for (int k = 0; k < 50; ++k) {
                // Scales a random fraction to the rectangle: for {3, 1, 10, 1} a fraction of 0.5
                // gives x = 8. The range of u keeps samples off the outer border.
                const Vec2 q{c.rect.x + u(rng) * c.rect.w, c.rect.y + u(rng) * c.rect.h};
                int owners = 0;
                for (const auto& p : cells) owners += InsideConvex(p, q) ? 1 : 0;
                EXPECT_GE(owners, 1);
                EXPECT_LE(owners, 2);  // a point on a shared edge
            }
        }
    }
}

// A count of 0 is raised to one piece and 1000 is lowered to kMaxPieces. Neither is an error.
TEST(SliceGeometry, RequestsBeyondTheLimitsAreClamped) {
    std::mt19937 rng(1);
    std::vector<slicing::Polygon> cells;
    slicing::Cut({0, 0, 1, 1}, 0, slicing::Pattern::Voronoi, 0.5f, rng, cells);
    EXPECT_EQ(cells.size(), 1u);
    cells.clear();
    slicing::Cut({0, 0, 1, 1}, 1000, slicing::Pattern::Voronoi, 0.5f, rng, cells);
    EXPECT_EQ(static_cast<int>(cells.size()), slicing::kMaxPieces);
    cells.clear();
    // The count of 4 is valid, so it is the zero width that leaves the result empty.
    slicing::Cut({0, 0, 0, 1}, 4, slicing::Pattern::Radial, 0.5f, rng, cells);
    EXPECT_TRUE(cells.empty()) << "an empty rectangle has nothing to cut";
}

// The region is given in fractions of the picture: columns 30 to 79 of 100 become x = 0.3 and w =
// 0.5, rows 10 to 19 of 50 become y = 0.2 and h = 0.2.
TEST(SliceGeometry, OpaqueRegionBoundsTheVisiblePixels) {
    Image img(100, 50);
    // No pixel has been set yet, and a picture without visible pixels gives an empty rectangle.
    EXPECT_EQ(slicing::OpaqueRegion(img), (Rect{}));
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 80; ++x) img.Set(x, y, {255, 255, 255, 255});
    img.Set(5, 40, {0, 0, 0, 4});  // faint enough to ignore
    // The faint pixel lies outside the block on purpose. If it counted, x would drop to 0.05 and h
    // would grow to 31/50 = 0.62.
    const Rect r = slicing::OpaqueRegion(img);
    EXPECT_FLOAT_EQ(r.x, 0.3f);
    EXPECT_FLOAT_EQ(r.y, 0.2f);
    EXPECT_FLOAT_EQ(r.w, 0.5f);
    EXPECT_FLOAT_EQ(r.h, 0.2f);
}

// ---------------------------------------------------------------- pieces

class SlicerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        // Without gravity, a piece's velocity can only come from its source or from an explosion,
        // which the motion tests rely on.
        Physics2D::SetGravity({0, 0});
    }
    void TearDown() override { Log::CaptureForTests(false); }

    /// A sprite object: 2x1 world units at 10 pixels per unit, pivot in the middle.
    SpriteRenderer* MakeSprite(Vec2 pos, float rot = 0, Vec2 scale = {1, 1}) {
        auto* go = engine.CreateObject("crate");
        go->transform().SetPosition(pos);
        go->transform().localRotation = rot;
        go->transform().localScale = {scale.x, scale.y, 1};
        auto* sr = go->AddComponent<SpriteRenderer>(Sprite::FromImage(HalvesImage(), 10));
        // Tint, layer and order are set explicitly so that the tests can check that the pieces
        // carry them over.
        sr->color = Color{0.5f, 0.8f, 1.0f, 0.9f};
        sr->sortingLayerName = "Effects";
        sr->sortingOrder = 7;
        return sr;
    }

    // The virtual clock makes RunFrames advance in fixed steps, so motion does not depend on how
    // fast the tests run.
    Engine engine{EngineConfig{.virtualClock = true, .seed = 42}};
};

struct PoseCase {
    const char* name;
    Vec2 pos;
    float rot;
    // A negative factor mirrors the sprite, on top of whatever the flip flags do.
    Vec2 scale;
    bool flipX, flipY;
    int pieces;
};

// Checks each vertex by two routes: through the piece's own transform, and through its texture
// coordinate and the source's matrix. If both end at the same world point, the cut moved nothing.
TEST_F(SlicerTest, PiecesCoverTheSpriteWhereItWasDrawn) {
    const PoseCase cases[] = {
        {"plain", {0, 0}, 0, {1, 1}, false, false, 5},
        {"moved and turned", {3, -2}, 30, {1, 1}, false, false, 4},
        {"scaled", {-1, 1}, 0, {2, 1.5f}, false, false, 6},
        {"flipped", {0, 2}, 0, {1, 1}, true, false, 5},
        {"flipped both, turned, mirrored by scale", {1, 1}, -75, {-1.5f, 0.5f}, true, true, 3},
        {"single piece", {0, 0}, 10, {1, 1}, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteRenderer* sr = MakeSprite(c.pos, c.rot, c.scale);
        sr->flipX = c.flipX;
        sr->flipY = c.flipY;
        // Where a normalised sprite point (v down) is drawn in the world.
        Affine2 m = sr->transform().WorldMatrix();
        // Multiplied on the right, the flip acts in the sprite's own space, before scale, rotation
        // and position. It mirrors about the pivot and not about the world's origin.
        if (c.flipX) m = m * Affine2{-1, 0, 0, 1, 0, 0};
        if (c.flipY) m = m * Affine2{1, 0, 0, -1, 0, 0};
        const Sprite sprite = sr->sprite;

        SliceSettings s;
        s.pieces = c.pieces;
        // The source has to stay, since its colour is read below and the loop destroys it itself.
        s.source = SliceSource::Keep;
        auto pieces = SpriteSlicer::Slice(*sr, s);
        ASSERT_EQ(static_cast<int>(pieces.size()), c.pieces);

        float area = 0;
        for (GameObject* p : pieces) {
            auto* mr = p->GetComponent<MeshRenderer2D>();
            auto* col = p->GetComponent<PolygonCollider2D>();
            auto* rb = p->GetComponent<Rigidbody2D>();
            ASSERT_TRUE(mr && col && rb);
            EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Dynamic);
            EXPECT_EQ(p->layer, Layers::Debris);
            EXPECT_TRUE(p->activeInHierarchy());
            EXPECT_EQ(mr->sprite, sprite);
            EXPECT_EQ(mr->color, sr->color);
            EXPECT_EQ(mr->sortingLayerName, "Effects");
            EXPECT_EQ(mr->sortingOrder, 7);
            // The collider shares the outline of the mesh, so a piece collides exactly where it is
            // seen.
            EXPECT_EQ(col->points(), mr->vertices);
            ASSERT_EQ(mr->uvs.size(), mr->vertices.size());
            // Mirroring reverses the winding of an outline. Two flips together with a negative x
            // scale still amount to one mirror, and even then the area must be positive.
            EXPECT_GT(PolygonArea(mr->vertices), 0) << "outlines stay counter-clockwise";
            area += PolygonArea(mr->vertices);
            for (size_t i = 0; i < mr->vertices.size(); ++i) {
                const Vec2 uv = mr->uvs[i];
                EXPECT_GE(uv.x, -1e-4f);
                EXPECT_LE(uv.x, 1 + 1e-4f);
                EXPECT_GE(uv.y, -1e-4f);
                EXPECT_LE(uv.y, 1 + 1e-4f);
                // The vertex sits exactly where the sprite drew that texel.
                const Vec2 world = p->transform().TransformPoint(mr->vertices[i]);
                // In the scaled case, uv (1, 0.5) is the local point (1, 0); scaling by 2 and
                // moving by (-1, 1) puts it at world (1, 1).
                const Vec2 drawn = m.Apply(sprite.LocalPoint(uv));
                EXPECT_NEAR(world.x, drawn.x, 1e-3f);
                EXPECT_NEAR(world.y, drawn.y, 1e-3f);
            }
        }
        // The areas were summed in the pieces' own coordinates, so they match only if the source's
        // scale is contained in the outlines: 2 x 1 scaled by 2 and 1.5 makes 6. The absolute
        // value is for mirrored scales.
        const float spriteArea = sprite.size().x * sprite.size().y * std::fabs(c.scale.x * c.scale.y);
        EXPECT_NEAR(area, spriteArea, 1e-3f * spriteArea);
        for (GameObject* p : pieces) Destroy(p);
        Destroy(sr->gameObject());
        // Destruction takes effect with the frame, so this clears the scene before the next pose.
        engine.Frame();
    }
}

TEST_F(SlicerTest, SourceIsReplacedHiddenOrKept) {
    struct Case {
        SliceSource source;
        // The value of enabled is not looked at when the object is gone.
        bool alive, enabled;
    } cases[] = {
        {SliceSource::DestroyObject, false, true},
        {SliceSource::HideRenderer, true, false},
        {SliceSource::Keep, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.source));
        SpriteRenderer* sr = MakeSprite({0, 0});
        // A Ref turns false once its object is destroyed, so it can still be asked after the
        // frame, when a plain pointer might dangle.
        Ref<GameObject> src = sr->gameObject();
        SliceSettings s;
        s.pieces = 3;
        s.source = c.source;
        EXPECT_EQ(SpriteSlicer::Slice(*sr, s).size(), 3u);
        engine.Frame();
        ASSERT_EQ(static_cast<bool>(src), c.alive);
        if (c.alive) {
            EXPECT_EQ(sr->enabled(), c.enabled);
            Destroy(src.get());
        }
    }
}

TEST_F(SlicerTest, PiecesFlyAwayFromTheExplosionPoint) {
    SpriteRenderer* sr = MakeSprite({0, 0});
    // The blast lies to the left of the sprite, which spans x from -1 to 1, and slightly above its
    // middle line.
    const Vec2 blast{-3, 0.2f};
    auto pieces = SpriteSlicer::ExplodeSprite(*sr, 6, blast, 50.0f);
    ASSERT_EQ(pieces.size(), 6u);
    // Held as references through the frames below, so a piece that vanished fails the test instead
    // of being read through a stale pointer.
    std::vector<Ref<GameObject>> refs(pieces.begin(), pieces.end());
    std::vector<float> before;
    for (GameObject* p : pieces) before.push_back(Vec2::Distance(p->transform().position().xy(), blast));
    engine.RunFrames(10);
    for (size_t i = 0; i < refs.size(); ++i) {
        ASSERT_TRUE(refs[i]);
        GameObject* p = refs[i].get();
        const Vec2 pos = p->transform().position().xy();
        const Vec2 away = (pos - blast).Normalized();
        const Vec2 v = p->GetComponent<Rigidbody2D>()->velocity();
        // Both checks are needed: the velocity must point away from the blast, and the piece must
        // really have moved further from it.
        EXPECT_GT(Vec2::Dot(v, away), 0.5f) << "piece " << i;
        EXPECT_GT(Vec2::Distance(pos, blast), before[i] + 0.05f) << "piece " << i;
    }
}

TEST_F(SlicerTest, PiecesKeepTheSourcesMotion) {
    SpriteRenderer* sr = MakeSprite({0, 0});
    auto* rb = sr->gameObject()->AddComponent<Rigidbody2D>();
    rb->SetVelocity({3, -1});
    engine.RunFrames(2);
    // Confirms that the source still moves as set, so that a mismatch further down comes from the
    // cut.
    ASSERT_NEAR(rb->velocity().x, 3, 1e-3f);
    SliceSettings moving;
    moving.pieces = 4;
    auto pieces = SpriteSlicer::Slice(*sr, moving);
    ASSERT_EQ(pieces.size(), 4u);
    for (GameObject* p : pieces) {
        const Vec2 v = p->GetComponent<Rigidbody2D>()->velocity();
        EXPECT_NEAR(v.x, 3, 1e-3f);
        EXPECT_NEAR(v.y, -1, 1e-3f);
    }
    SliceSettings still;
    still.pieces = 2;
    // With inheritance off and no explosion, the pieces must rest although their source moves at
    // speed 2.
    still.inheritVelocity = false;
    still.source = SliceSource::Keep;
    SpriteRenderer* other = MakeSprite({5, 0});
    other->gameObject()->AddComponent<Rigidbody2D>()->SetVelocity({2, 0});
    engine.RunFrames(1);
    for (GameObject* p : SpriteSlicer::Slice(*other, still)) {
        EXPECT_NEAR(p->GetComponent<Rigidbody2D>()->velocity().Length(), 0, 1e-4f);
    }
}

// Divides the drawn area by pieceArea: 12 / 1.5 = 8 pieces. The tiny sprite covers 0.2 x 0.1 =
// 0.02 units, far less than one piece, and gets the minimum of two.
TEST_F(SlicerTest, PieceCountFollowsTheAreaWhenAsked) {
    SpriteRenderer* sr = MakeSprite({0, 0}, 0, {3, 2});  // 6 x 2 = 12 square units
    SliceSettings s;
    s.pieceArea = 1.5f;
    EXPECT_EQ(SpriteSlicer::Slice(*sr, s).size(), 8u);
    SpriteRenderer* tiny = MakeSprite({0, 0}, 0, {0.1f, 0.1f});
    EXPECT_EQ(SpriteSlicer::Slice(*tiny, s).size(), 2u) << "always at least two";
}

// The region is a fraction of the picture. Half of the 2 x 1 sprite leaves an area of 1, and the
// texture coordinates still refer to the whole picture, so u ends at 0.5.
TEST_F(SlicerTest, RegionLeavesOutTheRest) {
    SpriteRenderer* sr = MakeSprite({0, 0});
    SliceSettings s;
    s.pieces = 3;
    s.region = {0, 0, 0.5f, 1};  // the red half only
    auto pieces = SpriteSlicer::Slice(*sr, s);
    ASSERT_EQ(pieces.size(), 3u);
    float area = 0;
    for (GameObject* p : pieces) {
        auto* mr = p->GetComponent<MeshRenderer2D>();
        area += PolygonArea(mr->vertices);
        for (Vec2 uv : mr->uvs) EXPECT_LE(uv.x, 0.5f + 1e-4f);
    }
    EXPECT_NEAR(area, 1.0f, 1e-3f);
}

TEST_F(SlicerTest, ShatterCutsEveryVisibleSpriteOfAFigure) {
    auto* figure = engine.CreateObject("figure");
    std::vector<SpriteRenderer*> parts;
    GameObject* parent = figure;
    for (int i = 0; i < 11; ++i) {
        GameObject* part = parent->CreateChild("part" + std::to_string(i));
        part->transform().localPosition = {0.3f, 0.4f, 0};
        part->transform().localRotation = 15;
        parts.push_back(part->AddComponent<SpriteRenderer>(Sprite::FromImage(HalvesImage(), 40)));
        // Parts 0, 3, 6 and 9 become parents in turn: 1 to 3 hang below 0, 4 to 6 below 3, 7 to 9
        // below 6, and 10 below 9. Parts 4 and 5 have no children, while the invisible part 6 has
        // four parts beneath it.
        if (i % 3 == 0) parent = part;  // a tree, not a flat list
    }
    parts[4]->SetEnabled(false);               // switched off: not cut
    parts[5]->gameObject()->SetActive(false);  // inactive: not cut
    parts[6]->color.a = 0;                     // invisible: not cut, but its children are
    std::vector<GameObject*> out;
    SliceSettings s;
    s.pieces = 5;
    // Hiding instead of destroying keeps every part alive, so its renderer can be examined after
    // the cut.
    s.source = SliceSource::HideRenderer;
    const size_t made = SpriteSlicer::Shatter(*figure, s, out);
    EXPECT_EQ(made, out.size());
    // Eleven parts less the three excluded ones leave eight, with five pieces each.
    EXPECT_EQ(made, 8u * 5u);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        // Parts 5 and 6 were skipped and keep their enabled renderers; part 4 was already off
        // before the cut.
        EXPECT_EQ(parts[static_cast<size_t>(i)]->enabled(), i == 5 || i == 6) << "cut parts are hidden";
    }
    EXPECT_TRUE(SpriteSlicer::Shatter(nullptr).empty());
}

TEST_F(SlicerTest, NothingToCutIsLogged) {
    auto* go = engine.CreateObject("empty");
    // Created without a sprite, so Slice returns no pieces and logs a message naming the object.
    auto* sr = go->AddComponent<SpriteRenderer>();
    EXPECT_TRUE(SpriteSlicer::Slice(*sr, SliceSettings{}).empty());
    EXPECT_TRUE(Log::CapturedContains("'empty' has no sprite to cut"));
    engine.Frame();
    EXPECT_FALSE(go->destroyPending()) << "a failed cut leaves the source alone";
}

// ---------------------------------------------------------------- drawing

class SlicerDrawTest : public SlicerTest {
protected:
    void SetUp() override {
        // This override replaces the base version, so it has to be called for log capture and zero
        // gravity to apply here too.
        SlicerTest::SetUp();
        rs = &engine.System<RenderSystem>();
        RenderOptions opt;
        opt.width = 200;
        opt.height = 100;
        opt.headless = true;
        opt.vsync = false;
        // A fatal failure in SetUp makes the framework skip the test body, so no test draws
        // without a working renderer.
        ASSERT_TRUE(rs->Init(opt));
        auto* cam = engine.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        auto* c = cam->AddComponent<Camera>();
        c->orthographicSize = 5;
        // Keeps the background below the brightness threshold, so only sprite pixels count as lit.
        c->backgroundColor = Color::Black();
    }
    RenderSystem* rs = nullptr;
};

TEST_F(SlicerDrawTest, PiecesDrawTheSameImageAsTheSprite) {
    SpriteRenderer* sr = MakeSprite({1, 0.5f}, 20, {3, 3});
    // MakeSprite's tint would halve red to about 127, just under the threshold of 128, and the red
    // half would not count as lit.
    sr->color = Color::White();
    // Flipping swaps the red and blue sides, so pieces that ignored the flip would differ over
    // most of the sprite.
    sr->flipX = true;
    engine.Frame();
    const Image before = rs->ReadPixels();
    SliceSettings s;
    s.pieces = 7;
    s.pattern = slicing::Pattern::Radial;
    ASSERT_EQ(SpriteSlicer::Slice(*sr, s).size(), 7u);
    engine.Frame();
    const Image after = rs->ReadPixels();
    ASSERT_EQ(before.width, after.width);
    int differing = 0, lit = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const Color32 a = before.At(x, y), b = after.At(x, y);
            if (a.r > 128 || a.b > 128) ++lit;
            // A change of up to 60 in a channel is tolerated as edge blending. The limit below is
            // relative: 2000 lit pixels allow fewer than 100 to differ.
            if (std::abs(a.r - b.r) > 60 || std::abs(a.b - b.b) > 60) ++differing;
        }
    // Rules out a pass by two black pictures that agree because nothing was drawn.
    EXPECT_GT(lit, 1000) << "the sprite is on screen";
    // Only antialiased seams may differ.
    EXPECT_LT(differing, lit / 20);
}

}  // namespace
}  // namespace qm
