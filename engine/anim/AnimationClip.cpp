/*
 * Samples keyframed curves, integrates root motion over a stretch of clip time, and turns JSON
 * text into clips. Sampling finds the segment around a time and lets Between blend its two keys,
 * with SmoothTangent supplying the slopes of smooth curves. The search relies on keys sorted by
 * time, which ReadCurve ensures for parsed clips; curves built in code must bring that order
 * themselves. Parsing reports a faulty entry in the caller's problem list and carries on, so a
 * clip can come back along with problems, while null means that the text held no JSON object.
 */
#include "engine/anim/AnimationClip.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"

namespace qm {

// Needs at least one key, since the seam test reads keys[0]. That test allows a small gap: a last
// key at 0.99995 still closes a loop of length 1.
float detail::SmoothTangent(const std::vector<Curve::Key>& keys, int j, int c, float length, bool loop) {
    const int n = static_cast<int>(keys.size());
    const bool seam = loop && length > 0 && keys[0].t <= 1e-6f && std::fabs(keys[n - 1].t - length) <= 1e-4f;
    // For calls through Between this divisor cannot be zero: the gap includes the sampled segment,
    // and Sample and Sample2 have already turned away segments of 1e-7 or less.
    if (j > 0 && j < n - 1) return (keys[j + 1].v[c] - keys[j - 1].v[c]) / (keys[j + 1].t - keys[j - 1].t);
    // With length 1 and keys at 0, 0.25, 0.75 and 1, the previous key moves to -0.25 and the next
    // stays at 0.25, so the slope is taken over 0.5. Both ends of the loop get this same slope,
    // which hides the seam.
    if (seam && n > 2) {
        // keys[0] and keys[n-1] are the same instant of the loop.
        float prevV = keys[n - 2].v[c], prevT = keys[n - 2].t - length;
        float nextV = keys[1].v[c], nextT = keys[1].t;
        return (nextV - prevV) / (nextT - prevT);
    }
    return 0.0f;
}

float Curve::Sample(float t, int c, float length, bool loop) const {
    const int n = static_cast<int>(keys.size());
    if (n == 0) return 0;
    if (n == 1 || t <= keys[0].t) return keys[0].v[c];
    if (t >= keys[n - 1].t) return keys[n - 1].v[c];
    // Finds the first key later than t, so i is the last key at or before it. With keys at 0, 0.5,
    // 0.5 and 1, t = 0.5 gives i = 2, so the value jumps to the second of the pair.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.t; });
    // A NaN time passes both tests above and finds no key: keep it on the last segment.
    const int i = std::min(static_cast<int>(it - keys.begin()) - 1, n - 2);
    const float span = keys[i + 1].t - keys[i].t;
    // Keys this close count as a step, which keeps a zero span out of the division below.
    if (span <= 1e-7f) return keys[i + 1].v[c];
    return Between(i, (t - keys[i].t) / span, c, length, loop);
}

// Repeats Sample's clamping and segment choice, so a change to either has to be made in both or
// they will disagree.
Vec2 Curve::Sample2(float t, float length, bool loop) const {
    const int n = static_cast<int>(keys.size());
    if (n == 0) return {};
    if (n == 1 || t <= keys[0].t) return {keys[0].v[0], keys[0].v[1]};
    if (t >= keys[n - 1].t) return {keys[n - 1].v[0], keys[n - 1].v[1]};
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.t; });
    // A NaN time passes both tests above and finds no key: keep it on the last segment.
    const int i = std::min(static_cast<int>(it - keys.begin()) - 1, n - 2);
    const float span = keys[i + 1].t - keys[i].t;
    if (span <= 1e-7f) return {keys[i + 1].v[0], keys[i + 1].v[1]};
    const float s = (t - keys[i].t) / span;
    return {Between(i, s, 0, length, loop), Between(i, s, 1, length, loop)};
}

// The value a fraction s of the way from key i to key i + 1.
float Curve::Between(int i, float s, int c, float length, bool loop) const {
    return detail::Interpolate(interpolation, keys[i], keys[i + 1], c, s,
                               [&](int j) { return detail::SmoothTangent(keys, i + j, c, length, loop); });
}

