/*
 * Tests the settings screens together with what they drive: the background picture and clear
 * colour on the camera, the trajectory aid, the music setting and the language buttons. Choices
 * travel from a button or toggle to PlayerManager or BackgroundsManager and on to the store, and
 * labels are then read back from the interface. Those managers hold static state, so the fixture
 * resets them around each test and gives each test an empty in-memory store. A background choice
 * of 0 means random, 99 means none, and other valid values number the pictures from 1.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/l10n/Localization.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/PlayerManager.h"
#include "game/presentation/BackgroundsManager.h"
#include "game/presentation/SettingsScreens.h"

namespace qm::test {
namespace {

using DLC = Data_LoaderController;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        // The store is replaced before Data_LoaderController is reset and initialised, so that it
        // starts on the empty store and not on one left by an earlier test.
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        DLC::ResetForTests();
        DLC::Init();
        PlayerManager::ResetForTests();
        BackgroundsManager::ResetForTests();
        engine.CreateObject("EventManager")->AddComponent<EventManager>();
        GameObject* cam = engine.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 9;
        player = engine.CreateObject("PlayerManager")->AddComponent<PlayerManager>();
        canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
    }
    // Undoes SetUp in reverse, so the store goes away after the classes that use it have been
    // reset.
    void TearDown() override {
        BackgroundsManager::ResetForTests();
        PlayerManager::ResetForTests();
        DLC::ResetForTests();
        PreferenceStore::SetCurrent(nullptr);
        Log::CaptureForTests(false);
    }

    // Picture names count from 1 to match the stored choice: choice 2 is bg_2. The red of each
    // colour is 0.1 times its index, so the colours can be told apart. Both lists are filled
    // before Init, which checks the stored choice against them.
    BackgroundsManager* StartBackgrounds(int pictures, int colors) {
        auto* m = engine.CreateObject("Backgrounds")->AddComponent<BackgroundsManager>();
        for (int i = 1; i <= pictures; ++i)
            m->BackgroundsSprites.push_back("backgrounds/bg_" + std::to_string(i));
        for (int i = 0; i < colors; ++i) m->BackgroundsColors.push_back(Color(0.1f * i, 0.2f, 0.3f, 1));
        m->Init();
        return m;
    }

    // Builds one option of a group; id is the value that the option stands for. The toggle belongs
    // to its object under the group, so the returned pointer is valid until that object is
    // destroyed.
    Toggle* AddToggle(ToggleGroup* group, SettingsToggleType type, int id) {
        GameObject* go = CreateUIObject("Toggle", group->gameObject());
        go->AddComponent<UIImage>();
        auto* t = go->AddComponent<Toggle>();
        t->SetGroup(group);
        auto* st = go->AddComponent<SettingsToggle>();
        st->Type = type;
        st->ID = id;
        st->thisToggle = t;
        go->AddComponent<ToggleReinit>()->_toggle = t;
        return t;
    }

    Engine engine{EngineConfig{.virtualClock = true}};
    Camera* camera = nullptr;
    PlayerManager* player = nullptr;
    GameObject* canvas = nullptr;
};

TEST(SettingsCycles, BackgroundAndTrajectoryButtonsCycle) {
    struct Bg {
        int current, count, next;
    };
    // With five pictures the button steps 0, 1, up to 5, and then back to 0. From 99 it also goes
    // to 0, and with no pictures at all it stays there.
    for (Bg c : {Bg{5, 5, 0}, Bg{0, 5, 1}, Bg{3, 5, 4}, Bg{99, 5, 0}, Bg{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.current << " of " << c.count);
        EXPECT_EQ(BackgroundSettings::Next(c.current, c.count), c.next);
    }
    struct Aim {
        int current, next;
    };
    // The button switches between 2 and 1 and does not lead back to 0, which has a button of its
    // own.
    for (Aim c : {Aim{0, 2}, Aim{1, 2}, Aim{2, 1}}) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(TrajectorySettings::Next(c.current), c.next);
    }
}

TEST_F(SettingsTest, StartUpRepairsOnlyChoicesNoSenderMakes) {
    struct Case {
        int stored, after;
    };
    // With five pictures, 0 to 5 and 99 are kept as stored; 6, 42 and -2 name no choice and become
    // 1.
    for (Case c : {Case{99, 99}, Case{0, 0}, Case{5, 5}, Case{6, 1}, Case{42, 1}, Case{-2, 1}}) {
        SCOPED_TRACE(c.stored);
        // Forgets the choice of the previous round, so the manager has to read the newly stored
        // one.
        BackgroundsManager::ResetForTests();
        DLC::SetInt(BackgroundsManager::kStoreKey, c.stored);
        BackgroundsManager* m = StartBackgrounds(5, 2);
        EXPECT_EQ(BackgroundsManager::BackgroundImage(), c.after);
        Destroy(m->gameObject());
        // Lets the destruction complete, so that two managers do not overlap in the next round.
        engine.RunFrames(1);
    }
}

TEST_F(SettingsTest, ChangeBackgroundDrawsAHalfAlphaPictureOnTheCamera) {
    StartBackgrounds(5, 3);
    engine.RunFrames(1);
    EventManager::SendEvent(Events::SettingsChangeBGImage, 2);
    GameObject* bg = BackgroundsManager::currentBG.get();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->transform().parent(), &camera->gameObject()->transform());
    auto* sr = bg->GetComponent<SpriteRenderer>();
    EXPECT_FLOAT_EQ(sr->color.a, 0.5f);
    EXPECT_EQ(sr->sortingLayerName, "Background");
    EXPECT_FLOAT_EQ(bg->transform().localScale.x, 2);  // orthographic size 9 / 4.5
    EXPECT_EQ(DLC::GetInt(BackgroundsManager::kStoreKey), 2);

    // None removes the picture but still takes a clear colour.
    camera->backgroundColor = Color(1, 0, 1, 1);
    EventManager::SendEvent(Events::SettingsChangeBGImage, 99);
    // The picture goes away with the frame after the event, so one is run before looking.
    engine.RunFrames(1);
    EXPECT_EQ(BackgroundsManager::currentBG.get(), nullptr);
    // The colour set above has red 1 while the three in the list have 0, 0.1 and 0.2, so taking
    // any of them shows.
    EXPECT_NE(camera->backgroundColor.r, 1.0f);

    // During a battle with kills, a redraw steps to the next colour.
    BackgroundsManager::KillsThisBattle = [] { return 3; };
    // Index 2 is the last of the three colours, so the step has to wrap to 0 instead of running
    // past the end.
    BackgroundsManager::currentColorIndex = 2;
    BackgroundsManager::ChangeBackground(0);
    EXPECT_EQ(BackgroundsManager::currentColorIndex, 0);
    EXPECT_NE(BackgroundsManager::currentBG.get(), nullptr) << "random keeps its picture";
}

TEST_F(SettingsTest, EmptyListsDrawNothingAndDoNotCrash) {
    StartBackgrounds(0, 0);
    Color before = camera->backgroundColor;
    // Random, the first picture and none in turn; the first two would reach into an empty list if
    // its size were not checked.
    for (int choice : {0, 1, 99}) BackgroundsManager::ChangeBackground(choice);
    EXPECT_EQ(BackgroundsManager::currentBG.get(), nullptr);
    EXPECT_FLOAT_EQ(camera->backgroundColor.g, before.g);
}

TEST_F(SettingsTest, OpeningAndClosingTheSettingsPanelLeavesTheStoreAlone) {
    // Both differ from the defaults, so the toggles have to take them from the stored settings to
    // look right.
    PlayerManager::SetTrajectoryType(1);
    PlayerManager::SetMusic(false);
    StartBackgrounds(5, 2);
    DLC::SetInt(BackgroundsManager::kStoreKey, 3);
    // The whole store as text, so that a write to any key shows up, not just to those under test.
    const std::string before = PreferenceStore::Current().DumpJson();
    // The handlers share ownership of the counters, which therefore remain valid if a handler is
    // still called after the test body has ended.
    auto changes = std::make_shared<int>(0);
    PlayerManager::onSettingsChanged.Connect([changes] { ++*changes; });
    auto sends = std::make_shared<int>(0);
    // Every listener gets its own tag, which keeps the two keys apart though both carry the same
    // owner.
    uint64_t tag = 1;
    for (auto ev : {Events::SettingsChangeBGImage, Events::SettingsChangeTrajectory})
        EventManager::StartListening(ev, ListenerKey::Tagged(this, tag++),
                                     EventManager::NoParam([sends] { ++*sends; }));

    GameObject* panel = CreateUIObject("Settings", canvas);
    auto group = [&](const char* name) { return CreateUIObject(name, panel)->AddComponent<ToggleGroup>(); };
    ToggleGroup* aim = group("Aim");
    Toggle* points = nullptr;
    for (int id : {0, 1, 2}) {
        Toggle* t = AddToggle(aim, SettingsToggleType::TRAJECTORY, id);
        if (id == 1) points = t;
    }
    ToggleGroup* music = group("Music");
    Toggle* musicOn = AddToggle(music, SettingsToggleType::MUSIC, 1);
    Toggle* musicOff = AddToggle(music, SettingsToggleType::MUSIC, 0);
    ToggleGroup* bg = group("Background");
    // Random and none have no toggle among these five, so the group must be able to stand with all
    // of them off.
    bg->allowSwitchOff = true;
    for (int id = 1; id <= 5; ++id) AddToggle(bg, SettingsToggleType::BGIMAGE, id);

    // Each opening sets the toggles to the stored choices. Doing so must not count as a tap, or it
    // would save and announce values that nobody picked; repeated rounds catch a drift that one
    // opening might hide.
    for (int round = 0; round < 3; ++round) {
        panel->SetActive(true);
        engine.RunFrames(2);
        panel->SetActive(false);
        engine.RunFrames(1);
    }
    panel->SetActive(true);
    engine.RunFrames(1);
    EXPECT_TRUE(points->isOn());
    EXPECT_TRUE(musicOff->isOn());
    EXPECT_FALSE(musicOn->isOn());
    EXPECT_EQ(PreferenceStore::Current().DumpJson(), before);
    EXPECT_EQ(*changes, 0);
    EXPECT_EQ(*sends, 0);

    // Turning one on acts once, with its own value.
    musicOn->SetIsOn(true);
    EXPECT_TRUE(PlayerManager::Music());
    EXPECT_EQ(*changes, 1) << "the toggle that went off did not act";
    // The panel is destroyed while the managers it talks to are still set up.
    Destroy(panel);
    engine.RunFrames(1);
}

TEST_F(SettingsTest, TrajectoryButtonsSwitchTheAidAndLabelIt) {
    GameObject* btn = UI::MakeButton(canvas, "Aim", "", {100, 40}, {}, "x")->gameObject();
    btn->AddComponent<TrajectorySettings>();
    GameObject* none = UI::MakeButton(canvas, "AimNone", "", {100, 40}, {}, "x")->gameObject();
    none->AddComponent<TrajectorySettings>()->isNone = true;
    engine.RunFrames(2);
    Text* label = btn->GetComponentInChildren<Text>();
    // Nothing is stored, so the type is 0, and the button labels that as the line.
    EXPECT_EQ(label->text, Localization::GetString("Game", "LINE"));
    btn->GetComponent<Button>()->Press();
    EXPECT_EQ(PlayerManager::TrajectoryType(), 2);
    btn->GetComponent<Button>()->Press();
    EXPECT_EQ(PlayerManager::TrajectoryType(), 1);
    EXPECT_EQ(label->text, Localization::GetString("Game", "POINT"));
    none->GetComponent<Button>()->Press();
    // From 1 the cycling button would go to 2; the one with isNone goes straight to 0.
    EXPECT_EQ(PlayerManager::TrajectoryType(), 0);
}

TEST_F(SettingsTest, BackgroundButtonCyclesToRandomAndRelabelsOnLanguageChange) {
    StartBackgrounds(5, 2);
    // Choice 5 is the last picture, so the first press has to wrap to random.
    DLC::SetInt(BackgroundsManager::kStoreKey, 5);
    GameObject* btn = UI::MakeButton(canvas, "Bg", "", {100, 40}, {}, "x")->gameObject();
    auto* bs = btn->AddComponent<BackgroundSettings>();
    engine.RunFrames(2);
    Text* label = btn->GetComponentInChildren<Text>();
    EXPECT_EQ(label->text, "5");
    btn->GetComponent<Button>()->Press();
    EXPECT_EQ(BackgroundsManager::BackgroundImage(), 0);
    EXPECT_EQ(label->text, Localization::GetString("Game", "RANDOM"));
    ASSERT_TRUE(Localization::System().SelectLocaleByCode("de"));
    // No press in between: the label has to renew itself when the language changes.
    EXPECT_EQ(label->text, Localization::GetString("Game", "RANDOM"));
    // Guards the check above, which would also pass if the label and the lookup both still gave
    // the English word.
    EXPECT_NE(label->text, "Random");
    btn->GetComponent<Button>()->Press();
    EXPECT_EQ(BackgroundsManager::BackgroundImage(), 1);
    EXPECT_EQ(bs->saveIndex, 1);
}

TEST_F(SettingsTest, TheSelectedLanguageButtonIsMarkedAndFollowsAChange) {
    // The selected language is shared by the whole process, and an earlier test may have left it
    // on German.
    ASSERT_TRUE(Localization::System().SelectLocaleByCode("en"));
    // The language code also serves as object name and label. The returned image belongs to its
    // button, and its sprite carries the mark.
    auto button = [&](const char* code) {
        GameObject* b = UI::MakeButton(canvas, code, "ui/button", {90, 54}, {}, code)->gameObject();
        b->AddComponent<LanguageMark>()->code = code;
        return b->GetComponent<UIImage>();
    };
    UIImage* en = button("en");
    UIImage* de = button("de");
    engine.RunFrames(1);
    EXPECT_EQ(en->sprite().name(), "ui/button_green");
    EXPECT_EQ(de->sprite().name(), "ui/button");
    ASSERT_TRUE(Localization::System().SelectLocaleByCode("de"));
    // The mark has to leave the old button as well as appear on the new one, without either being
    // pressed.
    EXPECT_EQ(en->sprite().name(), "ui/button");
    EXPECT_EQ(de->sprite().name(), "ui/button_green");
    // Puts English back for the tests that run later in the same process.
    ASSERT_TRUE(Localization::System().SelectLocaleByCode("en"));
}

}  // namespace
}  // namespace qm::test
