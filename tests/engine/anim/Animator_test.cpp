/*
 * Plays small clips on small figures under a virtual clock and compares bone transforms, state
 * names, received events and captured log lines with numbers worked out by hand. The animator
 * tests share a fixture that registers its clips and the controller "t_ctrl" before each test; a
 * test then builds a Fig/Body/Arm figure, sets parameters or calls Play, and runs an exact number
 * of frames. Most expected times rest on the order inside a frame: the current state advances
 * first and a transition is taken afterwards, so a state entered that way starts to advance in the
 * next frame, while one started by Play already moves in the first. The aim tests at the end use a
 * bare engine and check a bone turned towards a target, alone and on top of an animated pose.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/AimConstraint.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/CompiledController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace qm;

namespace {

// Counts the animation events that reach it.
struct EventSink : Component {
    QM_COMPONENT(EventSink)
    std::vector<std::string> calls;
    // Answers false for "Ignored", as a component without such a method would, and records
    // nothing. Other calls are kept as "name" or "name(arg)"; an empty argument leaves the
    // brackets out.
    bool CallMethod(std::string_view name, std::string_view arg) override {
        if (name == "Ignored") return false;
        calls.push_back(std::string(name) + (arg.empty() ? "" : "(" + std::string(arg) + ")"));
        return true;
    }
};

// Each test gets a fresh engine, but the animation library is static and outlives it, so SetUp
// registers the shared names anew and tests use names of their own for other data.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        // Frames of 0.01 s so times in the tests are exact frame counts.
        ASSERT_TRUE(Animations::RegisterClipJson("t_swing", R"({
            "length": 1, "loop": true,
            "tracks": [{"path": "Body/Arm", "rot": [[0, 0], [0.5, 90], [1, 0]]},
                       {"path": "Body", "pos": [[0, 0, 0], [0.5, 0, 0.5], [1, 0, 0]]}],
            "events": [{"t": 0.25, "fn": "Tick", "arg": "a"}]})"));
        // Does not loop and holds the arm at a constant 100, with an event on its first and on its
        // last instant to test both ends.
        ASSERT_TRUE(Animations::RegisterClipJson("t_up", R"({"length": 0.5,
            "tracks": [{"path": "Body/Arm", "rot": [[0, 100], [0.5, 100]]}],
            "events": [{"t": 0, "fn": "Begin"}, {"t": 0.5, "fn": "End"}]})"));
        // Without "loop" and with a single key: the arm stands at -20 at whatever time it is
        // sampled. Together with the 100 of t_up this gives blends that are easy to work out, 1.2
        // degrees for each hundredth of weight.
        ASSERT_TRUE(Animations::RegisterClipJson("t_down", R"({"length": 0.5,
            "tracks": [{"path": "Body/Arm", "rot": [[0, -20]]}]})"));
        // The velocity keys are time, x, y: a steady 2 units per clip second along x. How far the
        // figure gets therefore depends on the pace alone.
        ASSERT_TRUE(Animations::RegisterClipJson("t_run", R"({"length": 0.5, "loop": true,
            "tracks": [{"path": "Body/Arm", "rot": [[0, 30]]}],
            "rootMotion": {"velocity": [[0, 2, 0], [0.5, 2, 0]]}})"));
        // The order of states and transitions matters to tests below. "Pull" is state 2 and lists
        // its children with the higher threshold first, so a blend may not take the list as
        // sorted. Just "Pull" to "Swing" has a duration; the other transitions switch within one
        // frame. Conditions of one transition must hold together.
        ASSERT_TRUE(Animations::RegisterControllerJson("t_ctrl", R"({
            "parameters": [{"name": "Speed", "type": "float", "default": 0},
                           {"name": "Kind", "type": "int"},
                           {"name": "Fire", "type": "bool"},
                           {"name": "Hit", "type": "trigger"},
                           {"name": "lerpForce", "type": "float"}],
            "defaultState": "Idle",
            "states": [{"name": "Idle", "clip": "t_down"},
                       {"name": "Run", "clip": "t_run", "speedParam": "Speed"},
                       {"name": "Pull", "blend": {"param": "lerpForce", "children": [
                            {"clip": "t_up", "threshold": 1}, {"clip": "t_down", "threshold": 0}]}},
                       {"name": "Swing", "clip": "t_swing"},
                       {"name": "Shot", "clip": "t_up"}],
            "transitions": [
                {"from": "Any", "to": "Shot", "conditions": [{"param": "Hit"}]},
                {"from": "Shot", "to": "Idle", "exitTime": 1},
                {"from": "Idle", "to": "Run", "conditions": [{"param": "Speed", "op": "Greater", "value": 0.1}]},
                {"from": "Run", "to": "Idle", "conditions": [{"param": "Speed", "op": "Less", "value": 0.1}]},
                {"from": "Idle", "to": "Pull", "conditions": [{"param": "Kind", "op": "Equals", "value": 2}]},
                {"from": "Pull", "to": "Swing", "duration": 0.2,
                 "conditions": [{"param": "Fire", "op": "If"}, {"param": "Kind", "op": "NotEqual", "value": 0}]},
                {"from": "Swing", "to": "Idle",
                 "conditions": [{"param": "Fire", "op": "IfNot"}, {"param": "Kind", "op": "Equals", "value": 2}]}]})"));
    }
    // Capturing is a switch on the static log, so it is turned off again for whatever test runs
    // next.
    void TearDown() override { Log::CaptureForTests(false); }

    // Fig (Animator, EventSink) / Body / Arm
    Animator* MakeFigure(std::string controller = "t_ctrl") {
        fig = engine.CreateObject("Fig");
        body = fig->CreateChild("Body");
        body->transform().localPosition = {0, 1, 0};
        arm = body->CreateChild("Arm");
        sink = fig->AddComponent<EventSink>();
        auto* a = fig->AddComponent<Animator>();
        // Set after the component is added but before a frame runs, early enough for the animator
        // to start with it.
        a->controllerName = std::move(controller);
        return a;
    }
    float ArmRot() const { return arm->transform().localRotation; }

    // The clock moves by exactly 0.01 s a frame whatever the real time, so 50 frames are half a
    // second on a slow machine too.
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.01}};
    GameObject* fig = nullptr;
    GameObject* body = nullptr;
    GameObject* arm = nullptr;
    EventSink* sink = nullptr;
};

TEST_F(AnimatorTest, CurvesInterpolateLinearSmoothAndStep) {
    Curve c;
    // At 0.25 a straight line from 0 to 10 gives 2.5, while a step holds the left key until the
    // next one is reached, still 0 at 0.9. A flat-ended ease would give about 1.56 at 0.25 and
    // 9.72 at 0.9, which shows how the smooth bounds are meant: below the line early, above it
    // late, never past the peak.
    c.keys = {{0, {0, 0}}, {1, {10, 0}}, {2, {0, 0}}};
    c.interpolation = Interpolation::Linear;
    EXPECT_FLOAT_EQ(c.Sample(0.25f), 2.5f);
    EXPECT_FLOAT_EQ(c.Sample(5), 0) << "clamped after the last key";
    c.interpolation = Interpolation::Step;
    EXPECT_FLOAT_EQ(c.Sample(0.9f), 0);
    c.interpolation = Interpolation::Smooth;
    EXPECT_FLOAT_EQ(c.Sample(1), 10) << "smooth curves pass through their keys";
    EXPECT_LT(c.Sample(0.25f), 2.5f) << "eases out of the flat first key";
    EXPECT_GT(c.Sample(0.9f), 9.0f);
    EXPECT_LE(c.Sample(0.9f), 10.0f) << "no overshoot at a peak key";
}

TEST_F(AnimatorTest, BadClipAndControllerTextIsRejectedWithItsName) {
    EXPECT_FALSE(Animations::RegisterClipJson("t_bad1", "{not json"));
    EXPECT_TRUE(Log::CapturedContains("t_bad1"));
    // Registering is stricter than parsing: ParseAnimationClip skips a key that is too short and
    // keeps the clip, but here a clip with such a key is turned down.
    EXPECT_FALSE(Animations::RegisterClipJson("t_bad2", R"({"tracks": [{"path": "A", "rot": [[0]]}]})"));
    // "If" asks whether a bool or trigger is set and has no meaning for a float, so the whole
    // controller is refused and the log line says what number parameters take.
    EXPECT_FALSE(Animations::RegisterControllerJson(
        "t_bad3", R"({"parameters": [{"name": "F", "type": "float"}], "states": [{"name": "A", "clip": "x"}],
                     "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "F", "op": "If"}]}]})"));
    EXPECT_TRUE(Log::CapturedContains("number parameters take"));
    // The target "B" is not among the states, and a transition must not lead nowhere.
    EXPECT_FALSE(Animations::RegisterControllerJson(
        "t_bad4",
        R"({"states": [{"name": "A", "clip": "x"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})"));
}

TEST_F(AnimatorTest, ParametersDriveTransitionsAndTriggersAreConsumed) {
    Animator* a = MakeFigure();
    // The first frame starts the animator: it enters the default state and already poses the arm.
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(ArmRot(), -20);

    a->SetFloat("Speed", 1);
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Run");
    a->SetFloat("Speed", 0);
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Idle");

    a->SetTrigger("Hit");
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Shot");
    EXPECT_FALSE(a->GetBool("Hit")) << "taking the transition used the trigger up";
    // 0.2 s into a clip of 0.5 s. If the trigger were still set, or "Any" could enter the state it
    // is in, "Shot" would start over here.
    engine.RunFrames(20);
    EXPECT_EQ(a->CurrentStateName(), "Shot") << "no re-entry from Any while the trigger is spent";
    // 55 frames in "Shot" make 0.55 s, past exit time 1, which counts in lengths of the clip and
    // not in seconds.
    engine.RunFrames(35);
    EXPECT_EQ(a->CurrentStateName(), "Idle") << "left at exit time 1 (0.5 s)";

    a->SetInt("Kind", 2);
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Pull");
    a->SetBool("Fire", true);
    // The fade lasts 0.2 s. While it runs the old state stays the current one and "Swing" is the
    // next; both conditions hold, since Kind is 2 and thus not 0.
    engine.RunFrames(1);
    EXPECT_TRUE(a->IsInTransition());
    EXPECT_EQ(a->NextStateName(), "Swing");
    // 25 frames are more than the 20 the fade takes, so "Swing" has become the current state by
    // now.
    engine.RunFrames(25);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(a->CurrentStateName(), "Swing");
    a->SetBool("Fire", false);
    // Kind is still 2, so the way from "Idle" to "Pull" is open as well. A frame does not run on
    // through both transitions, and the state read after it is "Idle"; a second frame would move
    // on.
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Idle");

    // Setting an unknown name must do no harm, and code that does so every frame must not fill the
    // log.
    a->SetFloat("NoSuch", 1);
    a->SetFloat("NoSuch", 2);
    EXPECT_EQ(std::count_if(Log::Captured().begin(), Log::Captured().end(),
                            [](const std::string& l) {
                                return l.find("'NoSuch' does not exist") != std::string::npos;
                            }),
              1)
        << "an unknown parameter is reported once";
}

TEST_F(AnimatorTest, AStatesOwnTransitionsComeBeforeAnyAndAnyKeepsOutOfItself) {
    // Built in code because the JSON reader refuses a condition on an undeclared parameter, and
    // one of the transitions here needs exactly that.
    auto c = std::make_shared<AnimatorController>();
    c->name = "t_order";
    c->parameters = {{"Go", ParamType::Bool}, {"Hit", ParamType::Trigger}};
    c->states = {{"A", "t_down"}, {"B", "t_up"}, {"C", "t_run"}};
    c->defaultState = "A";
    // Fills in the parameter name alone. The other fields keep their defaults, which for a bool or
    // a trigger means that it must be set.
    auto when = [](std::string param) { return std::vector<TransitionCondition>{{std::move(param)}}; };
    c->transitions = {{"Any", "B", when("Go")},
                      {"A", "B", when("NoSuch")},  // names no parameter: never holds
                      {"A", "C", when("Go")},
                      {"Any", "C", when("Hit")}};
    Animations::Register(c);
    struct Case {
        const char* from;
        const char* set;
        const char* expected;
        bool hitLeft;  // the trigger is still set afterwards
    };
    // With Go in "A", the state's own way to "C" wins although "Any" to "B" stands first in the
    // list. "C" has no transitions of its own, so "Any" sends it to "B". With Hit in "C" the only
    // match would enter "C" from itself; it is passed over and the trigger stays set. From "B" the
    // same transition is taken and uses the trigger up.
    for (Case k : {Case{"A", "Go", "C", false}, Case{"C", "Go", "B", false}, Case{"C", "Hit", "C", true},
                   Case{"B", "Hit", "C", false}}) {
        Animator* a = MakeFigure("t_order");
        engine.RunFrames(1);
        a->Play(k.from);
        // A view, so that the comparison below looks at the text; two char pointers would compare
        // addresses.
        std::string_view set = k.set;
        if (set == "Hit")
            a->SetTrigger(set);
        else
            a->SetBool(set, true);
        // Exactly one frame: Go stays set, so in the first case a second frame would carry the
        // figure from "C" on to "B".
        engine.RunFrames(1);
        EXPECT_EQ(a->CurrentStateName(), k.expected) << k.from << " with " << k.set;
        EXPECT_EQ(a->GetBool("Hit"), k.hitLeft) << k.from << " with " << k.set;
        // Stops this figure, as the next case builds another one with its parameters back at their
        // defaults.
        fig->SetActive(false);
    }
}

TEST_F(AnimatorTest, BlendWeightsFollowTheFloatParameter) {
    Animator* a = MakeFigure();
    // Called before a frame has run, so the request has to survive the start of the animator
    // instead of giving way to the default state.
    a->Play("Pull");
    struct Case {
        float force, rot;
    };
    // t_down poses -20, t_up 100: a straight line between the thresholds, clamped outside.
    for (Case c :
         {Case{0, -20}, Case{0.25f, 10}, Case{0.5f, 40}, Case{1, 100}, Case{3, 100}, Case{-1, -20}}) {
        // The figure stays in "Pull" throughout, so the weights have to follow the parameter from
        // frame to frame. At 0.25 the arm is at -20 + 0.25 * 120 = 10; at 3 and at -1 the nearest
        // child alone gives the pose.
        a->SetFloat("lerpForce", c.force);
        engine.RunFrames(1);
        EXPECT_NEAR(ArmRot(), c.rot, 1e-3f) << "lerpForce " << c.force;
    }
}

TEST_F(AnimatorTest, CrossFadeBlendsTheTwoPoses) {
    Animator* a = MakeFigure();
    engine.RunFrames(1);
    a->CrossFade("Shot", 0.1f);  // -20 -> 100 over 0.1 s
    // Half of the ten frames the fade takes, so half-way from -20 to 100. One frame moves the arm
    // by 12 degrees, which makes a tolerance of 1 tight enough to notice a frame too many or too
    // few.
    engine.RunFrames(5);
    EXPECT_NEAR(ArmRot(), 40, 1.0f);
    // Eleven frames in, the fade is over and "Shot" is still far from its exit time at 0.5 s.
    engine.RunFrames(6);
    EXPECT_FLOAT_EQ(ArmRot(), 100);
    EXPECT_EQ(a->CurrentStateName(), "Shot");
}

TEST_F(AnimatorTest, EventsFireOncePerPassWhateverTheFrameLength) {
    struct Case {
        double frame;
        int frames;
        int expected;  // passes of t = 0.25 within frame * frames seconds
    };
    // The event sits at 0.25, 1.25, 2.25 and so on. 126 frames of 0.01 reach 1.26 s and pass two
    // of them; ten frames of 0.3 and one of 2.5 pass three. With frames of 0.25 the event falls
    // exactly on the border between the first two frames and must count for one of them, not for
    // both.
    for (Case c :
         {Case{0.01, 100, 1}, Case{0.01, 126, 2}, Case{0.3, 10, 3}, Case{2.5, 1, 3}, Case{0.25, 4, 1}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.frame);
        // An engine of its own to hold the figure. Its frames are not run; the loop below moves
        // the animator by hand.
        Engine e{EngineConfig{.virtualClock = true, .virtualFrameDt = c.frame}};
        auto* f = e.CreateObject("Fig");
        f->CreateChild("Body")->CreateChild("Arm");
        auto* s = f->AddComponent<EventSink>();
        auto* a = f->AddComponent<Animator>("t_ctrl");
        a->Play("Swing");
        // The engine caps a frame at a third of a second; step the animator directly for long ones.
        for (int i = 0; i < c.frames; ++i) a->Evaluate(static_cast<float>(c.frame));
        EXPECT_EQ(static_cast<int>(s->calls.size()), c.expected);
        if (!s->calls.empty()) {
            EXPECT_EQ(s->calls[0], "Tick(a)");
        }
    }
}

TEST_F(AnimatorTest, EventsOfAOneShotClipFireOnceIncludingItsFirstAndLastInstant) {
    Animator* a = MakeFigure();
    a->Play("Shot");
    // With Kind and Speed at 0 nothing leads out of "Idle" once "Shot" has ended, so no further
    // events can come in.
    a->SetInt("Kind", 0);
    // At 0.48 s the event at time 0 has fired once, although time never crossed it but started on
    // it; the one at 0.5 is still to come.
    engine.RunFrames(48);
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin"}));
    // The clip ends between 0.48 and 0.51 s, and the exit time is reached at the same instant.
    // "End" must arrive even though this is also when the state is left.
    engine.RunFrames(3);
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin", "End"}));
    engine.RunFrames(100);  // back in Idle, which has no events
    EXPECT_EQ(sink->calls.size(), 2u);

    // Every component of the object is asked; nobody answering is reported once.
    ASSERT_TRUE(Animations::RegisterClipJson("t_orphan", R"({"length": 0.1, "loop": true,
        "events": [{"t": 0.05, "fn": "Ignored"}]})"));
    ASSERT_TRUE(Animations::RegisterControllerJson("t_orphan_ctrl",
                                                   R"({"states": [{"name": "A", "clip": "t_orphan"}]})"));
    auto* other = engine.CreateObject("Other");
    other->AddComponent<EventSink>();
    other->AddComponent<Animator>("t_orphan_ctrl");
    // Half a second of a clip of 0.1 s passes the event about five times. The sink turns each call
    // down, yet one log line is expected.
    engine.RunFrames(50);
    EXPECT_EQ(std::count_if(Log::Captured().begin(), Log::Captured().end(),
                            [](const std::string& l) { return l.find("'Ignored'") != std::string::npos; }),
              1);
}

// Switches its figure to another controller and empties the library at the first event.
struct Switcher : Component {
    QM_COMPONENT(Switcher)
    std::vector<std::string> calls;
    bool CallMethod(std::string_view name, std::string_view arg) override {
        calls.push_back(std::string(name) + "(" + std::string(arg) + ")");
        // The call is recorded before this test, so the size is 1 during the first event and the
        // switch happens once.
        if (calls.size() == 1) {
            GetComponent<Animator>()->SetController("t_ctrl");
            Animations::ClearCache();
        }
        return true;
    }
};

// Events are handed out while the receiver takes their source apart. The names and arguments reach
// CallMethod as views, so the animator has to keep the clip alive until the last event of the
// frame is delivered, and a change of controller must not cut the rest off.
TEST_F(AnimatorTest, EventsOfOneFrameAllArriveWhenTheFirstSwitchesTheControllerAndEmptiesTheLibrary) {
    // Three events in one frame; the clip and its controller are held by nothing else once the
    // first receiver has run.
    ASSERT_TRUE(Animations::RegisterClipJson("t_burst", R"({"length": 1, "loop": true,
        "events": [{"t": 0.05, "fn": "First", "arg": "a long argument past any short-string buffer"},
                   {"t": 0.05, "fn": "SecondWithALongName"}, {"t": 0.05, "fn": "Third", "arg": "c"}]})"));
    ASSERT_TRUE(Animations::RegisterControllerJson("t_burst_ctrl",
                                                   R"({"states": [{"name": "A", "clip": "t_burst"}]})"));
    GameObject* go = engine.CreateObject("Burst");
    auto* sw = go->AddComponent<Switcher>();
    go->AddComponent<Animator>("t_burst_ctrl");
    // Only 0.01 s in, before the events at 0.05, so the next run is the one that delivers them
    // together. Events at one instant keep the order of the clip's list.
    engine.RunFrames(1);
    ASSERT_TRUE(sw->calls.empty());
    engine.RunFrames(10);
    EXPECT_EQ(sw->calls, (std::vector<std::string>{"First(a long argument past any short-string buffer)",
                                                   "SecondWithALongName()", "Third(c)"}));
    engine.RunFrames(150);
    EXPECT_EQ(sw->calls.size(), 3u) << "the new controller's clips have no events";
}

TEST_F(AnimatorTest, ParametersSetByNameReachTheirOwnControllersSlot) {
    // Fewer parameters, in another order: slots remembered from the first controller are wrong here
    // or lie past the end.
    ASSERT_TRUE(Animations::RegisterControllerJson("t_ctrl_reordered", R"({
        "parameters": [{"name": "Extra", "type": "float"}, {"name": "Speed", "type": "float"}],
        "defaultState": "Idle",
        "states": [{"name": "Idle", "clip": "t_down"}, {"name": "Run", "clip": "t_run"}],
        "transitions": [{"from": "Idle", "to": "Run",
                         "conditions": [{"param": "Speed", "op": "Greater", "value": 0.1}]}]})"));
    Animator* a = MakeFigure();
    // More names than are remembered, set over and over, each read back through another name's turn.
    for (int round = 0; round < 3; ++round) {
        // Values change with each round, so a read that lands in a wrong or stale slot shows.
        // Writes are mixed over float, int, bool and trigger, and no frame runs in between that
        // could take a transition or use something up.
        a->SetFloat("lerpForce", 0.25f + round);
        a->SetInt("Kind", 3 + round);
        a->SetBool("Fire", round % 2 == 0);
        a->SetFloat("Speed", 0.05f);
        a->ResetTrigger("Hit");
        EXPECT_FLOAT_EQ(a->GetFloat("lerpForce"), 0.25f + round);
        EXPECT_EQ(a->GetInt("Kind"), 3 + round);
        EXPECT_EQ(a->GetBool("Fire"), round % 2 == 0);
        EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.05f);
    }
    EXPECT_FALSE(a->HasParameter("Extra"));
    // In t_ctrl Speed is slot 0 and lerpForce slot 4; here Extra is slot 0, Speed slot 1, and
    // there is no slot 4. A slot remembered by name alone would write Speed into Extra.
    a->SetController("t_ctrl_reordered");
    for (const char* gone : {"Kind", "Fire", "Hit", "lerpForce"}) EXPECT_FALSE(a->HasParameter(gone)) << gone;
    a->SetFloat("Speed", 1);
    EXPECT_FLOAT_EQ(a->GetFloat("Extra"), 0) << "Speed was the first controller's slot 0";
    a->SetFloat("Extra", 2);
    engine.RunFrames(2);
    EXPECT_EQ(a->CurrentStateName(), "Run") << "the transition reads Speed where this controller keeps it";
    // The 2 written to Extra did not end up in Speed.
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1);
}

TEST_F(AnimatorTest, RootMotionScalesWithTheSpeedParameterAndFacing) {
    Animator* a = MakeFigure();
    a->SetFloat("Speed", 0.5f);
    engine.RunFrames(1);  // enters Run at the end of this frame
    // Read after the frame that enters "Run", because the figure starts to move in the next one.
    float x0 = fig->transform().localPosition.x;
    engine.RunFrames(100);
    // 2 units per clip second, played at half speed for one second.
    EXPECT_NEAR(fig->transform().localPosition.x - x0, 1.0f, 1e-3f);

    // The motion is along the figure's own x axis, so a scale of -1 turns the same velocity around
    // without a change to the clip.
    fig->transform().localScale = {-1, 1, 1};
    x0 = fig->transform().localPosition.x;
    engine.RunFrames(100);
    EXPECT_NEAR(fig->transform().localPosition.x - x0, -1.0f, 1e-3f)
        << "a mirrored figure runs the other way";

    a->applyRootMotion = false;
    x0 = fig->transform().localPosition.x;
    engine.RunFrames(50);
    // Compared exactly: with root motion off the position is not touched at all, not merely moved
    // by little.
    EXPECT_EQ(fig->transform().localPosition.x, x0);
}

TEST_F(AnimatorTest, PositionTracksAreOffsetsFromTheRestPose) {
    Animator* a = MakeFigure();
    a->Play("Swing");
    // Half a second in, the curve gives an offset of 0.5 for y. Added to the rest height of 1 that
    // MakeFigure sets, this makes 1.5; a track written as an absolute position would give 0.5.
    engine.RunFrames(50);
    EXPECT_NEAR(body->transform().localPosition.y, 1.5f, 1e-3f);
    EXPECT_NEAR(ArmRot(), 90, 1e-3f);
}

TEST_F(AnimatorTest, UntrackedBonesAndDisabledAnimatorsKeepTheirValues) {
    Animator* a = MakeFigure();
    auto* free = body->CreateChild("Free");
    a->Play("Swing");
    engine.RunFrames(10);
    // Written in the middle of playback, to show that the animator leaves alone a bone that no
    // track names, even one below a bone it does pose.
    free->transform().localRotation = 33;
    engine.RunFrames(10);
    EXPECT_EQ(free->transform().localRotation, 33) << "no clip animates it";

    a->SetEnabled(false);
    arm->transform().localRotation = 7;
    engine.RunFrames(10);
    EXPECT_EQ(ArmRot(), 7);
    // On enabling, the next frame poses the arm again. The swing passes 7 degrees about 0.04 s
    // after its start and again just as long before its end, not near the time it was stopped at.
    a->SetEnabled(true);
    engine.RunFrames(1);
    EXPECT_NE(ArmRot(), 7);
}

TEST_F(AnimatorTest, MissingControllerOrClipIsLoggedOnceAndDoesNothing) {
    Animator* a = MakeFigure("t_no_such_controller");
    arm->transform().localRotation = 5;
    engine.RunFrames(3);
    // Parameters and Play must be harmless on an animator without a controller: no state, no pose
    // and no second log line.
    a->SetFloat("Speed", 1);
    a->Play("Run");
    EXPECT_EQ(ArmRot(), 5);
    EXPECT_EQ(a->CurrentStateName(), "");
    auto count = [](const char* needle) {
        return std::count_if(Log::Captured().begin(), Log::Captured().end(),
                             [&](const std::string& l) { return l.find(needle) != std::string::npos; });
    };
    EXPECT_EQ(count("t_no_such_controller"), 1);

    ASSERT_TRUE(Animations::RegisterControllerJson(
        "t_missing_clip", R"({"states": [{"name": "A", "clip": "t_no_such_clip"}]})"));
    auto* f2 = engine.CreateObject("F2");
    auto* bone = f2->CreateChild("Body");
    bone->transform().localRotation = 12;
    f2->AddComponent<Animator>("t_missing_clip");
    // A second figure asks for the same clip. The report belongs to the clip's name, so two
    // figures over five frames still give one line.
    auto* f3 = engine.CreateObject("F3");
    f3->AddComponent<Animator>("t_missing_clip");
    engine.RunFrames(5);
    EXPECT_EQ(bone->transform().localRotation, 12);
    EXPECT_EQ(count("t_no_such_clip"), 1);
}

TEST_F(AnimatorTest, SpeedMultiplierParameterAndAnimatorSpeedScaleTime) {
    Animator* a = MakeFigure();
    a->SetFloat("Speed", 2);
    engine.RunFrames(1);
    ASSERT_EQ(a->CurrentStateName(), "Run");
    // The normalized time counts passes and does not wrap: 1.0 after one full pass of a looping
    // clip, 2.0 after two.
    engine.RunFrames(25);  // 0.25 s at twice the pace: one full 0.5 s clip
    EXPECT_NEAR(a->CurrentNormalizedTime(), 1.0f, 1e-3f);
    // The two factors multiply: 2 from the parameter times 0.5 from the animator is normal pace,
    // so 50 frames add one more pass.
    a->speed = 0.5f;
    engine.RunFrames(50);
    EXPECT_NEAR(a->CurrentNormalizedTime(), 2.0f, 1e-3f);
}

TEST_F(AnimatorTest, CopiesOfAFigureAnimateTheirOwnBones) {
    // The animator is part of the template, so both copies take theirs from the same source. Each
    // must look up "Body/Arm" below its own root, and the template itself must not be posed.
    auto tmpl = MakeTemplate("Fig");
    auto* b = tmpl->CreateChild("Body");
    b->CreateChild("Arm");
    tmpl->AddComponent<Animator>("t_ctrl");
    GameObject* one = Instantiate(*tmpl);
    GameObject* two = Instantiate(*tmpl);
    two->GetComponent<Animator>()->Play("Shot");
    engine.RunFrames(2);
    EXPECT_FLOAT_EQ(one->transform().Find("Body/Arm")->localRotation, -20);
    EXPECT_FLOAT_EQ(two->transform().Find("Body/Arm")->localRotation, 100);
    EXPECT_FLOAT_EQ(tmpl->transform().Find("Body/Arm")->localRotation, 0);
}

// Compares the compiled form of a curve with the plain one, which serves as the reference.
// Equality is to the bit, so that replacing one by the other can change no pose at all.
TEST_F(AnimatorTest, CompiledCurvesSampleTheSameBitsAsTheirClipsCurves) {
    using K = Curve::Key;
    struct Case {
        const char* name;
        Interpolation interp;
        std::vector<K> keys;
        float length;
        bool loop;
    };
    // First and last key are equal, so the curve closes on itself when it loops and the slope at
    // the seam can draw on keys from both ends.
    const std::vector<K> wave = {
        {0, {0, 1}}, {0.25f, {30, -2}}, {0.5f, {-10, 3}}, {0.75f, {20, 0}}, {1, {0, 1}}};
    // The edge cases are deliberate. With a length of 1.5 the last key at 1 leaves a gap before
    // the seam. Two keys at 0.3 make a segment of no width, where dividing by the width must not
    // spoil the result. The single key holds -0.0, whose sign a comparison by value would miss.
    const Case cases[] = {
        {"smooth across a loop seam", Interpolation::Smooth, wave, 1, true},
        {"smooth, not looping", Interpolation::Smooth, wave, 1, false},
        {"smooth, seam keys off the clip's ends", Interpolation::Smooth, wave, 1.5f, true},
        {"smooth, two keys", Interpolation::Smooth, {{0, {5, 5}}, {0.6f, {-7, 2}}}, 0.6f, true},
        {"linear", Interpolation::Linear, wave, 1, true},
        {"step", Interpolation::Step, wave, 1, false},
        {"keys at one instant",
         Interpolation::Smooth,
         {{0, {1, 1}}, {0.3f, {4, 4}}, {0.3f, {9, -9}}, {0.6f, {2, 2}}},
         0.6f,
         true},
        {"one key", Interpolation::Smooth, {{0.2f, {-0.0f, 7}}}, 1, true},
        {"no keys", Interpolation::Linear, {}, 1, true},
    };
    // Copies the float's bytes into an integer. Comparing floats with == would take 0.0 and -0.0
    // as equal and a NaN as different from itself.
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Curve curve;
        curve.keys = k.keys;
        curve.interpolation = k.interp;
        // Length and loop are fixed when the curve is compiled, while the plain curve takes them
        // with every sample; both must get the same values.
        const CompiledCurve compiled(curve, k.length, k.loop);
        // Before the first key, on and between keys, past the last.
        std::vector<float> times;
        // The odd step avoids landing on keys by design and runs beyond the longest clip here, 1.5
        // s; the key times are then added exactly.
        for (float t = -0.5f; t <= 1.7f; t += 0.0137f) times.push_back(t);
        for (const K& key : k.keys) times.push_back(key.t);
        times.push_back(std::numeric_limits<float>::quiet_NaN());  // stays inside the keys
        for (float at : times) {
            ASSERT_EQ(bits(compiled.Sample(at, 0)), bits(curve.Sample(at, 0, k.length, k.loop))) << at;
            ASSERT_EQ(bits(compiled.Sample(at, 1)), bits(curve.Sample(at, 1, k.length, k.loop))) << at;
            // Sampling both components at once is a separate call and has to agree with the plain
            // curve as well.
            const Vec2 a = compiled.Sample2(at), b = curve.Sample2(at, k.length, k.loop);
            ASSERT_EQ(bits(a.x), bits(b.x)) << at;
            ASSERT_EQ(bits(a.y), bits(b.y)) << at;
        }
    }
}

TEST_F(AnimatorTest, FiguresSharingAControllerKeepTheirOwnParametersTimesAndBones) {
    Animator* a = MakeFigure();
    // MakeFigure's members show one figure, so the arm is kept here under a name of its own.
    GameObject* armA = arm;
    auto* other = engine.CreateObject("Other");
    GameObject* armB = other->CreateChild("Body")->CreateChild("Arm");
    auto* b = other->AddComponent<Animator>("t_ctrl");
    // Plays the same blend with nothing to pose. It must neither fail nor disturb the figures that
    // share the controller with it.
    auto* bare = engine.CreateObject("Bare");  // no bones at all
    bare->AddComponent<Animator>("t_ctrl")->Play("Pull");
    a->Play("Pull");
    b->Play("Pull");
    struct Case {
        float forceA, forceB, rotA, rotB;
    };
    // Weights are kept per figure: the same state at other values must not reuse them.
    for (Case c : {Case{0.25f, 1, 10, 100}, Case{0.25f, 0.25f, 10, 10}, Case{0, 0.5f, -20, 40}}) {
        a->SetFloat("lerpForce", c.forceA);
        b->SetFloat("lerpForce", c.forceB);
        engine.RunFrames(1);
        EXPECT_NEAR(armA->transform().localRotation, c.rotA, 1e-3f) << c.forceA << " / " << c.forceB;
        EXPECT_NEAR(armB->transform().localRotation, c.rotB, 1e-3f) << c.forceA << " / " << c.forceB;
    }

    a->Play("Run");
    b->Play("Run");
    // Set before the next frame, since "Run" falls back to "Idle" as soon as a frame finds Speed
    // below 0.1. In 0.1 s the clip then moves by 0.2 s for A and 0.05 s for B, which is 0.4 and
    // 0.1 of its 0.5 s.
    a->SetFloat("Speed", 2);
    b->SetFloat("Speed", 0.5f);
    engine.RunFrames(10);
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.4f, 1e-4f);
    EXPECT_NEAR(b->CurrentNormalizedTime(), 0.1f, 1e-4f);
    // One controller object serves both, so time, parameters and weights must live in the
    // animators.
    EXPECT_EQ(a->controller(), b->controller());
}

TEST_F(AnimatorTest, ARegisteredClipOrControllerReachesFiguresThatStartAfterIt) {
    // Builds a clip that holds the arm at one angle, so the angle read from a bone tells which
    // registration it came from.
    auto clip = [](float rot) {
        return R"({"length": 1, "loop": true, "tracks": [{"path": "Body/Arm", "rot": [[0, )" +
               std::to_string(rot) + "]]}]}";
    };
    ASSERT_TRUE(Animations::RegisterClipJson("t_swap", clip(10)));
    ASSERT_TRUE(Animations::RegisterControllerJson("t_swap_ctrl",
                                                   R"({"states": [{"name": "A", "clip": "t_swap"}]})"));
    MakeFigure("t_swap_ctrl");
    GameObject* first = arm;
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(first->transform().localRotation, 10);

    // Replaces the clip but not the controller that names it. Whatever the library has prepared
    // for t_swap_ctrl must notice this and not hand the old clip to a new figure.
    ASSERT_TRUE(Animations::RegisterClipJson("t_swap", clip(20)));
    MakeFigure("t_swap_ctrl");
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(arm->transform().localRotation, 20) << "a new figure plays the new clip";
    EXPECT_FLOAT_EQ(first->transform().localRotation, 10) << "one already playing keeps what it started with";

    // Neither text gives a defaultState, and the first state in the list is entered; putting "B"
    // in front therefore changes where a new figure starts.
    ASSERT_TRUE(Animations::RegisterControllerJson(
        "t_swap_ctrl", R"({"states": [{"name": "B", "clip": "t_down"}, {"name": "A", "clip": "t_swap"}]})"));
    Animator* third = MakeFigure("t_swap_ctrl");
    engine.RunFrames(1);
    EXPECT_EQ(third->CurrentStateName(), "B");
    EXPECT_FLOAT_EQ(ArmRot(), -20);

    // Clearing drops the registered data too, so both are registered again before a figure asks
    // for them.
    Animations::ClearCache();
    ASSERT_TRUE(Animations::RegisterClipJson("t_swap", clip(30)));
    ASSERT_TRUE(Animations::RegisterControllerJson("t_swap_ctrl",
                                                   R"({"states": [{"name": "A", "clip": "t_swap"}]})"));
    MakeFigure("t_swap_ctrl");
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(ArmRot(), 30) << "after the cache is cleared";
}

TEST_F(AnimatorTest, SwitchingControllerPlaysTheNewControllersBlend) {
    // Its blend is state 2 as in t_ctrl, over the same parameter at the same value, with the
    // children the other way round.
    ASSERT_TRUE(Animations::RegisterControllerJson("t_ctrl_flipped", R"({
        "parameters": [{"name": "lerpForce", "type": "float"}],
        "defaultState": "Pull",
        "states": [{"name": "Idle", "clip": "t_down"}, {"name": "Up", "clip": "t_up"},
                   {"name": "Pull", "blend": {"param": "lerpForce", "children": [
                        {"clip": "t_up", "threshold": 0}, {"clip": "t_down", "threshold": 1}]}}]})"));
    Animator* a = MakeFigure();
    a->Play("Pull");
    // lerpForce is 0, where t_ctrl plays t_down alone and the flipped controller t_up alone.
    // Weights remembered by state number and parameter value would still look valid after the
    // switch and leave the arm at -20 instead of 100.
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(ArmRot(), -20);
    a->SetController("t_ctrl_flipped");
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Pull");
    EXPECT_FLOAT_EQ(ArmRot(), 100);
}

TEST_F(AnimatorTest, ReenteringAStateStartsItOverAndStalledOrReversedTimeStaysPut) {
    Animator* a = MakeFigure();
    a->Play("Shot");
    engine.RunFrames(30);
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin"}));
    // Play on the state already running is no empty call: time goes back to 0 and the event there
    // is due again. After one frame 0.01 s of 0.5 s has passed, hence 0.02.
    a->Play("Shot");
    engine.RunFrames(1);
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"Begin", "Begin"})) << "its first instant again";
    EXPECT_NEAR(a->CurrentNormalizedTime(), 0.02f, 1e-4f);

    struct Case {
        float speed;
        float startTime;
        float expectedTime;
    };
    // Stalled time stays where it is; time run backwards stops at the state's start.
    for (Case c : {Case{0, 0.5f, 0.5f}, Case{-1, 0.5f, 0.0f}, Case{-3, 0.1f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        a->Play("Swing", c.startTime);
        a->speed = c.speed;
        // Cleared after Play and before the frames, so a call found later was made by this case.
        sink->calls.clear();
        engine.RunFrames(60);
        EXPECT_NEAR(a->CurrentNormalizedTime(), c.expectedTime, 1e-4f);
        EXPECT_TRUE(sink->calls.empty()) << "no events while time stands or runs back";
        // t_swing: the arm is at 90 half-way and 0 at the start.
        EXPECT_NEAR(ArmRot(), c.expectedTime == 0.5f ? 90.0f : 0.0f, 1e-3f);
        // A stalled frame has a time step of 0; nothing in the pose may turn into NaN or infinity
        // because of it.
        EXPECT_TRUE(std::isfinite(body->transform().localPosition.y));
    }
}

// Figures on one controller: "Lone" plays a clip alone, "Twice" blends that clip with itself half
// and half, which the accumulators average back to the same bits. Every bone must match to the bit
// frame by frame, whatever the time does.
TEST_F(AnimatorTest, StraightPosesMatchTheBlendAccumulatorsBitForBitWhateverTheTimeDoes) {
    // The arm goes from -170 to 170, so its angles cross the border at 180. Leg's curves have one
    // key each, Hand steps, and "Body/Missing" names a bone no figure here has. The first two
    // tracks are picked by index further down, so their order must stay.
    ASSERT_TRUE(Animations::RegisterClipJson("t_wave", R"({
        "length": 1, "loop": true, "interpolation": "smooth",
        "tracks": [{"path": "Body/Arm", "rot": [[0, -170], [0.2, 170], [0.45, 10], [0.7, -60], [1, -170]]},
                   {"path": "Body", "pos": [[0, 0, 0], [0.3, 0.2, -0.1], [0.6, -0.1, 0.3], [1, 0, 0]],
                    "scale": [[0, 1, 1], [0.5, 1.3, 0.8], [1, 1, 1]]},
                   {"path": "Body/Arm/Hand", "interpolation": "step", "rot": [[0, 5], [0.5, -5]]},
                   {"path": "Body/Leg", "rot": [[0, 12.5]], "pos": [[0, 0.25, -0.5]], "scale": [[0, 2, 0.5]]},
                   {"path": "Body/Missing", "rot": [[0, 1], [1, 2]]}]})"));
    // Its length differs from t_wave's, and it moves Tail, which t_wave lacks, while t_wave has
    // bones this clip lacks. The blend must deal with bones known to one side alone.
    ASSERT_TRUE(Animations::RegisterClipJson("t_sway", R"({
        "length": 0.7, "loop": true, "interpolation": "smooth",
        "tracks": [{"path": "Body/Arm", "rot": [[0, 100], [0.35, -100], [0.7, 100]]},
                   {"path": "Body/Leg", "rot": [[0, -3]]},
                   {"path": "Body/Tail", "pos": [[0, 0, 0], [0.35, 1, 1], [0.7, 0, 0]]}]})"));
    // Two clips blended: by the walk over both clips' bones ("Mix2"), and by the accumulators,
    // which a third child at no weight sends them to ("Mix3").
    ASSERT_TRUE(Animations::RegisterControllerJson("t_wave_ctrl", R"({
        "parameters": [{"name": "mix", "type": "float", "default": 0.5},
                       {"name": "mix2", "type": "float", "default": 0.3}],
        "states": [{"name": "Lone", "clip": "t_wave"},
                   {"name": "Twice", "blend": {"param": "mix", "children": [
                        {"clip": "t_wave", "threshold": 0}, {"clip": "t_wave", "threshold": 1}]}},
                   {"name": "Mix2", "blend": {"param": "mix2", "children": [
                        {"clip": "t_wave", "threshold": 0}, {"clip": "t_sway", "threshold": 1}]}},
                   {"name": "Mix3", "blend": {"param": "mix2", "children": [
                        {"clip": "t_wave", "threshold": 0}, {"clip": "t_sway", "threshold": 1},
                        {"clip": "t_wave", "threshold": 2}]}}]})"));
    struct Fig {
        const char* state;
        Animator* animator;
        std::vector<Transform*> bones;
    };
    // Builds one figure in the given state. The rest pose has offsets, a mirrored scale and a -0.0
    // on purpose, as a shortcut that treats the rest as zero or loses a sign would show in the
    // bits. Bones are listed as Body, Arm, Hand, Leg, Tail, and the checks use these indices.
    auto make = [&](const char* state) {
        auto* root = engine.CreateObject(state);
        auto* b = root->CreateChild("Body");
        b->transform().localPosition = {0.5f, 2, 0.25f};
        b->transform().localScale = {-1, 1.5f, 1};
        auto* armBone = b->CreateChild("Arm");
        auto* hand = armBone->CreateChild("Hand");
        auto* leg = b->CreateChild("Leg");
        leg->transform().localPosition = {-0.0f, 0.1f, 0};
        auto* tail = b->CreateChild("Tail");
        auto* a = root->AddComponent<Animator>("t_wave_ctrl");
        a->Play(state);
        return Fig{state,
                   a,
                   {&b->transform(), &armBone->transform(), &hand->transform(), &leg->transform(),
                    &tail->transform()}};
    };
    Fig lone = make("Lone"), twice = make("Twice"), mix2 = make("Mix2"), mix3 = make("Mix3");
    // The left one of each pair takes the short way to its pose and the right one the
    // accumulators.
    const std::pair<Fig*, Fig*> pairs[] = {{&lone, &twice}, {&mix2, &mix3}};
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    struct Step {
        const char* what;
        float speed;
        float jumpTo;  // < 0: no jump
        int frames;
    };
    // Forward, skipping keys, jumping back, standing, running backwards to the start, and past a loop.
    const Step steps[] = {{"forward", 1, -1, 130},
                          {"fast, keys skipped", 37, -1, 20},
                          {"jump back", 1, 0.05f, 30},
                          {"onto a key", 0, 0.45f, 3},
                          {"jump forward", 1, 3.69f, 40},
                          {"backwards", -2, -1, 80},
                          {"again from the start", 1, 0, 150}};
    // And both follow the clip's own curves at the state's time (read back as a float: near).
    const auto clip = Animations::Clip("t_wave");
    ASSERT_TRUE(clip);
    // Turns the normalized time back into clip seconds, wraps it into the clip and samples the
    // plain curve, so the poses are also checked against something other than each other.
    auto clipAt = [&](const Curve& curve, int c) {
        const float at = clip->LocalTime(lone.animator->CurrentNormalizedTime() * clip->length);
        return curve.Sample(at, c, clip->length, clip->loop);
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // All four get the same speed and jump before the next frame, otherwise the figures of a
        // pair would run at different times.
        for (Fig* f : {&lone, &twice, &mix2, &mix3}) {
            f->animator->speed = step.speed;
            if (step.jumpTo >= 0) f->animator->Play(f->state, step.jumpTo);
        }
        for (int i = 0; i < step.frames; ++i) {
            engine.RunFrames(1);
            for (auto [one, other] : pairs)
                for (size_t b = 0; b < one->bones.size(); ++b) {
                    const Transform &x = *one->bones[b], &y = *other->bones[b];
                    ASSERT_EQ(bits(x.localRotation), bits(y.localRotation))
                        << one->state << " bone " << b << " frame " << i;
                    // Reads x, y and z through a pointer to the first, which relies on the three
                    // floats lying side by side.
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(bits((&x.localPosition.x)[c]), bits((&y.localPosition.x)[c]))
                            << one->state << " bone " << b;
                        ASSERT_EQ(bits((&x.localScale.x)[c]), bits((&y.localScale.x)[c]))
                            << one->state << " bone " << b;
                    }
                }
            // Wrapped, because -170 and 190 are the same direction though they differ by 360.
            ASSERT_NEAR(WrapAngle(lone.bones[1]->localRotation - clipAt(clip->tracks[0].rotation, 0)), 0,
                        1e-3f);
            // Takes off the rest height of 2 that the figures are built with, which leaves the
            // track's own offset.
            ASSERT_NEAR(lone.bones[0]->localPosition.y - 2, clipAt(clip->tracks[1].position, 1), 1e-4f);
        }
    }
    EXPECT_NEAR(lone.bones[3]->localRotation, 12.5f, 1e-6f);
    EXPECT_NEAR(lone.bones[3]->localPosition.x, 0.25f, 1e-6f) << "an offset from the rest pose";
    EXPECT_NEAR(lone.bones[3]->localScale.y, 0.5f, 1e-6f);
    EXPECT_NE(mix2.bones[4]->localPosition.y, 0) << "a bone of one child moves at that child's weight";
}

TEST_F(AnimatorTest, BonesWrittenByCodeBetweenFramesAreRePosedAndARebuiltBoneIsFound) {
    Animator* a = MakeFigure();
    a->Play("Swing");  // the arm swings, the body bobs
    engine.RunFrames(10);
    const float armAt = ArmRot(), bodyY = body->transform().localPosition.y;
    // Standing time is the case where skipping the write would be tempting, since the sampled pose
    // does not change.
    a->speed = 0;  // the same pose every frame from here
    engine.RunFrames(1);
    EXPECT_EQ(ArmRot(), armAt);
    arm->transform().localRotation = 77;
    body->transform().localPosition.y = -4;
    engine.RunFrames(1);
    EXPECT_EQ(ArmRot(), armAt) << "a clip poses its bones every frame, even an unchanged pose";
    EXPECT_EQ(body->transform().localPosition.y, bodyY);

    a->Play("Idle");  // t_down: one key, the arm at -20
    engine.RunFrames(1);
    arm->transform().localRotation = 33;
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(ArmRot(), -20) << "a constant curve is written again too";

    // The animator has looked this bone up before. The pointer in arm is not used again until the
    // new bone is assigned to it.
    Destroy(arm);
    engine.RunFrames(1);  // gone at the end of the frame
    // A new bone of the same name starts at rotation 0, so the -20 read below proves that the
    // animator found it by its path.
    arm = body->CreateChild("Arm");
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(ArmRot(), -20) << "a bone that died is looked up again";
}

TEST_F(AnimatorTest, SettledTransitionsWakeForAChangedParameterAnExitTimeOrAReturn) {
    // "Run" has no transition of its own and "Wait" none but through "Any", so each state below is
    // left for exactly one reason. "Shot" is left half-way through its 0.5 s clip, at 0.25 s.
    ASSERT_TRUE(Animations::RegisterControllerJson("t_settle", R"({
        "parameters": [{"name": "Speed", "type": "float"}, {"name": "Hit", "type": "trigger"}],
        "defaultState": "Idle",
        "states": [{"name": "Idle", "clip": "t_down"}, {"name": "Run", "clip": "t_run"},
                   {"name": "Wait", "clip": "t_swing"}, {"name": "Shot", "clip": "t_up"}],
        "transitions": [
            {"from": "Idle", "to": "Run", "conditions": [{"param": "Speed", "op": "Greater", "value": 0.5}]},
            {"from": "Any", "to": "Shot", "conditions": [{"param": "Hit"}]},
            {"from": "Shot", "to": "Wait", "exitTime": 0.5}]})"));
    Animator* a = MakeFigure("t_settle");
    // Setting a parameter to the value it has must not trigger a transition, nor may it hide the
    // real change that follows.
    for (int i = 0; i < 5; ++i) {
        a->SetFloat("Speed", 0.25f);  // written every frame, never changed
        engine.RunFrames(1);
    }
    EXPECT_EQ(a->CurrentStateName(), "Idle");
    a->SetFloat("Speed", 0.75f);
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Run") << "a changed parameter is seen the next frame";

    // No parameter changes between this call and the frame. Entering a state must by itself cause
    // its conditions to be looked at, or the figure would be stuck in "Idle" with Speed at 0.75.
    a->Play("Idle");  // back with a value that holds: Idle leaves again at once
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Run");

    a->SetFloat("Speed", 0);
    a->SetTrigger("Hit");
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Shot");
    EXPECT_FALSE(a->GetBool("Hit"));
    // 0.2 s in, short of the exit at 0.25 s; ten more frames pass it.
    engine.RunFrames(20);
    EXPECT_EQ(a->CurrentStateName(), "Shot") << "the trigger was used up";
    engine.RunFrames(10);
    EXPECT_EQ(a->CurrentStateName(), "Wait") << "an exit time is reached with no parameter changing";
    // The trigger changed twice but ends up unset. Conditions are judged by the value the frame
    // finds, not by the fact that something was written.
    a->SetTrigger("Hit");
    a->ResetTrigger("Hit");
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Wait") << "set and reset before the frame: nothing to take";
    a->SetTrigger("Hit");
    engine.RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(), "Shot");
}

// The displacement is the integral of velocity over clip time. Some spans run beyond the length of
// 1: a looping clip goes on through further passes, and a one-shot clip stops adding at its end.
TEST_F(AnimatorTest, RootMotionCoversTheAreaUnderItsVelocityCurve) {
    struct Case {
        const char* name;
        const char* velocity;  // the clip's rootMotion object
        bool loop;
        double from, to;
        float dx, dy;
    };
    // Worked out as area: 2 for half a second is 1; 3 over 2.5 s is 7.5; from 0.9 to 3.1 at 1 is
    // 2.2 across three seams. The one-shot clip counts from 0.5 to its end at 1, so 0.5. The ramps
    // to 2 and 4 are triangles of 1 and 2, and the steps give 0.25 * 1 + 0.75 * 3 = 2.5.
    const Case cases[] = {
        {"constant", R"({"velocity": [[0, 2, -1], [1, 2, -1]]})", true, 0.25, 0.75, 1, -0.5f},
        {"constant, one key", R"({"velocity": [[0.5, 3, 0]]})", true, 0, 2.5, 7.5f, 0},
        {"constant, across loops", R"({"velocity": [[0, 1, 0], [1, 1, 0]]})", true, 0.9, 3.1, 2.2f, 0},
        {"constant, clamped to a one-shot clip", R"({"velocity": [[0, 1, 0], [1, 1, 0]]})", false, 0.5, 4,
         0.5f, 0},
        {"a ramp", R"({"velocity": [[0, 0, 0], [1, 2, 4]]})", true, 0, 1, 1, 2},
        {"two steps", R"({"velocity": [[0, 1, 0], [0.25, 3, 0]]})", false, 0, 1, 2.5f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string json = std::string(R"({"length": 1, "loop": )") + (k.loop ? "true" : "false") +
                                 R"(, "rootMotion": )" + k.velocity + "}";
        std::vector<std::string> problems;
        auto clip = ParseAnimationClip(json, "t_root", problems);
        ASSERT_TRUE(clip && problems.empty());
        // Set on the parsed clip so that the first velocity holds until 0.25. With a straight line
        // between the two keys the result would be 2.75, not 2.5.
        if (std::string_view(k.name) == "two steps") clip->rootVelocity.interpolation = Interpolation::Step;
        const Vec2 d = clip->RootMotion(k.from, k.to);
        EXPECT_NEAR(d.x, k.dx, 1e-4f);
        EXPECT_NEAR(d.y, k.dy, 1e-4f);
    }
}

// ---------------------------------------------------------------- aim

class AimTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.01}};
};

TEST_F(AimTest, BoneAxisPointsAtTheSourceBlendedByWeight) {
    auto* root = engine.CreateObject("Golem");
    auto* spine = root->CreateChild("Spine");
    spine->transform().localPosition = {0, 1, 0};
    auto* target = engine.CreateObject("Target");
    target->transform().SetPosition(Vec3{-3, 4, 0});  // from (0,1): straight up-left at 135 degrees
    // The constraint sits on the root and turns another object, the one it is given in
    // constrainedObject.
    auto* aim = root->AddComponent<AimConstraint>();
    aim->constrainedObject = spine;
    aim->SetSource(target);
    aim->weight = 1;
    engine.RunFrames(1);
    EXPECT_NEAR(spine->transform().rotation(), 135, 1e-3f);

    // Limb convention: the bone's -y axis points at the source.
    aim->aimAxis = {0, -1};
    engine.RunFrames(1);
    // For -y to point to 135 degrees the bone has to stand at 225. Both sides are wrapped, since
    // the same rotation may be read as -135.
    EXPECT_NEAR(WrapAngle(spine->transform().rotation()), WrapAngle(135 + 90), 1e-3f);

    // Half weight: half-way from the pose it had before the constraint (0), every frame alike.
    aim->aimAxis = {1, 0};
    spine->transform().localRotation = 0;
    aim->weight = 0.5f;
    // Five frames show whether the blend starts from the pose before the constraint or from its
    // own last result. Starting from the result would halve the remaining way each time and be
    // near 131 by now, not at 67.5.
    engine.RunFrames(5);
    EXPECT_NEAR(spine->transform().localRotation, 67.5f, 1e-3f) << "does not creep towards the target";

    // At no weight the bone returns to the earlier pose, although nothing else writes its rotation
    // here.
    aim->weight = 0;
    engine.RunFrames(1);
    EXPECT_NEAR(spine->transform().localRotation, 0, 1e-3f);
}

TEST_F(AimTest, WorksUnderAMirroredParent) {
    auto* root = engine.CreateObject("Enemy");
    root->transform().localScale = {-1, 1, 1};
    root->transform().localPosition = {5, 0, 0};
    auto* head = root->CreateChild("Head");
    auto* target = engine.CreateObject("Mage");
    target->transform().SetPosition(Vec3{0, 5, 0});  // up-left of the enemy, 45 degrees above its facing
    // No constrainedObject is given, so the constraint turns the object it sits on, and the
    // default weight has to be the full one.
    auto* aim = head->AddComponent<AimConstraint>();
    aim->SetSource(target);
    engine.RunFrames(1);
    // The head's +x (its facing) in world space must point at the mage.
    Vec2 facing = head->transform().WorldMatrix().ApplyVector({1, 0}).Normalized();
    // Compares directions, not angles: under the mirror a local rotation of 45 degrees points up
    // and to the left in the world, so the angle alone would mislead.
    Vec2 want = (Vec2{0, 5} - Vec2{5, 0}).Normalized();
    EXPECT_NEAR(facing.x, want.x, 1e-4f);
    EXPECT_NEAR(facing.y, want.y, 1e-4f);
}

TEST_F(AimTest, AppliesAfterTheAnimatorAndFollowsTheAnimatedPose) {
    ASSERT_TRUE(Animations::RegisterClipJson("t_aim_pose", R"({"length": 1, "loop": true,
        "tracks": [{"path": "Body/Arm", "rot": [[0, 40], [1, 40]]}]})"));
    ASSERT_TRUE(Animations::RegisterControllerJson("t_aim_ctrl",
                                                   R"({"states": [{"name": "A", "clip": "t_aim_pose"}]})"));
    auto* fig = engine.CreateObject("Fig");
    auto* arm = fig->CreateChild("Body")->CreateChild("Arm");
    fig->AddComponent<Animator>("t_aim_ctrl");
    auto* target = engine.CreateObject("T");
    target->transform().SetPosition(Vec3{10, 0, 0});  // at 0 degrees
    // Both components are on one figure and write the same bone. The animator sets the arm to 40
    // and the constraint then pulls it towards 0; in the other order the clip would overwrite the
    // aim and leave 40.
    auto* aim = fig->AddComponent<AimConstraint>();
    aim->constrainedObject = arm;
    aim->SetSource(target);
    aim->weight = 0.25f;
    // Several frames, as the animator puts the arm back to 40 in each: 40 - 0.25 * 40 = 30 must
    // come out every time, without adding up.
    engine.RunFrames(3);
    EXPECT_NEAR(arm->transform().localRotation, 30, 1e-3f) << "a quarter of the way from 40 to 0";
}

}  // namespace
