#include "tools/lib/Master.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "tools/lib/Analysis.h"
#include "tools/lib/Synth.h"

namespace qm::tools {
namespace {

// At most as loud as the sound itself: beyond that the layer would be the sound.
constexpr double kMaxPresence = 1.0;

double PhoneLoss(const std::vector<float>& s) { return PlayedLevel(s) - PlayedLevel(PhoneSpeaker(s)); }

void LowPass(std::vector<float>& s, double hz, bool loop) {
    if (hz <= 0) return;
    Biquad lp = Biquad::LowPass(hz);
    if (loop)
        for (float x : s) lp.Step(x);  // settle on the tail first
    for (float& x : s) x = static_cast<float>(lp.Step(x));
}

// A saturated copy above 900 Hz: the harmonics of a low thump, which a small speaker can play.
std::vector<float> HarmonicLayer(const std::vector<float>& s) {
    const double peak = std::max(PeakOf(s), 1e-6);
    std::vector<float> sat(s.size());
    for (size_t i = 0; i < s.size(); ++i) sat[i] = static_cast<float>(std::tanh(8.0 * s[i] / peak) * peak);
    auto layer = PhoneSpeaker(sat, 900);
    // Scaled to the sound's own level, so the share below reads the same for every sound.
    const double gain = std::pow(10.0, (PlayedLevel(s) - PlayedLevel(layer)) / 20.0);
    for (float& x : layer) x = static_cast<float>(x * std::min(gain, 1000.0));
    return layer;
}

void Scale(std::vector<float>& s, double gain) {
    for (float& x : s) x = static_cast<float>(x * gain);
}

// Peaks above the knee are rounded off rather than the whole sound turned down, so a short, punchy
// sound still reaches its level.
void SoftLimit(std::vector<float>& s, double peak) {
    const double knee = 0.7 * peak;
    for (float& x : s) {
        const double a = std::abs(x);
        if (a <= knee) continue;
        const double over = (a - knee) / (peak - knee);
        x = static_cast<float>(std::copysign(knee + (peak - knee) * std::tanh(over), x));
    }
}

}  // namespace

bool ParseMasterJson(const std::string& text, MasterSettings& out, std::string& error) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("targets") || !j["targets"].is_object()) {
        error = "mastering settings need an object \"targets\" of category levels";
        return false;
    }
    out.targets.clear();
    for (const auto& [name, v] : j["targets"].items()) {
        if (!v.is_number() || v.get<double>() > 0 || v.get<double>() < -60) {
            error = "target \"" + name + "\" must be a level between -60 and 0 LUFS";
            return false;
        }
        out.targets[name] = v.get<double>();
    }
    auto num = [&](const char* key, double& field, double lo, double hi) {
        if (!j.contains(key)) return true;
        if (!j[key].is_number() || j[key].get<double>() < lo || j[key].get<double>() > hi) {
            error = std::string("\"") + key + "\" is out of range";
            return false;
        }
        field = j[key].get<double>();
        return true;
    };
    return num("phone_max_loss_db", out.phoneMaxLossDb, 0, 60) && num("low_pass_hz", out.lowPassHz, 0, 20000);
}

void BlockDc(std::vector<float>& samples, bool loop) {
    const double r = 1.0 - 2.0 * std::numbers::pi * 20.0 / kSampleRate;
    double x1 = 0, y1 = 0;
    auto pass = [&](bool write) {
        for (float& s : samples) {
            const double y = s - x1 + r * y1;
            x1 = s;
            y1 = y;
            if (write) s = static_cast<float>(y);
        }
    };
    if (loop) pass(false);
    pass(true);
}

MasterResult MasterSound(std::vector<float>& samples, const std::string& category, const MasterSettings& s) {
    MasterResult r;
    const auto target = s.targets.find(category);
    if (target == s.targets.end()) {
        r.error = "unknown category \"" + category + "\"";
        return r;
    }
    if (samples.empty()) {
        r.error = "the sound is empty";
        return r;
    }
    r.levelBefore = PlayedLevel(samples);
    BlockDc(samples);
    LowPass(samples, s.lowPassHz, false);

    if (PhoneLoss(samples) > s.phoneMaxLossDb) {
        // Smallest share of the harmonic layer that brings the loss within bounds.
        const auto layer = HarmonicLayer(samples);
        auto mixed = [&](double m) {
            std::vector<float> out(samples);
            for (size_t i = 0; i < out.size(); ++i) out[i] += static_cast<float>(m * layer[i]);
            return out;
        };
        double lo = 0, hi = kMaxPresence;
        if (PhoneLoss(mixed(hi)) <= s.phoneMaxLossDb) {
            for (int i = 0; i < 20; ++i) {
                const double mid = 0.5 * (lo + hi);
                (PhoneLoss(mixed(mid)) <= s.phoneMaxLossDb ? hi : lo) = mid;
            }
        }
        r.presence = hi;
        samples = mixed(hi);
    }

    // Level, then peaks; the soft limit costs a little level, so measure and correct twice.
    for (int pass = 0; pass < 3; ++pass) {
        const double now = PlayedLevel(samples);
        Scale(samples, std::pow(10.0, (target->second - now) / 20.0));
        SoftLimit(samples, s.peak);
    }
    LimitPeak(samples, s.peak);
    r.levelAfter = PlayedLevel(samples);
    r.phoneLossDb = PhoneLoss(samples);
    r.ok = true;
    return r;
}

MasterResult MasterLoop(std::vector<float>& samples, double targetLufs, const MasterSettings& s) {
    MasterResult r;
    if (samples.empty()) {
        r.error = "the loop is empty";
        return r;
    }
    r.levelBefore = IntegratedLevel(samples);
    BlockDc(samples, true);
    LowPass(samples, s.lowPassHz, true);
    Scale(samples, std::pow(10.0, (targetLufs - IntegratedLevel(samples)) / 20.0));
    LimitPeak(samples, s.peak);
    r.levelAfter = IntegratedLevel(samples);
    r.phoneLossDb = IntegratedLevel(samples) - IntegratedLevel(PhoneSpeaker(samples));
    r.ok = true;
    return r;
}

}  // namespace qm::tools
