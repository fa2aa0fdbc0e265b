#pragma once
// Tweens of UI widgets, built on DOValue and bound to the widget's object, so
// destroying the object kills them and Tweens::Kill(object) reaches them.
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace qm {

/// Alpha of the widget's colour.
Tween DOFade(UIImage& img, float alpha, float duration);
Tween DOFade(Text& text, float alpha, float duration);
Tween DOFade(CanvasGroup& group, float alpha, float duration);
Tween DOColor(UIImage& img, Color to, float duration);
Tween DOColor(Text& text, Color to, float duration);
Tween DOFillAmount(UIImage& img, float to, float duration);
Tween DOAnchorPos(RectTransform& rt, Vec2 to, float duration);
Tween DOSizeDelta(RectTransform& rt, Vec2 to, float duration);

}  // namespace qm
