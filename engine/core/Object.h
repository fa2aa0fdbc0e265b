#pragma once
// Base of everything the engine owns (objects and components), and the weak
// handle that reads as empty once its target is gone.
#include <cstddef>
#include <memory>
#include <vector>

namespace qm {

class Object {
public:
    Object() : life_(std::make_shared<char>(0)) {}
    // A copy is a new object with a life of its own.
    Object(const Object&) : life_(std::make_shared<char>(0)) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    const std::shared_ptr<char>& LifeToken() const { return life_; }

private:
    std::shared_ptr<char> life_;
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
    RefBase(const RefBase& o) : obj_(o.obj_), off_(o.off_), life_(o.life_) {
        if (CloneContext::active && obj_) CloneContext::active->Record(this);
    }
    RefBase& operator=(const RefBase& o) = default;

    bool Alive() const { return obj_ && !life_.expired(); }
    Object* object() const { return Alive() ? obj_ : nullptr; }
    void Reset() {
        obj_ = nullptr;
        off_ = 0;
        life_.reset();
    }

protected:
    void Bind(Object* o, const void* typed) {
        obj_ = o;
        off_ = o ? static_cast<const char*>(typed) - reinterpret_cast<const char*>(o) : 0;
        life_ = o ? std::weak_ptr<char>(o->LifeToken()) : std::weak_ptr<char>();
    }
    void* typed() const { return Alive() ? reinterpret_cast<char*>(obj_) + off_ : nullptr; }

private:
    friend class CloneContext;
    Object* obj_ = nullptr;
    std::ptrdiff_t off_ = 0;
    std::weak_ptr<char> life_;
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
