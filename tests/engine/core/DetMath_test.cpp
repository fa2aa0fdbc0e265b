#include "engine/core/DetMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace qm;

namespace {

struct Fn {
    const char* name;
    double (*ours)(double);
    long double (*reference)(long double);
    double lo, hi;  // the inputs swept
};

long double Sinl(long double x) { return sinl(x); }
long double Cosl(long double x) { return cosl(x); }
long double Tanl(long double x) { return tanl(x); }
long double Atanl(long double x) { return atanl(x); }
long double Asinl(long double x) { return asinl(x); }
long double Acosl(long double x) { return acosl(x); }

uint32_t BitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

}  // namespace

// A float result computed through these is the correctly rounded one (checked against the
// 64-bit-mantissa long double functions), so it cannot depend on which C library a build has.
TEST(DetMath, FloatResultsAreCorrectlyRounded) {
    const Fn fns[] = {
        {"sin", detmath::Sin, Sinl, -800, 800},   {"cos", detmath::Cos, Cosl, -800, 800},
        {"tan", detmath::Tan, Tanl, -20, 20},     {"atan", detmath::Atan, Atanl, -300, 300},
        {"asin", detmath::Asin, Asinl, -1, 1},    {"acos", detmath::Acos, Acosl, -1, 1},
        {"sin small", detmath::Sin, Sinl, -1, 1}, {"atan small", detmath::Atan, Atanl, -1, 1},
    };
    for (const Fn& f : fns) {
        SCOPED_TRACE(f.name);
        int wrong = 0;
        const int n = 30011;
        for (int i = 0; i <= n; ++i) {
            const float x = static_cast<float>(f.lo + (f.hi - f.lo) * i / n);
            const float ours = static_cast<float>(f.ours(x));
            const float want = static_cast<float>(f.reference(x));
            if (ours != want && ++wrong < 5)
                ADD_FAILURE() << f.name << "(" << x << ") = " << ours << ", not " << want;
        }
        EXPECT_EQ(wrong, 0);
    }
    // atan2 over every quadrant and both orders of magnitude.
    int wrong = 0;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j) {
            const float y = (i - 100) * 0.37f, x = (j - 100) * 0.53f;
            if (static_cast<float>(detmath::Atan2(y, x)) != static_cast<float>(atan2l(y, x))) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// The double results are part of a seed's battle too: these bits must not change by accident.
TEST(DetMath, FixedDoubleResults) {
    struct Case {
        double x, sin, cos, tan, atan;
    };
    const Case cases[] = {
        {0x1p-1, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1, 0x1.17b4f5bf3474ap-1, 0x1.dac670561bb5p-2},
        {-0x1.4p+1, -0x1.326af0dcfcabp-1, -0x1.9a2f7ef858b7dp-1, 0x1.7e79b4e00bb14p-1, -0x1.30b6d796a4da8p+0},
        {0x1.9p+6, -0x1.03425b78c4db8p-1, 0x1.b981dbf665fdfp-1, -0x1.2ca74d62b5d38p-1, 0x1.8f905eb2def21p+0},
        {0x1.86ap+16, 0x1.24daa9c527e96p-5, -0x1.ffac3841b3da8p-1, -0x1.250a9d503313cp-5,
         0x1.921f0d7e968a8p+0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(detmath::Sin(c.x), c.sin);
        EXPECT_EQ(detmath::Cos(c.x), c.cos);
        EXPECT_EQ(detmath::Tan(c.x), c.tan);
        EXPECT_EQ(detmath::Atan(c.x), c.atan);
        double s, co;
        detmath::SinCos(c.x, s, co);
        EXPECT_EQ(s, c.sin);
        EXPECT_EQ(co, c.cos);
    }
    EXPECT_EQ(detmath::Atan2(1.0, -2.0), 0x1.56c6e7397f5aep+1);
    EXPECT_EQ(detmath::Asin(0.3), 0x1.380159e14f7p-2);
    EXPECT_EQ(detmath::Acos(-0.7), 0x1.2c501446cd5f2p+1);
}

TEST(DetMath, EdgesFollowTheCLibrary) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const double pi = 3.141592653589793116;
    struct Case {
        const char* name;
        double y, x, want;
    };
    const Case atan2Cases[] = {
        {"+0, +0", 0.0, 0.0, 0.0},       {"-0, +0", -0.0, 0.0, -0.0},    {"+0, -0", 0.0, -0.0, pi},
        {"-0, -0", -0.0, -0.0, -pi},     {"+0, -1", 0.0, -1.0, pi},      {"1, 0", 1.0, 0.0, pi / 2},
        {"-1, -0", -1.0, -0.0, -pi / 2}, {"inf, inf", inf, inf, pi / 4}, {"inf, -inf", inf, -inf, 3 * pi / 4},
        {"-1, -inf", -1.0, -inf, -pi},   {"1, inf", 1.0, inf, 0.0},      {"-inf, 5", -inf, 5.0, -pi / 2},
    };
    for (const Case& c : atan2Cases) {
        SCOPED_TRACE(c.name);
        const double got = detmath::Atan2(c.y, c.x);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(std::signbit(got), std::signbit(c.want));
    }
    EXPECT_TRUE(std::isnan(detmath::Atan2(nan, 1.0)));
    EXPECT_TRUE(std::isnan(detmath::Atan2(1.0, nan)));
    EXPECT_TRUE(std::signbit(detmath::Sin(-0.0)));
    EXPECT_TRUE(std::signbit(detmath::Atan(-0.0)));
    EXPECT_TRUE(std::signbit(detmath::Asin(-0.0)));
    for (double bad : {inf, -inf, nan}) {
        EXPECT_TRUE(std::isnan(detmath::Sin(bad)));
        EXPECT_TRUE(std::isnan(detmath::Cos(bad)));
    }
    EXPECT_TRUE(std::isnan(detmath::Asin(1.0000001)));
    EXPECT_TRUE(std::isnan(detmath::Acos(-2.0)));
    EXPECT_EQ(detmath::Acos(1.0), 0.0);
    EXPECT_EQ(detmath::Atan(inf), pi / 2);
    // Far beyond any angle the game makes, still finite and bounded.
    EXPECT_LE(std::fabs(detmath::Sin(1e300)), 1.0);
    EXPECT_LE(std::fabs(detmath::Cos(-3e10)), 1.0);
}

// The C library's names are these functions in a binary that links the engine: Box2D and
// header-only libraries call sinf and atan2f, not the engine. The inputs are ones where glibc's
// own answer is a bit off the correctly rounded one.
TEST(DetMath, TheCLibraryNamesAreOurs) {
    // Through pointers, so the compiler cannot fold or inline the calls.
    float (*volatile sinfPtr)(float) = &::sinf;
    float (*volatile atan2fPtr)(float, float) = &::atan2f;
    double (*volatile cosPtr)(double) = &::cos;
    EXPECT_EQ(sinfPtr(0x1.eee524p-7f), 0x1.eee052p-7f);
    EXPECT_EQ(atan2fPtr(-0x1.afc7e2p+4f, -0x1.2eee2ep+5f), -0x1.42de62p+1f);
    EXPECT_EQ(cosPtr(0x1.28efe3524a4fbp-6), detmath::Cos(0x1.28efe3524a4fbp-6));
    float s = 0, c = 0;
    volatile float x = 0x1.eee524p-7f;
    ::sincosf(x, &s, &c);
    EXPECT_EQ(s, 0x1.eee052p-7f);
    EXPECT_EQ(c, static_cast<float>(detmath::Cos(0x1.eee524p-7f)));
}

// The float names take a shorter way and keep the last answers; they must still give the bits of
// the double functions rounded to float, over the whole range of angles the short way serves
// (nearly every float hits the fast path, a few in a thousand the full series, and the strides
// make many angles share a kept slot), at its ends and past them.
TEST(DetMath, FloatNamesRoundLikeTheDoubleFunctions) {
    std::vector<float> xs;
    const uint32_t top = BitsOf(2e6f);
    for (uint32_t u = 0; u < top; u += 997) xs.push_back(FromBits(u));
    for (uint32_t u = BitsOf(0.7f); u < BitsOf(0.9f); u += 7) xs.push_back(FromBits(u));  // round pi/4
    for (float edge : {1e6f, 0x1.fffffep-1f, 0x1p-149f, 0x1p-126f, 3.1415927f, 1.5707964f})
        for (int d = -3; d <= 3; ++d) xs.push_back(FromBits(BitsOf(edge) + static_cast<uint32_t>(d)));
    int wrong = 0;
    for (size_t i = 0; i < xs.size(); ++i)
        for (float x : {xs[i], -xs[i], xs[i / 2]}) {  // the halves ask again for earlier angles
            float s = 0, c = 0;
            detmath::SinCosF(x, s, c);
            double ds = 0, dc = 0;
            detmath::SinCos(x, ds, dc);
            const float ws = static_cast<float>(ds), wc = static_cast<float>(dc);
            const float sinf = static_cast<float>(detmath::Sin(x));
            if ((BitsOf(s) != BitsOf(ws) || BitsOf(c) != BitsOf(wc) ||
                 BitsOf(detmath::SinF(x)) != BitsOf(sinf) || BitsOf(detmath::CosF(x)) != BitsOf(wc)) &&
                ++wrong < 5)
                ADD_FAILURE() << std::hexfloat << "x = " << x << ": sin " << s << " / " << ws << ", cos " << c
                              << " / " << wc;
        }
    EXPECT_EQ(wrong, 0);
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                      FromBits(0xffffffffu)}) {
        float s = 0, c = 0;
        detmath::SinCosF(bad, s, c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c) && std::isnan(detmath::SinF(bad)));
    }
    EXPECT_TRUE(std::signbit(detmath::SinF(-0.0f)));
}

