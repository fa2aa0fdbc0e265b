/*
 * Builds figures from their specs inside a live engine and checks their bones, bodies, joints, art
 * and look-ups. Each test goes through Spawn, which builds a template, keeps it in the fixture and
 * instantiates a live copy. The test then reads that copy, poses it through its Animator or lets
 * the engine run so that physics acts on it. Poses are set with Play followed by Evaluate(0), and
 * expected positions are worked out from the same proportions the figure is named by. GoogleTest
 * makes a new fixture for each test, so engine and templates are not carried over.
 */
#include "game/scenes/Rigs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileEmitter.h"

using namespace qm;
using namespace qm::game;

namespace {

// Paths start below the figure's root, as Transform::Find takes them. The L limbs are the far ones
// and the R limbs the near ones: the look-up test finds ForearmL as LowerArmFar, and the hand of
// the rig sits at HandR.
constexpr const char* kBones[] = {
    "Body",
    "Body/Hips",
    "Body/Spine",
    "Body/Spine/Chest",
    "Body/Spine/Chest/Head",
    "Body/Spine/Chest/ArmL",
    "Body/Spine/Chest/ArmL/ForearmL",
    "Body/Spine/Chest/ArmL/ForearmL/HandL",
    "Body/Spine/Chest/ArmR",
    "Body/Spine/Chest/ArmR/ForearmR",
    "Body/Spine/Chest/ArmR/ForearmR/HandR",
    "Body/Hips/LegL",
    "Body/Hips/LegL/ShinL",
    "Body/Hips/LegR",
    "Body/Hips/LegR/ShinR",
};

// Member order matters: the engine is declared before the templates, so it is built first and the
// templates are destroyed while it still exists.
class Rigs : public ::testing::Test {
protected:
    // The body runs after the members are built, so the engine is already there when the atlas is
    // loaded, and the atlas is in place before a test spawns its first figure.
    Rigs() {
        // Real art where it is built (quieter, and the atlas test needs it); placeholders otherwise.
        if (std::filesystem::exists(AtlasIndex())) Sprites::LoadAtlas(AtlasIndex().parent_path().string());
    }
    static std::filesystem::path AtlasIndex() {
        return std::filesystem::path(QM_BINARY_DIR) / "content" / "atlas" / "atlas.json";
    }

    // Time is virtual and moves 0.02 s a frame, so a run does not depend on the speed of the
    // machine: 3 seconds are about 150 frames.
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.02}};

    /// A live copy of the figure standing at `pos`; the template stays with the fixture.
    GameObject* Spawn(const FigureSpec& spec, Vec2 pos = {}) {
        // The vector owns templates through pointers, so its growth does not move them.
        // templates.back() is the template of the latest Spawn only until the next call.
        templates.push_back(BuildFigureTemplate(spec));
        return Instantiate(*templates.back(), Vec3{pos, 0});
    }
    GameObject* Spawn(const std::string& figure, Vec2 pos = {}) {
        return Spawn(DefaultFigureSpec(figure), pos);
    }

    // The box is 1 high and centred at y = -0.5, so its top is the line y = 0 on which figures
    // stand. It reaches from x = -30 to x = 30.
    GameObject* Ground() {
        GameObject* g = engine.CreateObject("Ground");
        g->layer = Layers::Ground;
        g->transform().localPosition = {0, -0.5f, 0};
        g->AddComponent<BoxCollider2D>()->SetSize({60, 1});
        return g;
    }

    // A missing bone gives NaN, and since comparisons with NaN are false, Near then fails instead
    // of matching by chance.
    static Vec2 At(GameObject* root, const char* path) {
        Transform* t = root->transform().Find(path);
        return t ? t->position().xy() : Vec2{NAN, NAN};
    }
    static bool Near(Vec2 a, Vec2 b, float eps = 1e-3f) { return Vec2::Distance(a, b) <= eps; }

    /// How far the two ends of every hinge of the figure have come apart, the largest.
    static float WorstJointGap(GameObject* root) {
        float worst = 0;
        // Each anchor is local to its own body. Brought to world space, the two fall on one point
        // while the hinge holds, so their distance is the gap. Every hinge must have a connected
        // body here.
        for (HingeJoint2D* h : root->GetComponentsInChildren<HingeJoint2D>()) {
            Vec2 own = h->transform().TransformPoint(h->anchor());
            Vec2 other = h->connectedBody()->transform().TransformPoint(h->connectedAnchor());
            worst = std::max(worst, Vec2::Distance(own, other));
        }
        return worst;
    }

    std::vector<std::unique_ptr<GameObject>> templates;
};

}  // namespace

