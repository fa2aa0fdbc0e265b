#pragma once
// A scene owns its root objects. Scenes are made by named builder functions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    /// Live scenes activate their objects; a scene is not live while its builder runs.
    bool live() const { return live_; }

    /// Creates a root object in this scene.
    GameObject* CreateObject(std::string name);
    /// Adopts an object tree as a root of this scene.
    GameObject* Adopt(std::unique_ptr<GameObject> go);
    std::unique_ptr<GameObject> Release(GameObject* go);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    /// Makes the scene live: every active object wakes, in hierarchy order.
    void GoLive();
    /// Destroys every object now (scene unload).
    void DestroyAll();

private:
    std::string name_;
    bool live_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

}  // namespace qm
