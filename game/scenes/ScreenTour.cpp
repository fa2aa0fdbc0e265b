// The screen tour: every menu screen and dialog in every language at two phone shapes,
// drawn off-screen to PNG, with a check for missing pictures and untranslated texts.
#include <fmt/format.h>

#include <filesystem>
#include <iostream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/l10n/Localization.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/presentation/BackgroundsManager.h"
#include "game/presentation/MenuNavigator.h"
#include "game/projectiles/ProjectileCatalogueLink.h"
#include "game/scenes/BattleUi.h"
#include "game/scenes/Gallery.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/Templates.h"
#include "game/shop/ShopItem.h"

namespace qm::game {

namespace fs = std::filesystem;

namespace {

// Clears static state of the managers and the shop, which outlives an Engine. RenderScreenTour
// calls it before each screen size, so one pass cannot colour the next, and once more after the
// loop for whatever runs later in the process.
void ResetClassWide() {
    PlayerManager::ResetForTests();
    StaffsManager::ResetForTests();
    ProjectilesManager::ResetForTests();
    SkillsManager::ResetForTests();
    ArmorManager::ResetForTests();
    BackgroundsManager::ResetForTests();
    ShopItem::noMoneySince = -1;
}

// Presses and releases at the centre of the named object, with a frame after each event so the UI
// handles the press before the release arrives. An unknown name, or an object without a
// RectTransform, makes this a no-op.
void Tap(Engine& e, const std::string& name) {
    GameObject* go = e.FindObjectByName(name);
    auto* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    Vec2 at = rt->ScreenCenter();
    e.input.Push({PointerPhase::Down, at, 0});
    e.Frame();
    e.input.Push({PointerPhase::Up, at, 0});
    e.Frame();
}

/// Pictures that could not be found, on what is shown now.
void MissingPictures(Engine& e, const std::string& shot, std::vector<std::string>& problems) {
    // Hidden objects are skipped, so a picture is reported just for the shots in which it is
    // enabled. A sprite that failed to load is recognised by being the placeholder.
    for (UIImage* img : e.FindObjectsOfType<UIImage>()) {
        if (!img->isActiveAndEnabled() || !img->activeSprite().isPlaceholder()) continue;
        problems.push_back(fmt::format("{}: missing picture on \"{}\"", shot, img->gameObject()->name));
    }
    for (SpriteRenderer* sr : e.FindObjectsOfType<SpriteRenderer>()) {
        if (!sr->isActiveAndEnabled() || !sr->sprite.isPlaceholder()) continue;
        problems.push_back(fmt::format("{}: missing sprite on \"{}\"", shot, sr->gameObject()->name));
    }
}

/// Characters on screen that the font drawing them lacks (the shipped fonts are trimmed).
void MissingGlyphsShown(Engine& e, const std::string& shot, std::vector<std::string>& problems) {
    // Gives one problem line per text, listing its missing characters as code points padded to
    // four digits: the character 0xDF appears as U+00DF. A text without a valid font is reported
    // under the default font's path.
    for (Text* t : e.FindObjectsOfType<Text>()) {
        if (!t->isActiveAndEnabled() || t->text.empty()) continue;
        const std::u32string missing = MissingGlyphs(t->text, t->font);
        if (missing.empty()) continue;
        std::string codes;
        for (char32_t c : missing) codes += fmt::format(" U+{:04X}", static_cast<uint32_t>(c));
        problems.push_back(fmt::format("{}: \"{}\" on \"{}\" has no glyph for{} in {}", shot, t->text,
                                       t->gameObject()->name, codes,
                                       t->font.valid() ? t->font.path() : Font::Default().path()));
    }
}

}  // namespace

// Runs a fresh engine for each size and walks through the screens in each locale, collecting
// problems instead of stopping at the first one. Returns 0 when the list is empty and 1 otherwise,
// so the result can serve as an exit code. The same list goes to problemsOut when that is given.
int RenderScreenTour(const std::string& outDir, const std::vector<std::pair<int, int>>& sizes,
                     std::vector<std::string>* problemsOut, double settle) {
    // The last argument 0 keeps a driver already chosen in the environment. Both variables have to
    // be set before MakeSheetEngine starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::error_code ec;
    // An error here does not throw; a folder that cannot be used shows up later as a "could not
    // write" problem for each shot.
    fs::create_directories(outDir, ec);
    std::vector<std::string> problems;
    int written = 0;
    // The captured log is how missing translations are found, see the shot lambda below.
    Log::CaptureForTests(true);

    for (const auto& size : sizes) {
        // Plain names, not a structured binding: lambdas below capture them.
        const int w = size.first, h = size.second;
        ResetClassWide();
        auto engine = MakeSheetEngine(w, h);
        if (!engine) {
            // Leaving the loop still reaches the final reset and the summary, and this entry makes
            // the tour return 1.
            problems.push_back("no renderer for the screen tour");
            break;
        }
        Engine& e = *engine;
        // The in-memory store must be current before the data loader is reset and initialised, so
        // that the made-up progress below goes there and not into a player's saved preferences.
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        Data_LoaderController::ResetForTests();
        Data_LoaderController::Init();
        // Some coins and one bought staff, so the cards show every state.
        Data_LoaderController::SetInt(PlayerItems::kMoneyKey, 260);
        Data_LoaderController::SetInt(StaffsManager::BoughtKey("ice"), 1);
        // A few battles behind the player, so the statistics screen shows real figures.
        (void)Data_LoaderController::SetString(
            "Statistics",
            R"({"Score":412,"BestScore":57,"CoinsCollectedTotal":630,"BallShootedTotal":1480,)"
            R"("BallHittedTotal":1126,"EnemyKilledTotal":412,"DeathsTotal":11,"HeadshotsTotal":23,)"
            R"("HeadshotsComboTotal":4})");
        // The catalogue link and the battle templates are set up before a scene is loaded, since
        // the tour also enters the battle scene.
        ProjectileCatalogueLink::Install();
        BuildBattleTemplates();
        e.System<EventSystem>();
        RegisterScenes(e);
        e.LoadSceneNow("MainScene");
        e.RunFrames(5);

        const auto& locales = Localization::AvailableLocales();
        for (size_t li = 0; li < locales.size(); ++li) {
            // The index is the position in AvailableLocales, so the list must be walked in its own
            // order. Two frames follow to let shown texts change language.
            Localization::SelectLocale(static_cast<int>(li));
            e.RunFrames(2);
            const std::string code = locales[li].code;
            // Takes one picture and checks it. The log is cleared after the settling time, so just
            // the lines written during the final drawn frame count against this shot. The id names
            // both the file and the problems: width 1280, height 720, code "en" and name "home"
            // give "1280x720_en_home".
            auto shot = [&](const std::string& name) {
                e.RunSeconds(settle);  // open animations and bounces settle
                std::string id = fmt::format("{}x{}_{}_{}", w, h, code, name);
                Log::ClearCaptured();
                e.System<RenderSystem>().SetDrawEveryFrame(true);
                e.Frame();
                for (const std::string& line : Log::Captured())
                    if (line.find("Localization: no entry") != std::string::npos)
                        problems.push_back(id + ": " + line);
                MissingPictures(e, id, problems);
                MissingGlyphsShown(e, id, problems);
                fs::path file = fs::path(outDir) / (id + ".png");
                if (e.System<RenderSystem>().SavePNG(file.string())) {
                    ++written;
                    std::cout << file.string() << "\n";
                } else {
                    problems.push_back(id + ": could not write " + file.string());
                }
            };
            // Closes open dialogs and screens one after another until the navigator has nothing
            // left to go back from, with a frame between steps.
            auto back = [&] {
                while (MenuNavigator::HandleBack()) e.RunFrames(1);
                e.RunFrames(2);
            };

            back();
            shot("home");
            Tap(e, "ShopButton");
            const char* tabs[] = {"Staffs",       "Balls",      "Skills",     "Helmets",
                                  "Breastplates", "Arm pieces", "Leg pieces", "Coins"};
            for (const char* tab : tabs) {
                // The tap needs the tab's exact name, while the file name is lowered and its
                // spaces replaced: "Arm pieces" taps "Tab_Arm pieces" and saves as
                // "shop_arm_pieces".
                Tap(e, std::string("Tab_") + tab);
                std::string name = std::string("shop_") + tab;
                for (auto& ch : name) ch = ch == ' ' ? '_' : static_cast<char>(std::tolower(ch));
                shot(name);
            }
            // The loop above ended on the coins tab; the card opened next has to be a staff.
            Tap(e, "Tab_Staffs");
            e.RunFrames(2);
            // The information panel on the second card (bought), and the skill chooser.
            if (GameObject* content = e.FindObjectByName("Content");
                content && content->transform().childCount() > 1) {
                // Index 1 is the second card, which is why the check above asks for more than one
                // child.
                auto* card = content->transform().GetChild(1).gameObject()->GetComponent<ShopItem>();
                if (card) card->InfoButtonClick();
            }
            shot("shop_info");
            // The chooser is requested by event with the first skill's ID, without tapping a card.
            // An empty skill list sends nothing.
            if (!SkillsManager::GetAllSkills().empty())
                EventManager::SendEvent(Events::EquipSkill,
                                        EventParam(SkillsManager::GetAllSkills().front().ID));
            shot("skill_chooser");
            back();
            Tap(e, "SettingsButton");
            shot("settings");
            back();
            Tap(e, "StatisticsButton");
            shot("statistics");
            // The battle's own windows: the pause screen and the results after a death.
            e.LoadSceneNow("GameScene");
            e.RunFrames(5);
            if (BattleSession* session = BattleSession::instance.get()) {
                // The pause is lifted before the death is sent, so the two windows are shot
                // separately.
                session->SetPaused(true);
                shot("pause");
                session->SetPaused(false);
                EventManager::SendEvent(Events::PlayerDead);
                // Waits a little past the session's own delay, so the results window is due when
                // the shot is taken.
                e.RunSeconds(session->resultsDelay + 0.1);
                shot("results");
            } else {
                problems.push_back(code + ": the battle scene has no session");
            }
            // Back to the menu, where the next locale's round expects to start.
            e.LoadSceneNow("MainScene");
            e.RunFrames(5);
        }
        // Detaches the in-memory store and drops the data read from it, while this pass's engine
        // still exists.
        PreferenceStore::SetCurrent(nullptr);
        Data_LoaderController::ResetForTests();
    }
    ResetClassWide();
    Log::CaptureForTests(false);
    for (const auto& p : problems) std::cerr << "screen tour: " << p << "\n";
    if (problemsOut) *problemsOut = problems;
    std::cout << fmt::format("screen tour: {} screens, {} problems\n", written, problems.size());
    return problems.empty() ? 0 : 1;
}

}  // namespace qm::game
