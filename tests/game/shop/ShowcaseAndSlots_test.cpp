/*
 * Checks the shop's card strip, the equip slots for staffs, balls and skills, the ball selector
 * used in battle, and the coin labels. The two paging tests feed plain numbers to static
 * functions. The others build a small UI tree under the fixture's canvas, wire its fields by hand
 * and run one frame so that the components start. After that they press buttons, send events or
 * change player data, and mostly read the result without running another frame, so the reaction
 * has to be immediate. PlayerManager and BattleCoins are shared static state, so it is set up
 * before that first frame.
 */
#include "ShopFixture.h"
#include "engine/ui/ScrollRect.h"
#include "game/player/OwnershipManagers.h"
#include "game/shop/EquipSlots.h"
#include "game/shop/MoneyHooks.h"
#include "game/shop/ShopShowcase.h"

namespace qm::test {
namespace {

// Positions run from 0 (first card at the left edge) to 1 (end of the strip). The expected values
// fit a page of three cards: with nine cards six lie off screen, so one press moves 3/6 = 0.5,
// while with four cards the step overshoots and the clamp brings it to 1.
TEST(ShopPaging, ArrowStepsForFourNineAndThreeCards) {
    struct Case {
        float cards;
        std::vector<float> destinations;  // after each ScrollRight from 0
    };
    const Case cases[] = {
        {4, {1, 1}},
        {9, {0.5f, 1, 1}},
        {3, {0, 0}},  // everything fits: no paging at all
        {1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        float d = 0;
        for (float want : c.destinations) {
            // PageStep gives just the distance, so the limits are applied here. The position
            // carries over from one press to the next, which lets the last entries prove that a
            // press at the end stays at 1.
            d = std::clamp(d + ShopShowcase::PageStep(c.cards), 0.0f, 1.0f);
            EXPECT_FLOAT_EQ(d, want);
        }
    }
}

// The card index is the position times the number of cards beyond the three that fit. For seven
// cards, 0.6 * 4 = 2.4 rounds to 2, and 2 / 4 gives 0.5. The two exact halves pin the rounding:
// 2.5 goes down to 2 and 3.5 goes up to 4, where rounding halves up would turn the first into 3,
// or 0.75.
TEST(ShopPaging, DragEndSnapsToTheNearestCardHalvesToEven) {
    struct Case {
        float cards, position, destination;
    };
    const Case cases[] = {
        {7, 0.6f, 0.5f},                     // index 2.4 -> 2
        {7, 0.625f, 0.5f},                   // 2.5 -> 2
        {7, 0.875f, 1.0f},                   // 3.5 -> 4
        {7, 1.2f, 1.0f},                     // stretched past the end
        {9, 0.05f, 0.0f},  {3, 0.7f, 0.0f},  // nothing to snap to
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cards << " cards at " << c.position);
        EXPECT_FLOAT_EQ(ShopShowcase::SnapDestination(c.position, c.cards), c.destination);
    }
}

class ShowcaseTest : public ShopTest {
protected:
    // Builds viewport, content and arrows the way a scene would provide them, and returns the
    // strip before its Start has run. The caller has to run a frame before there are cards to look
    // at.
    ShopShowcase* MakeStrip() {
        GameObject* view = CreateUIObject("Viewport", canvas);
        // The width of 600 is what the card width is derived from: three cards to a page make 200
        // each.
        view->GetComponent<RectTransform>()->sizeDelta = {600, 300};
        auto* scroll = view->AddComponent<ScrollRect>();
        scroll->vertical = false;
        GameObject* content = CreateUIObject("Content", view);
        auto* crt = content->GetComponent<RectTransform>();
        // With both horizontal anchors at 0, sizeDelta.x is the content's actual width, and the
        // pivot on the left edge makes it grow to the right. Stretched anchors would add the
        // viewport's width to the 800 or 200 expected by the test.
        crt->anchorMin = {0, 0};
        crt->anchorMax = {0, 1};
        crt->pivot = {0, 0.5f};
        crt->sizeDelta = {0, 0};
        scroll->content = crt;
        auto* strip = content->AddComponent<ShopShowcase>();
        templates = CreateUIObject("Templates", canvas);
        strip->staffItemPrefab = MakeCard<ShopItemStaff>("StaffCard")->gameObject();
        strip->armorItemPrefab = MakeCard<ShopItemArmor>("ArmorCard")->gameObject();
        strip->staffItemPrefab->transform().SetParent(&templates->transform(), false);
        strip->armorItemPrefab->transform().SetParent(&templates->transform(), false);
        // Switching off the parent hides the template cards while their own active flags are left
        // alone.
        templates->SetActive(false);
        strip->leftArrow = CreateUIObject("Left", canvas);
        strip->rightArrow = CreateUIObject("Right", canvas);
        return strip;
    }
    GameObject* templates = nullptr;
};

TEST_F(ShowcaseTest, StripSizesItselfAndShowsArrowsOnlyWhenThereIsMoreThanAPage) {
    StartAll();
    ShopShowcase* strip = MakeStrip();
    engine.RunFrames(1);  // Start shows the staffs: four published ones
    EXPECT_EQ(strip->itemCount, 4);
    EXPECT_EQ(strip->_currentItems.size(), 4u);
    EXPECT_FLOAT_EQ(strip->_itemWidth, 200);
    EXPECT_FLOAT_EQ(strip->GetComponent<RectTransform>()->size().x, 800);
    EXPECT_TRUE(strip->rightArrow->activeSelf());
    strip->ScrollRight();
    // Four cards leave one off screen, so a single press already reaches the end.
    EXPECT_FLOAT_EQ(strip->_scrollDestination, 1);

    // Arm pieces: one of the two sets has none, so one card and no paging.
    Toggle* tab = CreateUIObject("Tab", canvas)->AddComponent<Toggle>();
    // ShowArms looks at the toggle's state, so it must be on beforehand. Setting it without
    // notification keeps the test's own call the one that switches the view.
    tab->SetIsOnWithoutNotify(true);
    strip->ShowArms(tab);
    EXPECT_EQ(strip->itemCount, 1);
    EXPECT_FLOAT_EQ(strip->GetComponent<RectTransform>()->size().x, 200);
    EXPECT_FALSE(strip->rightArrow->activeSelf());
    // The strip stood at 1 before the switch, so this shows that a new view starts from the
    // beginning.
    EXPECT_FLOAT_EQ(strip->_scrollDestination, 0);
    strip->ScrollRight();
    strip->ScrollLeft();
    EXPECT_FLOAT_EQ(strip->_scrollDestination, 0);
    engine.RunFrames(1);  // the old cards are gone at the end of the frame
    EXPECT_EQ(strip->transform().childCount(), 1u);
}

TEST_F(ShowcaseTest, TheShownTabOrAToggleTurnedOffDoesNothing) {
    StartAll();
    ShopShowcase* strip = MakeStrip();
    engine.RunFrames(1);
    Toggle* tab = CreateUIObject("Tab", canvas)->AddComponent<Toggle>();
    tab->SetIsOnWithoutNotify(true);
    strip->ShowHelmets(tab);
    // The card's address tells whether the strip was rebuilt. No frame runs between the two calls,
    // so the old card would still exist beside a new one and the two could not share an address.
    GameObject* first = strip->_currentItems.front().get();
    strip->ShowHelmets(tab);
    EXPECT_EQ(strip->_currentItems.front().get(), first) << "already shown";
    tab->SetIsOnWithoutNotify(false);
    // Legs differ from the view being shown, so the toggle's state is the one thing that can stop
    // this switch.
    strip->ShowLegs(tab);
    EXPECT_EQ(strip->currentView(), ShopShowcase::CurrentView::HELMETS) << "a toggle turned off";
}

TEST_F(ShopTest, SlotsFollowEquipAndUnequip) {
    StartAll();
    StaffsManager::GetStaffByID("ice")->isBought = true;
    GameObject* panel = CreateUIObject("Slots", canvas);
    auto* staffs = panel->AddComponent<StaffEquipSlotsController>();
    // Matches the scene that is running, or the empty name when there is none.
    staffs->menuScene = engine.activeScene() ? engine.activeScene()->name() : "";
    auto* balls = panel->AddComponent<ShopEquipBallSlotsController>();
    for (int i = 0; i < 3; ++i) {
        GameObject* s = CreateUIObject("Staff" + std::to_string(i), panel);
        auto* slot = s->AddComponent<StaffEquipSlot>();
        slot->ImageHolder = CreateUIObject("Image", s)->AddComponent<UIImage>();
        slot->ButtonDelete = UI::MakeButton(s, "Delete", "", {30, 30});
        staffs->Slots.emplace_back(slot);
        GameObject* b = CreateUIObject("Ball" + std::to_string(i), panel);
        auto* bslot = b->AddComponent<ShopEquipBallSlot>();
        bslot->Icon = CreateUIObject("Icon", b)->AddComponent<UIImage>();
        bslot->ButtonDelete = UI::MakeButton(b, "Delete", "", {30, 30});
        balls->Icons.emplace_back(bslot);
    }
    // Lists the visible staff slots in order, each ID followed by a space. A staff slot without a
    // staff is hidden as a whole.
    auto shownStaffs = [&] {
        std::string out;
        for (auto& s : staffs->Slots)
            if (s->gameObject()->activeSelf()) out += s->StaffID + " ";
        return out;
    };
    // For balls the icon's object is checked, not the slot's, because an empty ball slot hides its
    // icon.
    auto shownBalls = [&] {
        std::string out;
        for (auto& s : balls->Icons)
            if (s->Icon->gameObject()->activeSelf()) out += s->BallID + " ";
        return out;
    };
    engine.RunFrames(1);
    EXPECT_EQ(shownStaffs(), "oak ");
    EXPECT_EQ(shownBalls(), "frbl ");

    // No frame runs before the checks, so the slots must refresh while the event is being sent.
    EventManager::SendEvent(Events::StaffEquipped, std::string("ice"));
    EventManager::SendEvent(Events::BallEquipped, std::string("icbl"));
    EXPECT_EQ(shownStaffs(), "oak ice ");
    EXPECT_EQ(shownBalls(), "frbl icbl ");

    // Slot 0 is pressed again further down, which counts on the remaining staff having moved up
    // into it.
    staffs->Slots[0]->ButtonDelete->Press();  // remove oak from the slots
    balls->Icons[0]->ButtonDelete->Press();
    EXPECT_EQ(shownStaffs(), "ice ");
    EXPECT_EQ(PlayerManager::Items.StaffID, "ice");
    EXPECT_EQ(shownBalls(), "icbl ");

    // The last staff cannot go: the player manager puts the first catalogue staff back.
    staffs->Slots[0]->ButtonDelete->Press();
    EXPECT_EQ(shownStaffs(), "oak ");
}

TEST_F(ShopTest, SkillChooserPutsTheSkillIntoThePickedSlot) {
    StartAll();
    GameObject* root = CreateUIObject("Chooser", canvas);
    auto* helper = root->AddComponent<ShopEquipSkillHelper>();
    helper->Holder = CreateUIObject("Holder", root);
    Button* slots[4];
    for (int i = 0; i < 4; ++i)
        slots[i] = UI::MakeButton(helper->Holder.get(), "Slot" + std::to_string(i), "", {50, 50});
    helper->ButtonSlot0 = slots[0];
    helper->ButtonSlot1 = slots[1];
    helper->ButtonSlot2 = slots[2];
    helper->ButtonSlot3 = slots[3];
    engine.RunFrames(1);
    EXPECT_FALSE(helper->Holder->activeSelf());

    // Recording starts after StartAll, so the managers' handlers are already registered ahead of
    // the recorder.
    Record({Events::EquipSkillToSlot, Events::RefreshSkills});
    auto* card = MakeCard<ShopItemSkill>();
    card->SkillID = "time";
    card->Init();
    card->Equip();
    EXPECT_TRUE(helper->Holder->activeSelf()) << "equipping a skill opens the chooser";
    // The button's index ends up in the event after the "&" and as the position in SkillsEquipped,
    // here 2 for both.
    slots[2]->Press();
    // The player manager's announcement comes first: it heard the event before the recorder.
    EXPECT_EQ(sent, (std::vector<std::string>{"RefreshSkills", "EquipSkillToSlot:time&2"}));
    EXPECT_EQ(PlayerManager::Items.SkillsEquipped()[2], "time");
    EXPECT_FALSE(helper->Holder->activeSelf());
}

TEST_F(ShopTest, BattleBallSelectorDecidesOnceAtTheStart) {
    struct Case {
        std::vector<std::string> balls;
        const char* current;
        bool visible;
    };
    const Case cases[] = {
        {{}, "frbl", false},  // the fallback is accepted while nothing is equipped
        {{"icbl"}, "icbl", false},
        {{"ltbl", "icbl"}, "ltbl", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // Each case needs fresh player data, and it must be filled in before the frame below,
        // because the selector makes its choice when it starts.
        Restart();
        PlayerManager::Items.BallsList = c.balls;
        // Of the three lists just the last contains ltbl. With icbl alone the staff's own ball is
        // not equipped, so icbl becomes current.
        PlayerManager::Items.StaffID = "storm";  // its own ball is ltbl
        GameObject* sel = CreateUIObject("Selector", canvas);
        auto* game = sel->AddComponent<EquipSlotsGame>();
        for (int i = 0; i < 3; ++i) {
            GameObject* icon = CreateUIObject("Icon" + std::to_string(i), sel);
            auto* gi = icon->AddComponent<GameEquipmentIcon>();
            gi->Icon = icon->AddComponent<UIImage>();
            game->Icons.emplace_back(gi);
        }
        engine.RunFrames(1);
        EXPECT_EQ(PlayerManager::Items.CurrentBallID(), c.current);
        EXPECT_EQ(sel->activeSelf(), c.visible);
        if (c.visible) {
            EXPECT_FLOAT_EQ(game->Icons[0]->transform().localScale.x, 1.2f) << "the current ball stands out";
            // Two balls are equipped for three icons, so the last icon has nothing to show.
            EXPECT_FALSE(game->Icons[2]->gameObject()->activeSelf());
        }
        Destroy(sel);
    }
}

TEST_F(ShopTest, MoneyLabelsShowCoinsAndTheBattleCoinsThatWillBeCredited) {
    StartAll(120);
    GameObject* a = CreateUIObject("Money", canvas);
    UI::MakeLabel(a, "Text", "", 20, {80, 30});
    a->AddComponent<PlayerMoneyIcon>();
    int credited = 7;
    std::function<void()> notify;
    // The hooks stand in for the battle's coin counter. They are set before MoneyCounter is added,
    // so that it finds them when it subscribes.
    BattleCoins::CreditedFn = [&] { return credited; };
    BattleCoins::SubscribeFn = [&](std::function<void()> fn) {
        notify = std::move(fn);
        return 1;
    };
    // There is a single subscriber, so the token can be ignored. Emptying `notify` makes the
    // unsubscription visible to the test.
    BattleCoins::UnsubscribeFn = [&](int) { notify = nullptr; };
    GameObject* b = CreateUIObject("BattleMoney", canvas);
    UI::MakeLabel(b, "Text", "", 20, {80, 30});
    b->AddComponent<MoneyCounter>();
    engine.RunFrames(1);
    auto text = [](GameObject* g) { return g->GetComponentInChildren<Text>()->text; };
    EXPECT_EQ(text(a), "120");
    EXPECT_EQ(text(b), "7");
    PlayerManager::Items.SetMoney(95);
    credited = 10;  // e.g. a video reward replaced the battle's coins
    // Calling an empty std::function throws, so the test stops here if the counter never
    // subscribed.
    ASSERT_TRUE(notify);
    notify();
    EXPECT_EQ(text(a), "95");
    EXPECT_EQ(text(b), "10");
    b->SetActive(false);
    EXPECT_FALSE(notify) << "unsubscribed when inactive";
    // The hooks are static but capture this test's locals by reference, so they must not outlive
    // it. They are cleared after the counter was switched off, because that step still needs
    // UnsubscribeFn.
    BattleCoins::CreditedFn = nullptr;
    BattleCoins::SubscribeFn = nullptr;
    BattleCoins::UnsubscribeFn = nullptr;
}

}  // namespace
}  // namespace qm::test
