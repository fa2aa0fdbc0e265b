/*
 * Checks that mastering brings rendered sounds and loops to their target loudness without offset,
 * excess peaks or a broken loop point. Most tests build a short sound from inline JSON, render it,
 * and then measure the samples with the analysis functions. Mastering changes the buffer it is
 * given, so measurements have to come after the call and after its ok flag. The final test
 * measures the shipped content through the sound report instead of inline examples.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tools/lib/Analysis.h"
#include "tools/lib/Master.h"
#include "tools/lib/Music.h"
#include "tools/lib/SoundReport.h"
#include "tools/lib/Synth.h"

using namespace qm::tools;

namespace {

// The fatal ASSERT macros only work in functions returning void, so a parse error is recorded here
// and rendering goes on with whatever parameters came back.
std::vector<float> Render(const std::string& json) {
    auto r = ParseSoundJson(json);
    EXPECT_TRUE(r.ok) << r.error;
    return RenderSound(r.params);
}

MasterSettings Settings() {
    MasterSettings s;
    // Only the targets are set; the peak, the phone loss limit and the rest keep the defaults of
    // MasterSettings.
    s.targets = {{"impact", -15}, {"ui", -21}};
    return s;
}

}  // namespace

TEST(Mastering, RemovesDcReachesItsLevelAndIsHeardOnAPhone) {
    const struct {
        const char* what;
        const char* json;
        const char* category;
    } cases[] = {
        // An unequal duty cycle carries a large DC offset.
        {"narrow square", R"({"wave":"square","freq":700,"duty":0.1,"sustain":0.2,"release":0.05})", "ui"},
        // A low thump has almost nothing above a small speaker's cut-off.
        {"low thump", R"({"wave":"sine","freq":55,"slide":-10,"attack":0.002,"sustain":0.1,"release":0.4})",
         "impact"},
        {"quiet click", R"({"wave":"noise","freq":2756,"volume":0.02,"sustain":0.005,"release":0.02})", "ui"},
    };
    const auto settings = Settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Render(c.json);
        const auto r = MasterSound(s, c.category, settings);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_LT(std::abs(DcOffset(s)), 0.01);
        // The level may miss its target by 1 dB either way, so a "ui" sound has to end between -22
        // and -20.
        EXPECT_NEAR(PlayedLevel(s), settings.targets.at(c.category), 1.0);
        // The loss is the played level before the phone speaker filter minus the level after it.
        // The low thump is the hard case, since nearly all of its energy lies where the filter
        // cuts.
        EXPECT_LE(PlayedLevel(s) - PlayedLevel(PhoneSpeaker(s)), settings.phoneMaxLossDb + 1.0);
        EXPECT_LE(PeakOf(s), settings.peak + 1e-6);
    }
}

TEST(Mastering, UnknownCategoryAndBadSettingsAreErrors) {
    auto s = Render(R"({"wave":"sine","sustain":0.1})");
    // The settings hold targets for "impact" and "ui" only, and a category without a target must
    // be refused rather than given a default level.
    EXPECT_FALSE(MasterSound(s, "kazoo", Settings()).ok);
    MasterSettings m;
    std::string err;
    EXPECT_FALSE(ParseMasterJson(R"({"targets":{"ui":"loud"}})", m, err));
    // The targets here are valid, so the negative cut-off alone must cause the refusal. The line
    // after it shows that the cut-off may be left out.
    EXPECT_FALSE(ParseMasterJson(R"({"targets":{"ui":-20},"low_pass_hz":-1})", m, err));
    EXPECT_TRUE(ParseMasterJson(R"({"targets":{"ui":-20}})", m, err)) << err;
}

TEST(Mastering, ALoopStaysSeamless) {
    // A loop whose wave runs straight on across its end: after the DC filter and the top cut the
    // step across the loop point must stay as small as any other step.
    std::vector<float> loop(kSampleRate);
    // At 110 Hz a buffer of one second holds exactly 110 cycles, so the last sample runs on into
    // the first. The added 0.3 is the offset that mastering has to remove.
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i] = static_cast<float>(0.3 + 0.4 * std::sin(2 * 3.14159265358979 * 110.0 * i / kSampleRate));
    MasterSettings m = Settings();
    ASSERT_TRUE(MasterLoop(loop, -20, m).ok);
    double biggest = 0;
    for (size_t i = 1; i < loop.size(); ++i)
        biggest = std::max(biggest, std::abs(double(loop[i]) - loop[i - 1]));
    // The step from the last sample back to the first is compared with the largest step inside the
    // loop. The sine starts at its steepest point, so the seam is already close to that maximum,
    // and 5% is left as margin.
    EXPECT_LE(std::abs(double(loop.front()) - loop.back()), biggest * 1.05);
    EXPECT_LT(std::abs(DcOffset(loop)), 0.01);
}

TEST(Mastering, TakesDifferButStayTheSameSound) {
    auto p =
        ParseSoundJson(R"({"variants":3,"voices":[{"wave":"noise","freq":1200,"sustain":0.05,"release":0.1},
                                                      {"wave":"triangle","freq":500,"slide":-20,"release":0.1}]})");
    ASSERT_TRUE(p.ok) << p.error;
    const auto a = RenderSound(Variant(p.params, 0)), b = RenderSound(Variant(p.params, 1)),
               c = RenderSound(Variant(p.params, 2));
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    const auto other = Render(R"({"wave":"sine","freq":2000,"sustain":0.3,"release":0.3})");
    // This is the larger distance of takes 1 and 2 from take 0. A different sound must lie more
    // than three times as far away: if the takes differ by 2, it needs more than 6.
    const double own =
        std::max(Distance(FingerprintOf(a), FingerprintOf(b)), Distance(FingerprintOf(a), FingerprintOf(c)));
    EXPECT_LT(own, 3.0);
    EXPECT_GT(Distance(FingerprintOf(a), FingerprintOf(other)), 3 * own);
    // Three variants are accepted above, while nine must be turned down by the parser.
    EXPECT_FALSE(ParseSoundJson(R"({"variants":9,"wave":"sine"})").ok);
}

TEST(Music, ALateTrackWrapsRoundTheLoop) {
    // Four one-beat notes starting at beat 6 of an 8-beat loop: the last two sound at beats 0 and 1.
    const char* song = R"({"tempo":60,"bars":2,"beats_per_bar":4,"instruments":{
      "tick":{"wave":"square","freq":1000,"fixed":true,"attack":0.001,"sustain":0.02,"release":0.01,"volume":0.5}},
      "tracks":[{"instrument":"tick","step":1,"start":6,"notes":"x x x x . . . ."}]})";
    const auto m = RenderMusicJson(song);
    ASSERT_TRUE(m.ok) << m.error;
    auto loudAt = [&](double beat) {
        // At tempo 60 a beat lasts one second, so a beat number times the sample rate is a sample
        // index. The window of a fiftieth of a second, 20 ms, is shorter than the 31 ms note, and
        // even at beat 7 it stays inside the 8-second buffer.
        const size_t from = static_cast<size_t>(beat * kSampleRate);
        float peak = 0;
        for (size_t i = from; i < from + kSampleRate / 50; ++i) peak = std::max(peak, std::abs(m.samples[i]));
        return peak > 0.05f;
    };
    for (double beat : {0.0, 1.0, 6.0, 7.0}) EXPECT_TRUE(loudAt(beat)) << "beat " << beat;
    // Beats 2 to 5 are the four rests of the pattern, wrapped round in the same way as the notes.
    for (double beat : {2.0, 3.0, 4.0, 5.0}) EXPECT_FALSE(loudAt(beat)) << "beat " << beat;
}

// The content as shipped: even levels, no DC, heard on a phone, damage kinds told apart, music under
// the impacts.
TEST(ShippedSounds, MeetTheirMeasuredTargets) {
    const auto r = BuildSoundReport(QM_SOURCE_DIR "/content");
    // Each error is reported without stopping, so a single run shows all of them.
    for (const auto& e : r.errors) ADD_FAILURE() << e;
    ASSERT_FALSE(r.clips.empty());
    EXPECT_LE(r.levelSpreadDb, 12.0);
    EXPECT_LE(r.maxDc, 0.01);
    EXPECT_LE(r.maxPhoneLossDb, 12.0);
    // The two most alike impact sounds must still differ more than the least alike takes of one
    // impact, or a player could not tell a new kind from another take.
    EXPECT_GT(r.nearestImpactPair, r.farthestImpactVariants) << r.nearestImpactPairNames;
    ASSERT_FALSE(r.music.empty());
    // With a median impact at -15, for example, the loudest music may reach -21 at most.
    EXPECT_GE(r.medianImpactLufs - r.loudestMusicLufs, 6.0);
}
