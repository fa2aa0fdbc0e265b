#pragma once
// Tweens of a Transform. Each is bound to the transform's object: destroying
// the object kills them, and Tweens::Kill/Pause/Play(object) reach them.
#include <vector>

#include "engine/tween/Tween.h"

namespace qm {

enum class RotateMode : uint8_t {
    Fast,           // the shortest way round
    FastBeyond360,  // exactly from the start angle to the given one, full turns included
};

Tween DOMove(Transform& t, Vec3 to, float duration);
Tween DOMoveX(Transform& t, float to, float duration);
Tween DOMoveY(Transform& t, float to, float duration);
Tween DOLocalMove(Transform& t, Vec3 to, float duration);
Tween DOLocalMoveX(Transform& t, float to, float duration);
Tween DOLocalMoveY(Transform& t, float to, float duration);
/// World rotation about z, degrees.
Tween DORotate(Transform& t, float toDeg, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform& t, float toDeg, float duration, RotateMode mode = RotateMode::Fast);
Tween DOScale(Transform& t, Vec3 to, float duration);
Tween DOScale(Transform& t, float uniform, float duration);
Tween DOScaleX(Transform& t, float to, float duration);
Tween DOScaleY(Transform& t, float to, float duration);

struct PathOptions {
    bool local = false;         // points are local positions
    bool orientToPath = false;  // the object's z rotation follows the direction of travel
    float orientOffsetDeg = 0;  // added to the path angle (for art drawn facing another way)
    bool closed = false;        // returns to the start point
};
/// Catmull-Rom through the current position and the points, at constant speed along the curve.
Tween DOPath(Transform& t, std::vector<Vec3> points, float duration, PathOptions options = {});

/// A point on a Catmull-Rom curve through all the points, at curve parameter u in [0, 1]
/// (segments share u evenly). Exposed for trajectory previews and tests.
Vec3 CatmullRomPoint(const std::vector<Vec3>& points, float u, bool closed = false);

}  // namespace qm
