/*
 * Checks the JSON catalogues that ship with the game, and the checker that guards them. The
 * ShippedContent tests read the real files and hold them to what the game needs, such as reachable
 * prices or a use for each buff class. The ContentCopy tests copy those files to a scratch folder,
 * damage them through Read and Write, and look for the expected line from CheckCatalogues. Many
 * faults pick a row by its index, so reordering a catalogue changes what such a test touches.
 */
#include "game/player/CatalogueLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "game/player/BuffTable.h"
#include "game/player/ContentPath.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

fs::path Shipped() { return ContentDir(); }

// Both parts have to be in the same line, so a place and a message from two different errors do
// not count as a match. An empty second part is found in any line, which makes it optional.
bool AnyContains(const std::vector<std::string>& lines, std::string_view a, std::string_view b = {}) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(a) != std::string::npos && l.find(b) != std::string::npos;
    });
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
}

// A copy of the shipped catalogues and strings in a scratch folder, so a test can break
// one file and see exactly what the check says about it.
class ContentCopy : public ::testing::Test {
protected:
    // The folder is named after the test, so different cases do not share it, and it is wiped
    // first in case an earlier run was cut off. A parameterised test's name ends in a slash and a
    // number, which makes this a nested path; create_directories builds both levels. Art and
    // sounds are not copied, and the tests near the end depend on that.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qm_content_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy(Shipped() / "catalogues", dir_ / "catalogues", fs::copy_options::recursive);
        fs::copy(Shipped() / "strings", dir_ / "strings", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir_); }

    json Read(const std::string& rel) {
        std::ifstream in(dir_ / rel);
        return json::parse(in);
    }
    void Write(const std::string& rel, const json& j) { std::ofstream(dir_ / rel) << j.dump(2); }
    void WriteText(const std::string& rel, const std::string& t) { std::ofstream(dir_ / rel) << t; }

    fs::path dir_;
};

TEST(ShippedContent, PassesTheCheck) {
    ASSERT_FALSE(Shipped().empty()) << "QM_CONTENT_DIR is not set";
    auto errors = CheckCatalogues(Shipped());
    EXPECT_TRUE(errors.empty()) << Joined(errors);
}

TEST(ShippedContent, CoversWhatTheGameNeeds) {
    CatalogueLoad load = LoadCatalogues(Shipped());
    const Catalogues& c = load.data;
    EXPECT_GE(c.Staffs.StaffsList.size(), 8u);
    // An unpublished staff and, below, a set without arms make sure that hidden rows and missing
    // pieces occur in real data.
    EXPECT_TRUE(std::any_of(c.Staffs.StaffsList.begin(), c.Staffs.StaffsList.end(),
                            [](const StaffItem& s) { return !s.isPublished; }));
    EXPECT_GE(c.Armors.ArmorSetsList.size(), 4u);
    EXPECT_TRUE(std::any_of(c.Armors.ArmorSetsList.begin(), c.Armors.ArmorSetsList.end(),
                            [](const ArmorSet& a) { return !a.hasArms && a.hasBody && a.hasLegs; }));
    EXPECT_GE(c.Helmets.HelmetsList.size(), 5u);

    // Comparing the distinct kinds with kDamageTypeCount makes a newly added damage type fail here
    // until some ball uses it.
    std::set<int> damageKinds;
    std::set<std::string> ballKinds;
    for (auto& b : c.Balls.FireballsList)
        damageKinds.insert(static_cast<int>(b.DmgType)), ballKinds.insert(b.Kind);
    EXPECT_EQ(damageKinds.size(), static_cast<size_t>(kDamageTypeCount));
    EXPECT_EQ(ballKinds, (std::set<std::string>{"SimpleBall", "FireBall", "LightningBall", "BlackHoleBall"}));

    // One skill per effect class plus the three handled by the mage and the time control.
    std::set<std::string> effects;
    for (auto& k : c.Skills.SkillsList) {
        effects.insert(k.Effect);
        EXPECT_EQ(k.Levels.size(), 3u) << k.ID;
    }
    for (const char* cls :
         {"AllEnemyHit", "DummyController", "FairyProtector", "ForceShieldAbsorber", "ForceShieldReflector",
          "HealthShieldAbsorber", "HealthShieldReflector", "MegaBlackHole", "MeteorRain"})
        EXPECT_TRUE(effects.count(cls)) << cls;

    // Gathers the buff classes carried by the staffs, helmets and armour pieces; a class in
    // BuffClasses that no item carries fails by name.
    std::set<std::string> used;
    auto take = [&](const std::vector<BuffSpec>& v) {
        for (auto& b : v) used.insert(b.Class);
    };
    for (auto& s : c.Staffs.StaffsList) take(s.Buffs);
    for (auto& h : c.Helmets.HelmetsList) take(h.Buffs);
    for (auto& a : c.Armors.ArmorSetsList) take(a.Body.Buffs), take(a.Arms.Buffs), take(a.Legs.Buffs);
    for (auto& cls : BuffClasses()) EXPECT_TRUE(used.count(std::string(cls.className))) << cls.className;
}

