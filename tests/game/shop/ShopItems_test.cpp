/*
 * Drives shop cards through showing, buying, upgrading, unequipping, the info panel and the video
 * offer, and checks the player's money, the ownership data, the events sent and the parts a card
 * shows. A test first starts the managers with StartAll or Restart, then makes a card, sets its
 * item and calls Init, which draws the card from the current state. Events named in Record collect
 * in sent in the order they are heard. The managers and the time of the last refused purchase are
 * static, so tables whose rows change money or ownership call Restart for each row.
 */
#include <cmath>

#include "ShopFixture.h"
#include "engine/render/Renderer.h"
#include "game/player/ArmorSetPrefab.h"
#include "game/player/OwnershipManagers.h"

namespace qm::test {
namespace {

using DLC = Data_LoaderController;

// Ownership and equipment are written straight into the managers before Init, so the card's look
// comes from Init reading them and not from an event.
TEST_F(ShopTest, CardStateFollowsOwnershipAndEquipment) {
    StartAll();
    struct Case {
        const char* name;
        bool owned;
        bool equipped;
        const char* shown;
    };
    const Case cases[] = {
        {"for sale", false, false, "regular buy price"},
        {"owned", true, false, "bought equip"},
        {"owned and equipped", true, true, "equipped unequip label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StaffsManager::GetStaffByID("ice")->isBought = c.owned;
        // Owning and wearing are separate facts: isBought alone gives the "owned" row, and the
        // staff must also be in the player's list to show as equipped.
        if (c.equipped) PlayerManager::Items._staffsList = {"oak", "ice"};
        auto* card = MakeCard<ShopItemStaff>();
        card->StaffID = "ice";
        card->Init();
        EXPECT_EQ(Shown(*card), c.shown);
        // The card goes away in the frame that the next row's Restart runs, so no old card is left
        // to react to the new row's events.
        Destroy(card->gameObject());
    }
}

TEST_F(ShopTest, StripCardsKeepTheirButtonsForThePanelCopy) {
    StartAll();
    auto* card = MakeCard<ShopItemStaff>();
    card->StaffID = "ice";
    card->Init();
    // A card in the strip hides its buttons by scaling them to zero, not by switching them off.
    // Shown looks at the active flag, so it still lists "buy" for such a card.
    EXPECT_EQ(card->BuyButton->transform().localScale.x, 0);
    // Marks the card as the copy in the info panel, where the buttons have to be usable. The
    // second Init then brings them back to full size.
    card->isClone = true;
    card->Init();
    EXPECT_EQ(card->BuyButton->transform().localScale.x, 1);
    // Init again does not double the handlers: one click is one purchase attempt.
    Record({Events::StaffBought});
    PlayerManager::Items.SetMoney(100);
    card->BuyButton->Press();
    EXPECT_EQ(sent.size(), 1u);
    // One purchase at 10 coins leaves 90 of the 100.
    EXPECT_EQ(PlayerManager::Items.Money(), 90);
}

TEST_F(ShopTest, BuyingTakesThePriceSendsTheEventsAndRedrawsEquipped) {
    StartAll(10);  // exactly the staff's price
    auto* card = MakeCard<ShopItemStaff>();
    card->StaffID = "ice";
    card->Init();
    // Recording starts after Init, so the list below holds only what Buy sets off.
    Record({Events::StaffBought, Events::StaffEquipped, Events::PlayerStaffsChanged});
    card->Buy();
    EXPECT_EQ(PlayerManager::Items.Money(), 0);
    // The player manager hears "StaffEquipped" before the recorder does, so its announcement
    // is recorded first.
    EXPECT_EQ(sent,
              (std::vector<std::string>{"StaffBought:ice", "PlayerStaffsChanged", "StaffEquipped:ice"}));
    EXPECT_TRUE(StaffsManager::GetStaffByID("ice")->isBought);
    // Buying also puts the staff on, and the card redraws itself without another call to Init.
    EXPECT_EQ(Shown(*card), "equipped unequip label");
}

TEST_F(ShopTest, PurchasePriceRules) {
    // Each row: the card, the money, what it must cost (0 = refused).
    struct Case {
        const char* name;
        // Builds the row's card only after Restart has run. The fixture is passed in because the
        // lambdas in the table capture nothing.
        std::function<ShopItem*(ShopTest&)> make;
        int money;
        int paid;
        const char* event;
    };
    auto skill = [](ShopTest& t) {
        auto* c = t.MakeCard<ShopItemSkill>();
        c->SkillID = "heal";
        return c;
    };
    // Set up once for the whole table, since Restart empties sent but leaves the recorder in
    // place. The equip events are left out on purpose of the list, so a successful purchase shows
    // up as exactly one entry.
    Record({Events::StaffBought, Events::BuySkill, Events::HelmetBought, Events::ArmorPartBought});
    // Staff and skill are each tried at the exact price and one coin below it: 10 coins buy the
    // staff and 9 do not, 50 buy the skill and 49 do not. The prices of the skill, the helmet and
    // the arms are those the fixture sets.
    const Case cases[] = {
        {"staff with money equal to the price",
         [](ShopTest& t) {
             auto* c = t.MakeCard<ShopItemStaff>();
             c->StaffID = "ice";
             return c;
         },
         10, 10, "StaffBought:ice"},
        {"staff one coin short",
         [](ShopTest& t) {
             auto* c = t.MakeCard<ShopItemStaff>();
             c->StaffID = "ice";
             return c;
         },
         9, 0, nullptr},
        {"skill pays its first level", skill, 50, 50, "BuySkill:heal"},
        {"skill one coin short", skill, 49, 0, nullptr},
        {"helmet",
         [](ShopTest& t) {
             auto* c = t.MakeCard<ShopItemArmor>();
             c->ID = "wizard";
             c->armorType = ArmorSetType::HEAD;
             return c;
         },
         30, 30, "HelmetBought:wizard"},
        {"arm pieces send the set and the digit 2",
         [](ShopTest& t) {
             auto* c = t.MakeCard<ShopItemArmor>();
             c->ID = "leather";
             c->armorType = ArmorSetType::ARMS;
             return c;
         },
         25, 25, "ArmorPartBought:leather&2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(c.money);
        ShopItem* card = c.make(*this);
        card->Init();
        card->Buy();
        // A refused purchase has paid = 0, so the money must be untouched and, as checked next, no
        // purchase event may be sent.
        EXPECT_EQ(PlayerManager::Items.Money(), c.money - c.paid);
        if (c.event)
            EXPECT_EQ(sent, std::vector<std::string>{c.event});
        else
            EXPECT_TRUE(sent.empty());
        Destroy(card->gameObject());
    }
}

// The payments are 50 to buy, 50 for level 1 and 80 for level 2, so 1000 ends as 820. The third
// level's price of 120 is never charged, because each upgrade costs the price of the level being
// left.
TEST_F(ShopTest, SkillUpgradesCostTheCurrentLevelAndStopAtTheLast) {
    StartAll(1000);
    auto* card = MakeCard<ShopItemSkill>();
    card->SkillID = "heal";
    card->Init();
    card->Buy();  // level 0 for 50
    EXPECT_EQ(PlayerManager::Items.Money(), 950);
    // Init again after the purchase, so that the card's Info offers the upgrade of a skill that is
    // now owned.
    card->Init();
    // Stops the test if there is no action, since calling an empty std::function throws.
    ASSERT_TRUE(card->Info->UpgradeButtonAction);
    EXPECT_FLOAT_EQ(card->Info->UpgradePrice, 50);
    EXPECT_NE(card->Name.find("I"), std::string::npos);

    card->Info->UpgradeButtonAction();  // to level 1, paying level 0's price again
    EXPECT_EQ(PlayerManager::Items.Money(), 900);
    EXPECT_EQ(SkillsManager::GetSkillByID("heal")->Level, 1);
    EXPECT_NE(card->Name.find("II"), std::string::npos) << "renamed with the new level";
    EXPECT_FLOAT_EQ(card->Info->UpgradePrice, 80.7f);

    card->Info->UpgradeButtonAction();  // to level 2 for level 1's price, truncated
    // The price of 80.7 is cut to 80, which gives 900 - 80 = 820. Rounding it to 81 would leave
    // 819.
    EXPECT_EQ(PlayerManager::Items.Money(), 820);
    // The new level must also be in the saved data under the skill's key, not only in the skill
    // object.
    EXPECT_EQ(DLC::GetInt(SkillsManager::LevelKey("heal")), 2);
    EXPECT_FALSE(card->Info->UpgradeButtonAction) << "no upgrade past the last level";
}

TEST_F(ShopTest, UpgradeWithTooLittleMoneyDoesNothingAtAll) {
    // The purchase takes 50 of the 60 coins, and the 10 left are too few for the upgrade at 50.
    StartAll(60);
    auto* card = MakeCard<ShopItemSkill>();
    card->SkillID = "heal";
    card->Init();
    card->Buy();
    card->Init();
    Record({Events::UpgradeSkill, Events::OpenCoinsShop});
    // Tried twice with no time between, as two refused purchases in such quick succession would
    // open the coins page.
    card->Upgrade();
    card->Upgrade();
    EXPECT_EQ(PlayerManager::Items.Money(), 10);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(ShopItem::isNoMoney()) << "an upgrade never arms the coins-page prompt";
}

TEST_F(ShopTest, SecondFailedPurchaseWithinThreeSecondsOpensTheCoinsPage) {
    struct Case {
        double gap;
        bool opens;
    };
    Record({Events::OpenCoinsShop});
    // Two seconds lie inside the three-second limit and four lie outside it. Restart sets the
    // remembered time back, so the second row does not see the first row's failure.
    for (Case c : {Case{2, true}, Case{4, false}}) {
        SCOPED_TRACE(c.gap);
        Restart(0);
        auto* first = MakeCard<ShopItemStaff>();
        first->StaffID = "ice";
        first->Init();
        first->Buy();
        // A tab switch destroys the card that failed; the prompt must not stick to it.
        Destroy(first->gameObject());
        engine.RunSeconds(c.gap);
        // A new card for another staff. The time of the failure is static in ShopItem, so it
        // counts across cards and items.
        auto* second = MakeCard<ShopItemStaff>();
        second->StaffID = "storm";
        second->Init();
        second->Buy();
        EXPECT_EQ(sent.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(ShopItem::isNoMoney(), !c.opens)
            << "a prompt that fired is disarmed, one that did not is re-armed";
        Destroy(second->gameObject());
    }
}

// Helmet and armour have no unequip event of their own here: taking them off is sent as equipping
// "none", with armour adding the digit of the piece, 2 for arms. Skills and staffs send an unequip
// event with their own name.
TEST_F(ShopTest, UnequipEventsByKind) {
    StartAll();
    Record({Events::EquipHelmet, Events::EquipArmor, Events::UnequipSkillByID, Events::StaffUnequipped});
    auto* helmet = MakeCard<ShopItemArmor>("Helmet");
    helmet->ID = "wizard";
    helmet->armorType = ArmorSetType::HEAD;
    helmet->Init();
    helmet->Unequip();
    auto* arms = MakeCard<ShopItemArmor>("Arms");
    arms->ID = "leather";
    arms->armorType = ArmorSetType::ARMS;
    arms->Init();
    arms->Unequip();
    auto* skill = MakeCard<ShopItemSkill>("Skill");
    skill->SkillID = "time";
    skill->Init();
    skill->Unequip();
    auto* staff = MakeCard<ShopItemStaff>("Staff");
    staff->StaffID = "oak";
    staff->Init();
    staff->Unequip();
    EXPECT_EQ(sent, (std::vector<std::string>{"EquipHelmet:none", "EquipArmor:none&2",
                                              "UnequipSkillByID:time", "StaffUnequipped:oak"}));
}

TEST_F(ShopTest, EquippedBallShowsTheEquippedState) {
    StartAll();
    // Only ownership is set here. After StartAll the ball already sits in one of the player's
    // slots, which is why the card comes out equipped.
    ProjectilesManager::GetMagicBallByID("frbl")->isBought = true;
    auto* card = MakeCard<ShopItemBall>();
    card->BallID = "frbl";
    card->Init();
    EXPECT_EQ(Shown(*card), "equipped unequip label");
    auto* other = MakeCard<ShopItemBall>("Other");
    other->BallID = "icbl";
    other->Init();
    EXPECT_EQ(Shown(*other), "regular buy price");
    // The card has to follow this event by itself, as Init is not called again. It stays bought
    // and loses only the equipped state.
    EventManager::SendEvent(Events::BallUnequipped, std::string("frbl"));
    EXPECT_EQ(Shown(*card), "bought equip") << "a ball taken out of its slot is no longer shown equipped";
}

TEST_F(ShopTest, InfoPanelShowsTheCardAfterAWaitForItsName) {
    StartAll(100);
    GameObject* panel = CreateUIObject("Info", canvas);
    auto* info = panel->AddComponent<ShopItemInfoController>();
    info->TextName = UI::MakeLabel(panel, "Name", "", 20, {100, 30});
    info->TextDescription = UI::MakeLabel(panel, "Desc", "", 20, {100, 30});
    info->ItemImageHolder = CreateUIObject("Holder", panel);
    info->UpgradeButton = UI::MakeButton(panel, "Upgrade", "", {100, 40});
    info->PriceHolder = CreateUIObject("Price", panel);
    UI::MakeLabel(info->PriceHolder.get(), "Text", "", 20, {80, 30});
    // Gives the panel a frame to start before a card asks to be shown.
    engine.RunFrames(1);

    auto* card = MakeCard<ShopItemSkill>();
    card->SkillID = "heal";
    // The skill is owned from the start, so the panel has an upgrade to offer and a price to show.
    SkillsManager::GetSkillByID("heal")->isBought = true;
    card->Init();
    card->Name.clear();  // as if its name were still being looked up
    card->Description = "heals";
    card->ShowInfo();
    engine.RunFrames(3);
    // The panel opens at once and only its text waits. Three frames are far less than the wait of
    // about a second, so the description is still empty.
    EXPECT_EQ(panel->transform().localScale.x, 1);
    EXPECT_EQ(info->TextDescription->text, "") << "still waiting for the name";
    engine.RunSeconds(1.2);
    EXPECT_EQ(info->TextDescription->text, "heals") << "after about a second it shows what it has";
    // The panel shows a live copy of the card in its holder, and there must be just one, even
    // though the panel waited before filling in.
    ASSERT_EQ(info->ItemImageHolder->transform().childCount(), 1u);
    auto* copy = info->ItemImageHolder->transform().GetChild(0).gameObject()->GetComponent<ShopItemSkill>();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isClone);
    EXPECT_EQ(copy->Info->controller(), card) << "the copy acts for the described card";
    EXPECT_EQ(copy->BuyButton->transform().localScale.x, 1);
    EXPECT_TRUE(info->UpgradeButton->gameObject()->activeSelf());
    // The upgrade from level 0 costs level 0's price, which the fixture sets to 50.
    EXPECT_EQ(info->PriceText->text, "50");

    EventManager::SendEvent(Events::HideItemInfo);
    // Hiding scales the panel to zero and leaves its object in place.
    EXPECT_EQ(panel->transform().localScale.x, 0);
}

TEST_F(ShopTest, BuyingThroughThePanelRebuildsItWithTheNewState) {
    StartAll(100);
    GameObject* panel = CreateUIObject("Info", canvas);
    // Kept inactive while its fields are filled in, so the component already has its holder,
    // button and price label when the panel is switched on.
    panel->SetActive(false);
    auto* info = panel->AddComponent<ShopItemInfoController>();
    info->ItemImageHolder = CreateUIObject("Holder", panel);
    info->UpgradeButton = UI::MakeButton(panel, "Upgrade", "", {100, 40});
    info->PriceHolder = CreateUIObject("Price", panel);
    UI::MakeLabel(info->PriceHolder.get(), "Text", "", 20, {80, 30});
    panel->SetActive(true);
    auto* card = MakeCard<ShopItemSkill>();
    card->SkillID = "heal";
    card->Init();
    card->ShowInfo();
    engine.RunFrames(3);
    EXPECT_FALSE(info->UpgradeButton->gameObject()->activeSelf()) << "nothing to upgrade before buying";
    // Looks the copy up anew on each call, because a purchase rebuilds the panel and an earlier
    // pointer would be stale. It takes the last child, as the newest copy is added at the end.
    auto copyOf = [&] {
        return info->ItemImageHolder->transform()
            .GetChild(info->ItemImageHolder->transform().childCount() - 1)
            .gameObject()
            ->GetComponent<ShopItemSkill>();
    };
    // The button pressed is the copy's, yet the purchase has to reach the skill and the player's
    // money: 100 - 50 = 50.
    copyOf()->BuyButton->Press();
    // The rebuilt copy and the upgrade button are looked at only after these frames, which give
    // the panel time to rebuild.
    engine.RunFrames(3);
    EXPECT_EQ(PlayerManager::Items.Money(), 50);
    EXPECT_TRUE(info->UpgradeButton->gameObject()->activeSelf()) << "the rebuilt panel offers the upgrade";
    EXPECT_EQ(info->PriceText->text, "50");
    EXPECT_TRUE(copyOf()->EquipButton->gameObject()->activeSelf()) << "the new copy shows the bought state";
    // The upgrade takes the remaining 50 coins, exactly level 0's price, and raises the skill to
    // level 1.
    info->UpgradeButton->Press();
    EXPECT_EQ(PlayerManager::Items.Money(), 0);
    EXPECT_EQ(SkillsManager::GetSkillByID("heal")->Level, 1);
}

}  // namespace
}  // namespace qm::test

#include "game/platform/Interstitial.h"

namespace qm::test {
namespace {

/// A video that is watched to the end the moment it starts, or closed early.
struct InstantVideo : IRewardedVideo {
    bool loaded = true;
    bool watch = true;
    bool IsLoaded() const override { return loaded; }
    // Sends all its reports before it returns, so whoever waits for the reward must be listening
    // before calling Show. With watch off, the video starts and closes without a reward.
    bool Show() override {
        Interstitial::ReportStarted();
        if (watch) Interstitial::ReportRewarded();
        Interstitial::ReportClosed();
        return true;
    }
};

TEST_F(ShopTest, WatchOfferGrantsTheCoinsItsLabelSays) {
    struct Case {
        const char* name;
        bool loaded, watch;
        int money;
    };
    const Case cases[] = {
        {"watched to the end, even when the reward is reported at once", true, true, 100},
        {"closed early", true, false, 0},
        {"no video loaded: no button", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart(0);
        // Clears what the previous row left in the static video state before this row's provider
        // is set.
        Interstitial::ResetStatics();
        InstantVideo video;
        video.loaded = c.loaded;
        video.watch = c.watch;
        Interstitial::SetProvider(&video);
        auto* card = MakeCard<ShopItemCoins>();
        card->ItemName = UI::MakeLabel(card->gameObject(), "Name", "", 20, {80, 30});
        card->Init();
        EXPECT_EQ(card->ItemName->text, std::to_string(ShopItemCoins::kVideoReward));
        // Without a loaded video the offer has no button. That row therefore presses nothing and
        // its money stays at 0, although watch is true.
        EXPECT_EQ(card->BuyButton->gameObject()->activeSelf(), c.loaded);
        if (c.loaded) card->BuyButton->Press();
        EXPECT_EQ(PlayerManager::Items.Money(), c.money);
        // Holds for all three rows: a press uses the offer up whether or not the reward came, and
        // without a video the button was not there to begin with.
        EXPECT_FALSE(card->BuyButton->gameObject()->activeSelf()) << "hidden until the page shows it again";
        Destroy(card->gameObject());
        // The provider is a local of this row, so the static pointer to it has to be dropped
        // before the row ends.
        Interstitial::ResetStatics();
    }
}

// The card of an armour piece shows the piece's own art: the last picture of the piece in its set
// template that is not a marked bare figure part.
TEST_F(ShopTest, AnArmourCardShowsThePiecesArtNotTheBareFigure) {
    StartAll();
    auto tmpl = MakeTemplate("Set");
    auto* holder = tmpl->AddComponent<ArmorSetPrefab>();
    // Builds one place as a set template has it: a marked object with the bare limb's sprite and,
    // if art is given, an unmarked child with the armour's sprite. The marker is what tells the
    // bare part from the art.
    auto place = [](GameObject* piece, ArmorPartType type, const char* bare, const char* art) {
        GameObject* m = piece->CreateChild("Place");
        m->AddComponent<ArmorPartMarker>()->Type = type;
        m->AddComponent<SpriteRenderer>()->SetSprite(bare);
        if (art) m->CreateChild("Art")->AddComponent<SpriteRenderer>()->SetSprite(art);
    };
    GameObject* arms = tmpl->CreateChild("Arms");
    // The pictures under Arms run bare upper, upper art, bare lower, lower art, then the bare left
    // upper arm. Seen from the end, the bare one is passed over and the lower arm's art is the
    // first match.
    place(arms, ArmorPartType::R_ARM_TOP, "figures/mage/upper_arm", "items/armor/armor_iron_upper_arm");
    place(arms, ArmorPartType::R_ARM_BOTTOM, "figures/mage/lower_arm", "items/armor/armor_iron_lower_arm");
    // Only bare parts after the art: the walk from the end passes them.
    place(arms, ArmorPartType::L_ARM_TOP, "figures/mage/upper_arm", nullptr);
    holder->Arms = arms;
    GameObject* body = tmpl->CreateChild("Body");
    place(body, ArmorPartType::BODY, "figures/mage/torso", nullptr);  // one picture: the card keeps its own
    holder->Body = body;
    ArmorManager::GetSetByID("leather")->Prefab = tmpl.get();

    struct Case {
        const char* name;
        ArmorSetType type;
        const char* picture;
    };
    const Case cases[] = {
        {"the last armour art of the arms", ArmorSetType::ARMS, "items/armor/armor_iron_lower_arm"},
        {"a piece with fewer than two pictures", ArmorSetType::BODY, "ui/slot_empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* card = MakeCard<ShopItemArmor>();
        // Gives the card a known picture of its own, so the body row can show that Init left it
        // alone.
        card->ItemImage->SetSprite("ui/slot_empty");
        card->ID = "leather";
        card->armorType = c.type;
        card->Init();
        EXPECT_EQ(card->ItemImage->sprite().name(), c.picture);
        Destroy(card->gameObject());
    }
    // The set in the manager outlives tmpl, which is destroyed when the test ends, so the link to
    // it is cleared first.
    ArmorManager::GetSetByID("leather")->Prefab = nullptr;
}

}  // namespace
}  // namespace qm::test
