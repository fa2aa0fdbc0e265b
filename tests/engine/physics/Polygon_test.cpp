/*
 * Checks how polygon outlines are cut into convex pieces, first by calling the geometry functions
 * directly and then through PolygonCollider2D. The direct tests look at the pieces themselves:
 * their shape, winding, size and total area. The collider tests probe the result from outside with
 * points, rays and bounds.
 */
#include <cmath>

#include "PhysicsFixture.h"
#include "engine/core/Log.h"
#include "engine/physics/PolygonDecomposition.h"

using namespace qm;
using namespace qm::test;

namespace {
// SignedArea2 gives twice the area, hence the half. The sign is kept, so a clockwise piece would
// lower the sum instead of passing unnoticed.
float Area(const std::vector<std::vector<Vec2>>& pieces) {
    float a = 0;
    for (auto& p : pieces) a += geometry::SignedArea2(p) * 0.5f;
    return a;
}
}  // namespace

TEST(PolygonDecomposition, ConcaveOutlinesBecomeConvexPiecesOfTheSameArea) {
    struct Case {
        const char* name;
        std::vector<Vec2> outline;
        float area;
    };
    // The L is 3x1 plus 1x2, which is 5, and the U is 3x3 less a 1x2 notch, which is 7. An area of
    // 0 means it is worked out from the outline.
    const Case cases[] = {
        {"L", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 5},
        {"L clockwise", {{0, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 0}, {0, 0}}, 5},
        {"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 7},
        {"star",
         {{0, 3},
          {0.7f, 1},
          {3, 1},
          {1.2f, -0.4f},
          {2, -3},
          {0, -1.2f},
          {-2, -3},
          {-1.2f, -0.4f},
          {-3, 1},
          {-0.7f, 1}},
         0},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<Vec2>> pieces;
        ASSERT_TRUE(geometry::DecomposeConvex(c.outline, pieces)) << c.name;
        EXPECT_GE(pieces.size(), 2u) << c.name;
        for (auto& p : pieces) {
            EXPECT_TRUE(geometry::IsConvex(p)) << c.name;
            EXPECT_LE(p.size(), 8u);
            EXPECT_GT(geometry::SignedArea2(p), 0) << "counter-clockwise";
        }
        // The star is listed clockwise, so its signed area is negative and needs fabs.
        float want = c.area > 0 ? c.area : std::fabs(geometry::SignedArea2(c.outline)) * 0.5f;
        EXPECT_NEAR(Area(pieces), want, 1e-3f) << c.name;
    }
}

TEST(PolygonDecomposition, ConvexComesBackWholeAndBrokenOutlinesAreRefused) {
    std::vector<std::vector<Vec2>> pieces;
    std::vector<Vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};  // closing point repeated
    ASSERT_TRUE(geometry::DecomposeConvex(square, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    // Five points go in and four come out, as the repeated closing point is dropped.
    EXPECT_EQ(pieces[0].size(), 4u);
    EXPECT_FALSE(geometry::DecomposeConvex({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, pieces)) << "bow tie";
    // The vector still held the square from the first call, so this shows that a refusal also
    // clears the output.
    EXPECT_TRUE(pieces.empty());
    EXPECT_FALSE(geometry::DecomposeConvex({{0, 0}, {1, 0}, {2, 0}}, pieces)) << "no area";
    EXPECT_FALSE(geometry::DecomposeConvex({{0, 0}, {1, 0}}, pieces));
}

using PolygonShapes = PhysicsTest;

TEST_F(PolygonShapes, ConcavePolygonColliderLeavesItsNotchEmpty) {
    GameObject* go = Object("u", {0, 0});
    auto* poly = go->AddComponent<PolygonCollider2D>();
    poly->SetPoints({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
    EXPECT_GE(poly->shapeCount(), 2u);
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 2.5f}));
    EXPECT_TRUE(poly->OverlapPoint({2.5f, 2.5f}));
    EXPECT_TRUE(poly->OverlapPoint({1.5f, 0.5f}));
    // This point is in the notch, which spans x 1 to 2 above y = 1. A convex hull of the outline
    // would cover it.
    EXPECT_FALSE(poly->OverlapPoint({1.5f, 2}));
    // Straight down the notch: the floor of the U at y = 1.
    auto hit = Physics2D::Raycast({1.5f, 10}, {0, -1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 1, 1e-3f);
    // Several fixtures, one collider: reported once by RaycastAll.
    EXPECT_EQ(Physics2D::RaycastAll({-1, 0.5f}, {1, 0}).size(), 1u);
}

TEST_F(PolygonShapes, LargeConvexOutlinesAreSplitIntoBox2DSizedPieces) {
    std::vector<Vec2> circle;
    for (int i = 0; i < 16; ++i) circle.push_back(Vec2::FromAngleDeg(i * 22.5f) * 2.0f);
    GameObject* go = Object("disc", {0, 0});
    auto* poly = go->AddComponent<PolygonCollider2D>();
    poly->SetPoints(circle);
    // The outline is already convex, but 16 corners are more than the 8 a piece may have.
    EXPECT_GE(poly->shapeCount(), 2u);
    for (int i = 0; i < 16; ++i) {
        // 11 degrees is about halfway between two corners, where the edge comes closest to the
        // centre: 2 * cos(11.25°), about 1.96. A radius of 1.7 is therefore inside all the way
        // round, and a gap between pieces could show up here.
        Vec2 inside = Vec2::FromAngleDeg(i * 22.5f + 11) * 1.7f;
        EXPECT_TRUE(poly->OverlapPoint(inside)) << i;
    }
    EXPECT_FALSE(poly->OverlapPoint({2.1f, 0}));
    Bounds2D b = poly->bounds();
    EXPECT_NEAR(b.extents.x, 2, 0.02f);
}

TEST_F(PolygonShapes, CrossingOutlineFallsBackToItsHullWithAWarning) {
    GameObject* go = Object("bow", {0, 0});
    auto* poly = go->AddComponent<PolygonCollider2D>();
    Log::CaptureForTests(true);
    // The same bow tie that DecomposeConvex refuses above. Its hull is the unit square, which fits
    // in one shape.
    poly->SetPoints({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    EXPECT_TRUE(Log::CapturedContains("crosses itself"));
    Log::CaptureForTests(false);
    EXPECT_EQ(poly->shapeCount(), 1u);
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 0.5f}));
}
