#include <cstring>

#include "PhysicsFixture.h"
#include "engine/physics/detail/Box2DBridge.h"

using namespace qm;
using namespace qm::test;

namespace {
// Bit for bit: the step's cached poses must not drift from a fresh walk up the tree.
void ExpectSamePose(const detail::WorldPose& a, const detail::WorldPose& b, const std::string& who) {
    EXPECT_EQ(0, std::memcmp(&a.m, &b.m, sizeof a.m)) << who;
    EXPECT_EQ(0, std::memcmp(&a.rot, &b.rot, sizeof a.rot)) << who;
    EXPECT_EQ(0, std::memcmp(&a.scale, &b.scale, sizeof a.scale)) << who;
    EXPECT_EQ(a.depth, b.depth) << who;
    EXPECT_EQ(a.conformal, b.conformal) << who;
}
}  // namespace

// Two figures of a few hundred parts each (more than the table starts with), turned, mirrored and
// unevenly scaled at some levels; asked in an order that reaches children before and after their
// parents, then again after parts moved and the cache was cleared.
TEST_F(PhysicsTest, CachedPosesMatchAFreshWalkUpTheTree) {
    std::vector<Transform*> all;
    for (int figure = 0; figure < 2; ++figure) {
        Transform* root = &Object("figure", {3.0f * figure, 1}, figure ? 180.0f : 0.0f)->transform();
        if (figure) root->localScale = {-1, 1, 1};
        all.push_back(root);
        for (int limb = 0; limb < 6; ++limb) {
            Transform* t = root;
            for (int level = 0; level < 40; ++level) {
                t = &Object("part", {0.1f * level, -0.2f * limb}, (level % 3) * 17.5f - limb, t)->transform();
                if (level == 5) t->localScale = {1.5f, 0.5f, 1};
                all.push_back(t);
            }
        }
    }

    detail::PoseCache cache;
    for (int round = 0; round < 2; ++round) {
        cache.Clear();
        // Deepest first on even indices, then the rest: hits and misses at every depth.
        for (size_t i = all.size(); i-- > 0;)
            if (i % 2 == 0) ExpectSamePose(cache.Get(*all[i]), detail::PoseOf(*all[i]), "deep first");
        for (size_t i = 0; i < all.size(); ++i)
            ExpectSamePose(cache.Get(*all[i]), detail::PoseOf(*all[i]), "again");
        // Between steps the game moves things: a cleared cache must not serve the old poses.
        for (size_t i = 0; i < all.size(); i += 7) {
            all[i]->localRotation += 33;
            all[i]->localPosition.x += 0.25f;
        }
    }
}
