#pragma once
// Canvas: the root of a UI tree drawn over the world. A root canvas fills the
// screen: its size in canvas units is the screen divided by the scale factor,
// which follows the reference resolution, so one layout fits any phone shape.
// UI world space (what Transform::position() gives under a canvas) is screen
// pixels with the origin at the bottom-left and y up.
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Sprite.h"
#include "engine/ui/RectTransform.h"

namespace qm {

class Canvas : public Component {
public:
    QM_COMPONENT(Canvas)

    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    /// Higher orders draw on top and get the pointer first.
    int sortingOrder = 0;
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1280, 590};
    /// 0 = scale with the width, 1 = with the height, between: a logarithmic blend.
    float matchWidthOrHeight = 0.5f;
    /// The scale of ConstantPixelSize.
    float constantScaleFactor = 1;
    /// Canvas units per sprite world unit (an image's native size is its sprite's size times this).
    float referencePixelsPerUnit = 100;

    /// Screen pixels per canvas unit for the current screen.
    float scaleFactor() const;
    /// True when no canvas lies above this one.
    bool isRootCanvas() const;
    /// The top-most canvas of this tree.
    Canvas* rootCanvas();
    /// Places a root canvas over the screen (size, position, scale of its object).
    void ApplyScreen();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// Runs layout and placement of every canvas now (what drawing does each frame).
    static void ForceUpdateCanvases();

private:
    // The last scaleFactor and what it was computed from: every raycast places every root canvas.
    struct ScaleMemo {
        int w = -1, h = -1;
        Vec2 reference;
        float match = 0, factor = 1;
    };
    mutable ScaleMemo scaleMemo_;
};

/// Fades, disables or lets taps through a whole subtree.
class CanvasGroup : public Component {
public:
    QM_COMPONENT(CanvasGroup)
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

class Graphic;

/// State passed down a canvas tree while it is drawn or hit-tested.
struct UiWalkState {
    bool clipped = false;
    Rect clip;  // screen pixels, origin top-left
    float alpha = 1;
    bool blocksRaycasts = true;
    float referencePixelsPerUnit = 100;
};

/// The UI layer of one engine: the enabled canvases and their drawing.
class UiSystem : public EngineSystem {
public:
    /// Below the render system's order (1000) so the overlay is filled before it is drawn.
    static constexpr int kDrawHookOrder = 900;

    explicit UiSystem(Engine& engine);
    ~UiSystem() override;
    static UiSystem& current();

    /// Draw the canvases into the overlay even when no renderer is running (tests that inspect it).
    bool drawWithoutRenderer = false;

    void Register(Canvas* c);
    void Unregister(Canvas* c);
    /// Enabled root canvases, bottom first (sort order, then hierarchy order).
    std::vector<Canvas*> SortedCanvases();

    /// Places and lays out every canvas (no drawing).
    void UpdateLayout();
    /// Lays out now if a frame went by undrawn since the last layout. Frames that are not drawn
    /// leave the layout to the first reader of a rectangle (or a raycast), so a headless run that
    /// reads none pays for none; a reader sees what an eager layout would have shown it.
    void EnsureLayout() {
        if (layoutStale_) UpdateLayout();
    }
    /// Submits every canvas to the overlay draw list.
    void Draw();

    /// A plain white sprite for images without one (filled colour gauges).
    const Sprite& WhiteSprite();

    /// Calls fn for every raycast target that contains the screen point, in draw order (top-most last).
    void Raycast(Canvas& canvas, Vec2 screen, const std::function<void(Graphic&)>& fn);
    /// Raycast over the canvases as SortedCanvases gives them, top-most canvas first; fn also
    /// receives the canvas of each hit.
    /// With `keepPlan`, the walk also keeps what each candidate's hit test needs, for ReplayHits.
    void RaycastTopFirst(const std::vector<Canvas*>& sorted, Vec2 screen,
                         const std::function<void(Canvas&, Graphic&)>& fn, bool keepPlan = false);
    /// True when the last RaycastTopFirst kept a plan that answers for any point.
    bool hitPlanReady() const { return planReady_; }
    /// What RaycastTopFirst would report at another point, from the kept plan: only while nothing
    /// in the UI has changed since that walk (the caller knows; the walk also placed every node).
    void ReplayHits(Vec2 screen, const std::function<void(Canvas&, Graphic&)>& fn) const;

private:
    void PrepareNode(GameObject& go);
    /// Places this node and its subtree; `parent` is the rectangle its RectTransform sits in.
    void LayoutNode(GameObject& go, const Rect& parent);
    void DrawNode(GameObject& go, UiWalkState st);
    /// With `layout`, nodes the hit test skips (pending destruction) are still laid out, so the
    /// walk leaves every rectangle as UpdateLayout would.
    /// `rootChain`: no RectTransform lies above the canvas, so the walk has placed every rectangle a
    /// graphic's hit test reads and the test can skip placing its chain again.
    void RaycastNode(GameObject& go, UiWalkState st, Vec2 screen, const Rect& parent, bool layout,
                     bool rootChain, const std::function<void(Graphic&)>& fn);
    void RaycastCanvas(Canvas& canvas, Vec2 screen, bool layout, const std::function<void(Graphic&)>& fn);
    /// Keeps the raycast targets of a node that blocks raycasts for ReplayHits.
    void PlanNode(GameObject& go, const UiWalkState& st, RectTransform* rt, const Rect& parent,
                  bool rootChain);
    Engine& engine_;
    int hook_ = -1;
    std::vector<Ref<Canvas>> canvases_;
    // Scratch of SortedCanvases, which every raycast and layout pass calls: kept to spare allocations.
    struct SortEntry {
        Canvas* c;
        uint32_t key0, key1;  // span in sortKeys_
    };
    std::vector<SortEntry> sortList_;
    std::vector<int> sortKeys_;
    Sprite white_;
    bool layoutStale_ = false;
    // A raycast target the walk met, with its hit test worked out but the point.
    struct PlannedHit {
        Canvas* canvas;
        Graphic* graphic;
        bool clipped, never;
        Rect clip;
        Affine2 toLocal;
        Rect rect;
    };
    std::vector<PlannedHit> plan_;
    Canvas* planCanvas_ = nullptr;
    bool planning_ = false, planReady_ = false;
};

/// A new root canvas object (Canvas + RectTransform) in the active scene.
GameObject* CreateCanvas(std::string name, int sortingOrder = 0, Vec2 referenceResolution = {1280, 590},
                         float matchWidthOrHeight = 0.5f);

}  // namespace qm