namespace {

// True when the curve samples to v's bits at every finite time: a step or straight curve whose
// keys hold one finite value. -0 is left out: a straight piece between two -0 keys gives +0.
bool ConstantValue(const Curve& c, Vec2& v) {
    // Smooth curves are left out even when their keys are equal: the blend multiplies the value by
    // two weights whose rounded sum may miss 1.
    if (c.keys.empty() || c.interpolation == Interpolation::Smooth) return false;
    const Curve::Key& k0 = c.keys[0];
    // An infinite value fails too, because a straight piece would compute infinity minus infinity
    // and give NaN.
    for (int i = 0; i < 2; ++i)
        if (!std::isfinite(k0.v[i]) || (std::signbit(k0.v[i]) && k0.v[i] == 0)) return false;
    for (const Curve::Key& k : c.keys)
        if (std::memcmp(k.v, k0.v, sizeof k.v) != 0) return false;
    v = {k0.v[0], k0.v[1]};
    return true;
}

}  // namespace

Vec2 AnimationClip::RootMotion(double a, double b) const {
    if (rootVelocity.empty() || b <= a) return {};
    if (!loop) {
        // A clip that does not loop covers no ground outside its length: with length 1, going from
        // 0.9 to 1.3 counts only 0.9 to 1.
        a = std::clamp(a, 0.0, static_cast<double>(length));
        b = std::clamp(b, 0.0, static_cast<double>(length));
        if (b <= a) return {};
    }
    // Midpoint sums over short pieces: exact for the usual constant or linear curves.
    const double span = b - a;
    // Pieces are at most 0.01 long: a span of 0.025 gives 3 pieces of about 0.0083.
    const int steps = std::max(1, static_cast<int>(std::ceil(span / 0.01)));
    const double h = span / steps;
    Vec2 sum{};
    // Adds v once per piece instead of multiplying it by the span, so float rounding builds up
    // just as in the general loop and both paths give the same result.
    if (Vec2 v; std::isfinite(span) && ConstantValue(rootVelocity, v)) {
        // Every piece samples v, as a running figure's velocity does: no look-up per piece.
        for (int i = 0; i < steps; ++i) sum += v * static_cast<float>(h);
        return sum;
    }
    for (int i = 0; i < steps; ++i) {
        // Samples the middle of the piece, wrapped for looping clips: with length 1, time 1.005
        // reads the curve at 0.005.
        float t = LocalTime(a + (i + 0.5) * h);
        sum += rootVelocity.Sample2(t, length, loop) * static_cast<float>(h);
    }
    return sum;
}

// ------------------------------------------------------------------ parsing

namespace {

using ordered_json = nlohmann::ordered_json;

// Leaves out untouched when the field is absent or has an unknown value, so the default the caller
// put there stands.
bool ReadInterpolation(JsonFields& f, const char* name, Interpolation& out) {
    std::string s;
    if (!f.Str(name, s)) return false;
    if (s == "linear")
        out = Interpolation::Linear;
    else if (s == "smooth")
        out = Interpolation::Smooth;
    else if (s == "step")
        out = Interpolation::Step;
    else {
        f.Error(fmt::format("\"{}\" must be \"linear\", \"smooth\" or \"step\", not \"{}\"", name, s));
        return false;
    }
    return true;
}

// Keys are arrays: [t, v] or [t, x, y]. A faulty key is reported and left out.
void ReadCurve(JsonFields& f, const char* name, int width, Interpolation interp, Curve& out) {
    out.interpolation = interp;
    std::size_t n = 0;
    const ordered_json* keys = f.List(name, kMaxClipKeys, n);
    if (!keys) return;
    for (std::size_t i = 0; i < n; ++i) {
        const ordered_json& k = (*keys)[i];
        bool ok = k.is_array() && static_cast<int>(k.size()) == width + 1;
        // ok is tested before each access, so an entry that is no array or has the wrong size is
        // never indexed. The bound is checked as double, before the values are narrowed to float.
        for (int c = 0; ok && c <= width; ++c)
            ok = k[static_cast<std::size_t>(c)].is_number() &&
                 std::isfinite(k[static_cast<std::size_t>(c)].get<double>()) &&
                 std::fabs(k[static_cast<std::size_t>(c)].get<double>()) <= kMaxKeyValue;
        if (!ok) {
            f.Error(fmt::format("{}[{}]: a key must be [t{}] with finite numbers", name, i,
                                width == 1 ? ", value" : ", x, y"));
            continue;
        }
        Curve::Key key;
        key.t = k[0].get<float>();
        key.v[0] = k[1].get<float>();
        if (width == 2) key.v[1] = k[2].get<float>();
        out.keys.push_back(key);
    }
    // Sampling needs this order. Keys with equal times stay in file order, so two of them can
    // describe a jump.
    std::stable_sort(out.keys.begin(), out.keys.end(),
                     [](const Curve::Key& a, const Curve::Key& b) { return a.t < b.t; });
}

}  // namespace

