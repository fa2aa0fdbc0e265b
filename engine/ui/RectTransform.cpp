/*
 * Computes UI rectangles from anchors and keeps them in step with the Transform. Sizes are worked
 * out on each call by recursing through the parent rectangles up to the screen, while positions
 * are written to localPosition and remembered in lastWritten_. Comparing the two reveals a move
 * made directly on the Transform, which is then adopted instead of overwritten. World and screen
 * queries go through WorldMatrix, which runs layout and places the parent chain before the matrix
 * is read.
 */
#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/ui/Canvas.h"

namespace qm {

namespace {
// The tolerance keeps float rounding from passing for an outside move.
bool Near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }
}  // namespace

RectTransform* RectTransform::parentRect() const {
    // Looks at the direct parent only; a parent without a RectTransform gives null, and ParentRect
    // then falls back to the screen.
    Transform* p = gameObject() ? transform().parent() : nullptr;
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    if (RectTransform* p = parentRect()) return p->rect();
    Engine* e = Engine::CurrentOrNull();
    float w = e ? static_cast<float>(e->screenWidth()) : 0.f;
    float h = e ? static_cast<float>(e->screenHeight()) : 0.f;
    return {0, 0, w, h};
}

Rect RectTransform::rect() const { return RectIn(ParentRect()); }

Rect RectTransform::RectIn(const Rect& p) const {
    // The anchors take a fraction of the parent and sizeDelta adds to it: a parent 400 wide with
    // anchors 0.25 to 0.75 and a delta of -20 gives 180.
    float w = p.w * (anchorMax.x - anchorMin.x) + sizeDelta.x;
    float h = p.h * (anchorMax.y - anchorMin.y) + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

Vec2 RectTransform::AnchorReference(const Rect& p) const {
    // The pivot picks the point between the anchors: with anchors 0 to 1 and pivot 0.5 it is the
    // parent's centre.
    return {p.x + p.w * Lerp(anchorMin.x, anchorMax.x, pivot.x),
            p.y + p.h * Lerp(anchorMin.y, anchorMax.y, pivot.y)};
}

Vec2 RectTransform::anchoredPosition() const {
    Vec2 local = transform().localPosition.xy();
    // Someone moved the Transform itself: that place wins, read against the current anchors.
    if (!Near(local, lastWritten_)) return local - AnchorReference(ParentRect());
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    anchoredPosition_ = p;
    Vec2 local = AnchorReference(ParentRect()) + p;
    transform().localPosition.x = local.x;
    transform().localPosition.y = local.y;
    // Must record exactly what was written, or the next read would take this write for an outside
    // move.
    lastWritten_ = local;
}

void RectTransform::Sync() {
    if (!gameObject()) return;
    SyncIn(ParentRect());
}

void RectTransform::SyncIn(const Rect& p) {
    Vec2 ref = AnchorReference(p);
    Vec2 local = transform().localPosition.xy();
    // An outside move becomes the new anchored position. Otherwise the stored one stands, and the
    // Transform follows any change of the anchors or the parent's size.
    if (!Near(local, lastWritten_)) anchoredPosition_ = local - ref;
    Vec2 want = ref + anchoredPosition_;
    transform().localPosition.x = want.x;
    transform().localPosition.y = want.y;
    lastWritten_ = want;
}

void RectTransform::SyncChain() {
    // Pending layout goes first because it writes the anchors and sizes that the placement below
    // reads.
    if (Engine* e = Engine::CurrentOrNull())
        if (auto* ui = e->FindSystem<UiSystem>()) ui->EnsureLayout();
    std::vector<RectTransform*> chain;
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) chain.push_back(rt);
    // The topmost rectangle's canvas is updated before the others are placed, since their sizes
    // derive from its own.
    if (!chain.empty())
        if (auto* c = chain.back()->GetComponent<Canvas>()) c->ApplyScreen();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Sync();
}

Vec2 RectTransform::offsetMin() const {
    Vec2 ap = anchoredPosition();
    return {ap.x - sizeDelta.x * pivot.x, ap.y - sizeDelta.y * pivot.y};
}

