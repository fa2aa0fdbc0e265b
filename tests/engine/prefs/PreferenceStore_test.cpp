/*
 * Runs the preference store against real files in a temporary folder and checks what lands on disk
 * as well as what the getters return. Tests write through one store, let it go out of scope so
 * that it closes, and open the folder again, so the values must come from the file. Others first
 * damage, lock or block the file and then compare the open status, the captured log and the file's
 * bytes with a copy taken beforehand. The last test kills a writing child process to check that a
 * set which has returned is durable.
 */
#include "engine/prefs/PreferenceStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer and not the
        // temporary path itself.
        std::string tmpl = (fs::temp_directory_path() / "qm_prefs_XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A missing file reads as an empty string, the same as an empty file, so callers that rely on the
// contents must check for that first.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// With a negative offset the bytes replace the whole file; otherwise they overwrite from that
// offset and the rest of the file stays. Opening for input as well as output matters here, since
// output alone would truncate the file.
void WriteFile(const fs::path& p, const std::string& bytes, std::streamoff at = -1) {
    std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out |
                            (at < 0 ? std::ios::trunc : std::ios::openmode{}));
    // Input plus output mode without truncation does not create a file, so a missing one is opened
    // again for output only.
    if (!out) out.open(p, std::ios::binary | std::ios::out);
    if (at >= 0) out.seekp(at);
    out << bytes;
}

std::unique_ptr<PreferenceStore> OpenOk(const fs::path& dir) {
    PrefsOpenResult r = PreferenceStore::Open(dir);
    // This has to be an EXPECT: the fatal ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_EQ(r.status, PrefsOpenStatus::Opened);
    return std::move(r.store);
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::CaptureForTests(true);
        // Lines captured by an earlier test could otherwise satisfy a CapturedContains check in
        // this one.
        Log::ClearCaptured();
    }
    void TearDown() override { Log::CaptureForTests(false); }
    // Being a fixture member, the folder outlives the local stores of a test body, so they are
    // closed before it is removed.
    TempDir dir;
};

TEST_F(PreferenceStoreTest, ValuesKeepTheirTypeAcrossReopen) {
    const std::string json = R"({"name":"Fire \"ball\"","tags":["a","b"]})";
    // The explicit length keeps the zero byte; built from the literal alone the string would end
    // after "a".
    const std::string withNul("a\0b", 3);
    {
        auto store = OpenOk(dir.path());
        EXPECT_TRUE(store->SetInt("Money", 250));
        EXPECT_TRUE(store->SetInt("Negative", INT32_MIN));
        EXPECT_TRUE(store->SetFloat("Volume", 0.1f));
        // The smallest denormal and the largest magnitude are compared exactly below, so storage
        // that rounds or flushes to zero would fail.
        EXPECT_TRUE(store->SetFloat("Tiny", FLT_TRUE_MIN));
        EXPECT_TRUE(store->SetFloat("Huge", -FLT_MAX));
        EXPECT_TRUE(store->SetString("Json", json));
        EXPECT_TRUE(store->SetString("Empty", ""));
        EXPECT_TRUE(store->SetString("Nul", withNul));
        EXPECT_TRUE(store->SetString("Unicode", "Zauberstab \xC3\xA4 \xE2\x9C\xA8"));
    }
    auto store = OpenOk(dir.path());
    EXPECT_EQ(store->GetInt("Money"), 250);
    EXPECT_EQ(store->GetInt("Negative"), INT32_MIN);
    EXPECT_EQ(store->GetFloat("Volume"), 0.1f);
    EXPECT_EQ(store->GetFloat("Tiny"), FLT_TRUE_MIN);
    EXPECT_EQ(store->GetFloat("Huge"), -FLT_MAX);
    EXPECT_EQ(store->GetString("Json"), json);
    // The fallback differs from the stored value, which proves that an empty string counts as
    // present.
    EXPECT_EQ(store->GetString("Empty", "fallback"), "");
    EXPECT_TRUE(store->HasKey("Empty"));
    EXPECT_EQ(store->GetString("Nul"), withNul);
    EXPECT_EQ(store->GetString("Unicode"), "Zauberstab \xC3\xA4 \xE2\x9C\xA8");

    // Missing keys and keys of another type give the fallback.
    EXPECT_FALSE(store->HasKey("Missing"));
    EXPECT_EQ(store->GetInt("Missing", 7), 7);
    EXPECT_EQ(store->GetInt("Json", 7), 7);
    // Numbers are not converted between types: the stored integer 250 gives the fallback 2.5 and
    // not 250.0.
    EXPECT_EQ(store->GetFloat("Money", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("Money", "x"), "x");
}

