/*
 * Runs callbacks later by starting a coroutine on the owning component; with a null owner the
 * callback is dropped without being called.
 */
#include "game/core/ExtensionMethods.h"

#include "engine/core/Engine.h"
#include "game/core/TimeManager.h"

namespace qm::ExtensionMethods {

namespace {
Routine DelayedCall(double delay, std::function<void()> cb) {
    co_await WaitForSeconds(delay);
    cb();
}

Routine GameTimeCall(double start, double end, std::function<void()> cb) {
    for (;;) {
        // This frame's time is added before the wait, and the scale is read afresh on each pass.
        // From start 10 to end 11, frames of 0.25 s at scale 0.5 add 0.125 each, so the callback
        // comes after eight passes. At scale 0 the loop just keeps waiting.
        start += Engine::Current().deltaTime() * TimeManager::timeScale;
        co_await WaitForEndOfFrame();
        if (start >= end) break;
    }
    cb();
}

Routine EndOfFrameCall(std::function<void()> cb) {
    co_await WaitForEndOfFrame();
    cb();
}
}  // namespace

void Invoke(Component* owner, float delay, std::function<void()> callback) {
    if (!owner) return;
    owner->StartRoutine(DelayedCall(delay, std::move(callback)));
}

void InvokeWithTimeScale(Component* owner, float time, std::function<void()> callback) {
    if (!owner) return;
    double start = Engine::Current().time();
    double end = start + time;
    if (start >= end) {
        callback();
        return;
    }
    owner->StartRoutine(GameTimeCall(start, end, std::move(callback)));
}

void InvokeNextFrame(Component* owner, std::function<void()> callback) {
    if (!owner) return;
    owner->StartRoutine(EndOfFrameCall(std::move(callback)));
}

Transform& Clear(Transform& t) {
    // Counting upwards works because destruction is deferred: the child list does not shrink
    // during the loop.
    for (size_t i = 0; i < t.childCount(); ++i) Destroy(t.GetChild(i).gameObject());
    return t;
}

}  // namespace qm::ExtensionMethods
