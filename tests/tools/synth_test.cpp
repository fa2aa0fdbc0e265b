/*
 * Checks the synthesiser and the music renderer on small inputs whose results can be worked out by
 * hand. JSON text goes through the parser to parameters, and the renderer turns those into a
 * buffer of samples in which the tests look at length, peaks, silence and zero crossings. Songs
 * take a shorter path, with one call that parses and renders and reports failure in its result.
 * Times turn into sample positions by multiplying by kSampleRate.
 */
#include "tools/lib/Synth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/lib/Music.h"

using namespace qm::tools;

namespace {

// The range includes from and excludes to, and is cut off at the end of the buffer. A range that
// starts past the end gives 0, the same as silence.
float Peak(const std::vector<float>& b, size_t from = 0, size_t to = SIZE_MAX) {
    float m = 0;
    for (size_t i = from; i < std::min(to, b.size()); ++i) m = std::max(m, std::abs(b[i]));
    return m;
}

SoundParams Parse(const std::string& json) {
    auto r = ParseSoundJson(json);
    EXPECT_TRUE(r.ok) << r.error << " in " << json;
    return r.params;
}

}  // namespace

TEST(Synth, LengthIsDelayPlusEnvelopeOfTheLongestVoice) {
    const auto p = Parse(R"({"voices":[
      {"wave":"square","freq":440,"attack":0.01,"decay":0.02,"sustain":0.1,"release":0.07},
      {"wave":"sine","freq":880,"attack":0.01,"sustain":0.05,"release":0.1,"delay":0.3}]})");
    const auto s = RenderSound(p);
    // The first voice ends at 0.01 + 0.02 + 0.1 + 0.07 = 0.2 s and the second at 0.3 + 0.16 = 0.46
    // s, so the second sets the length. It names no decay, so the sum relies on a default decay of
    // zero. Two samples are allowed for rounding.
    EXPECT_NEAR(static_cast<double>(s.size()), (0.3 + 0.01 + 0.05 + 0.1) * kSampleRate, 2.0);
    // The second voice starts after 0.3 s: between the end of the first and that start, silence.
    const size_t firstEnd = static_cast<size_t>(0.2 * kSampleRate) + 2;
    EXPECT_EQ(Peak(s, firstEnd, static_cast<size_t>(0.3 * kSampleRate)), 0.0f);
    // At 0.31 s the second voice has finished its attack and must be heard.
    EXPECT_GT(Peak(s, static_cast<size_t>(0.31 * kSampleRate)), 0.05f);
}

TEST(Synth, EnvelopeShape) {
    Voice v;
    v.attack = 0.1;
    v.decay = 0.1;
    v.sustainLevel = 0.5;
    v.sustain = 0.2;
    v.release = 0.2;
    const struct {
        double t, level;
    } table[] = {{-0.01, 0}, {0, 0},      {0.05, 0.5}, {0.1, 1.0}, {0.15, 0.75},
                 {0.3, 0.5}, {0.5, 0.25}, {0.6, 0},    {1.0, 0}};
    // The attack ends at 0.1, the decay at 0.2, the sustain at 0.4 and the release at 0.6. At 0.15
    // the level is halfway from 1 to 0.5, giving 0.75, and at 0.5 it is halfway from 0.5 to 0,
    // giving 0.25. Times before 0 and after the release give 0.
    for (const auto& row : table) EXPECT_NEAR(EnvelopeAt(v, row.t), row.level, 1e-9) << "t=" << row.t;
}

TEST(Synth, ZeroVolumeIsSilentAndEveryWaveEndsAtZero) {
    const auto mute = RenderSound(Parse(R"({"wave":"noise","freq":2000,"volume":0,"sustain":0.1})"));
    EXPECT_EQ(Peak(mute), 0.0f);
    for (const char* wave : {"square", "saw", "sine", "triangle", "noise"}) {
        const auto s = RenderSound(
            Parse(std::string(R"({"wave":")") + wave + R"(","freq":300,"sustain":0.05,"release":0.05})"));
        SCOPED_TRACE(wave);
        // The wave must first be loud enough to hear, or a silent buffer would pass the check on
        // its last sample.
        EXPECT_GT(Peak(s), 0.05f);
        // The last sample sits at the end of the release: no click when the clip stops.
        EXPECT_LT(std::abs(s.back()), 0.01f);
    }
}

TEST(Synth, LoudLayersAreLimitedNeverClipped) {
    const auto p = Parse(R"({"volume":1,"voices":[
      {"wave":"square","freq":100,"volume":2,"sustain":0.1},
      {"wave":"saw","freq":150,"volume":2,"sustain":0.1},
      {"wave":"noise","freq":2756,"volume":2,"sustain":0.1,"drive":3},
      {"wave":"square","freq":101,"volume":2,"sustain":0.1}]})");
    const auto s = RenderSound(p);
    // Four voices at volume 2 would add up far beyond full scale, so the mix has to be brought
    // down to the peak in the parameters. The small allowance is for float rounding.
    EXPECT_LE(Peak(s), static_cast<float>(p.peak) + 1e-6f);
    EXPECT_GT(Peak(s), 0.9f);  // limited, not squashed to nothing
}

TEST(Synth, SameParametersGiveTheSameSamples) {
    const char* json = R"({"voices":[{"wave":"noise","freq":900,"seed":42,"sustain":0.05},
                                   {"wave":"square","freq":300,"arp":[0,7],"arp_step":0.02,"vibrato_depth":1,"vibrato_rate":9}]})";
    // The samples are compared exactly, and each side is parsed anew. Noise must therefore depend
    // on its seed alone, with no generator state carried over from an earlier render.
    EXPECT_EQ(RenderSound(Parse(json)), RenderSound(Parse(json)));
}

