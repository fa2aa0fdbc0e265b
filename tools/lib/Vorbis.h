#pragma once
// Ogg Vorbis files (libvorbisenc): music and long sounds, which SDL_mixer decodes on every target.
#include <string>
#include <vector>

namespace qm::tools {

/// Encodes mono float samples (-1..1, clamped) at `quality` (-0.1 .. 1, libvorbis's VBR scale) and
/// writes the file via a temporary beside it. False (with the reason in `error`) on failure.
[[nodiscard]] bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, int sampleRate,
                                  float quality, std::string* error = nullptr);

}  // namespace qm::tools