TEST(ShippedContent, PricesMakeAFirstPurchaseReachableAndKeepALongGoal) {
    const Catalogues c = LoadCatalogues(Shipped()).data;
    // A battle earns some 10 to 30 coins: something must be affordable after two or three.
    int cheapest = 1 << 30, dearest = 0;
    // Free items are skipped, since a price of 0 would pass the cheapest check without anything
    // being bought. The start of 1 << 30 is only there to be replaced by the first price seen.
    auto see = [&](int price) {
        if (price > 0) cheapest = std::min(cheapest, price), dearest = std::max(dearest, price);
    };
    for (auto& s : c.Staffs.StaffsList)
        if (s.isPublished) see(s.Price);
    for (auto& b : c.Balls.FireballsList) see(b.Price);
    for (auto& h : c.Helmets.HelmetsList) see(h.Price);
    for (auto& a : c.Armors.ArmorSetsList) see(a.BodyPrice), see(a.LegsPrice);
    // Only a skill's first level is looked at, so costly upgrades cannot meet the long goal on
    // their own.
    for (auto& k : c.Skills.SkillsList) see(static_cast<int>(k.Levels[0].Price));
    EXPECT_LE(cheapest, 60);
    EXPECT_GE(dearest, 2000);
}

TEST(ShippedContent, StarterStaffAndBallCostNothing) {
    // The fresh record hands them out without a purchase key, so the shop must not ask
    // coins for what the player already holds.
    const Catalogues c = LoadCatalogues(Shipped()).data;
    // The record is read as plain JSON, not through the loader. An ID that matches no catalogue
    // row is passed over here; DefaultRecordMustNameCatalogueItems covers that case.
    std::ifstream in(Shipped() / "catalogues" / "default_player.json");
    json d = json::parse(in);
    for (auto& s : c.Staffs.StaffsList)
        if (s.ID == d["StaffID"]) {
            EXPECT_EQ(s.Price, 0);
        }
    for (auto& b : c.Balls.FireballsList)
        for (auto& id : d["BallsList"])
            if (b.ID == id) {
                EXPECT_EQ(b.Price, 0);
            }
}

