#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenDraw.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace qm {

// ------------------------------------------------------------------ Canvas

float Canvas::scaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1;
    Engine* e = Engine::CurrentOrNull();
    if (!e || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const int sw = e->screenWidth(), sh = e->screenHeight();
    ScaleMemo& m = scaleMemo_;
    if (sw == m.w && sh == m.h && referenceResolution == m.reference && matchWidthOrHeight == m.match)
        return m.factor;
    float w = static_cast<float>(sw), h = static_cast<float>(sh);
    if (w <= 0 || h <= 0) return 1;
    // Blending in log space keeps 2x wider and 2x taller symmetric around the reference.
    float lw = std::log2(w / referenceResolution.x);
    float lh = std::log2(h / referenceResolution.y);
    m = {sw, sh, referenceResolution, matchWidthOrHeight,
         std::exp2(Lerp(lw, lh, Clamp01(matchWidthOrHeight)))};
    return m.factor;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* top = this;
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) top = c;
    return top;
}

void Canvas::ApplyScreen() {
    if (!isRootCanvas()) return;
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    Engine* e = Engine::CurrentOrNull();
    if (!e) return;
    float s = scaleFactor();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = {static_cast<float>(e->screenWidth()) / s, static_cast<float>(e->screenHeight()) / s};
    transform().localScale = {s, s, 1};
    transform().localRotation = 0;
    rt->SetAnchoredPosition({0, 0});
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    Engine& e = Engine::Current();
    e.System<UiSystem>().Register(this);
    e.System<EventSystem>();
}

void Canvas::OnDisable() {
    if (auto* ui = Engine::Current().FindSystem<UiSystem>()) ui->Unregister(this);
}

void Canvas::ForceUpdateCanvases() {
    if (auto* ui = Engine::Current().FindSystem<UiSystem>()) ui->UpdateLayout();
}

GameObject* CreateCanvas(std::string name, int sortingOrder, Vec2 referenceResolution, float match) {
    GameObject* go = Engine::Current().CreateObject(std::move(name));
    go->AddComponent<RectTransform>();
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    c->referenceResolution = referenceResolution;
    c->matchWidthOrHeight = match;
    c->ApplyScreen();
    return go;
}

// ------------------------------------------------------------------ UiSystem

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    hook_ = engine_.AddHook(Phase::Render, kDrawHookOrder, [this](float) {
        // Frames that are not drawn (headless simulation) build no draw list.
        auto* rs = engine_.FindSystem<RenderSystem>();
        if ((rs && rs->initialised() && rs->drawEveryFrame()) || drawWithoutRenderer)
            Draw();
        else
            layoutStale_ = true;
    });
}

UiSystem::~UiSystem() { engine_.RemoveHook(hook_); }

UiSystem& UiSystem::current() { return Engine::Current().System<UiSystem>(); }

const Sprite& UiSystem::WhiteSprite() {
    if (!white_.valid())
        white_ =
            Sprite::FromImage(qm::Image(4, 4, Color32{255, 255, 255, 255}), 100, {0.5f, 0.5f}, "ui white");
    return white_;
}

void UiSystem::Register(Canvas* c) {
    for (auto& r : canvases_)
        if (r.get() == c) return;
    canvases_.emplace_back(c);
}

void UiSystem::Unregister(Canvas* c) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == c; });
}

namespace {
Rect ScreenRectOf(const Engine& e) {
    return {0, 0, static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())};
}

// Sibling indices from the scene root down, appended to `keys`: canvases with equal sort orders
// draw in hierarchy order.
void AppendHierarchyKey(GameObject* go, bool persistent, std::vector<int>& keys) {
    const size_t begin = keys.size();
    for (Transform* t = &go->transform(); t; t = t->parent()) keys.push_back(t->GetSiblingIndex());
    keys.push_back(persistent ? 0 : 1);
    std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(begin), keys.end());
}
}  // namespace

