/*
 * Holds one engine's drawable state: its renderers and cameras, the sorting layer names and two
 * overlay draw lists. A renderer remembers its own slot, so removal just nulls that entry, and a
 * later Add closes the gaps once enough have piled up. At the end of a frame the overlay lists
 * swap roles: the one just filled stays readable while the other is emptied for new drawing.
 */
#include "engine/render/detail/World.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace qm {

RenderWorld::RenderWorld(Engine& e) : engine_(e) {
    // The overlay is rebuilt by the UI every frame; keep the drawn one for read-back until the next.
    hook_ = e.AddHook(Phase::EndOfFrame, 1000, [this](float) {
        cur_ ^= 1;
        if (!handedOut_[cur_]) return;
        handedOut_[cur_] = false;
        lists_[cur_].Clear();
    });
}

RenderWorld::~RenderWorld() {
    engine_.RemoveHook(hook_);
    // Renderers and cameras may outlive this world; with -1 a later Remove returns early and a new
    // world's Add accepts them.
    for (Renderer* r : renderers_)
        if (r) r->renderSlot_ = -1;
    for (Camera* c : cameras_) c->cameraSlot_ = -1;
}

RenderWorld* RenderWorld::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->System<RenderWorld>() : nullptr;
}

RenderWorld* RenderWorld::CurrentIfExists() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->FindSystem<RenderWorld>() : nullptr;
}

void RenderWorld::Add(Renderer* r) {
    if (r->renderSlot_ >= 0) return;
    // Compacts only when there are over 64 holes and they exceed half the slots: 70 in 130
    // qualify, 70 in 150 do not. Order is kept but positions shift, so the survivors are
    // renumbered.
    if (holes_ > 64 && holes_ * 2 > renderers_.size()) {
        std::erase(renderers_, nullptr);
        holes_ = 0;
        for (size_t i = 0; i < renderers_.size(); ++i) renderers_[i]->renderSlot_ = static_cast<int32_t>(i);
    }
    r->renderSerial_ = ++serial_;
    r->renderSlot_ = static_cast<int32_t>(renderers_.size());
    renderers_.push_back(r);
}

void RenderWorld::Remove(Renderer* r) {
    const int32_t s = r->renderSlot_;
    // The entry must still point at r, or a stale slot would null another renderer's entry.
    if (s < 0 || s >= static_cast<int32_t>(renderers_.size()) || renderers_[static_cast<size_t>(s)] != r)
        return;
    renderers_[static_cast<size_t>(s)] = nullptr;
    r->renderSlot_ = -1;
    ++holes_;
    if (holes_ == renderers_.size()) {
        renderers_.clear();
        holes_ = 0;
    }
}

void RenderWorld::AddCamera(Camera* c) {
    if (c->cameraSlot_ >= 0) return;
    // Only a registered flag, not an index; RemoveCamera searches by pointer.
    c->cameraSlot_ = 1;
    cameras_.push_back(c);
}

void RenderWorld::RemoveCamera(Camera* c) {
    if (c->cameraSlot_ < 0) return;
    c->cameraSlot_ = -1;
    std::erase(cameras_, c);
}

int RenderWorld::LayerIndex(std::string_view name) {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == name) return static_cast<int>(i);
    if (reportedLayers.find(std::string(name)) == reportedLayers.end()) {
        reportedLayers.emplace(name);
        Log::Warn("Sorting layer \"{}\" does not exist; drawing it in \"Default\"", name);
    }
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == "Default") return static_cast<int>(i);
    return 0;
}

namespace SortingLayers {
void Set(std::vector<std::string> names) {
    if (auto* w = RenderWorld::Current()) {
        w->layers = std::move(names);
        ++w->layerVersion;
        w->reportedLayers.clear();
    }
}
const std::vector<std::string>& Names() {
    static const std::vector<std::string> none;
    auto* w = RenderWorld::Current();
    return w ? w->layers : none;
}
int IndexOf(std::string_view name) {
    auto* w = RenderWorld::Current();
    return w ? w->LayerIndex(name) : 0;
}
}  // namespace SortingLayers

}  // namespace qm
