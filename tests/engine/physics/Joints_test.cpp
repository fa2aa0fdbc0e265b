#include <cmath>

#include "PhysicsFixture.h"

using namespace qm;
using namespace qm::test;

namespace {
/// A standing figure of three capsule parts, each a child of the one above it,
/// hinged at its top to its parent: torso, upper leg, lower leg.
class Ragdoll : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        ground = StaticBox("ground", {0, -0.5f}, {40, 1});
        figure = Object("figure", {0, 3});
        torso = Part("torso", &figure->transform(), {0, 0}, nullptr);
        upper = Part("upper", &torso->transform(), {0, -1}, torso);
        lower = Part("lower", &upper->transform(), {0, -1}, upper);
    }
    GameObject* Part(const char* name, Transform* parent, Vec2 local, GameObject* hingeTo) {
        GameObject* go = Object(name, local, 0, parent);
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        rb->SetIgnoreCollisionGroup(1);
        auto* cap = go->AddComponent<CapsuleCollider2D>();
        cap->SetSize({0.3f, 1});
        cap->SetOffset({0, -0.5f});  // hangs below its pivot
        if (hingeTo) {
            auto* h = go->AddComponent<HingeJoint2D>();
            h->SetConnectedBody(hingeTo->GetComponent<Rigidbody2D>());
            h->SetUseLimits(true);
            h->SetLimits({-60, 60});
        }
        return go;
    }
    /// How far the two ends of a hinge have come apart.
    static float Gap(GameObject* part) {
        auto* h = part->GetComponent<HingeJoint2D>();
        Vec2 own = part->transform().TransformPoint(h->anchor());
        Vec2 other = h->connectedBody()->transform().TransformPoint(h->connectedAnchor());
        return Vec2::Distance(own, other);
    }
    void Die() {
        for (auto* rb : figure->GetComponentsInChildren<Rigidbody2D>())
            rb->SetBodyType(RigidbodyType2D::Dynamic);
    }
    GameObject *ground = nullptr, *figure = nullptr, *torso = nullptr, *upper = nullptr, *lower = nullptr;
};
}  // namespace

TEST_F(Ragdoll, KinematicPartsTurnedDynamicFallAndStayJointed) {
    EXPECT_EQ(world.jointCount(), 2u);
    // Alive: the parts follow their transforms (an animation bends the knee).
    upper->transform().localRotation = 20;
    Steps(10);
    EXPECT_TRUE(Near(torso->transform().position().xy(), {0, 3}));
    EXPECT_NEAR(lower->GetComponent<Rigidbody2D>()->rotation(), 20, 1e-2f);

    Die();
    Steps(150);
    // Fallen: the torso pivot is far lower, everything rests near the ground.
    EXPECT_LT(torso->transform().position().y, 1.0f);
    for (GameObject* part : {torso, upper, lower}) {
        auto* rb = part->GetComponent<Rigidbody2D>();
        EXPECT_GT(rb->position().y, -0.1f) << part->name << " rests on the ground, not under it";
        // Nested two deep, the transform still matches the body exactly.
        EXPECT_TRUE(Near(part->transform().position().xy(), rb->position(), 1e-3f)) << part->name;
        EXPECT_NEAR(WrapAngle(part->transform().rotation() - rb->rotation()), 0, 1e-2f) << part->name;
    }
    EXPECT_LT(Gap(upper), 0.03f);
    EXPECT_LT(Gap(lower), 0.03f);
    EXPECT_LE(upper->GetComponent<HingeJoint2D>()->jointAngle(), 62);
    EXPECT_GE(upper->GetComponent<HingeJoint2D>()->jointAngle(), -62);
}

TEST_F(Ragdoll, DisablingAJointLetsThePartGo) {
    figure->transform().localPosition.y = 6;  // off the ground, so the leg has somewhere to fall
    Steps(1);
    Die();
    lower->GetComponent<HingeJoint2D>()->SetEnabled(false);
    EXPECT_EQ(world.jointCount(), 1u);
    // The torso is pinned to the world so the rest hangs; the loose leg drops away.
    auto* pin = torso->AddComponent<HingeJoint2D>();
    EXPECT_TRUE(pin->isConnected());
    Steps(100);
    EXPECT_LT(Gap(upper), 0.03f);
    EXPECT_GT(Vec2::Distance(lower->transform().position().xy(), upper->transform().TransformPoint({0, -1})),
              1.0f);
    EXPECT_NEAR(torso->transform().position().y, 6, 0.03f);
    lower->GetComponent<HingeJoint2D>()->SetEnabled(true);
    EXPECT_EQ(world.jointCount(), 3u) << "enabled again, it joins where the parts are now";
}

TEST_F(Ragdoll, AJointPastItsBreakForceBreaksAndDisablesItself) {
    Die();
    torso->AddComponent<HingeJoint2D>();  // hangs from the world
    auto* weak = lower->GetComponent<HingeJoint2D>();
    weak->breakForce = 5;  // less than the lower leg's weight of 9.81
    Steps(3);
    EXPECT_TRUE(weak->broken());
    EXPECT_FALSE(weak->enabled());
    EXPECT_FALSE(weak->isConnected());
    EXPECT_FALSE(upper->GetComponent<HingeJoint2D>()->broken());
}

TEST_F(Ragdoll, AJointWhoseConnectedBodyIsDestroyedDoesNotPinToTheWorld) {
    GameObject* anchor = KinematicBox("anchor", {10, 5}, {0.5f, 0.5f});
    GameObject* weight = DynamicBox("weight", {10, 4}, {0.5f, 0.5f});
    // The joint comes before the body on its object: it waits for the body.
    auto* h = weight->AddComponent<HingeJoint2D>();
    weight->AddComponent<FixedJoint2D>()->SetEnabled(false);
    h->SetConnectedBody(anchor->GetComponent<Rigidbody2D>());
    h->SetAnchor({0, 0.5f});
    Steps(20);
    EXPECT_NEAR(weight->transform().position().y, 4, 0.05f);
    Destroy(anchor);
    Steps(40);
    EXPECT_LT(weight->transform().position().y, 3);
    EXPECT_FALSE(h->isConnected());
}

TEST_F(Ragdoll, JointCreatedBeforeItsBodyWaitsForIt) {
    GameObject* go = Object("late", {20, 5});
    auto* h = go->AddComponent<HingeJoint2D>();
    EXPECT_FALSE(h->isConnected());
    go->AddComponent<Rigidbody2D>();
    go->AddComponent<CircleCollider2D>();
    EXPECT_TRUE(h->isConnected()) << "pinned to the world at its anchor";
    Steps(30);
    EXPECT_TRUE(Near(go->transform().position().xy(), {20, 5}, 0.02f));
}
