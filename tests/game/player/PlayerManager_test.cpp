/*
 * Exercises PlayerManager through its static settings and its Items record, with both kept in a
 * key-value store, and through the game events that change Items. The settings tests need no
 * player object. The record tests put the stored text in place first, then call StartOwnership,
 * then start the player, because the record is loaded at start. The event tests send events
 * through EventManager and compare the record in memory, the events sent in answer (gathered in
 * sent) and the JSON text in the store. The parameterised tests build the player by hand, so that
 * they can say which catalogues were read.
 */
#include "game/player/PlayerManager.h"

#include "PlayerFixture.h"
#include "game/core/GameEvents.h"

namespace qm::test {
namespace {

using DLC = Data_LoaderController;
using PM = PlayerManager;

TEST_F(PlayerDataTest, SettingsDefaultWithoutCreatingKeys) {
    // With nothing stored the getters fall back to type 0 and to sound and music on; the loop
    // below then checks that reading a default does not also write it.
    EXPECT_EQ(PM::TrajectoryType(), 0);
    EXPECT_TRUE(PM::Sounds());
    EXPECT_TRUE(PM::Music());
    for (auto key : {PM::kTrajectoryKey, PM::kSoundsKey, PM::kMusicKey})
        EXPECT_FALSE(DLC::HasKey(key)) << key;
}

TEST_F(PlayerDataTest, SettingsAreStoredAnnouncedAndThenServedFromTheCache) {
    int raised = 0;
    PM::onSettingsChanged.Connect([&] { ++raised; });
    PM::SetSounds(false);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(DLC::GetInt(PM::kSoundsKey), 0);
    DLC::SetInt(PM::kSoundsKey, 1);  // behind the cache's back
    // The store now says 1, yet the answer is still off: SetSounds filled the cache, and a later
    // read does not go back to the store.
    EXPECT_FALSE(PM::Sounds());

    PM::SetMusic(false);
    PM::SetTrajectoryType(2);
    // One announcement for each of the three setters called so far: sounds, music and trajectory.
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(DLC::GetInt(PM::kTrajectoryKey), 2);
    EXPECT_EQ(PM::TrajectoryType(), 2);
}

TEST_F(PlayerDataTest, StoredSettingsAreReadOnFirstUse) {
    // The values go straight into the store before any getter has run; a getter called earlier
    // would have cached its default and hidden them.
    DLC::SetInt(PM::kTrajectoryKey, 1);
    DLC::SetInt(PM::kMusicKey, 0);
    DLC::SetInt(PM::kSoundsKey, 5);  // any non-zero value is on
    EXPECT_EQ(PM::TrajectoryType(), 1);
    EXPECT_FALSE(PM::Music());
    EXPECT_TRUE(PM::Sounds());
}

TEST_F(PlayerDataTest, FreshInstallationUsesTheSceneRecordUntilItsFirstChange) {
    StartOwnership();
    StartPlayer();
    // These values come from the record set on the component. Taking them over writes nothing, so
    // the key stays absent.
    EXPECT_EQ(PM::Items.StaffID, "oak");
    EXPECT_EQ(PM::Items.BallsList, std::vector<std::string>{"frbl"});
    EXPECT_FALSE(DLC::HasKey(PlayerItems::kStoreKey));
    EXPECT_EQ(PM::Items.Money(), 0);
}

TEST_F(PlayerDataTest, WithoutASceneRecordTheContentDefaultIsUsed) {
    // The shipped default names the shipped starter staff, so check against the shipped catalogue.
    catalogue = LoadCataloguesForTest();
    StartOwnership();
    // An empty PlayerItems stands for a scene that sets no record; Items must still come out
    // filled.
    StartPlayer(PlayerItems{});
    EXPECT_FALSE(PM::Items.StaffID.empty());
    // The staff in hand must also be in the slots, so the list holds exactly that one.
    EXPECT_EQ(PM::Items._staffsList, std::vector<std::string>{PM::Items.StaffID});
    EXPECT_EQ(PM::Items.ArmorWeared.HeadSetID, "none");
    // Four empty strings, not an empty list: each skill slot exists and is free.
    EXPECT_EQ(PM::Items._skillsEquipped, std::vector<std::string>(4));
    EXPECT_FALSE(Log::CapturedContains("PlayerManager:")) << "the shipped default needs no mending";
}

TEST_F(PlayerDataTest, StoredRecordIsLoaded) {
    DLC::SetString(PlayerItems::kStoreKey,
                   R"({"StaffID":"ice","_staffsList":["oak","ice"],"BallsList":["icbl"]})");
    StartOwnership();
    StartPlayer();
    EXPECT_EQ(PM::Items.StaffID, "ice");
    EXPECT_EQ(PM::Items._staffsList, (std::vector<std::string>{"oak", "ice"}));
    EXPECT_EQ(PM::Items.CurrentBallID(), "icbl");
}

TEST_F(PlayerDataTest, UnreadableStoredRecordFallsBackToTheDefaultAndIsReported) {
    // The text stops after a comma with no closing brace, so it fails to parse as a whole and even
    // the readable "ice" is not taken from it.
    DLC::SetString(PlayerItems::kStoreKey, "{\"StaffID\":\"ice\",");
    StartOwnership();
    StartPlayer();
    EXPECT_EQ(PM::Items.StaffID, "oak");
    EXPECT_TRUE(Log::CapturedContains("stored \"PlayerItems\" cannot be read"));
    // Nothing is written over the stored text until the player changes something.
    EXPECT_EQ(DLC::GetString(PlayerItems::kStoreKey), "{\"StaffID\":\"ice\",");
}

TEST_F(PlayerDataTest, StoredRecordNamingRemovedItemsKeepsTheRestAndNamesWhatWasDropped) {
    DLC::SetString(
        PlayerItems::kStoreKey,
        R"({"StaffID":"elm","_staffsList":["elm","storm"],"_skillsEquipped":["","warp","time",""],)"
        R"("BallsList":["rock","icbl"],"ArmorWeared":{"HeadSetID":"iron","BodySetID":"tin",)"
        R"("ArmsSetID":"none","LegsSetID":"none"}})");
    StartOwnership();
    StartPlayer();
    // The catalogue lacks elm, rock, warp and tin but has storm, icbl, time and iron, so each kind
    // of item is tested with one that goes and one that stays.
    EXPECT_EQ(PM::Items._staffsList, std::vector<std::string>{"storm"});
    // The staff in hand was the dropped elm, so the choice moves to a staff that is still owned.
    EXPECT_EQ(PM::Items.StaffID, "storm");
    EXPECT_EQ(PM::Items.BallsList, std::vector<std::string>{"icbl"});
    // A dropped skill leaves its slot empty. Erasing the entry would shift "time" from slot 2 to
    // slot 1.
    EXPECT_EQ(PM::Items._skillsEquipped, (std::vector<std::string>{"", "", "time", ""}));
    EXPECT_EQ(PM::Items.ArmorWeared.HeadSetID, "iron");
    // An armour place with nothing on it reads "none", not an empty string.
    EXPECT_EQ(PM::Items.ArmorWeared.BodySetID, "none");
    for (const char* name : {"staff \"elm\"", "ball \"rock\"", "skill \"warp\"", "body armour \"tin\""})
        EXPECT_TRUE(Log::CapturedContains(name)) << name;
    // BallsList holds icbl alone, so the current ball here is not taken from that list.
    EXPECT_EQ(PM::Items.CurrentBallID(), "ltbl");
}

// Stored "PlayerItems" texts in, and what is stored after one unrelated change (a helmet
// put on) out, with what is kept aside.
struct StoredRecordCase {
    const char* name;
    std::string storedIn;
    // An empty value means that every catalogue was read; a member set to false marks one that was
    // not.
    CataloguesRead read;
    std::string storedOut;  // the record after the change
    std::string keptAside;  // "PlayerItems.unreadable" in the engine's store, empty for none
};

// GoogleTest finds this by name and prints the case name in failures instead of the raw bytes of
// the struct.
void PrintTo(const StoredRecordCase& c, std::ostream* os) { *os << c.name; }

class StoredRecordTest : public PlayerDataTest, public ::testing::WithParamInterface<StoredRecordCase> {};

TEST_P(StoredRecordTest, NothingOwnedIsLostAtTheNextChange) {
    const StoredRecordCase& c = GetParam();
    DLC::SetString(PlayerItems::kStoreKey, c.storedIn);
    StartOwnership();
    // Built by hand instead of through StartPlayer, since DatabaseRead has to be set before Init
    // runs.
    player = engine.CreateObject("PlayerManager")->AddComponent<PlayerManager>();
    player->PlayerItems = StarterRecord();
    player->Database = &catalogue;
    player->DatabaseRead = c.read;
    player->Init();
    // The first change writes the record back, so whatever loading lost would vanish from the
    // store here. None of the stored texts mentions wizard, so finding it in the result proves
    // that the save took place.
    EventManager::SendEvent(Events::EquipHelmet, "wizard");
    EXPECT_EQ(DLC::GetString(PlayerItems::kStoreKey), c.storedOut);
    // Checked even when nothing is expected, which shows that no copy is made without need.
    EXPECT_EQ(PreferenceStore::Current().GetString(PM::kUnreadableItemsKey), c.keptAside);
}

// Complete except for the comma before the last brace, which strict JSON rejects. Its staffs,
// armour and skills differ from the starter record, so the result shows which of the two was used.
const std::string kTrailingComma =
    R"({"StaffID":"ice","_staffsList":["oak","ice"],"ArmorWeared":{"HeadSetID":"iron","BodySetID":"bronze",)"
    R"("ArmsSetID":"none","LegsSetID":"none"},"_skillsEquipped":["heal","","",""],"BallsList":["frbl","icbl"],})";
// Names one item per kind that the catalogue lacks (elm, tin, warp, rock) beside the known storm
// and icbl.
const std::string kUnknownItems =
    R"({"StaffID":"elm","_staffsList":["elm","storm"],"ArmorWeared":{"HeadSetID":"none","BodySetID":"tin",)"
    R"("ArmsSetID":"none","LegsSetID":"none"},"_skillsEquipped":["","warp","",""],"BallsList":["rock","icbl"]})";
// Takes the record by value, so the shared constants stay unchanged. The text in from must occur
// in it: otherwise find returns npos and replace throws std::out_of_range.
std::string WithHelmet(std::string record, const std::string& from = R"("HeadSetID":"none")") {
    return record.replace(record.find(from), from.size(), R"("HeadSetID":"wizard")");
}

// What stays depends on the catalogue of its own kind. With Balls alone unread, rock stays beside
// icbl, while elm, warp and tin leave and the staff in hand becomes storm. With all four unread,
// even StaffID "elm" survives and the helmet is the one difference. When a single member has the
// wrong type, here _staffsList as a string, that member falls back to the starter's oak, the other
// members are kept, and the whole original text is set aside. Case names become part of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredRecordTest,
    ::testing::Values(
        StoredRecordCase{"UnreadableIsKeptAsideBeforeTheDefaultReplacesIt",
                         kTrailingComma,
                         {},
                         R"({"StaffID":"oak","_staffsList":["oak"],"ArmorWeared":{"HeadSetID":"wizard",)"
                         R"("BodySetID":"none","ArmsSetID":"none","LegsSetID":"none"},"_skillsEquipped":)"
                         R"(["","","",""],"BallsList":["frbl"]})",
                         kTrailingComma},
        // Every catalogue read in full: items it lacks are gone for good.
        StoredRecordCase{"UnknownItemsOfReadCataloguesLeave",
                         kUnknownItems,
                         {},
                         R"({"StaffID":"storm","_staffsList":["storm"],"ArmorWeared":{"HeadSetID":"wizard",)"
                         R"("BodySetID":"none","ArmsSetID":"none","LegsSetID":"none"},"_skillsEquipped":)"
                         R"(["","","",""],"BallsList":["icbl"]})",
                         ""},
        // A catalogue that did not load cannot say an item is gone.
        StoredRecordCase{"UnknownItemsOfUnreadCataloguesStay", kUnknownItems,
                         CataloguesRead{.Staffs = false, .Balls = false, .Skills = false, .Armors = false},
                         WithHelmet(kUnknownItems), ""},
        StoredRecordCase{"AMemberOfTheWrongTypeKeepsACopyAside",
                         R"({"StaffID":"ice","_staffsList":"oak","BallsList":["icbl"]})",
                         {},
                         R"({"StaffID":"ice","_staffsList":["oak"],"ArmorWeared":{"HeadSetID":"wizard",)"
                         R"("BodySetID":"none","ArmsSetID":"none","LegsSetID":"none"},"_skillsEquipped":)"
                         R"(["","","",""],"BallsList":["icbl"]})",
                         R"({"StaffID":"ice","_staffsList":"oak","BallsList":["icbl"]})"},
        StoredRecordCase{"OnlyTheUnreadCatalogueKeepsItsItems", kUnknownItems, CataloguesRead{.Balls = false},
                         R"({"StaffID":"storm","_staffsList":["storm"],"ArmorWeared":{"HeadSetID":"wizard",)"
                         R"("BodySetID":"none","ArmsSetID":"none","LegsSetID":"none"},"_skillsEquipped":)"
                         R"(["","","",""],"BallsList":["rock","icbl"]})",
                         ""}),
    [](const auto& info) { return std::string(info.param.name); });

class PlayerEvents : public PlayerDataTest {
protected:
    void SetUp() override {
        PlayerDataTest::SetUp();
        StartOwnership();
        StartPlayer();
        // Recording starts after the player has, so sent holds what the test's own events bring
        // about and nothing from start-up.
        Record({Events::PlayerStaffsChanged, Events::PlayerBallsChanged, Events::PlayerCurrentBallChanged,
                Events::PlayerArmorEquipped, Events::RefreshSkills});
    }
    // Reads the store afresh on every call; comparing it with Items.ToJson() exposes a change that
    // was made in memory but not saved.
    std::string Stored() { return DLC::GetString(PlayerItems::kStoreKey); }
};

TEST_F(PlayerEvents, StaffsAndBalls) {
    EventManager::SendEvent(Events::StaffEquipped, "ice");
    // Equipping a staff puts it in hand as well as in the slots.
    EXPECT_EQ(PM::Items.StaffID, "ice");
    EventManager::SendEvent(Events::BallEquipped, "icbl");
    EventManager::SendEvent(Events::BallUnequipped, "frbl");
    EXPECT_EQ(PM::Items.BallsList, std::vector<std::string>{"icbl"});
    EventManager::SendEvent(Events::StaffUnequipped, "ice");
    // The staff taken off was the one in hand, so the choice falls back to oak, the one left in
    // the slots.
    EXPECT_EQ(PM::Items.StaffID, "oak");
    // One answer per event. PlayerCurrentBallChanged is recorded too, so its absence shows that
    // equipping or removing a ball here does not announce a new current ball.
    EXPECT_EQ(sent, (std::vector<std::string>{"PlayerStaffsChanged", "PlayerBallsChanged",
                                              "PlayerBallsChanged", "PlayerStaffsChanged"}));
    EXPECT_EQ(Stored(), PM::Items.ToJson());
}

TEST_F(PlayerEvents, SelectionsOutsideTheSlotsAreIgnored) {
    EventManager::SendEvent(Events::SelectCurrentBall, "icbl");
    EventManager::SendEvent(Events::SelectCurrentStaff, "storm");
    // Neither icbl nor storm is in the slots at the start, so the selection sends nothing and
    // saves nothing; the key is still absent afterwards.
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(DLC::HasKey(PlayerItems::kStoreKey));

    EventManager::SendEvent(Events::BallEquipped, "icbl");
    // Forgets the answer to the equip, leaving just the answer to the selection to compare.
    sent.clear();
    EventManager::SendEvent(Events::SelectCurrentBall, "icbl");
    // A recorded event that carries text is written as its name, a colon and that text.
    EXPECT_EQ(sent, std::vector<std::string>{"PlayerCurrentBallChanged:icbl"});
    EXPECT_EQ(PM::Items.CurrentBallID(), "icbl");
}

TEST_F(PlayerEvents, SelectCurrentStaffInTheSlots) {
    // Writing the slots directly sends and saves nothing; the comparison with the store below
    // shows that the selection saves the whole record, these slots included.
    PM::Items._staffsList = {"oak", "ice"};
    EventManager::SendEvent(Events::SelectCurrentStaff, "ice");
    EXPECT_EQ(PM::Items.StaffID, "ice");
    EXPECT_EQ(sent, std::vector<std::string>{"PlayerStaffsChanged"});
    EXPECT_EQ(Stored(), PM::Items.ToJson());
}

TEST_F(PlayerEvents, EquipArmorSetsThePlaceOfItsPartNumber) {
    struct Case {
        const char* payload;
        ArmorItem want;
    };
    ArmorItem legs;
    legs.LegsSetID = "leather";
    ArmorItem body = legs;
    body.BodySetID = "leather";
    ArmorItem bodyNoLegs = body;
    bodyNoLegs.LegsSetID = "none";
    // The payload is a set, an ampersand and a part number. Armour is not reset between payloads,
    // so the expected values build up: 3 puts leather on the legs, 1 adds the body, and none&3
    // clears the legs but leaves the body. An unknown number (7) or no number (x) leaves leather
    // on the body and is still answered with PlayerArmorEquipped.
    for (const Case& c : {Case{"leather&3", legs}, Case{"leather&1", body}, Case{"leather&7", body},
                          Case{"leather&x", body}, Case{"none&3", bodyNoLegs}}) {
        sent.clear();
        EventManager::SendEvent(Events::EquipArmor, c.payload);
        const ArmorItem& a = PM::Items.ArmorWeared;
        EXPECT_EQ(a.BodySetID, c.want.BodySetID) << c.payload;
        EXPECT_EQ(a.ArmsSetID, c.want.ArmsSetID) << c.payload;
        EXPECT_EQ(a.LegsSetID, c.want.LegsSetID) << c.payload;
        EXPECT_EQ(sent, std::vector<std::string>{"PlayerArmorEquipped"}) << c.payload;
        EXPECT_EQ(Stored(), PM::Items.ToJson()) << c.payload;
    }
    EventManager::SendEvent(Events::EquipArmor, "leather&2");
    EventManager::SendEvent(Events::EquipArmor, "none&2");
    EXPECT_EQ(PM::Items.ArmorWeared.ArmsSetID, "none");
}

TEST_F(PlayerEvents, HelmetAndSkillsAndTrajectory) {
    EventManager::SendEvent(Events::EquipHelmet, "iron");
    EXPECT_EQ(PM::Items.ArmorWeared.HeadSetID, "iron");
    // The number after the ampersand is the slot, counted from 0, so heal goes to the third slot
    // and time to the first.
    EventManager::SendEvent(Events::EquipSkillToSlot, "heal&2");
    EventManager::SendEvent(Events::EquipSkillToSlot, "time&0");
    // Here the payload is the slot number itself, not text. Slot 2 loses heal, and time stays in
    // slot 0.
    EventManager::SendEvent(Events::UnequipSkillFromSlot, 2);
    EXPECT_EQ(PM::Items.SkillsEquipped(), (std::vector<std::string>{"time", "", "", ""}));
    EventManager::SendEvent(Events::UnequipSkillByID, "time");
    EXPECT_EQ(PM::Items.SkillsEquipped(), (std::vector<std::string>(4)));
    EventManager::SendEvent(Events::EquipHelmet, "none");
    // Four RefreshSkills, from two skills put in and two taken out, once by slot and once by
    // identifier; the helmet changes frame them.
    EXPECT_EQ(sent, (std::vector<std::string>{"PlayerArmorEquipped", "RefreshSkills", "RefreshSkills",
                                              "RefreshSkills", "RefreshSkills", "PlayerArmorEquipped"}));
    // The trajectory is a setting with a key of its own and not part of the Items record.
    EventManager::SendEvent(Events::SettingsChangeTrajectory, 1);
    EXPECT_EQ(PM::TrajectoryType(), 1);
    EXPECT_EQ(DLC::GetInt(PM::kTrajectoryKey), 1);
}

// An identifier the save format cannot hold never enters the record: were it to, every
// later save of the record would be refused and all later purchases lost.
TEST_F(PlayerEvents, IdentifiersWithSeparatorsAreRefusedBeforeTheRecordChanges) {
    const std::string before = PM::Items.ToJson();
    const std::pair<std::string_view, std::string> refused[] = {
        {Events::EquipHelmet, "x|y"},          {Events::EquipHelmet, "x&y"},
        {Events::EquipArmor, "a|b&1"},         {Events::StaffEquipped, "ice|oak"},
        {Events::BallEquipped, "frbl&icbl"},   {Events::EquipSkillToSlot, "he|al&0"},
        {Events::SelectCurrentBall, "frbl|x"},
    };
    for (const auto& [event, payload] : refused) {
        // Cleared for every payload, so that a "refused" logged for an earlier one cannot satisfy
        // the check.
        Log::ClearCaptured();
        EventManager::SendEvent(event, payload);
        EXPECT_EQ(PM::Items.ToJson(), before) << event << " " << payload;
        EXPECT_TRUE(Log::CapturedContains("refused")) << event << " " << payload;
    }
    EXPECT_TRUE(sent.empty());
    EventManager::SendEvent(Events::EquipHelmet, "iron");
    EXPECT_EQ(Stored(), PM::Items.ToJson()) << "later changes are still stored";
    EXPECT_EQ(PM::Items.ArmorWeared.HeadSetID, "iron");
}

TEST_F(PlayerEvents, AnInactiveManagerHearsNothing) {
    player->gameObject()->SetActive(false);
    EventManager::SendEvent(Events::StaffEquipped, "ice");
    EXPECT_EQ(PM::Items.StaffID, "oak");
    player->gameObject()->SetActive(true);
    // The same event as before, so the active state alone explains the different result; listening
    // has to resume on reactivation.
    EventManager::SendEvent(Events::StaffEquipped, "ice");
    EXPECT_EQ(PM::Items.StaffID, "ice");
}

}  // namespace
}  // namespace qm::test
