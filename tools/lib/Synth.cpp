/*
 * Reads JSON sound parameters and renders them to float samples. The parsers fill Voice records
 * through ReadVoice, which also checks their ranges, and Variant derives further takes from a
 * parsed sound. RenderSound has RenderVoice add each voice into one shared buffer, then applies
 * the master volume and the peak limit. Within a voice, each sample passes from pitch to
 * oscillator, low-pass, high-pass, drive and envelope in that order. Oscillator and filter state
 * is local to a call, so equal parameters give equal samples.
 */
#include "tools/lib/Synth.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

using nlohmann::json;

namespace qm::tools {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Band-limits the steps of square and saw waves so high notes do not fizz.
double PolyBlep(double t, double dt) {
    // t is the phase in 0..1 and dt the phase step per sample; only the sample on either side of
    // the wrap is corrected. With dt = 0.1, t = 0.05 gives -0.25 and t = 0.95 gives +0.25, which
    // rounds off a rising step. Callers subtract the value for a falling one.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

bool WaveFromName(const std::string& n, Wave& w) {
    if (n == "square")
        w = Wave::Square;
    else if (n == "saw")
        w = Wave::Saw;
    else if (n == "sine")
        w = Wave::Sine;
    else if (n == "triangle")
        w = Wave::Triangle;
    else if (n == "noise")
        w = Wave::Noise;
    else
        return false;
    return true;
}

// Overlays the keys present in j on the values v already holds, so a missing key keeps its
// default. Fields are written as they are read, so after a failure v may be partly changed and
// should be dropped.
bool ReadVoice(const json& j, Voice& v, std::string& err) {
    if (!j.is_object()) {
        err = "a voice must be an object";
        return false;
    }
    auto num = [&](const char* key, double& field) {
        if (j.contains(key)) {
            if (!j[key].is_number()) {
                err = std::string("\"") + key + "\" must be a number";
                return false;
            }
            field = j[key].get<double>();
        }
        return true;
    };
    if (j.contains("wave")) {
        if (!j["wave"].is_string() || !WaveFromName(j["wave"].get<std::string>(), v.wave)) {
            err = "unknown wave (square, saw, sine, triangle, noise)";
            return false;
        }
    }
    const std::pair<const char*, double*> fields[] = {{"freq", &v.freq},
                                                      {"slide", &v.slide},
                                                      {"delta_slide", &v.deltaSlide},
                                                      {"min_freq", &v.minFreq},
                                                      {"max_freq", &v.maxFreq},
                                                      {"vibrato_depth", &v.vibratoDepth},
                                                      {"vibrato_rate", &v.vibratoRate},
                                                      {"arp_step", &v.arpStep},
                                                      {"duty", &v.duty},
                                                      {"duty_sweep", &v.dutySweep},
                                                      {"attack", &v.attack},
                                                      {"decay", &v.decay},
                                                      {"sustain", &v.sustain},
                                                      {"release", &v.release},
                                                      {"sustain_level", &v.sustainLevel},
                                                      {"lpf", &v.lowPass},
                                                      {"lpf_sweep", &v.lowPassSweep},
                                                      {"hpf", &v.highPass},
                                                      {"drive", &v.drive},
                                                      {"volume", &v.volume},
                                                      {"delay", &v.delay}};
    for (auto& [k, f] : fields)
        if (!num(k, *f)) return false;
    if (j.contains("seed")) {
        if (!j["seed"].is_number_integer()) {
            err = "\"seed\" must be an integer";
            return false;
        }
        v.seed = j["seed"].get<uint32_t>();
    }
    if (j.contains("arp")) {
        if (!j["arp"].is_array()) {
            err = "\"arp\" must be a list of semitones";
            return false;
        }
        v.arp.clear();
        for (const auto& a : j["arp"]) {
            if (!a.is_number()) {
                err = "\"arp\" must be a list of semitones";
                return false;
            }
            v.arp.push_back(a.get<double>());
        }
    }
    if (j.contains("arp_loop")) v.arpLoop = j["arp_loop"].is_boolean() && j["arp_loop"].get<bool>();
    // Written as a negated comparison so that NaN is refused too.
    for (double t : {v.attack, v.decay, v.sustain, v.release, v.delay, v.arpStep}) {
        if (!(t >= 0) || t > 60) {
            err = "times must be between 0 and 60 seconds";
            return false;
        }
    }
    if (!(v.freq > 0) || v.freq > 20000) {
        err = "\"freq\" must be between 0 and 20000 Hz";
        return false;
    }
    if (v.volume < 0 || v.volume > 4) {
        err = "\"volume\" must be between 0 and 4";
        return false;
    }
    // Out-of-range values are pulled in here rather than refused. Keeping duty off 0 and 1 leaves
    // the square wave both of its edges.
    v.duty = std::clamp(v.duty, 0.01, 0.99);
    v.sustainLevel = std::clamp(v.sustainLevel, 0.0, 1.0);
    return true;
}

// Small deterministic generator so a parameter file always gives the same WAV.
struct Rng {
    uint32_t s;
    float Next() {
        // A state of zero would stay zero for good, since shifts and xors of zero give zero.
        // RenderVoice therefore starts from 1 when the seed is 0.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 4294967295.0f * 2.0f - 1.0f;
    }
};

}  // namespace

ParseResult ParseSoundJson(const std::string& text) {
    ParseResult r;
    // With exceptions turned off, bad text comes back as a discarded value, which the next test
    // catches.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        r.error = "not a JSON object";
        return r;
    }
    // The top-level "volume" is the master level only when "voices" is there too. In a one-voice
    // file such as {"volume": 0.5} it belongs to the voice, and the master keeps its default of
    // 0.8.
    if (j.contains("volume") && j.contains("voices")) {
        if (!j["volume"].is_number()) {
            r.error = "\"volume\" must be a number";
            return r;
        }
        r.params.volume = std::clamp(j["volume"].get<double>(), 0.0, 1.0);
    }
    if (j.contains("category")) {
        if (!j["category"].is_string()) {
            r.error = "\"category\" must be a name";
            return r;
        }
        r.params.category = j["category"].get<std::string>();
    }
    if (j.contains("variants")) {
        if (!j["variants"].is_number_integer() || j["variants"].get<int>() < 1 ||
            j["variants"].get<int>() > 4) {
            r.error = "\"variants\" must be 1 to 4";
            return r;
        }
        r.params.variants = j["variants"].get<int>();
    }
    if (j.contains("voices")) {
        if (!j["voices"].is_array() || j["voices"].empty()) {
            r.error = "\"voices\" must be a non-empty list";
            return r;
        }
        // Later voices inherit nothing; each lists what it needs.
        int i = 0;
        for (const auto& jv : j["voices"]) {
            Voice v;
            std::string err;
            if (!ReadVoice(jv, v, err)) {
                r.error = "voice " + std::to_string(i) + ": " + err;
                return r;
            }
            r.params.voices.push_back(v);
            ++i;
        }
    } else {
        Voice v;
        if (!ReadVoice(j, v, r.error)) return r;
        r.params.voices.push_back(v);
    }
    r.ok = true;
    return r;
}

