/*
 * Converts float samples to 16-bit PCM and writes and reads WAV files. EncodeWav builds the whole
 * file in memory and WriteWav stores it through a temporary file; ReadWav loads a file and leaves
 * all checking to DecodeWav. The byte helpers fix little-endian order whatever the host uses, and
 * both directions rely on them.
 */
#include "tools/lib/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qm::tools {
namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}
// Does no bounds check, so callers must make sure that four bytes exist at the position. The casts
// come before the shifts because a byte promotes to signed int, which a shift by 24 could
// overflow.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> out;
    out.reserve(samples.size());
    for (float s : samples) {
        // NaN and infinities become silence, as lrint has no usable result for them. Full scale
        // maps to 32767 on both sides, so -32768 is never produced.
        const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        out.push_back(static_cast<int16_t>(std::lrint(c * 32767.0f)));
    }
    return out;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field, hence 36 and not the full 44 header
    // bytes. 100 samples give 200 data bytes, a RIFF size of 236 and a file of 244 bytes.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, static_cast<uint32_t>(sampleRate));
    Put32(b, static_cast<uint32_t>(sampleRate) * 2);  // byte rate
    Put16(b, 2);                                      // block align
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
    const auto bytes = EncodeWav(samples, sampleRate);
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

WavInfo DecodeWav(const std::vector<uint8_t>& b) {
    WavInfo w;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        w.error = "not a RIFF/WAVE file";
        return w;
    }
    if (Get32(b, 4) + 8 != b.size()) {
        w.error = "RIFF size does not match the file size";
        return w;
    }
    bool haveFmt = false;
    size_t at = 12;
    // Walks the chunks in file order and returns at the first "data" chunk, so "fmt " has to come
    // before it. Chunks with other tags are skipped.
    while (at + 8 <= b.size()) {
        const std::string tag(b.begin() + static_cast<ptrdiff_t>(at),
                              b.begin() + static_cast<ptrdiff_t>(at) + 4);
        const uint32_t len = Get32(b, at + 4);
        const size_t body = at + 8;
        if (body + len > b.size()) {
            w.error = "chunk \"" + tag + "\" runs past the end";
            return w;
        }
        if (tag == "fmt ") {
            // The length test runs first and guarantees that the reads up to body + 15 stay inside
            // the chunk.
            if (len < 16 || Get16(b, body) != 1) {
                w.error = "not PCM";
                return w;
            }
            w.channels = Get16(b, body + 2);
            w.sampleRate = static_cast<int>(Get32(b, body + 4));
            w.bitsPerSample = Get16(b, body + 14);
            haveFmt = true;
        } else if (tag == "data") {
            if (!haveFmt || w.bitsPerSample != 16) {
                w.error = "data before fmt or not 16-bit";
                return w;
            }
            // Samples stay in file order, so those of a file with several channels remain
            // interleaved.
            w.samples.resize(len / 2);
            for (size_t i = 0; i < w.samples.size(); ++i)
                w.samples[i] = static_cast<int16_t>(Get16(b, body + 2 * i));
            w.ok = true;
            return w;
        }
        // Chunks start at even offsets, so an odd length is followed by one pad byte. A chunk at
        // 12 with length 5 has its body at 20, and the next chunk starts at 26.
        at = body + len + (len & 1);
    }
    w.error = "no data chunk";
    return w;
}

WavInfo ReadWav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        WavInfo w;
        w.error = "cannot open";
        return w;
    }
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives no bytes, which DecodeWav rejects by its size test.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return DecodeWav(bytes);
}

}  // namespace qm::tools
