#include <algorithm>

#include "PhysicsFixture.h"

using namespace qm;
using namespace qm::test;

namespace {
bool Logged(const std::string& line) {
    auto& l = ContactLog();
    return std::find(l.begin(), l.end(), line) != l.end();
}
size_t CountLogged(const std::string& line) {
    auto& l = ContactLog();
    return static_cast<size_t>(std::count(l.begin(), l.end(), line));
}

/// Remembers where its object stood when its trigger fired.
struct PoseAtEnter : Component {
    QM_COMPONENT(PoseAtEnter)
    Vec2 seen{};
    Vec2 body{};
    int calls = 0;
    void OnTriggerEnter2D(Collider2D&) override {
        ++calls;
        seen = transform().position().xy();
        body = GetComponent<Rigidbody2D>()->position();
    }
};

struct DestroySelfOnEnter : Component {
    QM_COMPONENT(DestroySelfOnEnter)
    void OnTriggerEnter2D(Collider2D&) override { Destroy(gameObject()); }
};

struct DisableOtherOnEnter : Component {
    QM_COMPONENT(DisableOtherOnEnter)
    void OnTriggerEnter2D(Collider2D& other) override { other.SetEnabled(false); }
};
}  // namespace

using Triggers = PhysicsTest;

TEST_F(Triggers, EnterAndExitReachBothSidesAfterTheStep) {
    GameObject* zone = StaticBox("zone", {0, 0}, {4, 1}, true);
    zone->AddComponent<ContactRecorder>();
    GameObject* ball = Circle("ball", {0, 2}, 0.25f, RigidbodyType2D::Dynamic);
    auto* rec = ball->AddComponent<ContactRecorder>();
    auto* pose = ball->AddComponent<PoseAtEnter>();

    Steps(60);
    EXPECT_EQ(CountLogged("zone enter ball"), 1u);
    EXPECT_EQ(CountLogged("ball enter zone"), 1u);
    EXPECT_EQ(CountLogged("zone exit ball"), 1u);
    EXPECT_EQ(CountLogged("ball exit zone"), 1u);
    EXPECT_FALSE(rec->sawLockedWorld) << "callbacks run after Box2D has finished the step";
    // By the time the handler runs, the step's pose is in the transform already.
    EXPECT_EQ(pose->calls, 1);
    EXPECT_TRUE(Near(pose->seen, pose->body, 1e-5f));
    EXPECT_LT(pose->seen.y, 0.5f + 0.25f);
    auto& log = ContactLog();
    auto enter = std::find(log.begin(), log.end(), "ball enter zone");
    auto exit = std::find(log.begin(), log.end(), "ball exit zone");
    EXPECT_LT(enter, exit);
}

TEST_F(Triggers, SolidContactsReportCollisionEnterOnceToBothSides) {
    StaticBox("ground", {0, -1}, {10, 1})->AddComponent<ContactRecorder>();
    DynamicBox("crate", {0, 1}, {1, 1})->AddComponent<ContactRecorder>();
    Steps(120);
    EXPECT_EQ(CountLogged("crate hit ground"), 1u);
    EXPECT_EQ(CountLogged("ground hit crate"), 1u);
    EXPECT_EQ(ContactLog().size(), 2u) << "resting contact does not repeat";
}

