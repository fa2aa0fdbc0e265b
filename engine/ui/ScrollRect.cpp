/*
 * Scrolls a content rectangle within a view by dragging, inertia and elastic return. The drag
 * handlers note where pointer and content started and place the content by the total pointer
 * movement. LateUpdate measures velocity during a drag, coasts or springs back after it, and
 * reports changed positions. All of this rests on ContentBounds and CalculateOffset, which work in
 * the view's local space. Normalized positions run from 0 with the content's left or bottom edge
 * in view to 1 with its right or top edge.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

namespace qm {

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

/// Critically damped spring towards target; vel carries over between frames.
float SmoothDamp(float current, float target, float& vel, float smoothTime, float dt) {
    // The floor avoids dividing by zero when elasticity is 0.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // A polynomial approximation of exp(-x); x = 0 gives 1.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (vel + omega * change) * dt;
    vel = (vel - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when the step reached or passed the target from either side; it then ends on the target
    // with zero velocity, so the spring does not swing back.
    if ((target - current > 0) == (out > target)) {
        out = target;
        vel = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}
}  // namespace

RectTransform* ScrollRect::View() {
    // The viewport is optional; without one the object's own rectangle is the view.
    if (RectTransform* v = viewport.get()) return v;
    return GetComponent<RectTransform>();
}

Rect ScrollRect::ViewRect() {
    RectTransform* v = View();
    return v ? v->rect() : Rect{};
}

ScrollRect::Bounds ScrollRect::ContentBounds() {
    RectTransform* c = content.get();
    RectTransform* v = View();
    if (!c || !v) return {};
    Vec2 corners[4];
    c->GetWorldCorners(corners);
    Affine2 inv = v->WorldMatrix().Inverse();
    Bounds b{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    // All four corners are converted, so a rotated or scaled content still gets correct bounds in
    // view space.
    for (auto& w : corners) {
        Vec2 p = inv.Apply(w);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    // Content smaller than the view behaves as if it filled the view, placed by its pivot.
    Rect view = ViewRect();
    Vec2 viewSize{view.w, view.h};
    Vec2 size = b.size();
    Vec2 center = (b.min + b.max) * 0.5f;
    for (int axis = 0; axis < 2; ++axis) {
        float excess = At(viewSize, axis) - At(size, axis);
        if (excess > 0) {
            // For a view from 0 to 200 and content from 100 to 200 with pivot 1, the excess of 100
            // moves the centre from 150 to 100, giving bounds of 0 to 200.
            At(center, axis) -= excess * (At(c->pivot, axis) - 0.5f);
            At(size, axis) = At(viewSize, axis);
        }
    }
    return {center - size * 0.5f, center + size * 0.5f};
}

// Returns the correction that, added to a move by delta, leaves no gap between content and view
// edges. Zero means the move is allowed as it is.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) {
    Vec2 offset{};
    if (movementType == MovementType::Unrestricted || !content) return offset;
    Bounds b = ContentBounds();
    Rect v = ViewRect();
    Vec2 vmin{v.x, v.y}, vmax{v.x + v.w, v.y + v.h};
    bool on[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis) {
        if (!on[axis]) continue;
        float mn = At(b.min, axis) + At(delta, axis);
        float mx = At(b.max, axis) + At(delta, axis);
        // With the view at 0 to 200 and content at 0 to 500, a delta of 30 opens a gap at the low
        // edge and returns -30. ContentBounds is at least as large as the view, so only one side
        // can be open. The tolerance stops rounding from nudging content at rest.
        if (mn > At(vmin, axis) + 1e-3f)
            At(offset, axis) = At(vmin, axis) - mn;
        else if (mx < At(vmax, axis) - 1e-3f)
            At(offset, axis) = At(vmax, axis) - mx;
    }
    return offset;
}

float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    float sign = over < 0 ? -1.f : 1.f;
    // Resistance grows with distance and the result never reaches viewSize: 100 past the edge of a
    // 200 view shows about 43.
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * sign;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    Vec2 cur = c->anchoredPosition();
    // A disabled axis keeps its current value whatever the caller computed.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p == cur) return;
    c->SetAnchoredPosition(p);
}

Vec2 ScrollRect::normalizedPosition() {
    Vec2 out{};
    if (!content) return out;
    Bounds b = ContentBounds();
    Rect v = ViewRect();
    Vec2 vmin{v.x, v.y}, vsize{v.w, v.h};
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = At(b.size(), axis) - At(vsize, axis);
        // With nothing hidden there is no range to divide by, so the result is just 0 or 1.
        if (hidden <= 1e-3f)
            At(out, axis) = At(vmin, axis) > At(b.min, axis) + 1e-3f ? 1.f : 0.f;
        else
            At(out, axis) = (At(vmin, axis) - At(b.min, axis)) / hidden;
    }
    return out;
}

void ScrollRect::SetNormalizedAxis(float value, int axis) {
    RectTransform* c = content.get();
    if (!c) return;
    Bounds b = ContentBounds();
    Rect v = ViewRect();
    Vec2 vmin{v.x, v.y}, vsize{v.w, v.h};
    float hidden = At(b.size(), axis) - At(vsize, axis);
    // Inverts normalizedPosition: with 500 of content in a 200 view, 300 are hidden, and 0.5 puts
    // the content's low edge 150 before the view's.
    float wantMin = At(vmin, axis) - value * hidden;
    float delta = wantMin - At(b.min, axis);
    if (std::fabs(delta) < 1e-4f) return;
    Vec2 ap = c->anchoredPosition();
    // The shift is measured in view space but added in the space of the content's parent, so the
    // two must share scale and rotation.
    At(ap, axis) += delta;
    c->SetAnchoredPosition(ap);
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
    SetNormalizedAxis(p.x, 0);
    SetNormalizedAxis(p.y, 1);
}

// Stops coasting, though LateUpdate can still spring content back until a drag begins.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* v = View();
    if (content && v) {
        Vec2 local;
        // Measured from the press, so the content keeps up with the finger from the first move.
        if (v->ScreenToLocal(e.pressPosition, local)) {
            pointerStartLocal_ = local;
            contentStartPosition_ = content->anchoredPosition();
            // Set only when the press could be converted to a local point; otherwise OnDrag
            // ignores the gesture, while the event below still fires.
            dragging_ = true;
        }
    }
    onBeginDrag.Invoke();
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !content) return;
    RectTransform* v = View();
    Vec2 local;
    if (!v || !v->ScreenToLocal(e.position, local)) return;
    // Computed from the start of the drag rather than the last event, so damping and clamping do
    // not accumulate.
    Vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
    Vec2 offset = CalculateOffset(position - content->anchoredPosition());
    // Pulls the content back to the edge first. Elastic movement then returns the damped part: an
    // offset of -100 in a 200 view ends about 43 past the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        Rect view = ViewRect();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.w);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.h);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
    onEndDrag.Invoke();
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
    // Keeps a position from before the pause from being read as drag speed.
    hasPrev_ = false;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    float dt = Engine::Current().unscaledDeltaTime();
    Vec2 offset = CalculateOffset({});
    if (!dragging_ && dt > 0 && (offset != Vec2{} || velocity_ != Vec2{})) {
        Vec2 pos = c->anchoredPosition();
        bool on[2] = {horizontal, vertical};
        for (int axis = 0; axis < 2; ++axis) {
            if (!on[axis]) {
                At(velocity_, axis) = 0;
                continue;
            }
            if (movementType == MovementType::Elastic && At(offset, axis) != 0) {
                float speed = At(velocity_, axis);
                // The spring aims at the nearest place within bounds and starts from the current
                // velocity, so coasting past an edge turns smoothly into the return.
                At(pos, axis) =
                    SmoothDamp(At(pos, axis), At(pos, axis) + At(offset, axis), speed, elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                At(velocity_, axis) = speed;
            } else if (inertia) {
                // Raising to dt makes the slowdown independent of frame rate: a rate of 0.25
                // leaves half the speed after half a second, however many frames that took.
                At(velocity_, axis) *= std::pow(decelerationRate, dt);
                if (std::fabs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
                At(pos, axis) += At(velocity_, axis) * dt;
            } else {
                At(velocity_, axis) = 0;
            }
        }
        // Corrects the new position before it is written, so clamped content does not show a gap
        // even for one frame.
        if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - c->anchoredPosition());
        SetContentAnchoredPosition(pos);
    }
    Vec2 now = c->anchoredPosition();
    if (dragging_ && inertia && dt > 0 && hasPrev_) {
        Vec2 v = (now - prevPosition_) / dt;
        // Blends towards the measured speed to smooth out jitter: a 0.02 s frame moves 20% of the
        // way, and frames of 0.1 s or longer take the new speed outright.
        velocity_ = Vec2::Lerp(velocity_, v, std::min(1.0f, dt * 10));
    }
    // Updated outside drags too, so a drag's first frame has a recent position to compare with.
    prevPosition_ = now;
    hasPrev_ = true;
    Vec2 n = normalizedPosition();
    // Compared with the last recorded value, so slow drift adds up until it is reported.
    if (std::fabs(n.x - lastNormalized_.x) > 1e-5f || std::fabs(n.y - lastNormalized_.y) > 1e-5f) {
        // While the stored x is below -0.5, the new value is recorded without raising the event.
        bool first = lastNormalized_.x < -0.5f;
        lastNormalized_ = n;
        if (!first) onValueChanged.Invoke(n);
    }
}

}  // namespace qm
