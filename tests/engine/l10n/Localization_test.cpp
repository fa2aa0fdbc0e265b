/*
 * Tests how strings, labels and fonts follow the selected language. The fixture writes two tiny
 * locales to a temporary folder and points the engine's localization system at them; a test then
 * loads the tables, by calling Initialize or running a frame, and checks look-ups, bound labels
 * and fonts before and after a switch. Failures are observed through captured log lines, which is
 * why capture is turned on before anything is loaded. The last two tests read the content folder
 * of the source tree instead and compare the authored languages with each other.
 */
#include "engine/l10n/Localization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/l10n/LocalizationFont.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"

using namespace qm;
namespace fs = std::filesystem;

namespace {

// Matches by substring, so callers pass just the distinctive part of a message, and a line holding
// it twice still counts once. It sees only what was captured since the last ClearCaptured.
size_t CountLogged(std::string_view needle) {
    return std::count_if(Log::Captured().begin(), Log::Captured().end(),
                         [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

/// A content folder of its own with two small locales whose fonts differ.
class Localisation : public ::testing::Test {
protected:
    // Nothing is loaded here: files, locale list and startup code are all in place first, so a
    // test can still change the files before it initializes.
    void SetUp() override {
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        // The test's name is part of the path, so tests of this fixture never find each other's
        // files.
        dir = fs::temp_directory_path() /
              ("qm_l10n_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Russian lacks Order, Pad and Broken, which gives the tests entries that exist in one
        // language only. Order names its arguments in reverse to show that the index counts, not
        // the position.
        Write("en", "Game", R"({"Hello": "Hello", "Days": "Day {0} of {1}", "Order": "{1} before {0}",
                                "Pad": "{0:02d}:{1:02d}", "Broken": "Needs {0} and {1}", "Title": "Title"})");
        Write("ru", "Game", R"({"Hello": "Привет", "Days": "День {0} из {1}", "Title": "Заголовок"})");
        Write("en", "Shop", R"({"Oak Staff": "Oak Staff"})");
        Write("ru", "Shop", R"({"Oak Staff": "Дубовый посох"})");
        loc = &engine.System<LocalizationSystem>();
        loc->SetContentDir(dir);
        // List order defines the indices the tests select by: 0 is English, 1 is Russian.
        loc->SetLocales(
            {{"English (en)", "en", {{"Font", kLatin}}}, {"Russian (ru)", "ru", {{"Font", kCyrillic}}}});
        loc->SetStartupLocaleCode("en");
    }
    void TearDown() override {
        Log::CaptureForTests(false);
        std::error_code ec;
        // With an error code, remove_all reports failure without throwing, so a folder that cannot
        // be deleted does not fail the test.
        fs::remove_all(dir, ec);
    }
    // Replaces a table that already exists, since an ofstream truncates by default. The stream is
    // a temporary, so the text is flushed and the file closed before the function returns.
    void Write(const std::string& code, const std::string& table, const std::string& text) {
        fs::create_directories(dir / "strings" / code);
        std::ofstream(dir / "strings" / code / (table + ".json")) << text;
    }

    static constexpr const char* kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kCyrillic = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    Engine engine{EngineConfig{.virtualClock = true}};
    // Borrowed from the engine member; SetUp fills it in.
    LocalizationSystem* loc = nullptr;
    fs::path dir;
};

TEST_F(Localisation, TablesLoadOnTheFirstFrameAndEarlyLookUpsCompleteThen) {
    EXPECT_FALSE(Localization::IsInitialized());
    auto early = Localization::LoadLocalizedSmartString("Game", "Days", std::vector<std::string>{"2", "7"});
    std::string seen;
    early.Completed([&](const std::string& s) { seen = s; });
    EXPECT_FALSE(early.IsDone());
    EXPECT_EQ(Localization::GetString("Game", "Hello"), "Hello") << "before the tables are in: the key";
    // This frame loads the tables, finishes the pending look-up and runs its callback, all before
    // Frame returns.
    engine.Frame();
    EXPECT_TRUE(Localization::IsInitialized());
    EXPECT_TRUE(early.IsDone());
    EXPECT_EQ(seen, "Day 2 of 7");
    EXPECT_EQ(Localization::SelectedLocale()->name, "English (en)");

    // Once initialised, a look-up is complete at once and its callback runs immediately.
    auto now = Localization::LoadLocalizedSmartString("Shop", "Oak Staff");
    ASSERT_TRUE(now.IsDone());
    EXPECT_EQ(now.Result(), "Oak Staff");
}

struct FormatCase {
    const char* entry;
    std::vector<std::string> args;
    const char* want;
};

TEST_F(Localisation, SmartStringsFormatTheirArguments) {
    ASSERT_TRUE(loc->Initialize());
    // Surplus arguments are ignored. For Order with a and b, {1} takes b and {0} takes a, giving
    // "b before a".
    const FormatCase cases[] = {
        {"Hello", {}, "Hello"},
        {"Hello", {"unused"}, "Hello"},
        {"Days", {"3", "7"}, "Day 3 of 7"},
        {"Order", {"a", "b"}, "b before a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(Localization::LoadLocalizedSmartString("Game", c.entry, c.args).Result(), c.want);
    }
    // Numbers keep their type, so number formats work.
    EXPECT_EQ(Localization::GetString("Game", "Pad", 7, 5), "07:05");
    EXPECT_EQ(Localization::LoadLocalizedSmartString("Game", "Days", 4, 7).Result(), "Day 4 of 7");
}

TEST_F(Localisation, MissingEntriesShowTheirKeyAndAreLoggedOnce) {
    ASSERT_TRUE(loc->Initialize());
    EXPECT_EQ(Localization::GetString("Game", "Nowhere"), "Nowhere");
    EXPECT_EQ(Localization::LoadLocalizedSmartString("Game", "Nowhere").Result(), "Nowhere");
    // Two different look-up functions missed the same entry, yet they share one log line.
    EXPECT_EQ(CountLogged("no entry \"Nowhere\" in table \"Game\""), 1u);
    EXPECT_EQ(Localization::GetString("Nope", "Hello"), "Hello");
    EXPECT_EQ(CountLogged("no table \"Nope\""), 1u);

    // Too few arguments for the text: the raw text, one log line, no exception.
    EXPECT_EQ(Localization::GetString("Game", "Broken", "x"), "Needs {0} and {1}");
    EXPECT_EQ(Localization::GetString("Game", "Broken", "x"), "Needs {0} and {1}");
    EXPECT_EQ(CountLogged("cannot format \"Broken\""), 1u);

    // An entry that only the other language lacks is reported for that language.
    ASSERT_TRUE(loc->SelectLocaleByCode("ru"));
    EXPECT_EQ(Localization::GetString("Game", "Order", "a", "b"), "Order");
    EXPECT_EQ(CountLogged("no entry \"Order\" in table \"Game\" (ru)"), 1u);
}

TEST_F(Localisation, UnreadableTablesAreLoggedAndTheRestStillWorks) {
    // Two different failures: Shop is present but does not parse, Game is gone altogether. Each
    // has its own message, and Initialize returns false although the English files are intact.
    Write("ru", "Shop", "{ not json");
    fs::remove(dir / "strings" / "ru" / "Game.json");
    EXPECT_FALSE(loc->Initialize());
    EXPECT_EQ(CountLogged("is not a JSON object"), 1u);
    EXPECT_EQ(CountLogged("cannot read"), 1u);
    EXPECT_EQ(Localization::GetString("Game", "Hello"), "Hello");
    loc->SelectLocaleByCode("ru");
    // With no Russian Shop table loaded, the look-up falls back to the key.
    EXPECT_EQ(Localization::GetString("Shop", "Oak Staff"), "Oak Staff");
}

TEST_F(Localisation, SwitchingTheLocaleNotifiesOnceAndRelabelsBoundTexts) {
    ASSERT_TRUE(loc->Initialize());
    std::vector<std::string> heard;
    Localization::SelectedLocaleChanged().Connect([&](const LocaleInfo& l) { heard.push_back(l.code); });

    CreateCanvas("Canvas");
    Text* label = UI::MakeLabel(engine.FindObjectByName("Canvas"), "title", "", 20, {200, 40});
    auto* lt = label->gameObject()->AddComponent<LocalizedText>();
    lt->SetEntry("Game", "Days", {"1", "7"});
    EXPECT_EQ(label->text, "Day 1 of 7");

    EXPECT_TRUE(Localization::SelectLocale(1));
    EXPECT_EQ(label->text, "День 1 из 7");
    // Selecting the current locale counts as success, so the return value alone does not tell
    // whether something changed.
    EXPECT_TRUE(Localization::SelectLocale(1));
    EXPECT_EQ(heard, std::vector<std::string>{"ru"}) << "selecting the same locale again is no change";
    // There are two locales, so index 5 is out of range and is refused.
    EXPECT_FALSE(Localization::SelectLocale(5));

    // Names compare exactly, as the stored language setting is matched.
    EXPECT_FALSE(loc->SelectLocaleByName("english (en)"));
    EXPECT_EQ(loc->selectedIndex(), 1);
    EXPECT_TRUE(loc->SelectLocaleByName("English (en)"));
    EXPECT_EQ(label->text, "Day 1 of 7");

    // While inactive the label does not listen; it catches up when it comes back.
    label->gameObject()->SetActive(false);
    Localization::SelectLocale(1);
    EXPECT_EQ(label->text, "Day 1 of 7");
    label->gameObject()->SetActive(true);
    // Activation itself refreshes the label; no frame has to run in between.
    EXPECT_EQ(label->text, "День 1 из 7");
    // Three real changes were made, and the one during the label's inactive spell is among them:
    // listeners are told whether or not a label is showing.
    EXPECT_EQ(heard, (std::vector<std::string>{"ru", "en", "ru"}));
}

TEST_F(Localisation, FindAllTextSwapsTheFontOfEveryTextIncludingInactiveOnes) {
    ASSERT_TRUE(loc->Initialize());
    GameObject* canvas = CreateCanvas("Canvas");
    Text* shown = UI::MakeLabel(canvas, "shown", "a", 20, {100, 30});
    GameObject* panel = UI::Element(canvas, "panel", {100, 100});
    Text* hidden = UI::MakeLabel(panel, "hidden", "b", 20, {100, 30});
    // Hidden before FindAllText is added, so a count of two shows that the search includes
    // inactive objects.
    panel->SetActive(false);
    GameObject* finder = engine.CreateObject("fonts");
    auto* find = finder->AddComponent<FindAllText>();
    EXPECT_EQ(find->texts.size(), 2u);
    ASSERT_TRUE(hidden->GetComponent<LocalizationFont>());
    engine.Frame();
    // The game's shipped copy of a system font is the one loaded.
    const std::string latin = Paths::FontFile(kLatin);
    EXPECT_EQ(shown->font.path(), latin);

    // Switched while the panel is hidden: the panel's text has the new font once it shows.
    Localization::SelectLocale(1);
    // The visible text changes its font during the switch, without waiting for a frame.
    EXPECT_EQ(shown->font.path(), kCyrillic);
    panel->SetActive(true);
    engine.Frame();
    EXPECT_EQ(hidden->font.path(), kCyrillic);

    // And it follows later switches like every other text.
    Localization::SelectLocale(0);
    EXPECT_EQ(hidden->font.path(), latin);
    EXPECT_EQ(shown->font.path(), latin);
}

// ---------------------------------------------------------------- the authored tables

TEST(AuthoredStrings, EveryLocaleHasTheSameGameEntriesWithTheSamePlaceholders) {
    fs::path content = fs::path(QM_SOURCE_DIR) / "content" / "strings";
    auto read = [&](const std::string& code) {
        std::ifstream in(content / code / "Game.json");
        // Parsing with exceptions off yields a discarded value on bad input, which is not an
        // object, so the check below reports the locale code. That check is an EXPECT because a
        // fatal assertion cannot be used in a function that returns a value.
        auto j = nlohmann::json::parse(in, nullptr, false);
        EXPECT_TRUE(j.is_object()) << code;
        return j;
    };
    auto en = read("en");
    // Entries the game looks up by name, and texts the game shows in English exactly as written.
    for (const char* key : {"RANDOM", "POINT", "LINE", "TitleDayReward"})
        EXPECT_TRUE(en.contains(key)) << key;
    // Here the key is the English text. The empty default makes a missing entry fail just like an
    // altered one.
    for (const char* text : {"Game Start Reward!", "Open!", "Hit target {0} times!", "Rnd"})
        EXPECT_EQ(en.value(text, ""), text);
    EXPECT_EQ(en.value("{0} - minutes Reward!", ""), "{0} - minutes Reward!");

    // Matches an index with its optional format, so {0} and {0:02d} count as different
    // placeholders.
    std::regex ph(R"(\{\d+[^}]*\})");
    auto placeholders = [&](const std::string& s) {
        // A set ignores order and repetition: a translation may use {1} before {0}, but may not
        // drop or add one.
        std::set<std::string> out;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), ph); it != std::sregex_iterator(); ++it)
            out.insert(it->str());
        return out;
    };
    for (const auto& locale : LocalizationSystem::DefaultLocales()) {
        SCOPED_TRACE(locale.code);
        auto t = read(locale.code);
        // Equal sizes, together with every English key being found below, mean the key sets are
        // identical.
        EXPECT_EQ(t.size(), en.size());
        for (auto it = en.begin(); it != en.end(); ++it) {
            // Fatal, because indexing a missing key would insert a null and reading that as a
            // string would throw.
            ASSERT_TRUE(t.contains(it.key())) << it.key();
            std::string text = t[it.key()].get<std::string>();
            EXPECT_FALSE(text.empty()) << it.key();
            EXPECT_EQ(placeholders(text), placeholders(it->get<std::string>())) << it.key();
        }
        // The fonts are looked up on the machine running the test, so they must be installed
        // there.
        for (auto& [entry, path] : locale.fonts) EXPECT_TRUE(fs::exists(path)) << entry << " " << path;
    }
}

TEST(AuthoredStrings, TheRealTablesLoadForEveryLocale) {
    Log::CaptureForTests(true);
    Log::ClearCaptured();
    Engine engine{EngineConfig{.virtualClock = true}};
    auto& sys = engine.System<LocalizationSystem>();
    sys.SetContentDir(fs::path(QM_SOURCE_DIR) / "content");
    // Must come before Initialize, which selects the startup locale.
    sys.SetStartupLocaleCode("de");
    EXPECT_TRUE(sys.Initialize());
    EXPECT_EQ(sys.selectedLocale()->name, "German (de)");
    EXPECT_EQ(Localization::GetString("Game", "TitleDayReward", 3), "Belohnung für Tag 3");
    ASSERT_TRUE(sys.SelectLocaleByName("Russian (ru)"));
    EXPECT_EQ(Localization::GetString("Game", "RANDOM"), "Случайный");
    EXPECT_EQ(Localization::GetString("Shop", "Oak Staff"), "Дубовый посох");
    // Capture has been on since before the load, so a zero here means neither loading nor the
    // look-ups logged a line containing that word.
    EXPECT_EQ(CountLogged("Localization"), 0u);
    Log::CaptureForTests(false);
}

}  // namespace