TEST_F(PreferenceStoreTest, SetReplacesAnyTypeAndDeletesWork) {
    auto store = OpenOk(dir.path());
    ASSERT_TRUE(store->SetInt("b", 1));
    ASSERT_TRUE(store->SetString("b", "now text"));
    ASSERT_TRUE(store->SetFloat("a", 1.5f));
    ASSERT_TRUE(store->SetInt("c", 3));
    EXPECT_EQ(store->GetInt("b", -1), -1);
    EXPECT_EQ(store->GetString("b"), "now text");
    // The keys were written as b, a, c, so this also fixes the sorted order, and b is listed once
    // although it was set twice.
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_TRUE(store->DeleteKey("b"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(store->DeleteKey("never there"));
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"a", "c"}));

    EXPECT_TRUE(store->DeleteAll());
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_EQ(store->DumpJson(), "{}");
}

TEST_F(PreferenceStoreTest, DumpShowsEveryEntryWithItsType) {
    auto store = OpenOk(dir.path());
    ASSERT_TRUE(store->SetString("SaveData", R"({"s":"","i":"Money&250","f":""})"));
    ASSERT_TRUE(store->SetInt("StatusAdvEU", 1));
    ASSERT_TRUE(store->SetFloat("Gain", 0.1f));
    ASSERT_TRUE(store->SetFloat("Whole", 2.0f));
    // Entries come out in key order, not in the order written. The JSON text is escaped as a plain
    // string rather than nested, 0.1f prints in short form, and 2.0 keeps its decimal so that it
    // can be told from an integer.
    EXPECT_EQ(
        store->DumpJson(),
        R"({"Gain":0.1,"SaveData":"{\"s\":\"\",\"i\":\"Money&250\",\"f\":\"\"}","StatusAdvEU":1,"Whole":2.0})");
}

