/*
 * Checks how pointer events find their object: which graphic a tap hits, what hides or disables
 * it, and how presses, clicks and drags are shared out when events and UI changes fall together.
 * Tests build widgets through the fixture, queue events with the driver or the engine's input, run
 * a frame to route them, and compare the recorded names. Button clicks land in clicks, while the
 * logging components append to a log they are pointed at. Both lists keep growing, so a test
 * either clears them or counts on from the earlier entries.
 */
#include <functional>

#include "UiFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

/// Records every pointer event it gets, with the object name.
struct PointerLog : Component,
                    IPointerDownHandler,
                    IPointerUpHandler,
                    IPointerClickHandler,
                    IBeginDragHandler,
                    IDragHandler,
                    IEndDragHandler {
    QM_COMPONENT(PointerLog)
    std::vector<std::string>* out = nullptr;
    std::vector<Vec2> dragDeltas;
    bool sawWorld = false;
    void Add(const char* what) {
        // An entry is the object's name, a dot and the event, such as zone.down. Without a log the
        // event is still handled but leaves no trace.
        if (out) out->push_back(gameObject()->name + "." + what);
    }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnBeginDrag(PointerEventData& e) override {
        Add("begin");
        sawWorld = e.hasWorldPosition;
    }
    void OnDrag(PointerEventData& e) override {
        Add("drag");
        dragDeltas.push_back(e.delta);
    }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
};

class Routing : public UiFixture {};

TEST_F(Routing, TopMostTargetWinsAcrossSiblingsAndCanvasOrder) {
    // low carries sort order 5 and high 0, so it is low that lies in front, although it was
    // created first.
    GameObject* low = Canvas(5, "High order, created first");
    GameObject* high = Canvas(0, "Low order");
    // The buttons overlap: under covers x -100 to 100 and over covers -50 to 150. So x 40 lies on
    // both and x -80 on the first alone.
    ClickButton(high, "under", {200, 100}, {});
    ClickButton(high, "over", {200, 100}, {50, 0});  // later sibling: drawn on top
    driver.TapAt(Screen({40, 0}));
    EXPECT_EQ(clicks, std::vector<std::string>{"over"});

    clicks.clear();
    driver.TapAt(Screen({-80, 0}));  // only the first button lies here
    EXPECT_EQ(clicks, std::vector<std::string>{"under"});

    // A canvas of a higher sort order lies over everything of a lower one, whatever the creation order.
    clicks.clear();
    ClickButton(low, "top canvas", {50, 50}, {40, 0});
    driver.TapAt(Screen({40, 0}));
    EXPECT_EQ(clicks, std::vector<std::string>{"top canvas"});
    EXPECT_EQ(EventSystem::current().RaycastTop(Screen({40, 0}))->name, "top canvas");
}

TEST_F(Routing, GraphicsThatAreNotRaycastTargetsLetTapsThrough) {
    GameObject* c = Canvas();
    ClickButton(c, "button", {200, 100}, {});
    UIImage* decor = UI::MakeImage(c, "decor", "", {400, 400});
    decor->raycastTarget = false;
    Text* label = UI::MakeLabel(c, "label", "hello", 24, {400, 400});
    EXPECT_FALSE(label->raycastTarget) << "texts do not catch taps unless asked";

    driver.TapAt(Screen({}));
    EXPECT_EQ(clicks, std::vector<std::string>{"button"});

    decor->raycastTarget = true;
    driver.TapAt(Screen({}));
    EXPECT_EQ(clicks.size(), 1u) << "a raycast image on top swallows the tap";
}

