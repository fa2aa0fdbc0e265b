// The helmet and armour the player wears give their buffs through the templates built
// from the catalogues.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Renderer.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/enemies/Defences.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/scenes/Rigs.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/Templates.h"
#include "tests/support/GameStatics.h"

namespace qm::test {
namespace {

// Gives each test a store in memory, freshly loaded catalogues, the templates built from them and
// running staff and armour managers. A test records an outfit with Wear, builds a figure with Mage
// and looks at its places through PartOf and Shown. Wear must come before Mage, because the figure
// dresses itself as it starts.
class WornItems : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        // The store is replaced before the loader and the managers start, so what they keep there
        // belongs to this test alone.
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        Data_LoaderController::ResetForTests();
        Data_LoaderController::Init();
        ResetGameStatics();
        // Comes after the loader's Init, since the templates are built from the catalogues it
        // loads.
        game::BuildBattleTemplates();
        GameObject* holder = engine.CreateObject("Managers");
        staffs = holder->AddComponent<StaffsManager>();
        armor = holder->AddComponent<ArmorManager>();
        staffs->Init();
        armor->Init();
    }
    void TearDown() override {
        // Runs while the engine and the templates still exist, as members are destroyed only after
        // TearDown. The store is taken away after the game values and the loader have been reset.
        ResetGameStatics();
        Data_LoaderController::ResetForTests();
        PreferenceStore::SetCurrent(nullptr);
        Log::CaptureForTests(false);
    }

    /// Puts on what the player wears in the record (not announced).
    static void Wear(const char* head, const char* body, const char* arms, const char* legs) {
        // The fields go in the order head, body, arms, legs. All four are replaced, so nothing is
        // left over from an earlier outfit. A figure that already stands keeps its look until
        // PlayerArmorEquipped is sent.
        PlayerManager::Items.ArmorWeared = ArmorItem{head, body, arms, legs};
    }
    /// A live mage figure dressed by its ArmorPart components.
    GameObject* Mage() {
        game::FigureSpec spec = game::DefaultFigureSpec("mage");
        // The figure is built without its named controller, as these tests only need its limbs and
        // armour places.
        spec.controller.clear();
        templates_.push_back(game::BuildFigureTemplate(spec));
        auto* rig = templates_.back()->GetComponent<game::FigureRig>();
        // The places are added to the template before it is copied, so the live figure has them
        // from its first frame.
        game::AddArmorParts(*rig);
        GameObject* mage = Instantiate(*templates_.back(), Vec3{0, 0, 0});
        // Lets the copied components start. This is when the ArmorPart places read the recorded
        // outfit and put their pieces on.
        engine.RunFrames(1);
        return mage;
    }
    static ArmorPart* PartOf(GameObject* mage, ArmorPartType type) {
        for (ArmorPart* p : mage->GetComponentsInChildren<ArmorPart>(true))
            if (p->Type == type) return p;
        // Null when the figure has no such place, so callers assert on the result before using it.
        return nullptr;
    }
    /// The pictures the place shows now: the sprites of its piece, empty when it shows none.
    static std::string Shown(ArmorPart* part) {
        // Names are joined with a space, so two visible sprites give "a b". A match with a single
        // name therefore also proves that nothing else is drawn there. A null part and a place
        // without a piece both give the empty text.
        std::string out;
        if (GameObject* piece = part ? part->piece() : nullptr)
            for (SpriteRenderer* sr : piece->GetComponentsInChildren<SpriteRenderer>())
                if (sr->enabled()) out += (out.empty() ? "" : " ") + sr->sprite.name();
        return out;
    }

    Engine engine{EngineConfig{.virtualClock = true}};
    StaffsManager* staffs = nullptr;
    ArmorManager* armor = nullptr;
    // Owns the figure templates for the length of the test. Declared after engine, so they are
    // destroyed before it.
    std::vector<std::unique_ptr<GameObject>> templates_;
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
    // The second and third rows differ only in useHelmet: 0.10 from the helmet and 0.20 from the
    // body make 0.30, and without the helmet 0.20 is left while the 50 health of the body stays.
    // In the regeneration row three pieces of different sets add up to 0.45.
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
        // The rows share one set of static buffs, so each call has to replace the last result
        // rather than add to it. Otherwise the third row would still carry the 0.30 of the second.
        BuffsManager::SetBuffs(c.useHelmet);
        // Compared with a tolerance because the share is a sum of floats such as 0.1 and 0.2,
        // which need not give exactly 0.3.
        EXPECT_NEAR(BuffsManager::DamageReduceCoef, c.damageReduce, 1e-5f);
        EXPECT_FLOAT_EQ(BuffsManager::AdditionalHealth(), c.health);
        EXPECT_EQ(BuffsManager::FanShieldBlades(), c.blades);
        EXPECT_NEAR(BuffsManager::HealthRegenerationTimeReduceCoef(), c.regenTimeShare, 1e-5f);
    }
}

