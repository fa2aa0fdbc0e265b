#pragma once
// Pointer routing for the UI. Once per frame (input phase) the event system
// reads the engine's pointer queue, finds the top-most raycast target under
// each pointer (highest canvas sort order first, then what is drawn last) and
// sends the pointer events to the components that handle them. An event goes
// to the first object, from the hit upwards through its parents, that has an
// active component implementing the handler; drags go to the handler found
// when the pointer went down, wherever the pointer moves afterwards.
#include <map>
#include <vector>

#include "engine/core/Engine.h"

namespace qm {

class Graphic;

/// What a handler learns about the pointer. Positions are screen pixels (origin top-left, y down).
struct PointerEventData {
    int pointerId = 0;
    Vec2 position;
    /// Movement since the previous event of this pointer.
    Vec2 delta;
    Vec2 pressPosition;
    /// `position` through the main camera (z = 0); hasWorldPosition is false without a camera.
    Vec3 worldPosition;
    bool hasWorldPosition = false;

    /// The object under the pointer (the raycast hit), null over nothing.
    Ref<GameObject> pointerCurrentRaycast;
    Ref<GameObject> pointerEnter;
    /// The object that took the press (its down or click handler), and the raw hit at the press.
    Ref<GameObject> pointerPress;
    Ref<GameObject> rawPointerPress;
    /// The object that takes the drags of this press.
    Ref<GameObject> pointerDrag;

    /// The pointer is pressed (between its down and up).
    bool isDown = false;
    bool dragging = false;
    bool eligibleForClick = false;
    /// Handlers of InitializePotentialDrag may clear this to start a drag on the first movement.
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;

    bool used = false;
    void Use() { used = true; }
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

/// One raycast target under a point.
struct UiRaycastHit {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    int sortingOrder = 0;
};

class EventSystem : public EngineSystem {
public:
    explicit EventSystem(Engine& engine);
    ~EventSystem() override;

    /// The event system of the current engine (created on first use).
    static EventSystem& current();

    /// Pixels the pointer must travel from the press before a drag begins (and a click is lost).
    float dragThreshold = 10;
    /// Off: the pointer queue is still drained but nothing is routed.
    bool enabled = true;

    /// True when the pointer (any tracked pointer for -1) is over a raycast target.
    bool IsPointerOverUI(int pointerId = -1);
    /// The top-most raycast target at a screen point, or null.
    GameObject* RaycastTop(Vec2 screen);
    /// Every raycast target at a screen point, top-most first.
    std::vector<UiRaycastHit> RaycastAll(Vec2 screen);

    /// The state of a pointer that is down (or the hovering mouse); null if unknown.
    const PointerEventData* pointer(int id) const;
    /// Cancels the presses and drags that are in progress (their handlers get up/end events).
    void ReleaseAll();

    /// Routes the queued events now (the input hook calls this each frame).
    void Process();
    void OnSceneUnloading(Scene&) override;

    /// The first object from `start` upwards with an active component of handler type T.
    template <class T>
    static GameObject* FindHandler(GameObject* start) {
        for (GameObject* g = start; g;
             g = g->transform().parent() ? g->transform().parent()->gameObject() : nullptr)
            if (HasHandler<T>(g)) return g;
        return nullptr;
    }
    template <class T>
    static bool HasHandler(GameObject* g) {
        if (!g || !g->activeInHierarchy()) return false;
        for (auto& c : g->components())
            if (c->isActiveAndEnabled() && ComponentCast<T>(c.get())) return true;
        return false;
    }
    /// Calls fn on every active component of g implementing T. False when there was none.
    template <class T, class F>
    static bool Execute(GameObject* g, F&& fn) {
        if (!g || !g->activeInHierarchy()) return false;
        std::vector<Ref<Component>> targets;
        for (auto& c : g->components())
            if (c->isActiveAndEnabled() && ComponentCast<T>(c.get())) targets.emplace_back(c.get());
        // Counted as they start and once they are done: a raycast made inside a handler neither
        // reuses a walk from before it nor outlives what the handler did afterwards.
        if (!targets.empty()) ++handlerRuns_;
        for (auto& r : targets)
            if (Component* c = r.get(); c && c->isActiveAndEnabled())
                if (T* t = ComponentCast<T>(c)) fn(*t);
        if (!targets.empty()) ++handlerRuns_;
        return !targets.empty();
    }

private:
    void OnDown(const PointerEvent& ev);
    void OnMove(const PointerEvent& ev);
    void OnUp(const PointerEvent& ev);
    void UpdatePosition(PointerEventData& d, Vec2 screen);
    void UpdateHover(PointerEventData& d, GameObject* hit);
    void Release(PointerEventData& d, GameObject* hit);

    Engine& engine_;
    int hook_ = -1;
    std::map<int, PointerEventData> pointers_;
    // Between two events of one Process call nothing but handlers can change the UI: while none
    // has run since the last walk, its kept plan answers the next raycast at any point.
    inline static uint64_t handlerRuns_ = 0;
    uint64_t planRuns_ = 0;
    bool processing_ = false, moreQueued_ = false, planKept_ = false;
};

}  // namespace qm
