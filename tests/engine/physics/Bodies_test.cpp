#include <cmath>
#include <functional>
#include <string>

#include "PhysicsFixture.h"

using namespace qm;
using namespace qm::test;

using Bodies = PhysicsTest;

TEST_F(Bodies, FallingChildWritesItsPoseThroughAMovedTurnedScaledParent) {
    GameObject* parent = Object("parent", {3, 4}, 30);
    parent->transform().localScale = {2, 2, 1};
    GameObject* child = Object("child", {1, 0.5f}, 10, &parent->transform());
    child->AddComponent<Rigidbody2D>();
    child->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
    auto* rb = child->GetComponent<Rigidbody2D>();
    Vec2 start = child->transform().position().xy();
    float startRot = child->transform().rotation();
    EXPECT_TRUE(Near(rb->position(), start, 1e-4f));

    // The parent moves after the body exists: the body is carried along (teleported) before it falls.
    parent->transform().localPosition = {13, 4, 0};
    start.x += 10;
    Steps(25);
    Vec2 now = child->transform().position().xy();
    EXPECT_NEAR(now.x, start.x, 1e-3f) << "falls straight down in world space";
    EXPECT_LT(now.y, start.y - 1.0f);
    EXPECT_TRUE(Near(now, rb->position(), 1e-4f));
    EXPECT_NEAR(WrapAngle(child->transform().rotation() - startRot), 0, 1e-2f);
    // The parent itself stays where it was put.
    EXPECT_TRUE(Near(parent->transform().position().xy(), {13, 4}));
    // Written as a local pose through the parent: moving the parent again carries the child.
    Vec2 before = child->transform().position().xy();
    parent->transform().localPosition.x += 1;
    EXPECT_NEAR(child->transform().position().x, before.x + 1, 1e-4f);
    Steps(1);
    EXPECT_NEAR(rb->position().x, before.x + 1, 1e-3f);
}

TEST_F(Bodies, MirroredParentKeepsRotationConventionAndShapeMirrored) {
    GameObject* parent = Object("parent", {0, 0});
    parent->transform().localScale = {-1, 1, 1};
    GameObject* child = Object("child", {2, 0}, 20, &parent->transform());
    child->AddComponent<Rigidbody2D>()->SetGravityScale(0);
    auto* box = child->AddComponent<BoxCollider2D>();
    box->SetSize({2, 0.2f});
    box->SetOffset({1, 0});  // sticks out along local +x, which the mirror points to world -x
    Steps(3);
    EXPECT_TRUE(Near(child->transform().position().xy(), {-2, 0}, 1e-4f));
    EXPECT_NEAR(child->transform().rotation(), -20, 1e-3f);
    Vec2 tip = child->transform().TransformPoint({1.9f, 0});
    EXPECT_TRUE(box->OverlapPoint(tip));
    EXPECT_FALSE(box->OverlapPoint(child->transform().TransformPoint({-1.9f, 0})));
    // Turning written back through the mirror keeps world rotation and body angle in step.
    child->GetComponent<Rigidbody2D>()->SetAngularVelocity(50);
    Steps(3);
    EXPECT_NEAR(child->transform().rotation(), -17, 1e-2f);
    EXPECT_NEAR(child->GetComponent<Rigidbody2D>()->rotation(), -17, 1e-2f);
    EXPECT_TRUE(box->OverlapPoint(child->transform().TransformPoint({1.9f, 0})));
}

