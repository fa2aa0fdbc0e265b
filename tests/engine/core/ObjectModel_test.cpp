#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace qm;

namespace {
std::vector<std::string> g_log;

struct Recorder : Component {
    QM_COMPONENT(Recorder)
    std::string id;
    void Awake() override { g_log.push_back(id + ".Awake"); }
    void OnEnable() override { g_log.push_back(id + ".OnEnable"); }
    void Start() override { g_log.push_back(id + ".Start"); }
    void Update() override { g_log.push_back(id + ".Update"); }
    void OnDisable() override { g_log.push_back(id + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(id + ".OnDestroy"); }
};

struct Linker : Component {
    QM_COMPONENT(Linker)
    Ref<GameObject> child;
    Ref<Recorder> rec;
    Ref<GameObject> outside;
};

class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    Engine engine{EngineConfig{.virtualClock = true}};
};
}  // namespace

TEST_F(ObjectModel, LifecycleRunsInOrderAndOnlyForActiveObjects) {
    auto* go = engine.CreateObject("a");
    auto* r = go->AddComponent<Recorder>();
    r->id = "a";  // set after Awake: runtime AddComponent wakes at once
    auto* off = engine.CreateObject("off");
    off->SetActive(false);
    off->AddComponent<Recorder>()->id = "off";
    engine.Frame();
    engine.Frame();
    std::vector<std::string> want{".Awake", ".OnEnable", "a.Start", "a.Update", "a.Update"};
    ASSERT_EQ(g_log, want);

    g_log.clear();
    go->SetActive(false);
    go->SetActive(true);
    engine.Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.Update"}));

    g_log.clear();
    Destroy(go);
    EXPECT_TRUE(g_log.empty()) << "destruction waits for the end of the frame";
    Ref<GameObject> handle(go);
    engine.Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(handle);
}

namespace {
struct PhaseRecorder : Component {
    QM_COMPONENT(PhaseRecorder)
    std::string id;
    std::function<void()> onUpdate;
    void FixedUpdate() override { g_log.push_back(id + ".Fixed"); }
    void Update() override {
        g_log.push_back(id + ".Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { g_log.push_back(id + ".Late"); }
};
struct UpdateOnly : Component {
    QM_COMPONENT(UpdateOnly)
    void Update() override { g_log.push_back("u.Update"); }
};
}  // namespace

// Each phase calls components in the order they went live; one disabled during the frame misses
// the rest of it, one enabled again goes last, and components that override only some phases
// (or none) leave the others' order alone.
TEST(ComponentPhases, RunInLiveOrderThroughDisablesAndEnables) {
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.02}};
    auto make = [&](const std::string& id) {
        auto* r = engine.CreateObject(id)->AddComponent<PhaseRecorder>();
        r->id = id;
        return r;
    };
    auto* a = make("a");
    engine.CreateObject("plain")->AddComponent<Linker>();  // overrides nothing
    engine.CreateObject("u")->AddComponent<UpdateOnly>();
    auto* b = make("b");
    auto* c = make("c");
    engine.Frame();  // starts everyone
    g_log.clear();
    engine.Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Fixed", "b.Fixed", "c.Fixed", "a.Update", "u.Update",
                                               "b.Update", "c.Update", "a.Late", "b.Late", "c.Late"}));

    // b switches c off mid-Update: c gets neither its Update nor its LateUpdate this frame.
    b->onUpdate = [&] { c->gameObject()->SetActive(false); };
    g_log.clear();
    engine.Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Fixed", "b.Fixed", "c.Fixed", "a.Update", "u.Update",
                                               "b.Update", "a.Late", "b.Late"}));

    // Back on, c and then a (switched off and on) come after b.
    b->onUpdate = nullptr;
    c->gameObject()->SetActive(true);
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    g_log.clear();
    engine.Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b.Fixed", "c.Fixed", "a.Fixed", "u.Update", "b.Update",
                                               "c.Update", "a.Update", "b.Late", "c.Late", "a.Late"}));
}