std::vector<Canvas*> UiSystem::SortedCanvases() {
    using Entry = SortEntry;
    std::vector<Entry>& list = sortList_;
    std::vector<int>& keys = sortKeys_;  // one buffer for every canvas's key
    list.clear();
    keys.clear();
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
    constexpr uint32_t kNoKey = UINT32_MAX;
    for (auto& r : canvases_) {
        Canvas* c = r.get();
        if (!c->isActiveAndEnabled() || !c->isRootCanvas() || c->gameObject()->destroyPending()) continue;
        list.push_back({c, kNoKey, kNoKey});
    }
    // Only canvases of equal sort order are told apart by their place in the hierarchy.
    auto keyOf = [&](Entry& e) {
        if (e.key0 != kNoKey) return;
        const bool persistent = e.c->gameObject()->scene() == &engine_.persistentScene();
        e.key0 = static_cast<uint32_t>(keys.size());
        AppendHierarchyKey(e.c->gameObject(), persistent, keys);
        e.key1 = static_cast<uint32_t>(keys.size());
    };
    auto before = [&](Entry& a, Entry& b) {
        if (a.c->sortingOrder != b.c->sortingOrder) return a.c->sortingOrder < b.c->sortingOrder;
        keyOf(a);
        keyOf(b);
        return std::lexicographical_compare(keys.begin() + a.key0, keys.begin() + a.key1,
                                            keys.begin() + b.key0, keys.begin() + b.key1);
    };
    // A handful of canvases: a stable insertion sort, with no buffer to allocate.
    for (size_t i = 1; i < list.size(); ++i) {
        Entry e = list[i];
        size_t j = i;
        for (; j > 0 && before(e, list[j - 1]); --j) list[j] = list[j - 1];
        list[j] = e;
    }
    std::vector<Canvas*> out;
    out.reserve(list.size());
    for (auto& e : list) out.push_back(e.c);
    return out;
}

namespace {

// What the layout and raycast walks look for on a node, known per concrete component type, so a
// node is scanned once with one look-up per component instead of a cast per kind.
enum : uint8_t {
    kRectPart = 1,
    kLayoutPart = 2,
    kGroupPart = 4,
    kGraphicPart = 8,
    kMaskPart = 16,
    kRectMaskPart = 32,
    // A graphic whose hit test is Graphic's own: its rectangle.
    kPlainHitPart = 64
};

// Where each part sits in a concrete type, so a node's parts are found without a cast each.
struct TypeParts {
    bool known = false;
    uint8_t kinds = 0;
    int32_t rt = 0, layout = 0, graphic = 0, mask = 0, rectMask = 0;
};
std::vector<TypeParts> g_typeParts;

template <class T>
int32_t OffsetOf(Component* c) {
    T* t = ComponentCast<T>(c);
    return t ? static_cast<int32_t>(reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c)) : 0;
}

template <class T>
T* PartAt(Component* c, int32_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
}

const TypeParts& LearnParts(Component* c) {
    int32_t idx = c->typeIndex_;
    if (idx < 0) idx = c->typeIndex_ = detail::ComponentTypeIndex(typeid(*c));
    const auto i = static_cast<size_t>(idx);
    if (i >= g_typeParts.size()) g_typeParts.resize(i + 1);
    TypeParts& p = g_typeParts[i];
    if (!p.known) {
        p.known = true;
        if (ComponentCast<RectTransform>(c)) p.kinds |= kRectPart;
        if (ComponentCast<HorizontalOrVerticalLayoutGroup>(c)) p.kinds |= kLayoutPart;
        if (ComponentCast<CanvasGroup>(c)) p.kinds |= kGroupPart;
        if (ComponentCast<Graphic>(c)) p.kinds |= kGraphicPart;
        if (typeid(*c) == typeid(UIImage) || typeid(*c) == typeid(Text)) p.kinds |= kPlainHitPart;
        if (ComponentCast<Mask>(c)) p.kinds |= kMaskPart;
        if (ComponentCast<RectMask2D>(c)) p.kinds |= kRectMaskPart;
        p.rt = OffsetOf<RectTransform>(c);
        p.layout = OffsetOf<HorizontalOrVerticalLayoutGroup>(c);
        p.graphic = OffsetOf<Graphic>(c);
        p.mask = OffsetOf<Mask>(c);
        p.rectMask = OffsetOf<RectMask2D>(c);
    }
    return p;
}