TEST_F(Bodies, KinematicFollowsItsTransformAndPushesWhatItMeets) {
    StaticBox("ground", {0, -0.5f}, {40, 1});
    GameObject* crate = DynamicBox("crate", {2, 0.5f}, {1, 1});
    GameObject* pusher = KinematicBox("pusher", {0, 0.5f}, {1, 1});
    auto* prb = pusher->GetComponent<Rigidbody2D>();
    Steps(10);
    float crateStart = crate->transform().position().x;
    for (int i = 0; i < 50; ++i) {
        pusher->transform().localPosition.x += 0.1f;  // 5 units per second, as an animation would
        Steps(1);
        EXPECT_NEAR(prb->position().x, pusher->transform().localPosition.x, 1e-3f);
    }
    EXPECT_NEAR(pusher->transform().position().x, 5, 1e-3f)
        << "the body never writes over a kinematic transform";
    EXPECT_GT(crate->transform().position().x, crateStart + 2.0f);
    EXPECT_GT(crate->transform().position().x, pusher->transform().position().x + 0.9f);
    EXPECT_EQ(prb->velocity(), (Vec2{0, 0})) << "the follow velocity is only borrowed for the step";

    // A kinematic body given a velocity moves by itself and its transform follows.
    prb->SetVelocity({0, 2});
    Steps(10);
    EXPECT_NEAR(pusher->transform().position().y, 0.5f + 0.4f, 1e-3f);
    // A jump far away is a teleport, not a sweep through everything in between.
    prb->SetVelocity({0, 0});
    pusher->transform().localPosition = {-30, 10, 0};
    Steps(1);
    EXPECT_TRUE(Near(prb->position(), {-30, 10}, 1e-3f));
}

TEST_F(Bodies, MovePositionSweepsKinematicBodiesAndWritesTheTransform) {
    GameObject* k = KinematicBox("k", {0, 0}, {1, 1});
    auto* rb = k->GetComponent<Rigidbody2D>();
    rb->MovePosition({1, 0.5f});
    rb->MoveRotation(45);
    EXPECT_TRUE(Near(k->transform().position().xy(), {0, 0})) << "applied by the next step";
    Steps(1);
    EXPECT_TRUE(Near(k->transform().position().xy(), {1, 0.5f}, 1e-3f));
    EXPECT_NEAR(k->transform().rotation(), 45, 1e-2f);
    Steps(3);
    EXPECT_TRUE(Near(k->transform().position().xy(), {1, 0.5f}, 1e-3f)) << "it stops there";
}

TEST_F(Bodies, ForcesImpulsesAndTheDefaultMassOfOne) {
    Physics2D::SetGravity({0, 0});
    GameObject* ball = Circle("ball", {0, 0}, 0.5f, RigidbodyType2D::Dynamic);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    EXPECT_FLOAT_EQ(rb->mass(), 1.0f);
    rb->AddForce({22, 0}, ForceMode2D::Impulse);
    EXPECT_TRUE(Near(rb->velocity(), {22, 0}, 1e-4f)) << "impulse / mass, at once";
    rb->SetVelocity({0, 0});
    rb->SetMass(2);
    rb->AddForce({10, 0});  // 10 N on 2 kg for one 0.02 s step
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 0.1f, 1e-4f);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 0.1f, 1e-4f) << "a force lasts one step";

    rb->SetUseAutoMass(true);
    EXPECT_NEAR(rb->mass(), kPi * 0.25f, 1e-3f) << "density 1 times the disc's area";
    rb->AddTorque(3, ForceMode2D::Impulse);
    EXPECT_NEAR(rb->angularVelocity(), 3 / rb->inertia() * kRad2Deg, 1e-2f);

    // Gravity scale and drag.
    Physics2D::SetGravity({0, -10});
    GameObject* light = Circle("light", {10, 0}, 0.5f, RigidbodyType2D::Dynamic);
    light->GetComponent<Rigidbody2D>()->SetGravityScale(0.5f);
    Steps(50);
    EXPECT_NEAR(light->GetComponent<Rigidbody2D>()->velocity().y, -5.0f, 1e-2f);
}