TEST(ShippedContent, RowsReadEveryAuthoredValue) {
    const Catalogues c = LoadCatalogues(Shipped()).data;
    auto& balls = c.Balls.FireballsList;
    auto fire = std::find_if(balls.begin(), balls.end(), [](auto& b) { return b.ID == "frbl"; });
    ASSERT_NE(fire, balls.end());
    EXPECT_EQ(fire->DmgType, DamageType::FIRE);
    EXPECT_EQ(fire->Kind, "FireBall");
    EXPECT_GT(fire->Damage, 0);
    EXPECT_GT(fire->Speed, 0);
    EXPECT_FLOAT_EQ(fire->Force, 5);
    // The second argument is the fallback for an absent value, and 0 differs from the expected 3,
    // so the number must come from the file. The key has to be spelled as the data spells it.
    EXPECT_DOUBLE_EQ(fire->KindValue("ExplosionRaduis", 0), 3);
    EXPECT_EQ(fire->SpriteOf("Charged"), "items/balls/ball_fire_charged");
    EXPECT_EQ(fire->Icon, "items/balls/ball_fire_icon");

    auto& staffs = c.Staffs.StaffsList;
    auto frost = std::find_if(staffs.begin(), staffs.end(), [](auto& s) { return s.ID == "ice"; });
    ASSERT_NE(frost, staffs.end());
    EXPECT_EQ(frost->Sprite, "items/staffs/staff_ice");
    ASSERT_EQ(frost->Buffs.size(), 1u);
    EXPECT_EQ(frost->Buffs[0].Class, "BallChargeTimeReduceBuff");
    EXPECT_DOUBLE_EQ(frost->Buffs[0].Get("ReducePercent"), 10);

    EXPECT_FLOAT_EQ(c.Buffs.MinRegenerationTimePercent, 50);
    EXPECT_EQ(c.Buffs.Info.size(), 15u);
}

TEST_F(ContentCopy, DuplicateIDsAreReportedWithBothEntries) {
    json j = Read("catalogues/helmets.json");
    // Row 3 takes over the ID of row 1; the report is placed at the later row and points back to
    // the earlier one.
    j["HelmetsList"][3]["ID"] = j["HelmetsList"][1]["ID"];
    Write("catalogues/helmets.json", j);
    auto errors = CheckCatalogues(dir_);
    std::string id = j["HelmetsList"][1]["ID"];
    EXPECT_TRUE(AnyContains(errors, "catalogues/helmets.json: HelmetsList[3] \"" + id + "\": duplicate ID",
                            "HelmetsList[1]"))
        << Joined(errors);
}

// One planted fault: in the given file and list, the row at index gets field set to value, and the
// report must contain the expected text. As null means removal, a field that holds null cannot be
// tested with this table.
struct RowFault {
    const char* file;
    const char* list;
    int index;
    const char* field;
    json value;  // null: remove the field
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing parameter
// instead of its raw bytes, so it has to stay in the namespace of RowFault.
void PrintTo(const RowFault& f, std::ostream* os) { *os << f.file << " [" << f.index << "]." << f.field; }

class RowFaults : public ContentCopy, public ::testing::WithParamInterface<RowFault> {};

TEST_P(RowFaults, AreReportedWithFileEntryAndField) {
    const RowFault& f = GetParam();
    std::string rel = std::string("catalogues/") + f.file;
    json j = Read(rel);
    json& row = j[f.list][f.index];
    // Taken before the damage, because the report quotes the row's ID; when the fault is in the ID
    // itself, the new value replaces it further down.
    std::string id = row["ID"];
    if (f.value.is_null())
        row.erase(f.field);
    else
        row[f.field] = f.value;
    if (std::string_view(f.field) == "ID") id = f.value;
    Write(rel, j);
    auto errors = CheckCatalogues(dir_);
    std::string where = rel + ": " + f.list + "[" + std::to_string(f.index) + "] \"" + id + "\"";
    EXPECT_TRUE(AnyContains(errors, where, f.expected)) << "wanted " << where << " ... " << f.expected << "\n"
                                                        << Joined(errors);
}

// A price of 0 is allowed, as the starter items have it, while a Speed or HelmetHealth of 0 is
// not. Levels count from 0, so with three levels 3 is the first index past the end. "Pirce" is a
// misspelt key that must be reported and not ignored.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, RowFaults,
    ::testing::Values(
        RowFault{"staffs.json", "StaffsList", 2, "Price", nullptr, "missing field \"Price\""},
        RowFault{"staffs.json", "StaffsList", 2, "Price", -5, "\"Price\" is -5, outside"},
        RowFault{"staffs.json", "StaffsList", 2, "Price", 12.5, "must be a whole number"},
        RowFault{"staffs.json", "StaffsList", 1, "BallID", "nosuchball", "\"nosuchball\" is not in balls"},
        RowFault{"staffs.json", "StaffsList", 1, "Pirce", 10, "unknown field \"Pirce\""},
        RowFault{"staffs.json", "StaffsList", 1, "isBought", true, "run-time field \"isBought\""},
        RowFault{"balls.json", "FireballsList", 0, "DmgType", 9, "\"DmgType\" must be a damage kind"},
        RowFault{"balls.json", "FireballsList", 0, "Speed", 0, "\"Speed\" is 0, outside"},
        RowFault{"balls.json", "FireballsList", 0, "Kind", "SquareBall", "\"SquareBall\" is not one of"},
        RowFault{"balls.json", "FireballsList", 1, "ChargeTime", nullptr, "missing field \"ChargeTime\""},
        RowFault{"helmets.json", "HelmetsList", 0, "HelmetHealth", 0, "\"HelmetHealth\" is 0"},
        RowFault{"armor_sets.json", "ArmorSetsList", 0, "ID", "a&b", "must not contain \"&\""},
        RowFault{"armor_sets.json", "ArmorSetsList", 0, "ID", "none", "reserved"},
        RowFault{"skills.json", "SkillsList", 0, "Levels", json::array(), "at least one level"},
        RowFault{"skills.json", "SkillsList", 0, "Level", 3, "past the last level"},
        RowFault{"skills.json", "SkillsList", 0, "Effect", "Teleport", "not a skill effect class"}));

