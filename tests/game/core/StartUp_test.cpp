/*
 * Tests start-up and scene flow on a virtual clock of 0.02 s a frame: a holder that initialises
 * its managers once and outlives scene changes, a loader that hides each change behind a fading
 * overlay, delayed calls, and a game-wide time factor. Much of the state involved is static, so
 * the fixture resets it before each test; otherwise results could depend on the order in which
 * tests run. Scenes are registered as builder functions, and loading one by name runs its builder.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/Manager.h"
#include "game/core/ScenesLoadManager.h"
#include "game/core/ScenesLoader.h"
#include "game/core/TimeManager.h"

using namespace qm;

namespace {
// Global because the managers that write to it are created inside scene builders. It records the
// ids in the order of the Init calls.
std::vector<std::string> g_inits;

struct CountingManager : Manager {
    QM_COMPONENT(CountingManager)
    std::string id;
    void Init() override { g_inits.push_back(id); }
};

// Puts managers on the holder itself, on active children, on a grandchild and on an inactive
// child. The prefix tells the scenes apart in g_inits. "b" is created after "off", so its Init
// also shows that an inactive sibling does not end the walk.
void AddHolder(Scene& s, const std::string& prefix) {
    GameObject* h = s.CreateObject("holder");
    h->AddComponent<ManagersHolderSingleton>();
    h->AddComponent<CountingManager>()->id = prefix + "root";
    GameObject* a = h->CreateChild("a");
    a->AddComponent<CountingManager>()->id = prefix + "a";
    a->CreateChild("a1")->AddComponent<CountingManager>()->id = prefix + "a1";
    GameObject* off = h->CreateChild("off");
    off->SetActive(false);
    off->AddComponent<CountingManager>()->id = prefix + "off";
    h->CreateChild("b")->AddComponent<CountingManager>()->id = prefix + "b";
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        g_inits.clear();
        // A pointer left over from an earlier test could make this test's first holder count as a
        // second one.
        ManagersHolderSingleton::instance = nullptr;
        Tolm_ScenesLoader::Instance = nullptr;
        Tolm_ScenesLoader::countSceneMainForRateUs = 1;
        ScenesLoadManager::ResetStatics();
        TimeManager::ResetStatics();
    }
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.02}};
};
}  // namespace

TEST_F(StartUp, HolderInitialisesActiveManagersOnceInHierarchyOrderAndSurvives) {
    engine.RegisterScene("One", [](Scene& s) { AddHolder(s, "1:"); });
    engine.RegisterScene("Two", [](Scene& s) { AddHolder(s, "2:"); });
    ASSERT_TRUE(engine.LoadSceneNow("One"));
    // Depth first and parent before child: root, a, a1, then b. "off" is missing because it is
    // inactive.
    EXPECT_EQ(g_inits, (std::vector<std::string>{"1:root", "1:a", "1:a1", "1:b"}));
    ASSERT_TRUE(engine.LoadSceneNow("Two"));
    // The frame gives the surplus holder time to go before the holders are counted.
    engine.Frame();
    EXPECT_EQ(g_inits.size(), 4u) << "a second holder never initialises its managers";
    EXPECT_EQ(engine.FindObjectsOfType<ManagersHolderSingleton>().size(), 1u);
    EXPECT_EQ(ManagersHolderSingleton::instance->gameObject()->scene(), &engine.persistentScene());
}

namespace {
struct Fixture {
    // The overlay is a black image stretched over a canvas below the loader. Everything hangs
    // under the holder, so it is still there once "MainScene" has replaced "Boot".
    static void Build(Scene& s) {
        GameObject* h = s.CreateObject("holder");
        h->AddComponent<ManagersHolderSingleton>();
        h->AddComponent<EventManager>();
        h->AddComponent<Tolm_ScenesLoader>();
        GameObject* m = h->CreateChild("loader");
        m->AddComponent<ScenesLoadManager>();
        GameObject* c = CreateUIObject("canvas", m);
        c->AddComponent<Canvas>();
        GameObject* img = CreateUIObject("fade", c);
        img->GetComponent<RectTransform>()->Stretch();
        img->AddComponent<UIImage>()->color = Color::Black();
    }
};
}  // namespace

TEST_F(StartUp, LoadSceneFadesInWaitsThenLoadsAndFadesOut) {
    std::vector<std::string> loaded;
    engine.RegisterScene("Boot", Fixture::Build);
    engine.RegisterScene("MainScene", [](Scene& s) { s.CreateObject("menu"); });
    // Connected before "Boot" is loaded, so "Boot" is the first entry and the faded load makes the
    // second.
    engine.sceneLoaded.Connect([&](Scene& s) { loaded.push_back(s.name()); });
    ASSERT_TRUE(engine.LoadSceneNow("Boot"));
    EXPECT_FLOAT_EQ(ScenesLoadManager::alpha(), 1.0f);
    engine.RunSeconds(0.3);
    EXPECT_LT(ScenesLoadManager::alpha(), 0.01f) << "start-up fades the overlay out";

    int fadeIns = 0, changed = 0;
    ScenesLoadManager::onSceneFadeIn.Connect([&] { ++fadeIns; });
    ScenesLoadManager::onSceneChanged.Connect([&] { ++changed; });
    ScenesLoadManager::LoadScene("MainScene", false);
    EXPECT_TRUE(ScenesLoadManager::instance->fadeImage->raycastTarget)
        << "the overlay blocks taps while fading in";
    // After 0.1 s the new scene is not loaded yet, after 0.22 s it is: the load has to wait for
    // the overlay to close.
    engine.RunSeconds(0.1);
    EXPECT_EQ(loaded.size(), 1u);
    engine.RunSeconds(0.12);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(fadeIns, 1);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.back(), "MainScene");
    // The overlay is still almost opaque right after the change, so the swap is not seen. It
    // clears within the next 0.3 s and lets taps through again.
    EXPECT_GT(ScenesLoadManager::alpha(), 0.9f);
    engine.RunSeconds(0.3);
    EXPECT_LT(ScenesLoadManager::alpha(), 0.01f);
    EXPECT_FALSE(ScenesLoadManager::instance->fadeImage->raycastTarget);
}

TEST_F(StartUp, AdvertLoadsCountOnlyMainScene) {
    engine.RegisterScene("Boot", Fixture::Build);
    for (const char* n : {"MainScene", "GameScene"}) engine.RegisterScene(n, [](Scene&) {});
    ASSERT_TRUE(engine.LoadSceneNow("Boot"));
    for (int i = 0; i < 3; ++i) {
        Tolm_ScenesLoader::Instance->Load_Scene("MainScene", true);
        engine.Frame();
    }
    Tolm_ScenesLoader::Instance->Load_Scene("GameScene", true);
    engine.Frame();
    // The fixture starts the counter at 1. Three loads of "MainScene" make it 4, and the load of
    // "GameScene" leaves it there.
    EXPECT_EQ(Tolm_ScenesLoader::countSceneMainForRateUs, 4);
    EXPECT_EQ(engine.activeScene()->name(), "GameScene");
}

namespace {
struct Owner : Component {
    QM_COMPONENT(Owner)
};
}  // namespace

TEST_F(StartUp, DeferredCallsFollowEngineTimeGameTimeAndOwnership) {
    auto* o = engine.CreateObject("o")->AddComponent<Owner>();
    int plain = 0, scaled = 0, eof = 0, immediate = 0;
    ExtensionMethods::Invoke(o, 0.1f, [&] { ++plain; });
    // At half speed, 0.1 s of game time takes 0.2 s of engine time.
    TimeManager::timeScale = 0.5f;
    ExtensionMethods::InvokeWithTimeScale(o, 0.1f, [&] { ++scaled; });
    ExtensionMethods::InvokeWithTimeScale(o, 0, [&] { ++immediate; });
    EXPECT_EQ(immediate, 1) << "a time of 0 calls inside the call";
    ExtensionMethods::InvokeNextFrame(o, [&] { ++eof; });
    engine.Frame();
    EXPECT_EQ(eof, 1);
    // With the single frame before it, 0.14 s of engine time have passed: enough for the plain
    // call at 0.1 s, but only 0.07 s of game time for the scaled one. The next 0.12 s bring that
    // to 0.13 s.
    engine.RunSeconds(0.12);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(scaled, 0) << "half the game time has passed";
    engine.RunSeconds(0.12);
    EXPECT_EQ(scaled, 1);

    int cancelled = 0;
    ExtensionMethods::Invoke(o, 0.05f, [&] { ++cancelled; });
    // Deactivating the owner drops its pending calls, and activating it again does not bring them
    // back.
    o->gameObject()->SetActive(false);
    o->gameObject()->SetActive(true);
    engine.RunSeconds(0.2);
    EXPECT_EQ(cancelled, 0);

    int paused = 0;
    // An engine time scale of 0 holds back both kinds of call without losing them. Afterwards the
    // factor of 0.5 still applies, so the scaled call needs 0.1 s, well within the 0.3 s run
    // below.
    engine.SetTimeScale(0);
    ExtensionMethods::Invoke(o, 0.05f, [&] { ++paused; });
    ExtensionMethods::InvokeWithTimeScale(o, 0.05f, [&] { ++paused; });
    engine.RunSeconds(1);
    EXPECT_EQ(paused, 0);
    engine.SetTimeScale(1);
    engine.RunSeconds(0.3);
    EXPECT_EQ(paused, 2);
}

TEST_F(StartUp, TimeSkillRampsDownHoldsAndClimbsBack) {
    GameObject* tmGo = engine.CreateObject("tm");
    // The bus comes before the TimeManager, so that there is one to subscribe to for the skill
    // event.
    engine.CreateObject("bus")->AddComponent<EventManager>();
    auto* tm = tmGo->AddComponent<TimeManager>();
    (void)tm;
    TimeManager::slowDownPercent = [] { return 50.0f; };
    EventManager::SendEvent("Start_Skill_time");
    // 50 percent means a target of 0.5, reached in four steps of 0.125. The first step is taken
    // inside the send itself, hence 0.875 before any frame has run.
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 0.875f);
    std::vector<float> seen{TimeManager::timeScale};
    for (int i = 0; i < 3; ++i) {
        engine.RunSeconds(0.25);
        seen.push_back(TimeManager::timeScale);
    }
    // Exact comparison works because these values are sums of powers of two, which a float holds
    // without rounding.
    EXPECT_EQ(seen, (std::vector<float>{0.875f, 0.75f, 0.625f, 0.5f}));
    engine.RunSeconds(10.2);  // t = 10.95: held since 0.75 s, the climb starts at 11 s
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 0.5f);
    engine.RunSeconds(0.1);
    EXPECT_NEAR(TimeManager::timeScale, 0.525f, 1e-6) << "the climb starts from the slowed factor";
    float last = TimeManager::timeScale;
    // Twenty steps of 0.025 make up the lost 0.5, so 25 rounds of 0.1 s have to be enough to
    // arrive at 1.
    for (int i = 0; i < 25; ++i) {
        engine.RunSeconds(0.1);
        EXPECT_GE(TimeManager::timeScale, last) << "the climb never dips";
        last = TimeManager::timeScale;
    }
    EXPECT_EQ(TimeManager::timeScale, 1.0f) << "and ends on exactly normal speed";

    // A second use during the hold starts one fresh ramp, not a second one fighting the first.
    EventManager::SendEvent("Start_Skill_time");
    engine.RunSeconds(3);
    EventManager::SendEvent("Start_Skill_time");
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 0.875f);
    // Counted from the second send, this is just after the climb begins. The first ramp's own
    // climb would have begun 3 s earlier and lifted the factor further.
    engine.RunSeconds(11.05);
    EXPECT_NEAR(TimeManager::timeScale, 0.525f, 1e-6);
    // The hook is static, so it is cleared to keep this slowdown out of other tests.
    TimeManager::slowDownPercent = nullptr;
}
