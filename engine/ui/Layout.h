#pragma once
// Layout rows and columns: place the active children of an object side by side.
// Layout runs top-down before drawing, before hit-testing and before any rectangle is read, so
// changing a child, the spacing or the row's size re-lays the row.
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace qm {

/// Per-child layout overrides (negative values: not set).
class LayoutElement : public Component {
public:
    QM_COMPONENT(LayoutElement)
    bool ignoreLayout = false;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class HorizontalOrVerticalLayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    /// Sets the children's sizes (from their preferred sizes and flexibility); off: sizes stay.
    bool childControlWidth = false, childControlHeight = false;
    /// Gives every child a share of the spare room.
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool reverseArrangement = false;

    /// Places the children now.
    void SetLayout();
    /// Preferred size of the row along an axis (the children's preferred sizes, spacing and padding).
    float PreferredSize(int axis) const;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
    HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup&) = default;

private:
    void LayAlong(int axis, std::vector<RectTransform*>& kids, Rect r);
    void LayAcross(int axis, std::vector<RectTransform*>& kids, Rect r);
    std::vector<RectTransform*> Children() const;
    void ChildSizes(RectTransform* c, int axis, bool control, bool expand, float& pref, float& flex) const;
    float Alignment(int axis) const;
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    QM_COMPONENT(HorizontalLayoutGroup)
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    QM_COMPONENT(VerticalLayoutGroup)
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

/// Preferred size of an object along an axis: its LayoutElement, else its layout group, else its graphics.
float PreferredSizeOf(const GameObject& go, int axis);

}  // namespace qm
