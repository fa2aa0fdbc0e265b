#pragma once
// What world renderers write into: triangles in world space, grouped by
// texture and blend mode. The render system maps them to the screen.
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDraw.h"

namespace qm {

class GeometrySink {
public:
    virtual ~GeometrySink() = default;
    /// Reserves room for a batch; returns the first vertex to fill and the base index for indices.
    /// `tex` may be null (plain colour).
    virtual ScreenVertex* Begin(Texture* tex, BlendMode blend, int vertexCount, int indexCount,
                                int** indicesOut, int* baseIndexOut) = 0;
    /// World -> output pixels.
    Affine2 view;
    /// World rectangle in view (culling).
    Rect viewRect;

    /// A textured quad, corners in world space in the order top-left, top-right, bottom-right, bottom-left.
    void Quad(Texture* tex, BlendMode blend, const Vec2 p[4], const Vec2 uv[4], Color32 c);
};

}  // namespace qm
