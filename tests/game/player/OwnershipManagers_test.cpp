/*
 * Checks that ownership of staffs, balls, skills and armour is restored from the store at
 * start-up, and that purchase events update both the run-time items and the store. Where a test
 * needs store keys, catalogue edits or hooks, it sets them up before StartOwnership, because the
 * managers take them in during Init. Tests then send events through the bus or look items up
 * through the managers' static getters. Several compare the store's whole contents, so a renamed
 * key, an extra entry or a changed write order fails here.
 */
#include "game/player/OwnershipManagers.h"

#include "PlayerFixture.h"
#include "game/core/GameEvents.h"

namespace qm::test {
namespace {

using DLC = Data_LoaderController;

TEST_F(PlayerDataTest, StartUpMarksWhatTheStoreSaysWasBought) {
    DLC::SetInt("Staff_ice_Bought", 0);  // presence counts, not the value
    DLC::SetInt("Ball_PoisonBall_Bought", 1);
    DLC::SetInt("Skill_time", 2);
    DLC::SetInt("Helmet_iron_Bought", 1);
    DLC::SetInt("Armor_leather_2_Bought", 1);
    catalogue.Skills.SkillsList[0].Level = 1;  // "heal" authored at level 1, never bought
    StartOwnership();

    EXPECT_TRUE(StaffsManager::GetStaffByID("ice")->isBought);
    EXPECT_FALSE(StaffsManager::GetStaffByID("oak")->isBought);
    EXPECT_TRUE(ProjectilesManager::GetMagicBallByID("PoisonBall")->isBought);
    EXPECT_FALSE(ProjectilesManager::GetMagicBallByID("frbl")->isBought);
    // A Skill_ key does two jobs: its presence marks the skill bought and its value is the level,
    // so a stored 2 gives a bought skill at level 2. Heal has no key, so it keeps its authored
    // level 1 and stays unbought; a level above 0 is therefore no proof of purchase.
    SkillInfo* time = SkillsManager::GetSkillByID("time");
    EXPECT_TRUE(time->isBought);
    EXPECT_EQ(time->Level, 2);
    SkillInfo* heal = SkillsManager::GetSkillByID("heal");
    EXPECT_FALSE(heal->isBought);
    EXPECT_EQ(heal->Level, 1);
    EXPECT_TRUE(ArmorManager::GetHelmetByID("iron")->isBought);
    ArmorSet* leather = ArmorManager::GetSetByID("leather");
    // Each armour piece has its own key, so Armor_leather_2_Bought marks the arms and leaves the
    // body and legs of the same set unbought.
    EXPECT_TRUE(leather->isArmsBought);
    EXPECT_FALSE(leather->isBodyBought);
    EXPECT_FALSE(leather->isLegsBought);
}

TEST_F(PlayerDataTest, RunTimeCopiesLeaveTheAuthoredCatalogueAlone) {
    StartOwnership();
    EventManager::SendEvent(Events::StaffBought, "ice");
    EventManager::SendEvent(Events::BuySkill, "heal");
    EventManager::SendEvent(Events::UpgradeSkill, "heal");
    EXPECT_TRUE(StaffsManager::GetStaffByID("ice")->isBought);
    // Index 2 is "ice", after "hidden" and "oak". The fixture hands this catalogue to the managers
    // by pointer, so a purchase written through that pointer would show up here.
    EXPECT_FALSE(catalogue.Staffs.StaffsList[2].isBought);
    // Buying leaves the level at 0 and the single upgrade raises it to 1, while the authored entry
    // stays at 0.
    EXPECT_EQ(SkillsManager::GetSkillByID("heal")->Level, 1);
    EXPECT_EQ(catalogue.Skills.SkillsList[0].Level, 0);
}

// Stored skill levels at the ends of the range: an upgrade never wraps to a negative
// level, and a negative stored level reads as the first.
TEST_F(PlayerDataTest, SkillLevelsStayInsideTheStorableRange) {
    DLC::SetInt("Skill_heal", INT32_MAX);
    DLC::SetInt("Skill_time", -3);
    StartOwnership();
    EXPECT_EQ(SkillsManager::GetSkillByID("time")->Level, 0);
    // One more than INT32_MAX does not fit in an int32_t, so the upgrade must leave the level, and
    // the stored copy of it, where they are.
    EventManager::SendEvent(Events::UpgradeSkill, "heal");
    EXPECT_EQ(SkillsManager::GetSkillByID("heal")->Level, INT32_MAX);
    EXPECT_EQ(DLC::GetInt("Skill_heal"), INT32_MAX);
    // The small catalogue authors three levels per skill, so this level lies far past the end of
    // the list and GetParams has to settle on an existing entry.
    EXPECT_EQ(SkillsManager::GetSkillByID("heal")->GetParams().ID, "heal") << "the last level is used";
}

TEST_F(PlayerDataTest, LookUps) {
    StartOwnership();
    // An unpublished staff is not on sale but can still be found.
    auto published = StaffsManager::GetAllStaffs();
    // Five staffs are authored and one is unpublished, which leaves four. "oak" leads because
    // "hidden", the first in the list, is skipped.
    ASSERT_EQ(published.size(), 4u);
    EXPECT_EQ(published.front()->ID, "oak");
    EXPECT_NE(StaffsManager::GetStaffByID("hidden"), nullptr);
    EXPECT_EQ(StaffsManager::GetStaffByID("nope"), nullptr);
    EXPECT_EQ(ProjectilesManager::GetMagicBallByID("nope"), nullptr);
    EXPECT_EQ(SkillsManager::GetSkillByID("nope"), nullptr);
    EXPECT_EQ(ArmorManager::GetSetByID("nope"), nullptr);
    // "none" is what a worn-armour slot holds when it is empty, so it must find no helmet rather
    // than a real one.
    EXPECT_EQ(ArmorManager::GetHelmetByID("none"), nullptr);
    EXPECT_EQ(ProjectilesManager::GetArrow()->ID, "arrow");
    EXPECT_EQ(ProjectilesManager::GetSpear()->ID, "spear");
    EXPECT_EQ(ProjectilesManager::instance.get(), projectiles);

    StaffItem* ice = StaffsManager::GetStaffByID("ice");
    ProjectileItem* ball = ice->Ball();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->ID, "icbl");
    // Comparing addresses, not IDs, shows that the staff refers to the manager's own ball and not
    // to a copy, so ownership changes are seen through both. The repeated call has to give the
    // same pointer.
    EXPECT_EQ(ball, ProjectilesManager::GetMagicBallByID("icbl")) << "points into the run-time ball list";
    EXPECT_EQ(ice->Ball(), ball);

