#pragma once
// The process-wide cache of clips and controllers. Names map to files in
// <content>/animations/: clip "run" is run.json, controller "mage" is
// mage.controller.json. A name that cannot be loaded is logged once and
// stays missing (null) for the rest of the run.
#include <memory>
#include <string_view>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/CompiledController.h"

namespace qm::Animations {

std::shared_ptr<const AnimationClip> Clip(std::string_view name);
std::shared_ptr<const AnimatorController> Controller(std::string_view name);
/// The controller compiled with its clips, shared by every animator that starts playing it
/// until an entry is registered or the cache cleared; null when the controller is missing.
std::shared_ptr<const CompiledController> Compiled(std::string_view name);

/// Adds or replaces an entry (built in code or by tests).
void Register(std::shared_ptr<AnimationClip> clip);
void Register(std::shared_ptr<AnimatorController> controller);
/// Parses and registers; false (and logged) when the text had any problem. Text that is
/// still a usable clip or controller is registered with its faulty fields at their defaults.
bool RegisterClipJson(std::string_view name, std::string_view json);
bool RegisterControllerJson(std::string_view name, std::string_view json);
/// Forgets everything, missing names included (tests).
void ClearCache();

}  // namespace qm::Animations
