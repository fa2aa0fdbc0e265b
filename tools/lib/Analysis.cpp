/*
 * Measures sounds with second-order filters and mean-square energy: loudness in a sliding window
 * or over the whole buffer, a phone speaker's high-pass, and a spectral fingerprint with a
 * distance. The filter designs turn a frequency and a Q into coefficients already divided by a0,
 * and the measuring functions push samples through them one at a time. A filter carries state
 * between samples, so each pass builds fresh ones and feeds them in time order. Frequencies are
 * relative to kSampleRate, so the input is taken to be at that rate.
 */
#include "tools/lib/Analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/lib/Synth.h"

namespace qm::tools {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kSilenceDb = -70.0;  // the floor of every level: a silent sound reads as this

// Takes a mean square, hence 10 rather than 20 times the logarithm: 0.01 gives -20 dB. The
// threshold keeps zero energy away from log10.
double ToDb(double meanSquare) { return meanSquare > 1e-12 ? 10.0 * std::log10(meanSquare) : kSilenceDb; }

// The loudness meter's weighting: a shelf for the head's effect, then a high-pass for the low end.
std::vector<double> KWeighted(const std::vector<float>& in) {
    Biquad shelf = Biquad::HighShelf(1681.0, 4.0);
    Biquad hp = Biquad::HighPass(38.0, 0.5);
    std::vector<double> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = hp.Step(shelf.Step(in[i]));
    return out;
}

// Adds the loudness scale's fixed offset to the decibel value: a weighted mean square of 0.1 reads
// as -10.691.
double Lufs(double meanSquare) {
    return meanSquare > 1e-12 ? -0.691 + 10.0 * std::log10(meanSquare) : kSilenceDb;
}

}  // namespace

// b0 + b1 + b2 is zero, so a constant input dies away. As in the other designs, fc belongs between
// 0 and half the sample rate and q above 0.
Biquad Biquad::HighPass(double fc, double q) {
    const double w = kTwoPi * fc / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    Biquad b;
    b.b0 = (1 + c) / 2 / a0;
    b.b1 = -(1 + c) / a0;
    b.b2 = (1 + c) / 2 / a0;
    b.a1 = -2 * c / a0;
    b.a2 = (1 - alpha) / a0;
    return b;
}

Biquad Biquad::LowPass(double fc, double q) {
    const double w = kTwoPi * fc / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    Biquad b;
    b.b0 = (1 - c) / 2 / a0;
    b.b1 = (1 - c) / a0;
    b.b2 = (1 - c) / 2 / a0;
    b.a1 = -2 * c / a0;
    b.a2 = (1 - alpha) / a0;
    return b;
}

// A is the square root of the linear gain, so the top of the spectrum is raised by A squared while
// the lowest frequencies keep gain 1. For 4 dB, A is about 1.259 and the boost about 1.585.
Biquad Biquad::HighShelf(double fc, double gainDb, double q) {
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = kTwoPi * fc / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double sq = 2 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) - (A - 1) * c + sq;
    Biquad b;
    b.b0 = A * ((A + 1) + (A - 1) * c + sq) / a0;
    b.b1 = -2 * A * ((A - 1) + (A + 1) * c) / a0;
    b.b2 = A * ((A + 1) + (A - 1) * c - sq) / a0;
    b.a1 = 2 * ((A - 1) - (A + 1) * c) / a0;
    b.a2 = ((A + 1) - (A - 1) * c - sq) / a0;
    return b;
}

Biquad Biquad::BandPass(double fc, double q) {
    const double w = kTwoPi * fc / kSampleRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    Biquad b;
    b.b0 = alpha / a0;
    b.b1 = 0;
    b.b2 = -alpha / a0;
    b.a1 = -2 * c / a0;
    b.a2 = (1 - alpha) / a0;
    return b;
}

// Slides the window over K-weighted energy and keeps the loudest position. The sum is divided by
// the full window even where the sound ends sooner: 0.1 s of steady tone in a 0.4 s window reads
// about 6 dB lower than a tone that fills it.
double PlayedLevel(const std::vector<float>& samples, double window) {
    if (samples.empty()) return kSilenceDb;
    const auto k = KWeighted(samples);
    const size_t win = static_cast<size_t>(window * kSampleRate);
    const size_t hop = static_cast<size_t>(0.1 * kSampleRate);
    // Running sums make every window O(1).
    std::vector<double> cum(k.size() + 1, 0.0);
    for (size_t i = 0; i < k.size(); ++i) cum[i + 1] = cum[i] + k[i] * k[i];
    double best = 0;
    for (size_t start = 0;; start += hop) {
        const size_t end = std::min(k.size(), start + win);
        best = std::max(best, (cum[end] - cum[start]) / static_cast<double>(win));
        // The pass that reaches the end is the last one. With a window no shorter than the hop,
        // start therefore stays inside cum, since the pass before stopped short of the end.
        if (end == k.size()) break;
    }
    return Lufs(best);
}

