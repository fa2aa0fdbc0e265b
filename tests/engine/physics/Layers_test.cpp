/*
 * Checks layer names and masks, then three ways to keep bodies from touching: the layer matrix, an
 * ignored collider pair and a shared ignore group. The contact tests drop 1x1 boxes, run a number
 * of 0.02 s steps and judge by height. The ground's top is at y = 0, so a box that lands has its
 * centre near 0.5, and one that goes through is well below zero.
 */
#include "PhysicsFixture.h"
#include "engine/core/Log.h"

using namespace qm;
using namespace qm::test;

using LayersTest = PhysicsTest;

TEST_F(LayersTest, NamedLayers) {
    struct Case {
        const char* name;
        int layer;
    };
    const Case cases[] = {{"Default", 0}, {"Debris", 1},  {"Ignore Raycast", 2}, {"Player", 8},
                          {"Enemy", 9},   {"Ground", 11}, {"EnemyDefence", 12},  {"Projectile", 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer) << c.name;
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
    }
    // A failed lookup gives -1 for a name and an empty string for a number. 32 is one past the
    // last layer a 32-bit mask can hold.
    EXPECT_EQ(LayerMask::NameToLayer("Nothing"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::LayerToName(20), "");
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    EXPECT_EQ(LayerMask::GetMask({"Player", "Enemy"}), (1u << 8) | (1u << 9));
    Log::CaptureForTests(true);
    // An unknown name adds no bit to the mask but is reported in the log, so capture has to be on
    // before the call.
    EXPECT_EQ(LayerMask::GetMask({"Player", "Nothing"}), 1u << 8);
    EXPECT_TRUE(Log::CapturedContains("Nothing"));
    Log::CaptureForTests(false);
}

TEST_F(LayersTest, MatrixIsSymmetricAndStopsContacts) {
    StaticBox("ground", {0, -0.5f}, {20, 1})->layer = Layers::Ground;
    GameObject* a = DynamicBox("a", {0, 1}, {1, 1});
    a->layer = Layers::Debris;
    GameObject* b = DynamicBox("b", {3, 1}, {1, 1});
    b->layer = Layers::Player;
    Physics2D::IgnoreLayerCollision(Layers::Ground, Layers::Debris);
    // Asked in the opposite order to the call above, which shows that one call sets both halves of
    // the matrix.
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(Layers::Debris, Layers::Ground));
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(Layers::Player, Layers::Ground));
    EXPECT_EQ(world.GetLayerCollisionMask(Layers::Debris) & (1u << Layers::Ground), 0u);
    Steps(50);
    // 50 steps are one second, in which free fall covers about 4.9 units, from 1 to about -3.9.
    EXPECT_LT(a->transform().position().y, -2) << "debris falls through the ignored ground";
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.05f) << "the player box lands";

    // Changing the object's layer takes effect at the next step, existing contact included.
    b->layer = Layers::Debris;
    Steps(50);
    EXPECT_LT(b->transform().position().y, -2);

    // Switched back on, new contacts form again.
    Physics2D::IgnoreLayerCollision(Layers::Ground, Layers::Debris, false);
    // A fresh box is needed because a and b are already below the ground.
    GameObject* c = DynamicBox("c", {6, 1}, {1, 1});
    c->layer = Layers::Debris;
    Steps(50);
    EXPECT_NEAR(c->transform().position().y, 0.5f, 0.05f);

    Log::CaptureForTests(true);
    Physics2D::IgnoreLayerCollision(3, 40);
    EXPECT_TRUE(Log::CapturedContains("0..31"));
    Log::CaptureForTests(false);
}

TEST_F(LayersTest, PairsAndGroupsCanBeKeptApart) {
    StaticBox("ground", {0, -0.5f}, {20, 1});
    GameObject* lower = DynamicBox("lower", {0, 0.5f}, {1, 1});
    GameObject* upper = DynamicBox("upper", {0, 1.6f}, {1, 1});
    Physics2D::IgnoreCollision(*lower->GetComponent<Collider2D>(), *upper->GetComponent<Collider2D>());
    EXPECT_TRUE(Physics2D::GetIgnoreCollision(*upper->GetComponent<Collider2D>(),
                                              *lower->GetComponent<Collider2D>()));
    Steps(60);
    // If the pair still collided, the upper box would rest on the lower one at 1.5.
    EXPECT_NEAR(upper->transform().position().y, 0.5f, 0.05f) << "falls into the lower box";

    // Same non-zero group: the parts of one figure never touch each other.
    GameObject* p = DynamicBox("p", {5, 0.5f}, {1, 1});
    GameObject* q = DynamicBox("q", {5, 1.6f}, {1, 1});
    GameObject* r = DynamicBox("r", {8, 0.5f}, {1, 1});
    GameObject* s = DynamicBox("s", {8, 1.6f}, {1, 1});
    // p and q share group 7, so q sinks into p. r and s differ, so s stays on top at 1.5. All four
    // still meet the ground, which has no body and no group.
    p->GetComponent<Rigidbody2D>()->SetIgnoreCollisionGroup(7);
    q->GetComponent<Rigidbody2D>()->SetIgnoreCollisionGroup(7);
    r->GetComponent<Rigidbody2D>()->SetIgnoreCollisionGroup(7);
    s->GetComponent<Rigidbody2D>()->SetIgnoreCollisionGroup(8);
    Steps(60);
    EXPECT_NEAR(q->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(s->transform().position().y, 1.5f, 0.05f) << "different groups still collide";
}
