/*
 * Carries out one configured action, with a code callback taking precedence over the operation
 * name.
 */
#include "game/core/SceneAction.h"

#include "engine/core/Log.h"
#include "game/core/EventManager.h"

namespace qm {

void SceneAction::Run() const {
    if (fn) {
        fn();
        return;
    }
    // Tested before the target is looked up, because a send action carries a null target.
    if (op == "SendEvent") {
        EventManager::SendEvent(arg);
        return;
    }
    GameObject* go = target.get();
    if (!go) {
        Log::Warn("Scene action '{}' has no target", op);
        return;
    }
    if (op == "SetActive") {
        go->SetActive(arg == "true");
        return;
    }
    // The operation is offered to each component, even after one has handled it.
    bool handled = false;
    for (size_t i = 0; i < go->components().size(); ++i) handled |= go->components()[i]->CallMethod(op, arg);
    if (!handled) Log::Warn("No component on '{}' handles '{}'", go->name, op);
}

}  // namespace qm
