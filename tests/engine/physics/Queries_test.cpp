/*
 * Checks the Physics2D query calls (rays, lines, points, circles and boxes) against colliders
 * placed in the fixture's world. Every test starts from the three walls made in SetUp and reads
 * results back as names, distances or counts. Several tests change a layer, a trigger flag or a
 * query setting between two queries with no step in between, so those changes have to count at
 * once. Only the removal of a destroyed wall is given a step first.
 */
#include <algorithm>

#include "PhysicsFixture.h"

using namespace qm;
using namespace qm::test;

namespace {
class Queries : public PhysicsTest {
protected:
    // Three walls across the +x ray at x = 2, 5 and 8, on three layers, added out of order.
    void SetUp() override {
        PhysicsTest::SetUp();
        // Each wall is 0.5 wide, so its left face stands 0.25 before its centre: at 1.75, 4.75 and
        // 7.75. Those are the distances a ray from the origin reports.
        far = StaticBox("far", {8, 0}, {0.5f, 2});
        near = StaticBox("near", {2, 0}, {0.5f, 2});
        mid = StaticBox("mid", {5, 0}, {0.5f, 2});
        near->layer = Layers::Enemy;
        mid->layer = Layers::EnemyDefence;
        far->layer = Layers::Default;
    }
    static std::vector<std::string> Names(const std::vector<RaycastHit2D>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits) out.push_back(h.collider->gameObject()->name);
        return out;
    }
    GameObject *near = nullptr, *mid = nullptr, *far = nullptr;
};
}  // namespace

TEST_F(Queries, RaycastAllReturnsEveryHitNearestFirstWithDistances) {
    auto hits = Physics2D::RaycastAll({0, 0}, {1, 0});
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"near", "mid", "far"}));
    EXPECT_NEAR(hits[0].distance, 1.75f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 4.75f, 1e-3f);
    EXPECT_NEAR(hits[2].distance, 7.75f, 1e-3f);
    EXPECT_TRUE(Near(hits[0].point, {1.75f, 0}));
    EXPECT_TRUE(Near(hits[0].normal, {-1, 0}));

    // From the other side the order flips; a finite distance cuts the list.
    EXPECT_EQ(Names(Physics2D::RaycastAll({10, 0}, {-1, 0})),
              (std::vector<std::string>{"far", "mid", "near"}));
    EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0}, 5.0f)), (std::vector<std::string>{"near", "mid"}));
    auto nearest = Physics2D::Raycast({0, 0}, {3, 0});  // direction need not be a unit vector
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest.collider->gameObject(), near);
    // 1.75 / 10000 is 0.000175: a ray without a distance is cast 10000 units long, and the length
    // 3 of its direction does not enter into it.
    EXPECT_NEAR(nearest.fraction, 1.75f / 10000.0f, 1e-6f)
        << "unlimited rays measure fraction on their cast length";
}

TEST_F(Queries, LayerMasksFilterRaysAndLines) {
    struct Case {
        uint32_t mask;
        std::vector<std::string> want;
    };
    // Bit n of a mask admits layer n. Mask 0 admits no layer and must give an empty list, not
    // count as unfiltered.
    const Case cases[] = {
        {Physics2D::DefaultRaycastLayers, {"near", "mid", "far"}},
        {1u << Layers::Enemy, {"near"}},
        {~(1u << Layers::EnemyDefence), {"near", "far"}},
        {LayerMask::GetMask({"Default", "EnemyDefence"}), {"mid", "far"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0}, Physics2D::Infinity, c.mask)), c.want)
            << c.mask;
        // The line ends at x = 10, past far's last face at 8.25, so it crosses the same walls as
        // the ray and shares its expected names.
        EXPECT_EQ(Names(Physics2D::LinecastAll({0, 0}, {10, 0}, c.mask)), c.want) << c.mask;
    }
    // Ignore Raycast is left out of the default mask only.
    mid->layer = Layers::IgnoreRaycast;
    EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0})), (std::vector<std::string>{"near", "far"}));
    EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0}, Physics2D::Infinity, Physics2D::AllLayers)).size(),
              3u);
    // The mask reads the object's layer as it is now, not as it was when the body was made.
    EXPECT_EQ(Physics2D::Linecast({0, 0}, {3, 0}, 1u << Layers::Enemy).collider->gameObject(), near);
    near->layer = Layers::Player;
    // The line stops at x = 3, short of mid, so near is the only wall it can meet and the miss is
    // due to the mask.
    EXPECT_FALSE(Physics2D::Linecast({0, 0}, {3, 0}, 1u << Layers::Enemy));
    EXPECT_TRUE(Physics2D::Linecast({0, 0}, {3, 0}, 1u << Layers::Player));
}