TEST_F(PreferenceStoreTest, EverySetIsVisibleToAnotherConnectionAtOnce) {
    auto store = OpenOk(dir.path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir.path() / "prefs.sqlite").c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // Prepares and finalizes a statement on every call, which ends the read, so the next call sees
    // newer commits instead of an old snapshot. The text is copied into v first, because SQLite's
    // pointer dies with the statement.
    auto readBack = [&]() -> std::string {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(other, "SELECT value FROM prefs WHERE key = 'Counter'", -1, &s, nullptr);
        std::string v =
            sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
        sqlite3_finalize(s);
        return v;
    };
    for (int n : {1, 2, 3}) {
        ASSERT_TRUE(store->SetInt("Counter", n));
        EXPECT_EQ(readBack(), std::to_string(n));
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(other, "PRAGMA journal_mode", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // In WAL mode a reader on another connection does not block the writer, which the loop above
    // depends on while both stay open.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(other);
}

// Builds a real store with enough rows to span several pages, then closes it.
void MakeStore(const fs::path& dir) {
    // The values alone take 300 x 40 = 12000 bytes, so damage written a little past offset 4096
    // falls inside the file. The store closes when this helper returns.
    auto store = OpenOk(dir);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(store->SetString("Key" + std::to_string(i), std::string(40, 'x')));
}

// Produces a valid SQLite file whose prefs table has the columns name and amount instead of key
// and value. Only a look at the table can reject it, since the file itself is sound.
void MakeForeignDatabase(const fs::path& dir) {
    sqlite3* db = nullptr;
    sqlite3_open((dir / "prefs.sqlite").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, amount INTEGER); INSERT INTO prefs VALUES('x', 1)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct CorruptCase {
    const char* name;
    std::function<void(const fs::path&)> damage;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

// Joins the ordinary fixture with a parameter, so the cases share its folder and log capture.
class UnreadableFileTest : public PreferenceStoreTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(UnreadableFileTest, IsMovedAsideUntouchedAndAFreshStoreStarts) {
    const fs::path file = dir.path() / "prefs.sqlite";
    GetParam().damage(dir.path());
    // A leftover WAL must go with its file, or it would be replayed into the fresh one.
    WriteFile(dir.path() / "prefs.sqlite-wal", "stale log of the damaged file");
    const std::string before = ReadFile(file);
    // An empty copy would mean that the damage step produced no file, and the comparisons below
    // would prove nothing.
    ASSERT_FALSE(before.empty());

    PrefsOpenResult r = PreferenceStore::Open(dir.path());
    ASSERT_EQ(r.status, PrefsOpenStatus::Recovered);
    ASSERT_TRUE(r.store);
    EXPECT_FALSE(r.store->IsInMemory());
    ASSERT_FALSE(r.movedAsideTo.empty());
    EXPECT_NE(r.movedAsideTo, file);
    EXPECT_EQ(r.movedAsideTo.parent_path(), dir.path());
    EXPECT_EQ(ReadFile(r.movedAsideTo), before);
    EXPECT_EQ(ReadFile(r.movedAsideTo.string() + "-wal"), "stale log of the damaged file");
    EXPECT_TRUE(Log::CapturedContains(r.movedAsideTo.string())) << "the log must name the new file";

    EXPECT_TRUE(r.store->Keys().empty());
    ASSERT_TRUE(r.store->SetInt("Money", 5));
    // Closes the fresh store before the folder is opened again. The rest of r stays, as the moved
    // path is still needed.
    r.store.reset();

    // OpenOk expects the plain Opened status, so a second recovery of the replaced file would fail
    // here.
    auto again = OpenOk(dir.path());
    EXPECT_EQ(again->GetInt("Money"), 5);
    EXPECT_EQ(ReadFile(r.movedAsideTo), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFileTest,
    ::testing::Values(CorruptCase{"NotADatabase",
                                  [](const fs::path& d) {
                                      WriteFile(d / "prefs.sqlite", std::string(5000, 'Q') + " saved game");
                                  }},
                      CorruptCase{"DamagedHeader",
                                  [](const fs::path& d) {
                                      MakeStore(d);
                                      // The text is 16 bytes long, exactly the length of SQLite's
                                      // magic string, so the rest of the file stays intact behind
                                      // a bad header.
                                      WriteFile(d / "prefs.sqlite", "not the header!!", 0);
                                  }},
                      CorruptCase{"DamagedPages",
                                  [](const fs::path& d) {
                                      MakeStore(d);
                                      // Overwrites bytes 4104 to 7103 and leaves the file header
                                      // valid, so the damage shows only when later content is
                                      // examined.
                                      WriteFile(d / "prefs.sqlite", std::string(3000, '\x5A'), 4096 + 8);
                                  }},
                      CorruptCase{"AnotherProgramsTable", MakeForeignDatabase}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceStoreTest, ASecondDamagedFileNeverReplacesTheFirstCopy) {
    std::vector<fs::path> aside;
    for (const char* content : {"first damaged file .........", "second damaged file ........"}) {
        // Without an offset this truncates, replacing the fresh store that the previous round's
        // recovery left behind. That store closed at the end of its round.
        WriteFile(dir.path() / "prefs.sqlite", std::string(content) + std::string(2000, '#'));
        PrefsOpenResult r = PreferenceStore::Open(dir.path());
        ASSERT_EQ(r.status, PrefsOpenStatus::Recovered);
        aside.push_back(r.movedAsideTo);
    }
    ASSERT_NE(aside[0], aside[1]);
    EXPECT_EQ(ReadFile(aside[0]).substr(0, 5), "first");
    EXPECT_EQ(ReadFile(aside[1]).substr(0, 6), "second");
}

TEST_F(PreferenceStoreTest, AFolderThatCannotBeWrittenFallsBackToMemory) {
    WriteFile(dir.path() / "plain-file", "x");
    // A path below a regular file cannot be created even by root, whom permission bits would not
    // stop.
    const fs::path impossible = dir.path() / "plain-file" / "data";

    PrefsOpenResult r = PreferenceStore::Open(impossible);
    ASSERT_EQ(r.status, PrefsOpenStatus::InMemory);
    ASSERT_TRUE(r.store);
    EXPECT_TRUE(r.store->IsInMemory());
    EXPECT_TRUE(Log::CapturedContains(impossible.string()));
    EXPECT_TRUE(Log::CapturedContains("in memory"));
    ASSERT_TRUE(r.store->SetString("k", "v"));
    EXPECT_EQ(r.store->GetString("k"), "v");
    EXPECT_EQ(ReadFile(dir.path() / "plain-file"), "x");
}

// Makes a file that this process cannot write: a read-only mode for a normal user, the
// immutable flag for root (who ignores modes). False when neither can be set here.
bool MakeUnwritable(const fs::path& p, bool on) {
    if (geteuid() != 0) {
        fs::permissions(p, on ? fs::perms::owner_read | fs::perms::group_read
                              : fs::perms::owner_read | fs::perms::owner_write);
        return true;
    }
    int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // Reads the current flags first so that only the immutable bit changes; if the read fails, the
    // write below is skipped.
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// Holds the file unwritable for one scope. It must end before the fixture's folder is removed,
// because an immutable file cannot be deleted, and as a local in the test body it does.
struct Unwritable {
    explicit Unwritable(fs::path p) : path(std::move(p)), ok(MakeUnwritable(path, true)) {}
    ~Unwritable() {
        if (ok) MakeUnwritable(path, false);
    }
    // Must stay declared before ok, whose initializer already uses it.
    fs::path path;
    bool ok;
};

// A store we may read but not write still holds the player's progress: it is loaded,
// the reason is given, and the file stays exactly as it was.
TEST_F(PreferenceStoreTest, AReadOnlyFileIsLoadedIntoMemoryAndLeftUntouched) {
    {
        auto s = OpenOk(dir.path());
        ASSERT_TRUE(s->SetString("SaveData", R"({"s":"","i":"Money&250","f":""})"));
        ASSERT_TRUE(s->SetInt("StatusAdvEU", 1));
    }
    const fs::path file = dir.path() / "prefs.sqlite";
    // Taken after the store has closed, so later differences can only come from the read-only open
    // or the set that follows it.
    const std::string before = ReadFile(file);
    Unwritable lock(file);
    if (!lock.ok) GTEST_SKIP() << "cannot make a file unwritable here";

    PrefsOpenResult r = PreferenceStore::Open(dir.path());
    ASSERT_EQ(r.status, PrefsOpenStatus::ReadOnly);
    ASSERT_TRUE(r.store);
    EXPECT_TRUE(r.store->IsInMemory());
    EXPECT_EQ(r.store->GetString("SaveData"), R"({"s":"","i":"Money&250","f":""})");
    EXPECT_EQ(r.store->GetInt("StatusAdvEU"), 1);
    EXPECT_NE(r.reason.find(file.string()), std::string::npos) << r.reason;
    EXPECT_TRUE(Log::CapturedContains("will not be saved"));
    ASSERT_TRUE(r.store->SetInt("Money", 9)) << "the run goes on in memory";
    r.store.reset();
    EXPECT_EQ(ReadFile(file), before);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << "nothing moved aside";
}

// Reading for inspection changes nothing: no folder, no file, no move.
TEST_F(PreferenceStoreTest, OpenForReadingNeverChangesTheDisk) {
    const fs::path none = dir.path() / "never-created";
    PrefsReadResult missing = PreferenceStore::OpenForReading(none);
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.store);
    EXPECT_FALSE(fs::exists(none));

    {
        auto s = OpenOk(dir.path());
        ASSERT_TRUE(s->SetInt("Money", 250));
    }
    PrefsReadResult ok = PreferenceStore::OpenForReading(dir.path());
    ASSERT_TRUE(ok.store) << ok.error;
    EXPECT_EQ(ok.store->GetInt("Money"), 250);
    // The reading store is still alive at this point, so the side files must be absent during use
    // and not just after closing.
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite-wal"));
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.sqlite-shm"));

    WriteFile(dir.path() / "prefs.sqlite", "not the header!!", 0);
    const std::string damaged = ReadFile(dir.path() / "prefs.sqlite");
    PrefsReadResult bad = PreferenceStore::OpenForReading(dir.path());
    EXPECT_FALSE(bad.store);
    // A damaged file is reported through the error text; the missing flag is kept for a file that
    // is not there.
    EXPECT_FALSE(bad.missing);
    EXPECT_NE(bad.error.find("prefs.sqlite"), std::string::npos) << bad.error;
    EXPECT_EQ(ReadFile(dir.path() / "prefs.sqlite"), damaged);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u) << "nothing moved aside or created";
}

// A string a tool stored as a BLOB reads as its bytes.
TEST_F(PreferenceStoreTest, BlobValuesReadAsTheirBytes) {
    {
        auto s = OpenOk(dir.path());
        ASSERT_TRUE(s->SetString("SaveData", "abc"));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "prefs.sqlite").c_str(), &db), SQLITE_OK);
    // Byte C3 opens a two-byte UTF-8 sequence that "y" cannot finish, so the value is not valid
    // text. Reopening must still succeed, the bytes must come back unchanged, and the dump must
    // still list the key.
    ASSERT_EQ(sqlite3_exec(db, "update prefs set value = cast('x\xC3y' as blob) where key = 'SaveData'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto s = OpenOk(dir.path());
    EXPECT_EQ(s->GetString("SaveData"), "x\xC3y");
    EXPECT_NE(s->DumpJson().find("SaveData"), std::string::npos);
}

TEST_F(PreferenceStoreTest, CurrentStoreIsReplaceableAndNeverMissing) {
    auto r = PreferenceStore::Open(dir.path());
    // The raw pointer is taken before ownership moves away, so the identity of the current store
    // can be compared.
    PreferenceStore* opened = r.store.get();
    PreferenceStore::SetCurrent(std::move(r.store));
    EXPECT_EQ(&PreferenceStore::Current(), opened);
    ASSERT_TRUE(PreferenceStore::Current().SetInt("x", 1));

    // Passing null drops the opened store. The next call to Current then supplies an in-memory one
    // that lacks key x, and the log says so.
    PreferenceStore::SetCurrent(nullptr);
    PreferenceStore& fallback = PreferenceStore::Current();
    EXPECT_TRUE(fallback.IsInMemory());
    EXPECT_FALSE(fallback.HasKey("x"));
    EXPECT_TRUE(Log::CapturedContains("none was opened"));
    // Drops the fallback as well, so its contents do not leak into later tests.
    PreferenceStore::SetCurrent(nullptr);
}

// A child process saves an increasing counter and reports each value once its set has
// returned; the parent kills it at random moments. After every kill the store must open
// and hold the last reported value, or the one after it (committed but not yet reported).
TEST_F(PreferenceStoreTest, LastCommittedValueSurvivesSigkill) {
    // The trace prints the seed on failure, so the same run lengths can be tried again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> runMs(5, 120);

    std::int32_t lastReported = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Log::SetEnabled(false);
            // The child opens its own connection after the fork, since SQLite connections must not
            // be carried across one. The parent holds none at that moment: its store from the
            // previous round is already out of scope.
            PrefsOpenResult r = PreferenceStore::Open(dir.path());
            // _exit skips destructors and exit handlers, which would otherwise remove the folder
            // the parent still uses. The different codes show up in the parent's failure message.
            if (r.status != PrefsOpenStatus::Opened) _exit(3);
            std::int32_t n = r.store->GetInt("Counter");
            while (true) {
                ++n;
                if (!r.store->SetInt("Counter", n)) _exit(4);
                // Reporting comes after the set, so a received number is known to be committed. A
                // kill between the two leaves the store one ahead of the report.
                if (write(fds[1], &n, sizeof n) != sizeof n) _exit(5);
            }
        }
        // Without this the parent would keep the pipe open itself, and the draining loop would
        // block instead of reaching end of file.
        close(fds[1]);

        std::string received;
        auto readSome = [&] {
            char buf[4096];
            ssize_t got = read(fds[0], buf, sizeof buf);
            if (got > 0) received.append(buf, static_cast<std::size_t>(got));
            return got;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(runMs(rng));
        while (std::chrono::steady_clock::now() < until && readSome() > 0) {
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
        // Reports still buffered in the pipe after the kill count too; skipping them would make
        // the last reported value too low.
        while (readSome() > 0) {
        }
        close(fds[0]);

        if (received.size() >= sizeof(std::int32_t)) {
            // Picks the last complete four-byte number. With 14 bytes received, 14 / 4 = 3 and (3
            // - 1) x 4 = 8, so bytes 8 to 11 are copied. If nothing arrived, the value from the
            // previous round stands.
            std::memcpy(&lastReported, received.data() + (received.size() / 4 - 1) * 4, sizeof lastReported);
        }
        PrefsOpenResult r = PreferenceStore::Open(dir.path());
        ASSERT_EQ(r.status, PrefsOpenStatus::Opened);
        const std::int32_t stored = r.store->GetInt("Counter");
        EXPECT_GE(stored, lastReported);
        EXPECT_LE(stored, lastReported + 1);
        // The next child continues from the stored number, so that becomes the lower bound even if
        // it was not reported.
        lastReported = stored;
    }
    // Guards against a run in which no child saved anything and the bounds held trivially at zero.
    EXPECT_GT(lastReported, 0);
}

}  // namespace
}  // namespace qm