TEST_F(ContentCopy, BuffFaultsNameTheItemAndTheBuff) {
    json j = Read("catalogues/staffs.json");
    // Four faults in one list: a value out of range, a fraction where a whole number is needed, a
    // field the class does not have, and an unknown class. The check may not stop at the first.
    // Row 1 must be the "ice" staff, whose ID the expected text quotes.
    j["StaffsList"][1]["Buffs"] = json::parse(R"([
        {"Class":"BallChargeTimeReduceBuff","ReducePercent":150},
        {"Class":"BallCountIncreaseBuff","BallsCount":1.5},
        {"Class":"BallCountIncreaseBuff","Percent":3},
        {"Class":"NoSuchBuff"}])");
    Write("catalogues/staffs.json", j);
    auto errors = CheckCatalogues(dir_);
    std::string where = "catalogues/staffs.json: StaffsList[1] \"ice\" Buffs";
    EXPECT_TRUE(AnyContains(errors, where + "[0] (BallChargeTimeReduceBuff)",
                            "\"ReducePercent\" is 150, outside 0..100"))
        << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, where + "[1] (BallCountIncreaseBuff)", "whole number")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, where + "[2] (BallCountIncreaseBuff)", "unknown field \"Percent\""))
        << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, where + "[3]", "unknown buff class \"NoSuchBuff\"")) << Joined(errors);
}

TEST_F(ContentCopy, RowsWithFaultsStillLoadWhileUnusableRowsAreLeftOut) {
    json j = Read("catalogues/skills.json");
    // Counted before the extra row is added, so n is also the index of the 42. With ten rows in
    // the file, eleven are read, and the one without levels and the 42 drop out, leaving nine,
    // which is n - 1.
    size_t n = j["SkillsList"].size();
    j["SkillsList"][0].erase("Description");
    j["SkillsList"][1]["Levels"] = json::array();
    j["SkillsList"].push_back(42);
    Write("catalogues/skills.json", j);
    CatalogueLoad load = LoadCatalogues(dir_);
    // The row without a description stays (with an empty one); the one without levels cannot be used.
    EXPECT_EQ(load.data.Skills.SkillsList.size(), n - 1);
    EXPECT_EQ(load.data.Skills.SkillsList[0].ID, j["SkillsList"][0]["ID"]);
    EXPECT_TRUE(AnyContains(load.errors, "SkillsList[" + std::to_string(n) + "]", "must be an object"));
}

