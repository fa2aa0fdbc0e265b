/*
 * Each tween wraps one widget property in a getter and a setter, passes both to DOValue with the
 * end value and duration, and ties the result to the widget's object. The colour tweens of UIImage
 * and Text share two templates; the remaining functions repeat the same pattern for their own
 * property.
 */
#include "engine/ui/UiTween.h"

namespace qm {

namespace {
// The setters hold a handle, so a widget removed from a living object is simply no longer moved.
template <class W>
Tween FadeOf(W& w, float alpha, float duration) {
    // The closures outlive this call, so they copy the handle; capturing w by reference would
    // leave them dangling once the widget is gone.
    Ref<W> ref(&w);
    return DOValue<float>([ref] { return ref ? ref->color.a : 0.f; },
                          [ref](float a) {
                              // Writes alpha alone, so a change to red, green or blue during the
                              // fade is kept.
                              if (ref) ref->color.a = a;
                          },
                          alpha, duration, w.gameObject());
}
template <class W>
Tween ColorOf(W& w, Color to, float duration) {
    Ref<W> ref(&w);
    return DOValue<Color>([ref] { return ref ? ref->color : Color{}; },
                          [ref](Color c) {
                              // Replaces the whole colour, alpha included; with a DOFade running
                              // on the same widget, whichever setter is called last decides the
                              // alpha.
                              if (ref) ref->color = c;
                          },
                          to, duration, w.gameObject());
}
}  // namespace

Tween DOFade(UIImage& img, float alpha, float duration) { return FadeOf(img, alpha, duration); }
Tween DOFade(Text& text, float alpha, float duration) { return FadeOf(text, alpha, duration); }
Tween DOColor(UIImage& img, Color to, float duration) { return ColorOf(img, to, duration); }
Tween DOColor(Text& text, Color to, float duration) { return ColorOf(text, to, duration); }

// Drives the group's own alpha and leaves the colours of the widgets under it alone, which is why
// FadeOf, written for color.a, does not fit here.
Tween DOFade(CanvasGroup& group, float alpha, float duration) {
    Ref<CanvasGroup> ref(&group);
    return DOValue<float>([ref] { return ref ? ref->alpha : 0.f; },
                          [ref](float a) {
                              if (ref) ref->alpha = a;
                          },
                          alpha, duration, group.gameObject());
}

Tween DOFillAmount(UIImage& img, float to, float duration) {
    Ref<UIImage> ref(&img);
    return DOValue<float>([ref] { return ref ? ref->fillAmount : 0.f; },
                          [ref](float v) {
                              // Clamped at each write, so a value of 1.5 is stored as 1 and an
                              // overshoot below zero as 0.
                              if (ref) ref->fillAmount = Clamp01(v);
                          },
                          to, duration, img.gameObject());
}

Tween DOAnchorPos(RectTransform& rt, Vec2 to, float duration) {
    Ref<RectTransform> ref(&rt);
    // The zero given for a vanished rectangle never reaches a widget, because the setter tests the
    // same handle before writing.
    return DOValue<Vec2>([ref] { return ref ? ref->anchoredPosition() : Vec2{}; },
                         [ref](Vec2 p) {
                             if (ref) ref->SetAnchoredPosition(p);
                         },
                         to, duration, rt.gameObject());
}

Tween DOSizeDelta(RectTransform& rt, Vec2 to, float duration) {
    Ref<RectTransform> ref(&rt);
    return DOValue<Vec2>([ref] { return ref ? ref->sizeDelta : Vec2{}; },
                         [ref](Vec2 s) {
                             if (ref) ref->sizeDelta = s;
                         },
                         to, duration, rt.gameObject());
}

}  // namespace qm
