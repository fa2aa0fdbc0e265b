#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace qm;

namespace {
struct Host : Component {
    QM_COMPONENT(Host)
    int calls = 0;
    std::vector<std::string> trace;
    bool CallMethod(std::string_view name) override {
        if (name == "Ping") {
            ++calls;
            return true;
        }
        return false;
    }
};

Routine Counter(Host* h, double wait) {
    h->trace.push_back("begin");
    co_await WaitForSeconds(wait);
    h->trace.push_back("after-wait");
    co_await NextFrame();
    h->trace.push_back("next-frame");
}

Routine Inner(Host* h) {
    h->trace.push_back("inner");
    co_await NextFrame();
    h->trace.push_back("inner-done");
}
Routine Outer(Host* h) {
    co_await Inner(h);
    h->trace.push_back("outer-done");
}

Routine Realtime(Host* h) {
    co_await WaitForSecondsRealtime(0.5);
    h->trace.push_back("real");
}

// Each kind of wait in turn, noting the frame it ended in: a routine left waiting on one kind must
// not keep that wait once it moves on to the next.
bool g_flag = false;
Routine Waits(Host* h) {
    auto note = [h](const char* what) {
        h->trace.push_back(std::string(what) + "@" + std::to_string(Engine::Current().frameCount()));
    };
    co_await WaitForSeconds(0.25);
    note("seconds");
    co_await WaitForEndOfFrame();
    note("end");
    co_await NextFrame();
    note("next");
    co_await WaitUntil([] { return g_flag; });
    note("until");
    co_await WaitForSecondsRealtime(0.15);
    note("real");
    co_await WaitForEndOfFrame();
    note("end");
}

class Routines : public ::testing::Test {
protected:
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.1}};
    Host* host = nullptr;
    void SetUp() override { host = engine.CreateObject("h")->AddComponent<Host>(); }
};
}  // namespace

TEST_F(Routines, RunToFirstWaitThenResumeOnEngineTime) {
    host->StartRoutine(Counter(host, 0.25));
    EXPECT_EQ(host->trace, (std::vector<std::string>{"begin"}));
    engine.RunFrames(2);  // t = 0.2
    EXPECT_EQ(host->trace.size(), 1u);
    engine.RunFrames(1);  // t = 0.3
    EXPECT_EQ(host->trace.back(), "after-wait");
    engine.RunFrames(1);
    EXPECT_EQ(host->trace.back(), "next-frame");
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(Routines, NestedRoutineResumesItsCaller) {
    host->StartRoutine(Outer(host));
    engine.RunFrames(2);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"inner", "inner-done", "outer-done"}));
}

TEST_F(Routines, DeactivationStopsRoutinesAndInvokes) {
    host->StartRoutine(Counter(host, 0.05));
    host->Invoke("Ping", 0.05f);
    EXPECT_TRUE(host->IsInvoking("Ping"));
    host->gameObject()->SetActive(false);
    EXPECT_FALSE(host->IsInvoking("Ping"));
    host->gameObject()->SetActive(true);
    engine.RunFrames(5);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(host->calls, 0);
}

TEST_F(Routines, PausedEngineHoldsDelayedCallsButNotRealTime) {
    host->Invoke("Ping", 0.2f);
    host->StartRoutine(Realtime(host));
    engine.SetTimeScale(0);
    engine.RunFrames(20);
    EXPECT_EQ(host->calls, 0);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"real"}));
    engine.SetTimeScale(1);
    engine.RunFrames(3);
    EXPECT_EQ(host->calls, 1);
}

TEST_F(Routines, InvokeRepeatingAndCancel) {
    host->InvokeRepeating("Ping", 0.1f, 0.2f);
    engine.RunFrames(6);  // t = 0.6: calls at 0.1, 0.3, 0.5
    EXPECT_EQ(host->calls, 3);
    host->CancelInvoke("Ping");
    engine.RunFrames(6);
    EXPECT_EQ(host->calls, 3);
}