TEST_F(Bodies, ShapesFollowTheWorldScaleOfTheirObject) {
    GameObject* holder = Object("holder", {0, 0});
    GameObject* part = Object("part", {0, 0}, 0, &holder->transform());
    part->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    auto* circle = part->AddComponent<CircleCollider2D>();
    circle->SetRadius(1);
    EXPECT_FALSE(circle->OverlapPoint({1.5f, 0}));
    holder->transform().localScale = {2, 2, 1};
    Steps(1);
    EXPECT_TRUE(circle->OverlapPoint({1.5f, 0}));
    // Shrunk to nothing (a teleport effect) it has no shape at all, and grows back.
    holder->transform().localScale = {0, 0, 1};
    Steps(1);
    EXPECT_EQ(circle->shapeCount(), 0u);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    holder->transform().localScale = {1, 1, 1};
    Steps(1);
    EXPECT_EQ(circle->shapeCount(), 1u);
    EXPECT_EQ(Physics2D::OverlapPoint({0.9f, 0}), circle);
}

// Under an unevenly scaled parent a turn changes the shape itself (a thin bar stretched along x
// reads long lying down and short standing up), whichever level turns.
TEST_F(Bodies, ShapesFollowTurnsUnderAnUnevenlyScaledParent) {
    struct Case {
        const char* turned;
    };
    for (const Case& c : {Case{"part"}, Case{"holder's parent"}}) {
        GameObject* top = Object("top", {0, 0});
        GameObject* holder = Object("holder", {0, 0}, 0, &top->transform());
        holder->transform().localScale = {2, 1, 1};
        GameObject* part = Object("part", {0, 0}, 0, &holder->transform());
        part->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        auto* bar = part->AddComponent<BoxCollider2D>();
        bar->SetSize({1, 0.2f});
        Steps(2);
        EXPECT_TRUE(bar->OverlapPoint({0.8f, 0})) << c.turned;
        EXPECT_FALSE(bar->OverlapPoint({0, 0.4f})) << c.turned;
        if (std::string(c.turned) == "part") {
            part->transform().localRotation = 90;
        } else {
            // The stretch turns with the holder: a quarter turn above it stands the bar up.
            top->transform().localRotation = 90;
        }
        Steps(2);
        EXPECT_FALSE(bar->OverlapPoint({0.8f, 0})) << c.turned;
        EXPECT_TRUE(bar->OverlapPoint({0, 0.4f})) << c.turned;
        Destroy(top);
        Steps(1);
    }
}

TEST_F(Bodies, StaticCollidersMoveWithTheirTransform) {
    GameObject* wall = StaticBox("wall", {0, 0}, {1, 1});
    wall->transform().localPosition = {5, 0, 0};
    Steps(1);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({5, 0}), wall->GetComponent<Collider2D>());
}

TEST_F(Bodies, CollidersBelongToTheNearestBodyAndRehomeWhenItGoes) {
    GameObject* root = Object("root", {0, 5});
    auto* rb = root->AddComponent<Rigidbody2D>();
    GameObject* limb = Object("limb", {1, 0}, 0, &root->transform());
    auto* box = limb->AddComponent<BoxCollider2D>();
    EXPECT_EQ(box->attachedRigidbody(), rb);
    EXPECT_EQ(rb->attachedColliders().size(), 1u);

    // A body added below takes the collider over; removed, it gives it back.
    auto* limbRb = limb->AddComponent<Rigidbody2D>();
    EXPECT_EQ(box->attachedRigidbody(), limbRb);
    EXPECT_TRUE(rb->attachedColliders().empty());
    limbRb->SetEnabled(false);
    Steps(1);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    // Moved out from under any body, it becomes static.
    limb->transform().SetParent(nullptr);
    Steps(1);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint(limb->transform().position().xy()), box);
    // A static collider moved under a body, even one that stood still for many steps, joins it.
    Steps(20);
    limb->transform().SetParent(&root->transform());
    Steps(1);
    EXPECT_EQ(box->attachedRigidbody(), rb);
}

