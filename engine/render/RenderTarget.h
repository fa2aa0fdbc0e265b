#pragma once
// Off-screen picture that world objects can be drawn into (photos of figures,
// portraits). The texture is made on the current engine's renderer on first use.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"

namespace qm {

class Camera;
struct RenderTargetImpl;

class RenderTarget {
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return w_; }
    int height() const { return h_; }

    /// Draws every renderer under `root` (itself included, active ones only) seen through the
    /// world rectangle `view` (x, y = bottom-left), over `clear`. False without a renderer.
    bool Render(GameObject& root, Rect view, Color clear = Color::Clear());
    /// Draws everything the camera sees (its culling mask), over its background colour.
    bool Render(const Camera& camera);
    /// The same, but only the renderers under `root`.
    bool Render(const Camera& camera, GameObject& root);
    /// Fills the picture with one colour.
    bool Clear(Color c);

    /// Pixels of the last render (empty when nothing was drawn yet or there is no renderer).
    Image ReadPixels() const;
    /// A sprite holding a copy of the current pixels.
    Sprite ToSprite(float pixelsPerUnit = 100.0f, Vec2 pivot = {0.5f, 0.5f},
                    std::string name = "render target") const;
    [[nodiscard]] bool SavePNG(const std::string& path) const;

    RenderTargetImpl& impl() const { return *impl_; }

private:
    int w_, h_;
    std::unique_ptr<RenderTargetImpl> impl_;
};

}  // namespace qm
