#pragma once
// Music loops from note patterns: instruments are synth voices, tracks are strings
// of tracker-like steps. The rendered loop wraps its tails to the start so it repeats seamlessly.
#include <string>
#include <vector>

#include "tools/lib/Synth.h"

namespace qm::tools {

struct MusicResult {
    bool ok = false;
    std::string error;
    std::vector<float> samples;
    double seconds = 0;
};

/// Frequency in Hz of a note name such as "A4", "C#3" or "Eb5"; 0 when it is not a note.
double NoteFrequency(const std::string& name);

/// Renders a song file's JSON text (format in tools/README.md).
MusicResult RenderMusicJson(const std::string& text);

}  // namespace qm::tools
