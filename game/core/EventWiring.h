#pragma once
// Components that let scenes wire the bus without code.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/core/SceneAction.h"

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

class Button;

/// A button that sends its named events, in order, on every click.
class EventsButton : public Component {
public:
    QM_COMPONENT(EventsButton)
    std::vector<std::string> EventNames;
    Ref<Button> button;
    void Awake() override;
    bool CallMethod(std::string_view name) override;
};

/// Sends every name in the list with no payload, logging each at debug level.
void SendNamedEvents(const GameObject* source, const std::vector<std::string>& names);

}  // namespace qm
