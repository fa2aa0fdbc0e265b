#include "game/core/Manager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qm {

Ref<ManagersHolderSingleton> ManagersHolderSingleton::instance;

void ManagersHolderSingleton::Awake() {
    if (instance && instance.get() != this) {
        // The first holder of the run wins; later scenes may carry their own.
        Destroy(gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
    // Hierarchy order: this object first, then children depth-first; inactive ones are skipped.
    std::vector<Manager*> managers = gameObject()->GetComponentsInChildren<Manager>(false);
    std::vector<Ref<Manager>> refs(managers.begin(), managers.end());
    for (auto& m : refs)
        if (m) m->Init();
}

void DontDestroy::Awake() { DontDestroyOnLoad(gameObject()); }

}  // namespace qm
