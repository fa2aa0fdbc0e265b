#pragma once
// The renderer of one engine: a window (or an off-screen surface) and the
// per-frame drawing of the world and the screen overlay.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Image.h"

namespace qm {

struct RenderOptions {
    int width = 1280, height = 590;
    std::string title = "Quillmoor";
    /// No window: SDL's offscreen video driver (GLES2 through EGL, else the software renderer).
    bool headless = false;
    bool vsync = true;
    /// Skip the GPU renderers.
    bool forceSoftware = false;
    /// Content build directory whose atlas/ the sprite library loads ("" = $QM_BUILD_CONTENT_DIR).
    std::string contentDir;
};

struct RenderStats {
    int drawCalls = 0;  // SDL_RenderGeometry calls in the last frame
    int renderers = 0;  // world renderers drawn
    int vertices = 0;
    int overlayCommands = 0;
};

class RenderSystemImpl;

class RenderSystem : public EngineSystem {
public:
    static constexpr int kRenderHookOrder = 1000;

    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;

    /// Opens the window or the off-screen surface. False (logged) when no renderer can be made.
    [[nodiscard]] bool Init(const RenderOptions& opt);
    /// Init with defaults (headless when SDL_VIDEODRIVER is "offscreen"), unless already done.
    bool EnsureInit();
    bool initialised() const;
    /// "opengles2", "software"... of the renderer in use.
    std::string rendererName() const;
    bool accelerated() const;
    int width() const;
    int height() const;
    /// Output pixels per window point (high-DPI screens), to map mouse positions.
    float pixelScale() const;

    /// Draws one frame now (the Render hook calls this every frame): clear, world, overlay, present.
    void RenderFrame();
    /// Skip presenting (benchmarks, screenshots mid-frame).
    void SetPresent(bool on);
    /// Off: the frame loop draws nothing (headless simulation runs); RenderFrame still draws on demand.
    void SetDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
    bool drawEveryFrame() const { return drawEveryFrame_; }

    /// The current frame: the last drawn world and overlay, redrawn into the back buffer and read.
    Image ReadPixels();
    [[nodiscard]] bool SavePNG(const std::string& path);

    const RenderStats& stats() const;
    /// The SDL_Renderer* (benchmarks, tools); null before Init.
    void* nativeRenderer() const;
    RenderSystemImpl& impl() { return *impl_; }

private:
    std::unique_ptr<RenderSystemImpl> impl_;
    bool drawEveryFrame_ = true;
};

}  // namespace qm
