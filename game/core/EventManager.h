#pragma once
// The string-keyed publish/subscribe bus. Listeners are identified by
// (target, operation); one-argument listeners run before no-argument ones,
// each group in subscription order. A send calls the listeners registered when
// it starts; changes made during a send apply from the next send.
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/EventParam.h"

namespace qm {

/// Identity of a listener: its target and an operation key.
struct ListenerKey {
    const void* target = nullptr;
    std::array<unsigned char, 16> op{};
    bool operator==(const ListenerKey&) const = default;

    template <class T, class M>
    static ListenerKey Of(const T* target, M method) {
        static_assert(sizeof(M) <= 16, "member pointer too large");
        ListenerKey k;
        k.target = target;
        std::memcpy(k.op.data(), &method, sizeof(M));
        return k;
    }
    /// For callbacks that are not member functions: target plus a numeric tag.
    static ListenerKey Tagged(const void* target, uint64_t tag) {
        ListenerKey k;
        k.target = target;
        std::memcpy(k.op.data(), &tag, sizeof(tag));
        return k;
    }
};

class EventManager : public Component {
public:
    QM_COMPONENT(EventManager)
    using NoParam = std::function<void()>;
    using WithParam = std::function<void(const EventParam&)>;

    /// The live bus: the cached one, or the first found in the loaded scenes.
    static EventManager* instance();
    void Init();

    static void StartListening(std::string_view eventName, ListenerKey key, NoParam fn,
                               const Object* owner = nullptr);
    static void StartListening(std::string_view eventName, ListenerKey key, WithParam fn,
                               const Object* owner = nullptr);
    static void StopListening(std::string_view eventName, ListenerKey key, bool withParam);

    /// Member-function forms; the target's destruction makes the listener skip.
    template <class T>
    static void StartListening(std::string_view eventName, T* target, void (T::*op)()) {
        StartListening(eventName, ListenerKey::Of(target, op), NoParam([target, op] { (target->*op)(); }),
                       OwnerOf(target));
    }
    template <class T>
    static void StartListening(std::string_view eventName, T* target, void (T::*op)(const EventParam&)) {
        StartListening(eventName, ListenerKey::Of(target, op),
                       WithParam([target, op](const EventParam& p) { (target->*op)(p); }), OwnerOf(target));
    }
    template <class T>
    static void StopListening(std::string_view eventName, T* target, void (T::*op)()) {
        StopListening(eventName, ListenerKey::Of(target, op), false);
    }
    template <class T>
    static void StopListening(std::string_view eventName, T* target, void (T::*op)(const EventParam&)) {
        StopListening(eventName, ListenerKey::Of(target, op), true);
    }

    static void SendEvent(std::string_view eventName, const EventParam& param = {});

    /// Whether any list exists for the name (for tests: a send never creates one).
    bool HasEntry(std::string_view eventName) const;
    size_t ListenerCount(std::string_view eventName) const;

private:
    template <class T>
    static const Object* OwnerOf(T* t) {
        if constexpr (std::is_base_of_v<Object, T>)
            return t;
        else
            return nullptr;
    }
    struct Entry {
        ListenerKey key;
        NoParam noParam;
        WithParam withParam;
        std::weak_ptr<char> life;
        bool hasOwner = false;
        uint64_t addedAt = 0;
        uint64_t removedAt = UINT64_MAX;
    };
    struct List {
        std::deque<Entry> entries;
        int depth = 0;
        bool dirty = false;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, List, Hash, std::equal_to<>>;
    static void Dispatch(List& list, const EventParam* param, uint64_t sendId);
    static void Compact(List& list);

    std::unique_ptr<Map> _eventDictionaryWithParam;
    std::unique_ptr<Map> _eventDictionaryNoParam;
    static uint64_t sendCounter_;

public:
    EventManager() = default;
    EventManager(const EventManager& o) : Component(o) {}
};

}  // namespace qm
