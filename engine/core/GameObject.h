#pragma once
// GameObject and Transform. An object owns its components and its children;
// a scene owns its root objects. Everything else holds Ref handles.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace qm {

class GameObject;
class Scene;
namespace detail {
class PoseCache;
}

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* gameObject() const { return owner_; }
    Transform* parent() const;
    size_t childCount() const { return children_.size(); }
    Transform& GetChild(size_t i) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    /// Direct child by name, or a path of names joined by '/'; null if absent.
    Transform* Find(std::string_view path) const;
    /// First descendant (depth-first) with this name, or null.
    Transform* FindDeep(std::string_view name) const;
    Transform* root();
    bool IsChildOf(const Transform& other) const;

    /// Moves this object under `newParent` (null: to the root of its scene).
    void SetParent(Transform* newParent, bool worldPositionStays = true);

    void SetLocalPosition(Vec3 p) { localPosition = p; }
    /// Affine2::TRS of the local values, to the bit.
    Affine2 LocalMatrix() const {
        const Turn& t = LocalTurn();
        return {t.c * localScale.x, t.s * localScale.x, -t.s * localScale.y,
                t.c * localScale.y, localPosition.x,    localPosition.y};
    }
    Affine2 WorldMatrix() const;

    Vec3 position() const;
    /// position().z alone: the depths up the chain, added from this one up.
    float worldZ() const;
    void SetPosition(Vec3 p);
    void SetPosition(Vec2 p) { SetPosition(Vec3{p, worldZ()}); }
    /// World rotation about z, degrees.
    float rotation() const;
    void SetRotation(float deg);
    Vec3 lossyScale() const;
    Vec2 right() const;
    Vec2 up() const;
    Vec2 TransformPoint(Vec2 local) const { return WorldMatrix().Apply(local); }
    Vec2 InverseTransformPoint(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }
    Vec2 TransformDirection(Vec2 local) const { return WorldMatrix().ApplyVector(local).Normalized(); }
    void Translate(Vec3 d) { SetPosition(position() + d); }
    void Rotate(float deg) { localRotation += deg; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    friend class detail::PoseCache;
    // Cosine and sine of the last local rotation asked for, by its bits: most levels keep their
    // turn from one pose to the next. Starts as the turn of +0; never copied.
    struct Turn {
        uint32_t bits = 0;
        float c = 1, s = 0;
        Turn() = default;
        Turn(const Turn&) {}
        Turn& operator=(const Turn&) { return *this; }
    };
    const Turn& LocalTurn() const {
        uint32_t bits;
        std::memcpy(&bits, &localRotation, sizeof bits);
        if (bits != turn_.bits) {
            const float r = localRotation * kDeg2Rad;
            turn_.c = std::cos(r);
            turn_.s = std::sin(r);
            turn_.bits = bits;
        }
        return turn_;
    }
    // Where the physics step keeps this transform's world pose while it lasts; never copied.
    struct PoseSlot {
        uint64_t tag = 0;
        PoseSlot() = default;
        PoseSlot(const PoseSlot&) {}
        PoseSlot& operator=(const PoseSlot&) { return *this; }
    };

    // What a walk up the chain and the physics step read comes first, together in 56 bytes: the
    // object puts them in one cache line with its layer.
    GameObject* parent_ = nullptr;
    mutable PoseSlot poseSlot_;
    mutable Turn turn_;

public:
    Vec3 localPosition{};
    float localRotation = 0;  // degrees about z
    Vec3 localScale{1, 1, 1};

private:
    GameObject* owner_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

// Aligned to a cache line so that the layer and the transform's chain and local values share one.
class alignas(64) GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool CompareTag(std::string_view t) const { return tag == t; }
    /// True once Destroy was called; the object stays listed until the end of the frame.
    bool destroyPending() const { return destroyPending_; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponentCopy(const Component& c);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeSelf_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : transform_.children_) {
            if (!includeInactive && !ch->activeSelf_) continue;
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    /// Depth-first, this object first, children in sibling order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->transform_.parent_)
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Creates a child object (live at once if this object is live and active).
    GameObject* CreateChild(std::string childName);
    /// Visits this object and its descendants depth-first.
    void ForEachInTree(const std::function<void(GameObject&)>& fn);

    // Engine internals.
    void Attach(std::unique_ptr<Component> c);
    /// Adds a child without waking it (tree copies); call RefreshActivation after.
    void AdoptChildRaw(std::unique_ptr<GameObject> child);
    /// Room for this many components and children, so a tree copy fills its lists in one go.
    void Reserve(size_t componentCount, size_t childCount);
    void RemoveComponent(Component* c);
    void RefreshActivation();
    void SetSceneRecursive(Scene* s);
    void DeliverDestroy();
    void MarkDestroyPending();
    bool scene_Live() const;
    /// The scene listing this object's root among its roots, or null (templates, copies being made).
    Scene* listedIn() const;

private:
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeSelf_) return;
        GetComponents<T>(out);
        for (auto& ch : transform_.children_) ch->CollectInChildren<T>(out, includeInactive);
    }
    void Activate();
    void CollectActivation(std::vector<Ref<GameObject>>& out);
    void Deactivate();

    friend class Transform;
    friend class Scene;
    friend class Engine;
    Scene* scene_ = nullptr;

public:
    // From here to the transform's local values, one cache line (see alignas above): the physics
    // step reads the layer with them, a chain walk the flags, parents and turns.
    int layer = 0;

private:
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    Transform transform_;

public:
    std::string tag = "Untagged";

private:
    std::vector<std::unique_ptr<Component>> components_;
    Scene* rootOf_ = nullptr;  // the scene whose list of roots holds this object
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_ ? owner_->GetComponentInParent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
inline Transform& Component::transform() const { return owner_->transform(); }
// Inline: the physics step and every world-pose walk ask it for each level.
inline Transform* Transform::parent() const { return parent_ ? &parent_->transform() : nullptr; }
// Inline too: tree walks, the UI hit walk among them, ask it for every child.
inline Transform& Transform::GetChild(size_t i) const { return children_.at(i)->transform_; }

/// Destroys the object (with its children) at the end of the frame, or after `delay` seconds.
void Destroy(GameObject* go, float delay = 0);
/// Removes one component at the end of the frame.
void Destroy(Component* c);
/// Copies a template tree with its component values into the active scene.
GameObject* Instantiate(const GameObject& tmpl, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& tmpl, Vec3 position, float rotationDeg = 0,
                        Transform* parent = nullptr);
/// Keeps a root object alive across scene loads.
void DontDestroyOnLoad(GameObject* go);
/// A template: an object tree that is never live itself, only copied.
std::unique_ptr<GameObject> MakeTemplate(std::string name);

}  // namespace qm
