/*
 * Takes particle effects through their whole pooled life: clones are prepared idle under a holder,
 * handed out to a parent or position, played, and returned when they stop. The pool keeps a
 * separate stack of idle clones for each template, and every pooled clone carries a
 * ParticleSystemPoolable with the template's id and a link to its pool, which is how it finds its
 * way back. Most tests compare the idle count with the holder's children, since an idle clone
 * should appear in both. Templates that were never warmed take a different path and give ordinary
 * copies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "game/presentation/effects/ParticlesPoolManager.h"

namespace qm {
namespace {

class ParticlesPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        holder = engine.CreateObject("ProjectilesManager");
        // The pool gets the holder's transform, and idle clones are parented there; that lets the
        // tests count them as its children.
        pool = std::make_unique<ParticlesPoolManager>(&holder->transform());
        impact = MakeTemplate("Impact");
        // A turn other than zero shows whether handing out a clone keeps the template's rotation.
        impact->transform().localRotation = 90;
        auto* ps = impact->AddComponent<ParticleSystem>();
        ps->looping = false;
        ps->duration = 0.1f;
        // With no steady emission only the burst of 5 at time 0 appears. Those particles live 0.3
        // s, so the effect is over well before the 0.6 s that PlayOut waits.
        ps->rateOverTime = 0;
        ParticleBurst burst;
        burst.time = 0;
        burst.count = 5;
        ps->bursts = {burst};
        ps->startLifetimeMin = ps->startLifetimeMax = 0.3f;
        target = engine.CreateObject("enemy");
        // The target stands away from the world origin, so a mix-up of local and world positions
        // would be noticed.
        target->transform().SetPosition(Vec2{4, 1});
    }
    void TearDown() override { Log::CaptureForTests(false); }

    /// Long enough for one burst to play out and be gone.
    void PlayOut() { engine.RunSeconds(0.6); }
    size_t HolderChildren() const { return holder->transform().childCount(); }

    // Members are destroyed in reverse order, so the template and the pool go while the engine
    // they work with still exists.
    Engine engine{EngineConfig{.virtualClock = true}};
    GameObject* holder = nullptr;
    std::unique_ptr<ParticlesPoolManager> pool;
    std::unique_ptr<GameObject> impact;
    GameObject* target = nullptr;
};

TEST_F(ParticlesPoolTest, PreWarmMakesIdleClonesOnce) {
    pool->PreWarm(impact.get(), 10);
    EXPECT_TRUE(pool->IsPooled(*impact));
    EXPECT_EQ(pool->IdleCount(*impact), 10u);
    ASSERT_EQ(HolderChildren(), 10u);
    const int id = pool->TemplateID(*impact);
    for (size_t i = 0; i < HolderChildren(); ++i) {
        GameObject* clone = holder->transform().GetChild(i).gameObject();
        EXPECT_FALSE(clone->activeSelf());
        auto* poolable = clone->GetComponent<ParticleSystemPoolable>();
        ASSERT_NE(poolable, nullptr);
        EXPECT_EQ(poolable->PrefabID, id);
        EXPECT_EQ(poolable->Pool.get(), pool.get());
    }
    // The second call neither tops up nor trims: the count stays 10 instead of becoming 14 or 4.
    pool->PreWarm(impact.get(), 4);
    EXPECT_EQ(pool->IdleCount(*impact), 10u) << "a pooled template is not warmed again";
    EXPECT_EQ(HolderChildren(), 10u);
}

TEST_F(ParticlesPoolTest, GetHandsOutAnIdleClonePlacedUnderTheParent) {
    pool->PreWarm(impact.get(), 3);
    std::set<GameObject*> clones;
    // The idle clones are noted first, because a clone leaves the holder once it is handed out and
    // could not be recognised afterwards.
    for (size_t i = 0; i < HolderChildren(); ++i) clones.insert(holder->transform().GetChild(i).gameObject());

    // With a parent, the vector is a local offset from it, and the clone is active and playing on
    // return.
    GameObject* fx = pool->Get(impact.get(), &target->transform(), Vec3{0.5f, 2, 0});
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(clones.count(fx));
    EXPECT_TRUE(fx->activeInHierarchy());
    EXPECT_EQ(fx->transform().parent(), &target->transform());
    EXPECT_EQ(fx->transform().localPosition, (Vec3{0.5f, 2, 0}));
    EXPECT_FLOAT_EQ(fx->transform().localRotation, 90) << "the template's own turn is kept";
    EXPECT_TRUE(fx->GetComponent<ParticleSystem>()->isPlaying());
    EXPECT_EQ(pool->IdleCount(*impact), 2u);

    // Without a parent the clone becomes a root object and the vector is its world position.
    GameObject* top = pool->Get(impact.get(), Vec3{-1, -2, 0});
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->transform().parent(), nullptr);
    EXPECT_EQ(top->transform().position(), (Vec3{-1, -2, 0}));
}

TEST_F(ParticlesPoolTest, StoppedEffectsReturnAndAreReused) {
    pool->PreWarm(impact.get(), 2);
    GameObject* a = pool->Get(impact.get(), &target->transform());
    // One frame lets the burst emit, so the particle count proves that the effect really plays.
    engine.Frame();
    EXPECT_GT(a->GetComponent<ParticleSystem>()->particleCount(), 0);
    EXPECT_EQ(a->transform().parent(), &target->transform()) << "still playing";
    // The test never calls Put. The clone comes back by itself when its particle system stops,
    // switched off and under the holder again.
    PlayOut();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform().parent(), &holder->transform());
    EXPECT_EQ(pool->IdleCount(*impact), 2u);

    // The idle clones form a stack: the clone just returned lies on top of the one that was never
    // used.
    GameObject* again = pool->Get(impact.get());
    EXPECT_EQ(again, a) << "the last one returned is handed out first";
    EXPECT_TRUE(again->GetComponent<ParticleSystem>()->isPlaying());
    PlayOut();
    EXPECT_EQ(pool->IdleCount(*impact), 2u);
    EXPECT_EQ(HolderChildren(), 2u) << "no new clones were made";
}

TEST_F(ParticlesPoolTest, AnEmptyPoolGrowsAndNeverShrinks) {
    pool->PreWarm(impact.get(), 2);
    std::vector<GameObject*> burst;
    // Only 2 clones were prepared, so the last 3 calls have to create new ones.
    for (int i = 0; i < 5; ++i) burst.push_back(pool->Get(impact.get(), Vec3{static_cast<float>(i), 0, 0}));
    EXPECT_EQ(std::set<GameObject*>(burst.begin(), burst.end()).size(), 5u);
    for (GameObject* fx : burst) {
        ASSERT_NE(fx, nullptr);
        EXPECT_TRUE(fx->activeInHierarchy());
        EXPECT_NE(fx->GetComponent<ParticleSystemPoolable>(), nullptr) << "extra clones are pooled too";
    }
    EXPECT_EQ(pool->IdleCount(*impact), 0u);
    PlayOut();
    // All 5 return, including the 3 extra ones, so the pool has grown from 2 to 5.
    EXPECT_EQ(pool->IdleCount(*impact), 5u);
    EXPECT_EQ(HolderChildren(), 5u);
    // Further time passes to show that nothing trims the surplus later.
    engine.RunSeconds(2);
    EXPECT_EQ(pool->IdleCount(*impact), 5u);
}

TEST_F(ParticlesPoolTest, UnpooledTemplatesGivePlainCopies) {
    GameObject* fx = pool->Get(impact.get(), &target->transform(), Vec3{1, 0, 0});
    ASSERT_NE(fx, nullptr);
    // The missing ParticleSystemPoolable is what tells a plain copy from a pooled clone, and Put
    // relies on that difference below.
    EXPECT_EQ(fx->GetComponent<ParticleSystemPoolable>(), nullptr);
    EXPECT_EQ(fx->transform().parent(), &target->transform());
    EXPECT_EQ(fx->transform().localPosition, (Vec3{1, 0, 0}));
    EXPECT_FALSE(pool->IsPooled(*impact));
    Ref<GameObject> ref = fx;
    pool->Put(fx);
    // Even after the particles have ended the copy stays active under its parent, so whoever asked
    // for it has to remove it.
    PlayOut();
    ASSERT_TRUE(ref) << "Put leaves an object that is not pooled alone";
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_EQ(fx->transform().parent(), &target->transform());
    EXPECT_EQ(HolderChildren(), 0u);
}

TEST_F(ParticlesPoolTest, ClonesOfAnUnknownTemplateAreDestroyed) {
    pool->PreWarm(impact.get(), 1);
    GameObject* fx = pool->Get(impact.get());
    // The second pool shares the holder but was never given this template. The clone is marked as
    // pooled, yet there is no stack for it here, so Put destroys it instead of keeping it.
    ParticlesPoolManager other(&holder->transform());
    Ref<GameObject> ref = fx;
    other.Put(fx);
    engine.Frame();
    EXPECT_FALSE(ref);
}

TEST_F(ParticlesPoolTest, ReturningTwiceStacksOnce) {
    pool->PreWarm(impact.get(), 1);
    GameObject* fx = pool->Get(impact.get());
    pool->Put(fx);
    // If the second return were stacked as well, the idle count would be 2 and the next two calls
    // would hand out the same object to two users.
    pool->Put(fx);
    EXPECT_EQ(pool->IdleCount(*impact), 1u);
    GameObject* a = pool->Get(impact.get());
    // The stack is empty by now, so this call has to make a new clone.
    GameObject* b = pool->Get(impact.get());
    EXPECT_EQ(a, fx);
    EXPECT_NE(b, fx) << "one effect is never handed out twice at once";
}

TEST_F(ParticlesPoolTest, ClonesThatDiedWhileIdleAreSkipped) {
    pool->PreWarm(impact.get(), 2);
    // Destruction takes effect with the next frame, so the child indexes stay valid throughout
    // this loop.
    for (size_t i = 0; i < HolderChildren(); ++i) Destroy(holder->transform().GetChild(i).gameObject());
    engine.Frame();
    ASSERT_EQ(HolderChildren(), 0u);
    // The pool's stack was filled with the two clones that are now dead. Get must pass over them
    // and create a live one that is pooled as well.
    GameObject* fx = pool->Get(impact.get());
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->activeInHierarchy());
    EXPECT_NE(fx->GetComponent<ParticleSystemPoolable>(), nullptr);
}

TEST_F(ParticlesPoolTest, DistinctTemplatesHaveTheirOwnStacks) {
    auto burn = MakeTemplate("Burn");
    burn->AddComponent<ParticleSystem>()->looping = false;
    pool->PreWarm(impact.get(), 2);
    pool->PreWarm(burn.get(), 3);
    EXPECT_NE(pool->TemplateID(*impact), pool->TemplateID(*burn));
    // Asking again for the same template gives the same id, on which finding the right stack
    // depends.
    EXPECT_EQ(pool->TemplateID(*impact), pool->TemplateID(*impact));
    GameObject* fx = pool->Get(burn.get());
    // A result of 0 means the name begins with "Burn"; the clone's name may go on after that.
    EXPECT_EQ(fx->name.find("Burn"), 0u);
    EXPECT_EQ(pool->IdleCount(*impact), 2u);
    EXPECT_EQ(pool->IdleCount(*burn), 2u);
}

TEST_F(ParticlesPoolTest, MissingTemplateIsLogged) {
    // A missing template gives a null result from Get and no clones from PreWarm, with a message
    // in the log rather than a crash.
    EXPECT_EQ(pool->Get(nullptr), nullptr);
    pool->PreWarm(nullptr, 3);
    EXPECT_TRUE(Log::CapturedContains("no effect template"));
}

}  // namespace
}  // namespace qm
