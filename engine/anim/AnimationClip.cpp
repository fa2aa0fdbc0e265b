#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace qm {

namespace {

float Hermite(float p0, float m0, float p1, float m1, float s, float span) {
    float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 * span + (-2 * s3 + 3 * s2) * p1 +
           (s3 - s2) * m1 * span;
}

}  // namespace

float Curve::Sample(float t, int c, float length, bool loop) const {
    const int n = static_cast<int>(keys.size());
    if (n == 0) return 0;
    if (n == 1 || t <= keys[0].t) return keys[0].v[c];
    if (t >= keys[n - 1].t) return keys[n - 1].v[c];
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.t; });
    int i = static_cast<int>(it - keys.begin()) - 1;
    const Key& k0 = keys[i];
    const Key& k1 = keys[i + 1];
    float span = k1.t - k0.t;
    if (span <= 1e-7f) return k1.v[c];
    float s = (t - k0.t) / span;
    switch (interpolation) {
        case Interpolation::Step:
            return k0.v[c];
        case Interpolation::Linear:
            return k0.v[c] + (k1.v[c] - k0.v[c]) * s;
        case Interpolation::Smooth:
            break;
    }
    // Catmull-Rom tangents from the neighbouring keys; a looping clip whose first
    // and last keys match continues smoothly across the seam, others ease flat.
    auto tangent = [&](int j) -> float {
        const bool seam =
            loop && length > 0 && keys[0].t <= 1e-6f && std::fabs(keys[n - 1].t - length) <= 1e-4f;
        if (j > 0 && j < n - 1)
            return (keys[j + 1].v[c] - keys[j - 1].v[c]) / (keys[j + 1].t - keys[j - 1].t);
        if (seam && n > 2) {
            // keys[0] and keys[n-1] are the same instant of the loop.
            float prevV = keys[n - 2].v[c], prevT = keys[n - 2].t - length;
            float nextV = keys[1].v[c], nextT = keys[1].t;
            return (nextV - prevV) / (nextT - prevT);
        }
        return 0.0f;
    };
    return Hermite(k0.v[c], tangent(i), k1.v[c], tangent(i + 1), s, span);
}

float AnimationClip::LocalTime(double t) const {
    if (length <= 0) return 0;
    if (!loop) return static_cast<float>(std::clamp(t, 0.0, static_cast<double>(length)));
    double m = std::fmod(t, static_cast<double>(length));
    if (m < 0) m += length;
    return static_cast<float>(m);
}

Vec2 AnimationClip::RootMotion(double a, double b) const {
    if (rootVelocity.empty() || b <= a) return {};
    if (!loop) {
        a = std::clamp(a, 0.0, static_cast<double>(length));
        b = std::clamp(b, 0.0, static_cast<double>(length));
        if (b <= a) return {};
    }
    // Midpoint sums over short pieces: exact for the usual constant or linear curves.
    const double span = b - a;
    const int steps = std::max(1, static_cast<int>(std::ceil(span / 0.01)));
    const double h = span / steps;
    Vec2 sum{};
    for (int i = 0; i < steps; ++i) {
        float t = LocalTime(a + (i + 0.5) * h);
        sum += rootVelocity.Sample2(t, length, loop) * static_cast<float>(h);
    }
    return sum;
}

// ------------------------------------------------------------------ parsing

