#pragma once
// Colour and fade tweens of world renderers, bound to the renderer's object.
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"

namespace qm {

/// Alpha of the renderer's colour.
Tween DOFade(SpriteRenderer& r, float alpha, float duration);
Tween DOColor(SpriteRenderer& r, Color to, float duration);
Tween DOFade(MeshRenderer2D& r, float alpha, float duration);
Tween DOColor(MeshRenderer2D& r, Color to, float duration);

}  // namespace qm
