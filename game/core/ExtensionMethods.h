#pragma once
// Deferred calls owned by a component: if its object is deactivated or
// destroyed first, the callback never runs.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace qm::ExtensionMethods {

/// After `delay` seconds of engine time (the engine's pause stops it).
void Invoke(Component* owner, float delay, std::function<void()> callback);
/// Once the game time (frame time x TimeManager.timeScale) since the call reaches `time`;
/// a time of 0 or less calls at once, inside the call.
void InvokeWithTimeScale(Component* owner, float time, std::function<void()> callback);
/// At the end of the current frame, after rendering.
void InvokeNextFrame(Component* owner, std::function<void()> callback);
/// Destroys every direct child of the transform (at the end of the frame).
Transform& Clear(Transform& t);

}  // namespace qm::ExtensionMethods