namespace {

using nlohmann::json;

bool ReadInterpolation(const json& j, Interpolation& out) {
    if (!j.is_string()) return false;
    auto s = j.get<std::string>();
    if (s == "linear")
        out = Interpolation::Linear;
    else if (s == "smooth")
        out = Interpolation::Smooth;
    else if (s == "step")
        out = Interpolation::Step;
    else
        return false;
    return true;
}

// Keys are arrays: [t, v] or [t, x, y].
bool ReadCurve(const json& j, int width, Interpolation interp, Curve& out, std::string& err) {
    out.interpolation = interp;
    if (!j.is_array()) {
        err = "keys must be an array";
        return false;
    }
    for (const auto& k : j) {
        if (!k.is_array() || static_cast<int>(k.size()) != width + 1) {
            err = "a key must be [t" + std::string(width == 1 ? ", value]" : ", x, y]");
            return false;
        }
        Curve::Key key;
        for (int i = 0; i <= width; ++i)
            if (!k[i].is_number()) {
                err = "key values must be numbers";
                return false;
            }
        key.t = k[0].get<float>();
        key.v[0] = k[1].get<float>();
        if (width == 2) key.v[1] = k[2].get<float>();
        out.keys.push_back(key);
    }
    std::stable_sort(out.keys.begin(), out.keys.end(),
                     [](const Curve::Key& a, const Curve::Key& b) { return a.t < b.t; });
    return true;
}

}  // namespace

std::shared_ptr<AnimationClip> ParseAnimationClip(std::string_view text, std::string_view sourceName) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Animation clip '{}' is not valid JSON", sourceName);
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = j.value("name", std::string(sourceName));
    std::string err;
    auto fail = [&](const std::string& what) {
        Log::Error("Animation clip '{}': {}", sourceName, what);
        return nullptr;
    };
    if (j.contains("length") && !j["length"].is_number()) return fail("\"length\" must be a number");
    clip->length = j.value("length", 1.0f);
    if (!(clip->length > 0)) return fail("\"length\" must be above 0");
    clip->loop = j.value("loop", false);
    Interpolation def = Interpolation::Linear;
    if (j.contains("interpolation") && !ReadInterpolation(j["interpolation"], def))
        return fail("\"interpolation\" must be \"linear\", \"smooth\" or \"step\"");

    if (j.contains("tracks")) {
        if (!j["tracks"].is_array()) return fail("\"tracks\" must be an array");
        for (const auto& t : j["tracks"]) {
            if (!t.is_object() || !t.contains("path") || !t["path"].is_string())
                return fail("every track needs a \"path\"");
            BoneTrack track;
            track.path = t["path"].get<std::string>();
            Interpolation interp = def;
            if (t.contains("interpolation") && !ReadInterpolation(t["interpolation"], interp))
                return fail("track '" + track.path + "': bad \"interpolation\"");
            if (t.contains("rot") && !ReadCurve(t["rot"], 1, interp, track.rotation, err))
                return fail("track '" + track.path + "' rot: " + err);
            if (t.contains("pos") && !ReadCurve(t["pos"], 2, interp, track.position, err))
                return fail("track '" + track.path + "' pos: " + err);
            if (t.contains("scale") && !ReadCurve(t["scale"], 2, interp, track.scale, err))
                return fail("track '" + track.path + "' scale: " + err);
            clip->tracks.push_back(std::move(track));
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) return fail("\"events\" must be an array");
        for (const auto& e : j["events"]) {
            if (!e.is_object() || !e.contains("t") || !e["t"].is_number() || !e.contains("fn") ||
                !e["fn"].is_string())
                return fail("every event needs \"t\" (number) and \"fn\" (string)");
            AnimationEvent ev;
            ev.time = std::clamp(e["t"].get<float>(), 0.0f, clip->length);
            ev.function = e["fn"].get<std::string>();
            if (e.contains("arg"))
                ev.argument = e["arg"].is_string() ? e["arg"].get<std::string>() : e["arg"].dump();
            clip->events.push_back(std::move(ev));
        }
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    if (j.contains("rootMotion")) {
        const auto& rm = j["rootMotion"];
        if (!rm.is_object() || !rm.contains("velocity"))
            return fail("\"rootMotion\" needs \"velocity\" keys");
        if (!ReadCurve(rm["velocity"], 2, Interpolation::Linear, clip->rootVelocity, err))
            return fail("rootMotion velocity: " + err);
    }
    return clip;
}

}  // namespace qm