Vec2 RectTransform::offsetMax() const {
    Vec2 ap = anchoredPosition();
    return {ap.x + sizeDelta.x * (1 - pivot.x), ap.y + sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMin(Vec2 v) {
    // The upper-right corner stays put. With offsets -50 to 50 and pivot 0.5, a new minimum of -30
    // gives d = 20, size 80 and position 10, so the maximum is still 10 + 40 = 50.
    Vec2 d = v - offsetMin();
    sizeDelta = sizeDelta - d;
    Vec2 ap = anchoredPosition();
    SetAnchoredPosition({ap.x + d.x * (1 - pivot.x), ap.y + d.y * (1 - pivot.y)});
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 d = v - offsetMax();
    // Mirrors SetOffsetMin with the lower-left corner fixed: raising the maximum from 50 to 60
    // gives size 110 and position 5, so the minimum stays 5 - 55 = -50.
    sizeDelta = sizeDelta + d;
    Vec2 ap = anchoredPosition();
    SetAnchoredPosition({ap.x + d.x * pivot.x, ap.y + d.y * pivot.y});
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    // Comes after the anchors, which determine the reference point it writes from.
    SetAnchoredPosition({0, 0});
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    // Taken under the old anchors, before they are overwritten.
    Vec2 s = size();
    anchorMin = min;
    anchorMax = max;
    Rect p = ParentRect();
    // Removes the share the new anchors contribute: keeping 100 in a 400 wide parent with anchors
    // 0 to 1 needs a delta of -300.
    sizeDelta = {s.x - p.w * (max.x - min.x), s.y - p.h * (max.y - min.y)};
    // The offset is kept, not the place, so the rectangle moves with its new anchor point.
    SetAnchoredPosition(anchoredPosition_);
}

// Changes sizeDelta only, so the pivot stays in place and the rectangle grows or shrinks around
// it.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float s) {
    Rect p = ParentRect();
    if (axis == Axis::Horizontal)
        sizeDelta.x = s - p.w * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = s - p.h * (anchorMax.y - anchorMin.y);
}

void RectTransform::SetSize(Vec2 s) {
    SetSizeWithCurrentAnchors(Axis::Horizontal, s.x);
    SetSizeWithCurrentAnchors(Axis::Vertical, s.y);
}

Affine2 RectTransform::WorldMatrix() {
    SyncChain();
    return transform().WorldMatrix();
}

void RectTransform::GetWorldCorners(Vec2 out[4]) {
    Affine2 m = WorldMatrix();
    // Read after WorldMatrix, whose layout pass can change the size.
    Rect r = rect();
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x, r.y + r.h});
    out[2] = m.Apply({r.x + r.w, r.y + r.h});
    out[3] = m.Apply({r.x + r.w, r.y});
}

Rect RectTransform::ScreenRect() {
    Vec2 c[4];
    GetWorldCorners(c);
    // Starts with inverted bounds so that the first corner replaces all four.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& w : c) {
        Vec2 s = UIWorldToScreen(w);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::ScreenCenter() {
    Affine2 m = WorldMatrix();
    Rect r = rect();
    return UIWorldToScreen(m.Apply(r.Center()));
}

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) {
    Affine2 m = WorldMatrix();
    // A zero scale on either axis leaves no inverse; local is then not written.
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) return false;
    local = m.Inverse().Apply(ScreenToUIWorld(screen));
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) {
    Vec2 local;
    return ScreenToLocal(screen, local) && rect().Contains(local);
}

GameObject* CreateUIObject(std::string name, Transform* parent) {
    GameObject* go = nullptr;
    if (parent) {
        go = parent->gameObject()->CreateChild(std::move(name));
    } else {
        go = Engine::Current().CreateObject(std::move(name));
    }
    if (!go->GetComponent<RectTransform>()) go->AddComponent<RectTransform>();
    return go;
}

GameObject* CreateUIObject(std::string name, GameObject* parent) {
    return CreateUIObject(std::move(name), parent ? &parent->transform() : nullptr);
}

Vec2 ScreenToUIWorld(Vec2 screen) {
    Engine* e = Engine::CurrentOrNull();
    float h = e ? static_cast<float>(e->screenHeight()) : 0.f;
    // The flip is its own inverse, which is why UIWorldToScreen can reuse it: at height 1080, 200
    // becomes 880 and 880 becomes 200.
    return {screen.x, h - screen.y};
}

Vec2 UIWorldToScreen(Vec2 world) { return ScreenToUIWorld(world); }

}  // namespace qm
