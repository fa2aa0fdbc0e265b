/*
 * Checks that settings and progress survive saving and loading. The loader keeps strings, integers
 * and floats in three maps and stores them as one JSON text under "SaveData", whose members s, i
 * and f hold key&value pieces joined by |. Tests set values, compare the stored text and read it
 * back after a reopen, or plant a text and see what the loader makes of it. Damaged texts must
 * yield their readable pieces and be copied aside. The last tests run engine frames to see when
 * delayed changes are written. Loader and current store are shared state, which the fixture renews
 * around its tests.
 */
#include "game/core/Data_LoaderController.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using DLC = Data_LoaderController;

// A fresh data folder and engine store per test; Reopen simulates the next start of the game.
class DataLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "qm_dlc_XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        // Capture starts before the first load, so that messages logged while loading can be
        // checked as well.
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        Reopen();
    }
    void TearDown() override {
        // The store is let go before its folder is deleted. The error_code form of remove_all
        // keeps a failed clean-up from throwing out of the test.
        PreferenceStore::SetCurrent(nullptr);
        DLC::ResetForTests();
        Log::CaptureForTests(false);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The order imitates a restart: the old store is dropped before the same folder is opened
    // again, and the loader's maps are cleared after that, so whatever Init finds can only have
    // come from the store.
    void Reopen() {
        PreferenceStore::SetCurrent(nullptr);
        PrefsOpenResult r = PreferenceStore::Open(dir_);
        ASSERT_EQ(r.status, PrefsOpenStatus::Opened);
        PreferenceStore::SetCurrent(std::move(r.store));
        DLC::ResetForTests();
        DLC::Init();
    }
    // Puts a stored entry in place as another build might have left it, then starts again.
    void StartWithStored(const std::string& saveData) {
        // Writes past the loader straight into the store. The loader's maps know nothing of the
        // text until Reopen loads it.
        ASSERT_TRUE(Store().SetString("SaveData", saveData));
        Reopen();
    }
    static PreferenceStore& Store() { return PreferenceStore::Current(); }
    static std::string Stored() { return Store().GetString("SaveData"); }

    fs::path dir_;
};

TEST_F(DataLoaderTest, FirstStartWritesThreeEmptyMembers) {
    EXPECT_EQ(Stored(), R"({"s":"","i":"","f":""})");
    // A missing key reads as zero or as empty text, so only HasKey can tell it from a stored zero.
    EXPECT_FALSE(DLC::HasKey("Money"));
    EXPECT_EQ(DLC::GetInt("Money"), 0);
    EXPECT_EQ(DLC::GetFloat("Money"), 0.0f);
    EXPECT_EQ(DLC::GetString("PlayerItems"), "");
}

TEST_F(DataLoaderTest, StoredTextOfTheMoneyExample) {
    ASSERT_TRUE(DLC::SetInt("Money", 250));
    ASSERT_TRUE(DLC::SetInt("SettingsSounds", 0));
    EXPECT_EQ(Stored(), R"({"s":"","i":"Money&250|SettingsSounds&0","f":""})");
    Reopen();
    EXPECT_EQ(DLC::GetInt("Money"), 250);
    EXPECT_TRUE(DLC::HasKey("SettingsSounds"));
    // Loading an intact text and doing nothing else leaves it byte for byte as it was.
    EXPECT_EQ(Stored(), R"({"s":"","i":"Money&250|SettingsSounds&0","f":""})");
}

TEST_F(DataLoaderTest, UpdateKeepsThePlaceAndNewKeysGoLastAlsoAfterALoad) {
    ASSERT_TRUE(DLC::SetInt("Money", 1));
    ASSERT_TRUE(DLC::SetInt("CountLogin", 2));
    // An update changes the value where it stands: Money stays in front of CountLogin although it
    // was set last. The second half checks that the order read from the store is kept in the same
    // way.
    ASSERT_TRUE(DLC::SetInt("Money", -30));
    EXPECT_EQ(Stored(), R"({"s":"","i":"Money&-30|CountLogin&2","f":""})");

    Reopen();
    ASSERT_TRUE(DLC::SetInt("Promo", 4));
    ASSERT_TRUE(DLC::SetInt("CountLogin", 3));
    EXPECT_EQ(Stored(), R"({"s":"","i":"Money&-30|CountLogin&3|Promo&4","f":""})");
}