TEST_F(Routing, FullScreenOverlayBlocksEverythingBelowUntilItLetsThrough) {
    GameObject* menu = Canvas(0);
    GameObject* fade = Canvas(100, "Fade");
    ClickButton(menu, "play", {200, 100}, {});
    UIImage* overlay = UI::FullScreenImage(fade, "overlay", Color::Black(), true);
    EXPECT_EQ(overlay->rectTransform()->ScreenRect(), (Rect{0, 0, 1280, 590}));

    driver.TapAt(Screen({}));
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(EventSystem::current().IsPointerOverUI());

    overlay->raycastTarget = false;
    driver.TapAt(Screen({}));
    EXPECT_EQ(clicks, std::vector<std::string>{"play"});

    // A CanvasGroup that stops blocking lets taps through a whole subtree too.
    overlay->raycastTarget = true;
    fade->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    driver.TapAt(Screen({}));
    // One click comes from the tap with raycastTarget off and one from this tap. The overlay's own
    // flag is on again, so the group must have let this one through.
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(Routing, InactiveAndNonInteractableButtonsGetNothing) {
    GameObject* c = Canvas();
    Button* parent = ClickButton(c, "card", {400, 300}, {});
    Button* buy = ClickButton(parent->gameObject(), "buy", {100, 50}, {});

    buy->interactable = false;
    // The disabled child is still what the tap hits, and the tap does not climb to the card behind
    // it.
    driver.TapAt(Screen({}));
    EXPECT_TRUE(clicks.empty()) << "a disabled button swallows the tap without clicking";
    EXPECT_EQ(buy->currentState(), Selectable::State::Disabled);

    buy->gameObject()->SetActive(false);
    driver.TapAt(Screen({}));
    EXPECT_EQ(clicks, std::vector<std::string>{"card"}) << "an inactive child is not there at all";

    clicks.clear();
    // The group sits on the card's own object and counts there as it would on a parent. With buy
    // inactive, the tap does reach the card.
    parent->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
    driver.TapAt(Screen({}));
    EXPECT_TRUE(clicks.empty()) << "a non-interactable group disables its buttons";
    EXPECT_FALSE(parent->IsInteractable());
}

// Each case builds the chain top, mid, button with a sibling beside mid, attaches the listed
// groups and asks the button. The rule the table pins down: going up from the button, an enabled
// group that forbids gives false, and one that ignores its parents ends the climb after its own
// object.
TEST_F(Routing, GroupsUpTheChainDecideWhetherAButtonIsInteractable) {
    // A group on top / mid / the button's own object / a sibling of mid, as level and flags.
    struct Group {
        int on;  // 0 button, 1 mid, 2 top, 3 sibling
        // The defaults describe an enabled group that forbids nothing, so a row stops at the last
        // flag it changes.
        bool interactable = true, ignoreParents = false, enabled = true;
    };
    struct Case {
        const char* what;
        std::vector<Group> groups;
        bool expected;
    };
    // The row {2, false}, {1, true, true} has a forbidding group on top and, on mid, one that
    // allows and ignores its parents: the climb ends at mid and the answer is true. In {1, false},
    // {1, true, true} both sit on mid, and the ignoring one does not silence the other, so the
    // answer is false.
    const std::vector<Case> cases = {
        {"no group", {}, true},
        {"a forbidding group at the top", {{2, false}}, false},
        {"a group between that ignores its parents", {{2, false}, {1, true, true}}, true},
        {"one that ignores its parents but forbids itself", {{2, true}, {1, false, true}}, false},
        {"forbidding beside ignoring on one object", {{1, false}, {1, true, true}}, false},
        {"a disabled forbidding group", {{2, false, false, false}}, true},
        {"the button's own group ignores the rest", {{2, false}, {0, true, true}}, true},
        {"a forbidding group on a sibling", {{3, false}}, true},
    };
    for (const Case& k : cases) {
        GameObject* top = engine.CreateObject("top");
        GameObject* mid = top->CreateChild("mid");
        GameObject* sibling = top->CreateChild("sibling");
        GameObject* button = mid->CreateChild("button");
        auto* b = button->AddComponent<Button>();
        // The order must match the numbers of Group::on, which index this array.
        GameObject* at[] = {button, mid, top, sibling};
        for (const Group& g : k.groups) {
            auto* group = at[g.on]->AddComponent<CanvasGroup>();
            group->interactable = g.interactable;
            group->ignoreParentGroups = g.ignoreParents;
            group->SetEnabled(g.enabled);
        }
        EXPECT_EQ(b->IsInteractable(), k.expected) << k.what;
        Destroy(top);
        engine.RunFrames(1);
    }
}

// A kind of group of its own: its type joins the census only when this test attaches one.
struct LockingGroup : CanvasGroup {
    QM_COMPONENT(LockingGroup)
};

TEST_F(Routing, AGroupOfATypeFirstSeenLaterStillDisablesTheButtonsBelow) {
    GameObject* top = Canvas();
    Button* b = ClickButton(top, "b", {100, 50}, {});
    auto* img = b->GetComponent<Graphic>();
    // Asked once before a LockingGroup is attached, so an answer remembered from here would show
    // up as a failure below.
    ASSERT_TRUE(img && b->IsInteractable());
    engine.RunFrames(1);
    const Color normal = img->tint;

    auto* lock = top->AddComponent<LockingGroup>();
    lock->interactable = false;
    EXPECT_FALSE(b->IsInteractable()) << "the new group type is looked at";
    engine.RunFrames(1);
    EXPECT_EQ(b->currentState(), Selectable::State::Disabled);
    EXPECT_NE(img->tint.a, normal.a) << "the look follows on the next frame";

    lock->interactable = true;
    EXPECT_TRUE(b->IsInteractable()) << "its flag is read each time, not kept";
    // Ignoring parents stops the climb above this object but not the reading of other groups on
    // it.
    lock->ignoreParentGroups = true;
    top->AddComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(b->IsInteractable()) << "a forbidding group on the same object still says no";
}

TEST_F(Routing, AHitTestAfterUndrawnFramesLeavesTheLayoutAsAFullPassWould) {
    GameObject* c = Canvas();
    Button* b = ClickButton(c, "b", {200, 100}, {});
    GameObject* doomed = UI::Element(c, "doomed", {200, 100});
    auto* corner = UI::Element(doomed, "corner", {10, 10})->GetComponent<RectTransform>();
    // Anchored to the parent's top right corner, so its position depends on the parent's size: x
    // is half of 200, or 100, at first and half of 400, or 200, once doomed is widened.
    corner->anchorMin = corner->anchorMax = {1, 1};
    engine.Frame();  // undrawn: the layout waits for its first reader

    // Written directly, as game code does; then a node the hit test skips.
    b->GetComponent<RectTransform>()->sizeDelta = {600, 100};
    doomed->GetComponent<RectTransform>()->sizeDelta = {400, 300};
    // No frame runs between this and the query, so the layout still has to deal with an object
    // that the hit test passes over.
    Destroy(doomed);
    // The new width of 600 reaches x 300 while the old 200 ended at 100, so 250 is hit only if the
    // query brings the layout up to date first.
    auto hits = EventSystem::current().RaycastAll(Screen({250, 0}));
    ASSERT_EQ(hits.size(), 1u) << "the widened button is hit where only its new size reaches";
    EXPECT_EQ(hits.front().gameObject, b->gameObject());

    // Taken between the query and the full pass. Had the query laid out just the part it walked,
    // the full pass would move something and the comparison would fail.
    const Vec3 buttonAt = b->transform().localPosition, cornerAt = corner->transform().localPosition;
    UiSystem::current().UpdateLayout();
    EXPECT_EQ(b->transform().localPosition, buttonAt);
    EXPECT_EQ(corner->transform().localPosition, cornerAt) << "objects about to go are laid out too";
    EXPECT_FLOAT_EQ(cornerAt.x, 200) << "the corner follows its parent's new width";
}

TEST_F(Routing, ClippedChildrenOutsideTheirMaskAreNotHit) {
    GameObject* c = Canvas();
    GameObject* view = UI::Element(c, "view", {200, 200});
    // The view spans x -100 to 100 and the button named outside spans 250 to 350, wholly beyond
    // the mask.
    view->AddComponent<RectMask2D>();
    ClickButton(view, "inside", {100, 100}, {});
    ClickButton(view, "outside", {100, 100}, {300, 0});
    driver.TapAt(Screen({300, 0}));
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(EventSystem::current().IsPointerOverUI(1));
    driver.TapAt(Screen({}));
    EXPECT_EQ(clicks, std::vector<std::string>{"inside"});
}

TEST_F(Routing, UiTestDriverTapsNamedObjectsThroughThePointerPath) {
    GameObject* c = Canvas();
    ClickButton(c, "Settings", {120, 60}, {-300, 100});
    // True means that the object was found and a tap pushed at it, not that it received the tap;
    // the modal below shows the two apart.
    EXPECT_TRUE(driver.Tap("Settings"));
    EXPECT_EQ(clicks, std::vector<std::string>{"Settings"});
    EXPECT_FALSE(driver.Tap("Missing"));

    GameObject* blocker = Canvas(10, "Blocker");
    UI::FullScreenImage(blocker, "modal", Color::Clear(), true);
    EXPECT_FALSE(driver.IsTappable(engine.FindObjectByName("Settings")));
    EXPECT_TRUE(driver.Tap("Settings")) << "the tap is pushed, it just lands on the modal";
    EXPECT_EQ(clicks.size(), 1u);
}

// ---------------------------------------------------------------- drags

class Drags : public UiFixture {
protected:
    std::vector<std::string> log;
    PointerLog* Zone(GameObject* parent, std::string name, Vec2 size, Vec2 pos) {
        UIImage* img = UI::MakeImage(parent, std::move(name), "", size, pos);
        auto* l = img->gameObject()->AddComponent<PointerLog>();
        l->out = &log;
        return l;
    }
};

TEST_F(Drags, BeginDragAndEndReachThePressedObjectEvenOutsideIt) {
    GameObject* c = Canvas();
    PointerLog* zone = Zone(c, "zone", {200, 200}, {-300, 0});
    Zone(c, "other", {200, 200}, {300, 0});
    // Start inside the zone, end over the other one.
    driver.Drag(Screen({-300, 0}), Screen({300, 0}), 6);
    std::vector<std::string> want{"zone.down", "zone.begin", "zone.drag", "zone.drag", "zone.drag",
                                  "zone.drag", "zone.drag",  "zone.drag", "zone.up",   "zone.end"};
    EXPECT_EQ(log, want);
    ASSERT_EQ(zone->dragDeltas.size(), 6u);
    EXPECT_FLOAT_EQ(zone->dragDeltas[1].x, 100);
    EXPECT_FALSE(zone->sawWorld) << "no camera, no world position";
}

TEST_F(Drags, DragsBubbleToTheParentThatHandlesThemAndTheButtonLetsGo) {
    GameObject* c = Canvas();
    PointerLog* scroller = Zone(c, "scroller", {600, 300}, {});
    // The card is nested in the scroller and has no drag handler, so it keeps the press while the
    // drag goes to the parent that takes one.
    Button* card = ClickButton(scroller->gameObject(), "card", {100, 100}, {});
    Vec2 at = Screen({});
    driver.Down(at);
    engine.Frame();
    EXPECT_TRUE(card->isPointerDown());
    EXPECT_EQ(card->currentState(), Selectable::State::Pressed);
    // 40 pixels is past the click threshold of 10. The button then gives up its press, so one
    // gesture cannot both scroll and click.
    driver.Move(at + Vec2{40, 0});
    engine.Frame();
    EXPECT_FALSE(card->isPointerDown()) << "the drag takes over from the press";
    driver.Up(at + Vec2{40, 0});
    engine.Frame();
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"scroller.begin", "scroller.drag", "scroller.end"}));
}

