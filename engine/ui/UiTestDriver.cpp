/*
 * Turns taps and drags into pointer events queued on engine_.input, then runs frames so that the
 * engine can handle them. The name overload of Tap finds an object, the object overload finds its
 * centre, and TapAt does the queueing. Events go through Push, which stamps them with the current
 * pointerId.
 */
#include "engine/ui/UiTestDriver.h"

#include "engine/core/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace qm {

bool UiTestDriver::CenterOf(GameObject* go, Vec2& out) const {
    if (!go || !go->activeInHierarchy()) return false;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    out = rt->ScreenCenter();
    return true;
}

bool UiTestDriver::IsTappable(GameObject* go) const {
    Vec2 c;
    if (!CenterOf(go, c)) return false;
    // Climbs from the topmost hit through its parents, so a button covered by its own label counts
    // as tappable, while one covered by an unrelated object does not.
    GameObject* hit = engine_.System<EventSystem>().RaycastTop(c);
    for (GameObject* g = hit; g;
         g = g->transform().parent() ? g->transform().parent()->gameObject() : nullptr)
        if (g == go) return true;
    return false;
}

void UiTestDriver::Push(PointerPhase phase, Vec2 at) {
    engine_.System<EventSystem>();  // routing needs the system even before any canvas woke
    engine_.input.Push(PointerEvent{phase, at, pointerId});
}

bool UiTestDriver::Tap(GameObject* go, int frames) {
    Vec2 c;
    if (!CenterOf(go, c)) {
        Log::Warn("UiTestDriver: cannot tap {}: no active rectangle", go ? go->name : std::string("nothing"));
        return false;
    }
    TapAt(c, frames);
    return true;
}

bool UiTestDriver::Tap(std::string_view name, int frames) {
    GameObject* go = engine_.FindObjectByName(name);
    if (!go) {
        Log::Warn("UiTestDriver: no active object named {}", name);
        return false;
    }
    return Tap(go, frames);
}

void UiTestDriver::TapAt(Vec2 screen, int frames) {
    Push(PointerPhase::Down, screen);
    Push(PointerPhase::Up, screen);
    engine_.RunFrames(frames);
}

void UiTestDriver::Drag(Vec2 from, Vec2 to, int steps) {
    Push(PointerPhase::Down, from);
    // The press gets a frame of its own before the first move is queued.
    engine_.Frame();
    // A count of 0 or less still gives one move, straight to the end; 4 steps land at 0.25, 0.5,
    // 0.75 and 1 of the way.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        Push(PointerPhase::Move, Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
        engine_.Frame();
    }
    Push(PointerPhase::Up, to);
    engine_.Frame();
}

}  // namespace qm