// A handle reads empty once its target is gone, also after newer objects took the place the old
// one had; handles to those newer objects are unaffected.
TEST_F(ObjectModel, HandlesOutliveTheirTargetsAndTheirPlaces) {
    GameObject* doomed = engine.CreateObject("doomed");
    auto* rec = doomed->AddComponent<Recorder>();
    Ref<GameObject> go = doomed;
    Ref<Recorder> comp = rec;
    Ref<Component> base = rec;
    std::weak_ptr<char> token = rec->LifeToken();
    Ref<GameObject> copied = go;
    Destroy(doomed);
    engine.Frame();
    EXPECT_FALSE(go);
    EXPECT_FALSE(comp);
    EXPECT_FALSE(base);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(token.expired());

    std::vector<Ref<GameObject>> fresh;
    for (int i = 0; i < 50; ++i) fresh.emplace_back(engine.CreateObject("fresh"));
    EXPECT_FALSE(go);
    EXPECT_FALSE(comp);
    for (auto& f : fresh) EXPECT_TRUE(f);
    go = fresh[7].get();
    EXPECT_EQ(go.get(), fresh[7].get());
}

// A scene loaded at once from OnDestroy runs a destroy pass inside the frame's own: each finishes
// what was queued to it, and the outer one goes on with the rest of its list.
TEST_F(ObjectModel, SceneLoadedFromOnDestroyFinishesBothPasses) {
    struct Loader : Component {
        QM_COMPONENT(Loader)
        void OnDestroy() override { Engine::Current().LoadSceneNow("Next"); }
    };
    struct Chain : Component {
        QM_COMPONENT(Chain)
        Ref<GameObject> next;
        void OnDestroy() override { Destroy(next.get()); }
    };
    auto keep = [&](const std::string& id) {
        GameObject* g = engine.CreateObject(id);
        DontDestroyOnLoad(g);
        g->AddComponent<Recorder>()->id = id;
        return g;
    };
    GameObject* loader = keep("loader");
    loader->AddComponent<Loader>();
    GameObject* other = keep("other");
    GameObject* bystander = keep("bystander");
    engine.RegisterScene("Next",
                         [](Scene& s) { s.CreateObject("new")->AddComponent<Recorder>()->id = "new"; });
    engine.CreateObject("old")->AddComponent<Chain>()->next = other;
    engine.Frame();
    g_log.clear();
    Destroy(loader);
    Destroy(bystander);
    engine.Frame();
    for (const char* gone : {"loader.OnDestroy", "other.OnDestroy", "bystander.OnDestroy"})
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), gone), 1) << gone;
    for (const char* name : {"loader", "other", "bystander", "old"})
        EXPECT_EQ(engine.FindObjectByName(name, true), nullptr) << name;
    EXPECT_NE(engine.FindObjectByName("new"), nullptr);
}

TEST_F(ObjectModel, SceneBuilderWakesObjectsAfterFieldsAreSet) {
    engine.RegisterScene("S", [](Scene& s) {
        auto* root = s.CreateObject("root");
        root->AddComponent<Recorder>()->id = "root";
        auto* child = root->CreateChild("child");
        child->AddComponent<Recorder>()->id = "child";
        auto* hidden = root->CreateChild("hidden");
        hidden->SetActive(false);
        hidden->AddComponent<Recorder>()->id = "hidden";
    });
    ASSERT_TRUE(engine.LoadSceneNow("S"));
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
}