TEST_F(DataLoaderTest, TheSameKeyInTwoMapsHoldsUnrelatedValues) {
    ASSERT_TRUE(DLC::SetInt("A", 5));
    ASSERT_TRUE(DLC::SetString("A", "x"));
    ASSERT_TRUE(DLC::SetFloat("A", 2.5f));
    Reopen();
    EXPECT_EQ(DLC::GetInt("A"), 5);
    EXPECT_EQ(DLC::GetString("A"), "x");
    EXPECT_EQ(DLC::GetFloat("A"), 2.5f);
    // HasKey does not say which map holds the key; here all three do.
    EXPECT_TRUE(DLC::HasKey("A"));
    EXPECT_EQ(Stored(), R"({"s":"A&x","i":"A&5","f":"A&2.5"})");
}

TEST_F(DataLoaderTest, JsonValuesAndEmptyStringsRoundTrip) {
    // The record is itself JSON, so its quotes and backslashes are escaped a second time inside
    // the member: \" in the record is stored as \\\". It contains neither & nor |, which the
    // format could not hold.
    const std::string record = R"({"name":"Fire \"ball\"","path":"C:\\mage","ids":["a","b"],"n":1.5})";
    ASSERT_TRUE(DLC::SetString("PlayerItems", record));
    ASSERT_TRUE(DLC::SetString("StoredTime", ""));
    EXPECT_EQ(
        Stored(),
        R"({"s":"PlayerItems&{\"name\":\"Fire \\\"ball\\\"\",\"path\":\"C:\\\\mage\",\"ids\":[\"a\",\"b\"],)"
        R"(\"n\":1.5}|StoredTime&","i":"","f":""})");
    Reopen();
    EXPECT_EQ(DLC::GetString("PlayerItems"), record);
    // An empty value is stored as "StoredTime&" and still counts as present, unlike a key that was
    // never set.
    EXPECT_TRUE(DLC::HasKey("StoredTime"));
    EXPECT_EQ(DLC::GetString("StoredTime"), "");
}

// The saved text is written without a JSON tree: it must match the JSON writer byte for byte,
// escapes, every control byte and text that is not ASCII (or not UTF-8) included.
TEST(DataLoaderSaveText, MatchesTheJsonWriter) {
    std::string everyAscii;
    // Built one character at a time from 0 to 127, because a string literal would be cut at its
    // zero byte when turned into a std::string.
    for (int c = 0; c < 0x80; ++c) everyAscii += static_cast<char>(c);
    const std::string cases[] = {
        "",
        "Money&12|Kills&3",
        R"(PlayerItems&{"a":"C:\\x","b":[1]})",
        everyAscii,
        "\"\"\\\\",
        "Name&Cl\xC3\xA9o",       // UTF-8: the general writer takes it
        "Bad&\xFF\xFE|tail\x01",  // not UTF-8: replaced as the general writer does
    };
    // Each of the seven texts meets an empty second member, one with a tab and a copy of itself,
    // 21 combinations in all. This shows that escaping one member does not disturb the next.
    for (const std::string& a : cases)
        for (const std::string& b : {std::string(), std::string("x\ty"), a}) {
            const PlayerPrefsStoreData data{a, b, "f&0.5" + a};
            // The ordered type keeps s, i, f as inserted, where the plain json type would sort
            // them to f, i, s and never match.
            nlohmann::ordered_json j;
            j["s"] = data.s;
            j["i"] = data.i;
            j["f"] = data.f;
            // An indent of -1 gives the compact form. The replace handler turns invalid UTF-8 into
            // U+FFFD, where the default handler would throw.
            EXPECT_EQ(DLC::SaveText(data),
                      j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
                << "member text: " << a;
        }
}

// Comma as the decimal mark for any stream made after this point.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(DataLoaderTest, FloatsAreWrittenTheSameWhateverTheLanguage) {
    // The call returns the former global locale, which is put back after the writes so that later
    // tests are not affected. The new locale owns the facet and deletes it.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    ASSERT_TRUE(DLC::SetFloat("Gain", 0.1f));
    ASSERT_TRUE(DLC::SetFloat("Speed", -1.5f));
    ASSERT_TRUE(DLC::SetFloat("Big", 3.0e20f));
    ASSERT_TRUE(DLC::SetFloat("Third", 1.0f / 3.0f));
    std::locale::global(before);
    // Floats get the shortest digits that read back to the same float: a third needs 0.33333334,
    // while 0.1 stays 0.1. That is why the comparisons after the reopen can be exact.
    EXPECT_EQ(Stored(), R"({"s":"","i":"","f":"Gain&0.1|Speed&-1.5|Big&3e+20|Third&0.33333334"})");
    Reopen();
    EXPECT_EQ(DLC::GetFloat("Gain"), 0.1f);
    EXPECT_EQ(DLC::GetFloat("Third"), 1.0f / 3.0f);
    EXPECT_EQ(DLC::GetFloat("Big"), 3.0e20f);
}

