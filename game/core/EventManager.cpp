/*
 * Delivers named events to registered callbacks through one bus component, found in the engine's
 * scenes or created on demand. Each event name has up to two lists, one for callbacks that take a
 * parameter and one for those that don't, and a send runs the first list before the second. A
 * shared send counter stamps additions and removals, so listeners can register, unregister or send
 * again from inside a callback. Erasing waits until no send is walking the list.
 */
#include "game/core/EventManager.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qm {

namespace {
Ref<EventManager> g_eventManager;  // the bus found by the last look-up
}

// Shared by every bus. SendEvent increments it before use, so the first send is 1 and listeners
// added earlier, stamped 0, are included in it.
uint64_t EventManager::sendCounter_ = 0;

std::string EventParam::Describe() const {
    struct V {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(int i) const { return fmt::format("int:{}", i); }
        std::string operator()(Vec3 p) const { return fmt::format("vec:{},{},{}", p.x, p.y, p.z); }
        std::string operator()(const Ref<Component>& c) const {
            return c ? fmt::format("{}({})", c->TypeName(), c->gameObject() ? c->gameObject()->name : "")
                     : "null";
        }
        std::string operator()(const std::any&) const { return "record"; }
    };
    return std::visit(V{}, v_);
}

// Searches the engine only when the cached reference is empty. Init runs on a newly found bus
// because callers dereference its maps without checking them.
EventManager* EventManager::instance() {
    if (EventManager* m = g_eventManager.get()) return m;
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    EventManager* found = e->FindObjectOfType<EventManager>(true);
    g_eventManager = found;
    if (found) found->Init();
    return found;
}

void EventManager::Init() {
    if (!_eventDictionaryWithParam) _eventDictionaryWithParam = std::make_unique<Map>();
    if (!_eventDictionaryNoParam) _eventDictionaryNoParam = std::make_unique<Map>();
}

static EventManager* LiveBusOrFallback() {
    if (EventManager* m = EventManager::instance()) return m;
    // Every scene that uses the bus carries one; if a scene author forgot it, keep
    // the game working with a bus that lives for the rest of the run.
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    Log::Error("No EventManager in the loaded scenes; creating one");
    GameObject* go = e->persistentScene().CreateObject("EventManager");
    go->AddComponent<EventManager>();
    // Going back through instance() caches the new bus and creates its maps before anyone uses it.
    return EventManager::instance();
}

// Does not look for duplicates: registering the same key twice gives two calls per send. Without
// an owner, the entry stays active until StopListening.
void EventManager::StartListening(std::string_view eventName, ListenerKey key, NoParam fn,
                                  const Object* owner) {
    EventManager* bus = LiveBusOrFallback();
    if (!bus) return;
    auto& map = *bus->_eventDictionaryNoParam;
    auto it = map.find(eventName);
    if (it == map.end()) it = map.emplace(std::string(eventName), List{}).first;
    Entry e;
    e.key = key;
    e.noParam = std::move(fn);
    if (owner) {
        e.life = owner->LifeToken();
        e.hasOwner = true;
    }
    e.addedAt = sendCounter_;
    it->second.entries.push_back(std::move(e));
}

void EventManager::StartListening(std::string_view eventName, ListenerKey key, WithParam fn,
                                  const Object* owner) {
    EventManager* bus = LiveBusOrFallback();
    if (!bus) return;
    auto& map = *bus->_eventDictionaryWithParam;
    auto it = map.find(eventName);
    if (it == map.end()) it = map.emplace(std::string(eventName), List{}).first;
    Entry e;
    e.key = key;
    e.withParam = std::move(fn);
    if (owner) {
        e.life = owner->LifeToken();
        e.hasOwner = true;
    }
    e.addedAt = sendCounter_;
    it->second.entries.push_back(std::move(e));
}

void EventManager::StopListening(std::string_view eventName, ListenerKey key, bool withParam) {
    EventManager* bus = g_eventManager.get();  // no look-up: during shutdown there may be none
    if (!bus || !bus->_eventDictionaryNoParam) return;
    auto& map = withParam ? *bus->_eventDictionaryWithParam : *bus->_eventDictionaryNoParam;
    auto it = map.find(eventName);
    if (it == map.end()) return;
    List& list = it->second;
    for (auto& e : list.entries) {
        // UINT64_MAX marks an entry still listening. The loop goes on after a match, so one call
        // removes every registration under this key.
        if (e.removedAt == UINT64_MAX && e.key == key) {
            e.removedAt = sendCounter_;
            list.dirty = true;
        }
    }
    // While a send walks this list, erasing would shift the entries under its index, so the
    // outermost Dispatch does it instead.
    if (list.depth == 0) Compact(list);
}

void EventManager::Compact(List& list) {
    if (!list.dirty) return;
    std::erase_if(list.entries, [](const Entry& e) { return e.removedAt != UINT64_MAX; });
    list.dirty = false;
}

void EventManager::Dispatch(List& list, const EventParam* param, uint64_t sendId) {
    // A count rather than a flag, because a callback may send the same event again and walk this
    // list a second time.
    ++list.depth;
    // Entries are only appended during a send (deque keeps them in place), so
    // walking by index up to the size at the start is safe.
    size_t n = list.entries.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = list.entries[i];
        // In send 5, a listener added by a callback is stamped 5 and skipped (5 >= 5). One removed
        // while this list is being walked is also stamped 5 and still gets this send (5 < 5 is
        // false), but not send 6.
        if (e.addedAt >= sendId || e.removedAt < sendId) continue;
        if (e.hasOwner && e.life.expired()) continue;
        if (param)
            e.withParam(*param);
        else
            e.noParam();
    }
    if (--list.depth == 0) Compact(list);
}

void EventManager::SendEvent(std::string_view eventName, const EventParam& param) {
    EventManager* bus = LiveBusOrFallback();
    if (!bus) return;
    uint64_t sendId = ++sendCounter_;
    // Look the no-param list up again after the first group: a listener may have created it.
    if (auto it = bus->_eventDictionaryWithParam->find(eventName);
        it != bus->_eventDictionaryWithParam->end())
        Dispatch(it->second, &param, sendId);
    // A callback in the first group may have caused the bus to go away or be replaced, so its
    // second map is touched only if it is still the current one.
    if (EventManager* b2 = g_eventManager.get(); b2 == bus) {
        if (auto it = bus->_eventDictionaryNoParam->find(eventName);
            it != bus->_eventDictionaryNoParam->end())
            Dispatch(it->second, nullptr, sendId);
    }
}

// Stays true after the last listener has gone, since Compact empties a list but leaves its name in
// the map.
bool EventManager::HasEntry(std::string_view eventName) const {
    return (_eventDictionaryNoParam && _eventDictionaryNoParam->count(std::string(eventName))) ||
           (_eventDictionaryWithParam && _eventDictionaryWithParam->count(std::string(eventName)));
}

// Counts entries not yet removed, including those whose owner has expired, which Dispatch skips
// but does not erase.
size_t EventManager::ListenerCount(std::string_view eventName) const {
    size_t n = 0;
    for (auto* m : {_eventDictionaryNoParam.get(), _eventDictionaryWithParam.get()}) {
        if (!m) continue;
        if (auto it = m->find(eventName); it != m->end())
            for (auto& e : it->second.entries)
                if (e.removedAt == UINT64_MAX) ++n;
    }
    return n;
}

}  // namespace qm