TEST_F(Bodies, BodyTypeChangesAtRunTimeStartFromTheCurrentTransform) {
    GameObject* part = KinematicBox("part", {0, 10}, {0.5f, 0.5f});
    auto* rb = part->GetComponent<Rigidbody2D>();
    Steps(5);
    EXPECT_TRUE(Near(part->transform().position().xy(), {0, 10}));
    // Animation moves the transform after the step; the switch must not snap it back.
    part->transform().localPosition = {0.3f, 10, 0};
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    EXPECT_TRUE(Near(rb->position(), {0.3f, 10}, 1e-5f));
    Steps(25);
    EXPECT_NEAR(part->transform().position().x, 0.3f, 1e-4f);
    EXPECT_LT(part->transform().position().y, 9);
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    EXPECT_LT(rb->velocity().y, -1) << "the switch keeps the velocity, as Box2D does";
    rb->SetVelocity({0, 0});
    Vec2 held = part->transform().position().xy();
    Steps(10);
    EXPECT_TRUE(Near(part->transform().position().xy(), held, 1e-4f)) << "kinematic again: stops falling";
}

TEST_F(Bodies, InstantiatedCopiesGetBodiesOfTheirOwn) {
    auto tmpl = MakeTemplate("ball");
    auto* rb = tmpl->AddComponent<Rigidbody2D>();
    rb->SetGravityScale(0);
    rb->SetVelocity({1, 0});
    tmpl->AddComponent<CircleCollider2D>()->SetRadius(0.2f);
    GameObject* a = Instantiate(*tmpl, Vec3{0, 0, 0});
    GameObject* b = Instantiate(*tmpl, Vec3{0, 3, 0});
    EXPECT_EQ(world.bodyCount(), 2u);
    Steps(50);
    EXPECT_TRUE(Near(a->transform().position().xy(), {1, 0}, 1e-3f));
    EXPECT_TRUE(Near(b->transform().position().xy(), {1, 3}, 1e-3f));
    EXPECT_EQ(rb->b2body(), nullptr) << "the template itself never simulates";
}

TEST_F(Bodies, NotSimulatedBodiesTakeNoPart) {
    GameObject* ball = Circle("ball", {0, 0}, 0.5f, RigidbodyType2D::Dynamic);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    rb->SetSimulated(false);
    Steps(10);
    EXPECT_TRUE(Near(ball->transform().position().xy(), {0, 0}));
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    rb->SetSimulated(true);
    Steps(10);
    EXPECT_LT(ball->transform().position().y, -0.1f);
}

