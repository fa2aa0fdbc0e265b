#pragma once
// The one pool of particle effects (impacts, burns, freezes): idle clones wait,
// switched off, under a holder object and come back by themselves when their
// particle system stops. The pool never shrinks; a burst of effects grows it to
// the largest number in use at once.
#include <map>
#include <stack>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace qm {

class ParticleSystem;

/// Plain class (an Object only so that clones can hold it weakly).
class ParticlesPoolManager : public Object {
public:
    /// `poolItemsHolder`: parent of idle effects (the projectiles manager's object).
    explicit ParticlesPoolManager(Transform* poolItemsHolder = nullptr);
    ParticlesPoolManager(const ParticlesPoolManager&) = delete;
    ParticlesPoolManager& operator=(const ParticlesPoolManager&) = delete;

    Ref<GameObject> poolItemsHolder;
    /// Idle clones per template identity.
    std::map<int, std::stack<Ref<GameObject>, std::vector<Ref<GameObject>>>> pool;

    /// Starts pooling the template with `count` idle clones; nothing if it is pooled already.
    void PreWarm(const GameObject* ps, int count);
    /// An active effect under `parent` (none: top level) at local `position`. Pooled templates
    /// reuse an idle clone (or grow the pool by one); others are plain copies that are never pooled.
    GameObject* Get(const GameObject* ps);
    GameObject* Get(const GameObject* ps, Vec3 position);
    GameObject* Get(const GameObject* ps, Transform* parent);
    GameObject* Get(const GameObject* ps, Transform* parent, Vec3 position);
    /// Returns a clone to its pool. Objects that are not pooled clones are left alone; clones of a
    /// template this pool does not know are destroyed.
    void Put(GameObject* effect);

    /// Identity of a template, the same for as long as the template lives.
    int TemplateID(const GameObject& tmpl);
    bool IsPooled(const GameObject& tmpl);
    /// Idle clones of a template (0 when it is not pooled).
    size_t IdleCount(const GameObject& tmpl);

private:
    GameObject* CreateClone(const GameObject& tmpl, int id);
    int FindID(const GameObject& tmpl) const;
    std::vector<std::pair<Ref<GameObject>, int>> ids_;
    int nextId_ = 1;
};

/// Added to every pooled clone: brings it back to its pool when its particle system stops.
class ParticleSystemPoolable : public Component {
public:
    QM_COMPONENT(ParticleSystemPoolable)

    Ref<ParticlesPoolManager> Pool;
    int PrefabID = 0;

    /// The stop notification of the clone's particle system.
    void OnParticleSystemStopped();
    bool CallMethod(std::string_view name) override;

    /// Waiting in its pool's stack (a second return must not push it twice).
    bool inPool = false;
};

}  // namespace qm