TEST_F(Queries, RayStartingInsideReportsThatColliderFirstAtDistanceZero) {
    auto hits = Physics2D::RaycastAll({5, 0}, {1, 0});
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"mid", "far"}));
    EXPECT_EQ(hits[0].distance, 0);
    EXPECT_EQ(Physics2D::Raycast({5, 0}, {-1, 0}).collider->gameObject(), mid);
    // With this off, the collider around the start is skipped and the ray goes on to near.
    world.queriesStartInColliders = false;
    EXPECT_EQ(Names(Physics2D::RaycastAll({5, 0}, {-1, 0})), (std::vector<std::string>{"near"}));
}

TEST_F(Queries, TriggersAreHitUnlessQueriesHitTriggersIsOff) {
    mid->GetComponent<Collider2D>()->SetTrigger(true);
    EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0})).size(), 3u);
    EXPECT_EQ(Physics2D::OverlapPoint({5, 0}), mid->GetComponent<Collider2D>());
    Physics2D::SetQueriesHitTriggers(false);
    EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0})), (std::vector<std::string>{"near", "far"}));
    EXPECT_EQ(Physics2D::OverlapPoint({5, 0}), nullptr);
    // The circle spans x = 4 to 6, where mid is the only wall, so an empty result means the
    // trigger was skipped.
    EXPECT_TRUE(Physics2D::OverlapCircleAll({5, 0}, 1).empty());
}

TEST_F(Queries, DisabledInactiveAndDestroyedCollidersAreNeverReturned) {
    auto count = [] { return Physics2D::RaycastAll({0, 0}, {1, 0}).size(); };
    ASSERT_EQ(count(), 3u);
    near->GetComponent<Collider2D>()->SetEnabled(false);
    EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0})), (std::vector<std::string>{"mid", "far"}));
    EXPECT_EQ(Physics2D::OverlapPoint({2, 0}), nullptr);
    mid->SetActive(false);
    EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0})), (std::vector<std::string>{"far"}));
    EXPECT_TRUE(Physics2D::OverlapBoxAll({5, 0}, {1, 1}, 0).empty());

    near->GetComponent<Collider2D>()->SetEnabled(true);
    mid->SetActive(true);
    EXPECT_EQ(count(), 3u);

    // Taken once near and mid are back on, so the difference of one can only come from far.
    size_t bodies = world.bodyCount();
    Destroy(far);
    Steps(1);
    EXPECT_EQ(world.bodyCount(), bodies - 1);
    EXPECT_EQ(Names(Physics2D::RaycastAll({0, 0}, {1, 0})), (std::vector<std::string>{"near", "mid"}));
}

