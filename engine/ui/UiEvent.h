#pragma once
// UiEvent: the notification of a widget (a click, a toggle's new value).
//
// Two kinds of listener: runtime listeners (functions added by code) and bound
// listeners (a component and the name of one of its operations, called through
// Component::CallMethod). Copying a widget (Instantiate) keeps the bound
// listeners, pointed at the copies of their components, and drops the runtime
// ones: a function captured for the original would otherwise act on the
// original from the copy. RemoveAllListeners removes runtime listeners only.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"

namespace qm {

namespace detail {
inline std::string UiArgText(bool v) { return v ? "true" : "false"; }
inline std::string UiArgText(float v) { return std::to_string(v); }
inline std::string UiArgText(int v) { return std::to_string(v); }
template <class T>
std::string UiArgText(const T&) {
    return {};
}
}  // namespace detail

template <class... Args>
class UiEvent {
public:
    using Fn = std::function<void(Args...)>;

    UiEvent() = default;
    UiEvent(const UiEvent& o) : bound_(o.bound_) {}
    UiEvent& operator=(const UiEvent& o) {
        bound_ = o.bound_;
        runtime_.clear();
        return *this;
    }

    /// Adds a runtime listener; the id removes it again.
    int AddListener(Fn fn) {
        runtime_.push_back({++next_, std::move(fn)});
        return next_;
    }
    void RemoveListener(int id) {
        for (auto& l : runtime_)
            if (l.id == id) l.id = 0;
    }
    void RemoveAllListeners() {
        for (auto& l : runtime_) l.id = 0;
    }

    /// Binds a component's named operation. With `fixedArg` set the operation gets that text;
    /// otherwise a one-argument event passes its value as text ("true"/"false", a number).
    void AddBinding(Component* target, std::string method, std::string fixedArg = {},
                    bool hasFixedArg = false) {
        bound_.push_back({Ref<Component>(target), std::move(method), std::move(fixedArg), hasFixedArg});
    }
    void RemoveAllBindings() { bound_.clear(); }
    size_t bindingCount() const { return bound_.size(); }

    size_t listenerCount() const {
        size_t n = bound_.size();
        for (auto& l : runtime_) n += l.id != 0;
        return n;
    }

    void Invoke(Args... args) {
        // Listeners may add or remove listeners; work on a copy.
        auto bound = bound_;
        for (auto& b : bound) {
            Component* c = b.target.get();
            if (!c) continue;
            if (b.hasFixedArg) {
                c->CallMethod(b.method, b.fixedArg);
            } else if constexpr (sizeof...(Args) == 1) {
                (c->CallMethod(b.method, detail::UiArgText(args)), ...);
            } else {
                c->CallMethod(b.method);
            }
        }
        ++depth_;
        size_t n = runtime_.size();
        for (size_t i = 0; i < n && i < runtime_.size(); ++i) {
            if (runtime_[i].id == 0) continue;
            Fn fn = runtime_[i].fn;
            fn(args...);
        }
        if (--depth_ == 0) std::erase_if(runtime_, [](const Runtime& r) { return r.id == 0; });
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    struct Runtime {
        int id;
        Fn fn;
    };
    struct Bound {
        Ref<Component> target;
        std::string method;
        std::string fixedArg;
        bool hasFixedArg;
    };
    std::vector<Runtime> runtime_;
    std::vector<Bound> bound_;
    int next_ = 0;
    int depth_ = 0;
};

}  // namespace qm
