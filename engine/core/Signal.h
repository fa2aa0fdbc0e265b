#pragma once
// A notification with any number of subscribers, called in subscription order.
// Subscribers added or removed while it is raised take effect from the next raise.
#include <functional>
#include <utility>
#include <vector>

namespace qm {

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;
    int Connect(Fn fn) {
        slots_.push_back({++next_, std::move(fn)});
        return next_;
    }
    void Disconnect(int id) {
        for (auto& s : slots_)
            if (s.id == id) s.id = 0;
        if (depth_ == 0) Compact();
    }
    void DisconnectAll() {
        for (auto& s : slots_) s.id = 0;
        if (depth_ == 0) Compact();
    }
    bool empty() const {
        for (auto& s : slots_)
            if (s.id) return false;
        return true;
    }
    void operator()(Args... args) {
        ++depth_;
        size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i) {
            if (slots_[i].id == 0) continue;
            Fn fn = slots_[i].fn;  // the slot list may grow while fn runs
            fn(args...);
        }
        if (--depth_ == 0) Compact();
    }

private:
    struct Slot {
        int id;
        Fn fn;
    };
    void Compact() {
        std::erase_if(slots_, [](const Slot& s) { return s.id == 0; });
    }
    std::vector<Slot> slots_;
    int next_ = 0;
    int depth_ = 0;
};

}  // namespace qm
