#pragma once
// Orthographic camera. Screen coordinates are pixels of the renderer's output,
// origin at the top-left, y down (the same as pointer events).
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace qm {

class RenderTarget;

class Camera : public Component {
public:
    QM_COMPONENT(Camera)
    Camera() = default;
    Camera(const Camera& o);
    ~Camera() override;

    /// Half the height of the view in world units.
    float orthographicSize = 5;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    /// Layers (GameObject::layer bit masks) this camera draws.
    uint32_t cullingMask = ~0u;
    /// Cameras with higher depth are preferred as the main camera.
    int depth = 0;
    /// Picture that Render() draws into; the screen pass always uses Camera::main().
    std::shared_ptr<RenderTarget> targetTexture;

    /// The main camera: the enabled camera tagged "MainCamera" (highest depth), else the first enabled one.
    static Camera* main();

    /// Pixel size of what this camera draws into (its target, else the screen).
    Vec2 pixelSize() const;
    float aspect() const;
    /// World rectangle the camera sees (x, y = bottom-left).
    Rect ViewRect() const;
    Vec2 ScreenToWorldPoint(Vec2 screen) const;
    Vec2 WorldToScreenPoint(Vec2 world) const;
    /// Viewport coordinates: (0, 0) bottom-left, (1, 1) top-right of the view.
    Vec2 WorldToViewportPoint(Vec2 world) const;
    Vec2 ViewportToWorldPoint(Vec2 viewport) const;
    /// Screen pixels per world unit.
    float PixelsPerUnit() const;

    /// Renders what this camera sees into its target (or `target` when given); false without a renderer.
    bool Render(RenderTarget* target = nullptr);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int32_t cameraSlot_ = -1;
};

}  // namespace qm
