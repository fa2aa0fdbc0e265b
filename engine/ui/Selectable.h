#pragma once
// Widgets the player presses: buttons, toggles (with groups) and sliders.
#include <vector>

#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvent.h"

namespace qm {

struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
};

/// Base of the pressable widgets: interactable flag and the normal/pressed/disabled looks.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint, SpriteSwap };
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    /// Sprites of the SpriteSwap transition (empty: the image's own sprite).
    Sprite pressedSprite, highlightedSprite, disabledSprite;
    /// What the look applies to; the graphic on the same object when empty.
    Ref<Graphic> targetGraphic;

    /// Interactable and not inside a non-interactable CanvasGroup.
    bool IsInteractable() const;
    void SetInteractable(bool on) {
        interactable = on;
        UpdateLook();
    }
    State currentState() const;
    bool isPointerDown() const { return pointerDown_; }
    bool isPointerInside() const { return pointerInside_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    /// Applies the look of the current state now.
    void UpdateLook();

protected:
    Selectable() = default;
    Selectable(const Selectable& o)
        : Component(o),
          interactable(o.interactable),
          transition(o.transition),
          colors(o.colors),
          pressedSprite(o.pressedSprite),
          highlightedSprite(o.highlightedSprite),
          disabledSprite(o.disabledSprite),
          targetGraphic(o.targetGraphic) {}

private:
    bool pointerDown_ = false;
    bool pointerInside_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    QM_COMPONENT(Button)
    UiEvent<> onClick;

    /// Clicks the button as a tap would (nothing when it cannot be pressed).
    void Press();
    void OnPointerClick(PointerEventData& e) override;
};

class Toggle;

/// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
public:
    QM_COMPONENT(ToggleGroup)
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    /// Turns every other toggle of the group off.
    void NotifyToggleOn(Toggle* t, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    /// Without allowSwitchOff: switches the first toggle on when none is.
    void EnsureValidState();

    void Start() override { EnsureValidState(); }
    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& o) : Component(o), allowSwitchOff(o.allowSwitchOff) {}

private:
    std::vector<Ref<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    QM_COMPONENT(Toggle)
    /// Shown while on (the check mark).
    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    /// Sets the value; listeners hear of it when it changes.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* g);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnPointerClick(PointerEventData& e) override;

private:
    void Set(bool on, bool notify);
    void ShowGraphic();
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    QM_COMPONENT(Slider)
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Direction direction = Direction::LeftToRight;
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    /// Stretched from the start to the value (or its image filled when it is a filled image).
    Ref<RectTransform> fillRect;
    /// Moved to the value; its parent's rectangle is the track the pointer is measured on.
    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float n) { SetValue(Lerp(minValue, maxValue, Clamp01(n))); }

    void Start() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

    void UpdateVisuals();

private:
    void Set(float v, bool notify);
    void UpdateFromPointer(const PointerEventData& e);
    float value_ = 0;
};

}  // namespace qm
