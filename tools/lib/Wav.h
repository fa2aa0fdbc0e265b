#pragma once
// 16-bit PCM WAV files, the format SDL_mixer loads and streams everywhere.
#include <cstdint>
#include <string>
#include <vector>

namespace qm::tools {

struct WavInfo {
    bool ok = false;
    std::string error;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<int16_t> samples;  // interleaved
};

/// Float samples in -1..1 to 16-bit; values outside are clamped, never wrapped.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

/// The complete bytes of a mono 16-bit WAV file.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate);

/// Writes the file via a temporary beside it; false when it cannot be written.
[[nodiscard]] bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate);

/// Parses a PCM WAV (RIFF, "fmt ", "data"); used by the tests and the content check.
WavInfo DecodeWav(const std::vector<uint8_t>& bytes);
WavInfo ReadWav(const std::string& path);

}  // namespace qm::tools
