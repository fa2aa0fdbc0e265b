#pragma once
// Measurements of rendered sounds, so that levels and likeness can be checked without listening:
// a loudness meter's weighting, a small phone speaker's high-pass, DC offset, and a spectral
// fingerprint with a distance between two sounds.
#include <array>
#include <cstddef>
#include <vector>

namespace qm::tools {

/// Loudness (LUFS, K-weighted) of the loudest `window` seconds, stepped every 100 ms. A sound
/// shorter than the window is measured over its whole length, as if padded with silence.
double PlayedLevel(const std::vector<float>& samples, double window = 0.4);

/// Loudness over the whole buffer (mean square, K-weighted), for loops.
double IntegratedLevel(const std::vector<float>& samples);

/// What a small speaker lets through: a 4th-order high-pass at `cutoff` Hz.
std::vector<float> PhoneSpeaker(const std::vector<float>& samples, double cutoff = 500);

/// Mean sample value.
double DcOffset(const std::vector<float>& samples);

/// Largest absolute sample.
double PeakOf(const std::vector<float>& samples);

/// Energy per third-octave band (100 Hz .. 16 kHz) in dB, averaged over the sound's loud part,
/// plus its coarse loudness contour in time.
struct Fingerprint {
    static constexpr size_t kBands = 23;
    static constexpr size_t kFrames = 16;
    std::array<double, kBands> bandsDb{};
    std::array<double, kFrames> contourDb{};
    double seconds = 0;
};
Fingerprint FingerprintOf(const std::vector<float>& samples);

/// Distance between two fingerprints: RMS difference of the band shapes (each relative to its own
/// mean, so loudness alone does not count), the contours, and the lengths.
double Distance(const Fingerprint& a, const Fingerprint& b);

/// Biquad sections used by the meters and the mastering step.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double Step(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    static Biquad HighPass(double fc, double q = 0.7071);
    static Biquad LowPass(double fc, double q = 0.7071);
    static Biquad HighShelf(double fc, double gainDb, double q = 0.7071);
    static Biquad BandPass(double fc, double q);
};

}  // namespace qm::tools