TEST_F(Rigs, EveryFigureHasEveryBoneAndPart) {
    for (const std::string& figure : FigureNames()) {
        SCOPED_TRACE(figure);
        GameObject* root = Spawn(figure);
        for (const char* path : kBones) EXPECT_NE(root->transform().Find(path), nullptr) << path;
        auto* rig = root->GetComponent<FigureRig>();
        ASSERT_NE(rig, nullptr);
        FigureSpec spec = DefaultFigureSpec(figure);
        // Comparing the two truths checks both ways: a figure with a controller needs an Animator,
        // and one without must not have it.
        EXPECT_EQ(root->GetComponent<Animator>() != nullptr, !spec.controller.empty());
        // Walks the enum by number, so the parts must count up from 0 without gaps and Count must
        // stay last.
        for (int i = 0; i < static_cast<int>(RigPart::Count); ++i) {
            const RigPart p = static_cast<RigPart>(i);
            GameObject* part = rig->Part(p);
            ASSERT_NE(part, nullptr) << PartBoneName(p);
            // Compares addresses: the rig's own reference and the path look-up must lead to the
            // same object, not merely to two of the same name.
            EXPECT_EQ(root->transform().Find(PartBonePath(p)), &part->transform());
            auto* rb = part->GetComponent<Rigidbody2D>();
            ASSERT_NE(rb, nullptr) << PartBoneName(p);
            // Until the figure goes limp its bodies are kinematic, moved by the pose and not by
            // forces, yet still simulated.
            EXPECT_TRUE(rb->isKinematic());
            EXPECT_TRUE(rb->simulated());
            if (p == RigPart::Head) {
                EXPECT_NE(part->GetComponent<CircleCollider2D>(), nullptr);
                EXPECT_NE(part->GetComponent<HeadMarker>(), nullptr);
            } else {
                EXPECT_NE(part->GetComponent<CapsuleCollider2D>(), nullptr) << PartBoneName(p);
            }
            // Every part but the torso hangs from its parent part.
            EXPECT_EQ(part->GetComponent<HingeJoint2D>() != nullptr, p != RigPart::Torso) << PartBoneName(p);
        }
        // Ten parts, each drawn once (the torso's art hangs from the spine's chest end).
        std::set<std::string> parts;
        // Far parts get a suffix because near and far limbs share a part name; without it the set
        // would merge the two.
        for (FigurePart* fp : root->GetComponentsInChildren<FigurePart>())
            parts.insert(fp->partName + (fp->farSide ? "_far" : ""));
        for (const char* name : {"head", "torso", "upper_arm", "upper_arm_far", "lower_arm", "lower_arm_far",
                                 "upper_leg", "upper_leg_far", "lower_leg", "lower_leg_far"})
            EXPECT_TRUE(parts.count(name)) << name;
        EXPECT_NE(rig->Hand(), nullptr);
        EXPECT_NE(rig->Hand()->GetComponent<RightHandMarker>(), nullptr);
    }
}

