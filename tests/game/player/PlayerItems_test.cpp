/*
 * Tests the player's record on its own, without a PlayerManager: its slots, stored JSON form,
 * current ball, coins and repair against a catalogue. The ownership managers are running because
 * the record looks up staffs and their balls through them. Changes made through its methods send
 * an event and then store the whole record, while coins have a separate key and signal. Tests that
 * assign fields directly bypass both, which lets them set up a state without adding to the
 * recorded events.
 */
#include "game/player/PlayerItems.h"

#include "PlayerFixture.h"
#include "game/core/GameEvents.h"

namespace qm::test {
namespace {

using DLC = Data_LoaderController;

class PlayerItemsTest : public PlayerDataTest {
protected:
    void SetUp() override {
        PlayerDataTest::SetUp();
        // The managers start before recording begins, so whatever they send while starting can't
        // end up in the expected event lists.
        StartOwnership();
        Record({Events::PlayerBallsChanged, Events::PlayerStaffsChanged, Events::RefreshSkills});
    }
    // What the store holds for the record right now.
    std::string Stored() { return DLC::GetString(PlayerItems::kStoreKey); }
    // Built before SetUp runs, when the test's store doesn't exist yet. That works because coins
    // are read on the first call to Money() and not on construction.
    PlayerItems items;
};

TEST_F(PlayerItemsTest, ThreePlaceSlotsReplaceTheThirdWhenFull) {
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // An empty list and a list of two simply grow. A full one loses its third entry, so a, b, c
    // becomes a, b, d. The last case shows that duplicates are not checked: adding d to a, d, c
    // gives a, d, d.
    for (const Case& c : {Case{{}, {"d"}}, Case{{"a", "b"}, {"a", "b", "d"}},
                          Case{{"a", "b", "c"}, {"a", "b", "d"}}, Case{{"a", "d", "c"}, {"a", "d", "d"}}}) {
        PlayerItems balls;
        balls.BallsList = c.before;
        balls.AddBall("d");
        EXPECT_EQ(balls.BallsList, c.after);
        PlayerItems staffs;
        staffs._staffsList = c.before;
        staffs.AddStaff("d");
        EXPECT_EQ(staffs._staffsList, c.after);
        // Adding a staff also makes it the current one, whichever slot it landed in.
        EXPECT_EQ(staffs.StaffID, "d");
    }
}

TEST_F(PlayerItemsTest, EachChangeSendsItsEventAndStoresTheRecord) {
    items.AddBall("icbl");
    EXPECT_EQ(sent, std::vector<std::string>{"PlayerBallsChanged"});
    EXPECT_EQ(Stored(), items.ToJson());
    items.AddSkill(2, "heal");
    items.RemoveBall("nothere");  // nothing to remove: still announced and stored
    items.AddStaff("ice");
    EXPECT_EQ(sent, (std::vector<std::string>{"PlayerBallsChanged", "RefreshSkills", "PlayerBallsChanged",
                                              "PlayerStaffsChanged"}));
    EXPECT_EQ(Stored(), items.ToJson());
}

TEST_F(PlayerItemsTest, EventIsSentBeforeTheRecordIsStored) {
    std::string seenByListener = "unset";
    // Tag 999 keeps clear of the tags 1 to 3 that Record used in SetUp under the same owner.
    EventManager::StartListening(Events::PlayerBallsChanged, ListenerKey::Tagged(this, 999),
                                 EventManager::NoParam([&] { seenByListener = Stored(); }));
    items.AddBall("icbl");
    // The store has no record yet when the listener runs, so it reads an empty string. Listeners
    // must therefore take the new state from the record itself, as the store still holds the
    // previous one.
    EXPECT_EQ(seenByListener, "");
    EXPECT_EQ(Stored(), items.ToJson());
}

TEST_F(PlayerItemsTest, StoredFormHasTheMembersInDeclarationOrder) {
    items.StaffID = "ice";
    items._staffsList = {"oak", "ice"};
    items.ArmorWeared.BodySetID = "leather";
    items._skillsEquipped = {"heal", "", "", "time"};
    items.BallsList = {"frbl"};
    // The selected ball and the coins are set here only to show that neither appears in the JSON
    // below.
    items._currentBallID = "icbl";
    items.SetMoney(5);
    EXPECT_EQ(
        items.ToJson(),
        R"({"StaffID":"ice","_staffsList":["oak","ice"],"ArmorWeared":{"HeadSetID":"none","BodySetID":"leather",)"
        R"("ArmsSetID":"none","LegsSetID":"none"},"_skillsEquipped":["heal","","","time"],"BallsList":["frbl"]})");
}

TEST_F(PlayerItemsTest, ReadingKeepsConstructedValuesForMissingMembersAndIgnoresOthers) {
    PlayerItems r;
    // Money and _currentBallID are names the record knows but doesn't store, so they are ignored
    // just like Extra. The coin cache stays at -1, its "not read yet" mark, and the next Money()
    // call still goes to the store.
    ASSERT_TRUE(
        PlayerItems::FromJson(R"({"BallsList":["icbl"],"Money":99,"_currentBallID":"x","Extra":1})", r));
    EXPECT_EQ(r.BallsList, std::vector<std::string>{"icbl"});
    EXPECT_EQ(r.StaffID, "");
    EXPECT_EQ(r._skillsEquipped.size(), 4u);
    EXPECT_EQ(r.ArmorWeared.HeadSetID, "none");
    EXPECT_EQ(r._money, -1);
    EXPECT_EQ(r._currentBallID, "");
    // A failed parse must leave the target alone, so r still has the ball from the first read.
    EXPECT_FALSE(PlayerItems::FromJson("not json", r));
    EXPECT_EQ(r.BallsList, std::vector<std::string>{"icbl"});
}

TEST_F(PlayerItemsTest, RemoveStaffMakesTheLastSlotCurrent) {
    items._staffsList = {"oak", "ice", "storm"};
    items.StaffID = "ice";
    items.RemoveStaff("ice");
    EXPECT_EQ(items._staffsList, (std::vector<std::string>{"oak", "storm"}));
    // Taking "ice" out leaves oak and storm, and the last of these becomes current, not the
    // neighbour in front of the removed slot.
    EXPECT_EQ(items.StaffID, "storm");
    EXPECT_EQ(sent, std::vector<std::string>{"PlayerStaffsChanged"});
}

TEST_F(PlayerItemsTest, RemovingTheOnlyStaffRefillsWithTheFirstPublishedOne) {
    items._staffsList = {"storm"};
    items.StaffID = "storm";
    items.RemoveStaff("storm");
    // "hidden" comes first in the catalogue but is not on sale.
    EXPECT_EQ(items._staffsList, std::vector<std::string>{"oak"});
    EXPECT_EQ(items.StaffID, "oak");
    // One event is for the removal and one for the refill, so listeners may briefly see a record
    // without a staff.
    EXPECT_EQ(sent, (std::vector<std::string>{"PlayerStaffsChanged", "PlayerStaffsChanged"}));
    EXPECT_EQ(Stored(), items.ToJson());
}

TEST_F(PlayerItemsTest, SkillSlots) {
    items.AddSkill(0, "heal");
    items.AddSkill(3, "heal");
    items.AddSkill(1, "time");
    // Clears every slot that holds the skill, here 0 and 3, with a single event. Cleared slots
    // become empty strings, so the list keeps its four entries and the other skills keep their
    // positions.
    items.RemoveSkillID("heal");
    EXPECT_EQ(items.SkillsEquipped(), (std::vector<std::string>{"", "time", "", ""}));
    items.RemoveSkill(1);
    items.RemoveSkillID("fsab");  // matches nothing, still announced
    EXPECT_EQ(items.SkillsEquipped(), (std::vector<std::string>{"", "", "", ""}));
    // Three additions and three removals, including the one that matched nothing.
    EXPECT_EQ(sent.size(), 6u);
    // A slot that does not exist changes nothing and does not write out of bounds.
    sent.clear();
    items.AddSkill(4, "heal");
    items.RemoveSkill(-1);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(items.SkillsEquipped().size(), 4u);
}

TEST_F(PlayerItemsTest, CurrentBallFollowsTheStaffUntilSelected) {
    items.StaffID = "ice";
    EXPECT_EQ(items.CurrentBallID(), "icbl");
    items.SetCurrentBallID("frbl");
    EXPECT_EQ(items.CurrentBallID(), "frbl");
    // The staff is changed by plain assignment, so no setter can drop the selection. CurrentBallID
    // has to notice the change when it is called and fall back to the ball of the new staff.
    items.StaffID = "storm";
    EXPECT_EQ(items.CurrentBallID(), "ltbl");

    // A reloaded record knows nothing of the earlier selection.
    items.SetCurrentBallID("PoisonBall");
    PlayerItems reloaded;
    ASSERT_TRUE(PlayerItems::FromJson(items.ToJson(), reloaded));
    // The selection isn't part of the JSON, so the copy falls back to the ball of "storm".
    EXPECT_EQ(reloaded.CurrentBallID(), "ltbl");
}

TEST_F(PlayerItemsTest, ASelectionMadeBeforeTheFirstReadIsKept) {
    items.StaffID = "ice";
    items.SetCurrentBallID("frbl");
    EXPECT_EQ(items.CurrentBallID(), "frbl");
    items.StaffID = "oak";
    // No read happens between this selection and the next staff change. The selection belongs to
    // the staff held when it was made, "oak", so it must lapse with "storm" even though
    // CurrentBallID was last called under "ice".
    items.SetCurrentBallID("icbl");
    items.StaffID = "storm";
    EXPECT_EQ(items.CurrentBallID(), "ltbl");
}

TEST_F(PlayerItemsTest, MoneyIsReadOnceAndEverySetIsStoredAndAnnounced) {
    EXPECT_EQ(items.Money(), 0);
    int raised = 0;
    items.onMoneyChanged.Connect([&] { ++raised; });
    items.SetMoney(120);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(DLC::GetInt(PlayerItems::kMoneyKey), 120);
    EXPECT_FALSE(DLC::HasKey(PlayerItems::kStoreKey)) << "coins are not part of the record";
    // The cache is not read again: a value written behind its back stays unseen.
    DLC::SetInt(PlayerItems::kMoneyKey, 7);
    EXPECT_EQ(items.Money(), 120);
    PlayerItems fresh;
    // A new record has an empty cache, so it is the first to see the 7.
    EXPECT_EQ(fresh.Money(), 7);
}

// Coins never go below nothing and never wrap: a stored negative count reads as 0 (it
// would otherwise pass for the "not read yet" mark), and arithmetic saturates.
TEST_F(PlayerItemsTest, CoinsSaturateInsteadOfWrapping) {
    struct Case {
        const char* what;
        int32_t stored;
        int64_t add;
        int32_t read, after;
    };
    // In "huge gift" the sum 1 + INT64_MAX would overflow even 64 bits, so clamping only after the
    // addition is not enough. In "stored negative" the -5 counts as 0 before the 3 is added,
    // giving 3 and not -2.
    const Case cases[] = {
        {"plain", 100, 25, 100, 125},
        {"spend to nothing", 100, -100, 100, 0},
        {"overspend", 10, -11, 10, 0},
        {"top of the range", INT32_MAX - 1, 5, INT32_MAX - 1, INT32_MAX},
        {"huge gift", 1, INT64_MAX, 1, INT32_MAX},
        {"stored negative", -5, 3, 0, 3},
        {"stored lowest", INT32_MIN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DLC::SetInt(PlayerItems::kMoneyKey, c.stored);
        // Each case needs a new record, because an earlier one would go on using its cached
        // amount.
        PlayerItems fresh;
        EXPECT_EQ(fresh.Money(), c.read) << c.what;
        fresh.AddMoney(c.add);
        EXPECT_EQ(fresh.Money(), c.after) << c.what;
        EXPECT_EQ(DLC::GetInt(PlayerItems::kMoneyKey), c.after) << c.what;
    }
    items.SetMoney(-40);
    EXPECT_EQ(items.Money(), 0);
    EXPECT_EQ(DLC::GetInt(PlayerItems::kMoneyKey), 0);
}

TEST_F(PlayerItemsTest, MendKeepsWhatTheCatalogueStillHas) {
    PlayerItems old;
    ASSERT_TRUE(PlayerItems::FromJson(
        R"({"StaffID":"elm","_staffsList":["elm","ice","oak","storm"],)"
        R"("ArmorWeared":{"HeadSetID":"crown","BodySetID":"leather","ArmsSetID":"bronze","LegsSetID":""},)"
        R"("_skillsEquipped":["heal","warp","",""],"BallsList":["frbl","rock","icbl"]})",
        old));
    // "elm" is not in the catalogue, so it leaves the slots. The current staff then names no slot
    // and moves to the last one, "storm". The fallback "oak" isn't needed, since staffs remain.
    auto fixes = old.Mend(catalogue, {"oak"});
    EXPECT_EQ(old._staffsList, (std::vector<std::string>{"ice", "oak", "storm"}));
    EXPECT_EQ(old.StaffID, "storm");
    EXPECT_EQ(old.BallsList, (std::vector<std::string>{"frbl", "icbl"}));
    EXPECT_EQ(old._skillsEquipped, (std::vector<std::string>{"heal", "", "", ""}));
    EXPECT_EQ(old.ArmorWeared.HeadSetID, "none");
    EXPECT_EQ(old.ArmorWeared.BodySetID, "leather");
    EXPECT_EQ(old.ArmorWeared.ArmsSetID, "none") << "the bronze set has no arm pieces";
    // The empty text is not a valid "nothing worn" value and is turned into "none".
    EXPECT_EQ(old.ArmorWeared.LegsSetID, "none");
    auto has = [&](std::string_view s) {
        return std::any_of(fixes.begin(), fixes.end(),
                           [&](auto& f) { return f.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has("staff \"elm\""));
    EXPECT_TRUE(has("ball \"rock\""));
    EXPECT_TRUE(has("skill \"warp\""));
    EXPECT_TRUE(has("helmet \"crown\""));
    EXPECT_TRUE(has("arm armour \"bronze\""));

    PlayerItems sound = StarterRecord();
    // A record without faults gives an empty list of fixes, even when no fallback staffs are
    // passed.
    EXPECT_TRUE(sound.Mend(catalogue, {}).empty());
}

TEST_F(PlayerItemsTest, MendRefillsEmptyStaffSlots) {
    PlayerItems r;
    // The fallback list is checked against the catalogue too: "gone" is unknown and passed over,
    // so "ice" fills the slot. With no fallback at all, the first published staff is used, which
    // skips "hidden".
    r.Mend(catalogue, {"gone", "ice"});
    EXPECT_EQ(r._staffsList, std::vector<std::string>{"ice"});
    EXPECT_EQ(r.StaffID, "ice");
    PlayerItems s;
    s.Mend(catalogue, {});
    EXPECT_EQ(s._staffsList, std::vector<std::string>{"oak"});
}

}  // namespace
}  // namespace qm::test
