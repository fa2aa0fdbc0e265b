#pragma once
// Screen-space drawing for the UI layer. Canvases append commands to the
// engine's DrawList every frame (in Update, LateUpdate or a Phase::Render hook
// with order below RenderSystem::kRenderHookOrder); the render system draws
// them over the world, ordered by canvas order and then submission order, and
// empties the list at the end of the frame.
//
// Coordinates are renderer output pixels, origin top-left, y down.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Text.h"

namespace qm {

enum class FillMethod : uint8_t { Horizontal, Vertical, Radial90, Radial180, Radial360 };
/// Fill origins: Horizontal 0 left, 1 right. Vertical 0 bottom, 1 top.
/// Radial360: 0 bottom, 1 right, 2 top, 3 left. Radial90: the corner 0 bottom-left, 1 top-left,
/// 2 top-right, 3 bottom-right. Radial180: 0 bottom, 1 left, 2 top, 3 right.

/// One vertex in screen pixels, as the renderer consumes it.
struct ScreenVertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

class DrawList {
public:
    /// Commands after this sort by this canvas order (lower first); resets the clip stack and transform.
    void BeginCanvas(int sortOrder);

    /// A sprite stretched over `rect`, rotated by `rotationDeg` (counter-clockwise on screen) about
    /// `pivot` (normalised in the rect, y down).
    void DrawSprite(Rect rect, const Sprite& sprite, Color color = Color::White(), float rotationDeg = 0,
                    Vec2 pivot = {0.5f, 0.5f}, bool flipX = false, bool flipY = false,
                    BlendMode blend = BlendMode::Normal);
    /// Nine-slice: corners keep their size (border pixels x borderScale), edges and centre stretch.
    void DrawSliced(Rect rect, const Sprite& sprite, Color color = Color::White(), float borderScale = 1,
                    bool fillCenter = true, BlendMode blend = BlendMode::Normal);
    /// A partly filled sprite (gauges, cooldowns). fillAmount 0..1.
    void DrawFilled(Rect rect, const Sprite& sprite, Color color, FillMethod method, int fillOrigin,
                    float fillAmount, bool clockwise = true, BlendMode blend = BlendMode::Normal);
    void DrawRect(Rect rect, Color color, BlendMode blend = BlendMode::Normal);
    /// Text laid out in `rect` (see TextStyle).
    void DrawText(Rect rect, std::string_view utf8, const TextStyle& style);
    /// Raw triangles (screen pixels; uvs in 0..1 of the sprite's rectangle, v down).
    void DrawTriangles(const Sprite& sprite, const ScreenVertex* verts, int count, const int* indices,
                       int indexCount, BlendMode blend = BlendMode::Normal);

    /// Limits the following commands to `rect` intersected with the current clip.
    void PushClip(Rect rect);
    void PopClip();
    /// Maps the following commands' geometry (rotation, scale of UI subtrees).
    void PushTransform(const Affine2& m);
    void PopTransform();

    void Clear();
    size_t commandCount() const { return cmds_.size(); }
    bool empty() const { return cmds_.empty(); }

    // ---- read by the renderer
    enum class Kind : uint8_t { Geometry, Text };
    struct Command {
        int canvas;
        uint32_t seq;
        Kind kind;
        BlendMode blend;
        int clip;  // index into clips(), -1 = none
        Texture* texture;
        uint32_t firstVertex, vertexCount, firstIndex, indexCount;
        // text
        uint32_t textOffset, textLength;
        Rect rect;
        TextStyle style;
        Affine2 xform;
    };
    const std::vector<Command>& commands() const { return cmds_; }
    const std::vector<ScreenVertex>& vertices() const { return verts_; }
    const std::vector<int>& indices() const { return idx_; }
    const std::vector<Rect>& clips() const { return clips_; }
    std::string_view text(const Command& c) const {
        return std::string_view(text_).substr(c.textOffset, c.textLength);
    }
    const Affine2& currentTransform() const { return xform_; }

private:
    void AddGeometry(Texture* tex, BlendMode blend, uint32_t firstV, uint32_t firstI);
    void Quad(const Sprite& s, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Vec2 uv0, Vec2 uv1, Color c);
    Vec2 Map(Vec2 p) const { return xform_.Apply(p); }

    std::vector<Command> cmds_;
    std::vector<ScreenVertex> verts_;
    std::vector<int> idx_;
    std::vector<Rect> clips_;
    std::vector<int> clipStack_;
    std::vector<Affine2> xformStack_;
    Affine2 xform_;
    std::string text_;
    int canvas_ = 0;
    uint32_t seq_ = 0;
};

namespace ScreenDraw {
/// The current engine's overlay list.
DrawList& List();
}  // namespace ScreenDraw

}  // namespace qm