double IntegratedLevel(const std::vector<float>& samples) {
    if (samples.empty()) return kSilenceDb;
    const auto k = KWeighted(samples);
    double sum = 0;
    for (double x : k) sum += x * x;
    return Lufs(sum / static_cast<double>(k.size()));
}

std::vector<float> PhoneSpeaker(const std::vector<float>& samples, double cutoff) {
    // Two Butterworth sections: 24 dB per octave, steeper than most small speakers roll off.
    Biquad a = Biquad::HighPass(cutoff, 0.5412), b = Biquad::HighPass(cutoff, 1.3066);
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(b.Step(a.Step(samples[i])));
    return out;
}

double DcOffset(const std::vector<float>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += s;
    return sum / static_cast<double>(samples.size());
}

double PeakOf(const std::vector<float>& samples) {
    double m = 0;
    for (float s : samples) m = std::max(m, static_cast<double>(std::abs(s)));
    return m;
}

Fingerprint FingerprintOf(const std::vector<float>& samples) {
    Fingerprint fp;
    fp.seconds = static_cast<double>(samples.size()) / kSampleRate;
    fp.bandsDb.fill(kSilenceDb);
    fp.contourDb.fill(kSilenceDb);
    if (samples.empty()) return fp;

    // Contour: RMS of equal slices, relative to the loudest slice.
    const size_t n = samples.size();
    std::array<double, Fingerprint::kFrames> frameMs{};
    for (size_t f = 0; f < Fingerprint::kFrames; ++f) {
        // Slice bounds come from integer division, and to is at least from + 1 so that no slice is
        // empty. With 5 samples, slices 0 to 3 all read sample 0 and slice 15 reads sample 4.
        const size_t from = n * f / Fingerprint::kFrames,
                     to = std::max(from + 1, n * (f + 1) / Fingerprint::kFrames);
        double sum = 0;
        for (size_t i = from; i < std::min(to, n); ++i) sum += static_cast<double>(samples[i]) * samples[i];
        frameMs[f] = sum / static_cast<double>(to - from);
    }
    const double loudest = *std::max_element(frameMs.begin(), frameMs.end());
    for (size_t f = 0; f < Fingerprint::kFrames; ++f)
        fp.contourDb[f] = std::max(kSilenceDb, ToDb(frameMs[f]) - ToDb(loudest));

    // Bands: third-octave band-pass energies over the whole sound.
    for (size_t b = 0; b < Fingerprint::kBands; ++b) {
        // Three bands to the octave: band 0 is centred on 100 Hz, band 3 on 200 Hz, band 22 near
        // 16.1 kHz. The Q of 4.32 makes each about a third of an octave wide.
        const double fc = 100.0 * std::exp2(static_cast<double>(b) / 3.0);
        Biquad bp = Biquad::BandPass(fc, 4.32);
        double sum = 0;
        for (float s : samples) {
            const double y = bp.Step(s);
            sum += y * y;
        }
        fp.bandsDb[b] = ToDb(sum / static_cast<double>(n));
    }
    return fp;
}

double Distance(const Fingerprint& a, const Fingerprint& b) {
    auto mean = [](const auto& arr) {
        double s = 0;
        for (double v : arr) s += v;
        return s / static_cast<double>(arr.size());
    };
    const double ma = mean(a.bandsDb), mb = mean(b.bandsDb);
    double bands = 0;
    for (size_t i = 0; i < Fingerprint::kBands; ++i) {
        // Taking away each mean cancels a shift common to all bands, so doubling the volume, about
        // 6 dB in each band above the silence floor, adds nothing here.
        const double d = (a.bandsDb[i] - ma) - (b.bandsDb[i] - mb);
        bands += d * d;
    }
    bands = std::sqrt(bands / Fingerprint::kBands);
    double contour = 0;
    for (size_t i = 0; i < Fingerprint::kFrames; ++i) {
        const double d = a.contourDb[i] - b.contourDb[i];
        contour += d * d;
    }
    contour = std::sqrt(contour / Fingerprint::kFrames);
    // A factor of two in length costs 10, and 1.1 s against 1 s about 1.4. An empty sound has no
    // usable ratio, so a flat 10 is used.
    const double length =
        (a.seconds > 0 && b.seconds > 0) ? 10.0 * std::abs(std::log2(a.seconds / b.seconds)) : 10.0;
    return bands + 0.5 * contour + length;
}

}  // namespace qm::tools
