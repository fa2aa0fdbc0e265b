#include <cstring>
#include <functional>
#include <string>

#include "PhysicsFixture.h"
#include "engine/physics/detail/Box2DBridge.h"

using namespace qm;
using namespace qm::test;

namespace {
// Bit for bit: the step's kept poses must not drift from a fresh walk up the tree.
void ExpectSamePose(const detail::WorldPose& a, const detail::WorldPose& b, const std::string& who) {
    EXPECT_EQ(0, std::memcmp(&a.m, &b.m, sizeof a.m)) << who;
    EXPECT_EQ(0, std::memcmp(&a.rot, &b.rot, sizeof a.rot)) << who;
    EXPECT_EQ(0, std::memcmp(&a.scale, &b.scale, sizeof a.scale)) << who;
    EXPECT_EQ(a.depth, b.depth) << who;
    EXPECT_EQ(a.conformal, b.conformal) << who;
}
}  // namespace

// Two figures of a few hundred parts each (more than a block of kept poses), turned, mirrored and
// unevenly scaled at some levels; asked in an order that reaches children before and after their
// parents. Between steps the game changes the tree in each of the ways below: kept poses must
// follow every one of them, and a level that does not change must keep its stamp.
TEST_F(PhysicsTest, KeptPosesMatchAFreshWalkUpTheTreeAfterEveryKindOfChange) {
    std::vector<Transform*> all;
    std::vector<Transform*> limbs;  // the first level of each limb
    for (int figure = 0; figure < 2; ++figure) {
        Transform* root = &Object("figure", {3.0f * figure, 1}, figure ? 180.0f : 0.0f)->transform();
        if (figure) root->localScale = {-1, 1, 1};
        all.push_back(root);
        for (int limb = 0; limb < 6; ++limb) {
            Transform* t = root;
            for (int level = 0; level < 40; ++level) {
                t = &Object("part", {0.1f * level, -0.2f * limb}, (level % 3) * 17.5f - limb, t)->transform();
                if (level == 5) t->localScale = {1.5f, 0.5f, 1};
                if (level == 0) limbs.push_back(t);
                all.push_back(t);
            }
        }
    }
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"turns and moves",
         [&] {
             for (size_t i = 0; i < all.size(); i += 7) {
                 all[i]->localRotation += 33;
                 all[i]->localPosition.x += 0.25f;
             }
         }},
        {"a turn of zero's other sign", [&] { all[3]->localRotation = -0.0f; }},
        {"uneven scale",
         [&] {
             limbs[2]->localScale = {2, 0.5f, 1};
         }},
        {"a limb moved to the other figure", [&] { limbs[1]->SetParent(limbs[8]); }},
        {"a limb made a root", [&] { limbs[9]->SetParent(nullptr, false); }},
    };

    detail::PoseCache cache;
    for (const Change& change : changes) {
        change.apply();
        // Stamps of the last step, to see which poses were kept.
        std::vector<uint64_t> before;
        for (Transform* t : all) before.push_back(cache.Get(*t).stamp);
        cache.Begin();
        for (size_t i = all.size(); i-- > 0;)
            if (i % 2 == 0) ExpectSamePose(cache.Get(*all[i]), detail::PoseOf(*all[i]), change.what);
        for (size_t i = 0; i < all.size(); ++i) {
            const detail::WorldPose& p = cache.Get(*all[i]);
            ExpectSamePose(p, detail::PoseOf(*all[i]), change.what);
            EXPECT_NE(p.stamp, 0u);
            if (std::string(change.what) == "nothing") {
                EXPECT_EQ(p.stamp, before[i]) << "kept, not made again";
            }
        }
    }
}

// A level written during the step (a body's pose written back) is marked, and every level below
// it, asked afterwards, follows; the levels beside it keep their poses.
TEST_F(PhysicsTest, AWrittenLevelIsFollowedByTheLevelsBelowItWithinTheStep) {
    Transform* root = &Object("root", {1, 2}, 30)->transform();
    Transform* spine = &Object("spine", {0, 1}, 10, root)->transform();
    Transform* chest = &Object("chest", {0, 0.5f}, -5, spine)->transform();
    Transform* arm = &Object("arm", {0.2f, 0}, 45, chest)->transform();
    Transform* leg = &Object("leg", {0, -1}, 80, root)->transform();
    detail::PoseCache cache;
    cache.Begin();
    for (Transform* t : {arm, leg}) (void)cache.Get(*t);
    const uint64_t legStamp = cache.Get(*leg).stamp;

    spine->localRotation = 70;
    spine->localPosition.x = 0.5f;
    cache.Moved(*spine);
    for (Transform* t : {arm, chest, spine, leg, root})
        ExpectSamePose(cache.Get(*t), detail::PoseOf(*t), t->gameObject()->name);
    EXPECT_EQ(cache.Get(*leg).stamp, legStamp);
}

// Past 64 levels a pose is composed the slow way, as a fresh walk does, on both sides of the edge.
TEST_F(PhysicsTest, PosesOfVeryDeepTreesMatchAFreshWalk) {
    std::vector<Transform*> chain{&Object("root", {0, 0}, 5)->transform()};
    for (int i = 0; i < 70; ++i) chain.push_back(&Object("link", {0.1f, 0}, 3, chain.back())->transform());
    detail::PoseCache cache;
    for (int round = 0; round < 2; ++round) {
        cache.Begin();
        // Deep ones first (nothing kept above them yet), then from the top.
        for (int i : {70, 64, 63, 0, 62, 63, 64, 65, 70})
            ExpectSamePose(cache.Get(*chain[i]), detail::PoseOf(*chain[i]), "level " + std::to_string(i));
        chain[10]->localRotation += 1;
    }
}

// The pattern of the writes after a step: each level of a chain is asked for its parent's pose,
// written, and marked, top down, and the next level asks at once; in between, levels beside the
// chain and below it are asked in both orders. Every answer follows the writes above it.
TEST_F(PhysicsTest, LevelsWrittenTopDownWithinAStepAreFollowedByEveryLevelBelow) {
    Transform* root = &Object("root", {1, 2}, 30)->transform();
    root->localScale = {-1, 1, 1};
    std::vector<Transform*> chain{root};
    for (int i = 0; i < 5; ++i)
        chain.push_back(&Object("link", {0.4f, 0.1f * i}, 12.5f * i, chain.back())->transform());
    Transform* side = &Object("side", {0, -1}, 70, chain[2])->transform();
    detail::PoseCache cache;
    for (int step = 0; step < 3; ++step) {
        cache.Begin();
        // Before the step: the deepest first, then the rest from the top.
        ExpectSamePose(cache.Get(*chain.back()), detail::PoseOf(*chain.back()), "deepest");
        for (Transform* t : chain) ExpectSamePose(cache.Get(*t), detail::PoseOf(*t), "before");
        for (size_t i = 1; i < chain.size(); ++i) {
            const detail::WorldPose parent = cache.Get(*chain[i - 1]);
            ExpectSamePose(parent, detail::PoseOf(*chain[i - 1]), "parent of a written level");
            chain[i]->localRotation += 7.0f + step;
            chain[i]->localPosition.x += 0.05f;
            cache.Moved(*chain[i]);
            ExpectSamePose(cache.Get(*side), detail::PoseOf(*side), "beside");
        }
        for (size_t i = chain.size(); i-- > 0;)
            ExpectSamePose(cache.Get(*chain[i]), detail::PoseOf(*chain[i]), "after, from below");
        ExpectSamePose(cache.Get(*side), detail::PoseOf(*side), "beside, after");
    }
}
