/*
 * Exercises the string-keyed event bus inside a real engine: handlers append to one shared trace,
 * events are sent by name, and the trace is compared with the expected order of calls. The fixture
 * adds one EventManager to the engine, and the static subscribe, unsubscribe and send calls reach
 * it through EventManager::instance(), so it has to exist before a test body subscribes. The last
 * two tests go one layer up, to components that turn events into actions or send events
 * themselves.
 */
#include "game/core/EventManager.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"
#include "game/core/EventWiring.h"

using namespace qm;

namespace {
// Both handlers dereference trace unchecked, so a listener must get it before any event reaches
// it; Make does that. The suffix shows which handler shape ran: "a:no" without an argument,
// "a:int:7" with one.
struct Listener : Component {
    QM_COMPONENT(Listener)
    std::vector<std::string>* trace = nullptr;
    std::string id;
    void OnNo() { trace->push_back(id + ":no"); }
    void OnParam(const EventParam& p) { trace->push_back(id + ":" + p.Describe()); }
};

class Bus : public ::testing::Test {
protected:
    Engine engine{EngineConfig{.virtualClock = true}};
    std::vector<std::string> trace;
    EventManager* bus = nullptr;
    void SetUp() override {
        bus = engine.CreateObject("bus")->AddComponent<EventManager>();
        ASSERT_EQ(EventManager::instance(), bus);
    }
    Listener* Make(std::string id) {
        auto* l = engine.CreateObject(id)->AddComponent<Listener>();
        l->trace = &trace;
        l->id = std::move(id);
        return l;
    }
};
}  // namespace

TEST_F(Bus, OneArgumentListenersRunFirstEachInSubscriptionOrder) {
    auto* a = Make("a");
    auto* b = Make("b");
    EventManager::StartListening("E", a, &Listener::OnNo);
    EventManager::StartListening("E", b, &Listener::OnParam);
    EventManager::StartListening("E", b, &Listener::OnNo);
    EventManager::StartListening("E", a, &Listener::OnParam);
    EventManager::SendEvent("E", 7);
    // Although a's OnNo subscribed first, both OnParam handlers run before it. Within each group
    // the subscription order holds: b then a, then a then b.
    EXPECT_EQ(trace, (std::vector<std::string>{"b:int:7", "a:int:7", "a:no", "b:no"}));
}

TEST_F(Bus, UnknownNameDoesNothingAndCreatesNoEntry) {
    EventManager::SendEvent("Nobody");
    // A send that looked the name up by inserting it would still do nothing visible, but would
    // leave an entry to be found here.
    EXPECT_FALSE(bus->HasEntry("Nobody"));
}

