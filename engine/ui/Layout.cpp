/*
 * Places the children of a row or column by writing their anchors, sizes and positions. SetLayout
 * collects the eligible children once, shares out the main axis in LayAlong, then fits each child
 * on the other axis in LayAcross. PreferredSize measures the same children without moving them;
 * through PreferredSizeOf, nested groups report their sizes upward recursively. Positions count
 * from the parent's left or top edge until SetChildAlongAxis turns them into anchored y-up
 * positions.
 */
#include "engine/ui/Layout.h"

#include <algorithm>

namespace qm {

namespace {

float Axis(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }

// The largest preference among the enabled graphics wins; -1 remains when none states one.
float GraphicPreferred(const GameObject& go, int axis) {
    float best = -1;
    for (auto& c : go.components())
        if (auto* g = ComponentCast<Graphic>(c.get()); g && g->enabled())
            best = std::max(best, Axis(g->PreferredSize(), axis));
    return best;
}

/// Puts a child at `pos` from the left (axis 0) or the top (axis 1) of its parent, `size` long.
void SetChildAlongAxis(RectTransform* c, int axis, float pos, float size) {
    // Read before the anchors change, because a Transform moved from outside is measured against
    // the current anchors. The other axis passes through unchanged.
    Vec2 ap = c->anchoredPosition();
    if (axis == 0) {
        c->anchorMin.x = 0;
        c->anchorMax.x = 0;
        c->sizeDelta.x = size;
        // The anchored position is that of the pivot: pos 10, size 100 and pivot 0.5 give 60.
        ap.x = pos + size * c->pivot.x;
    } else {
        c->anchorMin.y = 1;
        c->anchorMax.y = 1;
        c->sizeDelta.y = size;
        // Measured down from the top edge, so negative: pos 10, size 40 and pivot 0.5 give -30.
        ap.y = -pos - size * (1 - c->pivot.y);
    }
    c->SetAnchoredPosition(ap);
}

}  // namespace

float PreferredSizeOf(const GameObject& go, int axis) {
    if (auto* le = go.GetComponent<LayoutElement>()) {
        float v = axis == 0 ? le->preferredWidth : le->preferredHeight;
        // An explicit 0 counts as set; only negative values fall through to the group or the
        // graphics.
        if (v >= 0) return v;
    }
    if (auto* lg = go.GetComponent<HorizontalOrVerticalLayoutGroup>(); lg && lg->enabled())
        return lg->PreferredSize(axis);
    return std::max(0.0f, GraphicPreferred(go, axis));
}

std::vector<RectTransform*> HorizontalOrVerticalLayoutGroup::Children() const {
    std::vector<RectTransform*> out;
    Transform& t = transform();
    for (size_t i = 0; i < t.childCount(); ++i) {
        GameObject* g = t.GetChild(i).gameObject();
        // Objects waiting for destruction are still in the child list but must not take up room.
        if (!g->activeSelf() || g->destroyPending()) continue;
        auto* rt = g->GetComponent<RectTransform>();
        if (!rt) continue;
        if (auto* le = g->GetComponent<LayoutElement>(); le && le->ignoreLayout && le->enabled()) continue;
        out.push_back(rt);
    }
    // Only this list is reversed; the order of the objects in the hierarchy stays.
    if (reverseArrangement) std::reverse(out.begin(), out.end());
    return out;
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* c, int axis, bool control, bool expand,
                                                 float& pref, float& flex) const {
    if (!control) {
        // A child whose size is not controlled counts with its current size and ignores its
        // LayoutElement.
        pref = Axis(c->size(), axis);
        flex = 0;
    } else {
        pref = PreferredSizeOf(*c->gameObject(), axis);
        flex = 0;
        if (auto* le = c->GetComponent<LayoutElement>()) {
            float f = axis == 0 ? le->flexibleWidth : le->flexibleHeight;
            if (f >= 0) flex = f;
        }
    }
    // Forced expansion guarantees at least one share; a larger flexible value is kept. For
    // uncontrolled children only the cell grows, not the child.
    if (expand) flex = std::max(flex, 1.0f);
}

float HorizontalOrVerticalLayoutGroup::Alignment(int axis) const {
    int a = static_cast<int>(childAlignment);
    // Gives 0 for left or top, 0.5 for the middle, 1 for right or bottom. MiddleRight is 5: 5 % 3
    // = 2 gives 1 across, 5 / 3 = 1 gives 0.5 down.
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const {
    auto kids = Children();
    bool along = (axis == 1) == vertical_;
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    float total = 0;
    for (auto* c : kids) {
        float pref, flex;
        ChildSizes(c, axis, control, false, pref, flex);
        // Sizes add up along the group's direction, while across it the largest child decides: 50,
        // 80 and 50 make 180 along and 80 across, before spacing and padding.
        total = along ? total + pref : std::max(total, pref);
    }
    // The empty check matters because size() - 1 is unsigned and would wrap to a huge number.
    if (along && !kids.empty()) total += spacing * static_cast<float>(kids.size() - 1);
    return total + pad;
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    auto kids = Children();
    // LayAlong also uses kids.size() - 1, so it relies on this return.
    if (kids.empty()) return;
    Rect r = rt->rect();
    int main = vertical_ ? 1 : 0;
    // A row that controls both sizes sets widths before heights are measured, so wrapping text
    // reports its height at the new width.
    LayAlong(main, kids, r);
    LayAcross(1 - main, kids, r);
}

void HorizontalOrVerticalLayoutGroup::LayAlong(int axis, std::vector<RectTransform*>& kids, Rect r) {
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float size = axis == 0 ? r.w : r.h;
    float startPad = axis == 0 ? padding.left : padding.top;
    float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;

    std::vector<float> prefs(kids.size()), flexes(kids.size());
    float totalPref = pad, totalFlex = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        ChildSizes(kids[i], axis, control, expand, prefs[i], flexes[i]);
        totalPref += prefs[i];
        totalFlex += flexes[i];
    }
    totalPref += spacing * static_cast<float>(kids.size() - 1);

    float pos = startPad;
    float perFlex = 0;
    // A negative surplus shrinks nothing: children keep their preferred sizes and run past the
    // end.
    float surplus = size - totalPref;
    if (surplus > 0) {
        // Spare room either moves the whole run or is shared out by flexibility. With 200 spare
        // and flexes 1 and 3, perFlex is 50 and the children gain 50 and 150; with no flex,
        // centring moves the start by 100.
        if (totalFlex == 0)
            pos = startPad + surplus * Alignment(axis);
        else
            perFlex = surplus / totalFlex;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        float cell = prefs[i] + flexes[i] * perFlex;
        if (control) {
            SetChildAlongAxis(kids[i], axis, pos, cell);
        } else {
            // The child keeps its size and is aligned within its cell.
            float cur = Axis(kids[i]->size(), axis);
            SetChildAlongAxis(kids[i], axis, pos + (cell - cur) * Alignment(axis), cur);
        }
        pos += cell + spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::LayAcross(int axis, std::vector<RectTransform*>& kids, Rect r) {
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float size = axis == 0 ? r.w : r.h;
    float startPad = axis == 0 ? padding.left : padding.top;
    float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    float inner = size - pad;
    for (auto* c : kids) {
        float pref, flex;
        ChildSizes(c, axis, control, expand, pref, flex);
        // A flexible child takes the inner size; others take their preference, cut to fit: inner
        // 80 gives 50 for a preference of 50 and 80 for 100. The max calls keep the upper bound at
        // 0 or more, as std::clamp requires.
        float required = std::clamp(inner, 0.0f, flex > 0 ? std::max(size, 0.0f) : std::max(pref, 0.0f));
        float start = startPad + (inner - required) * Alignment(axis);
        if (control) {
            SetChildAlongAxis(c, axis, start, required);
        } else {
            float cur = Axis(c->size(), axis);
            SetChildAlongAxis(c, axis, start + (required - cur) * Alignment(axis), cur);
        }
    }
}

}  // namespace qm