// Box2D pairs nothing without a dynamic body; these pairs are found by the layer itself.
TEST_F(Triggers, KinematicTriggersMeetKinematicAndStaticColliders) {
    struct Case {
        const char* name;
        bool guardHasBody;   // kinematic trigger, else a trigger on a body-less (static) object
        bool walkerHasBody;  // kinematic solid, else static solid
    };
    const Case cases[] = {{"kinematic-kinematic", true, true},
                          {"kinematic trigger, static solid", true, false},
                          {"static trigger, kinematic solid", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactLog().clear();
        GameObject* guard = c.guardHasBody ? KinematicBox("guard", {0, 0}, {2, 2}, true)
                                           : StaticBox("guard", {0, 0}, {2, 2}, true);
        guard->AddComponent<ContactRecorder>();
        GameObject* walker =
            c.walkerHasBody ? KinematicBox("walker", {5, 0}, {1, 1}) : StaticBox("walker", {5, 0}, {1, 1});
        walker->AddComponent<ContactRecorder>();
        Steps(2);
        EXPECT_TRUE(ContactLog().empty());

        // The mover is whichever has a body; a static one is moved by its transform as well.
        Transform& mover = c.walkerHasBody ? walker->transform() : guard->transform();
        mover.localPosition.x = c.walkerHasBody ? 1.2f : 3.8f;
        EXPECT_TRUE(ContactLog().empty()) << "nothing before the step";
        Steps(1);
        EXPECT_TRUE(Logged("guard enter walker"));
        EXPECT_TRUE(Logged("walker enter guard"));
        Steps(5);
        EXPECT_EQ(ContactLog().size(), 2u) << "staying inside is no new entry";

        mover.localPosition.x = c.walkerHasBody ? 5 : 0;
        Steps(1);
        EXPECT_TRUE(Logged("guard exit walker"));
        EXPECT_TRUE(Logged("walker exit guard"));
        EXPECT_EQ(ContactLog().size(), 4u);
        Destroy(guard);
        Destroy(walker);
        Steps(1);
    }
}

TEST_F(Triggers, KinematicTriggerExitsWhenTheOtherColliderIsDisabled) {
    KinematicBox("guard", {0, 0}, {2, 2}, true)->AddComponent<ContactRecorder>();
    GameObject* walker = KinematicBox("walker", {0.5f, 0}, {1, 1});
    Steps(1);
    ASSERT_TRUE(Logged("guard enter walker"));
    walker->GetComponent<Collider2D>()->SetEnabled(false);
    Steps(1);
    EXPECT_TRUE(Logged("guard exit walker"));
    walker->GetComponent<Collider2D>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(CountLogged("guard enter walker"), 2u);
}

TEST_F(Triggers, ObjectsDestroyedMeanwhileGetNoFurtherCallbacks) {
    StaticBox("zone", {0, 0}, {4, 1}, true)->AddComponent<ContactRecorder>();
    GameObject* ball = Circle("ball", {0, 1}, 0.25f, RigidbodyType2D::Dynamic);
    ball->AddComponent<DestroySelfOnEnter>();
    ball->AddComponent<ContactRecorder>();  // after the one that destroys the object
    Steps(60);
    EXPECT_TRUE(Logged("zone enter ball")) << "the zone itself is still alive";
    EXPECT_FALSE(Logged("ball enter zone")) << "the ball was destroyed by an earlier handler";
    EXPECT_FALSE(Logged("zone exit ball")) << "a destroyed collider sends no exit";
    EXPECT_EQ(world.bodyCount(), 1u);
}

TEST_F(Triggers, DisablingAColliderInAHandlerReportsItsExitInTheSamePass) {
    GameObject* zone = StaticBox("zone", {0, 0}, {4, 1}, true);
    zone->AddComponent<DisableOtherOnEnter>();
    zone->AddComponent<ContactRecorder>();
    Circle("ball", {0, 1}, 0.25f, RigidbodyType2D::Dynamic)->AddComponent<ContactRecorder>();
    int frames = 0;
    while (!Logged("zone enter ball") && frames++ < 60) Steps(1);
    ASSERT_TRUE(Logged("zone enter ball"));
    EXPECT_TRUE(Logged("zone exit ball"));
    EXPECT_TRUE(Logged("ball exit zone"));
}

TEST_F(Triggers, LayerMatrixAppliesToTriggers) {
    GameObject* zone = StaticBox("zone", {0, 0}, {4, 1}, true);
    zone->AddComponent<ContactRecorder>();
    zone->layer = Layers::EnemyDefence;
    GameObject* ball = Circle("ball", {0, 1}, 0.25f, RigidbodyType2D::Dynamic);
    ball->layer = Layers::Projectile;
    Physics2D::IgnoreLayerCollision(Layers::Projectile, Layers::EnemyDefence);
    Steps(60);
    EXPECT_TRUE(ContactLog().empty());
}

TEST_F(Triggers, ContinuousTriggersReportAThinColliderCrossedWithinOneStep) {
    // Discrete; made continuous on the live body; copied from a template made continuous before
    // any body existed (the copy's body takes the mode from the component, not from a live one).
    enum class Way { Discrete, Live, Copied };
    for (Way way : {Way::Discrete, Way::Live, Way::Copied}) {
        const bool continuous = way != Way::Discrete;
        SCOPED_TRACE(way == Way::Discrete ? "discrete" : way == Way::Live ? "live" : "copied");
        ContactLog().clear();
        GameObject* wall = StaticBox("wall", {0, 0}, {0.1f, 4});
        wall->AddComponent<ContactRecorder>();
        GameObject* shot = nullptr;
        if (way == Way::Copied) {
            auto tmpl = MakeTemplate("shot");
            tmpl->AddComponent<Rigidbody2D>()->SetCollisionDetectionMode(
                CollisionDetectionMode2D::Continuous);
            auto* c = tmpl->AddComponent<CircleCollider2D>();
            c->SetRadius(0.1f);
            c->SetTrigger(true);
            shot = Instantiate(*tmpl, Vec3{-3, 0, 0});
        } else {
            shot = Circle("shot", {-3, 0}, 0.1f, RigidbodyType2D::Dynamic, true);
        }
        auto* rb = shot->GetComponent<Rigidbody2D>();
        rb->SetGravityScale(0);
        rb->SetVelocity({150, 0});  // 3 units per step
        if (way == Way::Live) rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
        shot->AddComponent<ContactRecorder>();
        Steps(4);
        ASSERT_GT(shot->transform().position().x, 3);
        EXPECT_EQ(Logged("shot enter wall"), continuous);
        EXPECT_EQ(Logged("wall enter shot"), continuous);
        EXPECT_EQ(Logged("shot exit wall"), continuous);
        Destroy(wall);
        Destroy(shot);
        Steps(1);
    }
}

// A round kinematic trigger against kinematic shapes deep inside, across its edge, a hair inside
// or outside it, turned, and around its centre: entered exactly when the shapes touch.
TEST_F(Triggers, RoundKinematicTriggerMeetsShapesExactlyAtItsEdge) {
    const Vec2 at{10, -3};  // away from the origin, so a shape's world pose counts
    const float r = 2.0f;
    struct Case {
        const char* name;
        bool circle;  // else a box
        float x;      // centre's distance to the right of the trigger's centre
        float rot;    // degrees, boxes
        float size;   // box side or circle radius
        bool touches;
    };
    // A box's skin reaches 0.01 past its sides.
    const Case cases[] = {
        {"box deep inside", false, 0.5f, 0, 1, true},
        {"box across the edge", false, 2.3f, 0, 1, true},
        {"box side a hair inside", false, r + 0.5f + 0.005f, 0, 1, true},
        {"box side a hair outside", false, r + 0.5f + 0.02f, 0, 1, false},
        {"box far outside", false, 4.0f, 0, 1, false},
        {"turned box reaches in with a corner", false, 2.6f, 45, 1, true},
        {"box around the centre", false, 0.0f, 0, 10, true},
        {"circle inside", true, 1.0f, 0, 0.5f, true},
        {"circle a hair inside", true, r + 0.5f - 0.001f, 0, 0.5f, true},
        {"circle a hair outside", true, r + 0.5f + 0.001f, 0, 0.5f, false},
    };
    GameObject* bubble = Circle("bubble", at, r, RigidbodyType2D::Kinematic, true);
    bubble->AddComponent<ContactRecorder>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactLog().clear();
        const Vec2 pos{at.x + c.x, at.y};
        GameObject* other = c.circle ? Circle("other", pos, c.size, RigidbodyType2D::Kinematic)
                                     : KinematicBox("other", pos, {c.size, c.size});
        other->transform().localRotation = c.rot;
        Steps(2);
        EXPECT_EQ(Logged("bubble enter other"), c.touches);
        other->transform().localPosition.x += 50;
        Steps(1);
        EXPECT_EQ(Logged("bubble exit other"), c.touches);
        Destroy(other);
        Steps(1);
    }
}

