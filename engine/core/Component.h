#pragma once
// Component: the base of everything that lives on a GameObject.
//
// Contract: the engine calls Awake once when the object first becomes live and
// active, OnEnable each time the component becomes enabled in an active object,
// Start once before the first FixedUpdate/Update, then FixedUpdate every physics
// step, Update and LateUpdate every frame, OnDisable when it stops being enabled
// and active, and OnDestroy once before it is deleted at the end of a frame.
// Components copy with their field values (Instantiate); handles (Ref) inside a
// copied tree are pointed at the copies.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace qm {

class GameObject;
class Transform;
class Collider2D;
class Engine;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    /// A copy of this component with its field values, not yet on any object.
    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual const char* TypeName() const = 0;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { flags_ |= kNoFixedUpdate; }
    virtual void Update() { flags_ |= kNoUpdate; }
    virtual void LateUpdate() { flags_ |= kNoLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnCollisionEnter2D(Collider2D& /*other*/) {}

    /// Named operations for Invoke, animation events and scene bindings. Override,
    /// handle your names and fall back to the base class. Returns false if unknown.
    virtual bool CallMethod(std::string_view /*name*/) { return false; }
    virtual bool CallMethod(std::string_view name, std::string_view /*arg*/) { return CallMethod(name); }
    /// Named routines for StartRoutine(name). Returns an invalid Routine if unknown.
    virtual Routine MakeRoutine(std::string_view /*name*/) { return {}; }

    /// Starts a routine owned by this component; it runs at once up to its first wait.
    RoutineId StartRoutine(Routine r);
    RoutineId StartRoutine(std::string_view name);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    /// Calls the named operation after `delay` seconds of engine time.
    void Invoke(std::string_view name, float delay);
    void InvokeRepeating(std::string_view name, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(std::string_view name);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view name) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Engine bookkeeping.
    enum : uint32_t {
        kAwoken = 1u << 0,
        kStarted = 1u << 1,
        kLive = 1u << 2,  // OnEnable delivered, OnDisable not yet
        kNoUpdate = 1u << 3,
        kNoFixedUpdate = 1u << 4,
        kNoLateUpdate = 1u << 5,
        kDestroyed = 1u << 6,
        kStartQueued = 1u << 7,
    };
    uint32_t flags_ = 0;
    int32_t slot_ = -1;  // index in the engine's list of live components
    // Index in the engine's FixedUpdate, Update and LateUpdate lists; -1 when not listed there.
    int32_t phaseSlot_[3] = {-1, -1, -1};
    int32_t routineCount_ = 0;
    int32_t typeIndex_ = -1;   // dense index of the concrete type, set on first look-up
    int32_t censusSlot_ = -1;  // place in the list of attached components of its type

private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
};

namespace detail {
/// A dense number for each concrete component type, handed out on first use.
int32_t ComponentTypeIndex(const std::type_info& type);
inline constexpr int32_t kCastUnknown = INT32_MIN;
inline constexpr int32_t kCastNone = INT32_MIN + 1;

/// Every component attached to an object (templates included), listed by concrete type, so a
/// search by type visits only the candidates instead of walking the scenes.
const std::vector<std::vector<Component*>>& CensusByType();
void CensusAdd(Component* c);
void CensusRemove(Component* c);
/// Changes whenever a type gets its first attached component (and with it a place in the census).
uint64_t CensusTypesVersion();
}  // namespace detail

/// dynamic_cast<T*> for components, without the RTTI walk after the first time: the result for
/// a concrete type is always the same offset (or none), so it is kept per (T, concrete type).
template <class T>
T* ComponentCast(const Component* c) {
    using U = std::remove_cv_t<T>;
    if (!c) return nullptr;
    auto* self = const_cast<Component*>(c);
    if constexpr (std::is_same_v<U, Component>) {
        return self;
    } else {
        int32_t idx = self->typeIndex_;
        if (idx < 0) idx = self->typeIndex_ = detail::ComponentTypeIndex(typeid(*self));
        static std::vector<int32_t> offsets;  // per concrete type: where U sits in it
        if (static_cast<size_t>(idx) >= offsets.size())
            offsets.resize(static_cast<size_t>(idx) + 1, detail::kCastUnknown);
        int32_t off = offsets[static_cast<size_t>(idx)];
        if (off == detail::kCastUnknown) {
            U* t = dynamic_cast<U*>(self);
            off = t ? static_cast<int32_t>(reinterpret_cast<char*>(t) - reinterpret_cast<char*>(self))
                    : detail::kCastNone;
            offsets[static_cast<size_t>(idx)] = off;
        }
        if (off == detail::kCastNone) return nullptr;
        return reinterpret_cast<U*>(reinterpret_cast<char*>(self) + off);
    }
}

namespace detail {
/// The concrete types (census indices) whose components cast to T. Types are checked on an instance,
/// so one that has none alive yet stays pending until it has.
template <class T>
const std::vector<int32_t>& TypesCastingTo() {
    static std::vector<int32_t> yes;
    static std::vector<int32_t> pending;
    static size_t seen = 0;
    // Only a type with a first member can be placed: until one turns up, the answer stands.
    static uint64_t checked = 0;
    if (const uint64_t now = CensusTypesVersion(); now != checked)
        checked = now;
    else
        return yes;
    const auto& census = CensusByType();
    for (; seen < census.size(); ++seen) pending.push_back(static_cast<int32_t>(seen));
    for (size_t i = 0; i < pending.size();) {
        const auto& members = census[static_cast<size_t>(pending[i])];
        if (members.empty()) {
            ++i;
            continue;
        }
        if (ComponentCast<T>(members.front())) yes.push_back(pending[i]);
        pending[i] = pending.back();
        pending.pop_back();
    }
    return yes;
}
}  // namespace detail

}  // namespace qm

/// Put in the public part of every concrete component class.
#define QM_COMPONENT(T)                                                                            \
    std::unique_ptr<::qm::Component> Clone() const override { return std::make_unique<T>(*this); } \
    const char* TypeName() const override { return #T; }
