#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <map>
#include <numeric>
#include <random>
#include <vector>

using namespace qm;

namespace {

/// Plays back chosen raw outputs, then repeats the last one: shows what a distribution does at the
/// edges of the generator's range.
struct Scripted {
    using result_type = uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
    std::vector<uint32_t> values;
    size_t next = 0;
    int draws = 0;
    result_type operator()() {
        ++draws;
        uint32_t v = values[std::min(next, values.size() - 1)];
        ++next;
        return v;
    }
};

}  // namespace

// The values a seed gives are part of what a seed means: a battle replays the same on every
// compiler, standard library and CPU only while these stay as they are.
TEST(Random, FixedOutputsForASeed) {
    std::mt19937 g(42);
    std::vector<int> ints;
    for (int i = 0; i < 8; ++i) ints.push_back(Random::IntInclusive(g, 0, 99));
    EXPECT_EQ(ints, (std::vector<int>{37, 79, 95, 18, 73, 77, 59, 59}));

    g.seed(42);
    std::vector<float> floats;
    for (int i = 0; i < 4; ++i) floats.push_back(Random::Float(g, -2.0f, 3.0f));
    // Exact bits, written as hexadecimal floats.
    EXPECT_EQ(floats, (std::vector<float>{-0x1.04b5ap-3f, 0x1.fb933p+0f, 0x1.607508p+1f, -0x1.153418p+0f}));

    g.seed(42);
    std::vector<size_t> picks;
    for (int i = 0; i < 6; ++i) picks.push_back(Random::Index(g, 7));
    EXPECT_EQ(picks, (std::vector<size_t>{2, 5, 6, 1, 5, 5}));

    g.seed(42);
    std::array<int, 8> v{0, 1, 2, 3, 4, 5, 6, 7};
    Random::Shuffle(v.begin(), v.end(), g);
    EXPECT_EQ(v, (std::array<int, 8>{4, 1, 3, 7, 0, 6, 5, 2}));

    g.seed(42);
    std::vector<bool> coins;
    for (int i = 0; i < 6; ++i) coins.push_back(Random::Chance(g, 0.5));
    EXPECT_EQ(coins, (std::vector<bool>{true, false, false, true, false, false}));

    g.seed(42);
    std::vector<uint64_t> wide;
    for (int i = 0; i < 3; ++i) wide.push_back(Random::Below64(g, 10'000'000'000ull));
    EXPECT_EQ(wide, (std::vector<uint64_t>{787846414ull, 2563451924ull, 9019323606ull}));
}

TEST(Random, IntegersStayInTheirRangeAndReachBothEnds) {
    struct Case {
        const char* name;
        int32_t lo, hi;
    };
    const Case cases[] = {
        {"digits", 0, 9},
        {"negative", -5, -2},
        {"across zero", -3, 3},
        {"one value", 7, 7},
        {"two values", 0, 1},
        {"whole range", INT32_MIN, INT32_MAX},
        {"top end", INT32_MAX - 2, INT32_MAX},
        {"bottom end", INT32_MIN, INT32_MIN + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 g(7);
        int32_t seenLo = INT32_MAX, seenHi = INT32_MIN;
        for (int i = 0; i < 4000; ++i) {
            int32_t r = Random::IntInclusive(g, c.lo, c.hi);
            ASSERT_GE(r, c.lo);
            ASSERT_LE(r, c.hi);
            seenLo = std::min(seenLo, r);
            seenHi = std::max(seenHi, r);
        }
        if (int64_t{c.hi} - c.lo < 100) {
            EXPECT_EQ(seenLo, c.lo);
            EXPECT_EQ(seenHi, c.hi);
        }
    }
    std::mt19937 g(7);
    EXPECT_EQ(Random::IntInclusive(g, 5, 2), 5) << "an empty range gives its low end";
    EXPECT_EQ(Random::Below(g, 0), 0u);
    EXPECT_EQ(Random::Index(g, 0), 0u);
}

// With n = 3 * 2^30, a plain `bits % n` gives the values under 2^30 twice as often as the rest
// (half of all draws instead of a third).
TEST(Random, NoModuloBias) {
    std::mt19937 g(1);
    const uint32_t n = 3u << 30;
    const int draws = 60000;
    int low = 0;
    for (int i = 0; i < draws; ++i) low += Random::Below(g, n) < (1u << 30);
    EXPECT_NEAR(double(low) / draws, 1.0 / 3.0, 0.01);

    // The rejection itself: a draw whose product with n has a low word under 2^32 mod n (here
    // 2^30) is drawn again. A raw 0 is such a draw; the top raw value is kept.
    Scripted s{{0u, 0xFFFFFFFFu}};
    EXPECT_EQ(Random::Below(s, n), uint32_t((uint64_t{0xFFFFFFFFu} * n) >> 32));
    EXPECT_EQ(s.draws, 2);

    // A small range is flat: a chi-square over six faces stays well under its 0.1 % limit (20.5).
    std::array<int, 6> faces{};
    for (int i = 0; i < 60000; ++i) ++faces[Random::IntInclusive(g, 1, 6) - 1];
    double chi = 0;
    for (int f : faces) chi += (f - 10000.0) * (f - 10000.0) / 10000.0;
    EXPECT_LT(chi, 20.5);
}

TEST(Random, FloatsCoverTheIntervalWithoutItsEnd) {
    struct Case {
        const char* name;
        float a, b;
    };
    const Case cases[] = {
        {"unit", 0.0f, 1.0f},
        {"negative", -3.0f, -1.0f},
        {"reversed", 2.0f, -2.0f},
        // Narrow next to its size: a + (b - a) * u rounds up to b for the top raw values.
        {"narrow", 1000.0f, 1000.0001f},
        {"huge", -3.0e38f, 3.0e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted bottom{{0u}}, top{{0xFFFFFFFFu}};
        EXPECT_EQ(Random::Float(bottom, c.a, c.b), c.a) << "the lowest draw gives a itself";
        const float t = Random::Float(top, c.a, c.b);
        EXPECT_NE(t, c.b) << "the highest draw never reaches b";
        EXPECT_TRUE(std::isfinite(t));
        std::mt19937 g(3);
        for (int i = 0; i < 2000; ++i) {
            float r = Random::Float(g, c.a, c.b);
            ASSERT_TRUE(c.a < c.b ? (r >= c.a && r < c.b) : (r <= c.a && r > c.b)) << r;
        }
    }
    Scripted any{{12345u}};
    EXPECT_EQ(Random::Float(any, 4.0f, 4.0f), 4.0f);
    EXPECT_EQ(any.draws, 1) << "an empty interval still takes its draw, so the stream stays in step";

    std::mt19937 g(9);
    double sum = 0;
    for (int i = 0; i < 40000; ++i) sum += Random::Unit(g);
    EXPECT_NEAR(sum / 40000, 0.5, 0.01);
}

TEST(Random, ChanceKeepsItsOddsAndTakesOneDraw) {
    struct Case {
        double p, expected;
    };
    for (Case c : {Case{0.0, 0.0}, Case{-1.0, 0.0}, Case{1.0, 1.0}, Case{2.0, 1.0}, Case{0.25, 0.25},
                   Case{std::nan(""), 0.0}}) {
        SCOPED_TRACE(c.p);
        std::mt19937 g(5), twin(5);
        int yes = 0;
        for (int i = 0; i < 20000; ++i) yes += Random::Chance(g, c.p);
        EXPECT_NEAR(yes / 20000.0, c.expected, 0.015);
        twin.discard(20000);
        EXPECT_EQ(g(), twin()) << "one draw per call whatever the odds";
    }
}

TEST(Random, ShuffleIsAFairPermutation) {
    std::mt19937 g(11);
    std::map<std::array<int, 3>, int> seen;
    for (int i = 0; i < 60000; ++i) {
        std::array<int, 3> v{0, 1, 2};
        Random::Shuffle(v.begin(), v.end(), g);
        ++seen[v];
    }
    ASSERT_EQ(seen.size(), 6u);
    for (auto& [perm, count] : seen) EXPECT_NEAR(count, 10000, 400);

    std::vector<int> big(500);
    std::iota(big.begin(), big.end(), 0);
    Random::Shuffle(big.begin(), big.end(), g);
    EXPECT_FALSE(std::is_sorted(big.begin(), big.end()));
    std::sort(big.begin(), big.end());
    for (int i = 0; i < 500; ++i) ASSERT_EQ(big[i], i);

    std::vector<int> none, one{42};
    Random::Shuffle(none.begin(), none.end(), g);
    Random::Shuffle(one.begin(), one.end(), g);
    EXPECT_EQ(one, std::vector<int>{42});
}
