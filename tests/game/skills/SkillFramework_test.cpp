// Registration, the ready timer and its event, and the battle's skill buttons with their overlay.
#include "engine/ui/RectTransform.h"
#include "tests/game/skills/SkillFixture.h"

namespace qm::test {
namespace {

// Checks the state right after waking: the object is inactive, sits under the relay and still has
// its world position (2, 3) despite that move. The start event must then switch it on although it
// was inactive when the event was sent.
TEST_F(SkillTest, RegistrationPutsTheSkillToSleepUnderItsRelay) {
    auto* k = SkillObject<ForceShieldAbsorber>("fsab", {2, 3});
    GameObject* go = k->gameObject();
    EXPECT_FALSE(go->activeSelf()) << "a skill's object is active only while it is used";
    ASSERT_NE(k->relay(), nullptr);
    EXPECT_EQ(k->relay()->gameObject()->name, "Skill ID:fsab");
    EXPECT_EQ(go->transform().parent(), &k->relay()->transform());
    EXPECT_EQ(go->transform().position().xy(), (Vec2{2, 3})) << "it stays where the scene put it";

    Send("Start_Skill_fsab");
    EXPECT_TRUE(go->activeSelf());
}

TEST_F(SkillTest, MissingOrUnknownIdentifiersAreReported) {
    auto* none = SkillObject<ForceShieldAbsorber>("");
    EXPECT_TRUE(Log::CapturedContains("): This script must contain skill ID"));
    EXPECT_EQ(none->relay(), nullptr);
    EXPECT_TRUE(none->gameObject()->activeSelf()) << "left untouched";

    // No catalogue row has this id, so there is no level to take a cooldown from and the time
    // stays 0.
    auto* unknown = SkillObject<ForceShieldAbsorber>("nope");
    EXPECT_TRUE(Log::CapturedContains("): Skills Manager not contain this skill ID"));
    EXPECT_FLOAT_EQ(unknown->cooldownTime, 0);
}

struct CooldownCase {
    const char* name;
    std::vector<float> buffs;  // percent each
    float ready;               // seconds, level cooldown 10
};

class Cooldown : public SkillTest, public ::testing::WithParamInterface<CooldownCase> {};

// Shares are added before they are applied, not compounded: 10 and 15 give 10 * (1 - 0.25) = 7.5,
// where compounding would give 7.65. The sum stops at 99 percent, so 80 and 40 leave 10 * 0.01 =
// 0.1 s rather than a negative time.
TEST_P(Cooldown, ReadyTimerAndOverlayFollowTheBuffs) {
    const CooldownCase& c = GetParam();
    // The buffs come first because the cooldown is checked right after the object registers, with
    // no frame in between to pick up a later change.
    for (float b : c.buffs) CooldownBuff(b);
    auto* k = SkillObject<ForceShieldAbsorber>("fsab");
    EXPECT_NEAR(k->cooldownTime, c.ready, 1e-4);
    EXPECT_NEAR(SkillCooldown::CooldownOf("fsab"), c.ready, 1e-4) << "the overlay is shortened alike";
}

INSTANTIATE_TEST_SUITE_P(Skills, Cooldown,
                         ::testing::Values(CooldownCase{"NoBuff", {}, 10},
                                           CooldownCase{"Quarter", {25}, 7.5f},
                                           CooldownCase{"Stacked", {10, 15}, 7.5f},
                                           CooldownCase{"CappedAt99", {80, 40}, 0.1f}),
                         [](const auto& i) { return std::string(i.param.name); });

// The shield's use lasts HealthOrDuration + the 0.5 s shrink; its cooldown is 10 s.
struct ReadyCase {
    const char* name;
    const char* id;
    // Seconds from the start event. readyAt is the later of the end of use and the 10 s timer:
    // max(4.5, 10) = 10 for fsab, max(15.5, 10) = 15.5 for long.
    double useEnds, readyAt;
};

class ReadyEvent : public SkillTest, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(ReadyEvent, SentOnceWhenBothTheUseAndTheTimerAreOver) {
    const ReadyCase& c = GetParam();
    auto* k = SkillObject<ForceShieldAbsorber>(c.id);
    const std::string ready = std::string("Skill_") + c.id + "_Ready";
    std::vector<double> readyAt;
    EventManager::StartListening(ready, ListenerKey::Tagged(this, 77),
                                 EventManager::NoParam([&] { readyAt.push_back(engine.time()); }));
    for (int use = 0; use < 2; ++use) {
        const double t0 = engine.time();
        Send(std::string("Start_Skill_") + c.id);
        // Looks 0.1 s before and after the expected end, for fsab at 4.4 s and 4.6 s, to pin the
        // moment of sleep.
        engine.RunSeconds(c.useEnds - 0.1);
        EXPECT_TRUE(k->gameObject()->activeSelf());
        engine.RunSeconds(0.2);
        EXPECT_FALSE(k->gameObject()->activeSelf()) << "the use is over";
        // Runs about 20 s past the ready time, twice the level cooldown, so a repeated event would
        // be caught by the count. For fsab this is 5.5 + 20 s; for long the first part is 0.
        engine.RunSeconds(std::max(0.0, c.readyAt - c.useEnds) + 20);
        ASSERT_EQ(readyAt.size(), static_cast<size_t>(use + 1)) << "once per use";
        EXPECT_NEAR(readyAt.back() - t0, c.readyAt, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Skills, ReadyEvent,
                         ::testing::Values(ReadyCase{"ShortUse", "fsab", 4.5, 10},
                                           ReadyCase{"LongUse", "long", 15.5, 15.5}),
                         [](const auto& i) { return std::string(i.param.name); });

// The heal row has a HealthOrDuration of 10, yet the object must be asleep straight after the
// event, so that value does not lengthen the use. Readiness then depends on the 20 s cooldown
// alone.
TEST_F(SkillTest, SkillsWithoutAnEffectObjectAnnounceReadinessToo) {
    Record({"Skill_heal_Ready"});
    auto* k = SkillObject<InstantSkill>("heal");
    Send("Start_Skill_heal");
    EXPECT_FALSE(k->gameObject()->activeSelf()) << "the mage heals; the use is over at once";
    engine.RunSeconds(19.9);
    EXPECT_EQ(Count("Skill_heal_Ready"), 0);
    engine.RunSeconds(0.2);
    EXPECT_EQ(Count("Skill_heal_Ready"), 1);
}

TEST_F(SkillTest, APressDuringAUseChangesNothing) {
    auto* k = SkillObject<HealthShieldAbsorber>("hsab");
    Send("Start_Skill_hsab");
    // A value different from the catalogue's 30, so a restart that refilled the shield would show.
    k->health = 5;
    Send("Start_Skill_hsab");
    EXPECT_FLOAT_EQ(k->health, 5) << "the running use is not restarted";
}

/// The battle's slot: a button with its icon and the overlay template.
struct ButtonRig {
    SkillButtonController* ctl;
    Button* button;
    UIImage* icon;
    Button* remove;
};

class SkillButtons : public SkillTest {
protected:
    // Builds one slot with its icon, remove button and controller. The canvas and the overlay
    // template are made on the first call and shared by later ones; slot 0 sits at x = -300 and
    // slot 1 at -100, so the 100-wide buttons do not overlap.
    ButtonRig Slot(int slot) {
        if (!canvas) canvas = CreateCanvas("Canvas", 0, {1280, 590}, 0.5f);
        engine.System<EventSystem>();
        Button* b = UI::MakeButton(canvas, "SkillButton" + std::to_string(slot), "ui/button_round",
                                   {100, 100}, {200.0f * slot - 300, -200});
        GameObject* mask = UI::Element(b->gameObject(), "IconMask", {80, 80});
        UIImage* icon = UI::MakeImage(mask, "Icon", "", {80, 80});
        // The icon lies over the button's middle, where a tap lands, and must let it through.
        icon->raycastTarget = false;
        Button* del = UI::MakeButton(b->gameObject(), "Remove", "", {30, 30}, {40, 40});
        if (!overlay) {
            overlay = MakeTemplate("Overlay");
            overlay->AddComponent<RectTransform>();
            auto* img = overlay->AddComponent<UIImage>();
            img->type = UIImage::Type::Filled;
            overlay->AddComponent<SkillCooldown>()->image = img;
        }
        auto* ctl = b->gameObject()->AddComponent<SkillButtonController>();
        ctl->SlotID = slot;
        ctl->ThisButton = b;
        ctl->DeleteButton = del;
        ctl->SkillImage = icon;
        ctl->CooldownPrefab = overlay.get();
        return {ctl, b, icon, del};
    }
    void Tap(Button* b) { UiTestDriver(engine).Tap(b->gameObject()); }
    GameObject* canvas = nullptr;
    // Kept here for the whole test because the controllers hold only a raw pointer to it.
    std::unique_ptr<GameObject> overlay;
};

TEST_F(SkillButtons, APressFiresTheSkillThenTheOverlayShutsTheButtonForTheCooldown) {
    CooldownBuff(50);
    PlayerManager::Items.AddSkill(0, "fsab");
    ButtonRig r = Slot(0);
    engine.RunFrames(1);
    EXPECT_EQ(r.ctl->status, SkillButtonStatus::INGAME) << "any scene but the menu is a battle";
    EXPECT_FALSE(r.remove->gameObject()->activeSelf());
    EXPECT_TRUE(r.icon->gameObject()->activeSelf());

    // The start event goes out before the overlay exists.
    bool overlayAtStart = true;
    // The flag starts as true, so a start event that never arrives fails the check below too.
    EventManager::StartListening(
        "Start_Skill_fsab", ListenerKey::Tagged(this, 99),
        EventManager::NoParam([&] { overlayAtStart = r.ctl->cooldown() != nullptr; }));
    Tap(r.button);
    EXPECT_EQ(Count("Start_Skill_fsab"), 1);
    EXPECT_FALSE(overlayAtStart);
    ASSERT_NE(r.ctl->cooldown(), nullptr);
    EXPECT_FLOAT_EQ(r.ctl->cooldown()->cooldown, 5) << "level cooldown 10, halved by the buff";

    engine.RunSeconds(2.5);
    EXPECT_NEAR(r.ctl->cooldown()->image->fillAmount, 0.5f, 0.02f);
    Tap(r.button);
    EXPECT_EQ(Count("Start_Skill_fsab"), 1) << "the overlay takes the tap";

    engine.RunSeconds(2.6);
    EXPECT_EQ(r.ctl->cooldown(), nullptr) << "the overlay is gone";
    Tap(r.button);
    EXPECT_EQ(Count("Start_Skill_fsab"), 2);
    // Three taps were made, but the one on the overlay does not count as a use.
    EXPECT_EQ(SkillButtonController::uses["fsab"], 2);
}

TEST_F(SkillButtons, EmptySlotsHideInBattleAndClearInTheMenu) {
    PlayerManager::Items.AddSkill(1, "hsab");
    ButtonRig empty = Slot(0);
    ButtonRig full = Slot(1);
    engine.RunFrames(1);
    EXPECT_FALSE(empty.ctl->gameObject()->activeSelf()) << "an empty battle slot is hidden";
    EXPECT_TRUE(full.ctl->gameObject()->activeSelf());

    // The menu's slot: shown with its remove button, which empties the slot.
    full.ctl->status = SkillButtonStatus::SHOWCASE;
    // The status was changed after the slot had set itself up for battle, so Init has to run
    // again, and only once the new status is in place.
    full.ctl->Init();
    EXPECT_TRUE(full.remove->gameObject()->activeSelf());
    EXPECT_FALSE(full.button->interactable);
    // The press is answered through an event, so the object that empties the slot must exist
    // before the button is pressed.
    engine.CreateObject("PlayerManager")->AddComponent<PlayerManager>();
    Record({"UnequipSkillFromSlot"});
    full.remove->Press();
    EXPECT_EQ(Count("UnequipSkillFromSlot"), 1);
    EXPECT_EQ(PlayerManager::Items.SkillsEquipped()[1], "") << "the player manager emptied it";
    EXPECT_FALSE(full.icon->gameObject()->activeSelf()) << "redrawn on RefreshSkills";
    EXPECT_FALSE(full.remove->gameObject()->activeSelf());
}

}  // namespace
}  // namespace qm::test
