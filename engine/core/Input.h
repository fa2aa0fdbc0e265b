#pragma once
// Pointer input from mouse and touch, queued by the platform layer (or a
// script) and consumed by the UI layer once per frame.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace qm {

enum class PointerPhase : uint8_t { Down, Move, Up };

struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    Vec2 screen;  // pixels, origin top-left
    int id = 0;   // 0 = mouse, touch fingers from 1
};

struct InputState {
    std::vector<PointerEvent> queue;  // filled before the frame, consumed in the input phase
    bool pointerDown = false;
    Vec2 pointerPosition;  // last known, pixels
    void Push(PointerEvent e) { queue.push_back(e); }
};

}  // namespace qm
