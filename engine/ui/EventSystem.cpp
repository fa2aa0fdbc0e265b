/*
 * Turns the queued pointer events into hover, press, click and drag calls on UI components.
 * Process takes the queue and passes each event to OnDown, OnMove or OnUp, which raycast, store
 * the hit in that pointer's entry in pointers_ and then run the handlers. Release is the common
 * end of a press, reached from an up, a repeated down, ReleaseAll or a scene unload. Within one
 * Process call, raycasts can share a kept walk of the canvas tree as long as no handler has run
 * since it was made.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace qm {

namespace {
GameObject* ParentOf(GameObject* g) {
    Transform* p = g ? g->transform().parent() : nullptr;
    return p ? p->gameObject() : nullptr;
}

bool IsAncestorOrSelf(GameObject* a, GameObject* of) {
    for (GameObject* g = of; g; g = ParentOf(g))
        if (g == a) return true;
    return false;
}
}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
    // Before every other input hook: the UI decides first what a touch lands on.
    hook_ = engine_.AddHook(Phase::Input, -100, [this](float) { Process(); });
}

EventSystem::~EventSystem() { engine_.RemoveHook(hook_); }

EventSystem& EventSystem::current() { return Engine::Current().System<EventSystem>(); }

// Hits arrive canvas by canvas, in draw order inside each one, so each canvas's run is reversed
// when the next canvas begins and once more at the end. If the top canvas reports a1, a2 and the
// one below b1, the result is a2, a1, b1.
std::vector<UiRaycastHit> EventSystem::RaycastAll(Vec2 screen) {
    std::vector<UiRaycastHit> out;
    auto* ui = engine_.FindSystem<UiSystem>();
    if (!ui) return out;
    // Top-most canvas first; inside a canvas, what is drawn last lies on top.
    const Canvas* at = nullptr;
    size_t first = 0;
    auto endCanvas = [&] {
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        first = out.size();
    };
    auto add = [&](Canvas& c, Graphic& g) {
        if (&c != at) {
            endCanvas();
            at = &c;
        }
        out.push_back({&g, g.gameObject(), c.sortingOrder});
    };
    // Execute raises handlerRuns_ both before and after its handlers. A plan made inside a handler
    // therefore no longer matches once that handler returns, and the next raycast walks the tree
    // again.
    if (processing_ && planKept_ && planRuns_ == handlerRuns_ && ui->hitPlanReady()) {
        ui->ReplayHits(screen, add);
    } else {
        // Kept only for an event still to come in this Process call.
        const bool keep = processing_ && moreQueued_;
        ui->RaycastTopFirst(ui->SortedCanvases(), screen, add, keep);
        planKept_ = keep && ui->hitPlanReady();
        planRuns_ = handlerRuns_;
    }
    endCanvas();
    return out;
}

GameObject* EventSystem::RaycastTop(Vec2 screen) {
    auto hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

// An id that is not tracked falls back to the last pointer position the engine recorded. A
// negative id tests every tracked pointer, and uses that recorded position only when none is
// tracked.
bool EventSystem::IsPointerOverUI(int pointerId) {
    if (pointerId >= 0) {
        auto it = pointers_.find(pointerId);
        Vec2 pos = it != pointers_.end() ? it->second.position : engine_.input.pointerPosition;
        return RaycastTop(pos) != nullptr;
    }
    for (auto& [id, d] : pointers_)
        if (RaycastTop(d.position)) return true;
    return pointers_.empty() && RaycastTop(engine_.input.pointerPosition) != nullptr;
}

const PointerEventData* EventSystem::pointer(int id) const {
    auto it = pointers_.find(id);
    return it == pointers_.end() ? nullptr : &it->second;
}

// The delta is measured from the stored position, so a new entry needs its position set before
// this call or the first delta would start from the default one.
void EventSystem::UpdatePosition(PointerEventData& d, Vec2 screen) {
    d.delta = screen - d.position;
    d.position = screen;
    d.hasWorldPosition = false;
    if (Camera* cam = Camera::main()) {
        Vec2 w = cam->ScreenToWorldPoint(screen);
        d.worldPosition = {w.x, w.y, 0};
        d.hasWorldPosition = true;
    }
}

// Moving from one button to its sibling under the same panel exits the first and enters the
// second, while the panel, being the shared ancestor, gets neither call. A null hit shares
// nothing, so the whole old chain is exited.
void EventSystem::UpdateHover(PointerEventData& d, GameObject* hit) {
    GameObject* old = d.pointerEnter.get();
    if (old == hit) return;
    // Exit the old chain up to the first object both chains share, then enter the new one.
    GameObject* common = nullptr;
    for (GameObject* g = old; g && !common; g = ParentOf(g))
        if (hit && IsAncestorOrSelf(g, hit)) common = g;
    for (GameObject* g = old; g && g != common; g = ParentOf(g))
        Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    // Set between the two loops: exit handlers still see the old object here, enter handlers the
    // new one.
    d.pointerEnter = hit;
    for (GameObject* g = hit; g && g != common; g = ParentOf(g))
        Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
}

void EventSystem::OnDown(const PointerEvent& ev) {
    PointerEventData& d = pointers_[ev.id];
    d.pointerId = ev.id;
    d.position = ev.screen;
    UpdatePosition(d, ev.screen);
    d.delta = {};
    if (d.pointerPress || d.pointerDrag) Release(d, nullptr);  // a lost up: finish the old press first

    GameObject* hit = RaycastTop(ev.screen);
    d.pointerCurrentRaycast = hit;
    UpdateHover(d, hit);

    d.pressPosition = ev.screen;
    d.isDown = true;
    d.eligibleForClick = true;
    d.dragging = false;
    d.useDragThreshold = true;
    d.used = false;
    d.rawPointerPress = hit;

    // A down handler anywhere up the chain wins over a click handler, even a nearer one. Release
    // clicks only if the click handler found under the release point is this same object.
    GameObject* press = FindHandler<IPointerDownHandler>(hit);
    if (press)
        Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    else
        press = FindHandler<IPointerClickHandler>(hit);
    d.pointerPress = press;

    GameObject* drag = FindHandler<IDragHandler>(hit);
    d.pointerDrag = drag;
    if (drag)
        Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::OnMove(const PointerEvent& ev) {
    auto it = pointers_.find(ev.id);
    if (it == pointers_.end()) {
        // Id 0 may move without a press, so it gets an entry here just to hover.
        if (ev.id != 0) return;  // a finger that never went down
        it = pointers_.emplace(0, PointerEventData{}).first;
        it->second.position = ev.screen;
    }
    PointerEventData& d = it->second;
    UpdatePosition(d, ev.screen);
    GameObject* hit = RaycastTop(ev.screen);
    d.pointerCurrentRaycast = hit;
    UpdateHover(d, hit);

    if (!d.isDown) return;

    float moved = Vec2::Distance(d.position, d.pressPosition);
    // With the default threshold of 10, a press at (100, 100) moved to (106, 108) has travelled
    // exactly 10 and counts as past. The click stays lost even if the pointer comes back.
    bool past = moved >= dragThreshold;
    if (past) d.eligibleForClick = false;

    GameObject* drag = d.pointerDrag.get();
    if (drag && !d.dragging && (past || !d.useDragThreshold)) {
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        // Set after the begin handlers, which therefore still see dragging as false. The move that
        // starts a drag also delivers its first OnDrag below.
        d.dragging = true;
        // The press gives way to the drag: a button under a scroll view lets go of its pressed look.
        if (GameObject* press = d.pointerPress.get(); press && press != d.pointerDrag.get()) {
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            d.pointerPress = nullptr;
        }
    }
    if (d.dragging && d.pointerDrag)
        Execute<IDragHandler>(d.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

// Handlers run in the order up, click, end drag, and the press fields are cleared only afterwards
// so that all of them can read the press. A null hit finds no click handler, which makes the
// release a cancel.
void EventSystem::Release(PointerEventData& d, GameObject* hit) {
    GameObject* press = d.pointerPress.get();
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    if (press && d.eligibleForClick && FindHandler<IPointerClickHandler>(hit) == press) {
        // Clicks at 1.0, 1.2 and 1.4 seconds count 1, 2, 3; another at 1.8 comes 0.4 after the
        // last and starts again at 1.
        d.clickCount = (engine_.unscaledTime() - d.clickTime < 0.3) ? d.clickCount + 1 : 1;
        d.clickTime = engine_.unscaledTime();
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    if (d.dragging && d.pointerDrag)
        Execute<IEndDragHandler>(d.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.pointerDrag = nullptr;
    d.dragging = false;
    d.eligibleForClick = false;
    d.isDown = false;
}

void EventSystem::OnUp(const PointerEvent& ev) {
    auto it = pointers_.find(ev.id);
    if (it == pointers_.end()) return;
    PointerEventData& d = it->second;
    UpdatePosition(d, ev.screen);
    GameObject* hit = RaycastTop(ev.screen);
    d.pointerCurrentRaycast = hit;
    Release(d, hit);
    if (ev.id != 0) {
        // A finger that lifts leaves everything it was over.
        UpdateHover(d, nullptr);
        // The entry goes last because d refers into it. Id 0 keeps its entry and goes on hovering.
        pointers_.erase(ev.id);
    } else {
        UpdateHover(d, hit);
    }
}

void EventSystem::ReleaseAll() {
    for (auto& [id, d] : pointers_) Release(d, nullptr);
}

void EventSystem::OnSceneUnloading(Scene&) {
    // Objects of the old scene are going away; presses on them end without clicks.
    for (auto& [id, d] : pointers_) {
        d.eligibleForClick = false;
        Release(d, nullptr);
    }
}

void EventSystem::Process() {
    std::vector<PointerEvent> events;
    // Swapping empties the queue first, so events queued by a handler wait for the next Process.
    events.swap(engine_.input.queue);
    // Whatever ran since the last Process may have changed the UI.
    planKept_ = false;
    processing_ = true;
    struct Done {
        EventSystem& es;
        ~Done() { es.processing_ = es.planKept_ = false; }
    } done{*this};
    for (const PointerEvent& ev : events) {
        moreQueued_ = &ev != &events.back();
        // The engine's pointer state is updated before the enabled check, so it stays current
        // while routing is off.
        engine_.input.pointerPosition = ev.screen;
        if (ev.phase == PointerPhase::Down) engine_.input.pointerDown = true;
        if (ev.phase == PointerPhase::Up) engine_.input.pointerDown = false;
        if (!enabled) continue;
        switch (ev.phase) {
            case PointerPhase::Down:
                OnDown(ev);
                break;
            case PointerPhase::Move:
                OnMove(ev);
                break;
            case PointerPhase::Up:
                OnUp(ev);
                break;
        }
    }
}

}  // namespace qm
