/*
 * Checks the rules for command-line values and the frame cost statistics, all without an engine.
 * ParseSize and CheckOptions are run over tables of cases; CheckOptions answers with an empty text
 * when it accepts the options and otherwise with a message that must contain the rule broken.
 * FrameStats is fed costs directly, and its approximate quantiles are held against exact ones
 * taken from a sorted list.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/FrameStats.h"
#include "app/Runner.h"

using namespace qm::app;

// Both limits are inclusive: 64 and 8192 pass, 63 and 8193 do not. The whole text must fit the
// form, so trailing letters or a space before the x refuse it.
TEST(Options, SizeMustBeTwoWholeSidesWithinTheLimits) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    };
    const Case cases[] = {
        {"1280x590", true, 1280, 590}, {"64x64", true, 64, 64},        {"8192x8192", true, 8192, 8192},
        {"640x480junk", false, 0, 0},  {"63x480", false, 0, 0},        {"640x8193", false, 0, 0},
        {"x480", false, 0, 0},         {"640x", false, 0, 0},          {"-640x480", false, 0, 0},
        {"640 x480", false, 0, 0},     {"99999999999x1", false, 0, 0}, {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(ParseSize(c.text, w, h), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.text;
    }
}

TEST(Options, ValuesThatCannotBeHonouredAreRefusedWithTheRule) {
    struct Case {
        const char* name;
        RunOptions opt;
        const char* rule;  // empty: accepted
    };
    // Starts from the defaults and changes only what the case is about, so a refusal comes from
    // those fields.
    auto make = [](auto edit) {
        RunOptions o;
        edit(o);
        return o;
    };
    // The "Given" flags tell a value that was set from a default: "seconds 0" changes only the
    // flag and is refused, while the plain defaults pass. A headless shot at 11 fails against the
    // run's end at 10 but passes once the run lasts 20.
    const Case cases[] = {
        {"defaults", RunOptions{}, ""},
        {"seconds 0", make([](RunOptions& o) { o.secondsGiven = true; }), "--seconds must be"},
        {"seconds -1", make([](RunOptions& o) { o.secondsGiven = true, o.seconds = -1; }),
         "--seconds must be"},
        {"at alone", make([](RunOptions& o) { o.screenshotAtGiven = true, o.screenshotAt = 2; }),
         "--at needs"},
        {"shot after the end",
         make([](RunOptions& o) { o.headless = true, o.screenshot = "a.png", o.screenshotAt = 11; }),
         "after the run ends at 10"},
        {"shot inside --seconds", make([](RunOptions& o) {
             o.headless = true, o.screenshot = "a.png", o.screenshotAt = 11, o.seconds = 20,
             o.secondsGiven = true;
         }),
         ""},
        {"shot with a script", make([](RunOptions& o) { o.script = "s.txt", o.screenshot = "a.png"; }),
         "cannot be used with --script"},
        {"windowed shot, no end", make([](RunOptions& o) { o.screenshot = "a.png", o.screenshotAt = 500; }),
         ""},
    };
    for (const Case& c : cases) {
        std::string why = CheckOptions(c.opt);
        if (*c.rule == 0)
            EXPECT_EQ(why, "") << c.name;
        else
            EXPECT_NE(why.find(c.rule), std::string::npos) << c.name << ": " << why;
    }
}

TEST(FrameCosts, QuantilesComeWithinABucketOfTheExactOnes) {
    FrameStats stats;
    std::vector<double> all;
    std::mt19937 rng(7);
    // The median lies at 800 with a long upper tail: the 0.999 quantile is near 5100, so the
    // buckets are tried over a wide range.
    std::lognormal_distribution<double> cost(std::log(800.0), 0.6);
    for (int i = 0; i < 200000; ++i) {
        double us = cost(rng);
        all.push_back(us);
        stats.Add(us);
    }
    std::sort(all.begin(), all.end());
    for (double q : {0.5, 0.99, 0.999}) {
        // The nearest-rank quantile: for q = 0.5 and 200000 values this is index 99999.
        double exact = all[static_cast<size_t>(std::ceil(q * all.size())) - 1];
        // The ratio is checked, so the allowed error is 2.5 percent of the value at every size.
        EXPECT_NEAR(stats.Quantile(q) / exact, 1.0, 0.025) << "q=" << q;
    }
    EXPECT_EQ(stats.worst(), all.back());
    EXPECT_EQ(stats.Quantile(1), all.back());
    EXPECT_EQ(stats.count(), all.size());
}

TEST(FrameCosts, EdgesStayInRange) {
    FrameStats none;
    EXPECT_EQ(none.Quantile(0.5), 0);
    FrameStats odd;
    // Three of the four values belong in the first bucket, so the median must fall there too,
    // whatever the huge one does.
    for (double us : {-5.0, 0.0, std::nan(""), 1e12}) odd.Add(us);
    EXPECT_EQ(odd.count(), 4u);
    EXPECT_LT(odd.Quantile(0.5), 0.11) << "negative, zero and NaN count as free frames (the first bucket)";
    EXPECT_EQ(odd.worst(), 1e12) << "the worst is exact even past the last bucket";
    FrameStats one;
    one.Add(250);
    EXPECT_EQ(one.Quantile(0.5), 250) << "never above the worst frame seen";
}
