#pragma once
// World renderers. Every enabled renderer on an active object is drawn each
// frame, sorted by sorting layer, then sortingOrder, then the order in which
// the renderers were enabled.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"

namespace qm {

enum class BlendMode : uint8_t { Normal, Additive, Multiply };

class GeometrySink;  // engine/render/detail/Geometry.h

/// The named, ordered sorting layers of the current engine. The defaults are
/// "Background", "Default", "Characters", "Projectiles", "Effects", "Foreground", "UI".
namespace SortingLayers {
void Set(std::vector<std::string> names);
const std::vector<std::string>& Names();
/// Index of a layer; an unknown name is logged once and sorts as "Default".
int IndexOf(std::string_view name);
}  // namespace SortingLayers

/// Base of everything drawn in the world pass.
class Renderer : public Component {
public:
    Renderer() = default;
    Renderer(const Renderer& o);
    ~Renderer() override;

    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    /// World-space bounds, used to skip what the camera cannot see.
    virtual Rect WorldBounds() const = 0;
    /// Appends this renderer's triangles in world space.
    virtual void Submit(GeometrySink& sink) const = 0;

    int sortingLayerIndex() const;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Registry bookkeeping of the render world.
    int32_t renderSlot_ = -1;
    uint64_t renderSerial_ = 0;

private:
    mutable std::string cachedLayerName_;
    mutable int cachedLayerIndex_ = -1;
    mutable uint32_t cachedLayerVersion_ = 0;
};

enum class SpriteDrawMode : uint8_t { Simple, Sliced };

class SpriteRenderer : public Renderer {
public:
    QM_COMPONENT(SpriteRenderer)
    SpriteRenderer() = default;
    explicit SpriteRenderer(Sprite s) : sprite(std::move(s)) {}

    Sprite sprite;
    /// Tint; the alpha fades the sprite.
    Color color = Color::White();
    bool flipX = false, flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    /// World size used by the sliced mode.
    Vec2 size{1, 1};
    BlendMode blend = BlendMode::Normal;

    /// Looks the sprite up by name (placeholder when missing).
    void SetSprite(std::string_view name) { sprite = Sprites::Get(name); }
    void SetAdditive(bool on) { blend = on ? BlendMode::Additive : BlendMode::Normal; }
    bool additive() const { return blend == BlendMode::Additive; }

    Rect WorldBounds() const override;
    void Submit(GeometrySink& sink) const override;
};

/// A textured polygon (shattered pieces, cut sprites).
class MeshRenderer2D : public Renderer {
public:
    QM_COMPONENT(MeshRenderer2D)

    Sprite sprite;
    /// Vertices in the object's local space (world space when useWorldSpace).
    std::vector<Vec2> vertices;
    /// Normalised sprite coordinates per vertex (x from the left, y down from the top of the sprite).
    std::vector<Vec2> uvs;
    /// Triangle list; empty = a fan over the vertices (a convex polygon).
    std::vector<int> indices;
    Color color = Color::White();
    BlendMode blend = BlendMode::Normal;
    bool useWorldSpace = false;

    /// Fills uvs from the vertices as local positions of `sprite` (pivot at the origin).
    void UvsFromSprite();

    Rect WorldBounds() const override;
    void Submit(GeometrySink& sink) const override;
};

}  // namespace qm
