/*
 * Builds the battle interface in code and runs it through one BattleSession. AddBattleUi creates
 * the session first, then the HUD, the results window and the pause screen, which hand their root
 * objects to it. From then on the session switches those objects: pausing toggles the pause panel,
 * and the player's death hides the pause button and, after a delay, reveals the results. Its
 * static difficulty outlives the scene, so that a continued battle can pick it up.
 */
#include "game/scenes/BattleUi.h"

#include "engine/core/Engine.h"
#include "engine/l10n/Localization.h"
#include "engine/l10n/LocalizationFont.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/combat/CharacterEnemy.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/progress/GameOver.h"
#include "game/progress/StatisticsManager.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/UIButtons.h"

namespace qm::game {

Ref<BattleSession> BattleSession::instance;
float BattleSession::lastDifficulty = 0;

void BattleSession::Awake() { instance = this; }

void BattleSession::OnEnable() {
    EventManager::StartListening(Events::PlayerDead, this, &BattleSession::OnPlayerDead);
}

void BattleSession::OnDisable() {
    EventManager::StopListening(Events::PlayerDead, this, &BattleSession::OnPlayerDead);
}

void BattleSession::Update() {
    // Done once, in the first Update rather than in Awake, so that a reset made while the scene
    // starts up comes before it.
    if (!carried_) {
        carried_ = true;
        // A continue carries the battle on: the spawner's fresh start must not reset it.
        if (GameOverWindowController::continuePending) {
            // Consumed here, so a later restart is not taken for a continue. BattleTally reads the
            // same flag when the scene loads and needs it still set then.
            GameOverWindowController::continuePending = false;
            CharacterEnemy::difficulty = lastDifficulty;
        }
    }
    // Must stay below the restore. If a battle ended at 3 and the new scene starts at 1, copying
    // first would overwrite the 3 that the continue needs.
    lastDifficulty = CharacterEnemy::difficulty;
}

void BattleSession::TogglePause() { SetPaused(!UIButtons::IsPaused()); }

void BattleSession::SetPaused(bool paused) {
    // UIButtons holds the pause state, and the session keeps no copy. Asking for the state already
    // in force does nothing, so the panel is not touched either.
    if (paused == UIButtons::IsPaused()) return;
    if (paused)
        UIButtons::Pause();
    else
        UIButtons::UnPause();
    if (pausePanel) pausePanel->SetActive(paused);
}

void BattleSession::OnPlayerDead() {
    if (pauseButton) pauseButton->SetActive(false);
    // The delayed call may come after the scene has been left, so it holds a Ref and tests it
    // instead of using a bare this.
    Ref<BattleSession> self(this);
    ExtensionMethods::Invoke(this, resultsDelay, [self] {
        if (self) self->ShowResults();
    });
}

void BattleSession::ShowResults() {
    // Set even without a results group, so the back key stops pausing either way.
    resultsShown_ = true;
    if (!results) return;
    // The window's object has been active all along. These three values undo the hidden state that
    // BuildResultsWindow gave it.
    results->alpha = 1;
    results->blocksRaycasts = true;
    results->interactable = true;
}

// Statics survive scene changes, so a fresh start within the same process needs this to forget the
// previous session and its difficulty.
void BattleSession::ResetStatics() {
    instance = nullptr;
    lastDifficulty = 0;
}

void BattleBackKey() {
    BattleSession* s = BattleSession::instance.get();
    // During the delay between death and results the key still pauses, although the pause button
    // is already hidden.
    if (!s || s->resultsShown()) return;
    s->TogglePause();
}

namespace {

const Color kInk = Color::FromHex("#1b1b24");
const Color kPale = Color::FromHex("#c9d3e0");
// Texts on the light panel: dark enough to read on cream at a glance.
const Color kCaption = Color::FromHex("#3a3f4c");
const Color kValue = Color::FromHex("#1b1b24");

/// Makes a label show an entry of the "Game" table and follow the selected language.
Text* Localized(Text* t, const std::string& entry) {
    // Null passes straight through, so the button version below can hand over a lookup that found
    // no label.
    if (!t) return t;
    t->SetText(Localization::GetString("Game", entry));
    // Translations differ in length; the text may shrink down to size 12 to stay in its box.
    t->bestFit = true;
    t->bestFitMinSize = 12;
    t->gameObject()->AddComponent<LocalizedText>()->SetEntry("Game", entry);
    return t;
}

/// The same for a button's label.
Button* Localized(Button* b, const std::string& entry) {
    // Takes the first Text found under the button, so keep the caption ahead of further labels
    // there.
    if (b) Localized(b->gameObject()->GetComponentInChildren<Text>(), entry);
    return b;
}

Text* Label(GameObject* parent, const std::string& name, const std::string& text, int size, Vec2 pos,
            Vec2 box, Color color = Color::White()) {
    // Note the order: Label takes the position before the box, MakeLabel the box before the
    // position.
    Text* t = UI::MakeLabel(parent, name, text, size, box, pos, TextAnchor::MiddleCenter, color);
    // Labels often lie on buttons; ignoring raycasts lets the press reach the button beneath.
    t->raycastTarget = false;
    // Only large text is outlined: the title at size 46 gets a width of 3, a hint at 22 none.
    t->outlineWidth = size >= 40 ? 3 : 0;
    t->outlineColor = kInk;
    return t;
}

/// A caption on the left and its value on the right; returns the value.
Text* Row(GameObject* parent, const std::string& name, const std::string& entry, float y) {
    // Around the centre of the row the caption covers -230 to 10 and the value 40 to 180, which
    // leaves 30 units between them.
    Text* c = UI::MakeLabel(parent, name + "Caption", entry, 26, {240, 34}, {-110, y}, TextAnchor::MiddleLeft,
                            kCaption);
    c->raycastTarget = false;
    Localized(c, entry);
    Text* v =
        UI::MakeLabel(parent, name + "Value", "0", 30, {140, 34}, {110, y}, TextAnchor::MiddleRight, kValue);
    v->raycastTarget = false;
    return v;
}

GameObject* IconButton(GameObject* parent, const std::string& name, const char* icon, Vec2 size, Vec2 pos) {
    Button* b = UI::MakeButton(parent, name, "ui/button_round", size, pos);
    // The icon takes 55% of the button, so 84 units give about 46.
    UIImage* i = UI::MakeImage(b->gameObject(), "Icon", icon, size * 0.55f);
    i->raycastTarget = false;
    return b->gameObject();
}

void BuildPauseScreen(Scene& s, BattleSession* session) {
    GameObject* canvas = AddCanvas(s, "PauseCanvas", 50);
    GameObject* root = UI::Element(canvas, "PausePanel");
    root->GetComponent<RectTransform>()->Stretch();
    UI::FullScreenImage(root, "PauseDim", Color(0, 0, 0, 0.55f), true);
    UIImage* panel = UI::MakeImage(root, "PauseWindow", "ui/panel", {520, 430});
    panel->type = UIImage::Type::Sliced;
    GameObject* p = panel->gameObject();
    Localized(Label(p, "PauseTitle", "Paused", 52, {0, 150}, {460, 80}), "Paused");
    Ref<BattleSession> ref(session);
    Localized(UI::MakeButton(p, "ResumeButton", "ui/button_green", {320, 80}, {0, 45}, "Resume", 34),
              "Resume")
        ->onClick.AddListener([ref] {
            // Sets the state instead of toggling it, so a second press cannot pause the game
            // again.
            if (ref) ref->SetPaused(false);
        });
    Localized(UI::MakeButton(p, "RestartButton", "ui/button_orange", {320, 80}, {0, -50}, "Restart", 34),
              "Restart")
        ->onClick.AddListener([] { UIButtons::RestartLevel(); });
    Localized(UI::MakeButton(p, "MenuButton", "ui/button", {320, 80}, {0, -145}, "Menu", 34), "Menu")
        ->onClick.AddListener([] { UIButtons::ExitToMenu(); });
    // Hidden once it is complete; SetPaused shows it through the session's pausePanel.
    root->SetActive(false);
    session->pausePanel = root;
}

void BuildResultsWindow(Scene& s, BattleSession* session) {
    GameObject* canvas = AddCanvas(s, "ResultsCanvas", 40);
    // Active from the start so that it hears "PlayerDead"; invisible until the session shows it.
    GameObject* root = UI::Element(canvas, "GameOverWindow");
    root->GetComponent<RectTransform>()->Stretch();
    auto* group = root->AddComponent<CanvasGroup>();
    group->alpha = 0;
    // An invisible group can still catch taps. With this off, the full-screen window lets them
    // through to the battle until ShowResults turns it on.
    group->blocksRaycasts = false;
    group->interactable = false;
    session->results = group;
    UI::FullScreenImage(root, "ResultsDim", Color(0, 0, 0, 0.6f), true);
    UIImage* panel = UI::MakeImage(root, "ResultsPanel", "ui/panel", {980, 530});
    panel->type = UIImage::Type::Sliced;
    GameObject* p = panel->gameObject();
    auto* window = p->AddComponent<GameOverWindowController>();
    // The title has the top band to itself; the rows start clear below it. The panel fits the
    // canvas height of the widest phones (about 570 units at 21:9).
    Localized(Label(p, "ResultsTitle", "Game Over", 46, {0, 222}, {700, 60}), "Game Over");

    UIImage* skull = UI::MakeImage(p, "Skull", "screens/skull", {150, 150}, {-340, 45});
    skull->raycastTarget = false;
    skull->preserveAspect = true;
    auto* pick = skull->gameObject()->AddComponent<GameOverSkullImage>();
    pick->Sprites = {"screens/skull", "screens/skull_gold"};
    pick->image = skull;

    GameObject* figures = UI::Element(p, "Figures", {460, 220}, {30, 45});
    // Rows are 36 units apart and 34 high. Six of them, centred from 90 to -90, reach from 107 to
    // -107 and just fit the 220 high container; a seventh needs a new layout.
    window->Killed = Row(figures, "Kills", "Kills", 90);
    window->Headshots = Row(figures, "Headshots", "Headshots", 54);
    window->Combos = Row(figures, "Combo", "Combos", 18);
    window->Shoots = Row(figures, "Shots", "Shots", -18);
    window->Accuracy = Row(figures, "Accuracy", "Accuracy", -54);
    window->Coins = Row(figures, "Coins", "Coins", -90);
    window->Coins->color = Color::FromHex("#9a6a00");

    // The three ways on, side by side above Restart and Menu.
    GameObject* info = UI::Element(p, "RewardInfo", {280, 110}, {-310, -130});
    // Within the 110 high box the button covers -55 to 15, which leaves room above it for the hint
    // at 45.
    Button* coinVideo = UI::MakeButton(info, "CoinVideoButton", "ui/button_green", {280, 70}, {0, -20});
    // One line, shrunk to fit: wrapped, the second line hangs on the button's lower edge.
    Localized(
        Label(coinVideo->gameObject(), "CoinVideoCaption", "Double your coins", 24, {-40, 0}, {180, 60}),
        "Double your coins")
        ->wrap = false;
    // The caption's box covers -130 to 50 and the amount's 45 to 135, both within the button's
    // half width of 140.
    window->CoinsAds =
        Label(coinVideo->gameObject(), "CoinsAds", "20", 30, {90, 0}, {90, 60}, Color::FromHex("#ffd54a"));
    Localized(Label(info, "CoinVideoHint", "Watch video", 22, {0, 45}, {260, 30}, kCaption), "Watch video");
    window->RewardInfo = info;

    // Placed directly on the panel at -150, level with its neighbours, whose boxes sit at -130
    // with the button at -20. Centres 310 apart and widths of 280 leave gaps of 30.
    Button* videoContinue = UI::MakeButton(p, "VideoContinueButton", "ui/button_green", {280, 70}, {0, -150},
                                           "Continue for a video", 24);
    Localized(videoContinue, "Continue for a video");
    window->RewardContinueGame = videoContinue->gameObject();

    GameObject* paid = UI::Element(p, "PaidContinue", {280, 110}, {310, -130});
    Button* pay =
        UI::MakeButton(paid, "PaidContinueButton", "ui/button_orange", {280, 70}, {0, -20}, "-20", 32);
    UIImage* coin = UI::MakeImage(pay->gameObject(), "Coin", "ui/price_coin", {44, 44}, {95, 0});
    coin->raycastTarget = false;
    Localized(Label(paid, "PaidContinueCaption", "Continue for coins", 22, {0, 45}, {260, 30}, kCaption),
              "Continue for coins");
    paid->AddComponent<ButtonContinueGame>();

    // The two buttons are 220 wide at -120 and 120, so 20 units separate them. Their lower edge at
    // -256 stays just inside the panel's half height of 265.
    Localized(UI::MakeButton(p, "ResultsRestartButton", "ui/button", {220, 60}, {-120, -226}, "Restart", 30),
              "Restart")
        ->onClick.AddListener([] { UIButtons::RestartLevel(); });
    Localized(UI::MakeButton(p, "ResultsMenuButton", "ui/button", {220, 60}, {120, -226}, "Menu", 30), "Menu")
        ->onClick.AddListener([] { UIButtons::ExitToMenu(); });
    // Both video offers start hidden and can be reached through the window's RewardInfo and
    // RewardContinueGame.
    info->SetActive(false);
    videoContinue->gameObject()->SetActive(false);
}

}  // namespace

void AddBattleUi(Scene& s) {
    // Comes first because both builders below write into the session without testing it for null.
    auto* session = s.CreateObject("BattleSession")->AddComponent<BattleSession>();

    GameObject* hud = AddCanvas(s, "BattleHudCanvas", 20);
    GameObject* score = AddLabel(hud, "Score", "0", 56, {0.5f, 1}, {10, -38}, {160, 70});
    score->GetComponent<Text>()->raycastTarget = false;
    score->AddComponent<PointsCounter>();
    GameObject* caption = AddLabel(hud, "ScoreCaption", "Kills", 24, {0.5f, 1}, {-95, -40}, {100, 34}, kPale);
    auto* ct = Localized(caption->GetComponent<Text>(), "Kills");
    ct->raycastTarget = false;
    ct->outlineWidth = 2;  // readable over a pale sky

    GameObject* pause = IconButton(hud, "PauseButton", "ui/icons/icon_pause", {84, 84}, {0, 0});
    auto* prt = pause->GetComponent<RectTransform>();
    prt->SetAnchor({1, 1});
    // Measured from the top right corner set just above, not from the centre where IconButton
    // first placed it.
    prt->SetAnchoredPosition({-62, -122});  // below the coin counter
    Ref<BattleSession> ref(session);
    pause->GetComponent<Button>()->onClick.AddListener([ref] {
        if (ref) ref->TogglePause();
    });
    // OnPlayerDead hides the button through this reference.
    session->pauseButton = pause;

    BuildResultsWindow(s, session);
    BuildPauseScreen(s, session);
}

}  // namespace qm::game