std::shared_ptr<AnimationClip> ParseAnimationClip(std::string_view text, std::string_view where,
                                                  std::vector<std::string>& problems) {
    std::string error;
    std::optional<ordered_json> parsed = ParseContentJson(text, error);
    if (!parsed || !parsed->is_object()) {
        problems.push_back(fmt::format("{}: {}", where, parsed ? "not a JSON object" : error));
        return nullptr;
    }
    const ordered_json& j = *parsed;
    JsonFields f(j, std::string(where), problems);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::string(where);
    f.Str("name", clip->name);
    // A clip shorter than a few milliseconds would make looping events fire without end.
    f.Float("length", clip->length, kMinClipLength, kMaxClipLength);
    f.Bool("loop", clip->loop);
    // Tracks start from the clip's own interpolation and may override it, so this must be read
    // before them.
    Interpolation def = Interpolation::Linear;
    ReadInterpolation(f, "interpolation", def);

    std::size_t n = 0;
    if (const ordered_json* tracks = f.List("tracks", kMaxClipTracks, n)) {
        for (std::size_t i = 0; i < n; ++i) {
            const ordered_json& t = (*tracks)[i];
            JsonFields tf(t, fmt::format("{}: tracks[{}]", where, i), problems);
            if (!t.is_object()) {
                tf.Error("a track must be an object");
                continue;
            }
            BoneTrack track;
            // Without a usable path the whole track is dropped, whereas a faulty key costs only
            // that key.
            if (!tf.Str("path", track.path, true, true)) continue;
            Interpolation interp = def;
            ReadInterpolation(tf, "interpolation", interp);
            ReadCurve(tf, "rot", 1, interp, track.rotation);
            ReadCurve(tf, "pos", 2, interp, track.position);
            ReadCurve(tf, "scale", 2, interp, track.scale);
            tf.Leftovers();
            clip->tracks.push_back(std::move(track));
        }
    }
    if (const ordered_json* events = f.List("events", kMaxClipEvents, n)) {
        for (std::size_t i = 0; i < n; ++i) {
            const ordered_json& e = (*events)[i];
            JsonFields ef(e, fmt::format("{}: events[{}]", where, i), problems);
            if (!e.is_object()) {
                ef.Error("an event must be an object");
                continue;
            }
            AnimationEvent ev;
            double t = 0;
            if (!ef.Num("t", t, -kMaxClipLength, kMaxClipLength, false, true)) continue;
            if (!ef.Str("fn", ev.function, true, true)) continue;
            // Relies on the length having been read above. With length 1, a time of 1.2 becomes 1;
            // left at 1.2, a looping clip could miss it, as EventsBetween tries only the passes
            // its span touches.
            ev.time = std::clamp(static_cast<float>(t), 0.0f, clip->length);
            // A string is kept as it is, without quotes; other values become compact JSON text, so
            // 5 turns into "5". The replace handler substitutes invalid UTF-8, where the default
            // one would throw.
            if (const ordered_json* arg = ef.Member("arg", false))
                ev.argument = arg->is_string()
                                  ? arg->get<std::string>()
                                  : arg->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
            ef.Leftovers();
            clip->events.push_back(std::move(ev));
        }
        // EventsBetween fires events in stored order within a pass. Those sharing a time, as
        // clamping can cause, keep their file order.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    if (const ordered_json* rm = f.Object("rootMotion")) {
        JsonFields rf(*rm, fmt::format("{}: rootMotion", where), problems);
        rf.Member("velocity", true);
        // Root velocity is linear whatever the clip's default says.
        ReadCurve(rf, "velocity", 2, Interpolation::Linear, clip->rootVelocity);
        rf.Leftovers();
    }
    f.Leftovers();
    return clip;
}

std::shared_ptr<AnimationClip> ParseAnimationClip(std::string_view text, std::string_view sourceName) {
    std::vector<std::string> problems;
    auto clip = ParseAnimationClip(text, sourceName, problems);
    for (const auto& p : problems) Log::Error("Animation clip {}", p);
    return clip;
}

}  // namespace qm
