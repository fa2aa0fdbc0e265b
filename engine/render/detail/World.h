#pragma once
// Internal: the per-engine lists the render system draws from.
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDraw.h"

namespace qm {

class RenderWorld : public EngineSystem {
public:
    explicit RenderWorld(Engine& e);
    ~RenderWorld() override;

    /// The current engine's world (created on first use); null without an engine.
    static RenderWorld* Current();
    static RenderWorld* CurrentIfExists();

    void Add(Renderer* r);
    void Remove(Renderer* r);
    void AddCamera(Camera* c);
    void RemoveCamera(Camera* c);
    template <class F>
    void ForEachRenderer(F&& f) {
        for (Renderer* r : renderers_)
            if (r) f(r);
    }
    const std::vector<Camera*>& cameras() const { return cameras_; }

    std::vector<std::string> layers{"Background", "Default",    "Characters", "Projectiles",
                                    "Effects",    "Foreground", "UI"};
    uint32_t layerVersion = 1;
    std::unordered_set<std::string> reportedLayers;
    int LayerIndex(std::string_view name);

    DrawList& overlay() {
        handedOut_[cur_] = true;
        return lists_[cur_];
    }
    /// The list drawn last (kept until the next frame so the frame can be redrawn for read-back).
    DrawList& shownOverlay() {
        handedOut_[cur_ ^ 1] = true;
        return lists_[cur_ ^ 1];
    }

private:
    Engine& engine_;
    std::vector<Renderer*> renderers_;
    size_t holes_ = 0;
    uint64_t serial_ = 0;
    std::vector<Camera*> cameras_;
    DrawList lists_[2];
    int cur_ = 0;
    // A list nobody was given since its last clear is still empty: undrawn frames skip the clear.
    bool handedOut_[2] = {false, false};
    int hook_ = -1;
};

}  // namespace qm