// Keys missing from the text leave the values in out alone, so a caller can pass in a voice with
// its own defaults.
bool ParseVoiceJson(const std::string& text, Voice& out, std::string& error) {
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not JSON";
        return false;
    }
    return ReadVoice(j, out, error);
}

SoundParams Variant(const SoundParams& p, int k) {
    SoundParams out = p;
    if (k <= 0) return out;
    // Alternate up and down: +3 %, -3 %, +5 %.
    static constexpr double kDetune[] = {0.0, 0.03, -0.03, 0.05};
    // Takes past the end of the table reuse its last entry. A 440 Hz voice becomes 453.2 Hz for k
    // = 1, 426.8 Hz for k = 2 and 462 Hz from k = 3 on.
    const double f = 1.0 + kDetune[std::min<size_t>(static_cast<size_t>(k), std::size(kDetune) - 1)];
    for (auto& v : out.voices) {
        v.seed = v.seed * 2654435761u + 7919u * static_cast<uint32_t>(k);
        v.freq = std::clamp(v.freq * f, 1.0, 20000.0);
        // The cutoff moves with the pitch to keep the tone colour alike; 0 means off and must stay
        // 0.
        if (v.lowPass > 0) v.lowPass *= f;
    }
    return out;
}

// Takes each finished stage off t, so every test sees the time within its own stage. The strict
// comparisons skip a stage of zero length and so avoid dividing by zero. With the default voice, t
// = 0.155 leaves 0.05 of the 0.1 s release, which gives 0.5.
double EnvelopeAt(const Voice& v, double t) {
    if (t < 0) return 0;
    if (t < v.attack) return t / v.attack;
    t -= v.attack;
    if (t < v.decay) return 1.0 - (1.0 - v.sustainLevel) * (t / v.decay);
    t -= v.decay;
    if (t < v.sustain) return v.sustainLevel;
    t -= v.sustain;
    if (t < v.release) return v.sustainLevel * (1.0 - t / v.release);
    return 0;
}

