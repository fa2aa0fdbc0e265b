/*
 * Turns pointer events into widget looks and value changes. Enter, exit, down and up set two flags
 * from which currentState picks a state, and UpdateLook paints that state on the target graphic,
 * also once per frame. Buttons and toggles act on clicks, sliders on press and drag. Toggle and
 * ToggleGroup call each other: a toggle marks itself on before its group switches the others off,
 * so the rule that keeps one on lets them go.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/Canvas.h"

namespace qm {

// ------------------------------------------------------------------ Selectable

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // Upwards from this object, the first group that ignores its parents ends the search, and a
    // group that forbids interaction at or below that level says no. Groups are few: each is
    // placed on this object's chain instead of casting every component along it.
    constexpr int kNone = std::numeric_limits<int>::max();
    // Levels count upwards from this object at 0. A forbidding group at level 3 above an ignoring
    // one at level 1 has no say (3 > 1); a single group that both forbids and ignores gives equal
    // levels and still blocks.
    int stopAt = kNone, noAt = kNone;
    const Transform& self = transform();
    Engine::ForEachAttached<CanvasGroup>([&](const CanvasGroup& g) {
        if (!g.enabled() || (g.interactable && !g.ignoreParentGroups)) return;
        int level = 0;
        for (const Transform* t = &self; t; t = t->parent(), ++level) {
            if (t->gameObject() != g.gameObject()) continue;
            if (!g.interactable) noAt = std::min(noAt, level);
            if (g.ignoreParentGroups) stopAt = std::min(stopAt, level);
            return;
        }
    });
    return noAt == kNone || noAt > stopAt;
}

Selectable::State Selectable::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    // Both flags are needed: sliding off while holding drops the pressed look, and sliding back
    // restores it because pointerDown_ lasts until the release.
    if (pointerDown_ && pointerInside_) return State::Pressed;
    if (pointerInside_) return State::Highlighted;
    return State::Normal;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { UpdateLook(); }

void Selectable::OnDisable() {
    // Cleared here so that a widget hidden in mid-press does not come back looking pressed.
    pointerDown_ = pointerInside_ = false;
    UpdateLook();
}

// Repeated each frame because changes to a CanvasGroup or to the public fields do not call
// UpdateLook themselves.
void Selectable::LateUpdate() { UpdateLook(); }

void Selectable::UpdateLook() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    // While inactive only the widget's own flag counts; groups and the pointer are left out.
    State s = isActiveAndEnabled() ? currentState() : (interactable ? State::Normal : State::Disabled);
    switch (transition) {
        case Transition::None:
            break;
        case Transition::ColorTint: {
            Color c = s == State::Pressed       ? colors.pressedColor
                      : s == State::Highlighted ? colors.highlightedColor
                      : s == State::Disabled    ? colors.disabledColor
                                                : colors.normalColor;
            // Each channel is capped at 1: with a multiplier of 2, 0.78 becomes 1.56 and is cut to
            // 1, while 0.3 becomes 0.6.
            float m = colors.colorMultiplier;
            g->tint = {std::min(1.f, c.r * m), std::min(1.f, c.g * m), std::min(1.f, c.b * m),
                       std::min(1.f, c.a * m)};
            break;
        }
        case Transition::SpriteSwap:
            if (auto* img = ComponentCast<UIImage>(g)) {
                img->overrideSprite = s == State::Pressed       ? pressedSprite
                                      : s == State::Highlighted ? highlightedSprite
                                      : s == State::Disabled    ? disabledSprite
                                                                : Sprite();
            }
            break;
    }
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pointerDown_ = true;
    UpdateLook();
}

void Selectable::OnPointerUp(PointerEventData&) {
    // Runs without an interactable check, so a widget blocked during a press still forgets it.
    pointerDown_ = false;
    UpdateLook();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    UpdateLook();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    UpdateLook();
}

// ------------------------------------------------------------------ Button

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

// ------------------------------------------------------------------ ToggleGroup

void ToggleGroup::RegisterToggle(Toggle* t) {
    // A toggle may arrive twice, through SetGroup and through OnEnable; it is listed once. List
    // order matters, as EnsureValidState favours the front.
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
    // Iterates over a copy, since listeners of the toggles being switched off may join or leave
    // the group.
    auto list = toggles_;
    for (auto& r : list) {
        Toggle* t = r.get();
        if (!t || t == on) continue;
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& r : toggles_)
        if (r && r->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff;
    // Lifted for the loop, otherwise Toggle::Set would refuse to switch off the last toggle that
    // is on.
    allowSwitchOff = true;
    auto list = toggles_;
    for (auto& r : list) {
        if (!r) continue;
        if (sendCallback)
            r->SetIsOn(false);
        else
            r->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
    // This switch-on raises the toggle's event, unlike the silent clean-up of surplus toggles
    // below.
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) toggles_.front()->SetIsOn(true);
    auto on = ActiveToggles();
    // Two toggles on at once (set up so in a scene): the first one stays.
    if (on.size() > 1)
        for (size_t i = 1; i < on.size(); ++i) on[i]->SetIsOnWithoutNotify(false);
}

// ------------------------------------------------------------------ Toggle

void Toggle::SetGroup(ToggleGroup* g) {
    if (group_.get() == g) return;
    if (group_) group_->UnregisterToggle(this);
    group_ = g;
    // An inactive toggle only stores the group; OnEnable registers it later. An active one that is
    // already on takes over at once, switching the others off with their events.
    if (g && isActiveAndEnabled()) {
        g->RegisterToggle(this);
        if (isOn_) g->NotifyToggleOn(this);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (group_) group_->RegisterToggle(this);
    ShowGraphic();
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (group_) group_->UnregisterToggle(this);
}

void Toggle::Start() { ShowGraphic(); }

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* g = group_.get();
    // The group's rules bind only while both the group and this toggle are active.
    bool grouped = g && g->isActiveAndEnabled() && isActiveAndEnabled();
    // The only toggle on in a group that must keep one stays on.
    if (!on && grouped && !g->allowSwitchOff && isOn_) {
        bool otherOn = false;
        for (Toggle* t : g->ActiveToggles()) otherOn = otherOn || t != this;
        if (!otherOn) return;
    }
    if (isOn_ == on) return;
    // Must be set before NotifyToggleOn: with A on and B switched on, A's own Set(false) looks for
    // another toggle that is on, finds B and gives way. A's event therefore comes before B's.
    isOn_ = on;
    ShowGraphic();
    if (on && grouped) g->NotifyToggleOn(this, notify);
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.get()) g->crossFadeAlpha = isOn_ ? 1.f : 0.f;
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

// ------------------------------------------------------------------ Slider

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return InverseLerp(minValue, maxValue, value_);
}

void Slider::Set(float v, bool notify) {
    // The limits may be given in reverse, but std::clamp requires the lower bound first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // The same value raises no event, so dragging within one whole-number step stays quiet: in a 0
    // to 5 range, 2.2 and 2.4 both round to 2. Visuals are still refreshed, as the limits or
    // direction may have changed.
    if (v == value_) {
        UpdateVisuals();
        return;
    }
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::Start() {
    // Brings the initial value within the limits without telling listeners.
    Set(value_, false);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = vertical ? 1 : 0;
    auto set = [axis](Vec2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    if (RectTransform* f = fillRect.get()) {
        auto* img = f->GetComponent<UIImage>();
        if (img && img->type == UIImage::Type::Filled) {
            img->fillAmount = n;
        } else {
            // Only the anchors on the slider's axis change. At n = 0.3 the fill spans 0 to 0.3, or
            // 0.7 to 1 when reversed, and the handle sits at 0.3 or 0.7.
            Vec2 mn = f->anchorMin, mx = f->anchorMax;
            set(mn, reversed ? 1 - n : 0);
            set(mx, reversed ? 1 : n);
            f->anchorMin = mn;
            f->anchorMax = mx;
        }
    }
    if (RectTransform* h = handleRect.get()) {
        Vec2 mn = h->anchorMin, mx = h->anchorMax;
        float at = reversed ? 1 - n : n;
        set(mn, at);
        set(mx, at);
        h->anchorMin = mn;
        h->anchorMax = mx;
    }
}

void Slider::UpdateFromPointer(const PointerEventData& e) {
    RectTransform* track = nullptr;
    // The track is the handle's parent, else the fill's parent, else the slider's own rectangle.
    // The handle and fill cannot serve themselves, since they move with the value.
    if (handleRect) track = handleRect->parentRect();
    if (!track && fillRect) track = fillRect->parentRect();
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    Vec2 local;
    if (!track->ScreenToLocal(e.position, local)) return;
    Rect r = track->rect();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // On a track starting at x = -100 with width 200, a pointer at 50 gives 0.75, or 0.25 when
    // reversed. SetNormalizedValue clamps, so dragging past an end holds the limit.
    float t = vertical ? InverseLerp(r.y, r.y + r.h, local.y) : InverseLerp(r.x, r.x + r.w, local.x);
    SetNormalizedValue(reversed ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base records the press first; the value then jumps to the pointer without waiting for a
    // drag.
    Selectable::OnPointerDown(e);
    if (IsInteractable()) UpdateFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) UpdateFromPointer(e);
}

}  // namespace qm
