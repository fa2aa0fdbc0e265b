#pragma once
// Lines and trails: strips of quads along a list of points, with widths and
// colours blended from start to end.
#include <deque>

#include "engine/render/Renderer.h"

namespace qm {

enum class LineTextureMode : uint8_t { Stretch, Tile };

class LineRenderer : public Renderer {
public:
    QM_COMPONENT(LineRenderer)

    /// Points in world space, or local to the object when useWorldSpace is false.
    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f, endWidth = 0.1f;
    Color startColor = Color::White(), endColor = Color::White();
    BlendMode blend = BlendMode::Normal;
    /// Optional texture along the line: stretched once or tiled every `tileLength` world units.
    Sprite texture;
    LineTextureMode textureMode = LineTextureMode::Stretch;
    float tileLength = 1.0f;
    /// Segments of each round end cap (0 = square ends).
    int numCapVertices = 0;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    void SetPosition(int i, Vec3 p);
    Vec3 GetPosition(int i) const;
    void SetPositions(const std::vector<Vec3>& p) { positions = p; }
    void SetWidth(float w) { startWidth = endWidth = w; }
    void SetColor(Color c) { startColor = endColor = c; }
    void SetAdditive(bool on) { blend = on ? BlendMode::Additive : BlendMode::Normal; }

    Rect WorldBounds() const override;
    void Submit(GeometrySink& sink) const override;
};

/// Leaves a fading strip behind a moving object.
class TrailRenderer : public Renderer {
public:
    QM_COMPONENT(TrailRenderer)

    /// Seconds a point lives.
    float time = 0.5f;
    float startWidth = 0.2f, endWidth = 0.0f;
    Color startColor = Color::White(), endColor = Color::White().WithAlpha(0);
    /// A new point is added once the object has moved this far.
    float minVertexDistance = 0.05f;
    bool emitting = true;
    BlendMode blend = BlendMode::Normal;
    Sprite texture;
    /// Ignores the engine's time scale (trails of real-time effects).
    bool useUnscaledTime = false;

    void SetAdditive(bool on) { blend = on ? BlendMode::Additive : BlendMode::Normal; }
    void Clear();
    int positionCount() const { return static_cast<int>(points_.size()); }
    Vec2 GetPosition(int i) const;

    void OnEnable() override;
    void LateUpdate() override;
    Rect WorldBounds() const override;
    void Submit(GeometrySink& sink) const override;

private:
    struct Point {
        Vec2 pos;
        double born;
    };
    double Now() const;
    std::deque<Point> points_;
};

}  // namespace qm
