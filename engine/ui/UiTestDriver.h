#pragma once
// Drives the UI through the real pointer path (engine.input -> EventSystem),
// for tests, scripted showcases and the autoplay player. Positions are screen
// pixels (origin top-left).
#include <string_view>

#include "engine/core/Engine.h"

namespace qm {

class UiTestDriver {
public:
    explicit UiTestDriver(Engine& engine) : engine_(engine) {}

    /// Pointer id used for the pushed events (0 = mouse, fingers from 1).
    int pointerId = 1;

    /// The screen centre of the object's rectangle; false when it has none or is inactive.
    bool CenterOf(GameObject* go, Vec2& out) const;
    /// True when a tap at the object's centre would land on it (or on one of its children).
    bool IsTappable(GameObject* go) const;

    /// Queues a press and a release at the object's centre; runs `frames` frames afterwards.
    /// False (nothing queued) when the object has no rectangle or is inactive.
    bool Tap(GameObject* go, int frames = 1);
    /// The same for the first active object with this name.
    bool Tap(std::string_view name, int frames = 1);
    void TapAt(Vec2 screen, int frames = 1);

    /// Down at `from`, `steps` moves to `to` with a frame after each, up at `to`, then a frame.
    void Drag(Vec2 from, Vec2 to, int steps = 8);
    void Down(Vec2 at) { Push(PointerPhase::Down, at); }
    void Move(Vec2 to) { Push(PointerPhase::Move, to); }
    void Up(Vec2 at) { Push(PointerPhase::Up, at); }

private:
    void Push(PointerPhase phase, Vec2 at);
    Engine& engine_;
};

}  // namespace qm
