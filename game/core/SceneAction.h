#pragma once
// An action a scene author wires to an event or a button: switch an object on
// or off, send an event, or call a named operation on the target's components.
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace qm {

struct SceneAction {
    Ref<GameObject> target;
    std::string op;            // "SetActive", "SendEvent", or a named operation
    std::string arg;           // "true"/"false", an event name, or the operation's argument
    std::function<void()> fn;  // code action for builders; not re-pointed when copied

    static SceneAction SetActive(GameObject* go, bool on) {
        return {go, "SetActive", on ? "true" : "false", {}};
    }
    static SceneAction Send(std::string eventName) {
        return {nullptr, "SendEvent", std::move(eventName), {}};
    }
    static SceneAction Call(GameObject* go, std::string op, std::string arg = {}) {
        return {go, std::move(op), std::move(arg), {}};
    }
    static SceneAction Code(std::function<void()> f) { return {nullptr, {}, {}, std::move(f)}; }

    void Run() const;
};

}  // namespace qm