TEST_F(WornItems, EveryHelmetTemplateStartsWithItsRowsHealth) {
    // With an empty list both loops below would pass without checking a thing.
    ASSERT_FALSE(ArmorManager::Helms.HelmetsList.empty());
    for (Helmet& h : ArmorManager::Helms.HelmetsList) {
        SCOPED_TRACE(h.ID);
        ASSERT_NE(h.HelmetPrefab, nullptr);
        auto* hc = h.HelmetPrefab->GetComponentInChildren<HelmetController>(true);
        ASSERT_NE(hc, nullptr);
        // Spoils the health in the template itself, so the check after Init passes only if Init
        // writes the row's value again.
        hc->Health = 1;
    }
    armor->Init();  // the start-up copy
    for (Helmet& h : ArmorManager::Helms.HelmetsList)
        EXPECT_EQ(h.HelmetPrefab->GetComponentInChildren<HelmetController>(true)->Health, h.HelmetHealth)
            << h.ID;
}

TEST_F(WornItems, EveryPlaceOfTheMageShowsWhatTheWornArmourGivesIt) {
    using T = ArmorPartType;
    struct Case {
        const char* name;
        const char *head, *body, *arms, *legs;
        // Pairs a place with the sprite it must show. The full outfit lists ten of the eleven
        // places, so BODY_BOTTOM has to stay empty even then.
        std::vector<std::pair<T, const char*>> shown;  // places not listed show nothing
    };
    // The order matters, because one figure wears the rows in turn and each must clear what the
    // row before put on. The bronze row, for example, has to remove the horned helmet, the iron
    // torso and the gold arms and swap the leather legs for bronze ones.
    const Case cases[] = {
        {"nothing worn", "none", "none", "none", "none", {}},
        {"a full outfit",
         "horned",
         "iron",
         "gold",
         "leather",
         {{T::HELMET, "items/helmets/helmet_horned"},
          {T::BODY, "items/armor/armor_iron_torso"},
          {T::L_ARM_TOP, "items/armor/armor_gold_upper_arm"},
          {T::R_ARM_TOP, "items/armor/armor_gold_upper_arm"},
          {T::L_ARM_BOTTOM, "items/armor/armor_gold_lower_arm"},
          {T::R_ARM_BOTTOM, "items/armor/armor_gold_lower_arm"},
          {T::L_LEG_TOP, "items/armor/armor_leather_upper_leg"},
          {T::R_LEG_TOP, "items/armor/armor_leather_upper_leg"},
          {T::L_LEG_BOTTOM, "items/armor/armor_leather_lower_leg"},
          {T::R_LEG_BOTTOM, "items/armor/armor_leather_lower_leg"}}},
        {"arms of a set that has none, legs of one that has",
         "",
         "none",
         "bronze",
         "bronze",
         {{T::L_LEG_TOP, "items/armor/armor_bronze_upper_leg"},
          {T::R_LEG_TOP, "items/armor/armor_bronze_upper_leg"},
          {T::L_LEG_BOTTOM, "items/armor/armor_bronze_lower_leg"},
          {T::R_LEG_BOTTOM, "items/armor/armor_bronze_lower_leg"}}},
        {"an unknown set and helmet", "tin", "tin", "none", "none", {}},
        {"the helmet alone", "wizard", "none", "none", "none", {{T::HELMET, "items/helmets/helmet_wizard"}}},
    };
    // The first outfit is put on when the figure starts, every later one on the announcement.
    GameObject* mage = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wear(c.head, c.body, c.arms, c.legs);
        if (!mage) {
            mage = Mage();
        } else {
            EventManager::SendEvent(Events::PlayerArmorEquipped);
            // The replaced pieces leave at the end of a frame, so the children can be counted only
            // after it has run.
            engine.RunFrames(1);
        }
        ASSERT_EQ(mage->GetComponentsInChildren<ArmorPart>().size(), 11u) << "one per place";
        // Walks the enum by number and relies on BODY_BOTTOM being its last value. Each place is
        // checked, including those that must be empty.
        for (int t = 0; t <= static_cast<int>(T::BODY_BOTTOM); ++t) {
            SCOPED_TRACE(t);
            std::string want;
            for (const auto& [type, sprite] : c.shown)
                if (static_cast<int>(type) == t) want = sprite;
            ArmorPart* part = PartOf(mage, static_cast<T>(t));
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(Shown(part), want);
            // What an earlier outfit put there is gone with the end of the frame.
            size_t pieces = 0;
            for (size_t i = 0; i < part->transform().childCount(); ++i) {
                GameObject* ch = part->transform().GetChild(i).gameObject();
                // Only direct children that carry an armour marker or a helmet controller count as
                // pieces. Other children of the place are ignored.
                if (ch->GetComponent<ArmorPartMarker>() || ch->GetComponent<HelmetController>()) ++pieces;
            }
            EXPECT_EQ(pieces, want.empty() ? 0u : 1u);
        }
    }
}