TEST_F(Rigs, PartsSitAtTheirJointsWithTheFeetOnTheGround) {
    struct Case {
        const char* figure;
        Vec2 at;
    };
    // The roots stand away from the origin, two of them above y = 0, so a bone placed without
    // regard to the root's position shows up.
    for (const Case& c : {Case{"mage", {2, 0}}, Case{"ork_2", {-3, 1}}, Case{"golem", {5, 0}},
                          Case{"fairy_archer", {0, 4}}}) {
        SCOPED_TRACE(c.figure);
        GameObject* root = Spawn(c.figure, c.at);
        const RigProportions P = ProportionsOf(c.figure);
        // Heights are chained from the root upwards. With a hip height of 1.0, a torso of 0.7 and
        // a shoulder drop of 0.1, say, a figure at y = 0 has its neck at 1.7 and its shoulders at
        // 1.6. In this rest pose the bones checked share the root's x, so mirroring does not alter
        // the expected values.
        const float hip = c.at.y + P.hipHeight();
        const float neck = hip + P.torso, shoulder = neck - P.shoulder;
        EXPECT_TRUE(Near(At(root, "Body"), {c.at.x, hip}));
        EXPECT_TRUE(Near(At(root, "Body/Spine/Chest/Head"), {c.at.x, neck}));
        EXPECT_TRUE(Near(At(root, "Body/Spine/Chest/ArmR"), {c.at.x, shoulder}));
        EXPECT_TRUE(Near(At(root, "Body/Spine/Chest/ArmL/ForearmL"), {c.at.x, shoulder - P.upperArm}));
        EXPECT_TRUE(Near(At(root, "Body/Spine/Chest/ArmR/ForearmR/HandR"),
                         {c.at.x, shoulder - P.upperArm - P.lowerArm}));
        EXPECT_TRUE(Near(At(root, "Body/Hips/LegL/ShinL"), {c.at.x, hip - P.upperLeg}));
        // The ankle stands the foot's height above the ground line.
        const float ankle = hip - P.upperLeg - P.lowerLeg;
        // This ties the proportions together: the hip height must equal upper leg, lower leg and
        // foot drop added up.
        EXPECT_NEAR(ankle - c.at.y, P.footDrop, 1e-3f);
        // The grip is the wrist; the helmet point the centre of the head circle.
        auto* rig = root->GetComponent<FigureRig>();
        EXPECT_TRUE(
            Near(rig->Hand()->transform().position().xy(), At(root, "Body/Spine/Chest/ArmR/ForearmR/HandR")));
        EXPECT_TRUE(Near(rig->helmetPoint->transform().position().xy(), {c.at.x, neck + P.head * 0.5f}));
        // The head's circle sits on the neck, the limbs' capsules span their joints.
        auto* head = rig->Head()->GetComponent<CircleCollider2D>();
        EXPECT_NEAR(head->radius(), P.head * 0.5f, 1e-5f);
        EXPECT_TRUE(Near(head->offset(), {0, P.head * 0.5f}));
        auto* shin = rig->Part(RigPart::LowerLegNear)->GetComponent<CapsuleCollider2D>();
        // The round ends reach half a thickness past each joint, so their centres sit on knee and
        // ankle. A shin 0.4 long and 0.1 thick gets a capsule 0.5 long, centred 0.2 below the
        // knee.
        EXPECT_TRUE(Near(shin->size(), {P.lowerLegThick, P.lowerLeg + P.lowerLegThick}));
        EXPECT_TRUE(Near(shin->offset(), {0, -P.lowerLeg * 0.5f}));
    }
}

