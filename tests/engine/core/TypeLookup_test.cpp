// Look-ups by type give what dynamic_cast gives, for bases, interfaces and
// classes that put the component part at an offset, however often they repeat.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace qm;

namespace {
struct IHittable {
    virtual ~IHittable() = default;
    virtual int Hits() const = 0;
};
struct Padding {  // puts the Component part of Target behind another base
    virtual ~Padding() = default;
    double pad[3] = {1, 2, 3};
};
struct Base : Component {
    QM_COMPONENT(Base)
    int value = 1;
};
struct Derived : Base {
    QM_COMPONENT(Derived)
};
// Padding comes first among the bases, so the Component part, and the IHittable part after it,
// start at other addresses than the Target itself. A look-up that reused the Component address
// unchanged would return a wrong pointer here.
struct Target : Padding, Component, IHittable {
    QM_COMPONENT(Target)
    int Hits() const override { return 7; }
};
// Has IHittable in common with Target but not Padding. Its Hits() gives 3 against Target's 7, so a
// test can tell which of the two a search returned.
struct Other : Component, IHittable {
    QM_COMPONENT(Other)
    int Hits() const override { return 3; }
};
// Is none of the other types, so it exercises the null answer of a look-up.
struct Plain : Component {
    QM_COMPONENT(Plain)
};
}  // namespace

// Uses dynamic_cast as the reference. Five components are each cast to six types, hits and misses
// alike, and then again, so an answer remembered from the first pass is compared too.
TEST(TypeLookup, MatchesDynamicCastForEveryPairRepeatedly) {
    Engine engine{EngineConfig{.virtualClock = true}};
    GameObject* go = engine.CreateObject("mixed");
    go->AddComponent<Plain>();
    go->AddComponent<Derived>();
    go->AddComponent<Target>();
    go->AddComponent<Other>();
    // Added after Derived on purpose: the GetComponent<Base>() check below must return the
    // Derived, because component order decides and not the closest type.
    go->AddComponent<Base>();
    // Twice: the second pass reads the kept offsets instead of casting.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : go->components()) {
            SCOPED_TRACE(c->TypeName());
            EXPECT_EQ(ComponentCast<Base>(c.get()), dynamic_cast<Base*>(c.get()));
            EXPECT_EQ(ComponentCast<Derived>(c.get()), dynamic_cast<Derived*>(c.get()));
            EXPECT_EQ(ComponentCast<Target>(c.get()), dynamic_cast<Target*>(c.get()));
            // IHittable and Padding do not derive from Component, so these two are sideways casts:
            // the answer depends on the object's real class and needs its own address adjustment.
            EXPECT_EQ(ComponentCast<IHittable>(c.get()), dynamic_cast<IHittable*>(c.get()));
            EXPECT_EQ(ComponentCast<Padding>(c.get()), dynamic_cast<Padding*>(c.get()));
            EXPECT_EQ(ComponentCast<Component>(c.get()), c.get());
        }
    }
    // The first of a base in component order, interfaces across unrelated classes.
    EXPECT_STREQ(go->GetComponent<Base>()->TypeName(), "Derived");
    EXPECT_EQ(go->GetComponent<IHittable>()->Hits(), 7);
    std::vector<IHittable*> all;
    go->GetComponents<IHittable>(all);
    ASSERT_EQ(all.size(), 2u);
    // Target was added before Other, so index 1 is the Other.
    EXPECT_EQ(all[1]->Hits(), 3);
    EXPECT_EQ(ComponentCast<Base>(nullptr), nullptr);
}

// The template holds a Target as well, but the engine-wide search has to return the one in the
// copy, the same object that the search through the copy's children finds.
TEST(TypeLookup, CopiesAndSearchesThroughTheTreeAgree) {
    Engine engine{EngineConfig{.virtualClock = true}};
    auto tmpl = MakeTemplate("t");
    tmpl->CreateChild("inner")->AddComponent<Target>();
    GameObject* copy = Instantiate(*tmpl);
    auto* t = copy->GetComponentInChildren<IHittable>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hits(), 7);
    // The interface has no gameObject(), so the cast goes back to the full class to reach it.
    EXPECT_EQ(dynamic_cast<Target*>(t)->gameObject()->name, "inner");
    EXPECT_EQ(engine.FindObjectOfType<Target>(), dynamic_cast<Target*>(t));
    EXPECT_EQ(engine.FindObjectOfType<Derived>(), nullptr);
}

namespace {
// The old way: every object of both scenes, depth-first, components in order.
template <class T>
std::vector<T*> WalkFind(Engine& engine, bool includeInactive) {
    std::vector<T*> out;
    engine.ForEachObject([&](GameObject& g) {
        // Relies on GetComponents adding to the vector instead of replacing its content; that is
        // how matches from many objects end up in one list, in walking order.
        if (includeInactive || g.activeInHierarchy()) g.GetComponents<T>(out);
    });
    return out;
}

// Looks for its own kind while its scene is being torn down.
struct Watcher : Base {
    QM_COMPONENT(Watcher)
    std::vector<size_t>* seen = nullptr;
    void OnDestroy() override {
        // Counts inactive watchers too, so a missing one cannot be explained by its active state.
        // A watcher whose seen stays null records nothing.
        if (seen) seen->push_back(Engine::Current().FindObjectsOfType<Watcher>(true).size());
    }
};

// Compares whole lists, so order counts as well as membership. The single search must agree with
// the front of that list, or give null when the list is empty.
template <class T>
void ExpectSameAsWalk(Engine& engine, const char* what) {
    for (bool inactive : {false, true}) {
        SCOPED_TRACE(std::string(what) + (inactive ? " with inactive" : " active only"));
        const auto want = WalkFind<T>(engine, inactive);
        EXPECT_EQ(engine.FindObjectsOfType<T>(inactive), want);
        EXPECT_EQ(engine.FindObjectOfType<T>(inactive), want.empty() ? nullptr : want.front());
    }
}
}  // namespace