TEST_F(WornItems, AWornPieceLiesOnItsLimbAndDrawsOverIt) {
    Wear("none", "iron", "iron", "none");
    GameObject* mage = Mage();
    // One place in the middle, one on the near side and one on the far side, which the order
    // checks after the loop compare.
    for (ArmorPartType t : {ArmorPartType::BODY, ArmorPartType::R_ARM_TOP, ArmorPartType::L_ARM_BOTTOM}) {
        SCOPED_TRACE(static_cast<int>(t));
        ArmorPart* part = PartOf(mage, t);
        ASSERT_NE(part, nullptr);
        ASSERT_NE(part->limb.get(), nullptr);
        GameObject* piece = part->piece();
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->transform().parent(), &part->transform());
        EXPECT_EQ(piece->GetComponent<SpriteRenderer>(), nullptr)
            << "the bare limb of the template is dropped";
        Transform& tf = piece->transform();
        // With no offset and no turn against its parent, the piece sits right on its place and
        // moves with it.
        EXPECT_FLOAT_EQ(tf.localPosition.x, 0);
        EXPECT_FLOAT_EQ(tf.localPosition.y, 0);
        EXPECT_FLOAT_EQ(tf.localRotation, 0);
        EXPECT_FLOAT_EQ(tf.localScale.x, 1) << "mirrored from the template's left-facing layout";
        auto art = piece->GetComponentsInChildren<SpriteRenderer>();
        ASSERT_EQ(art.size(), 1u);
        EXPECT_EQ(art[0]->sortingLayerName, part->limb->sortingLayerName);
        // Layer and order both come from the limb, and the step of 2 is the same for each piece.
        // That is why the pieces keep the order of their limbs, which the checks below rely on.
        EXPECT_EQ(art[0]->sortingOrder, part->limb->sortingOrder + 2);
    }
    // Near pieces draw over near limbs and far pieces under them, as the limbs themselves do.
    EXPECT_GT(
        PartOf(mage, ArmorPartType::R_ARM_TOP)
            ->piece()
            ->GetComponentInChildren<SpriteRenderer>()
            ->sortingOrder,
        PartOf(mage, ArmorPartType::BODY)->piece()->GetComponentInChildren<SpriteRenderer>()->sortingOrder);
    EXPECT_LT(
        PartOf(mage, ArmorPartType::L_ARM_BOTTOM)
            ->piece()
            ->GetComponentInChildren<SpriteRenderer>()
            ->sortingOrder,
        PartOf(mage, ArmorPartType::BODY)->piece()->GetComponentInChildren<SpriteRenderer>()->sortingOrder);
}

TEST_F(WornItems, TheWornHelmetIsTheCataloguesHelmetOnTheMagesSide) {
    Wear("knight", "none", "none", "none");
    GameObject* mage = Mage();
    ArmorPart* part = PartOf(mage, ArmorPartType::HELMET);
    ASSERT_NE(part, nullptr);
    // Called directly on the place, without changing the record or sending an event, so this shows
    // SetHelmet alone swapping the knight helmet for the iron one.
    part->SetHelmet("iron");
    engine.RunFrames(1);
    ASSERT_EQ(part->transform().childCount(), 1u) << "the knight helmet made way";
    auto* hc = part->GetComponentInChildren<HelmetController>();
    ASSERT_NE(hc, nullptr);
    // The live helmet starts with the full health of the iron helmet's row.
    EXPECT_FLOAT_EQ(hc->Health, 80);
    EXPECT_EQ(hc->gameObject()->tag, "Player");
    EXPECT_GT(hc->GetComponent<SpriteRenderer>()->sortingOrder, part->limb->sortingOrder) << "over the head";

    // "none", the empty text and an unknown name all have to leave the head bare. Only the first
    // takes a helmet off; the other two run on a place that is already empty and must leave it so.
    for (const char* off : {"none", "", "no-such-helmet"}) {
        SCOPED_TRACE(off);
        part->SetHelmet(off);
        engine.RunFrames(1);
        EXPECT_EQ(part->transform().childCount(), 0u);
        EXPECT_EQ(part->piece(), nullptr);
    }
}

TEST_F(WornItems, OnlyTheEmptyTextAndNoneMeanNothingWorn) {
    // The comparison is exact and minds the case: "None" counts as something worn, while "none"
    // does not.
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"none", false}, {"None", true}, {"iron", true}};
    for (const auto& [param, worn] : cases) EXPECT_EQ(ArmorPart::CheckWeared(param), worn) << param;
}

}  // namespace
}  // namespace qm::test
