#pragma once
// The one payload an event carries: nothing, a string identifier (or two parts
// joined with "&"), a boxed int, a boxed 3D vector, a component, or a record.
#include <any>
#include <optional>
#include <string>
#include <variant>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace qm {

class EventParam {
public:
    EventParam() = default;
    EventParam(std::string s) : v_(std::move(s)) {}
    EventParam(const char* s) : v_(std::string(s)) {}
    EventParam(int i) : v_(i) {}
    EventParam(Vec3 p) : v_(p) {}
    EventParam(Component* c) : v_(Ref<Component>(c)) {}
    template <class R>
    static EventParam Record(R r) {
        EventParam p;
        p.v_ = std::any(std::move(r));
        return p;
    }

    bool IsNone() const { return std::holds_alternative<std::monostate>(v_); }
    const std::string* AsString() const { return std::get_if<std::string>(&v_); }
    /// The string payload, or the empty string for any other kind.
    const std::string& Str() const {
        static const std::string empty;
        auto* s = AsString();
        return s ? *s : empty;
    }
    std::optional<int> AsInt() const {
        if (auto* i = std::get_if<int>(&v_)) return *i;
        return std::nullopt;
    }
    std::optional<Vec3> AsVec3() const {
        if (auto* p = std::get_if<Vec3>(&v_)) return *p;
        return std::nullopt;
    }
    template <class T>
    T* AsComponent() const {
        if (auto* r = std::get_if<Ref<Component>>(&v_)) return dynamic_cast<T*>(r->get());
        return nullptr;
    }
    template <class R>
    const R* AsRecord() const {
        if (auto* a = std::get_if<std::any>(&v_)) return std::any_cast<R>(a);
        return nullptr;
    }
    /// Short text for logs and script output.
    std::string Describe() const;

private:
    std::variant<std::monostate, std::string, int, Vec3, Ref<Component>, std::any> v_;
};

}  // namespace qm
