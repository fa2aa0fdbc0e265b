// The helmet and armour the player wears give their buffs through the templates built
// from the catalogues.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/core/Data_LoaderController.h"
#include "game/enemies/Defences.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/scenes/Templates.h"
#include "tests/support/GameStatics.h"

namespace qm::test {
namespace {

class WornItems : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        Data_LoaderController::ResetForTests();
        Data_LoaderController::Init();
        ResetGameStatics();
        game::BuildBattleTemplates();
        GameObject* holder = engine.CreateObject("Managers");
        staffs = holder->AddComponent<StaffsManager>();
        armor = holder->AddComponent<ArmorManager>();
        staffs->Init();
        armor->Init();
    }
    void TearDown() override {
        ResetGameStatics();
        Data_LoaderController::ResetForTests();
        PreferenceStore::SetCurrent(nullptr);
        Log::CaptureForTests(false);
    }

    Engine engine{EngineConfig{.virtualClock = true}};
    StaffsManager* staffs = nullptr;
    ArmorManager* armor = nullptr;
};

TEST_F(WornItems, HelmetAndArmourPartsGiveTheirBuffs) {
    struct Case {
        const char* name;
        const char* head;
        const char* body;
        const char* arms;
        const char* legs;
        bool useHelmet;
        float damageReduce;
        float health;
        int blades;
        float regenTimeShare;
    };
    const Case cases[] = {
        {"nothing worn", "none", "none", "none", "none", true, 0, 0, 0, 0},
        {"10 % helmet and 20 % body", "horned", "gold", "none", "none", true, 0.30f, 50, 0, 0},
        {"the same after the helmet is lost", "horned", "gold", "none", "none", false, 0.20f, 50, 0, 0},
        {"iron body, gold arms, iron legs", "none", "iron", "gold", "iron", true, 0.10f, 30, 3, 0},
        {"arms with two blades", "none", "none", "crystal", "none", true, 0, 0, 2, 0},
        {"regeneration shares add up", "leather", "crystal", "none", "gold", true, 0, 0, 0, 0.45f},
        {"a set without that piece gives nothing", "none", "none", "bronze", "none", true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArmorItem& worn = PlayerManager::Items.ArmorWeared;
        worn.HeadSetID = c.head;
        worn.BodySetID = c.body;
        worn.ArmsSetID = c.arms;
        worn.LegsSetID = c.legs;
        BuffsManager::SetBuffs(c.useHelmet);
        EXPECT_NEAR(BuffsManager::DamageReduceCoef, c.damageReduce, 1e-5f);
        EXPECT_FLOAT_EQ(BuffsManager::AdditionalHealth(), c.health);
        EXPECT_EQ(BuffsManager::FanShieldBlades(), c.blades);
        EXPECT_NEAR(BuffsManager::HealthRegenerationTimeReduceCoef(), c.regenTimeShare, 1e-5f);
    }
}

TEST_F(WornItems, EveryHelmetTemplateStartsWithItsRowsHealth) {
    ASSERT_FALSE(ArmorManager::Helms.HelmetsList.empty());
    for (Helmet& h : ArmorManager::Helms.HelmetsList) {
        SCOPED_TRACE(h.ID);
        ASSERT_NE(h.HelmetPrefab, nullptr);
        auto* hc = h.HelmetPrefab->GetComponentInChildren<HelmetController>(true);
        ASSERT_NE(hc, nullptr);
        hc->Health = 1;
    }
    armor->Init();  // the start-up copy
    for (Helmet& h : ArmorManager::Helms.HelmetsList)
        EXPECT_EQ(h.HelmetPrefab->GetComponentInChildren<HelmetController>(true)->Health, h.HelmetHealth)
            << h.ID;
}

}  // namespace
}  // namespace qm::test