inline const TypeParts& PartsOf(Component* c) {
    const auto i = static_cast<size_t>(c->typeIndex_);  // -1 wraps past the end
    if (i < g_typeParts.size() && g_typeParts[i].known) return g_typeParts[i];
    return LearnParts(c);
}

// The first component of each kind on a node, as GetComponent would find them.
struct NodeParts {
    RectTransform* rt = nullptr;
    HorizontalOrVerticalLayoutGroup* layout = nullptr;
    Mask* mask = nullptr;
    RectMask2D* rectMask = nullptr;
    uint8_t kinds = 0;

    explicit NodeParts(const GameObject& go) {
        for (const auto& comp : go.components()) {
            Component* c = comp.get();
            const TypeParts& p = PartsOf(c);
            if (!p.kinds) continue;
            if ((p.kinds & kRectPart) && !rt) rt = PartAt<RectTransform>(c, p.rt);
            if ((p.kinds & kLayoutPart) && !layout)
                layout = PartAt<HorizontalOrVerticalLayoutGroup>(c, p.layout);
            if ((p.kinds & kMaskPart) && !mask) mask = PartAt<Mask>(c, p.mask);
            if ((p.kinds & kRectMaskPart) && !rectMask) rectMask = PartAt<RectMask2D>(c, p.rectMask);
            kinds |= p.kinds;
        }
    }
    bool clips() const { return (mask && mask->enabled()) || (rectMask && rectMask->enabled()); }
};

}  // namespace

void UiSystem::PrepareNode(GameObject& go) {
    if (auto* rt = go.GetComponent<RectTransform>()) rt->Sync();
    if (auto* lg = go.GetComponent<HorizontalOrVerticalLayoutGroup>(); lg && lg->enabled()) lg->SetLayout();
}

void UiSystem::LayoutNode(GameObject& go, const Rect& parent) {
    if (!go.activeSelf()) return;
    // The rectangle is handed down instead of each node asking up its chain of parents.
    const NodeParts parts(go);
    RectTransform* rt = parts.rt;
    if (rt) rt->SyncIn(parent);
    if (parts.layout && parts.layout->enabled()) parts.layout->SetLayout();
    Transform& t = go.transform();
    if (t.childCount() == 0) return;
    const Rect mine = rt ? rt->RectIn(parent) : ScreenRectOf(engine_);
    for (size_t i = 0; i < t.childCount(); ++i) LayoutNode(*t.GetChild(i).gameObject(), mine);
}

void UiSystem::UpdateLayout() {
    layoutStale_ = false;  // first: the walk itself reads rectangles
    for (Canvas* c : SortedCanvases()) {
        c->ApplyScreen();
        auto* rt = c->GetComponent<RectTransform>();
        LayoutNode(*c->gameObject(), rt ? rt->ParentRect() : ScreenRectOf(engine_));
    }
}