struct ThresholdCase {
    float move;
    bool click;
};

TEST_F(Drags, AClickNeedsTheReleaseOverThePressedObjectWithinTheThreshold) {
    GameObject* c = Canvas();
    ClickButton(c, "b", {300, 300}, {});
    // The limit is exclusive: 9.5 still clicks and 10 does not. The button has no drag handler, so
    // the distance alone loses the click.
    const ThresholdCase cases[] = {{0, true}, {5, true}, {9.5f, true}, {10, false}, {40, false}};
    for (auto tc : cases) {
        SCOPED_TRACE(tc.move);
        clicks.clear();
        driver.Drag(Screen({}), Screen({tc.move, 0}), 2);
        EXPECT_EQ(!clicks.empty(), tc.click);
    }
    // Moving far and coming back still loses the click: the pointer dragged past the threshold.
    clicks.clear();
    // All four events are queued before one frame and routed in order. The release lies exactly on
    // the press point, so comparing just those two points would give a click.
    driver.Down(Screen({}));
    driver.Move(Screen({50, 0}));
    driver.Move(Screen({}));
    driver.Up(Screen({}));
    engine.Frame();
    EXPECT_TRUE(clicks.empty());
    // Released off the button: no click.
    ClickButton(c, "elsewhere", {100, 100}, {500, 0});
    driver.Down(Screen({}));
    driver.Up(Screen({500, 0}));
    engine.Frame();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(Drags, TwoFingersDragIndependently) {
    GameObject* c = Canvas();
    Zone(c, "left", {200, 200}, {-300, 0});
    Zone(c, "right", {200, 200}, {300, 0});
    // The last number is the pointer id. The fingers' events are interleaved in one frame, so
    // press, drag and release must be kept apart by id.
    engine.input.Push({PointerPhase::Down, Screen({-300, 0}), 1});
    engine.input.Push({PointerPhase::Down, Screen({300, 0}), 2});
    engine.input.Push({PointerPhase::Move, Screen({-250, 0}), 1});
    engine.input.Push({PointerPhase::Up, Screen({300, 0}), 2});
    engine.input.Push({PointerPhase::Up, Screen({-250, 0}), 1});
    engine.Frame();
    // Finger 1 moved 50 pixels, so it drags and does not click. Finger 2 did not move and clicks,
    // though its release falls in the middle of the other's drag.
    EXPECT_EQ(log, (std::vector<std::string>{"left.down", "right.down", "left.begin", "left.drag", "right.up",
                                             "right.click", "left.up", "left.end"}));
}

}  // namespace

