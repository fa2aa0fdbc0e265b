/*
 * Links scene data to the event bus in both directions. A receiver turns arriving names into runs
 * of configured actions, while the invoker and the button turn a call or a click into sends
 * through one shared helper. The receiver records each subscription it makes when enabled, and
 * disabling walks that record to undo them, so the record has to match what was registered.
 */
#include "game/core/EventWiring.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"

namespace qm {

void EventManagerReceiver::OnEnable() {
    for (size_t i = 0; i < EventsPairs.size(); ++i) {
        const EventPair& pair = EventsPairs[i];
        if (pair.EventNames.empty()) {
            Log::Error("EventNames is empty ({})", gameObject()->name);
            continue;
        }
        for (const auto& name : pair.EventNames) {
            // The pair index is part of the listener key, so two pairs of one receiver can name
            // the same event and still be told apart when they are removed.
            uint64_t tag = i;
            Ref<EventManagerReceiver> self(this);
            EventManager::StartListening(name, ListenerKey::Tagged(this, tag),
                                         EventManager::NoParam([self, i] {
                                             if (!self) return;
                                             // Copy: an action may change the list.
                                             auto actions = self->EventsPairs[i].Actions;
                                             for (auto& a : actions) a.Run();
                                         }),
                                         this);
            subscribed_.emplace_back(name, tag);
        }
    }
}

void EventManagerReceiver::OnDisable() {
    // Works from the recorded names and tags instead of EventsPairs, so editing the pairs while
    // enabled cannot change which listeners are removed. The last argument is false because they
    // were registered in the no-argument form.
    for (auto& [name, tag] : subscribed_)
        EventManager::StopListening(name, ListenerKey::Tagged(this, tag), false);
    subscribed_.clear();
}

void SendNamedEvents(const GameObject* source, const std::vector<std::string>& names) {
    for (const auto& n : names) {
        Log::Debug("{} send event {}", source ? source->name : std::string("?"), n);
        EventManager::SendEvent(n);
    }
}

void EventInvoker::InvokeEvents() { SendNamedEvents(gameObject(), EventNames); }

void EventsButton::Awake() {
    button = GetComponent<Button>();
    if (!button) {
        Log::Error("EventsButton on '{}' has no button", gameObject()->name);
        return;
    }
    // A runtime listener: copies drop it and add their own when they wake.
    Ref<EventsButton> self(this);
    button->onClick.AddListener([self] {
        if (self) SendNamedEvents(self->gameObject(), self->EventNames);
    });
}

bool EventsButton::CallMethod(std::string_view name) {
    if (name == "SendEvents") {
        SendNamedEvents(gameObject(), EventNames);
        return true;
    }
    return Component::CallMethod(name);
}

bool EventInvoker::CallMethod(std::string_view name) {
    if (name == "InvokeEvents") {
        InvokeEvents();
        return true;
    }
    return Component::CallMethod(name);
}

}  // namespace qm
