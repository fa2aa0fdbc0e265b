/*
 * Tests how the buffs on worn equipment are collected and turned into the numbers and texts the
 * game shows. A test hangs template objects with buffs on catalogue entries, writes the worn IDs
 * into PlayerManager::Items and then starts a BuffsManager, whose Init gathers the buffs into
 * static state. The getters sum, cap or cache what was gathered, so a change of equipment shows up
 * after ReInit. Descriptions take another path: a buff's number picks a text key from the
 * manager's Info list, and its fields fill the placeholders.
 */
#include "PlayerFixture.h"
#include "engine/l10n/Localization.h"
#include "engine/render/Renderer.h"
#include "game/player/ArmorSetPrefab.h"
#include "game/player/BuffTable.h"
#include "game/player/buffs/Buff.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/player/buffs/EquipmentBuffs.h"

namespace qm::test {
namespace {

class BuffsTest : public PlayerDataTest {
protected:
    void SetUp() override {
        PlayerDataTest::SetUp();
        StartOwnership();
        StartPlayer();
    }

    // Builds an object with the buffs attached and keeps it in templates_, which owns it; the raw
    // pointer stays valid as the vector grows because only the unique_ptr moves.
    GameObject* Template(std::string name, const std::vector<BuffSpec>& specs) {
        templates_.push_back(MakeTemplate(std::move(name)));
        GameObject* t = templates_.back().get();
        AddBuffs(*t, specs);
        return t;
    }
    void GiveStaff(const std::string& id, const std::vector<BuffSpec>& specs) {
        StaffsManager::GetStaffByID(id)->Prefab = Template(id, specs);
    }
    void GiveHelmet(const std::string& id, const std::vector<BuffSpec>& specs) {
        ArmorManager::GetHelmetByID(id)->HelmetPrefab = Template(id, specs);
    }
    // A set template whose pieces each show one armour sprite and carry the given buffs;
    // `bareLegs` makes the leg piece show only marked figure sprites.
    void GiveSet(const std::string& id, const std::vector<BuffSpec>& body, const std::vector<BuffSpec>& arms,
                 const std::vector<BuffSpec>& legs, bool bareLegs = false) {
        GameObject* root = Template(id, {});
        auto* holder = root->AddComponent<ArmorSetPrefab>();
        auto piece = [&](const char* name, const std::vector<BuffSpec>& specs, bool bare) {
            GameObject* p = root->CreateChild(name);
            GameObject* sprite = p->CreateChild("sprite");
            sprite->AddComponent<SpriteRenderer>();
            if (bare) sprite->AddComponent<ArmorPartMarker>();
            AddBuffs(*p, specs);
            return p;
        };
        holder->Body = piece("Body", body, false);
        holder->Arms = piece("Arms", arms, false);
        holder->Legs = piece("Legs", legs, bareLegs);
        ArmorManager::GetSetByID(id)->Prefab = root;
    }
    static BuffSpec B(std::string cls, std::vector<std::pair<std::string, double>> values) {
        return BuffSpec{std::move(cls), std::move(values)};
    }
    // One set ID dresses body, arms and legs alike. The tests pass "none" for a slot that is to
    // stay empty.
    void Wear(const std::string& staff, const std::string& helmet, const std::string& set) {
        PlayerManager::Items.StaffID = staff;
        PlayerManager::Items.ArmorWeared = ArmorItem{helmet, set, set, set};
    }
    // Call this after Wear: the buffs are collected here, and later changes to the worn items need
    // a ReInit. Info pairs a buff's number with its text key and is set before Init.
    BuffsManager* StartBuffs() {
        auto* m = engine.CreateObject("Buffs")->AddComponent<BuffsManager>();
        m->Info = {{1, "BuffBallChargeTimeReduce"}, {5, "BuffFanShieldBlades"}, {9, "BuffHealthSteal"}};
        m->Init();
        return m;
    }

