// The stand-in float conversions must write exactly what the standard library writes (saves
// and the save text are compared across builds) and read what it reads.
#include "engine/platform/CharConv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace qm {
namespace {

// Reference text: with no format or precision given, std::to_chars writes the shortest digits that
// read back as the same value. It adds no terminator, so the string is cut at r.ptr.
std::string Std(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
// A separate overload, not a cast: 0.1f is "0.1" as a float but "0.10000000149011612" once widened
// to double.
std::string Std(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
std::string Ours(float v) {
    char buf[64];
    auto r = detail::ShortestToChars(buf, buf + sizeof buf, v, true);
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(r.ec, std::errc{});
    return std::string(buf, r.ptr);
}
// The flag is false for double and true for float, as the shortest digits depend on which type
// they must read back to.
std::string Ours(double v) {
    char buf[64];
    auto r = detail::ShortestToChars(buf, buf + sizeof buf, v, false);
    EXPECT_EQ(r.ec, std::errc{});
    return std::string(buf, r.ptr);
}

TEST(CharConv, WritesWhatTheStandardWritesForChosenFloats) {
    // Fixed against scientific at their crossing points, ties, powers of two (lopsided
    // intervals), the extremes and the values a save holds.
    const float cases[] = {0.1f,
                           0.5f,
                           1.0f,
                           -2.5f,
                           100.0f,
                           1e4f,
                           1e5f,
                           123456.0f,
                           1234567.0f,
                           1e7f,
                           1e10f,
                           1e-4f,
                           1e-5f,
                           0.001f,
                           3.14159f,
                           0.3f,
                           16777216.0f,
                           8388608.0f,
                           0.00012f,
                           1.5e-5f,
                           2.0e9f,
                           9.999999e-5f,
                           -0.0f,
                           0.0f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (float v : cases) EXPECT_EQ(Ours(v), Std(v)) << "float " << Std(v);
    for (float v : cases)
        EXPECT_EQ(Ours(static_cast<double>(v)), Std(static_cast<double>(v))) << "double " << Std(v);
    // Written out here because the random test below skips NaN.
    EXPECT_EQ(Ours(std::nanf("")), "nan");
}

TEST(CharConv, WritesWhatTheStandardWritesForRandomBitPatterns) {
    std::mt19937 rng(7);
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        // Random bits rather than random values spread the samples over the exponents, so very
        // small and very large numbers are covered as well as ordinary ones.
        float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (std::isnan(v)) continue;
        ASSERT_EQ(Ours(v), Std(v)) << "bits " << std::bit_cast<uint32_t>(v);
        ++checked;
    }
    // Every power of two of the float range, and its neighbours, where the shortest digits
    // most often differ from the correctly rounded ones.
    for (int e = -149; e <= 127; ++e)
        for (float v : {std::ldexp(1.0f, e), std::nextafter(std::ldexp(1.0f, e), 0.0f),
                        std::nextafter(std::ldexp(1.0f, e), INFINITY)})
            ASSERT_EQ(Ours(v), Std(v)) << "2^" << e;
    // About 1 in 256 bit patterns is a NaN, some 780 of 200000, so the bound holds easily and
    // fails only if the loop skips far more than that.
    EXPECT_GT(checked, 190000);
}

TEST(CharConv, ReadsAsTheStandardReads) {
    struct Case {
        const char* text;
        size_t used;  // characters consumed, 0: refused
    };
    // An exponent counts only with digits, so "1e" and "1e+" end after the 1; "0x1p3" ends after
    // the 0, as no hex prefix is read. A leading plus or space is refused, a leading minus before
    // a number is not.
    const Case cases[] = {
        {"0.1", 3},  {"-2.5", 4},
        {"1e5", 3},  {"1e", 1},
        {"1e+", 1},  {".5", 2},
        {"5.", 2},   {"1.5e-3x", 6},
        {"inf", 3},  {"-infinity", 9},
        {"nan", 3},  {"nan(12)", 7},
        {"nan(", 3}, {"0x1p3", 1},
        {"", 0},     {"+1", 0},
        {" 1", 0},   {"-", 0},
        {".", 0},    {"e5", 0},
        {"abc", 0},  {"3.4028235e38", 12},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::char_traits<char>::length(c.text);
        float ours = 42, std_ = 42;
        auto a = FloatFromChars(c.text, end, ours);
        auto b = std::from_chars(c.text, end, std_);
        double oursD = 42;
        auto d = detail::ParseDecimal(c.text, end, oursD, false);
        EXPECT_EQ(a.ec, b.ec) << c.text;
        EXPECT_EQ(d.ec, b.ec) << c.text;
        if (c.used == 0) {
            EXPECT_EQ(b.ec, std::errc::invalid_argument) << c.text;
            EXPECT_EQ(d.ptr, c.text) << c.text;
            continue;
        }
        EXPECT_EQ(b.ptr - c.text, static_cast<long>(c.used)) << c.text;
        EXPECT_EQ(d.ptr - c.text, static_cast<long>(c.used)) << c.text;
        // NaN equals nothing, itself included, so it is compared by kind.
        if (std::isnan(std_)) {
            EXPECT_TRUE(std::isnan(oursD)) << c.text;
        } else {
            // Narrowed first, because the reference is a float: 0.1 read as a double differs from
            // 0.1f.
            EXPECT_EQ(static_cast<float>(oursD), std_) << c.text;
        }
    }
}

TEST(CharConv, RefusesTooSmallABuffer) {
    char buf[4];
    // "0.123" takes five characters and the buffer holds four.
    auto r = detail::ShortestToChars(buf, buf + sizeof buf, 0.123f, true);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    // As with std::to_chars, a failed write reports the end of the buffer, not the point reached.
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(CharConv, RoundTripsEveryWrittenFloat) {
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        // NaN would fail the comparison below even after a correct round trip.
        if (!std::isfinite(v)) continue;
        std::string s = Ours(v);
        double back = 0;
        ASSERT_EQ(detail::ParseDecimal(s.data(), s.data() + s.size(), back, true).ec, std::errc{}) << s;
        // Exact equality, with no tolerance: the text must carry enough digits to pick out this
        // one float.
        ASSERT_EQ(static_cast<float>(back), v) << s;
    }
}

}  // namespace
}  // namespace qm
