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
struct Target : Padding, Component, IHittable {
    QM_COMPONENT(Target)
    int Hits() const override { return 7; }
};
struct Other : Component, IHittable {
    QM_COMPONENT(Other)
    int Hits() const override { return 3; }
};
struct Plain : Component {
    QM_COMPONENT(Plain)
};
}  // namespace

TEST(TypeLookup, MatchesDynamicCastForEveryPairRepeatedly) {
    Engine engine{EngineConfig{.virtualClock = true}};
    GameObject* go = engine.CreateObject("mixed");
    go->AddComponent<Plain>();
    go->AddComponent<Derived>();
    go->AddComponent<Target>();
    go->AddComponent<Other>();
    go->AddComponent<Base>();
    // Twice: the second pass reads the kept offsets instead of casting.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : go->components()) {
            SCOPED_TRACE(c->TypeName());
            EXPECT_EQ(ComponentCast<Base>(c.get()), dynamic_cast<Base*>(c.get()));
            EXPECT_EQ(ComponentCast<Derived>(c.get()), dynamic_cast<Derived*>(c.get()));
            EXPECT_EQ(ComponentCast<Target>(c.get()), dynamic_cast<Target*>(c.get()));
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
    EXPECT_EQ(all[1]->Hits(), 3);
    EXPECT_EQ(ComponentCast<Base>(nullptr), nullptr);
}

TEST(TypeLookup, CopiesAndSearchesThroughTheTreeAgree) {
    Engine engine{EngineConfig{.virtualClock = true}};
    auto tmpl = MakeTemplate("t");
    tmpl->CreateChild("inner")->AddComponent<Target>();
    GameObject* copy = Instantiate(*tmpl);
    auto* t = copy->GetComponentInChildren<IHittable>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Hits(), 7);
    EXPECT_EQ(dynamic_cast<Target*>(t)->gameObject()->name, "inner");
    EXPECT_EQ(engine.FindObjectOfType<Target>(), dynamic_cast<Target*>(t));
    EXPECT_EQ(engine.FindObjectOfType<Derived>(), nullptr);
}