// A node clips its children when its first Mask or its first RectMask2D is enabled; one that is
// switched off clips nothing, whichever of the two comes first on the node.
TEST_F(Routing, MasksClipOnlyWhileEnabled) {
    // None leaves the component off the node, while Off attaches it disabled.
    enum class M { None, On, Off };
    struct Case {
        M mask, rectMask;
        bool clips;
    };
    const Case cases[] = {
        {M::None, M::None, false}, {M::On, M::None, true}, {M::Off, M::None, false}, {M::None, M::On, true},
        {M::None, M::Off, false},  {M::Off, M::On, true},  {M::On, M::Off, true},    {M::Off, M::Off, false},
    };
    for (const Case& k : cases) {
        GameObject* c = Canvas();
        GameObject* view = UI::Element(c, "view", {200, 200});
        // Mask is attached before RectMask2D, so the row Off, On checks that a disabled first one
        // does not hide an enabled second.
        if (k.mask != M::None) view->AddComponent<Mask>()->SetEnabled(k.mask == M::On);
        if (k.rectMask != M::None) view->AddComponent<RectMask2D>()->SetEnabled(k.rectMask == M::On);
        // The button starts at x 250 and the view ends at 100. With clipping nothing at all is
        // found at 300, hence the comparison with null.
        ClickButton(view, "outside", {100, 100}, {300, 0});
        GameObject* hit = EventSystem::current().RaycastTop(Screen({300, 0}));
        EXPECT_EQ(hit == nullptr, k.clips) << static_cast<int>(k.mask) << "/" << static_cast<int>(k.rectMask);
        // The cases share one place on screen, so this canvas must go or its unclipped button
        // would answer the next query.
        c->SetActive(false);
    }
}