// The kept answers belong to each thread and start empty: on a new thread, the first asks of angles
// whose bits an empty slot could pass for, and the asks again, get the bits of the double functions.
TEST(DetMath, KeptAnswersStartEmptyOnEveryThread) {
    const float xs[] = {
        FromBits(0xffffffffu), FromBits(0x7fc00000u), 0.0f, -0.0f, FromBits(1), 1.0f, -3.1415927f};
    std::vector<uint32_t> got;
    std::thread([&] {
        for (int pass = 0; pass < 2; ++pass)  // a miss, then a hit
            for (float x : xs) {
                float s = 0, c = 0;
                detmath::SinCosF(x, s, c);
                got.push_back(BitsOf(s));
                got.push_back(BitsOf(c));
            }
    }).join();
    ASSERT_EQ(got.size(), 4 * std::size(xs));
    for (size_t i = 0; i < got.size(); i += 2) {
        const float x = xs[(i / 2) % std::size(xs)];
        SCOPED_TRACE(BitsOf(x));
        double ds = 0, dc = 0;
        detmath::SinCos(x, ds, dc);
        EXPECT_EQ(got[i], BitsOf(static_cast<float>(ds)));
        EXPECT_EQ(got[i + 1], BitsOf(static_cast<float>(dc)));
    }
}
