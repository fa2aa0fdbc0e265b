#pragma once
// Our small sfxr-style synthesiser: a sound is one or more voices, each an oscillator
// with a pitch path, an envelope and two filters. Parameter files are JSON (tools/README.md).
#include <cstdint>
#include <string>
#include <vector>

namespace qm::tools {

constexpr int kSampleRate = 44100;

enum class Wave { Square, Saw, Sine, Triangle, Noise };

struct Voice {
    Wave wave = Wave::Square;
    double freq = 440;      // Hz at the start
    double slide = 0;       // semitones per second
    double deltaSlide = 0;  // semitones per second, per second
    double minFreq = 20;    // the pitch path never goes below this
    double maxFreq = 16000;
    double vibratoDepth = 0;  // semitones
    double vibratoRate = 0;   // Hz
    std::vector<double> arp;  // semitone offsets stepped through every arpStep seconds
    double arpStep = 0;
    bool arpLoop = false;   // cycle the steps; otherwise hold the last
    double duty = 0.5;      // square only, 0..1
    double dutySweep = 0;   // per second
    double attack = 0.005;  // seconds, 0 -> 1
    double decay = 0;       // seconds, 1 -> sustainLevel
    double sustain = 0.1;   // seconds held at sustainLevel
    double release = 0.1;   // seconds, sustainLevel -> 0
    double sustainLevel = 1;
    double lowPass = 0;       // cutoff Hz, 0 = off
    double lowPassSweep = 0;  // octaves per second
    double highPass = 0;      // cutoff Hz, 0 = off
    double drive = 0;         // soft saturation amount, 0 = clean
    double volume = 0.5;
    double delay = 0;   // seconds before the voice starts
    uint32_t seed = 1;  // noise

    /// Seconds from the voice's start to the end of its release.
    [[nodiscard]] double EnvelopeLength() const { return attack + decay + sustain + release; }
};

struct SoundParams {
    std::vector<Voice> voices;
    double volume = 0.8;   // master
    double peak = 0.95;    // the loudest sample after mixing; louder mixes are scaled down, never clipped
    std::string category;  // mastering group (ui, launch, impact, ...); empty = not mastered
    int variants = 1;      // how many takes to render: each has its own noise and a slightly other pitch
};

/// Take `k` (0-based) of a sound: take 0 is the sound itself; later takes shift every noise seed and
/// detune by a few percent, so repeats of a frequent sound are not identical.
SoundParams Variant(const SoundParams& p, int k);

struct ParseResult {
    bool ok = false;
    std::string error;
    SoundParams params;
};

/// Reads a parameter file's JSON text. A file is either one voice (fields at the top level) or
/// {"voices":[...]} with optional "volume"; unknown wave names and negative times are errors.
ParseResult ParseSoundJson(const std::string& text);
/// Reads one voice from a JSON object's text; used by the music instruments as well.
bool ParseVoiceJson(const std::string& text, Voice& out, std::string& error);

/// Envelope level at time t seconds after the voice starts (0 before and after).
double EnvelopeAt(const Voice& v, double t);

/// Renders one voice, `seconds` long (0 = its full envelope), into `out` starting at sample `offset`
/// (the buffer grows as needed). `pitchScale` multiplies every frequency (music notes use it).
void RenderVoice(const Voice& v, std::vector<float>& out, size_t offset, double pitchScale = 1.0);

/// Renders all voices mixed and limited to `peak`. Length = the longest voice (delay + envelope).
std::vector<float> RenderSound(const SoundParams& p);

/// Scales the buffer down when its peak exceeds `peak`; returns the factor applied.
double LimitPeak(std::vector<float>& buf, double peak);

}  // namespace qm::tools