// A fast ball at a thin wall: only a body in continuous mode is swept along its path, from the
// step it asks for it, and a continuous trigger flying elsewhere sweeps nothing else.
TEST_F(Bodies, OnlyContinuousBodiesAreSweptThroughThinWalls) {
    struct Case {
        const char* name;
        bool continuous;
        int discreteStepsFirst;
        bool triggerNearby;  // a continuous dynamic trigger in flight
        bool stopped;
    };
    const Case cases[] = {
        {"discrete", false, 0, false, false},
        {"discrete beside a continuous trigger", false, 0, true, false},
        {"continuous", true, 0, false, true},
        {"switched to continuous in flight", true, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* wall = StaticBox("wall", {0, 0}, {0.1f, 4});
        GameObject* ball = Circle("ball", {-3, 0}, 0.1f, RigidbodyType2D::Dynamic);
        auto* rb = ball->GetComponent<Rigidbody2D>();
        rb->SetGravityScale(0);
        rb->SetVelocity({90, 0});  // 1.8 units per step, far more than the wall's width
        GameObject* shot = nullptr;
        if (c.triggerNearby) {
            shot = Circle("shot", {-3, 20}, 0.1f, RigidbodyType2D::Dynamic, true);
            auto* srb = shot->GetComponent<Rigidbody2D>();
            srb->SetGravityScale(0);
            srb->SetVelocity({90, 0});
            srb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
        }
        Steps(c.discreteStepsFirst);
        ASSERT_LT(ball->transform().position().x, 0);
        if (c.continuous) rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
        Steps(6);
        if (c.stopped)
            EXPECT_LT(ball->transform().position().x, 0) << "went through the wall";
        else
            EXPECT_GT(ball->transform().position().x, 3) << "a discrete body was swept";
        Destroy(wall);
        Destroy(ball);
        if (shot) Destroy(shot);
        Steps(1);
    }
}

// A body at the root of the scene takes its pose straight from its local values; every way the
// game changes them between steps, asleep or awake, must still reach the body and its shape.
TEST_F(Bodies, ABodyAtTheRootFollowsEveryChangeToItsTransform) {
    struct Change {
        const char* what;
        std::function<void(Transform&, Transform&)> apply;  // the body's transform, a spare parent
        Vec2 pos;
        float rot;
        float halfWidth;  // of the box along world x, read through OverlapPoint
    };
    const Change changes[] = {
        {"moved",
         [](Transform& t, Transform&) {
             t.localPosition = {4, 3, 0};
         },
         {4, 3},
         0,
         0.5f},
        {"turned", [](Transform& t, Transform&) { t.localRotation = 90; }, {1, 2}, 90, 0.25f},
        {"scaled",
         [](Transform& t, Transform&) {
             t.localScale = {2, 2, 1};
         },
         {1, 2},
         0,
         1.0f},
        {"scaled unevenly",
         [](Transform& t, Transform&) {
             t.localScale = {3, 1, 1};
         },
         {1, 2},
         0,
         1.5f},
        {"put under a moved parent",
         [](Transform& t, Transform& p) {
             t.SetParent(&p);
             p.localPosition.x += 2;
         },
         {3, 2},
         0,
         0.5f},
        {"made a root again",
         [](Transform& t, Transform& p) {
             t.SetParent(&p);
             t.SetParent(nullptr, false);
         },
         {1 - 5.0f, 2},
         0,
         0.5f},
    };
    for (const bool asleep : {false, true}) {
        for (const Change& c : changes) {
            const std::string who = std::string(c.what) + (asleep ? " asleep" : " awake");
            GameObject* spare = Object("spare", {5, 0});
            GameObject* go = DynamicBox("box", {1, 2}, {1, 0.5f});
            auto* rb = go->GetComponent<Rigidbody2D>();
            rb->SetGravityScale(0);
            Steps(2);
            if (asleep) rb->Sleep();
            c.apply(go->transform(), spare->transform());
            Steps(1);
            EXPECT_TRUE(Near(rb->position(), c.pos)) << who;
            EXPECT_NEAR(WrapAngle(rb->rotation() - c.rot), 0, 1e-2f) << who;
            auto* box = go->GetComponent<BoxCollider2D>();
            EXPECT_TRUE(box->OverlapPoint(c.pos + Vec2{c.halfWidth - 0.05f, 0})) << who;
            EXPECT_FALSE(box->OverlapPoint(c.pos + Vec2{c.halfWidth + 0.05f, 0})) << who;
            Destroy(go);
            Destroy(spare);
            Steps(1);
        }
    }
    // Deep below a turned root, on both sides of the depth where poses are made the slow way.
    for (const int depth : {62, 63, 64, 70}) {
        GameObject* root = Object("root", {0, 0}, 90);
        Transform* t = &root->transform();
        for (int i = 0; i < depth - 1; ++i) t = &Object("link", {0, 0}, 0, t)->transform();
        GameObject* go = Box("box", {1, 0}, {1, 0.5f}, nullptr, false, t);
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        Steps(1);
        root->transform().localPosition = {2, 3, 0};
        Steps(1);
        EXPECT_TRUE(Near(rb->position(), {2, 4})) << depth;
        EXPECT_NEAR(WrapAngle(rb->rotation() - 90), 0, 1e-2f) << depth;
        EXPECT_TRUE(go->GetComponent<BoxCollider2D>()->OverlapPoint({2, 4.45f})) << depth;
        Destroy(root);
        Steps(1);
    }
}
