#pragma once
// Scroll view: drags move the content inside the viewport; past the edges it
// stretches (elastic) or stops (clamped) and springs back when released; a
// flick keeps it moving with inertia. Time is real time, so menus scroll while
// the game is paused.
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace qm {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    QM_COMPONENT(ScrollRect)
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    /// The visible window; this object's rectangle when empty.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    /// Seconds (roughly) the content takes to spring back.
    float elasticity = 0.1f;
    bool inertia = true;
    /// Share of the velocity left after one second.
    float decelerationRate = 0.135f;

    /// Raised with normalizedPosition whenever the content moves.
    UiEvent<Vec2> onValueChanged;
    /// Raised after the view's own handling of a drag's begin and end.
    UiEvent<> onBeginDrag;
    UiEvent<> onEndDrag;

    /// 0 = left/bottom end, 1 = right/top end (per axis).
    Vec2 normalizedPosition();
    void SetNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(v, 1); }

    Vec2 velocity() const { return velocity_; }
    void SetVelocity(Vec2 v) { velocity_ = v; }
    bool isDragging() const { return dragging_; }
    void StopMovement() { velocity_ = {}; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
    };
    RectTransform* View();
    Rect ViewRect();
    Bounds ContentBounds();
    /// How far the content must move to be back within the view after moving by delta.
    Vec2 CalculateOffset(Vec2 delta);
    void SetContentAnchoredPosition(Vec2 p);
    void SetNormalizedAxis(float v, int axis);
    static float RubberDelta(float overStretching, float viewSize);

    bool dragging_ = false;
    Vec2 pointerStartLocal_{};
    Vec2 contentStartPosition_{};
    Vec2 velocity_{};
    Vec2 prevPosition_{};
    bool hasPrev_ = false;
    Vec2 lastNormalized_{-1, -1};
};

/// The scroll view with drag begin/end notifications, under the name the shop code uses.
using ScrollRectExtended = ScrollRect;

}  // namespace qm
