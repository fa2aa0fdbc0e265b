/*
 * Pins the WAV encoder's byte layout field by field, then checks that the decoder restores the
 * same samples and refuses damaged input, and that float to 16-bit conversion saturates. The
 * header is read through two small little-endian helpers rather than a struct, so the checks
 * depend on neither padding nor the host's byte order.
 */
#include "tools/lib/Wav.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qm::tools;

namespace {
// The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
// otherwise reach int's sign bit. The caller keeps at + 3 inside the buffer.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
}  // namespace

TEST(Wav, HeaderDescribesMono16Bit44k) {
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
    const auto b = EncodeWav(samples, 44100);
    ASSERT_EQ(b.size(), 44u + samples.size() * 2);
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    // RIFF counts what follows its own first 8 bytes: five samples make 54 bytes, so 46 here.
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(U32(b, 16), 16u);     // fmt chunk size
    EXPECT_EQ(U16(b, 20), 1);       // PCM
    EXPECT_EQ(U16(b, 22), 1);       // mono
    EXPECT_EQ(U32(b, 24), 44100u);  // sample rate
    EXPECT_EQ(U32(b, 28), 88200u);  // byte rate
    EXPECT_EQ(U16(b, 32), 2);       // block align
    EXPECT_EQ(U16(b, 34), 16);      // bits
    EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
    EXPECT_EQ(U32(b, 40), samples.size() * 2);
    EXPECT_EQ(static_cast<int16_t>(U16(b, 44 + 2 * 3)), 32767);  // little-endian samples
    EXPECT_EQ(static_cast<int16_t>(U16(b, 44 + 2 * 4)), -32768);

    const auto back = DecodeWav(b);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.samples, samples);
    EXPECT_EQ(back.sampleRate, 44100);
}

TEST(Wav, DamagedFilesAreRejected) {
    auto good = EncodeWav({1, 2, 3, 4}, 44100);
    auto truncated = good;
    // Cuts off the last sample while the header still announces 8 bytes of data.
    truncated.resize(truncated.size() - 2);
    auto wrongMagic = good;
    wrongMagic[0] = 'X';
    const std::vector<std::vector<uint8_t>> bad = {{}, truncated, wrongMagic};
    for (const auto& b : bad) EXPECT_FALSE(DecodeWav(b).ok);
}

TEST(Wav, ConversionClampsInsteadOfWrapping) {
    const auto pcm = ToPcm16({0.0f, 1.0f, -1.0f, 1.7f, -3.0f, 0.5f});
    EXPECT_EQ(pcm[0], 0);
    EXPECT_EQ(pcm[1], 32767);
    EXPECT_EQ(pcm[2], -32767);
    EXPECT_EQ(pcm[3], 32767);  // a wrap would turn this negative
    EXPECT_EQ(pcm[4], -32767);
    // 0.5 scales to 16383.5, so the tolerance accepts either rounding.
    EXPECT_NEAR(pcm[5], 16384, 1);
}