TEST_F(Routines, DestroyedOwnerEndsItsRoutines) {
    host->StartRoutine(Counter(host, 1.0));
    Destroy(host->gameObject());
    engine.RunFrames(20);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(Routines, EveryKindOfWaitEndsInItsOwnFrame) {
    g_flag = false;
    host->StartRoutine(Waits(host));
    engine.RunFrames(5);
    g_flag = true;
    engine.RunFrames(5);
    // 0.1 s frames: engine time passes 0.25 in frame 3; frame 5 saw the flag still down.
    EXPECT_EQ(host->trace,
              (std::vector<std::string>{"seconds@3", "end@3", "next@4", "until@6", "real@8", "end@8"}));

    // Stopped while waiting: it never runs again, even once its time has come.
    host->trace.clear();
    RoutineId id = host->StartRoutine(Counter(host, 0.3));
    engine.RunFrames(1);
    engine.StopRoutine(id);
    engine.RunFrames(10);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(engine.routineCount(), 0u);
}

namespace {
int g_asked = 0;
Routine UntilCounted(Host* h) {
    co_await WaitUntil([] { return ++g_asked >= 4; });
    h->trace.push_back("until@" + std::to_string(Engine::Current().frameCount()));
    co_await WaitForEndOfFrame();
    h->trace.push_back("end@" + std::to_string(Engine::Current().frameCount()));
}
}  // namespace

// A condition is asked once a frame, in the frame's first pass, never in the pass after drawing;
// a routine resumed in one pass keeps its new wait for the next.
TEST_F(Routines, ConditionIsAskedOnceAFrame) {
    g_asked = 0;
    host->StartRoutine(UntilCounted(host));
    for (int frame = 1; frame <= 3; ++frame) {
        engine.Frame();
        EXPECT_EQ(g_asked, frame);
    }
    engine.RunFrames(3);
    EXPECT_EQ(g_asked, 4);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"until@4", "end@4"}));
    EXPECT_EQ(engine.routineCount(), 0u);
}

namespace {
Routine Ticks(Host* h, std::string name, double every) {
    for (;;) {
        co_await WaitForSeconds(every);
        h->trace.push_back(name + "@" + std::to_string(Engine::Current().frameCount()));
    }
}
Routine Once(Host* h) {
    h->trace.push_back("once");
    co_return;
}
}  // namespace

// Routines that end (stopped while waiting, stopped when due, finished at once) are released
// while their neighbours keep their own timers, however the records move up.
TEST_F(Routines, EndedRoutinesLeaveTheOthersOnTheirTimers) {
    RoutineId a = host->StartRoutine(Ticks(host, "a", 0.2));
    RoutineId b = host->StartRoutine(Ticks(host, "b", 0.3));
    host->StartRoutine(Once(host));
    RoutineId c = host->StartRoutine(Ticks(host, "c", 0.5));
    host->StartRoutine(Ticks(host, "d", 0.4));
    EXPECT_EQ(engine.routineCount(), 4u);
    engine.RunFrames(2);    // a is due in frame 2
    engine.StopRoutine(b);  // b waits for frame 3
    engine.RunFrames(1);
    engine.StopRoutine(a);  // a is due again in frame 4
    engine.RunFrames(3);
    EXPECT_EQ(engine.routineCount(), 2u);
    engine.StopRoutine(c);
    engine.RunFrames(3);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"once", "a@2", "d@4", "c@5", "d@8"}));
    EXPECT_EQ(engine.routineCount(), 1u);
}

// Stopping one component's routines (destroying it, cancelling its calls) ends those alone, also
// after released records made the others move up, and leaves its neighbours on their timers.
TEST_F(Routines, StoppingOneOwnerLeavesTheOthersRunning) {
    Host* other = engine.CreateObject("o")->AddComponent<Host>();
    Host* third = engine.CreateObject("t")->AddComponent<Host>();
    host->StartRoutine(Once(host));  // released at once: the records behind it move up
    RoutineId gone = other->StartRoutine(Ticks(other, "x", 0.2));
    host->StartRoutine(Ticks(host, "a", 0.2));
    other->StartRoutine(Ticks(other, "y", 0.3));
    third->InvokeRepeating("Ping", 0.1f, 0.1f);
    host->InvokeRepeating("Ping", 0.1f, 0.1f);
    third->StartRoutine(Ticks(third, "t", 0.2));
    engine.RunFrames(1);
    engine.StopRoutine(gone);
    engine.RunFrames(1);  // frame 2: the stopped record is released, the rest move up
    EXPECT_TRUE(host->IsInvoking("Ping"));
    EXPECT_FALSE(other->IsInvoking());

    Destroy(other->gameObject());
    host->CancelInvoke("Ping");
    engine.RunFrames(2);
    EXPECT_FALSE(host->IsInvoking());
    EXPECT_TRUE(third->IsInvoking("Ping"));
    EXPECT_EQ(host->calls, 2);
    EXPECT_EQ(third->calls, 4);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"once", "a@2", "a@4"}));
    EXPECT_EQ(third->trace, (std::vector<std::string>{"t@2", "t@4"}));
    EXPECT_EQ(engine.routineCount(), 3u);  // a, t and third's calls
}
