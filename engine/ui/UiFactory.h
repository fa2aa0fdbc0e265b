#pragma once
// Small builders for UI trees (scene builders and tests). Each returns the new
// object; sizes are canvas units, anchors and pivot centred unless stated.
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

#include <string>

namespace qm::UI {

/// A child with a RectTransform of this size.
GameObject* Element(GameObject* parent, std::string name, Vec2 size = {100, 100}, Vec2 pos = {});
/// An image (sprite by name; empty = a plain colour rectangle).
UIImage* MakeImage(GameObject* parent, std::string name, std::string_view sprite, Vec2 size, Vec2 pos = {},
                   Color color = Color::White());
Text* MakeLabel(GameObject* parent, std::string name, std::string text, int fontSize, Vec2 size,
                Vec2 pos = {}, TextAnchor align = TextAnchor::MiddleCenter, Color color = Color::White());
/// A button with an image and a centred label child named "Text" (no label for empty text).
Button* MakeButton(GameObject* parent, std::string name, std::string_view sprite, Vec2 size, Vec2 pos = {},
                   std::string text = {}, int fontSize = 28);
/// A full-screen image over everything of its canvas (fades, dim backgrounds, blockers).
/// With raycastTarget it catches every tap; without, taps pass through it.
UIImage* FullScreenImage(GameObject* parent, std::string name, Color color, bool raycastTarget);

}  // namespace qm::UI