    std::set<std::string> seen;
    // With four balls drawn evenly, the chance that 200 draws miss a given one is 0.75 to the
    // power 200, which is small enough to ignore. A ball that can't be drawn, such as the last in
    // the list, would leave the set one short.
    for (int i = 0; i < 200; ++i) seen.insert(ProjectilesManager::GetRandomMagicBall()->ID);
    EXPECT_EQ(seen.size(), catalogue.Balls.FireballsList.size());
}

TEST_F(PlayerDataTest, StaffImageIsTheRowSpriteUntilATemplateShowsOne) {
    // Index 1 is "oak". The sprite has to be set before StartOwnership, since later catalogue
    // edits don't reach the run-time copies.
    catalogue.Staffs.StaffsList[1].Sprite = "items/staffs/staff_oak";
    StartOwnership();
    StaffItem* oak = StaffsManager::GetStaffByID("oak");
    EXPECT_EQ(oak->Image(), "items/staffs/staff_oak");
    EXPECT_EQ(StaffsManager::GetStaffByID("ice")->Image(), "");
}

TEST_F(PlayerDataTest, DuplicateStaffIDIsReportedAndTheFirstIsUsed) {
    // Appends a second "ice" at index 5. The standard library allows push_back of an element of
    // the same vector, even when the vector has to grow.
    catalogue.Staffs.StaffsList.push_back(catalogue.Staffs.StaffsList[2]);
    StartOwnership();
    // The address tells the twins apart, which the ID can't: the lookup has to return index 2 and
    // not the appended copy.
    EXPECT_EQ(StaffsManager::GetStaffByID("ice"), &StaffsManager::Staffs.StaffsList[2]);
    EXPECT_TRUE(Log::CapturedContains("two staffs have the ID \"ice\""));
}

TEST_F(PlayerDataTest, PurchaseEventsStoreTheirKeys) {
    StartOwnership();
    Record({Events::RefreshSkills});
    EventManager::SendEvent(Events::StaffBought, "storm");
    EventManager::SendEvent(Events::BallBought, "ltbl");
    // Sending the same purchase twice must be harmless: the expected store contents below hold a
    // single Ball_ltbl_Bought entry with the value 1.
    EventManager::SendEvent(Events::BallBought, "ltbl");
    EventManager::SendEvent(Events::HelmetBought, "wizard");
    // The payload joins the set ID and the part number with "&": part 3 is the legs and part 2 the
    // arms.
    EventManager::SendEvent(Events::ArmorPartBought, "bronze&3");
    EventManager::SendEvent(Events::ArmorPartBought, "leather&2");
    EventManager::SendEvent(Events::BuySkill, "fsab");
    EventManager::SendEvent(Events::UpgradeSkill, "fsab");
    EventManager::SendEvent(Events::UpgradeSkill, "fsab");

    EXPECT_TRUE(StaffsManager::GetStaffByID("storm")->isBought);
    EXPECT_TRUE(ProjectilesManager::GetMagicBallByID("ltbl")->isBought);
    EXPECT_TRUE(ArmorManager::GetHelmetByID("wizard")->isBought);
    ArmorSet* bronze = ArmorManager::GetSetByID("bronze");
    EXPECT_TRUE(bronze->isLegsBought);
    EXPECT_FALSE(bronze->isBodyBought);
    ArmorSet* leather = ArmorManager::GetSetByID("leather");
    EXPECT_TRUE(leather->isArmsBought);
    EXPECT_FALSE(leather->isLegsBought);
    SkillInfo* fsab = SkillsManager::GetSkillByID("fsab");
    EXPECT_TRUE(fsab->isBought);
    EXPECT_EQ(fsab->Level, 2);
    // One RefreshSkills for the purchase and one for each of the two upgrades. The staff, ball,
    // helmet and armour purchases send none.
    EXPECT_EQ(sent, std::vector<std::string>(3, "RefreshSkills"));

    std::vector<std::pair<std::string, int32_t>> ints(DLC::integersDict.begin(), DLC::integersDict.end());
    // Entries are expected in the order in which their keys were first written, which is not
    // alphabetical. Skill_fsab appears once with its final level 2, because the upgrades overwrite
    // the value that the purchase stored.
    EXPECT_EQ(ints, (std::vector<std::pair<std::string, int32_t>>{{"Staff_storm_Bought", 1},
                                                                  {"Ball_ltbl_Bought", 1},
                                                                  {"Helmet_wizard_Bought", 1},
                                                                  {"Armor_bronze_3_Bought", 1},
                                                                  {"Armor_leather_2_Bought", 1},
                                                                  {"Skill_fsab", 2}}));
}

TEST_F(PlayerDataTest, ArmorPartKeyUsesThePartTextAsReceived) {
    StartOwnership();
    // Neither payload matches a piece: "leather" has no part 9, and no set is called "none". No
    // flag changes, yet both keys are still written from the text of the payload.
    EventManager::SendEvent(Events::ArmorPartBought, "leather&9");
    EventManager::SendEvent(Events::ArmorPartBought, "none&1");
    ArmorSet* leather = ArmorManager::GetSetByID("leather");
    EXPECT_FALSE(leather->isBodyBought || leather->isArmsBought || leather->isLegsBought);
    EXPECT_TRUE(DLC::HasKey("Armor_leather_9_Bought"));
    EXPECT_TRUE(DLC::HasKey("Armor_none_1_Bought"));
}

TEST_F(PlayerDataTest, HooksLetDependentSidesFinishTheTemplates) {
    std::vector<std::string> linked;
    // The hooks are static and run during Init, so they must be assigned before StartOwnership.
    // They capture locals of this test by reference and must not be called after it returns.
    ProjectilesManager::LinkTemplate = [&](ProjectilesManager&, ProjectileItem& item, bool isBall) {
        linked.push_back(item.ID + (isBall ? "" : "*"));
    };
    std::vector<std::pair<std::string, float>> healths;
    ArmorManager::ApplyHelmetHealth = [&](Helmet& h) { healths.emplace_back(h.ID, h.HelmetHealth); };
    StartOwnership();
    // Balls are linked first, in catalogue order, then the arrow and the spear, which arrive with
    // isBall false and so get the "*".
    EXPECT_EQ(linked, (std::vector<std::string>{"frbl", "icbl", "ltbl", "PoisonBall", "arrow*", "spear*"}));
    EXPECT_EQ(healths, (std::vector<std::pair<std::string, float>>{{"wizard", 50.f}, {"iron", 50.f}}));
}

// What the store holds after a scripted visit to the shop: the keys and texts the save
// dump shows.
TEST_F(PlayerDataTest, ShopVisitLeavesExactlyTheseEntries) {
    StartOwnership();
    StartPlayer();
    PlayerManager::Items.SetMoney(500);
    // Pays, announces the purchase, then equips. The price is taken here because the purchase
    // events don't touch the money; otherwise the final balance would be lower than the prices
    // explain.
    auto buy = [](int price, std::string_view bought, const std::string& id, std::string_view equip,
                  const std::string& equipPayload) {
        PlayerManager::Items.SetMoney(PlayerManager::Items.Money() - price);
        EventManager::SendEvent(bought, id);
        EventManager::SendEvent(equip, equipPayload);
    };
    buy(45, Events::StaffBought, "ice", Events::StaffEquipped, "ice");
    buy(60, Events::BallBought, "PoisonBall", Events::BallEquipped, "PoisonBall");
    buy(70, Events::HelmetBought, "iron", Events::EquipHelmet, "iron");
    buy(35, Events::ArmorPartBought, "leather&1", Events::EquipArmor, "leather&1");
    PlayerManager::Items.SetMoney(PlayerManager::Items.Money() - 100);
    EventManager::SendEvent(Events::BuySkill, "heal");
    EventManager::SendEvent(Events::EquipSkillToSlot, "heal&0");
    EventManager::SendEvent(Events::SettingsChangeTrajectory, 2);
    PlayerManager::SetSounds(false);

    std::vector<std::pair<std::string, int32_t>> ints(DLC::integersDict.begin(), DLC::integersDict.end());
    // 500 - 45 - 60 - 70 - 35 - 100 leaves 190. Money comes first because the opening
    // SetMoney(500) created its key, and later payments only change the value. Skill_heal is 0
    // because a bought skill that was never upgraded is at level 0; the key alone marks it as
    // owned.
    EXPECT_EQ(ints, (std::vector<std::pair<std::string, int32_t>>{{"Money", 190},
                                                                  {"Staff_ice_Bought", 1},
                                                                  {"Ball_PoisonBall_Bought", 1},
                                                                  {"Helmet_iron_Bought", 1},
                                                                  {"Armor_leather_1_Bought", 1},
                                                                  {"Skill_heal", 0},
                                                                  {"SettingsTrajectory", 2},
                                                                  {"SettingsSounds", 0}}));
    std::vector<std::pair<std::string, std::string>> strs(DLC::stringsDict.begin(), DLC::stringsDict.end());
    // All equipped items share one text entry. The starter "oak" and "frbl" keep their first slots
    // and the new staff and ball are added behind them.
    ASSERT_EQ(strs.size(), 1u);
    EXPECT_EQ(strs[0].first, "PlayerItems");
    EXPECT_EQ(
        strs[0].second,
        R"({"StaffID":"ice","_staffsList":["oak","ice"],"ArmorWeared":{"HeadSetID":"iron","BodySetID":"leather",)"
        R"("ArmsSetID":"none","LegsSetID":"none"},"_skillsEquipped":["heal","","",""],)"
        R"("BallsList":["frbl","PoisonBall"]})");
    EXPECT_TRUE(DLC::floatsDict.empty());
}

}  // namespace
}  // namespace qm::test
