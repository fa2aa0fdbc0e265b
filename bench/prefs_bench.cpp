// What one saved value costs: the game's SetInt (re-serialise 40 entries, write
// "SaveData", commit) beside the bare SQLite commit it stands on, in the same run and
// with the same journal settings, so the ratio can be read off directly.
//
// The databases live in $QM_BENCH_DIR or the system temp folder; the figures depend on
// that disk's fsync, since every commit waits for it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/core/Data_LoaderController.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeDir() {
    const char* env = std::getenv("QM_BENCH_DIR");
    fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path();
    std::string tmpl = (base / "qm_prefs_bench_XXXXXX").string();
    return fs::path(mkdtemp(tmpl.data()));
}

// A store shaped like a player's: mostly integer flags plus the few JSON records.
void FillFortyKeys() {
    using qm::Data_LoaderController;
    const char* staffs[] = {"oak", "ash", "yew", "elm", "fir", "bone", "glass", "storm", "ember", "frost"};
    Data_LoaderController::SetInt("Money", 1250);
    Data_LoaderController::SetInt("SettingsTrajectory", 1);
    Data_LoaderController::SetInt("SettingsSounds", 1);
    Data_LoaderController::SetInt("SettingsMusic", 0);
    Data_LoaderController::SetInt("CurrentRewardDay", 3);
    Data_LoaderController::SetInt("CountLogin", 17);
    for (const char* s : staffs) Data_LoaderController::SetInt(std::string("Staff_") + s + "_Bought", 1);
    for (const char* s : staffs) Data_LoaderController::SetInt(std::string("Ball_") + s + "_Bought", 1);
    for (int i = 0; i < 10; ++i) Data_LoaderController::SetInt("Skill_" + std::string(staffs[i]), i % 5);
    Data_LoaderController::SetString(
        "PlayerItems",
        R"({"Money":1250,"Staffs":["oak","ash","","storm"],"Balls":["fire","ice",""],"Skills":["heal","meteor","","shield"],"Armor":{"Helmet":"iron","Parts":[1,0,2,0]}})");
    Data_LoaderController::SetString(
        "Statistics", R"({"Kills":1520,"Shots":8012,"Hits":5011,"Headshots":712,"Coins":1900,"Best":88})");
    Data_LoaderController::SetString("StoredTime", "2024-05-01T08:30:00");
    Data_LoaderController::SetString("CurrentMission", R"({"id":"kill_archers","target":20,"progress":7})");
}

void BM_DataLoaderSetInt_40Keys(benchmark::State& state) {
    qm::Log::SetEnabled(false);
    const fs::path dir = MakeDir();
    qm::PreferenceStore::SetCurrent(qm::PreferenceStore::Open(dir).store);
    qm::Data_LoaderController::ResetForTests();
    qm::Data_LoaderController::Init();
    FillFortyKeys();
    const std::size_t keys = qm::Data_LoaderController::integersDict.size() +
                             qm::Data_LoaderController::floatsDict.size() +
                             qm::Data_LoaderController::stringsDict.size();
    int n = 0;
    for (auto _ : state) qm::Data_LoaderController::SetInt("Money", ++n);
    state.counters["keys"] = static_cast<double>(keys);
    state.counters["bytes"] =
        static_cast<double>(qm::PreferenceStore::Current().GetString("SaveData").size());
    qm::PreferenceStore::SetCurrent(nullptr);
    qm::Data_LoaderController::ResetForTests();
    fs::remove_all(dir);
}

// The same save with an in-memory store: what the game's layer costs without the disk.
void BM_DataLoaderSetInt_40Keys_InMemory(benchmark::State& state) {
    qm::Log::SetEnabled(false);
    qm::PreferenceStore::SetCurrent(qm::PreferenceStore::OpenInMemory());
    qm::Data_LoaderController::ResetForTests();
    qm::Data_LoaderController::Init();
    FillFortyKeys();
    int n = 0;
    for (auto _ : state) qm::Data_LoaderController::SetInt("Money", ++n);
    qm::PreferenceStore::SetCurrent(nullptr);
    qm::Data_LoaderController::ResetForTests();
}

void BM_PreferenceStoreSetInt(benchmark::State& state) {
    qm::Log::SetEnabled(false);
    const fs::path dir = MakeDir();
    {
        auto store = qm::PreferenceStore::Open(dir).store;
        int n = 0;
        for (auto _ : state) store->SetInt("Money", ++n);
    }
    fs::remove_all(dir);
}

// The floor: one prepared upsert of one row, committed, with the store's journal settings.
// Arg 0 binds an integer; otherwise a text of that many bytes (the size of "SaveData").
void BM_BareSqliteUpsertCommit(benchmark::State& state) {
    const fs::path dir = MakeDir();
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir / "bare.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT "
        "NULL, value) WITHOUT ROWID",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
                       "excluded.value",
                       -1, &upsert, nullptr);
    std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    int n = 0;
    for (auto _ : state) {
        sqlite3_bind_text(upsert, 1, "Money", 5, SQLITE_STATIC);
        if (text.empty()) {
            sqlite3_bind_int(upsert, 2, ++n);
        } else {
            // A changed value each time: SQLite skips the write of an identical row.
            std::string count = std::to_string(++n);
            text.replace(0, count.size(), count);
            sqlite3_bind_text(upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_DataLoaderSetInt_40Keys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataLoaderSetInt_40Keys_InMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreferenceStoreSetInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSqliteUpsertCommit)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