TEST_F(DataLoaderTest, FloatsWrittenWithADecimalCommaStillLoad) {
    StartWithStored(R"({"s":"","i":"","f":"Gain&0,25|Speed&-1,5|Tiny&1E-05|Sign&\u22122,5|Plain&7"})");
    EXPECT_EQ(DLC::GetFloat("Gain"), 0.25f);
    EXPECT_EQ(DLC::GetFloat("Speed"), -1.5f);
    EXPECT_EQ(DLC::GetFloat("Tiny"), 1e-05f);
    EXPECT_EQ(DLC::GetFloat("Sign"), -2.5f);
    EXPECT_EQ(DLC::GetFloat("Plain"), 7.0f);
    // A decimal comma is an accepted form and not damage, so no copy is set aside.
    EXPECT_FALSE(Store().HasKey("SaveData.unreadable"));
    // The next save writes them in the one form every device reads.
    ASSERT_TRUE(DLC::SetInt("Money", 1));
    EXPECT_EQ(Stored(), R"({"s":"","i":"Money&1","f":"Gain&0.25|Speed&-1.5|Tiny&1e-05|Sign&-2.5|Plain&7"})");
}

TEST_F(DataLoaderTest, KeysAndValuesTheFormatCannotHoldAreRefused) {
    ASSERT_TRUE(DLC::SetInt("Money", 10));
    ASSERT_TRUE(DLC::SetString("Note", "kept"));
    const std::string before = Stored();

    struct Case {
        const char* what;
        std::function<bool()> set;
        // The text that the logged error has to contain. For the empty key that is a pair of
        // quotes, since there is no name to show.
        std::string named;
    };
    const Case cases[] = {
        {"int key with |", [] { return DLC::SetInt("Money|Hack", 1); }, "Money|Hack"},
        {"int key with &", [] { return DLC::SetInt("Skill&fire", 1); }, "Skill&fire"},
        {"empty int key", [] { return DLC::SetInt("", 1); }, "\"\""},
        {"float key with &", [] { return DLC::SetFloat("a&b", 1.0f); }, "a&b"},
        {"string key with |", [] { return DLC::SetString("x|y", "v"); }, "x|y"},
        {"string value with &", [] { return DLC::SetString("Note", "salt & pepper"); }, "Note"},
        {"string value with |", [] { return DLC::SetString("Mission", R"({"text":"a|b"})"); }, "Mission"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that an error logged for an earlier key cannot satisfy the
        // check.
        Log::ClearCaptured();
        EXPECT_FALSE(c.set());
        EXPECT_TRUE(Log::CapturedContains(c.named)) << "the error must name the key";
        EXPECT_EQ(Stored(), before);
    }
    // A refused value must not leave an entry behind, neither a new key such as Mission nor a
    // changed value under Note.
    EXPECT_FALSE(DLC::HasKey("Mission"));
    EXPECT_EQ(DLC::GetString("Note"), "kept");
    Reopen();
    EXPECT_EQ(DLC::GetInt("Money"), 10);
    EXPECT_EQ(DLC::GetString("Note"), "kept");
}

TEST_F(DataLoaderTest, SerializeAndDeserializeAreInverse) {
    InsertionOrderedMap<std::string> strings;
    strings.Set("b", "2");
    strings.Set("a", "");
    strings.Set("c", "{\"q\":1}");
    const std::string text = DLC::SerializeDictionary(strings);
    EXPECT_EQ(text, "b&2|a&|c&{\"q\":1}");
    InsertionOrderedMap<std::string> back;
    // Loading replaces the contents of the map and does not merge into them, so this entry has to
    // be gone afterwards.
    back.Set("stale", "gone");
    ASSERT_TRUE(DLC::DeserializeDictionary(text, back));
    EXPECT_EQ(DLC::SerializeDictionary(back), text);
    EXPECT_FALSE(back.Contains("stale"));

    InsertionOrderedMap<std::int32_t> ints;
    EXPECT_EQ(DLC::SerializeDictionary(ints), "");
    // Both ends of the 32-bit range are read exactly, without being taken for overflow.
    ASSERT_TRUE(DLC::DeserializeDictionary("Min&-2147483648|Max&2147483647", ints));
    EXPECT_EQ(*ints.Find("Min"), INT32_MIN);
    EXPECT_EQ(*ints.Find("Max"), INT32_MAX);
}

struct UnreadableCase {
    const char* name;
    std::string stored;
    std::string expectInts;     // what the integer map holds afterwards
    std::string expectStrings;  // what the string map holds afterwards
};

// Lets the test framework print the case's name in messages instead of the bytes of the structure.
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableSaveDataTest : public DataLoaderTest, public ::testing::WithParamInterface<UnreadableCase> {};

// Each case runs the whole life of a damaged save: load, copy aside, salvage, then a change and a
// restart. The copy has to match the original exactly and must outlast the rewrite of "SaveData".
TEST_P(UnreadableSaveDataTest, IsCopiedAsideAndEveryReadablePieceKept) {
    const UnreadableCase& c = GetParam();
    StartWithStored(c.stored);

    EXPECT_EQ(Store().GetString("SaveData.unreadable"), c.stored);
    EXPECT_TRUE(Log::CapturedContains("SaveData.unreadable"));
    EXPECT_EQ(DLC::SerializeDictionary(DLC::integersDict), c.expectInts);
    EXPECT_EQ(DLC::SerializeDictionary(DLC::stringsDict), c.expectStrings);
    // Nothing is rewritten until the game changes a value.
    EXPECT_EQ(Stored(), c.stored);

    ASSERT_TRUE(DLC::SetInt("Money", 99));
    Reopen();
    EXPECT_EQ(DLC::GetInt("Money"), 99);
    EXPECT_EQ(Store().GetString("SaveData.unreadable"), c.stored);
}

// Integer pieces without &, with an empty key or without a number are dropped, while numbers out
// of range are capped: 99999999999 becomes 2147483647. Of a repeated key the first value stays. In
// a cut-off member the last piece goes even if it looks whole, so "Money&250|Gems&5" yields Money
// alone. An invalid byte costs an integer its piece, but in a string it becomes U+FFFD, as does a
// lone half of a surrogate pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSaveDataTest,
    ::testing::Values(
        UnreadableCase{
            "BadPieces",
            R"({"s":"Note&hi|broken|&nokey|Lang&de","i":"Money&250|Level&abc|Gems&5|Big&99999999999","f":""})",
            "Money&250|Gems&5|Big&2147483647", "Note&hi|Lang&de"},
        UnreadableCase{"RepeatedKeyKeepsTheFirst", R"({"s":"","i":"Money&1|Money&2|Skill_fire&3","f":""})",
                       "Money&1|Skill_fire&3", ""},
        UnreadableCase{"MemberNotAString", R"({"s":"Note&hi","i":250,"f":""})", "", "Note&hi"},
        UnreadableCase{"NotJsonButMembersClosed",
                       R"({"s":"Note&a \"b\"","i":"Money&250|Gems&5","f":"" trailing)", "Money&250|Gems&5",
                       "Note&a \"b\""},
        // The last piece of a cut-off member may itself be cut ("Gems&5" of "Gems&50"): dropped.
        UnreadableCase{"CutOffText", R"({"s":"Note&hi","i":"Money&250|Gems&5)", "Money&250", "Note&hi"},
        UnreadableCase{"CutOffInsideAnEscape", R"({"s":"Note&a\u00)", "", ""},
        UnreadableCase{"EscapesOutsideJson", R"({"s":"Note&\u00e9\ud83d\ude00\n|Lone&\ud800","i":"A&1" x)",
                       "A&1", "Note&\xC3\xA9\xF0\x9F\x98\x80\n|Lone&\xEF\xBF\xBD"},
        UnreadableCase{"InvalidUtf8CostsOnlyItsPiece",
                       "{\"s\":\"Note&hi\",\"i\":\"Money&250|Bad&\xFF|Gems&5\",\"f\":\"\"}",
                       "Money&250|Gems&5", "Note&hi"},
        UnreadableCase{"InvalidUtf8InAStringIsReplaced",
                       "{\"s\":\"Note&h\xC3i\",\"i\":\"Money&250\",\"f\":\"\"}", "Money&250",
                       "Note&h\xEF\xBF\xBDi"},
        UnreadableCase{"CoinsBeyondTheRangeAreCapped",
                       R"({"s":"","i":"Money&5000000000|Low&-99999999999999999999","f":""})",
                       "Money&2147483647|Low&-2147483648", ""},
        UnreadableCase{"Garbage", "\x01garbage", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Pieces with more than one "&": the second part is the value, the rest is ignored.
// Such a text is read in full, so nothing is copied aside.
TEST_F(DataLoaderTest, PartsAfterTheSecondAmpersandAreIgnored) {
    StartWithStored(R"({"s":"Note&hi&there","i":"Money&250&x|Gems&5&&","f":"Gain&0.5&1"})");
    EXPECT_EQ(DLC::GetInt("Money"), 250);
    EXPECT_EQ(DLC::GetInt("Gems"), 5);
    EXPECT_EQ(DLC::GetString("Note"), "hi");
    EXPECT_EQ(DLC::GetFloat("Gain"), 0.5f);
    EXPECT_FALSE(Store().HasKey("SaveData.unreadable"));
    ASSERT_TRUE(DLC::SetInt("Promo", 1));
    // The ignored parts are not kept in memory either: the next save writes "Note&hi" and drops
    // "there" for good.
    EXPECT_EQ(Stored(), R"({"s":"Note&hi","i":"Money&250|Gems&5|Promo&1","f":"Gain&0.5"})");
}

// The damaged saves found in the field: each keeps every whole entry through the next change.
struct HostileSave {
    const char* file;       // under fuzz/corpus/savedata
    std::string expectOut;  // "SaveData" after loading it and storing Promo = 1
};

void PrintTo(const HostileSave& c, std::ostream* os) { *os << c.file; }

class HostileSaveTest : public DataLoaderTest, public ::testing::WithParamInterface<HostileSave> {};

std::string ReadCorpus(const std::string& name) {
    // Binary mode keeps the damaged bytes as they are. A file that cannot be opened yields empty
    // text, which the test rejects before it loads anything.
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/fuzz/corpus/savedata/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Written as it stands inside the stored JSON text, backslashes included, so it can be pasted into
// the expected output without further escaping.
const std::string kItems =
    R"(PlayerItems&{\"StaffID\":\"ice\",\"_staffsList\":[\"oak\",\"ice\"],\"ArmorWeared\":{\"HeadSetID\":)"
    R"(\"iron\",\"BodySetID\":\"bronze\",\"ArmsSetID\":\"none\",\"LegsSetID\":\"none\"},\"_skillsEquipped\":)"
    R"([\"heal\",\"\",\"\",\"\"],\"BallsList\":[\"frbl\",\"icbl\"]})";
// Purchases that the expected texts share. The truncated save spells out its own list, because its
// last piece is lost.
const std::string kBought =
    "Staff_ice_Bought&1|Ball_icbl_Bought&1|Skill_heal&1|Helmet_iron_Bought&1|Armor_bronze_1_Bought&1";

TEST_P(HostileSaveTest, KeepsEveryWholeEntryThroughTheNextChange) {
    const std::string stored = ReadCorpus(GetParam().file);
    ASSERT_FALSE(stored.empty());
    StartWithStored(stored);
    EXPECT_EQ(Store().GetString("SaveData.unreadable"), stored);
    ASSERT_TRUE(DLC::SetInt("Promo", 1));
    EXPECT_EQ(Stored(), GetParam().expectOut);
}

// The expected texts differ by the damage. With bad bytes in i, the SettingsTrajectory piece is
// gone. With bad bytes in s, the entry stays and the first "ice" is followed by U+FFFD. The
// truncated save ends at the helmet, without the armor piece. In each one Promo comes last, as a
// new key.
INSTANTIATE_TEST_SUITE_P(
    Field, HostileSaveTest,
    ::testing::Values(
        HostileSave{"savedata_invalid_utf8_in_i.txt",
                    "{\"s\":\"" + kItems + "\",\"i\":\"" + kBought + "|Promo&1\",\"f\":\"\"}"},
        HostileSave{"savedata_invalid_utf8_in_s.txt",
                    "{\"s\":\"" + std::string(kItems).replace(kItems.find("ice"), 3, "ice\xEF\xBF\xBD") +
                        "\",\"i\":\"SettingsTrajectory&2|" + kBought + "|Promo&1\",\"f\":\"\"}"},
        HostileSave{"savedata_truncated.txt",
                    "{\"s\":\"" + kItems +
                        "\",\"i\":\"SettingsTrajectory&2|Staff_ice_Bought&1|Ball_icbl_Bought&1|Skill_heal&1|"
                        "Helmet_iron_Bought&1|Promo&1\",\"f\":\"\"}"}),
    [](const auto& info) {
        std::string n = info.param.file;
        // Test names may not contain a dot, so the file's extension is cut off.
        return n.substr(0, n.find('.'));
    });

// A tool or an older build may leave "SaveData" as a BLOB: the same bytes, the same progress.
TEST_F(DataLoaderTest, SaveDataStoredAsABlobReadsAsItsBytes) {
    ASSERT_TRUE(DLC::SetInt("Money", 250));
    ASSERT_TRUE(DLC::SetString("Note", "hi"));
    // The loader's store is closed before a second connection opens the same database file, and
    // that one is closed again before Reopen.
    PreferenceStore::SetCurrent(nullptr);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite").string().c_str(), &db), SQLITE_OK);
        // The cast changes only the column's type to BLOB; the bytes of the text stay the same.
        ASSERT_EQ(sqlite3_exec(db, "update prefs set value = cast(value as blob) where key = 'SaveData'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    Reopen();
    EXPECT_EQ(DLC::GetInt("Money"), 250);
    EXPECT_EQ(DLC::GetString("Note"), "hi");
    EXPECT_FALSE(Store().HasKey("SaveData.unreadable"));
}

TEST_F(DataLoaderTest, ADifferentUnreadableTextNeverReplacesAnEarlierCopy) {
    StartWithStored(R"({"s":"","i":"Money&x1","f":""})");
    StartWithStored(R"({"s":"","i":"Money&x1","f":""})");
    EXPECT_FALSE(Store().HasKey("SaveData.unreadable.2")) << "the same text is kept once";
    // A second, different text gets a numbered entry of its own, so the copy of the first damage
    // is never overwritten.
    StartWithStored(R"({"s":"","i":"Money&x2","f":""})");
    EXPECT_EQ(Store().GetString("SaveData.unreadable"), R"({"s":"","i":"Money&x1","f":""})");
    EXPECT_EQ(Store().GetString("SaveData.unreadable.2"), R"({"s":"","i":"Money&x2","f":""})");
}

// Runs a step in Update and another in LateUpdate of the same frame.
struct TwoSteps : Component {
    QM_COMPONENT(TwoSteps)
    std::function<void()> update, late;
    // Calling an empty std::function throws, so an unset step is skipped. The tests clear a step
    // by assigning nullptr.
    void Update() override {
        if (update) update();
    }
    void LateUpdate() override {
        if (late) late();
    }
};

TEST_F(DataLoaderTest, ChangesSetSoonShareOneWriteMadeBeforeTheFrameEnds) {
    Engine engine{EngineConfig{.virtualClock = true}};
    auto* steps = engine.CreateObject("Steps")->AddComponent<TwoSteps>();
    std::string storedLate;
    bool waitingLate = false;
    int coins = 0;
    steps->update = [&] {
        DLC::SetIntSoon("BattleCoins", ++coins);
        DLC::SetIntSoon("BattleCoins", ++coins);
    };
    steps->late = [&] {
        // Taken in LateUpdate, after both changes of the frame but before its end. In the second
        // frame the counter has gone to 3 and 4 while the store still shows 2, and 4 appears only
        // once Frame returns.
        storedLate = Stored();
        waitingLate = DLC::HasPendingSave();
    };
    engine.Frame();  // the first change of all saves at once: the frame's end is not yet known
    engine.Frame();
    EXPECT_TRUE(waitingLate);
    EXPECT_NE(storedLate.find("BattleCoins&2"), std::string::npos) << "both changes of the frame waited";
    EXPECT_FALSE(DLC::HasPendingSave());
    EXPECT_NE(Stored().find("BattleCoins&4"), std::string::npos);

    // Between frames nothing would write it later: it saves at once.
    steps->update = nullptr;
    // The update step is cleared first, so nothing else can change the counter, and the 7 read
    // after the reopen must come from this call.
    DLC::SetIntSoon("BattleCoins", 7);
    EXPECT_FALSE(DLC::HasPendingSave());
    Reopen();
    EXPECT_EQ(DLC::GetInt("BattleCoins"), 7);
}

TEST_F(DataLoaderTest, AWaitingChangeIsWrittenBeforeTheSceneIsReplaced) {
    Engine engine{EngineConfig{.virtualClock = true}};
    engine.RegisterScene("Next", [](Scene&) {});
    // The component lives in the persistent scene, so it survives the scene change it starts and
    // can run again in the next frame.
    auto* steps = engine.persistentScene().CreateObject("Steps")->AddComponent<TwoSteps>();
    DLC::SetIntSoon("BattleCoins", 0);  // between frames: at once, and from now on frames are told apart
    engine.Frame();
    std::string storedAfterLoad;
    steps->update = [&] {
        DLC::SetIntSoon("BattleCoins", 5);
        ASSERT_TRUE(DLC::HasPendingSave());
        engine.LoadSceneNow("Next");
        // Read right after the load and still inside Update, so the 5 cannot have come from the
        // write at the frame's end.
        storedAfterLoad = Stored();
        steps->update = nullptr;
    };
    engine.Frame();
    EXPECT_NE(storedAfterLoad.find("BattleCoins&5"), std::string::npos);
    // A plain save writes what waits as well and leaves nothing for the frame's end.
    steps->update = [] {
        DLC::SetIntSoon("BattleCoins", 6);
        DLC::SetInt("Money", 1);
        EXPECT_FALSE(DLC::HasPendingSave());
    };
    engine.Frame();
    EXPECT_NE(Stored().find("BattleCoins&6"), std::string::npos);
}

}  // namespace
}  // namespace qm