TEST_F(Rigs, TurnedDynamicTheFigureFallsAndStaysJointed) {
    Ground();
    struct Case {
        const char* figure;
        const char* state;  // a pose with bent elbows and knees
    };
    // The figures stay in the scene, so each gets its own place: -15, -5, 5 and 15, far enough
    // apart to fall separately and all over the ground box.
    float x = -15;
    for (const Case& c :
         {Case{"mage", "Fire"}, Case{"ork_1", "Attack"}, Case{"swordsman", "Run"}, Case{"golem", "Throw"}}) {
        SCOPED_TRACE(c.figure);
        GameObject* root = Spawn(c.figure, {x, 0});
        x += 10;
        auto* rig = root->GetComponent<FigureRig>();
        auto* a = root->GetComponent<Animator>();
        ASSERT_NE(a, nullptr);
        // Root motion is off so that the clip cannot carry the figure from its place. Evaluate(0)
        // applies the pose without advancing time, and the disabled Animator no longer writes over
        // the bones, which leaves them to physics later. The two frames let the bodies and joints
        // take up the pose before the angles are read.
        a->applyRootMotion = false;
        a->Play(c.state, 0.3f);
        a->Evaluate(0);
        a->SetEnabled(false);
        engine.RunFrames(2);
        // Every joint of the animated pose lies within its limits, mirrored figures included, so going
        // limp never snaps a limb.
        for (HingeJoint2D* h : root->GetComponentsInChildren<HingeJoint2D>()) {
            ASSERT_TRUE(h->isConnected()) << h->gameObject()->name;
            EXPECT_GE(h->jointAngle(), h->limits().min - 1) << h->gameObject()->name;
            EXPECT_LE(h->jointAngle(), h->limits().max + 1) << h->gameObject()->name;
        }
        // Both values must be taken before the figure goes limp. The count covers joints of every
        // kind: a joint that was removed would escape the loop over the remaining ones below, but
        // not the comparison of totals.
        const size_t joints = root->GetComponentsInChildren<Joint2D>().size();
        const float headY = rig->Head()->transform().position().y;
        rig->MakeRagdoll();
        // A small sideways push on the head, so that a figure in a balanced pose tips over too.
        if (auto* rb = rig->Head()->GetComponent<Rigidbody2D>())
            rb->AddForce({0.5f, 0}, ForceMode2D::Impulse);
        engine.RunSeconds(3.0);
        for (Rigidbody2D* rb : root->GetComponentsInChildren<Rigidbody2D>())
            EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Dynamic) << rb->gameObject()->name;
        for (Joint2D* j : root->GetComponentsInChildren<Joint2D>())
            EXPECT_TRUE(j->isConnected()) << j->gameObject()->name;
        EXPECT_EQ(root->GetComponentsInChildren<Joint2D>().size(), joints);
        EXPECT_LT(WorstJointGap(root), 0.05f);
        // Down on the ground, not through it.
        const float headNow = rig->Head()->transform().position().y;
        // The head's position is its neck end, not the centre of its circle. It has to drop by
        // more than half a unit, and with the ground's top at 0 the lower bound of -0.3 leaves
        // room for a resting pose but not for falling through.
        EXPECT_LT(headNow, headY - 0.5f);
        EXPECT_GT(headNow, -0.3f);
    }
}

TEST_F(Rigs, EnemiesFaceLeftAndReachForwardToTheLeft) {
    struct Case {
        const char* figure;
        const char* state;
        float forward;  // +1 right, -1 left
    };
    for (const Case& c : {Case{"mage", "Fire", 1}, Case{"archer", "Aim", -1}, Case{"spearman", "Aim", -1},
                          Case{"ork_3", "Attack", -1}}) {
        SCOPED_TRACE(c.figure);
        GameObject* root = Spawn(c.figure);
        // Facing is the sign of the root's x scale: a figure that looks left is mirrored as a
        // whole.
        EXPECT_FLOAT_EQ(root->transform().localScale.x, c.forward);
        auto* rig = root->GetComponent<FigureRig>();
        auto* a = root->GetComponent<Animator>();
        ASSERT_NE(a, nullptr);
        a->applyRootMotion = false;
        a->SetFloat("lerpForce", 0);
        a->Play(c.state, 0.1f);
        a->Evaluate(0);
        const float chestX = rig->chest->transform().position().x;
        // The far arm holds the bow out for the archer; the near arm reaches for everyone else.
        GameObject* hand = std::string(c.figure) == "archer" ? rig->gripFar.get() : rig->Hand();
        // Multiplying by the facing lets one bound serve both sides. For an archer facing left
        // with the chest at 0 and the hand at -0.4, the product is 0.4, which passes; a hand held
        // out behind would come out negative.
        EXPECT_GT((hand->transform().position().x - chestX) * c.forward, 0.2f);
        // The bound of 0.9 lets the head tilt by roughly 25 degrees but not turn round.
        EXPECT_GT(rig->Head()->transform().right().x * c.forward, 0.9f) << "the head faces forward";
    }
    // Player side and enemy side are told apart by tag and layer on every object.
    GameObject* ork = Spawn("ork_1");
    GameObject* mage = Spawn("mage");
    // Walks the whole tree of the ork, not only its bodies, so an untagged helper object fails
    // too. For the mage only the part bodies are checked.
    ork->ForEachInTree([](GameObject& g) {
        EXPECT_EQ(g.tag, "Enemy") << g.name;
        EXPECT_EQ(g.layer, Layers::Enemy) << g.name;
    });
    for (Rigidbody2D* rb : mage->GetComponent<FigureRig>()->PartBodies()) {
        EXPECT_EQ(rb->gameObject()->tag, "Player");
        EXPECT_EQ(rb->gameObject()->layer, Layers::Player);
    }
}

