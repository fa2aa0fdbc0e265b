/*
 * Moves object trees in and out of a scene's root list, and wakes or destroys them along with the
 * scene. CreateObject goes through Adopt, GoLive repeats the activation refresh that Adopt does,
 * and DestroyAll empties the list when the scene unloads or is destructed.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace qm {

Scene::~Scene() { DestroyAll(); }

GameObject* Scene::CreateObject(std::string name) {
    return Adopt(std::make_unique<GameObject>(std::move(name)));
}

GameObject* Scene::Adopt(std::unique_ptr<GameObject> go) {
    GameObject* raw = go.get();
    raw->transform_.parent_ = nullptr;
    raw->SetSceneRecursive(this);
    // The scene, the root link and the list entry are set before RefreshActivation, so code woken
    // by it finds the object already in place.
    raw->rootOf_ = this;
    roots_.push_back(std::move(go));
    raw->RefreshActivation();
    return raw;
}

std::unique_ptr<GameObject> Scene::Release(GameObject* go) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == go; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    owned->rootOf_ = nullptr;
    return owned;
}

void Scene::GoLive() {
    live_ = true;
    // Waking objects may move roots away (DontDestroyOnLoad) or add new ones.
    std::vector<Ref<GameObject>> snapshot;
    snapshot.reserve(roots_.size());
    for (auto& r : roots_) snapshot.emplace_back(r.get());
    for (auto& r : snapshot)
        if (GameObject* g = r.get(); g && g->scene() == this) g->RefreshActivation();
}

void Scene::DestroyAll() {
    // OnDestroy handlers may create or destroy objects; keep going until empty.
    for (int guard = 0; guard < 8 && !roots_.empty(); ++guard) {
        std::vector<std::unique_ptr<GameObject>> doomed;
        // Swapping leaves roots_ empty, so objects added by handlers wait for the next pass
        // instead of changing the list being walked.
        doomed.swap(roots_);
        for (auto& g : doomed) g->rootOf_ = nullptr;
        for (auto& g : doomed) g->DeliverDestroy();
        doomed.clear();
    }
    roots_.clear();
    live_ = false;
}

}  // namespace qm
