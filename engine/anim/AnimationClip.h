#pragma once
// Animation clips: keyframed bone rotations, position and scale offsets,
// events and root motion. Authored as JSON in content/animations/ (format in
// content/animations/README.md) or built in code.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace qm {

enum class Interpolation : uint8_t { Linear, Smooth, Step };

/// One keyed channel: time -> up to two values.
struct Curve {
    struct Key {
        float t = 0;
        float v[2] = {0, 0};
    };
    std::vector<Key> keys;  // sorted by time
    Interpolation interpolation = Interpolation::Linear;

    bool empty() const { return keys.empty(); }
    /// Value at time t (clamped to the first and last key). `length`/`loop` give
    /// the smooth curve its neighbours across the loop seam.
    float Sample(float t, int component = 0, float length = 0, bool loop = false) const;
    /// Both components at once (one key search).
    Vec2 Sample2(float t, float length = 0, bool loop = false) const;

private:
    float Between(int i, float s, int component, float length, bool loop) const;
};

namespace detail {
/// The smooth curve's blend of two keys' values and tangents a fraction s of the way across a
/// span of time.
inline float Hermite(float p0, float m0, float p1, float m1, float s, float span) {
    float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 * span + (-2 * s3 + 3 * s2) * p1 +
           (s3 - s2) * m1 * span;
}
/// The value a fraction s of the way from key k0 to key k1 in `mode`; `tangent(0)` and `tangent(1)`
/// give the two keys' smooth tangents, asked for only by a smooth curve.
template <class Tangent>
float Interpolate(Interpolation mode, const Curve::Key& k0, const Curve::Key& k1, int c, float s,
                  Tangent&& tangent) {
    switch (mode) {
        case Interpolation::Step:
            return k0.v[c];
        case Interpolation::Linear:
            return k0.v[c] + (k1.v[c] - k0.v[c]) * s;
        case Interpolation::Smooth:
            break;
    }
    return Hermite(k0.v[c], tangent(0), k1.v[c], tangent(1), s, k1.t - k0.t);
}
/// Tangent of a smooth curve at key j: Catmull-Rom from the neighbouring keys; a looping clip
/// whose first and last keys match continues smoothly across the seam, others ease flat.
float SmoothTangent(const std::vector<Curve::Key>& keys, int j, int component, float length, bool loop);
}  // namespace detail

struct BoneTrack {
    /// Path of the bone from the animator's object, e.g. "Body/Spine/Chest/ArmR".
    std::string path;
    Curve rotation;  // local rotation, degrees (absolute)
    Curve position;  // local position offset from the bone's rest position (x, y)
    Curve scale;     // factor on the bone's rest scale (x, y)
};

struct AnimationEvent {
    float time = 0;
    std::string function;
    std::string argument;
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<BoneTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time
    /// Root motion in units per second of clip time (x = the figure's forward).
    Curve rootVelocity;

    /// Distance covered by the root motion from clip time a to b (b >= a, unwrapped:
    /// times past the length continue in the next loop).
    Vec2 RootMotion(double a, double b) const;
    /// Calls fn for every event passed when the clip time goes from a (excluded) to
    /// b (included), unwrapped; once per loop for looping clips.
    template <class Fn>
    void EventsBetween(double a, double b, Fn&& fn) const;
    /// Clip-local time for an unwrapped time.
    float LocalTime(double t) const { return ClipLocalTime(t, length, loop); }
    /// The same for a clip of this length and loop (the animator keeps those beside its tracks).
    static float ClipLocalTime(double t, float length, bool loop) {
        if (length <= 0) return 0;
        if (!loop) return static_cast<float>(std::clamp(t, 0.0, static_cast<double>(length)));
        double m = std::fmod(t, static_cast<double>(length));
        if (m < 0) m += length;
        return static_cast<float>(m);
    }
};

/// Bounds on what a clip file may make the animator loop over or hold.
inline constexpr float kMinClipLength = 0.005f;
inline constexpr float kMaxClipLength = 3600.0f;
inline constexpr std::size_t kMaxClipTracks = 256;
inline constexpr std::size_t kMaxClipKeys = 4096;
inline constexpr std::size_t kMaxClipEvents = 256;
inline constexpr double kMaxKeyValue = 1e6;
/// Most loops of a looping clip whose events one call of EventsBetween visits; a longer
/// span (a huge speed, a stalled frame) fires each event at most this many times.
inline constexpr long long kMaxEventPasses = 64;

/// Parses a clip from JSON text. A field that is missing, of the wrong type or out of
/// range is reported as "<where>: <entry>: <problem>" and keeps its default; text that
/// is not a JSON object gives null.
std::shared_ptr<AnimationClip> ParseAnimationClip(std::string_view json, std::string_view where,
                                                  std::vector<std::string>& problems);
/// The same, with each problem logged.
std::shared_ptr<AnimationClip> ParseAnimationClip(std::string_view json, std::string_view sourceName);

template <class Fn>
void AnimationClip::EventsBetween(double a, double b, Fn&& fn) const {
    if (b <= a || events.empty()) return;
    if (!loop || length <= 0) {
        for (const auto& e : events)
            if (e.time > a && e.time <= b) fn(e);
        return;
    }
    const double L = length;
    if (!(std::fabs(a / L) < 1e15 && std::fabs(b / L) < 1e15)) return;  // beyond what a pass count can hold
    // Pass by pass, so the order of events is the order in which time reaches them.
    long long first = static_cast<long long>(std::floor(a / L));
    long long last = static_cast<long long>(std::floor(b / L));
    if (last - first >= kMaxEventPasses) first = last - kMaxEventPasses + 1;
    for (long long k = first; k <= last; ++k)
        for (const auto& e : events) {
            double at = static_cast<double>(e.time) + static_cast<double>(k) * L;
            if (at > a && at <= b) fn(e);
        }
}

}  // namespace qm