TEST_F(Queries, OverlapCircleBoxAndPointFindExactShapesNotJustBounds) {
    // A disc whose bounding box covers (0.9, 0.9) but whose shape does not.
    GameObject* disc = Object("disc", {0, 10});
    disc->AddComponent<CircleCollider2D>()->SetRadius(1);
    // The offset (0.5, 0.5) is 0.71 from the centre, within the radius of 1; (0.9, 0.9) is 1.27
    // away.
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 10.5f}), disc->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({0.9f, 10.9f}), nullptr);
    // Two circles meet when their centres are at most 1 + 0.5 apart: the first is 2.26 away, the
    // second 1.41.
    EXPECT_EQ(Physics2D::OverlapCircle({1.6f, 11.6f}, 0.5f), nullptr);
    EXPECT_NE(Physics2D::OverlapCircle({1.0f, 11.0f}, 0.5f), nullptr);

    // A thin box turned by 45 degrees reaches the disc only when turned.
    EXPECT_EQ(Physics2D::OverlapBox({2, 12}, {4, 0.2f}, 0), nullptr);
    // Turned, the box reaches 2 along the diagonal towards the disc's centre, 2.83 away, and ends
    // 0.83 from it, inside the radius. Flat, it stays above y = 11.9 while the disc ends at 11.
    EXPECT_NE(Physics2D::OverlapBox({2, 12}, {4, 0.2f}, 45), nullptr);

    auto all = Physics2D::OverlapBoxAll({5, 0}, {8, 1}, 0);
    std::vector<std::string> names;
    for (auto* c : all) names.push_back(c->gameObject()->name);
    // The expected names are alphabetical, so the test relies on no order among overlap results.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"far", "mid", "near"}));
    EXPECT_EQ(Physics2D::OverlapCircleAll({5, 0}, 10, 1u << Layers::EnemyDefence).size(), 1u);
}

TEST_F(Queries, ColliderBoundsAndOverlapPointFollowTheWorldPose) {
    GameObject* parent = Object("parent", {10, 0}, 90);
    parent->transform().localScale = {2, 2, 1};
    // Local (1, 0) is scaled to (2, 0), turned to (0, 2) and moved by the parent's (10, 0), giving
    // (10, 2).
    GameObject* child = Object("child", {1, 0}, 0, &parent->transform());
    auto* box = child->AddComponent<BoxCollider2D>();
    box->SetSize({2, 1});
    // Child at world (10, 2), turned 90 and scaled 2: 2 wide and 4 tall.
    Bounds2D b = box->bounds();
    EXPECT_TRUE(Near(b.center, {10, 2}, 2e-3f));
    EXPECT_TRUE(Near(b.extents, {1, 2}, 2e-2f)) << b.extents.x << "," << b.extents.y;
    // The box covers x = 9 to 11 and y = 0 to 4. With the turn ignored it would cover 8 to 12 and
    // 1 to 3, and both answers would flip.
    EXPECT_TRUE(box->OverlapPoint({10.8f, 3.8f}));
    EXPECT_FALSE(box->OverlapPoint({11.3f, 2}));
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
}

TEST_F(Queries, CapsuleRoundEndsAreExactForRaysAndPoints) {
    GameObject* go = Object("capsule", {0, 20});
    auto* cap = go->AddComponent<CapsuleCollider2D>();
    cap->SetSize({1, 3});  // radius 0.5, flat sides from y = 19 to 21
    // Straight down onto the round top: it is 1.5 above the centre.
    auto top = Physics2D::Raycast({0, 25}, {0, -1});
    ASSERT_TRUE(top);
    EXPECT_NEAR(top.point.y, 21.5f, 2e-3f);
    EXPECT_TRUE(Near(top.normal, {0, 1}, 1e-3f));
    // Off-centre onto the round end: the circle of radius 0.5 around (0, 21).
    auto side = Physics2D::Raycast({0.3f, 25}, {0, -1});
    ASSERT_TRUE(side);
    // 0.3 off the axis the circle rises 0.4 above y = 21, so the hit is at 21.4; a square end
    // would give 21.5.
    EXPECT_NEAR(side.point.y, 21 + std::sqrt(0.25f - 0.09f), 2e-3f);
    // Along the flat side.
    auto flat = Physics2D::Raycast({-5, 20.2f}, {1, 0});
    EXPECT_NEAR(flat.point.x, -0.5f, 2e-3f);
    // A corner of the bounding box is outside the stadium.
    EXPECT_FALSE(cap->OverlapPoint({0.45f, 21.45f}));
    EXPECT_TRUE(cap->OverlapPoint({0.3f, 21.3f}));
    cap->SetDirection(CapsuleDirection2D::Horizontal);
    // At centre height the left edge moves from -0.5 to -1.5 as soon as the direction changes.
    EXPECT_NEAR(Physics2D::Raycast({-5, 20}, {1, 0}).point.x, -1.5f, 2e-3f);
}
