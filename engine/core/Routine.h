#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the engine's
// frame loop. A routine is written as a function returning `Routine` that
// uses co_await on the waits below (or on another Routine, which runs nested).
//
// Lambdas that are coroutines must not capture: their captures live in the
// lambda object, not in the coroutine frame. Pass what they need as parameters.
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/platform/Coroutine.h"

namespace qm {

enum class WaitKind : uint8_t { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;    // engine or real time at which the wait ends
    uint64_t frame = 0;  // frame in which the wait began
    std::function<bool()> pred;
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        coro::coroutine_handle<promise_type> child;
        Routine get_return_object() {
            return Routine{coro::coroutine_handle<promise_type>::from_promise(*this)};
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        ~promise_type() {
            if (child) child.destroy();
        }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    bool valid() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it nested: the caller resumes when it finishes.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    bool await_suspend(Handle parent) {
        Handle c = release();
        c.resume();
        if (c.done()) {
            c.destroy();
            return false;
        }
        parent.promise().child = c;
        return true;
    }
    void await_resume() const noexcept {}

private:
    Handle h_;
};

namespace detail {
double EngineTimeNow();
double RealTimeNow();
uint64_t FrameNow();
}  // namespace detail

struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(state); }
    void await_resume() const noexcept {}
};

/// Waits this many seconds of engine time (stops while the engine is paused).
inline WaitAwaiter WaitForSeconds(double s) {
    return {{WaitKind::Seconds, detail::EngineTimeNow() + s, detail::FrameNow(), {}}};
}
/// Waits this many seconds of real time (ignores pauses and time scales).
inline WaitAwaiter WaitForSecondsRealtime(double s) {
    return {{WaitKind::RealSeconds, detail::RealTimeNow() + s, detail::FrameNow(), {}}};
}
/// Resumes in the next frame's routine phase.
inline WaitAwaiter NextFrame() { return {{WaitKind::NextFrame, 0, detail::FrameNow(), {}}}; }
/// Resumes after this frame has been rendered.
inline WaitAwaiter WaitForEndOfFrame() { return {{WaitKind::EndOfFrame, 0, detail::FrameNow(), {}}}; }
/// Resumes in the first routine phase in which the condition holds.
inline WaitAwaiter WaitUntil(std::function<bool()> pred) {
    return {{WaitKind::Until, 0, detail::FrameNow(), std::move(pred)}};
}

using RoutineId = uint64_t;

}  // namespace qm
