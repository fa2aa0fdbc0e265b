/*
 * Holds the authored animation files against what the game expects of them. The first test loads
 * every clip and controller and looks for the parameters and events each figure needs. The others
 * build a bare stick figure, set its animator's parameters and watch states, joints and movement
 * over simulated frames. Each test sets the content folder before it loads anything; the clip
 * cache and the log capture are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

using namespace qm;

namespace {

// Every authored clip and controller loads, and the controllers offer what the figures use.
TEST(AnimationContent, AuthoredFilesLoadAndOfferTheParametersTheGameSets) {
    // Capturing starts before the first load, because the last check searches the log for anything
    // reported as not found on the way.
    Log::CaptureForTests(true);
    Log::ClearCaptured();
    Paths::SetContentDir(std::filesystem::path(QM_SOURCE_DIR) / "content");
    // A clip still cached from an earlier test would hide a file that no longer loads.
    Animations::ClearCache();
    namespace fs = std::filesystem;
    fs::path dir = fs::path(QM_SOURCE_DIR) / "content" / "animations";
    int controllers = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string file = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        const std::string suffix = ".controller.json";
        // Controllers also end in .json, so they must be picked out before the rest is taken for
        // clips. "mage.controller.json" gives the name "mage".
        if (file.size() > suffix.size() && file.ends_with(suffix)) {
            std::string name = file.substr(0, file.size() - suffix.size());
            auto c = Animations::Controller(name);
            ASSERT_TRUE(c) << name;
            ++controllers;
            for (const auto& st : c->states) {
                // A state can name a clip of its own and further clips to blend, so both places
                // are gathered.
                std::vector<std::string> clips = {st.clip};
                for (const auto& ch : st.blend) clips.push_back(ch.clip);
                for (const auto& clip : clips) {
                    // An empty name is allowed and means that the state has no clip there.
                    if (!clip.empty()) {
                        EXPECT_TRUE(Animations::Clip(clip)) << name << ": " << clip;
                    }
                }
            }
        } else {
            // Cuts off the five characters of ".json".
            EXPECT_TRUE(Animations::Clip(file.substr(0, file.size() - 5))) << file;
        }
    }
    EXPECT_GT(controllers, 0);

    // The names shared between a figure's code and its files: parameters that the code sets, and
    // methods that the clips call. They are matched as text, so renaming one on either side breaks
    // the link.
    struct Need {
        const char* controller;
        std::vector<std::string> params;
        std::vector<std::string> events;
    };
    const Need needs[] = {
        {"mage",
         {"AnimationType", "Fire", "lerpForce", "SkillAttack", "SkillDefend", "ChangeStaff"},
         {"AnimationFireStart", "AnimationResetEvent"}},
        {"mage_shop", {"NewStaff"}, {"SetNewStaff"}},
        {"runner", {"Speed", "timeScale", "Attack", "hasShield", "Win", "RandomStart"}, {"AttackWithMelee"}},
        {"swordsman_legacy",
         {"Speed", "Attack", "hasShield", "Win", "RandomStart"},
         {"SwordsmanAttackEvent"}},
        {"archer", {"Fire", "lerpForce", "timeScale"}, {"AnimationFireEvent", "AnimationResetEvent"}},
        {"spearman", {"Fire", "lerpForce", "timeScale"}, {"AnimationFireEvent", "AnimationResetEvent"}},
        {"enemy_mage", {"Fire", "lerpForce", "timeScale"}, {"AnimationFireEvent", "AnimationResetEvent"}},
        {"golem", {"Speed", "Throw", "timeScale"}, {"AnimationFireEvent", "AnimationResetEvent"}},
        {"wooden_golem",
         {"Speed", "Throw", "Shoot", "timeScale"},
         {"AnimationFireEvent", "AnimationResetEvent"}},
    };
    for (const auto& n : needs) {
        auto c = Animations::Controller(n.controller);
        ASSERT_TRUE(c) << n.controller;
        // The result is an index, so 0 is a valid find and only a negative number means that the
        // parameter is missing.
        for (const auto& p : n.params) EXPECT_GE(c->FindParameter(p), 0) << n.controller << " lacks " << p;
        // Events are pooled over all states of the controller: it is enough that one of its clips
        // calls the method.
        std::set<std::string> events;
        for (const auto& st : c->states) {
            std::vector<std::string> clips = {st.clip};
            for (const auto& ch : st.blend) clips.push_back(ch.clip);
            for (const auto& name : clips)
                if (auto clip = name.empty() ? nullptr : Animations::Clip(name))
                    for (const auto& e : clip->events) events.insert(e.function);
        }
        for (const auto& e : n.events) EXPECT_TRUE(events.count(e)) << n.controller << " never calls " << e;
    }
    EXPECT_FALSE(Log::CapturedContains("not found")) << "no clip is missing";
    Log::CaptureForTests(false);
}

// The stick-figure rig of content/animations/README.md.
GameObject* BuildRig(Engine& engine, const char* controller) {
    // Joints are looked up by path, such as Body/Spine/Chest/ArmR, so the names and the nesting
    // matter as much as the offsets.
    GameObject* fig = engine.CreateObject("Figure");
    GameObject* body = fig->CreateChild("Body");
    body->transform().localPosition = {0, 0.98f, 0};
    GameObject* hips = body->CreateChild("Hips");
    for (const char* side : {"L", "R"}) {
        GameObject* leg = hips->CreateChild(std::string("Leg") + side);
        leg->CreateChild(std::string("Shin") + side)->transform().localPosition = {0, -0.5f, 0};
    }
    GameObject* spine = body->CreateChild("Spine");
    GameObject* chest = spine->CreateChild("Chest");
    chest->transform().localPosition = {0, 0.8f, 0};
    chest->CreateChild("Head");
    for (const char* side : {"L", "R"}) {
        GameObject* arm = chest->CreateChild(std::string("Arm") + side);
        arm->transform().localPosition = {0, -0.08f, 0};
        GameObject* fore = arm->CreateChild(std::string("Forearm") + side);
        fore->transform().localPosition = {0, -0.42f, 0};
        fore->CreateChild(std::string("Hand") + side)->transform().localPosition = {0, -0.4f, 0};
    }
    // Added last, so that the whole skeleton exists by the time the animator needs its joints.
    fig->AddComponent<Animator>(controller);
    return fig;
}

// Plays the mage's part of the shot: the release resets the flags as the game's mage does.
struct MageStandIn : Component {
    QM_COMPONENT(MageStandIn)
    std::vector<std::string> calls;
    // Clip events arrive here by method name. Every call is recorded and answered with true, so
    // the test can count how often each one came.
    bool CallMethod(std::string_view name) override {
        calls.emplace_back(name);
        if (name == "AnimationFireStart") {
            auto* a = GetComponent<Animator>();
            // The release puts both parameters back. With Fire still set, the controller could
            // begin another shot, and the test below expects exactly one.
            a->SetFloat("lerpForce", 0);
            a->SetBool("Fire", false);
        }
        return true;
    }
};

TEST(AnimationContent, MageChargesInTheChosenPoseAndReleasesOncePerShot) {
    Paths::SetContentDir(std::filesystem::path(QM_SOURCE_DIR) / "content");
    Engine engine{EngineConfig{.virtualClock = true}};
    GameObject* mage = BuildRig(engine, "mage");
    auto* stand = mage->AddComponent<MageStandIn>();
    auto* a = mage->GetComponent<Animator>();
    Transform* arm = mage->transform().Find("Body/Spine/Chest/ArmR");
    Transform* spine = mage->transform().Find("Body/Spine");
    // A few frames to settle, so that the charge starts from Idle.
    engine.RunFrames(5);
    EXPECT_EQ(a->CurrentStateName(), "Idle");

    spine->localRotation = 25;  // the aiming code owns the spine
    // The number picks the pose: 2 must lead to the state Charge2, while lerpForce holds the draw
    // at 1.
    a->SetInt("AnimationType", 2);
    a->SetFloat("lerpForce", 1);
    engine.RunFrames(30);
    EXPECT_EQ(a->CurrentStateName(), "Charge2");
    EXPECT_NEAR(arm->localRotation, -30, 0.5f) << "pose 2 draws the arm back";
    // Compared exactly, unlike the arm: the clip has to leave the spine untouched, not merely
    // bring it back close to 25.
    EXPECT_EQ(spine->localRotation, 25);

    a->SetBool("Fire", true);
    // Enough frames for the release and the way back to Idle. Exact counts also catch an event
    // that is called twice in one shot.
    engine.RunFrames(60);
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    EXPECT_EQ(std::count(stand->calls.begin(), stand->calls.end(), "AnimationFireStart"), 1);
    EXPECT_EQ(std::count(stand->calls.begin(), stand->calls.end(), "AnimationResetEvent"), 1);

    a->SetTrigger("SkillDefend");
    // After two frames the fade is still running, so the cast is the next state and not yet the
    // current one.
    engine.RunFrames(2);
    EXPECT_EQ(a->NextStateName(), "SkillDefend") << "cross-fading into the cast";
    engine.RunFrames(70);
    EXPECT_EQ(a->CurrentStateName(), "Idle");
}

TEST(AnimationContent, RunnerCoversGroundInProportionToSpeedTowardsItsFacing) {
    Paths::SetContentDir(std::filesystem::path(QM_SOURCE_DIR) / "content");
    Engine engine{EngineConfig{.virtualClock = true}};
    // Uses a new figure for each speed, so nothing carries over from the run before, and returns
    // the signed distance covered in two seconds.
    auto distance = [&](float speed) {
        GameObject* ork = BuildRig(engine, "runner");
        // The mirrored x scale also turns the motion of the run around, so distances come out
        // negative.
        ork->transform().localScale = {-1, 1, 1};  // enemies face left
        auto* a = ork->GetComponent<Animator>();
        a->SetFloat("Speed", speed);
        engine.RunFrames(30);  // into the run
        // Taken only after the start, because the slower frames of getting into the run would
        // spoil the ratio between the speeds.
        float x0 = ork->transform().position().x;
        engine.RunSeconds(2.0);
        float d = ork->transform().position().x - x0;
        Destroy(ork);
        return d;
    };
    float one = distance(1), half = distance(0.5f);
    EXPECT_LT(one, -1.0f) << "moves left";
    // Both distances are negative, so their ratio is positive: -4 and -2 would give 0.5.
    EXPECT_NEAR(half / one, 0.5f, 0.02f);

    // Braking to 0 ends the run and its motion.
    GameObject* ork = BuildRig(engine, "runner");
    auto* a = ork->GetComponent<Animator>();
    a->SetFloat("Speed", 1);
    engine.RunFrames(30);
    a->SetFloat("Speed", 0);
    // Gives the run time to fade out before the position is taken, so the last steps of braking do
    // not count as drift.
    engine.RunFrames(30);
    float x = ork->transform().position().x;
    engine.RunFrames(60);
    // Exact equality, since a figure standing in Idle must not creep even by a little.
    EXPECT_EQ(ork->transform().position().x, x);
    EXPECT_EQ(a->CurrentStateName(), "Idle");
}

}  // namespace