TEST_F(ContentCopy, UnreadableFilesAreReportedNotThrown) {
    // The text is cut off in the middle of the list. One broken file must not end the check: its
    // rows count as absent, and rules that need them report on top of the file's own error.
    WriteText("catalogues/balls.json", "{ \"FireballsList\": [ ");
    fs::remove(dir_ / "catalogues" / "spears.json");
    auto errors = CheckCatalogues(dir_);
    EXPECT_TRUE(AnyContains(errors, "catalogues/balls.json: not a JSON object"));
    EXPECT_TRUE(AnyContains(errors, "catalogues/spears.json: cannot be read"));
    // Without balls every staff's ball and the required balls are missing too.
    EXPECT_TRUE(AnyContains(errors, "missing the ball \"frbl\""));
    EXPECT_TRUE(AnyContains(errors, "needs at least one spear"));
}

TEST_F(ContentCopy, CrossFileRulesAreChecked) {
    json staffs = Read("catalogues/staffs.json");
    for (auto& s : staffs["StaffsList"]) s["isPublished"] = false;
    Write("catalogues/staffs.json", staffs);
    json skills = Read("catalogues/skills.json");
    auto& list = skills["SkillsList"];
    // Erasing shifts the next row into slot i, so i steps back to look at it. At i = 0 the
    // unsigned index wraps round, and the loop's increment brings it back to 0.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]["ID"] == "time") list.erase(i--);
    for (auto& k : list)
        if (k["Effect"] == "MeteorRain") k["EffectValues"]["MagicBallID"] = "rock";
    Write("catalogues/skills.json", skills);
    json buffs = Read("catalogues/buffs.json");
    // Entry 4 held number 5. Giving it 6 makes two faults at once: buff 5 is left without an entry
    // and buff 6 has two.
    buffs["Info"][4]["ID"] = 6;
    Write("catalogues/buffs.json", buffs);

    auto errors = CheckCatalogues(dir_);
    EXPECT_TRUE(AnyContains(errors, "no published staff")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "missing the skill \"time\"")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "\"MagicBallID\" \"rock\" is not a ball")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "buff 5 (FanShieldBladesBuff) has 0 entries")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "buff 6 (HealthIncreaseBuff) has 2 entries")) << Joined(errors);
}

TEST_F(ContentCopy, DefaultRecordMustNameCatalogueItems) {
    json d = Read("catalogues/default_player.json");
    // One unknown ID each for staff, balls, skills and armour. In the ball list it follows a real
    // one, so the report has to name the entry at fault and not just the field.
    d["StaffID"] = "twig";
    d["BallsList"] = {"frbl", "pebble"};
    d["_skillsEquipped"] = {"", "", "warp", ""};
    d["ArmorWeared"]["LegsSetID"] = "tin";
    Write("catalogues/default_player.json", d);
    auto errors = CheckCatalogues(dir_);
    EXPECT_TRUE(AnyContains(errors, "default_player.json", "\"StaffID\" \"twig\"")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "default_player.json", "ball \"pebble\"")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "default_player.json", "skill \"warp\"")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "default_player.json", "\"ArmorWeared.LegsSetID\" \"tin\""))
        << Joined(errors);
}

