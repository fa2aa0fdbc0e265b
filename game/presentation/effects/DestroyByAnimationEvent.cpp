/*
 * Destroys the component's own game object when an animation event names DestroyObject; other
 * names go to the base class.
 */
#include "game/presentation/effects/DestroyByAnimationEvent.h"

#include "engine/core/GameObject.h"

namespace qm {

void DestroyByAnimationEvent::DestroyObject() { Destroy(gameObject()); }

bool DestroyByAnimationEvent::CallMethod(std::string_view name) {
    if (name == kEventName) {
        DestroyObject();
        return true;
    }
    return Component::CallMethod(name);
}

}  // namespace qm
