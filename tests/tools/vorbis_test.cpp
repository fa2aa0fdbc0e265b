/*
 * Checks the Ogg Vorbis writer and reader against each other through real files in the temp
 * folder. Generated sine tones are written, read back and compared sample by sample, and a second
 * test gives both sides a bad path or bad data. Sound is judged by its relative error, since the
 * codec is lossy and exact equality cannot hold.
 */
#include "tools/lib/Vorbis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tools/lib/Synth.h"

namespace fs = std::filesystem;
using namespace qm::tools;

namespace {
// The process id and test name keep parallel runs from sharing a file. Call it while a test is
// running, as gtest has no current test info outside one.
fs::path TempFile(const std::string& name) {
    return fs::temp_directory_path() /
           ("qm_vorbis_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name);
}
}  // namespace

// What is written decodes back to the same length and, within the codec's loss, the same sound.
TEST(OggVorbis, RoundTripKeepsLengthAndSound) {
    struct Case {
        const char* name;
        int samples;
        float freq, amp;
    };
    const Case cases[] = {
        {"tone", kSampleRate * 3 / 2, 440, 0.5f},
        {"loud_clamped", kSampleRate / 2, 220, 1.6f},  // beyond full scale: clamped, never wrapped
        {"short", 300, 1000, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> in(static_cast<size_t>(c.samples));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = c.amp * std::sin(2 * 3.14159265f * c.freq * static_cast<float>(i) / kSampleRate);
        const fs::path p = TempFile(std::string(c.name) + ".ogg");
        std::string why;
        ASSERT_TRUE(WriteOggVorbis(p.string(), in, kSampleRate, 0.4f, &why)) << why;
        EXPECT_FALSE(fs::exists(p.string() + ".tmp"));
        const OggInfo out = ReadOggVorbis(p.string());
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.channels, 1);
        EXPECT_EQ(out.sampleRate, kSampleRate);
        // Stops here on a mismatch, because the loop below indexes both vectors by the input's
        // length.
        ASSERT_EQ(out.samples.size(), in.size());
        double err = 0, ref = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const float want = std::clamp(in[i], -1.0f, 1.0f);
            err += (out.samples[i] - want) * (out.samples[i] - want);
            ref += want * want;
        }
        // Error energy over signal energy: 0.05 is one twentieth, about 13 dB of signal to noise.
        EXPECT_LT(err / ref, 0.05) << "signal to noise too low";
        fs::remove(p);
    }
}

TEST(OggVorbis, UnwritablePlaceAndDamagedFilesFailCleanly) {
    std::string why;
    EXPECT_FALSE(WriteOggVorbis("/nonexistent-dir/x.ogg", {0.1f, 0.2f}, kSampleRate, 0.4f, &why));
    EXPECT_FALSE(why.empty());
    const fs::path junk = TempFile("junk.ogg");
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the reader opens the file.
    std::ofstream(junk) << "OggS but not really";
    EXPECT_FALSE(ReadOggVorbis(junk.string()).ok);
    EXPECT_FALSE(ReadOggVorbis(TempFile("absent.ogg").string()).ok);
    fs::remove(junk);
}