TEST_F(Rigs, PartsOfOneFigureNeverCollideButTwoCopiesDo) {
    GameObject* a = Spawn("ork_1");
    // The second copy comes from the same template as the first, so a group number fixed in the
    // template would be shared by both and fail the last check.
    GameObject* b = Instantiate(*templates.back(), Vec3{3, 0, 0});
    auto groupOf = [](GameObject* root) {
        std::set<int> groups;
        for (Rigidbody2D* rb : root->GetComponentsInChildren<Rigidbody2D>())
            groups.insert(rb->ignoreCollisionGroup());
        return groups;
    };
    std::set<int> ga = groupOf(a), gb = groupOf(b);
    // One entry in the set means that all bodies of the copy share one group, which is what keeps
    // a figure's parts from hitting each other.
    ASSERT_EQ(ga.size(), 1u);
    ASSERT_EQ(gb.size(), 1u);
    EXPECT_NE(*ga.begin(), 0);
    EXPECT_NE(*ga.begin(), *gb.begin()) << "each copy needs a group of its own";
}

TEST_F(Rigs, QueriesFindPartsAndAttachPoints) {
    GameObject* root = Spawn("mage");
    auto* rig = root->GetComponent<FigureRig>();
    // Find takes part names, bone names and attach points alike. A limb name without a suffix
    // means the near side, as "_near" does; "_far" picks the other. An unknown name gives null.
    EXPECT_EQ(rig->Find("head"), rig->Head());
    EXPECT_EQ(rig->Find("Head"), rig->Head());
    EXPECT_EQ(rig->Find("torso"), rig->Torso());
    EXPECT_EQ(rig->Find("Spine"), rig->Torso());
    EXPECT_EQ(rig->Find("upper_arm"), rig->Part(RigPart::UpperArmNear));
    EXPECT_EQ(rig->Find("upper_arm_far"), rig->Part(RigPart::UpperArmFar));
    EXPECT_EQ(rig->Find("lower_leg_near"), rig->Part(RigPart::LowerLegNear));
    EXPECT_EQ(rig->Find("ForearmL"), rig->Part(RigPart::LowerArmFar));
    EXPECT_EQ(rig->Find("grip"), rig->Hand());
    EXPECT_EQ(rig->Find("nothing"), nullptr);
    EXPECT_EQ(FindRig(rig->Part(RigPart::LowerLegFar)), rig);

    // The mage's staff: marker on the model, the emitter on its top, the bottom marked, welded to the
    // forearm.
    ASSERT_NE(rig->StaffTop(), nullptr);
    EXPECT_EQ(rig->Find("staff_top"), rig->StaffTop());
    EXPECT_NE(rig->StaffTop()->GetComponent<StaffTop>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<StaffMarker>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<StaffBottomMarker>(), nullptr);
    // The staff is joined to the near forearm's body, not just placed under the hand, so the two
    // stay together when physics moves the arm.
    auto* weld = rig->heldItem->GetComponent<FixedJoint2D>();
    ASSERT_NE(weld, nullptr);
    EXPECT_EQ(weld->connectedBody(), rig->Part(RigPart::LowerArmNear)->GetComponent<Rigidbody2D>());
    // Standing in the idle pose the staff rises above the hand.
    if (auto* a = root->GetComponent<Animator>()) a->Evaluate(0);
    // The pose has to be evaluated first, because in the rest pose the arm hangs straight down.
    EXPECT_GT(rig->StaffTop()->transform().position().y, rig->Hand()->transform().position().y + 1.0f);

    // The decoy looks like the mage but carries nothing the mage's own look-ups would find.
    GameObject* decoy = Spawn("decoy");
    // A search for the staff must not end at the decoy, so the item in its hand carries neither
    // marker, though heldItem is still set.
    EXPECT_EQ(decoy->GetComponentInChildren<StaffMarker>(), nullptr);
    EXPECT_EQ(decoy->GetComponentInChildren<qm::StaffTop>(), nullptr);
    EXPECT_NE(decoy->GetComponent<FigureRig>()->heldItem.get(), nullptr);

    // The swordsman's shield is a body of its own, welded to the forearm, on the enemy layer.
    GameObject* sw = Spawn("swordsman");
    auto* swRig = sw->GetComponent<FigureRig>();
    ASSERT_NE(swRig->shield.get(), nullptr);
    EXPECT_NE(swRig->shield->GetComponent<Rigidbody2D>(), nullptr);
    EXPECT_NE(swRig->shield->GetComponent<FixedJoint2D>(), nullptr);
    EXPECT_EQ(swRig->shield->layer, Layers::Enemy);
}

