/*
 * Checks tweens, sequences and virtual delays by stepping an engine whose virtual clock advances
 * 0.01 s per frame, so a frame count converts directly into tween time. Tests start a tween, run
 * some frames to land inside a delay, pass or interval, compare the value there, then run past the
 * end and check the resting state. Tweens write either to an object's transform or, through getter
 * and setter lambdas, to plain floats. Handles stay usable after a tween ends, which is how the
 * tests see that it is gone.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/TransformTweens.h"

using namespace qm;

namespace {

class TweenTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.01}};
    float value = 0;
    // Tweens the fixture's own float, with no object as target. Tests that need it tied to an
    // object or a group add SetTarget or SetId themselves.
    Tween FloatTo(float to, float duration) {
        return DOValue<float>([this] { return value; }, [this](float v) { value = v; }, to, duration);
    }
};

TEST_F(TweenTest, EveryEaseLandsExactlyOnItsTarget) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(EaseName(e));
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
        EXPECT_EQ(EaseFromName(EaseName(e)), e);
        auto* go = engine.CreateObject("mover");
        go->transform().SetPosition(Vec3{0.3f, -1.7f, 0});
        // Durations that are not a whole number of frames make the last step overshoot.
        Tween t = DOMove(go->transform(), {7.123f, 2.5f, 0}, 0.337f).SetEase(e);
        // 0.337 s is 33.7 frames: at 0.33 s the tween is still running, and frame 34 reaches 0.34
        // s, 0.003 s too far. The exact comparisons below hold only if that last step is clamped
        // to the target.
        engine.RunFrames(33);
        EXPECT_TRUE(t.IsActive());
        engine.RunFrames(1);
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(go->transform().position().x, 7.123f);
        EXPECT_EQ(go->transform().position().y, 2.5f);
        Destroy(go);
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCurvesHaveTheirShape) {
    FloatTo(1.0f, 1.0f);
    // Half of the one-second run: 1 - (1 - 0.5)^2 = 0.75, where a linear ease would give 0.5.
    engine.RunFrames(50);
    EXPECT_NEAR(value, 0.75f, 1e-3f) << "out-quad at half time is 3/4";
    // In-bounce is out-bounce mirrored, In(t) = 1 - Out(1 - t). At t = 0.5 both sides use the same
    // argument, so the two curves can be compared directly.
    EXPECT_NEAR(EaseValue(Ease::InBounce, 0.5f), 1.0f - EaseValue(Ease::OutBounce, 0.5f), 1e-5f);
    EXPECT_NEAR(EaseValue(Ease::InOutSine, 0.5f), 0.5f, 1e-5f);
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.0f) << "in-back pulls back first";
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.0f) << "out-back overshoots";
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
    value = 0;
    int started = 0;
    FloatTo(10, 0.5f).SetEase(Ease::Linear).SetDelay(0.3f).OnStart([&] { ++started; });
    // 0.2 s of the 0.3 s delay, so neither the setter nor OnStart may have run.
    engine.RunFrames(20);
    EXPECT_EQ(value, 0) << "nothing moves during the delay";
    EXPECT_EQ(started, 0);
    value = 5;             // changed while waiting: the tween starts from here
    engine.RunFrames(15);  // 0.35 s: 0.05 s into the tween
    EXPECT_EQ(started, 1);
    // A tenth of the way from 5 to 10 is 5.5. Had the start value been read when the tween was
    // created, the result would be 1.
    EXPECT_NEAR(value, 5 + 5 * (0.05f / 0.5f), 1e-3f);
    engine.RunFrames(60);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(started, 1);
}

// One loop setup and the value it must rest on. Restart ends at the target; Yoyo ends there after
// an odd number of passes and back at the start after an even number.
struct LoopCase {
    int loops;
    LoopType type;
    float endValue;
};

TEST_F(TweenTest, LoopsRunTheirPassesAndEndWhereTheLastPassEnds) {
    const LoopCase cases[] = {
        {1, LoopType::Restart, 1}, {3, LoopType::Restart, 1}, {2, LoopType::Yoyo, 0}, {3, LoopType::Yoyo, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loops << (c.type == LoopType::Yoyo ? " yoyo" : " restart"));
        value = 0;
        int steps = 0, completes = 0;
        std::vector<float> samples;
        Tween t = FloatTo(1, 0.2f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completes; })
                      .OnUpdate([&] { samples.push_back(value); });
        // Each pass lasts 0.2 s, so this is 0.1 s into pass two: Restart is rising through 0.5 and
        // Yoyo falling through it. The single-pass case is already over, hence the check on loops
        // below.
        engine.RunFrames(30);  // 0.3 s: in the second pass when there is one
        if (c.loops > 1) {
            EXPECT_EQ(steps, 1);
            EXPECT_NEAR(value, 0.5f, 1e-3f) << "half way through the second pass, either way";
            if (c.type == LoopType::Yoyo) {
                // The value alone cannot tell the directions apart, so it is compared with the
                // sample two updates earlier: about 0.5 now against 0.6 then.
                EXPECT_LT(samples.back(), samples[samples.size() - 3]) << "going back";
            }
        }
        engine.RunFrames(100);
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(value, c.endValue);
        // The final pass counts as a step too, so three loops give three step callbacks but a
        // single completion.
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(completes, 1);
    }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    int completes = 0, steps = 0;
    Tween t =
        FloatTo(1, 0.1f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completes; }).OnStepComplete([&] {
            ++steps;
        });
    engine.RunSeconds(2.0);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(completes, 0);
    // 2 s holds twenty passes of 0.1 s. Asking for 19 leaves room for rounding of the summed frame
    // times at the last boundary.
    EXPECT_GE(steps, 19);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completes, 0) << "a plain kill never completes";
}

TEST_F(TweenTest, RealTimeTweensRunWhileTheEngineIsPausedAndOthersWait) {
    float real = 0, scaled = 0;
    DOValue<float>([&] { return real; }, [&](float v) { real = v; }, 1, 0.5f).SetUpdate(true);
    DOValue<float>([&] { return scaled; }, [&](float v) { scaled = v; }, 1, 0.5f);
    engine.SetTimeScale(0);
    // Longer than the 0.5 s duration, so the real-time tween finishes while the scaled one has not
    // moved at all.
    engine.RunSeconds(0.6);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);
    engine.SetTimeScale(2);
    // 0.3 s at double speed is 0.6 s of scaled time, enough for the whole 0.5 s tween. At normal
    // speed it would still be running.
    engine.RunSeconds(0.3);
    EXPECT_EQ(scaled, 1) << "twice as fast once the clock runs again";
}

TEST_F(TweenTest, OwnTimeScaleAndSpeedBasedDurations) {
    auto* go = engine.CreateObject("g");
    Tween slow = DOMoveX(go->transform(), 1, 0.5f).SetEase(Ease::Linear).SetTimeScale(0.5f);
    // At its own scale of 0.5 the tween has used 0.25 s of its 0.5 s, so x is half way and the
    // tween is still active.
    engine.RunSeconds(0.5);
    EXPECT_NEAR(go->transform().position().x, 0.5f, 1e-3f);
    EXPECT_TRUE(slow.IsActive());
    slow.Kill();

    go->transform().localRotation = 0;
    // 90 degrees at 180 degrees per second: half a second.
    Tween spin = DOLocalRotate(go->transform(), 90, 180).SetSpeedBased().SetEase(Ease::Linear);
    engine.RunSeconds(0.25);
    // 0.25 s at 180 degrees per second is 45 degrees. One frame turns 1.8 degrees, so the
    // tolerance does not hide a frame too many or too few.
    EXPECT_NEAR(go->transform().localRotation, 45, 0.5f);
    engine.RunSeconds(0.3);
    EXPECT_EQ(go->transform().localRotation, 90);
    EXPECT_FALSE(spin.IsActive());
}

TEST_F(TweenTest, CompletionCallbackRunsOnceAndKillWithCompleteJumpsToTheEnd) {
    int done = 0;
    Tween t = FloatTo(4, 1).OnComplete([&] { ++done; });
    engine.RunFrames(10);
    // Only 0.1 s of the 1 s has run. Passing true writes the end value and fires OnComplete at
    // once, without waiting for a frame.
    t.Kill(true);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(done, 1);
    // The tween is already finished, so completing it again in either way, or running on past its
    // duration, must leave the count at 1.
    t.Kill(true);
    t.Complete();
    engine.RunFrames(200);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t.IsActive());
    // Calls on a dead handle are harmless no-ops.
    t.SetEase(Ease::InBounce).SetLoops(3).Pause();
    EXPECT_FALSE(t.IsPlaying());
    // A default-constructed handle has no tween behind it, unlike t, whose tween has ended.
    Tween none;
    none.Kill();
    EXPECT_FALSE(none.IsActive());
}

TEST_F(TweenTest, DestroyingTheTargetKillsItsTweensSilently) {
    auto* go = engine.CreateObject("doomed");
    int completes = 0, updates = 0;
    // The move belongs to the object through its transform. The float tween below writes to the
    // fixture, so it needs SetTarget to share the object's fate.
    Tween move = DOMove(go->transform(), {5, 5, 0}, 1).OnComplete([&] { ++completes; });
    Tween bound = FloatTo(9, 1).SetTarget(go).OnUpdate([&] { ++updates; });
    engine.RunFrames(5);
    int updatesBefore = updates;
    Destroy(go);
    engine.RunFrames(1);  // destroyed at the end of this frame
    engine.RunFrames(200);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(bound.IsActive());
    EXPECT_EQ(completes, 0);
    // The object lives until the end of the frame that destroys it, so one more update may still
    // arrive, but no more than one.
    EXPECT_LE(updates, updatesBefore + 1);
    // The ended tweens must also leave the system's count, not merely report inactive through
    // their handles.
    EXPECT_EQ(engine.System<TweenSystem>().ActiveCount(), 0);
}

TEST_F(TweenTest, PerTargetAndPerIdKillPauseAndPlay) {
    auto* a = engine.CreateObject("a");
    auto* b = engine.CreateObject("b");
    Tween a1 = DOMoveX(a->transform(), 10, 1).SetEase(Ease::Linear);
    Tween a2 = DOScale(a->transform(), 2.0f, 1);
    Tween b1 = DOMoveX(b->transform(), 10, 1).SetEase(Ease::Linear);
    // Has an id but no target, so the kill by object further down counts 2 and leaves this one for
    // the kill by id.
    FloatTo(1, 1).SetId("fade");
    engine.RunFrames(10);

    EXPECT_EQ(Tweens::Pause(b), 1);
    EXPECT_FALSE(b1.IsPlaying());
    float bx = b->transform().position().x;
    engine.RunFrames(10);
    EXPECT_EQ(b->transform().position().x, bx) << "paused";
    EXPECT_TRUE(Tweens::IsTweening(a));
    // A paused tween does not count as tweening, although b1 remains active and can be resumed.
    EXPECT_FALSE(Tweens::IsTweening(b));

    EXPECT_EQ(Tweens::Kill(a), 2);
    EXPECT_FALSE(a1.IsActive());
    EXPECT_FALSE(a2.IsActive());
    EXPECT_TRUE(b1.IsActive()) << "other targets keep theirs";

    EXPECT_EQ(Tweens::Play(b), 1);
    engine.RunFrames(10);
    EXPECT_GT(b->transform().position().x, bx);

    // 0.3 s into its 1 s, the kill with completion still leaves the end value. The second call
    // returns 0 because nothing with that id is left.
    EXPECT_EQ(Tweens::Kill("fade", true), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Tweens::Kill("fade"), 0);
}

TEST_F(TweenTest, TransformTweensMoveOnlyWhatTheyTween) {
    auto* parent = engine.CreateObject("p");
    // The offset parent separates local from world x: the child starts at local 1, world 11. Local
    // and world tweens on different axes then run together, and none may overwrite what another
    // one writes.
    parent->transform().localPosition = {10, 0, 0};
    auto* child = parent->CreateChild("c");
    child->transform().localPosition = {1, 2, 3};
    DOLocalMoveX(child->transform(), 4, 0.2f);
    DOMoveY(child->transform(), -5, 0.2f);
    DOScale(child->transform(), Vec3{2, 3, 1}, 0.2f);
    DORotate(child->transform(), 350, 0.2f);  // the short way: -10 degrees
    engine.RunFrames(5);
    float midRot = child->transform().rotation();
    EXPECT_LT(WrapAngle(midRot), 0.0f);
    EXPECT_GT(WrapAngle(midRot), -10.0f);
    engine.RunFrames(30);
    EXPECT_EQ(child->transform().localPosition.x, 4);
    EXPECT_EQ(child->transform().position().y, -5);
    // No tween moves z, so it must keep its starting value through all the position writes.
    EXPECT_EQ(child->transform().localPosition.z, 3);
    EXPECT_EQ(child->transform().localScale, (Vec3{2, 3, 1}));
    EXPECT_NEAR(WrapAngle(child->transform().rotation()), -10.0f, 1e-4f);

    // Relative, so the vector is added to the start instead of being the destination: local y goes
    // from -5 to -4, not to 1.
    DOLocalMove(child->transform(), {0, 1, 0}, 0.1f).SetRelative();
    engine.RunFrames(20);
    EXPECT_NEAR(child->transform().localPosition.y, -4.0f, 1e-5f);
}

TEST_F(TweenTest, PathPassesThroughItsPointsAndCanFaceAlongTheWay) {
    auto* go = engine.CreateObject("p");
    // The path is given without its start, which is the object's own position at the origin. The
    // second list includes that point because the curve function needs the full set; its parameter
    // 0.5 falls on the middle of three points.
    std::vector<Vec3> pts{{2, 2, 0}, {4, 0, 0}};
    std::vector<Vec3> all{{0, 0, 0}, {2, 2, 0}, {4, 0, 0}};
    EXPECT_EQ(CatmullRomPoint(all, 0.5f).x, 2.0f);
    EXPECT_EQ(CatmullRomPoint(all, 0.5f).y, 2.0f);
    float maxY = -1, rotEarly = 0, rotLate = 0;
    int frame = 0;
    Tween t = DOPath(go->transform(), pts, 1.0f, {.orientToPath = true}).SetEase(Ease::Linear).OnUpdate([&] {
        maxY = std::max(maxY, go->transform().position().y);
        // The counter goes up here, before both comparisons. Frames 10 and 90 are 0.1 s and 0.9 s,
        // one on each side of the top of the curve.
        if (++frame == 10) rotEarly = go->transform().rotation();
        if (frame == 90) rotLate = go->transform().rotation();
    });
    engine.RunFrames(50);
    // Constant speed along a symmetric curve: half time is the middle point.
    EXPECT_NEAR(go->transform().position().x, 2.0f, 0.05f);
    EXPECT_NEAR(go->transform().position().y, 2.0f, 0.05f);
    engine.RunFrames(60);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(go->transform().position().x, 4.0f);
    EXPECT_NEAR(go->transform().position().y, 0.0f, 1e-5f);
    // The highest point is the middle waypoint itself, so the curve neither misses it nor bulges
    // noticeably above it.
    EXPECT_NEAR(maxY, 2.0f, 0.02f);
    EXPECT_GT(WrapAngle(rotEarly), 20.0f) << "climbing";
    EXPECT_LT(WrapAngle(rotLate), -20.0f) << "descending";
}

TEST_F(TweenTest, SequencesPlaceTweensAndCallbacksOnOneTimeline) {
    auto* go = engine.CreateObject("s");
    std::vector<std::string> log;
    float other = 0;
    Sequence s = Sequence::Create();
    // Timeline: x moves from 0 to 0.2 s with the joined float alongside from 0 to 0.1 s, the
    // callback sits at 0.2 s, the interval lasts until 0.3 s, and y moves until 0.5 s. Join adds
    // no length because its tween is shorter than the one it accompanies.
    s.Append(DOMoveX(go->transform(), 1, 0.2f).SetEase(Ease::Linear))
        .Join(DOValue<float>([&] { return other; }, [&](float v) { other = v; }, 3, 0.1f))
        .AppendCallback([&] { log.push_back("mid@" + std::to_string(go->transform().position().x)); })
        .AppendInterval(0.1f)
        .Append(DOMoveY(go->transform(), 2, 0.2f));
    s.OnComplete([&] { log.push_back("done"); });
    EXPECT_EQ(s.Duration(), 0.5f);
    engine.RunFrames(11);  // 0.11 s
    EXPECT_EQ(other, 3) << "the joined tween ran alongside";
    // 0.11 s of 0.2 s is 0.55, linear. The joined tween, over since 0.1 s, already holds its end
    // value.
    EXPECT_NEAR(go->transform().position().x, 0.55f, 1e-3f);
    EXPECT_EQ(go->transform().position().y, 0);
    engine.RunFrames(14);  // 0.25 s: in the interval
    ASSERT_EQ(log.size(), 1u);
    // The move is brought to its exact end before the callback placed after it runs, so the log
    // shows 1 and not a value from mid-frame.
    EXPECT_EQ(log[0], "mid@1.000000");
    EXPECT_EQ(go->transform().position().y, 0);
    engine.RunFrames(30);
    EXPECT_EQ(go->transform().position().y, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"mid@1.000000", "done"}));
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(engine.System<TweenSystem>().ActiveCount(), 0);
}

TEST_F(TweenTest, SequenceLoopsReplayMembersAndCallbacks) {
    int calls = 0;
    Sequence s = Sequence::Create();
    s.Append(FloatTo(1, 0.1f).SetEase(Ease::Linear)).AppendCallback([&] { ++calls; });
    s.SetLoops(3);
    // 0.15 s is one full pass and half of the second. If the second pass began from where the
    // first ended, the value would stay at 1 instead of reading 0.5.
    engine.RunFrames(15);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(value, 0.5f, 1e-3f) << "second pass from the start value";
    engine.RunFrames(100);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(value, 1);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    auto* go = engine.CreateObject("c");
    Tween second;
    DOMoveX(go->transform(), 1, 0.1f).OnComplete([&] {
        // Killing by object while its own tween is completing must not disturb the running update,
        // and must not take along the tween started on the next line.
        Tweens::Kill(go);  // the finishing tween is among them
        second = DOMoveX(go->transform(), -1, 0.1f);
    });
    // Declared before it is assigned so that the lambda can capture it by reference. By the first
    // update it holds the handle, and the tween ends itself from inside its own callback.
    Tween self;
    self = FloatTo(5, 1).OnUpdate([&] { self.Kill(); });
    engine.RunFrames(12);
    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(self.IsActive());
    engine.RunFrames(20);
    EXPECT_EQ(go->transform().position().x, -1);
}

TEST_F(TweenTest, VirtualDelayCallsBackOnItsClock) {
    int real = 0, scaled = 0;
    DOVirtualDelay(
        0.2f, [&] { ++real; }, true);
    DOVirtualDelay(0.2f, [&] { ++scaled; });
    engine.SetTimeScale(0);
    engine.RunSeconds(0.3);
    // The third argument puts the first delay on the real clock, so it fires at 0.2 s although the
    // time scale is 0. The other one is still waiting.
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);
}

}  // namespace