// What lies under a held pointer is found again at every event: a button moved over it, hidden,
// or no longer a target between two moves changes what the next event reports.
TEST_F(Drags, EachEventSeesTheUiAsItIsNow) {
    GameObject* c = Canvas();
    std::vector<std::string> log;
    UIImage* back = UI::MakeImage(c, "back", "", {400, 400});
    back->gameObject()->AddComponent<PointerLog>()->out = &log;
    Button* front = ClickButton(c, "front", {100, 100}, {300, 0});
    const Vec2 at = Screen({0, 0});
    auto under = [&] {
        // Reads what the last routed event found and makes no new raycast. A pointer without data
        // and one over nothing both read as nothing.
        const PointerEventData* d = EventSystem::current().pointer(driver.pointerId);
        GameObject* g = d ? d->pointerCurrentRaycast.get() : nullptr;
        return g ? g->name : std::string("nothing");
    };
    driver.Down(at);
    engine.Frame();
    EXPECT_EQ(under(), "back");

    front->transform().localPosition = {0, 0, 0};  // moved over the pointer
    // The moves reach 3 pixels in all, below the drag threshold of 10, so no drag entries mix into
    // the log.
    driver.Move(at + Vec2{1, 0});
    engine.Frame();
    EXPECT_EQ(under(), "front");

    front->gameObject()->SetActive(false);
    driver.Move(at + Vec2{2, 0});
    engine.Frame();
    EXPECT_EQ(under(), "back");

    back->raycastTarget = false;
    driver.Move(at + Vec2{3, 0});
    engine.Frame();
    EXPECT_EQ(under(), "nothing");
    // The release finds nothing under it, so back gets its up but no click.
    driver.Up(at + Vec2{3, 0});
    engine.Frame();
    // The press stays with the object that took it, wherever the hits went meanwhile.
    EXPECT_EQ(log, (std::vector<std::string>{"back.down", "back.up"}));
}