    std::vector<std::unique_ptr<GameObject>> templates_;
};

TEST_F(BuffsTest, NoEquipmentGivesNothing) {
    StartBuffs();
    EXPECT_EQ(BuffsManager::buffs.size(), 0u);
    EXPECT_EQ(BuffsManager::SkillCooldownCoef(), 0);
    EXPECT_EQ(BuffsManager::AdditionalHealth(), 0);
    EXPECT_EQ(BuffsManager::FanShieldBlades(), 0);
    EXPECT_EQ(BuffsManager::DamageReduceCoef, 0);
    EXPECT_FLOAT_EQ(BuffsManager::BallChargeTime(1.5f), 1.5f);
    auto launch = BuffsManager::BallLaunch(30);
    EXPECT_FLOAT_EQ(launch.damage, 30);
    EXPECT_EQ(launch.ballCount, 0);
    EXPECT_TRUE(launch.cloneTurns.empty());
    EXPECT_EQ(launch.firedBallTurn, 0);
    EXPECT_EQ(launch.manaSteal + launch.healthSteal, 0);
}

// Two staff buffs, one helmet buff and one on each of the three pieces make 6. Health adds up
// across them as 10 + 5 + 1 = 16, and the 20% ball bonus turns 50 damage into 60.
TEST_F(BuffsTest, CollectsStaffThenHelmetThenPiecesAndSums) {
    GiveStaff("oak", {B("HealthIncreaseBuff", {{"AdditionalHealth", 10}}),
                      B("BallDamageIncreaseBuff", {{"IncreasePercent", 20}})});
    GiveHelmet("iron", {B("HealthIncreaseBuff", {{"AdditionalHealth", 5}})});
    GiveSet("leather", {B("HealthIncreaseBuff", {{"AdditionalHealth", 1}})},
            {B("IncomeDamageReduceBuff", {{"ReducePercent", 30}})}, {B("HealthRestorePerTimeBuff", {})});
    Wear("oak", "iron", "leather");
    StartBuffs();
    ASSERT_EQ(BuffsManager::buffs.size(), 6u);
    std::vector<std::string> order;
    for (auto& b : BuffsManager::buffs) order.push_back(b->gameObject()->name);
    EXPECT_EQ(order, (std::vector<std::string>{"oak", "oak", "iron", "Body", "Arms", "Legs"}));
    EXPECT_FLOAT_EQ(BuffsManager::AdditionalHealth(), 16);
    EXPECT_FLOAT_EQ(BuffsManager::DamageReduceCoef, 0.3f);
    EXPECT_FLOAT_EQ(BuffsManager::HealthRegenerationValue(), 1) << "RestoreCount defaults to 1";
    EXPECT_FLOAT_EQ(BuffsManager::BallLaunch(50).damage, 60);
}

// The caps work on the sum and not on single buffs: 70 + 50 = 120% is cut to 99%, leaving 2.0 *
// 0.01 = 0.02 s of charge time. Health regeneration stops at 50%, so 40 + 30 gives 0.5; mana's 20%
// comes through as 0.2.
TEST_F(BuffsTest, CapsApplyToTheSums) {
    GiveStaff("oak", {B("BallChargeTimeReduceBuff", {{"ReducePercent", 70}}),
                      B("SkillCooldownReduceBuff", {{"ReducePercent", 60}}),
                      B("HealthRestoreTimeReduceBuff", {{"ReducePercent", 40}})});
    GiveSet("leather",
            {B("BallChargeTimeReduceBuff", {{"ReducePercent", 50}}),
             B("SkillCooldownReduceBuff", {{"ReducePercent", 60}})},
            {B("HealthRestoreTimeReduceBuff", {{"ReducePercent", 30}}),
             B("ManaRestoreTimeReduceBuff", {{"ReducePercent", 20}})},
            {B("IncomeDamageReduceBuff", {{"ReducePercent", 100}})});
    Wear("oak", "none", "leather");
    StartBuffs();
    EXPECT_NEAR(BuffsManager::BallChargeTime(2.0f), 0.02f, 1e-6) << "120% is capped at 99%";
    EXPECT_FLOAT_EQ(BuffsManager::SkillCooldownCoef(), 0.99f);
    EXPECT_FLOAT_EQ(BuffsManager::HealthRegenerationTimeReduceCoef(), 0.5f) << "70% is capped at 50%";
    EXPECT_FLOAT_EQ(BuffsManager::ManaRegenerationTimeReduceCoef(), 0.2f);
    EXPECT_FLOAT_EQ(BuffsManager::DamageReduceCoef, 1.0f) << "damage reduction is not capped";
}

TEST_F(BuffsTest, RegenerationCapFollowsTheManagerSetting) {
    GiveStaff("oak", {B("HealthRestoreTimeReduceBuff", {{"ReducePercent", 70}})});
    Wear("oak", "none", "none");
    auto* m = StartBuffs();
    // The limit is changed after the buffs were collected and still has to take effect on the next
    // getter call. It bounds the reduction, not the remaining time: 70% is cut to 60%, giving 0.6.
    m->MinRegenerationTimePercent = 60;
    EXPECT_FLOAT_EQ(BuffsManager::HealthRegenerationTimeReduceCoef(), 0.6f);
}

TEST_F(BuffsTest, LosingTheHelmetDropsItsBuffs) {
    GiveStaff("oak", {B("HealthIncreaseBuff", {{"AdditionalHealth", 10}})});
    GiveHelmet("iron", {B("HealthIncreaseBuff", {{"AdditionalHealth", 25}}),
                        B("HealthStealChanceAndValueBuff", {{"ChancePercent", 30}, {"ValueAmount", 4}})});
    Wear("oak", "iron", "none");
    StartBuffs();
    EXPECT_FLOAT_EQ(BuffsManager::AdditionalHealth(), 35);
    EXPECT_FLOAT_EQ(BuffsManager::HealthStealChance, 30);
    // The worn items still name the helmet; the false argument alone leaves its buffs out of the
    // new collection, so health drops from 35 to the staff's 10 and the steal chance to 0.
    BuffsManager::ReInit(false);
    EXPECT_FLOAT_EQ(BuffsManager::AdditionalHealth(), 10);
    EXPECT_FLOAT_EQ(BuffsManager::HealthStealChance, 0);
}

// The leg piece shows only a marked figure sprite, so its 100 health must not be counted; the
// total would be 101 otherwise.
TEST_F(BuffsTest, PiecesWithoutArmourImagesAreSkipped) {
    GiveSet("leather", {B("HealthIncreaseBuff", {{"AdditionalHealth", 1}})}, {},
            {B("HealthIncreaseBuff", {{"AdditionalHealth", 100}})}, /*bareLegs=*/true);
    Wear("oak", "none", "leather");
    StartBuffs();
    EXPECT_FLOAT_EQ(BuffsManager::AdditionalHealth(), 1);
}

TEST_F(BuffsTest, TrajectoryBonusIsCachedUntilTheNextCollection) {
    GiveStaff("oak", {B("ExtendSightBuff", {{"NumOfPoints", 3}})});
    GiveStaff("ice", {B("ExtendSightBuff", {{"NumOfPoints", 7}})});
    Wear("oak", "none", "none");
    StartBuffs();
    EXPECT_EQ(BuffsManager::AdditionalTrajectoryPoints(), 3);
    // Only the staff has a buff here, so it sits at index 0. Editing it in place must not change
    // the answer: 3 is kept until ReInit collects again, and then the 7 of the new staff appears.
    dynamic_cast<ExtendSightBuff*>(BuffsManager::buffs[0].get())->NumOfPoints = 5;
    EXPECT_EQ(BuffsManager::AdditionalTrajectoryPoints(), 3);
    PlayerManager::Items.StaffID = "ice";
    BuffsManager::ReInit(true);
    EXPECT_EQ(BuffsManager::AdditionalTrajectoryPoints(), 7);
}

// A fan of n balls spans -2.5 * n to 2.5 * n degrees in even steps; the fired ball takes the first
// place and n - 1 clones the rest. For n = 4 that is -10 to 10 in steps of 20 / 3. A single ball
// has no clones and still turns by -2.5.
TEST_F(BuffsTest, FanAngles) {
    struct Case {
        int n;
        float fired;
        std::vector<float> clones;
    };
    for (const Case& c : {Case{0, 0, {}}, Case{1, -2.5f, {}}, Case{2, -5, {5}}, Case{3, -7.5f, {0, 7.5f}},
                          Case{4, -10, {-10.0f / 3, 10.0f / 3, 10}}}) {
        // Starting from junk values shows that FanTurns overwrites both outputs, even for n = 0,
        // and does not append to the list.
        float fired = 99;
        std::vector<float> clones{42};
        BuffsManager::FanTurns(c.n, fired, clones);
        EXPECT_FLOAT_EQ(fired, c.fired) << c.n;
        ASSERT_EQ(clones.size(), c.clones.size()) << c.n;
        for (size_t i = 0; i < clones.size(); ++i)
            EXPECT_FLOAT_EQ(clones[i], c.clones[i]) << c.n << " #" << i;
    }
}

// The staff gives 2 and the helmet's buff, written without a value, gives its default of 1. The
// sum counts the fired ball too, so two clones join it.
TEST_F(BuffsTest, ThreeBallsFlyAtMinusSevenAndAHalfZeroAndPlusSevenAndAHalf) {
    GiveStaff("oak", {B("BallCountIncreaseBuff", {{"BallsCount", 2}})});
    GiveHelmet("iron", {B("BallCountIncreaseBuff", {})});
    Wear("oak", "iron", "none");
    StartBuffs();
    auto launch = BuffsManager::BallLaunch(10);
    EXPECT_EQ(launch.ballCount, 3);
    std::vector<float> all{launch.firedBallTurn};
    all.insert(all.end(), launch.cloneTurns.begin(), launch.cloneTurns.end());
    EXPECT_EQ(all, (std::vector<float>{-7.5f, 0, 7.5f}));
}

// The roll runs from 0 to 99 and fires when it is strictly below the percentage: 30 fires for
// exactly 30 of the 100 rolls, 0 not even for a roll of 0, and 100 also for the highest roll.
TEST_F(BuffsTest, StealChanceFiresBelowItsPercent) {
    for (int r = 0; r < 100; ++r) EXPECT_EQ(BuffsManager::StealFires(30, r), r < 30) << r;
    EXPECT_FALSE(BuffsManager::StealFires(0, 0));
    EXPECT_TRUE(BuffsManager::StealFires(100, 99));

    GiveStaff("oak", {B("ManaStealChanceAndValueBuff", {{"ChancePercent", 100}, {"ValueAmount", 6}}),
                      B("HealthStealChanceAndValueBuff", {{"ChancePercent", 100}, {"ValueAmount", 4}})});
    Wear("oak", "none", "none");
    StartBuffs();
    auto launch = BuffsManager::BallLaunch(10);
    EXPECT_FLOAT_EQ(launch.manaSteal, 6);
    EXPECT_FLOAT_EQ(launch.healthSteal, 4);
}

TEST_F(BuffsTest, DescriptionsFillInTheValues) {
    StartBuffs();
    std::vector<std::pair<std::string, std::vector<std::string>>> asked;
    // Replaces the text lookup with a recorder, so the test sees the key and arguments a buff asks
    // for rather than a finished sentence.
    BuffsManager::LocalizedShopString = [&](std::string_view key, const std::vector<std::string>& args) {
        asked.emplace_back(std::string(key), args);
        return std::string("text");
    };
    FanShieldBladesBuff one, two;
    two.NumOfBlades = 2;
    HealthStealChanceAndValueBuff steal;
    steal.ChancePercent = 12.5f;
    steal.ValueAmount = 3;
    BallChargeTimeReduceBuff charge;
    charge.ReducePercent = 0.1f;
    EXPECT_EQ(one.BuffDescription(), "text");
    two.BuffDescription();
    steal.BuffDescription();
    charge.BuffDescription();
    ASSERT_EQ(asked.size(), 4u);
    // The second argument is the plural ending, empty for one blade and "s" for two. Numbers are
    // written short: 12.5, 3 without a fraction, and 0.1 without float noise.
    EXPECT_EQ(asked[0], (std::pair<std::string, std::vector<std::string>>{"BuffFanShieldBlades", {"1", ""}}));
    EXPECT_EQ(asked[1].second, (std::vector<std::string>{"2", "s"}));
    EXPECT_EQ(asked[2], (std::pair<std::string, std::vector<std::string>>{"BuffHealthSteal", {"12.5", "3"}}));
    EXPECT_EQ(asked[3].second, std::vector<std::string>{"0.1"});
}

TEST_F(BuffsTest, EnglishDescriptionsComeFromTheShippedTable) {
    engine.CreateObject("Buffs")->AddComponent<BuffsManager>()->Init();  // the shipped Info list
    HealthStealChanceAndValueBuff steal;
    steal.ChancePercent = 25;
    steal.ValueAmount = 5;
    EXPECT_EQ(steal.BuffDescription(), "25% chance to steal 5 health");
    FanShieldBladesBuff blades;
    blades.NumOfBlades = 3;
    EXPECT_EQ(blades.BuffDescription(), "3 guarding blades");
    struct Plain : Buff{QM_COMPONENT(Plain)} plain;
    EXPECT_EQ(plain.BuffDescription(), "");
}

// The content folder and startup locale are set before Initialize. The same buff object is asked
// three times, so its text has to be looked up on each call and not stored.
TEST_F(BuffsTest, DescriptionsFollowTheSelectedLocale) {
    engine.CreateObject("Buffs")->AddComponent<BuffsManager>()->Init();
    LocalizationSystem& loc = engine.System<LocalizationSystem>();
    loc.SetContentDir(ContentDir());
    loc.SetStartupLocaleCode("en");
    ASSERT_TRUE(loc.Initialize());
    HealthIncreaseBuff health;
    health.AdditionalHealth = 15;
    EXPECT_EQ(health.BuffDescription(), "Health +15");
    ASSERT_TRUE(loc.SelectLocaleByCode("de"));
    EXPECT_EQ(health.BuffDescription(), "Gesundheit +15");
    ASSERT_TRUE(loc.SelectLocaleByCode("ru"));
    EXPECT_EQ(health.BuffDescription(), "Здоровье +15");
}

// Builds one buff of each class with its fields set to 2. GetComponents must return them in the
// order they were added, so that index i matches row i of BuffClasses. A first argument of "2"
// shows that the table wrote the field the text displays.
TEST_F(BuffsTest, EveryClassHasItsNumberAndFieldsFromTheTable) {
    GameObject* t = Template("all", {});
    for (auto& cls : BuffClasses()) {
        BuffSpec spec{std::string(cls.className), {}};
        for (auto& f : cls.fields) spec.Values.emplace_back(std::string(f.name), 2);
        AddBuffs(*t, {spec});
    }
    std::vector<Buff*> all;
    t->GetComponents(all);
    ASSERT_EQ(all.size(), BuffClasses().size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->DescriptionID(), BuffClasses()[i].id) << all[i]->TypeName();
        EXPECT_EQ(all[i]->TypeName(), BuffClasses()[i].className);
        EXPECT_EQ(all[i]->DescriptionArguments().front(), "2") << all[i]->TypeName();
    }
    EXPECT_FALSE(Log::CapturedContains("Buffs:"));
}

}  // namespace
}  // namespace qm::test