// Adds to what out already holds, so voices and notes may overlap, and only ever lengthens it. The
// default voice lasts 0.205 s, or 9040.5 samples, rounded up to 9041.
void RenderVoice(const Voice& v, std::vector<float>& out, size_t offset, double pitchScale) {
    const double len = v.EnvelopeLength();
    const size_t n = static_cast<size_t>(std::ceil(len * kSampleRate));
    const size_t start = offset + static_cast<size_t>(std::llround(v.delay * kSampleRate));
    if (out.size() < start + n) out.resize(start + n, 0.0f);
    const double dt = 1.0 / kSampleRate;
    double phase = 0, semis = 0, slide = v.slide, duty = v.duty;
    double lp1 = 0, lp2 = 0, hpPrev = 0, hpOut = 0, noiseVal = 0, noisePhase = 0;
    Rng rng{v.seed ? v.seed : 1u};
    // The smoothing factor is worked out once here, as a fixed cutoff needs no exponential per
    // sample. A sweep recomputes it in the loop.
    const double lpFixed = 1.0 - std::exp(-kTwoPi * std::clamp(v.lowPass, 10.0, 20000.0) * dt);
    // Dividing by this value brings a full-scale input of 1 back to exactly 1 after the drive
    // stage.
    const double driveNorm = v.drive > 0 ? std::tanh(1.0 + v.drive) : 1.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        double s = semis;
        if (v.vibratoDepth > 0 && v.vibratoRate > 0)
            s += v.vibratoDepth * std::sin(kTwoPi * v.vibratoRate * t);
        if (!v.arp.empty() && v.arpStep > 0) {
            // With arp {0, 4, 7} and arpStep 0.05, t = 0.12 picks step 2, seven semitones up. At t
            // = 0.16 the step is 3, which wraps to 0 when looping and otherwise holds at 7.
            size_t step = static_cast<size_t>(t / v.arpStep);
            step = v.arpLoop ? step % v.arp.size() : std::min(step, v.arp.size() - 1);
            s += v.arp[step];
        }
        // Only the resulting frequency is clamped. The slide keeps adding up in semis, so a pitch
        // held at a limit leaves it only once the unclamped path comes back inside.
        const double f = std::clamp(s == 0 ? v.freq * pitchScale : v.freq * pitchScale * std::exp2(s / 12.0),
                                    v.minFreq, v.maxFreq);
        const double inc = f * dt;
        double x = 0;
        switch (v.wave) {
            case Wave::Square:
                // The square wave rises at phase 0 and falls at duty, so it needs two corrections.
                // Adding 1 before fmod keeps the argument positive and shifts the falling edge to
                // the wrap point that PolyBlep expects.
                x = (phase < duty ? 1.0 : -1.0) + PolyBlep(phase, inc) -
                    PolyBlep(std::fmod(phase - duty + 1.0, 1.0), inc);
                break;
            case Wave::Saw:
                x = 2.0 * phase - 1.0 - PolyBlep(phase, inc);
                break;
            case Wave::Sine:
                x = std::sin(kTwoPi * phase);
                break;
            case Wave::Triangle:
                x = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
                break;
            case Wave::Noise:
                // Sample-and-hold at 16 steps per period: the pitch still shapes the noise's colour.
                noisePhase += inc * 16.0;
                // A high pitch can pass several steps in one sample, hence a loop: at 16000 Hz
                // noisePhase grows by about 5.8 each time. The last value drawn is the one heard.
                while (noisePhase >= 1.0) {
                    noisePhase -= 1.0;
                    noiseVal = rng.Next();
                }
                x = noiseVal;
                break;
        }
        phase += inc;
        if (phase >= 1.0) phase -= std::floor(phase);
        semis += slide * dt;
        slide += v.deltaSlide * dt;
        duty = std::clamp(duty + v.dutySweep * dt, 0.01, 0.99);

        if (v.lowPass > 0) {
            double a = lpFixed;
            if (v.lowPassSweep != 0) {
                const double fc = std::clamp(v.lowPass * std::exp2(v.lowPassSweep * t), 10.0, 20000.0);
                a = 1.0 - std::exp(-kTwoPi * fc * dt);
            }
            lp1 += a * (x - lp1);
            lp2 += a * (lp1 - lp2);
            x = lp2;
        }
        if (v.highPass > 0) {
            const double rc = 1.0 / (kTwoPi * v.highPass);
            const double a = rc / (rc + dt);
            hpOut = a * (hpOut + x - hpPrev);
            hpPrev = x;
            x = hpOut;
        }
        if (v.drive > 0) x = std::tanh(x * (1.0 + v.drive)) / driveNorm;
        // The envelope comes after the drive, so the amount of saturation does not change as the
        // voice fades.
        out[start + i] += static_cast<float>(x * EnvelopeAt(v, t) * v.volume);
    }
}

// Quiet buffers are never raised; silent and empty ones return 1. A peak of 1.9 against a limit of
// 0.95 scales everything by 0.5.
double LimitPeak(std::vector<float>& buf, double peak) {
    float m = 0;
    for (float s : buf) m = std::max(m, std::abs(s));
    if (m <= peak || m <= 0) return 1.0;
    const double k = peak / m;
    for (float& s : buf) s = static_cast<float>(s * k);
    return k;
}

std::vector<float> RenderSound(const SoundParams& p) {
    std::vector<float> out;
    for (const auto& v : p.voices) RenderVoice(v, out, 0);
    // The master volume goes in before the limit, so turning it down can keep a loud mix from
    // being limited at all.
    for (float& s : out) s = static_cast<float>(s * p.volume);
    LimitPeak(out, p.peak);
    return out;
}

}  // namespace qm::tools