// ---------------------------------------------------------------- events queued in one frame

namespace {
/// Logs hover changes.
struct HoverLog : Component, IPointerEnterHandler, IPointerExitHandler {
    QM_COMPONENT(HoverLog)
    std::vector<std::string>* out = nullptr;
    // out is used without a check, so it must be set before the first event; Logged does this as
    // it attaches the component.
    void OnPointerEnter(PointerEventData&) override { out->push_back(gameObject()->name + ".enter"); }
    void OnPointerExit(PointerEventData&) override { out->push_back(gameObject()->name + ".exit"); }
};
/// Does something to the UI when pressed, and handles nothing else.
struct PressHook : Component, IPointerDownHandler {
    QM_COMPONENT(PressHook)
    std::function<void()> onDown;
    // onDown must be filled before a press arrives, as calling an empty std::function throws.
    void OnPointerDown(PointerEventData&) override { onDown(); }
};
}  // namespace

class OneFrame : public UiFixture {
protected:
    std::vector<std::string> log;
    HoverLog* Logged(GameObject* go) {
        auto* h = go->AddComponent<HoverLog>();
        h->out = &log;
        return h;
    }
    std::string Under() {
        const PointerEventData* d = EventSystem::current().pointer(driver.pointerId);
        GameObject* g = d ? d->pointerCurrentRaycast.get() : nullptr;
        return g ? g->name : std::string("nothing");
    }
};

TEST_F(OneFrame, LaterEventsFindWhatLiesUnderTheirOwnPoint) {
    // The zone takes no events at all, so nothing runs between a press on it and the next event.
    UI::FullScreenImage(Canvas(0), "zone", Color(0, 0, 0, 0), true);
    GameObject* top = Canvas(5, "Top");
    Logged(UI::MakeImage(top, "under", "", {100, 100}, {300, 0})->gameObject());
    Logged(UI::MakeImage(top, "over", "", {100, 100}, {330, 0})->gameObject());  // drawn last
    UIImage* mask = UI::MakeImage(top, "mask", "", {100, 100}, {-300, 0});
    mask->gameObject()->AddComponent<RectMask2D>();
    // The mask image takes no hits itself but still clips, so a hit in its area comes from the
    // child or the zone.
    mask->raycastTarget = false;
    // 300 wide and centred 100 to the right of the mask's centre at -300, the child spans x -350
    // to -50, of which the mask leaves -350 to -250.
    Logged(UI::MakeImage(mask->gameObject(), "clipped", "", {300, 100}, {100, 0})->gameObject());

    struct Case {
        Vec2 down, move;
        const char* under;
    };
    // Each press lands on the zone. A move to -150 lies on the child's rectangle but outside the
    // mask, so the zone behind is found; -260 lies in both, so the child is.
    const Case cases[] = {
        {{0, 0}, {310, 0}, "over"},         // both overlap here: the one drawn last
        {{0, 0}, {-150, 0}, "zone"},        // the clipped child, outside its mask
        {{-150, 0}, {-260, 0}, "clipped"},  // and inside it
        {{-150, 0}, {0, 0}, "zone"},
    };
    for (const Case& c : cases) {
        log.clear();
        driver.Down(Screen(c.down));
        // Queued with the press before a single frame, so the move needs a hit test at its own
        // point and cannot reuse what the press found.
        driver.Move(Screen(c.move));
        engine.Frame();
        EXPECT_EQ(Under(), c.under) << c.move.x;
        const std::string entered = c.under == std::string("zone") ? "" : std::string(c.under) + ".enter";
        EXPECT_EQ(log, entered.empty() ? std::vector<std::string>{} : std::vector<std::string>{entered});
        // The hover must end within this release's frame: the next case clears the log first, and
        // a later exit would be counted against it.
        driver.Up(Screen(c.move));
        engine.Frame();
    }
}