TEST_F(Bus, DoubleSubscriptionRunsTwiceAndOneStopRemovesBoth) {
    auto* a = Make("a");
    EventManager::StartListening("E", a, &Listener::OnNo);
    EventManager::StartListening("E", a, &Listener::OnNo);
    EventManager::SendEvent("E");
    EXPECT_EQ(trace.size(), 2u);
    // One stop takes away both identical subscriptions, so the next send adds nothing and the
    // trace stays at 2.
    EventManager::StopListening("E", a, &Listener::OnNo);
    EventManager::SendEvent("E");
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(Bus, ChangesDuringASendApplyFromTheNextSend) {
    auto* a = Make("a");
    auto* b = Make("b");
    auto* c = Make("c");
    // a removes b and adds c while "E" is being sent.
    EventManager::StartListening("E", ListenerKey::Tagged(a, 1), EventManager::NoParam([&] {
                                     trace.push_back("a");
                                     EventManager::StopListening("E", b, &Listener::OnNo);
                                     EventManager::StartListening("E", c, &Listener::OnNo);
                                 }),
                                 a);
    EventManager::StartListening("E", b, &Listener::OnNo);
    EventManager::SendEvent("E");
    // b still runs although it was removed a moment earlier, and c does not run yet.
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b:no"}));
    trace.clear();
    EventManager::StopListening("E", ListenerKey::Tagged(a, 1), false);
    EventManager::SendEvent("E");
    // With a's lambda gone, only c is left: the removal of b and the adding of c have both taken
    // effect.
    EXPECT_EQ(trace, (std::vector<std::string>{"c:no"}));
}

TEST_F(Bus, NestedSendsRunToCompletionInside) {
    auto* a = Make("a");
    EventManager::StartListening("Outer", ListenerKey::Tagged(a, 1), EventManager::NoParam([&] {
                                     trace.push_back("outer-begin");
                                     EventManager::SendEvent("Inner");
                                     trace.push_back("outer-end");
                                 }),
                                 a);
    EventManager::StartListening("Inner", a, &Listener::OnNo);
    EventManager::SendEvent("Outer");
    EXPECT_EQ(trace, (std::vector<std::string>{"outer-begin", "a:no", "outer-end"}));
}

TEST_F(Bus, DestroyedListenerIsSkippedAndStopWithoutBusIsHarmless) {
    auto* a = Make("a");
    EventManager::StartListening("E", a, &Listener::OnNo);
    Destroy(a->gameObject());
    // Destruction needs a frame to take effect before the event is sent.
    engine.Frame();
    EventManager::SendEvent("E");
    EXPECT_TRUE(trace.empty());
    Destroy(bus->gameObject());
    engine.Frame();
    EventManager::StopListening("E", a, &Listener::OnNo);  // no bus: nothing happens
}

TEST_F(Bus, ReceiverReactsOncePerEventAfterReEnableAndReportsEmptyPairs) {
    Log::CaptureForTests(true);
    Log::ClearCaptured();
    auto* host = engine.CreateObject("receiver");
    // Inactive while the pairs are filled, so that the receiver first becomes active with both of
    // them in place.
    host->SetActive(false);
    auto* r = host->AddComponent<EventManagerReceiver>();
    int runs = 0;
    // No event name leads to this pair. If its action ever ran, the 100 would show in the total.
    r->EventsPairs.push_back({{}, {SceneAction::Code([&] { runs += 100; })}});
    r->EventsPairs.push_back({{"Go"}, {SceneAction::Code([&] { ++runs; })}});
    host->SetActive(true);
    EXPECT_TRUE(Log::CapturedContains("EventNames is empty"));
    // Going off and on must not leave a second subscription behind, which would make runs 2.
    host->SetActive(false);
    host->SetActive(true);
    EventManager::SendEvent("Go");
    EXPECT_EQ(runs, 1);
    host->SetActive(false);
    EventManager::SendEvent("Go");
    EXPECT_EQ(runs, 1);
    Log::CaptureForTests(false);
}

TEST_F(Bus, EventsButtonAndInvokerSendTheirNamesInOrder) {
    auto* l = Make("l");
    EventManager::StartListening("First", ListenerKey::Tagged(l, 1),
                                 EventManager::NoParam([&] { trace.push_back("First"); }), l);
    EventManager::StartListening("Second", ListenerKey::Tagged(l, 2),
                                 EventManager::NoParam([&] { trace.push_back("Second"); }), l);
    GameObject* canvas = engine.CreateObject("canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Button* b = UI::MakeButton(canvas, "B", "", {100, 50});
    b->gameObject()->AddComponent<EventsButton>()->EventNames = {"First", "Second"};
    b->Press();
    EXPECT_EQ(trace, (std::vector<std::string>{"First", "Second"}));
    trace.clear();
    auto* inv = engine.CreateObject("inv")->AddComponent<EventInvoker>();
    // The reverse of the subscription order, which shows that the list alone decides the sequence.
    inv->EventNames = {"Second", "First"};
    EXPECT_TRUE(inv->CallMethod("InvokeEvents"));
    EXPECT_EQ(trace, (std::vector<std::string>{"Second", "First"}));
}
