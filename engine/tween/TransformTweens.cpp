/*
 * Turns moves, scales, rotations and paths of a Transform into starters for the tween system.
 * Creating a tween only captures the target; the starter later reads the current value, works out
 * the end and returns an apply function plus the distance covered, which speed-based tweens use.
 * Vector properties share one masked routine, angles have their own, and DOPath samples a
 * Catmull-Rom curve. The apply functions hold a Ref to the object and do nothing once it is gone.
 */
#include "engine/tween/TransformTweens.h"

#include <cmath>

namespace qm {

namespace {

using Getter = Vec3 (*)(Transform&);
using Setter = void (*)(Transform&, Vec3);

// Moves one or more components of a Vec3 property; `mask` says which.
Tween VecTween(Transform& tr, Vec3 to, float duration, Getter get, Setter set, Vec3 mask) {
    // Keeps the object rather than the Transform reference, which could dangle if the object dies
    // while the tween runs.
    Ref<GameObject> go(tr.gameObject());
    auto starter = [go, to, get, set, mask](bool relative) {
        Transform& t = go->transform();
        Vec3 from = get(t);
        // Components outside the mask end where they start, so they add nothing to the distance
        // returned below.
        Vec3 end{mask.x != 0 ? (relative ? from.x + to.x : to.x) : from.x,
                 mask.y != 0 ? (relative ? from.y + to.y : to.y) : from.y,
                 mask.z != 0 ? (relative ? from.z + to.z : to.z) : from.z};
        auto apply = [go, from, end, get, set, mask](float e) {
            if (!go) return;
            Transform& tt = go->transform();
            // Only the tweened components are written, so two tweens on x and y can share an object.
            Vec3 cur = get(tt);
            Vec3 v = detail::LerpValue(from, end, e);
            set(tt, {mask.x != 0 ? v.x : cur.x, mask.y != 0 ? v.y : cur.y, mask.z != 0 ? v.z : cur.z});
        };
        return detail::TweenStart{apply, Vec3::Distance(from, end)};
    };
    return Tweens::System().Create(duration, starter, tr.gameObject());
}

// Plain functions, so that they convert to the Getter and Setter pointers; the pair chosen decides
// which property VecTween drives.
Vec3 GetPos(Transform& t) { return t.position(); }
void SetPos(Transform& t, Vec3 v) { t.SetPosition(v); }
Vec3 GetLocalPos(Transform& t) { return t.localPosition; }
void SetLocalPos(Transform& t, Vec3 v) { t.localPosition = v; }
Vec3 GetScale(Transform& t) { return t.localScale; }
void SetScale(Transform& t, Vec3 v) { t.localScale = v; }

// A zero component means that axis is left alone, so the zeros DOMoveX and its siblings pass for
// the other axes are never used as targets.
constexpr Vec3 kAll{1, 1, 1};
constexpr Vec3 kX{1, 0, 0};
constexpr Vec3 kY{0, 1, 0};

Tween AngleTween(Transform& tr, float to, float duration, RotateMode mode, bool world) {
    Ref<GameObject> go(tr.gameObject());
    auto starter = [go, to, mode, world](bool relative) {
        Transform& t = go->transform();
        float from = world ? t.rotation() : t.localRotation;
        float end = relative ? from + to : to;
        // Moves the end to the equivalent angle nearest the start, which may leave the usual
        // range: 350 to 10 becomes 350 to 370, a turn of 20 instead of -340. Relative turns skip
        // this, so an offset of 720 still makes two full turns.
        if (mode == RotateMode::Fast && !relative) end = from + WrapAngle(end - from);
        auto apply = [go, from, end, world](float e) {
            if (!go) return;
            float a = detail::LerpValue(from, end, e);
            if (world)
                go->transform().SetRotation(a);
            else
                go->transform().localRotation = a;
        };
        return detail::TweenStart{apply, std::fabs(end - from)};
    };
    return Tweens::System().Create(duration, starter, tr.gameObject());
}

}  // namespace

Tween DOMove(Transform& t, Vec3 to, float d) { return VecTween(t, to, d, GetPos, SetPos, kAll); }
Tween DOMoveX(Transform& t, float to, float d) { return VecTween(t, {to, 0, 0}, d, GetPos, SetPos, kX); }
Tween DOMoveY(Transform& t, float to, float d) { return VecTween(t, {0, to, 0}, d, GetPos, SetPos, kY); }
Tween DOLocalMove(Transform& t, Vec3 to, float d) {
    return VecTween(t, to, d, GetLocalPos, SetLocalPos, kAll);
}
Tween DOLocalMoveX(Transform& t, float to, float d) {
    return VecTween(t, {to, 0, 0}, d, GetLocalPos, SetLocalPos, kX);
}
Tween DOLocalMoveY(Transform& t, float to, float d) {
    return VecTween(t, {0, to, 0}, d, GetLocalPos, SetLocalPos, kY);
}
Tween DOScale(Transform& t, Vec3 to, float d) { return VecTween(t, to, d, GetScale, SetScale, kAll); }
Tween DOScale(Transform& t, float u, float d) { return VecTween(t, {u, u, u}, d, GetScale, SetScale, kAll); }
Tween DOScaleX(Transform& t, float to, float d) { return VecTween(t, {to, 0, 0}, d, GetScale, SetScale, kX); }
Tween DOScaleY(Transform& t, float to, float d) { return VecTween(t, {0, to, 0}, d, GetScale, SetScale, kY); }

Tween DORotate(Transform& t, float to, float d, RotateMode m) { return AngleTween(t, to, d, m, true); }
Tween DOLocalRotate(Transform& t, float to, float d, RotateMode m) { return AngleTween(t, to, d, m, false); }

// Each segment is a cubic between two neighbouring points, shaped by the points on either side of
// them. With three points on an open curve, u = 0.75 gives f = 1.5, which is halfway along segment
// 1. No points give a zero vector, and a single point is returned as it is.
Vec3 CatmullRomPoint(const std::vector<Vec3>& pts, float u, bool closed) {
    const int n = static_cast<int>(pts.size());
    if (n == 0) return {};
    if (n == 1) return pts[0];
    // A closed curve has one more segment, from the last point back to the first.
    const int segments = closed ? n : n - 1;
    u = Clamp01(u);
    float f = u * static_cast<float>(segments);
    // At u = 1, f equals the segment count; the cap keeps the last segment with s = 1, which lands
    // on its end point.
    int seg = std::min(static_cast<int>(f), segments - 1);
    float s = f - static_cast<float>(seg);
    auto at = [&](int i) -> Vec3 {
        // The second modulo handles negative indices: with n = 4, -1 becomes 3.
        if (closed) return pts[((i % n) + n) % n];
        // The ends are mirrored so the curve leaves and reaches them in a straight line.
        if (i < 0) return pts[0] + (pts[0] - pts[1]);
        if (i >= n) return pts[n - 1] + (pts[n - 1] - pts[n - 2]);
        return pts[i];
    };
    Vec3 p0 = at(seg - 1), p1 = at(seg), p2 = at(seg + 1), p3 = at(seg + 2);
    float s2 = s * s, s3 = s2 * s;
    // At s = 0 this reduces to b and at s = 1 to c, so the curve passes through the points
    // themselves.
    auto comp = [&](float a, float b, float c, float d) {
        return 0.5f *
               (2 * b + (-a + c) * s + (2 * a - 5 * b + 4 * c - d) * s2 + (-a + 3 * b - 3 * c + d) * s3);
    };
    return {comp(p0.x, p1.x, p2.x, p3.x), comp(p0.y, p1.y, p2.y, p3.y), comp(p0.z, p1.z, p2.z, p3.z)};
}

// The object's position when the tween begins becomes the first curve point, so an empty list just
// holds it in place.
Tween DOPath(Transform& tr, std::vector<Vec3> points, float duration, PathOptions opt) {
    Ref<GameObject> go(tr.gameObject());
    auto starter = [go, points = std::move(points), opt](bool relative) {
        Transform& t = go->transform();
        std::vector<Vec3> pts;
        Vec3 start = opt.local ? t.localPosition : t.position();
        pts.push_back(start);
        // Relative points are offsets from the start, not from each other: from x = 2, offsets 1
        // and 3 give 3 and 5.
        for (Vec3 p : points) pts.push_back(relative ? start + p : p);
        // Arc-length table, so equal time covers equal distance along the curve.
        const int samples = std::max(1, static_cast<int>(pts.size()) * 16);
        // Entry i is the length travelled up to u = i / samples, summed over straight chords; it
        // never decreases, as the binary search below needs.
        std::vector<float> lengths(samples + 1, 0.0f);
        Vec3 prev = pts[0];
        for (int i = 1; i <= samples; ++i) {
            Vec3 p = CatmullRomPoint(pts, static_cast<float>(i) / samples, opt.closed);
            lengths[i] = lengths[i - 1] + Vec3::Distance(prev, p);
            prev = p;
        }
        float total = lengths.back();
        // Converts a fraction of the distance into a curve parameter. With lengths 0, 1, 4 and e =
        // 0.5, the wanted length 2 lies a third of the way from entry 1 to entry 2, giving (1 +
        // 1/3) / 2, about 0.67.
        auto paramAt = [lengths, samples, total](float e) {
            // All points practically coincide, so there is no length to divide up.
            if (total <= 1e-6f) return e;
            float want = e * total;
            auto it = std::lower_bound(lengths.begin(), lengths.end(), want);
            int i = static_cast<int>(it - lengths.begin());
            // Easings that overshoot ask for lengths below zero or beyond the total; both are held
            // at the ends, so the object does not leave the path.
            if (i <= 0) return 0.0f;
            if (i > samples) return 1.0f;
            float a = lengths[i - 1], b = lengths[i];
            float k = b > a ? (want - a) / (b - a) : 0.0f;
            return (static_cast<float>(i - 1) + k) / samples;
        };
        auto apply = [go, pts, opt, paramAt](float e) {
            if (!go) return;
            float u = paramAt(e);
            Vec3 p = CatmullRomPoint(pts, u, opt.closed);
            Transform& tt = go->transform();
            if (opt.local)
                tt.localPosition = p;
            else
                tt.SetPosition(p);
            if (opt.orientToPath) {
                // Direction comes from two nearby curve points, one on each side; at the ends the
                // clamp makes one of them the current point.
                Vec3 ahead = CatmullRomPoint(pts, std::min(1.0f, u + 0.002f), opt.closed);
                Vec3 behind = CatmullRomPoint(pts, std::max(0.0f, u - 0.002f), opt.closed);
                Vec2 dir = (ahead - behind).xy();
                // When the two points coincide in x and y there is no usable direction, so the
                // rotation stays as it was.
                if (dir.SqrLength() > 1e-12f) {
                    float a = dir.AngleDeg() + opt.orientOffsetDeg;
                    if (opt.local)
                        tt.localRotation = a;
                    else
                        tt.SetRotation(a);
                }
            }
        };
        // The curve's length, not the straight-line distance, so a speed-based path moves at the
        // given speed along its bends.
        return detail::TweenStart{apply, total};
    };
    return Tweens::System().Create(duration, starter, tr.gameObject());
}

}  // namespace qm