TEST_F(ContentCopy, ShopTextsAreCheckedInEveryLocale) {
    json de = Read("strings/de/Shop.json");
    // Each edit breaks a different rule: a missing text, a lost placeholder, a brace left open and
    // a text nothing asks for. The English file is untouched, and the last check makes sure it is
    // not blamed for the others.
    de.erase("Oak Staff");
    de["BuffHealthSteal"] = "{0} % Chance";  // loses the amount
    de["BuffHealthIncrease"] = "Gesundheit +{0";
    de["Unused phrase"] = "x";
    Write("strings/de/Shop.json", de);
    fs::remove(dir_ / "strings" / "ru" / "Shop.json");
    auto errors = CheckCatalogues(dir_);
    EXPECT_TRUE(AnyContains(errors, "strings/de/Shop.json: no text for \"Oak Staff\"")) << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "strings/de/Shop.json: text of \"BuffHealthSteal\" does not show {1}"))
        << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "strings/de/Shop.json: text of \"BuffHealthIncrease\""))
        << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "strings/de/Shop.json: \"Unused phrase\" is used by nothing"))
        << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "strings/ru/Shop.json: cannot be read")) << Joined(errors);
    EXPECT_FALSE(AnyContains(errors, "strings/en/")) << Joined(errors);
}

TEST_F(ContentCopy, SpriteNamesMustHaveArtWhenArtIsShipped) {
    json j = Read("catalogues/helmets.json");
    j["HelmetsList"][0]["Sprite"] = "items/helmets/helmet_paper";
    Write("catalogues/helmets.json", j);
    std::string id = j["HelmetsList"][0]["ID"];
    // The copy carries no art folder: nothing to compare against, so nothing is said.
    EXPECT_FALSE(AnyContains(CheckCatalogues(dir_), "no art for sprite"));
    // An installed or packaged art folder keeps its data files but not the SVG sources.
    fs::create_directories(dir_ / "art" / "backgrounds");
    std::ofstream(dir_ / "art" / "backgrounds" / "backgrounds.json") << "[]";
    EXPECT_FALSE(AnyContains(CheckCatalogues(dir_), "no art for sprite"));
    // Overwriting is needed because backgrounds.json is already there, and the copy would throw on
    // it otherwise.
    fs::copy(Shipped() / "art", dir_ / "art",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto errors = CheckCatalogues(dir_);
    EXPECT_TRUE(AnyContains(
        errors, "catalogues/helmets.json: \"" + id + "\": no art for sprite \"items/helmets/helmet_paper\""))
        << Joined(errors);
    // Exactly one line: the other sprite names in the catalogues have their art, so the report
    // comes from the planted name alone.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](auto& l) { return l.find("no art") != std::string::npos; }),
              1)
        << Joined(errors);
}

TEST_F(ContentCopy, SoundNamesMustBeInTheSoundTableWhenItIsShipped) {
    json j = Read("catalogues/balls.json");
    j["FireballsList"][2]["ImpactSound"] = "Splat";
    Write("catalogues/balls.json", j);
    std::string id = j["FireballsList"][2]["ID"];
    // Without a sound table in the copy there is nothing to look names up in, so the unknown sound
    // goes unreported until the file is added below.
    EXPECT_FALSE(AnyContains(CheckCatalogues(dir_), "Splat"));
    fs::create_directories(dir_ / "sounds");
    fs::copy_file(Shipped() / "sounds" / "sounds.json", dir_ / "sounds" / "sounds.json");
    auto errors = CheckCatalogues(dir_);
    EXPECT_TRUE(AnyContains(
        errors, "catalogues/balls.json: \"" + id + "\": sound \"Splat\" is not in sounds/sounds.json"))
        << Joined(errors);
}

TEST(ContentPath, OverrideWinsOverTheEnvironment) {
    fs::path before = ContentDir();
    fs::path scratch = fs::temp_directory_path() / "qm_content_override";
    fs::create_directories(scratch / "catalogues");
    SetContentDir(scratch);
    EXPECT_EQ(ContentDir(), scratch);
    // An empty path removes the override. Without this, tests that run later in the same process
    // would look in the scratch folder, which is deleted below.
    SetContentDir({});
    EXPECT_EQ(ContentDir(), before);
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace qm
