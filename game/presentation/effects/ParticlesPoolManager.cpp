/*
 * Hands out particle effects and takes them back for reuse. PreWarm gives a template a number and
 * opens a stack for it; Get pops a living clone from that stack or makes one more. When a clone's
 * particle system stops, NotifyStopped passes a message to the clone's components, and
 * ParticleSystemPoolable answers it by calling Put, which switches the clone off and stacks it
 * again. PreWarm has to come first: until then, Get returns plain copies.
 */
#include "game/presentation/effects/ParticlesPoolManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"

namespace qm {

namespace {
constexpr std::string_view kStoppedMessage = "OnParticleSystemStopped";

/// Tells the components of the effect that its particle system has stopped.
void NotifyStopped(ParticleSystem& ps) {
    GameObject* go = ps.gameObject();
    if (!go) return;
    // The particle system may sit on a child while the poolable sits on the clone's root, so the
    // message goes to the root's components.
    if (auto* poolable = go->GetComponentInParent<ParticleSystemPoolable>()) go = poolable->gameObject();
    const auto& comps = go->components();
    for (size_t i = 0; i < comps.size(); ++i) comps[i]->CallMethod(kStoppedMessage);
}
}  // namespace

ParticlesPoolManager::ParticlesPoolManager(Transform* holder) {
    // Without a holder, CreateClone and Put pass a null parent and idle clones stay at the top
    // level.
    if (holder) poolItemsHolder = holder->gameObject();
}

// Matches by address. A dead reference yields null and so matches no template; 0 can mean
// "unknown" because numbering starts at 1.
int ParticlesPoolManager::FindID(const GameObject& tmpl) const {
    for (const auto& [ref, id] : ids_)
        if (ref.get() == &tmpl) return id;
    return 0;
}

int ParticlesPoolManager::TemplateID(const GameObject& tmpl) {
    if (int id = FindID(tmpl)) return id;
    // Dead templates drop out, so a new one at a reused address gets a new identity.
    std::erase_if(ids_, [](const auto& e) { return !e.first; });
    ids_.emplace_back(const_cast<GameObject*>(&tmpl), nextId_);
    return nextId_++;
}

bool ParticlesPoolManager::IsPooled(const GameObject& tmpl) {
    const int id = FindID(tmpl);
    // A number alone does not prove pooling, since TemplateID also numbers templates that were
    // never pre-warmed.
    return id && pool.count(id);
}

size_t ParticlesPoolManager::IdleCount(const GameObject& tmpl) {
    const int id = FindID(tmpl);
    auto it = id ? pool.find(id) : pool.end();
    return it == pool.end() ? 0 : it->second.size();
}

// Leaves inPool false: PreWarm sets it when stacking the clone, while Get hands the clone straight
// out.
GameObject* ParticlesPoolManager::CreateClone(const GameObject& tmpl, int id) {
    Transform* holder = poolItemsHolder ? &poolItemsHolder->transform() : nullptr;
    GameObject* go = Instantiate(tmpl, holder);
    if (!go) return nullptr;
    if (auto* ps = go->GetComponent<ParticleSystem>() ? go->GetComponent<ParticleSystem>()
                                                      : go->GetComponentInChildren<ParticleSystem>(true))
        ps->onStopped.Connect([](ParticleSystem& s) { NotifyStopped(s); });
    auto* poolable = go->AddComponent<ParticleSystemPoolable>();
    poolable->Pool = this;
    poolable->PrefabID = id;
    go->SetActive(false);
    return go;
}

void ParticlesPoolManager::PreWarm(const GameObject* ps, int count) {
    if (!ps) {
        Log::Warn("ParticlesPoolManager: no effect template to pre-warm");
        return;
    }
    const int id = TemplateID(*ps);
    // An existing stack is never topped up: asking for 3 and later for 5 leaves the first 3.
    if (pool.count(id)) return;
    // Opened before the loop, so even a count of 0 makes the template pooled and Get grows it on
    // demand.
    auto& stack = pool[id];
    for (int i = 0; i < count; ++i) {
        GameObject* clone = CreateClone(*ps, id);
        if (!clone) break;
        clone->GetComponent<ParticleSystemPoolable>()->inPool = true;
        stack.push(clone);
    }
}

GameObject* ParticlesPoolManager::Get(const GameObject* ps) { return Get(ps, nullptr, Vec3{}); }
GameObject* ParticlesPoolManager::Get(const GameObject* ps, Vec3 position) {
    return Get(ps, nullptr, position);
}
GameObject* ParticlesPoolManager::Get(const GameObject* ps, Transform* parent) {
    return Get(ps, parent, Vec3{});
}

GameObject* ParticlesPoolManager::Get(const GameObject* ps, Transform* parent, Vec3 position) {
    if (!ps) {
        Log::Warn("ParticlesPoolManager: no effect template to get");
        return nullptr;
    }
    const int id = FindID(*ps);
    auto it = id ? pool.find(id) : pool.end();
    if (it == pool.end()) {
        GameObject* go = Instantiate(*ps, parent);
        if (go) go->transform().localPosition = position;
        return go;
    }
    GameObject* go = nullptr;
    auto& stack = it->second;
    while (!go && !stack.empty()) {
        // Idle clones can die with their holder (a scene change); skip those.
        GameObject* top = stack.top().get();
        stack.pop();
        // An object awaiting destruction can still be reached here, so it is dropped like a dead
        // one.
        if (top && !top->destroyPending()) go = top;
    }
    if (!go) go = CreateClone(*ps, id);
    if (!go) return nullptr;
    if (auto* poolable = go->GetComponent<ParticleSystemPoolable>()) poolable->inPool = false;
    go->transform().SetParent(parent, false);
    // Set after the parent, because a local position is measured from it.
    go->transform().localPosition = position;
    go->SetActive(true);
    return go;
}

void ParticlesPoolManager::Put(GameObject* effect) {
    if (!effect) return;
    auto* poolable = effect->GetComponent<ParticleSystemPoolable>();
    if (!poolable || poolable->inPool) return;
    auto it = pool.find(poolable->PrefabID);
    if (it == pool.end()) {
        Destroy(effect);
        return;
    }
    // Set before the switch-off, so a stop reported during it cannot stack the clone twice.
    poolable->inPool = true;
    effect->SetActive(false);
    effect->transform().SetParent(poolItemsHolder ? &poolItemsHolder->transform() : nullptr, false);
    it->second.push(effect);
}

void ParticleSystemPoolable::OnParticleSystemStopped() {
    if (ParticlesPoolManager* p = Pool.get())
        p->Put(gameObject());
    else
        Destroy(gameObject());  // its pool is gone: nothing will ever reuse it
}

bool ParticleSystemPoolable::CallMethod(std::string_view name) {
    if (name == kStoppedMessage) {
        OnParticleSystemStopped();
        return true;
    }
    return Component::CallMethod(name);
}

}  // namespace qm