TEST(Synth, SlideRaisesPitch) {
    // Count zero crossings in the first and last tenth: an upward slide of 24 semitones per second
    // over 0.5 s doubles the pitch.
    const auto s =
        RenderSound(Parse(R"({"wave":"sine","freq":200,"slide":24,"attack":0,"sustain":0.5,"release":0})"));
    auto crossings = [&](size_t from, size_t to) {
        int n = 0;
        // A crossing is a change of sign between neighbours, and the comparison adds 1 or 0.
        // Counting starts at from + 1 because each step looks one sample back.
        for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        return n;
    };
    const size_t tenth = s.size() / 10;
    const int early = crossings(0, tenth), late = crossings(s.size() - tenth, s.size());
    // The factor is below 2 because each count averages over a tenth of the clip. The middles of
    // those tenths lie 0.45 s apart, which is 10.8 semitones or a ratio of about 1.87.
    EXPECT_GT(late, early * 1.7);
}

TEST(Synth, BadParameterFilesAreRejectedWithAReason) {
    // In the last entry the first voice is valid and the second is not, so every voice has to be
    // checked and not just the first.
    const char* bad[] = {
        "not json",      R"({"wave":"kazoo"})", R"({"sustain":-1})",
        R"({"freq":0})", R"({"voices":[]})",    R"({"voices":[{"wave":"sine"},{"attack":"soon"}]})",
    };
    for (const char* b : bad) {
        const auto r = ParseSoundJson(b);
        EXPECT_FALSE(r.ok) << b;
        EXPECT_FALSE(r.error.empty()) << b;
    }
}

TEST(Music, NoteNames) {
    const struct {
        const char* name;
        double hz;
    } table[] = {{"A4", 440.0},  {"C4", 261.626},  {"A#4", 466.164}, {"Bb4", 466.164},
                 {"C-1", 8.176}, {"G#5", 830.609}, {"H4", 0},        {"C", 0},
                 {"C#", 0},      {"x", 0},         {"A4b", 0}};
    // Names that cannot be read give 0 instead of an error. The octave is required, so "C" and
    // "C#" fail, and the accidental must stand before it, so "A4b" fails while "Bb4" is the same
    // note as "A#4".
    for (const auto& row : table) EXPECT_NEAR(NoteFrequency(row.name), row.hz, 0.01) << row.name;
}

TEST(Music, LoopLengthFollowsTempoAndTailsWrapToTheStart) {
    // One note on the last step that rings well past the end of the loop.
    const char* song = R"({"tempo":120,"bars":2,"beats_per_bar":4,"instruments":{
      "bell":{"wave":"sine","freq":440,"attack":0.001,"release":0.5,"volume":0.5}},
      "tracks":[{"instrument":"bell","step":1,"notes":". . . . . . . A4"}]})";
    const auto m = RenderMusicJson(song);
    ASSERT_TRUE(m.ok) << m.error;
    // At tempo 120 a beat lasts 0.5 s, so two bars of four beats take 4 s. The note is the eighth
    // step and starts at 3.5 s.
    EXPECT_NEAR(m.seconds, 4.0, 1e-9);
    EXPECT_EQ(m.samples.size(), static_cast<size_t>(4 * kSampleRate));
    // Its release continues at the start of the buffer, so the loop has no gap or click.
    EXPECT_GT(Peak(m.samples, 0, kSampleRate / 10), 0.01f);
    // The wrapped tail must be over within the first second, and nothing may sound before the note
    // itself, so seconds 1 to 3 are exactly silent.
    EXPECT_EQ(Peak(m.samples, kSampleRate, 3 * kSampleRate), 0.0f);
}

TEST(Music, ShortPatternsRepeatToFillTheSong) {
    const char* song = R"({"tempo":60,"bars":4,"beats_per_bar":1,"instruments":{
      "hat":{"wave":"noise","freq":2756,"fixed":true,"attack":0.001,"sustain":0.01,"release":0.02,"volume":0.5}},
      "tracks":[{"instrument":"hat","step":1,"notes":"x"}]})";
    const auto m = RenderMusicJson(song);
    ASSERT_TRUE(m.ok) << m.error;
    // The pattern is one step long and the song has four bars of one beat, so it must play four
    // times, once at the start of each second.
    for (int beat = 0; beat < 4; ++beat)
        EXPECT_GT(Peak(m.samples, beat * kSampleRate, beat * kSampleRate + 1000), 0.05f) << "beat " << beat;
}

TEST(Music, SongErrorsNameTheTrack) {
    const auto unknown =
        RenderMusicJson(R"({"instruments":{},"tracks":[{"instrument":"tuba","notes":"A4"}]})");
    EXPECT_FALSE(unknown.ok);
    // The message must contain the missing instrument's name, so that an author can find the track
    // at fault.
    EXPECT_NE(unknown.error.find("tuba"), std::string::npos);
    // The instrument exists and "A4" is a valid note, which leaves "Q9" as the only cause of
    // failure and the text the message has to quote.
    const auto badNote = RenderMusicJson(
        R"({"instruments":{"a":{"wave":"sine"}},"tracks":[{"instrument":"a","notes":"A4 Q9"}]})");
    EXPECT_FALSE(badNote.ok);
    EXPECT_NE(badNote.error.find("Q9"), std::string::npos);
}
