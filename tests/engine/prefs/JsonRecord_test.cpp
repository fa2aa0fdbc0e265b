/*
 * Checks how ToJson and FromJson turn registered structs into JSON text and back. QM_JSON_RECORD
 * names the members of a type; Slot is registered before Inventory, which nests it. Writing
 * follows that list, while reading matches members by name into a record that already holds
 * values, so whatever the text lacks keeps its old content. The fixture captures the log so that
 * tests can look for what reading reports.
 */
#include "engine/core/JsonRecord.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace qm::test_records {

// Numbered explicitly, so that the expected 3 for Fire can only be its value, not its position.
enum class Element { Fire = 3, Ice = 2 };

struct Slot {
    std::string id = "none";
    int level = 1;
};
QM_JSON_RECORD(Slot, id, level)

// Members deliberately not in alphabetical order: the text must follow declaration order.
struct Inventory {
    int Money = 100;
    std::string name = "mage";
    float gain = 0.5f;
    bool sound = true;
    Element element = Element::Ice;
    std::vector<std::string> staffs{"oak"};
    std::vector<Slot> slots;
    std::map<std::string, int> levels;
};
QM_JSON_RECORD(Inventory, Money, name, gain, sound, element, staffs, slots, levels)

class JsonRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        // Messages left by an earlier test would otherwise satisfy CapturedContains.
        Log::ClearCaptured();
    }
    void TearDown() override { Log::CaptureForTests(false); }
};

TEST_F(JsonRecordTest, WritesCompactlyInDeclarationOrder) {
    Inventory inv;
    inv.name = "say \"hi\"\n";
    // 0.1f must come out as 0.1, not as the longer digits of its double value.
    inv.gain = 0.1f;
    inv.element = Element::Fire;
    inv.slots = {{"ball_fire", 2}};
    inv.levels = {{"heal", 3}};
    EXPECT_EQ(ToJson(inv),
              R"({"Money":100,"name":"say \"hi\"\n","gain":0.1,"sound":true,"element":3,"staffs":["oak"],)"
              R"("slots":[{"id":"ball_fire","level":2}],"levels":{"heal":3}})");
}

TEST_F(JsonRecordTest, RoundTripsEveryMember) {
    Inventory inv;
    inv.Money = -7;
    inv.name = "\xE2\x9C\xA8 \\ \"";
    inv.gain = 1.0f / 3.0f;
    inv.sound = false;
    inv.staffs = {"a", "b"};
    inv.slots = {{"x", 4}, {"y", 5}};
    inv.levels = {{"k", 9}};
    Inventory back;
    ASSERT_TRUE(FromJson(ToJson(inv), back));
    EXPECT_EQ(back.Money, -7);
    EXPECT_EQ(back.name, inv.name);
    // Compared exactly: one third has no finite decimal form, so the text must carry enough
    // digits.
    EXPECT_EQ(back.gain, inv.gain);
    EXPECT_FALSE(back.sound);
    EXPECT_EQ(back.staffs, inv.staffs);
    ASSERT_EQ(back.slots.size(), 2u);
    EXPECT_EQ(back.slots[1].id, "y");
    EXPECT_EQ(back.slots[1].level, 5);
    EXPECT_EQ(back.levels, inv.levels);
}

TEST_F(JsonRecordTest, ReadsByNameKeepingDefaultsForMissingAndMistypedMembers) {
    Inventory inv;
    // Other order, an unknown member, a member of the wrong type, a nested record missing a member.
    ASSERT_TRUE(
        FromJson(R"({"slots":[{"level":7}],"future":{"x":1},"name":42,"Money":250})", inv, "Inventory"));
    EXPECT_EQ(inv.Money, 250);
    EXPECT_EQ(inv.name, "mage");
    EXPECT_EQ(inv.gain, 0.5f);
    EXPECT_EQ(inv.staffs, std::vector<std::string>{"oak"});
    ASSERT_EQ(inv.slots.size(), 1u);
    // The element starts from Slot's own defaults, so the missing id is "none".
    EXPECT_EQ(inv.slots[0].id, "none");
    EXPECT_EQ(inv.slots[0].level, 7);
    EXPECT_TRUE(Log::CapturedContains("\"name\""));
}

TEST_F(JsonRecordTest, TextThatIsNotAJsonObjectLeavesTheRecordAndLogs) {
    // The third text is an object cut short: its Money of 5 comes before the missing brace, yet 12
    // must remain.
    for (const char* text : {"", "not json", R"({"Money":5)", "[1,2]", "\"text\""}) {
        SCOPED_TRACE(text);
        Log::ClearCaptured();
        Inventory inv;
        inv.Money = 12;
        EXPECT_FALSE(FromJson(text, inv, "PlayerItems"));
        EXPECT_EQ(inv.Money, 12);
        EXPECT_EQ(inv.staffs, std::vector<std::string>{"oak"});
        EXPECT_TRUE(Log::CapturedContains("PlayerItems"));
    }
}

}  // namespace qm::test_records