TEST_F(Rigs, FrozenLookSwapsEverySpriteToItsIceTwin) {
    GameObject* root = Spawn("swordsman");
    auto* rig = root->GetComponent<FigureRig>();
    rig->SetFrozenLook(true);
    for (FigurePart* fp : root->GetComponentsInChildren<FigurePart>()) {
        ASSERT_FALSE(fp->frozenSpriteName.empty()) << fp->partName;
        // The frozen name is built by rule: a sprite "x" has its twin under "x_frozen". New art
        // must keep to it.
        EXPECT_EQ(fp->frozenSpriteName, fp->spriteName + "_frozen");
        EXPECT_TRUE(fp->frozenLook());
        // Far limbs keep their tint frozen or not.
        EXPECT_EQ(fp->renderer->color.r < 1.0f, fp->farSide) << fp->partName;
    }
    rig->SetFrozenLook(false);
    for (FigurePart* fp : root->GetComponentsInChildren<FigurePart>()) EXPECT_FALSE(fp->frozenLook());
}

TEST_F(Rigs, EverySpriteNameOfEveryRigIsInTheAtlas) {
    const std::filesystem::path index = AtlasIndex();
    std::ifstream f(index);
    // The atlas is a product of the build, so a tree without it skips the test instead of failing.
    if (!f) GTEST_SKIP() << "atlas not built: " << index;
    // With exceptions turned off, a broken index yields a discarded value, which is not an object,
    // so the assertion below fails cleanly instead of the parser throwing.
    auto j = nlohmann::json::parse(f, nullptr, false);
    ASSERT_TRUE(j.is_object() && j.contains("sprites"));
    const auto& sprites = j["sprites"];
    for (const std::string& figure : FigureNames()) {
        SCOPED_TRACE(figure);
        GameObject* root = Spawn(figure);
        for (FigurePart* fp : root->GetComponentsInChildren<FigurePart>()) {
            EXPECT_TRUE(sprites.contains(fp->spriteName)) << fp->spriteName;
            EXPECT_TRUE(sprites.contains(fp->frozenSpriteName)) << fp->frozenSpriteName;
        }
        // The names above are only looked up in the index. This checks the sprites that were
        // really loaded, and also covers renderers that belong to no FigurePart.
        for (SpriteRenderer* sr : root->GetComponentsInChildren<SpriteRenderer>())
            EXPECT_FALSE(sr->sprite.isPlaceholder()) << sr->gameObject()->name;
    }
}
