#pragma once
// RectTransform: the rectangle of a UI object, placed by anchors in its parent's
// rectangle. Canvas space is y-up in canvas units; the object's Transform holds
// the pivot's place (localPosition), its rotation and scale, so tweens that move
// or scale the Transform move the rectangle too.
#include "engine/core/Engine.h"

namespace qm {

class RectTransform : public Component {
public:
    QM_COMPONENT(RectTransform)

    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    /// The pivot's offset from the anchor reference point.
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);

    /// Lower-left and upper-right corners relative to the anchors.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    /// Fills the parent: anchors 0..1, no offsets.
    void Stretch();
    /// Sets anchors and pivot to one point, keeping the size.
    void SetAnchors(Vec2 min, Vec2 max);
    void SetAnchor(Vec2 point) { SetAnchors(point, point); }
    /// Makes the rectangle this size along an axis with the current anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    void SetSize(Vec2 size);

    /// The rectangle in local space: origin at the pivot, canvas units.
    Rect rect() const;
    Vec2 size() const {
        Rect r = rect();
        return {r.w, r.h};
    }

    /// Places localPosition from the anchors (this object only; parents are assumed placed).
    void Sync();
    /// Sync and rect against the parent's rectangle when the caller has it already (layout walks).
    void SyncIn(const Rect& parent);
    Rect RectIn(const Rect& parent) const;
    /// Sync of every RectTransform from the root down to this one.
    void SyncChain();

    /// Local (canvas units, pivot origin) -> UI world space, with parents placed first.
    Affine2 WorldMatrix();
    /// Corners in UI world space: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(Vec2 out[4]);
    /// Axis-aligned bounds in screen pixels (origin top-left, y down).
    Rect ScreenRect();
    Vec2 ScreenCenter();
    /// True when a screen pixel (origin top-left) lies in the rectangle, rotation and scale included.
    bool ContainsScreenPoint(Vec2 screen);
    /// Screen pixel -> local point (pivot origin, canvas units). False if the matrix is degenerate.
    bool ScreenToLocal(Vec2 screen, Vec2& local);

    /// Rectangle of the parent in the parent's local space (a Canvas or RectTransform above, else the
    /// screen).
    Rect ParentRect() const;
    RectTransform* parentRect() const;

private:
    Vec2 AnchorReference(const Rect& parent) const;
    Vec2 anchoredPosition_{};
    Vec2 lastWritten_{};
    bool written_ = false;
};

/// Creates a child object with a RectTransform (or a root object when parent is null).
GameObject* CreateUIObject(std::string name, Transform* parent);
GameObject* CreateUIObject(std::string name, GameObject* parent);

/// Converts between screen pixels (origin top-left, y down) and UI world space of overlay canvases
/// (pixels, origin bottom-left, y up).
Vec2 ScreenToUIWorld(Vec2 screen);
Vec2 UIWorldToScreen(Vec2 world);

}  // namespace qm