namespace {

bool ApplyGroup(GameObject& go, UiWalkState& st) {
    bool any = false;
    for (auto& comp : go.components()) {
        auto* g = ComponentCast<CanvasGroup>(comp.get());
        if (!g || !g->enabled()) continue;
        any = true;
        if (g->ignoreParentGroups) {
            st.alpha = g->alpha;
            st.blocksRaycasts = g->blocksRaycasts;
        } else {
            st.alpha *= g->alpha;
            st.blocksRaycasts = st.blocksRaycasts && g->blocksRaycasts;
        }
    }
    return any;
}

bool Clips(const GameObject& go) {
    if (auto* m = go.GetComponent<Mask>(); m && m->enabled()) return true;
    if (auto* m = go.GetComponent<RectMask2D>(); m && m->enabled()) return true;
    return false;
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

void UiSystem::DrawNode(GameObject& go, UiWalkState st) {
    if (!go.activeSelf() || go.destroyPending()) return;
    PrepareNode(go);
    ApplyGroup(go, st);
    DrawList& dl = ScreenDraw::List();
    auto* mask = go.GetComponent<Mask>();
    bool hideOwn = mask && mask->enabled() && !mask->showMaskGraphic;
    // Index loop: a graphic's drawing must not be disturbed by components added meanwhile.
    for (size_t i = 0; i < go.components().size(); ++i) {
        auto* g = ComponentCast<Graphic>(go.components()[i].get());
        if (!g || !g->enabled() || hideOwn) continue;
        g->DrawWithEffects(dl, st);
    }
    bool pushed = false;
    if (Clips(go))
        if (auto* rt = go.GetComponent<RectTransform>()) {
            Rect r = rt->ScreenRect();
            dl.PushClip(r);
            st.clip = st.clipped ? Intersect(st.clip, r) : r;
            st.clipped = true;
            pushed = true;
        }
    Transform& t = go.transform();
    for (size_t i = 0; i < t.childCount(); ++i) DrawNode(*t.GetChild(i).gameObject(), st);
    if (pushed) dl.PopClip();
}

void UiSystem::Draw() {
    layoutStale_ = false;  // drawing places every node it reaches
    DrawList& dl = ScreenDraw::List();
    for (Canvas* c : SortedCanvases()) {
        c->ApplyScreen();
        dl.BeginCanvas(c->sortingOrder);
        UiWalkState st;
        st.referencePixelsPerUnit = c->referencePixelsPerUnit;
        DrawNode(*c->gameObject(), st);
    }
}

namespace {
// RectTransform::ScreenToLocal's test for a matrix without an inverse.
bool Degenerate(const Affine2& m) { return std::fabs(m.a * m.d - m.b * m.c) < 1e-12f; }

// RectTransform::ContainsScreenPoint for a rectangle the walk has just placed, with its ancestors:
// the same matrix and rectangle, without placing the chain again.
bool HitPlaced(const RectTransform& rt, const Rect& parent, Vec2 screen) {
    const Affine2 m = rt.transform().WorldMatrix();
    if (Degenerate(m)) return false;
    const Vec2 local = m.Inverse().Apply(ScreenToUIWorld(screen));
    return rt.RectIn(parent).Contains(local);
}
}  // namespace

void UiSystem::PlanNode(GameObject& go, const UiWalkState& st, RectTransform* rt, const Rect& parent,
                        bool rootChain) {
    for (auto& comp : go.components()) {
        const TypeParts& p = PartsOf(comp.get());
        if (!(p.kinds & kGraphicPart)) continue;
        auto* g = PartAt<Graphic>(comp.get(), p.graphic);
        if (!g->enabled() || !g->raycastTarget) continue;
        // A hit test of its own could answer differently anywhere: no plan then.
        if (!rootChain || !(p.kinds & kPlainHitPart)) planning_ = false;
        PlannedHit h{planCanvas_, g, st.clipped, !rt, st.clip, {}, {}};
        if (rt) {
            const Affine2 m = rt->transform().WorldMatrix();
            h.never = Degenerate(m);
            if (!h.never) h.toLocal = m.Inverse();
            h.rect = rt->RectIn(parent);
        }
        plan_.push_back(h);
    }
}

void UiSystem::ReplayHits(Vec2 screen, const std::function<void(Canvas&, Graphic&)>& fn) const {
    if (!planReady_) return;
    const Vec2 world = ScreenToUIWorld(screen);
    for (const PlannedHit& h : plan_)
        if ((!h.clipped || h.clip.Contains(screen)) && !h.never && h.rect.Contains(h.toLocal.Apply(world)))
            fn(*h.canvas, *h.graphic);
}

void UiSystem::RaycastNode(GameObject& go, UiWalkState st, Vec2 screen, const Rect& parent, bool layout,
                           bool rootChain, const std::function<void(Graphic&)>& fn) {
    if (!go.activeSelf()) return;
    if (go.destroyPending()) {
        if (layout) LayoutNode(go, parent);
        return;
    }
    // PrepareNode with the parent's rectangle handed down, instead of each node asking up its chain.
    const NodeParts parts(go);
    RectTransform* rt = parts.rt;
    if (rt) rt->SyncIn(parent);
    if (parts.layout && parts.layout->enabled()) parts.layout->SetLayout();
    if (parts.kinds & kGroupPart) ApplyGroup(go, st);
    bool inClip = !st.clipped || st.clip.Contains(screen);
    if (planning_ && (parts.kinds & kGraphicPart) && st.blocksRaycasts)
        PlanNode(go, st, rt, parent, rootChain);
    if ((parts.kinds & kGraphicPart) && st.blocksRaycasts && inClip) {
        // Hits are gathered before any is reported; a node rarely has more than one graphic.
        Ref<Graphic> few[2];
        std::vector<Ref<Graphic>> more;
        size_t n = 0;
        for (auto& comp : go.components()) {
            const TypeParts& p = PartsOf(comp.get());
            if (!(p.kinds & kGraphicPart)) continue;
            auto* g = PartAt<Graphic>(comp.get(), p.graphic);
            if (!g->enabled() || !g->raycastTarget) continue;
            const bool hit = rootChain && (p.kinds & kPlainHitPart) ? rt && HitPlaced(*rt, parent, screen)
                                                                    : g->Raycast(screen);
            if (!hit) continue;
            if (n < 2)
                few[n] = g;
            else
                more.emplace_back(g);
            ++n;
        }
        for (size_t i = 0; i < n; ++i)
            if (Graphic* h = (i < 2 ? few[i] : more[i - 2]).get()) fn(*h);
    }
    if (rt && parts.clips()) {
        Rect r = rt->ScreenRect();
        st.clip = st.clipped ? Intersect(st.clip, r) : r;
        st.clipped = true;
    }
    Transform& t = go.transform();
    if (t.childCount() == 0) return;
    const Rect mine = rt ? rt->RectIn(parent) : ScreenRectOf(engine_);
    // Taps are rare, so the tree is cold by the next one: ask for every child's transform (its
    // object's flags share the first line) and the line after it (the component list) before
    // walking the first child.
    for (size_t i = 0; i < t.childCount(); ++i) {
        const char* c = reinterpret_cast<const char*>(&t.GetChild(i));
        for (size_t at = 0; at < sizeof(Transform) + 64; at += 64) __builtin_prefetch(c + at);
    }
    for (size_t i = 0; i < t.childCount(); ++i)
        RaycastNode(*t.GetChild(i).gameObject(), st, screen, mine, layout, rootChain, fn);
}

void UiSystem::RaycastCanvas(Canvas& canvas, Vec2 screen, bool layout,
                             const std::function<void(Graphic&)>& fn) {
    canvas.ApplyScreen();
    auto* rt = canvas.GetComponent<RectTransform>();
    // A root object: no rectangle above the canvas that the walk would leave unplaced.
    const bool rootChain = canvas.transform().parent() == nullptr;
    RaycastNode(*canvas.gameObject(), UiWalkState{}, screen, rt ? rt->ParentRect() : ScreenRectOf(engine_),
                layout, rootChain, fn);
}

void UiSystem::Raycast(Canvas& canvas, Vec2 screen, const std::function<void(Graphic&)>& fn) {
    EnsureLayout();
    RaycastCanvas(canvas, screen, false, fn);
}

void UiSystem::RaycastTopFirst(const std::vector<Canvas*>& sorted, Vec2 screen,
                               const std::function<void(Canvas&, Graphic&)>& fn, bool keepPlan) {
    // The hit walk places every node it passes, so after undrawn frames it doubles as the layout
    // pass instead of following a full one. Canvases do not read each other's rectangles.
    const bool layout = layoutStale_;
    layoutStale_ = false;  // first: the walk itself reads rectangles
    plan_.clear();
    planReady_ = false;
    planning_ = keepPlan;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        Canvas& c = **it;
        planCanvas_ = &c;
        RaycastCanvas(c, screen, layout, [&](Graphic& g) { fn(c, g); });
    }
    planReady_ = planning_;
    planning_ = false;
}

}  // namespace qm