// A trigger that changes home between steps (static, then carried by a kinematic body) keeps the
// overlap it has with a kinematic body: no exit and enter again, and an exit once it leaves.
TEST_F(Triggers, ATriggerThatChangesHomeKeepsItsOverlaps) {
    GameObject* zone = StaticBox("zone", {0, 0}, {2, 2}, true);
    zone->AddComponent<ContactRecorder>();
    KinematicBox("block", {0.5f, 0}, {0.5f, 0.5f});
    GameObject* carrier = KinematicBox("carrier", {5, 5}, {0.2f, 0.2f});
    Steps(3);
    EXPECT_EQ(CountLogged("zone enter block"), 1u);
    zone->transform().SetParent(&carrier->transform());
    Steps(3);
    ASSERT_EQ(zone->GetComponent<Collider2D>()->attachedRigidbody(), carrier->GetComponent<Rigidbody2D>());
    EXPECT_EQ(CountLogged("zone exit block"), 0u);
    EXPECT_EQ(CountLogged("zone enter block"), 1u);
    carrier->transform().localPosition = {20, 5, 0};
    Steps(2);
    EXPECT_EQ(CountLogged("zone exit block"), 1u);
}

// A kinematic body that has stepped a while, resting over a static box, changes its colliders:
// each change counts from the next step on.
TEST_F(Triggers, AKinematicBodysColliderChangesCountFromTheNextStep) {
    struct Case {
        const char* name;
        const char* expected;  // what the guard logs after the change
    };
    const Case cases[] = {{"its solid made a trigger", "guard enter floor"},
                          {"a trigger added to it", "guard enter floor"},
                          {"moved to a layer that ignores the floor's", "guard exit floor"}};
    Physics2D::IgnoreLayerCollision(Layers::Projectile, Layers::EnemyDefence);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactLog().clear();
        GameObject* floor = StaticBox("floor", {0, 0}, {4, 1});
        floor->layer = Layers::EnemyDefence;
        GameObject* guard =
            KinematicBox("guard", {0, 0}, {1, 1}, std::string(c.name).find("layer") != std::string::npos);
        guard->AddComponent<ContactRecorder>();
        Steps(5);
        if (std::string(c.name) == "its solid made a trigger") {
            guard->GetComponent<BoxCollider2D>()->SetTrigger(true);
        } else if (std::string(c.name) == "a trigger added to it") {
            auto* ring = guard->AddComponent<CircleCollider2D>();
            ring->SetRadius(1);
            ring->SetTrigger(true);
        } else {
            ASSERT_TRUE(Logged("guard enter floor"));
            guard->layer = Layers::Projectile;
        }
        Steps(1);
        EXPECT_TRUE(Logged(c.expected));
        Destroy(floor);
        Destroy(guard);
        Steps(1);
    }
}