TEST_F(ObjectModel, InstantiateCopiesValuesAndPointsInnerHandlesAtTheCopy) {
    auto outsider = engine.CreateObject("outside");
    auto tmpl = MakeTemplate("enemy");
    auto* child = tmpl->CreateChild("head");
    auto* rec = child->AddComponent<Recorder>();
    rec->id = "head";
    auto* link = tmpl->AddComponent<Linker>();
    link->child = child;
    link->rec = rec;
    link->outside = outsider;
    EXPECT_TRUE(g_log.empty()) << "templates never wake";

    GameObject* copy = Instantiate(*tmpl, Vec3{3, 4, 0});
    auto* l2 = copy->GetComponent<Linker>();
    ASSERT_NE(l2, nullptr);
    EXPECT_NE(l2->child.get(), child);
    EXPECT_EQ(l2->child.get(), copy->transform().Find("head")->gameObject());
    EXPECT_EQ(l2->rec.get(), copy->GetComponentInChildren<Recorder>());
    EXPECT_EQ(l2->rec->id, "head");
    EXPECT_EQ(l2->outside.get(), outsider);
    EXPECT_FLOAT_EQ(copy->transform().position().x, 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"head.Awake", "head.OnEnable"}));
}

TEST_F(ObjectModel, TransformsComposeAndKeepWorldPoseWhenReparented) {
    auto* a = engine.CreateObject("a");
    a->transform().localPosition = {2, 0, 0};
    a->transform().localRotation = 90;
    auto* b = a->CreateChild("b");
    b->transform().localPosition = {1, 0, 0};
    Vec3 p = b->transform().position();
    EXPECT_NEAR(p.x, 2, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    EXPECT_NEAR(b->transform().rotation(), 90, 1e-4);
    b->transform().SetParent(nullptr, true);
    EXPECT_NEAR(b->transform().localPosition.x, 2, 1e-5);
    EXPECT_NEAR(b->transform().localPosition.y, 1, 1e-5);
    EXPECT_NEAR(b->transform().localRotation, 90, 1e-4);
}

// The local matrix keeps the last turn's cosine and sine; it must still be Affine2::TRS of the
// values at every ask: after each turn, back to an earlier one, across the two zeros, and in a
// copy made from a turned template.
TEST_F(ObjectModel, LocalMatrixFollowsEveryTurnToTheBit) {
    auto same = [](const Affine2& x, const Affine2& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    auto trs = [](const Transform& t) {
        return Affine2::TRS(t.localPosition.xy(), t.localRotation, {t.localScale.x, t.localScale.y});
    };
    Transform& t = engine.CreateObject("turned")->transform();
    t.localPosition = {1.5f, -2, 0};
    t.localScale = {-1, 2, 1};
    for (float deg : {0.0f, 30.0f, 30.0f, -0.0f, 0.0f, 123.456f, 30.0f, 1e-30f, -720.5f, 90.0f}) {
        SCOPED_TRACE(deg);
        t.localRotation = deg;
        EXPECT_TRUE(same(t.LocalMatrix(), trs(t)));
    }

    auto tmpl = MakeTemplate("tmpl");
    tmpl->transform().localRotation = 45;
    (void)tmpl->transform().LocalMatrix();  // the template has seen its turn
    GameObject* copy = Instantiate(*tmpl, Vec3{0, 0, 0}, 10);
    EXPECT_TRUE(same(copy->transform().LocalMatrix(), trs(copy->transform())));
    copy->transform().localRotation = 45;
    EXPECT_TRUE(same(copy->transform().LocalMatrix(), trs(copy->transform())));
}

// position() and SetPosition work out the world point without the whole world matrix; battles
// replay only if that is the matrix's own translation to the bit, at every depth of a chain with
// turns, a mirror and uneven scales.
TEST_F(ObjectModel, WorldPointIsTheWorldMatrixTranslationToTheBit) {
    struct Level {
        Vec3 pos;
        float deg;
        Vec3 scale;
    };
    const Level levels[] = {{{1.37f, -2.9f, 0.5f}, 33.3f, {1.1f, 0.9f, 1}},
                            {{-0.71f, 4.13f, -0.25f}, -121.7f, {-1, 1.3f, 1}},
                            {{2.2f, 0.003f, 0.125f}, 7.77f, {0.6f, -0.45f, 1}},
                            {{-3.3f, 1.9f, 2}, 1e-3f, {2.5f, 2.5f, 1}}};
    std::vector<Transform*> chain;
    GameObject* g = engine.CreateObject("l0");
    for (size_t i = 0; i < std::size(levels); ++i) {
        if (i) g = g->CreateChild("l" + std::to_string(i));
        Transform& t = g->transform();
        t.localPosition = levels[i].pos;
        t.localRotation = levels[i].deg;
        t.localScale = levels[i].scale;
        chain.push_back(&t);
    }
    float z = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        z += levels[i].pos.z;
        const Affine2 m = chain[i]->WorldMatrix();
        const Vec3 p = chain[i]->position();
        EXPECT_EQ(std::memcmp(&p.x, &m.tx, sizeof p.x), 0);
        EXPECT_EQ(std::memcmp(&p.y, &m.ty, sizeof p.y), 0);
        EXPECT_EQ(p.z, z);
    }

    Transform& leaf = *chain.back();
    leaf.SetPosition({0.5f, -1.25f, 3});
    const Vec3 at = leaf.position();
    EXPECT_NEAR(at.x, 0.5f, 1e-4);
    EXPECT_NEAR(at.y, -1.25f, 1e-4);
    EXPECT_EQ(at.z, 3.0f);
    EXPECT_EQ(leaf.localPosition.z, 3.0f - (0.5f - 0.25f + 0.125f));
}

// rotation() spares parts of the mirror test that cannot change its bits; it must still give what
// the parent's rotation plus the turn, reversed under a mirrored world matrix, gives, at every level
// of chains mixing plain levels, zero turns of both signs, mirrors, tiny, zero and huge scales, and
// chains deeper than the walk keeps on its stack.
TEST_F(ObjectModel, WorldRotationIsTheLevelByLevelSumToTheBit) {
    struct Level {
        float deg, sx, sy;
    };
    std::function<float(const Transform&)> reference = [&](const Transform& t) {
        const Transform* p = t.parent();
        if (!p) return t.localRotation;
        const Affine2 m = p->WorldMatrix();
        return reference(*p) + (m.a * m.d - m.b * m.c < 0 ? -t.localRotation : t.localRotation);
    };
    // Root first; every level is compared, then the chain goes.
    auto check = [&](const std::vector<Level>& levels, const std::string& what) {
        GameObject* root = engine.CreateObject("root");
        std::vector<Transform*> chain;
        for (GameObject* g = root; chain.size() < levels.size(); g = g->CreateChild("c")) {
            Transform& t = g->transform();
            const Level& l = levels[chain.size()];
            t.localPosition = {0.25f * static_cast<float>(chain.size()), -1, 0};
            t.localRotation = l.deg;
            t.localScale = {l.sx, l.sy, 1};
            chain.push_back(&t);
        }
        for (size_t i = 0; i < chain.size(); ++i) {
            const float got = chain[i]->rotation(), want = reference(*chain[i]);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                << what << " level " << i << ": " << got << " vs " << want;
        }
        Destroy(root);
        engine.Frame();
    };
    // A zero turn under a mirror flips the sign of a -0 sum; a plain level above an overflowed
    // product turns it into NaN, which mirrors nothing.
    check({{-0.0f, -1, 1}, {0.0f, 1, 1}}, "zero under a mirror");
    check({{0, 1, 1}, {0, -1e20f, 1e20f}, {0, 1e20f, 1e20f}, {0, 1, 1}, {30, 1, 1}},
          "overflow under a plain level");

    const float turns[] = {0.0f, -0.0f, 0.0f, 90.0f, 180.0f, -37.5f, 1e-3f, 360.0f};
    const float scales[] = {1, 1, 1, -1, 0.5f, 3, 8, 9, 1e-30f, 0, 1e20f, -2.5f};
    std::mt19937 rng(7);
    auto pick = [&](const auto& table) { return table[rng() % std::size(table)]; };
    for (int depth : {2, 3, 5, 8, 12, 40}) {
        for (int round = 0; round < 150; ++round) {
            std::vector<Level> levels;
            for (int i = 0; i < depth; ++i)
                levels.push_back({pick(turns), pick(scales), rng() % 3 ? 1.0f : pick(scales)});
            check(levels, "depth " + std::to_string(depth) + " round " + std::to_string(round));
        }
    }
}

// A hook may remove itself (or another) and add hooks while it runs: its own captures stay
// valid to the end of its call, a removed hook never runs again, and added ones join later frames.
TEST(EngineHooks, SurviveRemovalAndAdditionsWhileRunning) {
    Engine engine{EngineConfig{.virtualClock = true}};
    std::vector<std::string> log;
    int once = -1, doomed = -1;
    std::vector<int> added;
    const std::string tag = "once";
    once = engine.AddHook(Phase::Tweens, 0, [&, tag](float) {
        engine.RemoveHook(once);
        engine.RemoveHook(doomed);
        // Enough hooks to move the list while this one is still running.
        for (int i = 0; i < 40; ++i) added.push_back(engine.AddHook(Phase::Render, i, [](float) {}));
        log.push_back(tag);  // read after the removal and the additions
    });
    doomed = engine.AddHook(Phase::Animation, 0, [&](float) { log.push_back("doomed"); });
    engine.AddHook(Phase::EndOfFrame, 0, [&](float) { log.push_back("end"); });
    engine.RunFrames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"once", "end", "end"}));
    for (int id : added) engine.RemoveHook(id);
}