TEST_F(OneFrame, AHandlerChangingTheUiIsSeenByTheNextEvent) {
    struct Case {
        const char* what;
        std::function<void(GameObject* button, GameObject* cover)> change;
        const char* under;
    };
    // At the start the button is in front at x 200. Three of the changes take it out of the way
    // and leave the zone; the last puts the cover over it.
    const Case cases[] = {
        {"moved away",
         [](GameObject* b, GameObject*) {
             b->transform().localPosition = {-500, 0, 0};
         },
         "zone"},
        {"switched off", [](GameObject* b, GameObject*) { b->SetActive(false); }, "zone"},
        {"let through", [](GameObject* b, GameObject*) { b->GetComponent<UIImage>()->raycastTarget = false; },
         "zone"},
        {"covered", [](GameObject*, GameObject* cover) { cover->SetActive(true); }, "cover"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* canvas = Canvas(0, c.what);
        UIImage* zone = UI::FullScreenImage(canvas, "zone", Color(0, 0, 0, 0), true);
        // Button and cover share one rectangle, x 150 to 250. The cover is created later and so
        // drawn on top, but it starts switched off.
        GameObject* button = UI::MakeImage(canvas, "button", "", {100, 100}, {200, 0})->gameObject();
        GameObject* cover = UI::MakeImage(canvas, "cover", "", {100, 100}, {200, 0})->gameObject();
        cover->SetActive(false);
        // The press lands on the zone, whose handler changes the UI before the move is routed.
        zone->gameObject()->AddComponent<PressHook>()->onDown = [&c, button, cover] {
            c.change(button, cover);
        };
        // Both events wait for the same frame, and the handler runs between them, so a hit found
        // ahead of time for the move would be out of date.
        driver.Down(Screen({-200, 0}));
        driver.Move(Screen({200, 0}));
        engine.Frame();
        EXPECT_EQ(Under(), c.under);
        driver.Up(Screen({200, 0}));
        engine.Frame();
        // The full-screen zone must be gone before the next case, whose canvas has the same sort
        // order; the extra frame lets the removal finish.
        Destroy(canvas);
        engine.Frame();
    }
}

TEST_F(OneFrame, RaycastsInsideAndAfterAHandlerSeeWhatItDid) {
    GameObject* canvas = Canvas();
    UIImage* zone = UI::FullScreenImage(canvas, "zone", Color(0, 0, 0, 0), true);
    GameObject* button = UI::MakeImage(canvas, "button", "", {100, 100}, {200, 0})->gameObject();
    button->SetActive(false);
    std::string seen;
    zone->gameObject()->AddComponent<PressHook>()->onDown = [&] {
        // On for the query and off again after it: the query must see the button, yet the queued
        // move must not.
        button->SetActive(true);
        GameObject* top = EventSystem::current().RaycastTop(Screen({200, 0}));
        seen = top ? top->name : "nothing";
        button->SetActive(false);
    };
    driver.Down(Screen({-200, 0}));
    driver.Move(Screen({200, 0}));  // an event follows, so the walks before it are kept for it
    engine.Frame();
    EXPECT_EQ(seen, "button");
    EXPECT_EQ(Under(), "zone");
}
