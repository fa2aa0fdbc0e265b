#pragma once
// Components that let scenes wire the bus without code.
#include "engine/core/Component.h"
#include "game/core/SceneAction.h"

#include <string>
#include <vector>

namespace qm {

struct EventPair {
    std::vector<std::string> EventNames;
    std::vector<SceneAction> Actions;
};

/// Runs scene-configured actions when named events arrive, while it is active.
class EventManagerReceiver : public Component {
public:
    QM_COMPONENT(EventManagerReceiver)
    std::vector<EventPair> EventsPairs;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<std::pair<std::string, uint64_t>> subscribed_;
};

/// Sends its named events, in order, when its operation is called.
class EventInvoker : public Component {
public:
    QM_COMPONENT(EventInvoker)
    std::vector<std::string> EventNames;
    void InvokeEvents();
    bool CallMethod(std::string_view name) override;
};

/// Sends every name in the list with no payload, logging each at debug level.
void SendNamedEvents(const GameObject* source, const std::vector<std::string>& names);

}  // namespace qm