// Components that switch themselves off, destroy their object or add a component from inside
// their own Update, frame after frame, while the lists keep holes between their compactions:
// every pass still calls exactly the live, started components once each, in live order.
TEST(ComponentPhases, SelfChangesInsideUpdateKeepEveryPassExact) {
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.02}};
    std::vector<PhaseRecorder*> all;
    auto make = [&](const std::string& id) {
        auto* r = engine.CreateObject(id)->AddComponent<PhaseRecorder>();
        r->id = id;
        all.push_back(r);
        return r;
    };
    for (int i = 0; i < 40; ++i) make("k" + std::to_string(i));
    const std::vector<PhaseRecorder*> first = all;  // each frame picks three of these, never twice
    engine.Frame();
    int spawned = 0;
    for (int frame = 0; frame < 12; ++frame) {
        // This frame: one switches itself off, one destroys its object, one adds a sibling component.
        PhaseRecorder* off = first[static_cast<size_t>(frame * 3)];
        PhaseRecorder* gone = first[static_cast<size_t>(frame * 3 + 1)];
        PhaseRecorder* adder = first[static_cast<size_t>(frame * 3 + 2)];
        off->onUpdate = [off] { off->SetEnabled(false); };
        gone->onUpdate = [gone] { Destroy(gone->gameObject()); };
        const std::string child = "n" + std::to_string(spawned++);
        adder->onUpdate = [adder, child, &all] {
            auto* r = adder->gameObject()->AddComponent<PhaseRecorder>();
            r->id = child;
            all.push_back(r);
        };
        std::vector<std::string> fixed, update, late;
        for (auto* r : all)
            if (r->isActiveAndEnabled() && (r->flags_ & Component::kStarted)) {
                fixed.push_back(r->id + ".Fixed");
                update.push_back(r->id + ".Update");
                if (r != off) late.push_back(r->id + ".Late");
            }
        std::vector<std::string> want = fixed;
        want.insert(want.end(), update.begin(), update.end());
        want.insert(want.end(), late.begin(), late.end());
        g_log.clear();
        engine.Frame();
        EXPECT_EQ(g_log, want) << "frame " << frame;
        adder->onUpdate = nullptr;
        std::erase(all, gone);  // its object went at the end of the frame
        // The next frame starts the added one; the one switched off stays out.
        engine.Frame();
    }
}
