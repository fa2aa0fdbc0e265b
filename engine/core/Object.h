#pragma once
// Base of everything the engine owns (objects and components), and the weak
// handle that reads as empty once its target is gone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

namespace detail {
/// One generation per live-object slot; a slot's number moves on when its object dies, so a
/// handle holding the old number reads as empty. Kept dense so a handle check stays in cache.
struct LifeTable {
    std::vector<uint32_t> gens;
    std::vector<uint32_t> free;
};
/// Made by the first object and leaked on purpose, since objects of static templates may outlive
/// any static table; a plain pointer, so a handle check needs no guard of a function's static.
inline LifeTable* g_lives = nullptr;
}  // namespace detail

class Object {
public:
    Object() { TakeSlot(); }
    // A copy is a new object with a life of its own.
    Object(const Object&) { TakeSlot(); }
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() {
        auto& lives = *detail::g_lives;
        ++lives.gens[slot_];
        lives.free.push_back(slot_);
    }

    /// A token that expires with this object, for holders outside the engine's handles.
    const std::shared_ptr<char>& LifeToken() const {
        if (!token_) token_ = std::make_unique<std::shared_ptr<char>>(std::make_shared<char>(0));
        return *token_;
    }

private:
    friend class RefBase;
    friend class CloneContext;
    void TakeSlot() {
        if (!detail::g_lives) detail::g_lives = new detail::LifeTable();
        auto& lives = *detail::g_lives;
        if (lives.free.empty()) {
            slot_ = static_cast<uint32_t>(lives.gens.size());
            lives.gens.push_back(0);
        } else {
            slot_ = lives.free.back();
            lives.free.pop_back();
        }
        gen_ = lives.gens[slot_];
    }
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
    // Made on first request only: few holders want one, and it keeps every object a word smaller.
    mutable std::unique_ptr<std::shared_ptr<char>> token_;
};

class RefBase;

/// While a tree is being copied, every handle copied into the new tree is
/// remembered so it can be pointed at the copy of its target afterwards.
class CloneContext {
public:
    static CloneContext* active;
    void Map(const Object* from, Object* to) { map_.push_back({from, to}); }
    void Record(RefBase* r) { refs_.push_back(r); }
    void Finish();

private:
    std::vector<std::pair<const Object*, Object*>> map_;
    std::vector<RefBase*> refs_;
};

class RefBase {
public:
    RefBase() = default;
    RefBase(const RefBase& o) : obj_(o.obj_), off_(o.off_), slot_(o.slot_), gen_(o.gen_) {
        if (CloneContext::active && obj_) CloneContext::active->Record(this);
    }
    RefBase& operator=(const RefBase& o) = default;

    // A bound handle implies an object was made, and with it the table.
    bool Alive() const { return obj_ && detail::g_lives->gens[slot_] == gen_; }
    Object* object() const { return Alive() ? obj_ : nullptr; }
    void Reset() {
        obj_ = nullptr;
        off_ = 0;
        slot_ = 0;
        gen_ = 0;
    }

protected:
    void Bind(Object* o, const void* typed) {
        obj_ = o;
        off_ = o ? static_cast<const char*>(typed) - reinterpret_cast<const char*>(o) : 0;
        slot_ = o ? o->slot_ : 0;
        gen_ = o ? o->gen_ : 0;
    }
    void* typed() const { return Alive() ? reinterpret_cast<char*>(obj_) + off_ : nullptr; }

private:
    friend class CloneContext;
    Object* obj_ = nullptr;
    std::ptrdiff_t off_ = 0;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

/// Weak handle to an object or component. Empty once the target is destroyed.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    template <class U>
    Ref(U* p) {
        T* t = p;
        Bind(t, t);
    }
    Ref(const Ref&) = default;
    Ref& operator=(const Ref&) = default;
    template <class U>
    Ref& operator=(U* p) {
        T* t = p;
        Bind(t, t);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    T* get() const { return static_cast<T*>(typed()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
};

}  // namespace qm