// Applies 400 random changes to the scenes and compares four searches with the plain walk after
// each. The fixed seed repeats the run on one standard library, but the distributions may yield
// other numbers on another.
TEST(TypeLookup, SceneSearchesKeepSceneOrderThroughEveryChange) {
    Engine engine{EngineConfig{.virtualClock = true, .seed = 7}};
    std::mt19937 rng(7);
    auto tmpl = MakeTemplate("tmpl");  // never found: not in a scene
    tmpl->AddComponent<Derived>();
    tmpl->CreateChild("inner")->AddComponent<Target>();

    std::vector<GameObject*> objects;
    // Needs a non-empty list, since size() - 1 would wrap round at zero. The first branch below
    // ensures that by creating a root whenever the list is empty.
    auto pick = [&] { return objects[std::uniform_int_distribution<size_t>(0, objects.size() - 1)(rng)]; };
    for (int step = 0; step < 400; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 9)(rng);
        if (objects.empty() || op == 0) {
            GameObject* g = engine.CreateObject("root");
            g->AddComponent<Base>();
            objects.push_back(g);
        } else if (op == 1) {
            GameObject* g = pick()->CreateChild("child");
            g->AddComponent<Plain>();
            // Puts a Derived ahead of the Base on the same object, so one object yields two
            // matches for Base and their order is tested.
            if (step % 3 == 0) g->AddComponent<Derived>();
            g->AddComponent<Base>();
            objects.push_back(g);
        } else if (op == 2) {
            // Odd steps hang the copy below a random object, even steps make it a root.
            objects.push_back(Instantiate(*tmpl, Vec3{}, 0, step % 2 ? &pick()->transform() : nullptr));
        } else if (op == 3) {
            pick()->SetActive(step % 2 == 0);
        } else if (op == 4) {
            pick()->transform().SetAsFirstSibling();
        } else if (op == 5) {
            GameObject* a = pick();
            GameObject* b = pick();
            // If b already lies below a, hanging a below b would close a loop in the tree.
            if (!b->transform().IsChildOf(a->transform())) a->transform().SetParent(&b->transform());
        } else if (op == 6) {
            DontDestroyOnLoad(pick()->transform().root()->gameObject());
        } else if (op == 7) {
            Destroy(pick());  // still listed until the frame ends
        } else if (op == 8) {
            engine.Frame();
            // The frame may have freed an object, also by way of a destroyed parent, so the list
            // is filtered by comparing addresses and g is never dereferenced.
            std::erase_if(objects, [&](GameObject* g) {
                bool alive = false;
                engine.ForEachObject([&](GameObject& x) { alive = alive || &x == g; });
                return !alive;
            });
        } else {
            GameObject* g = pick();
            if (!g->components().empty()) Destroy(g->components().front().get());
        }
        ExpectSameAsWalk<Base>(engine, "base");
        ExpectSameAsWalk<Target>(engine, "target");
        ExpectSameAsWalk<IHittable>(engine, "interface");
        // No step adds an Other, so this search must stay empty.
        ExpectSameAsWalk<Other>(engine, "absent");
        // Stops at the first mismatch and names the step and operation that led to it; later steps
        // would only repeat the failure.
        if (HasFailure()) {
            ADD_FAILURE() << "first difference after step " << step << " (op " << op << ")";
            return;
        }
    }
    // Enough of them that the search walks the scenes instead of placing each one.
    for (int i = 0; i < 100; ++i) engine.CreateObject("many")->AddComponent<Derived>();
    ExpectSameAsWalk<Base>(engine, "many");
    ExpectSameAsWalk<Derived>(engine, "many derived");
}

TEST(TypeLookup, ObjectsBeingTornDownAreNotFound) {
    Engine engine{EngineConfig{.virtualClock = true}};
    std::vector<size_t> seen;
    engine.RegisterScene("Next", [](Scene& s) { s.CreateObject("fresh"); });
    for (int i = 0; i < 3; ++i) engine.CreateObject("w")->AddComponent<Watcher>()->seen = &seen;
    auto* kept = engine.CreateObject("kept")->AddComponent<Watcher>();
    // Lets this watcher outlive the scene change. It is the single one the others can still find,
    // which is why each of them records 1.
    DontDestroyOnLoad(kept->gameObject());
    ASSERT_TRUE(engine.LoadSceneNow("Next"));
    // The old scene's roots are already off its list when their OnDestroy runs.
    EXPECT_EQ(seen, (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(engine.FindObjectsOfType<Watcher>(), std::vector<Watcher*>{kept});
    // A search for the base type finds the Watcher too; the new scene's only object has no
    // component to compete with it.
    EXPECT_EQ(engine.FindObjectOfType<Base>(), kept);
}
