#include "engine/prefs/PreferenceStore.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/CharConv.h"
#include "engine/platform/Platform.h"

namespace qm {
namespace fs = std::filesystem;

namespace {

// WAL with synchronous=NORMAL: a commit is whole once SQLite has written it, so a killed
// process loses nothing and a power cut at worst rolls back to an earlier whole commit (the
// log's frames are checksummed). This worker then flushes the log to the disk right after
// each commit, off the main thread: a battle saves on every kill and headshot, and an fsync
// in the frame costs milliseconds. Without threads every commit syncs itself (FULL).
class WalFlusher {
public:
    explicit WalFlusher(std::string walPath) : path_(std::move(walPath)), thread_([this] { Run(); }) {}
    ~WalFlusher() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    WalFlusher(const WalFlusher&) = delete;
    WalFlusher& operator=(const WalFlusher&) = delete;

    /// A commit went to the log: flush it soon. A failed earlier flush is told here, on the
    /// caller's thread, since the log is not for the worker to write to.
    void Changed() {
        int failed = 0;
        {
            std::lock_guard lock(m_);
            dirty_ = true;
            std::swap(failed, failedErrno_);
        }
        cv_.notify_one();
        if (failed != 0)
            Log::Warn("Preference store: saves may not have reached the disk: cannot flush \"{}\": {}", path_,
                      std::generic_category().message(failed));
    }

private:
    void Run() {
        // The flush may lag behind a busy frame loop; commits made meanwhile share one flush.
        Platform::LowerThreadPriority();
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [this] { return dirty_ || stop_; });
            if (!dirty_) return;
            dirty_ = false;
            lock.unlock();
            // SQLite keeps no locks on the log file itself, so a descriptor of our own is harmless.
            if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            const int err = fd_ < 0 ? errno : (::fdatasync(fd_) == 0 ? 0 : errno);
            lock.lock();
            if (err != 0 && err != ENOENT) failedErrno_ = err;  // no log yet: nothing to flush
        }
    }

    std::string path_;
    int fd_ = -1;
    std::mutex m_;
    std::condition_variable cv_;
    bool dirty_ = false, stop_ = false;
    int failedErrno_ = 0;
    std::thread thread_;
};

}  // namespace

struct PreferenceStore::Statements {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    sqlite3_stmt* all = nullptr;
    std::unique_ptr<WalFlusher> flusher;  // null: every commit syncs itself, or nothing is on disk

    ~Statements() {
        flusher.reset();  // the last commit reaches the disk before the store closes
        for (sqlite3_stmt* s : {upsert, get, del, delAll, all}) sqlite3_finalize(s);
    }
};

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

// Resets a cached statement when the call that used it ends, whatever the path.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
    ~StatementUse() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* s_;
};

// sqlite binds a null pointer as SQL NULL, so an empty view must still point somewhere.
int BindText(sqlite3_stmt* s, int index, std::string_view text) {
    return sqlite3_bind_text64(s, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

enum class OpenFailure { None, Unreadable, Unavailable };

// A file that is not a database, or one whose pages are damaged, is unreadable and
// gets moved aside. Everything else (permissions, a full disk, a lock held by another
// process) says nothing about the file, which must then be left alone.
OpenFailure Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return OpenFailure::Unreadable;
        default:
            return OpenFailure::Unavailable;
    }
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool AnyExists(const fs::path& p) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fs::exists(fs::path(p.string() + suffix), ec) || ec) return true;
    }
    return false;
}

// Moves the file and its WAL companions to a name nothing uses yet.
std::optional<fs::path> MoveAside(const fs::path& path, std::string& error) {
    const std::string base = path.string() + ".corrupt-" + TimeStamp();
    fs::path target = base;
    for (int n = 2; AnyExists(target); ++n) target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path from = path.string() + suffix;
        if (!fs::exists(from, ec)) continue;
        // A WAL left behind would be replayed into the fresh database.
        fs::rename(from, fs::path(target.string() + suffix), ec);
        if (ec) Log::Warn("Preference store: could not move \"{}\" aside: {}", from.string(), ec.message());
    }
    return target;
}

std::string FloatText(float value) {
    char buf[32];
    auto res = FloatToChars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

}  // namespace

namespace {

struct Opened {
    sqlite3* db = nullptr;
    std::unique_ptr<PreferenceStore::Statements> st;
    OpenFailure failure = OpenFailure::None;
    std::string message;
};

int Prepare(sqlite3* db, const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
}

Opened Fail(sqlite3* db, int rc, std::string what) {
    Opened o;
    o.failure = Classify(rc);
    o.message = std::move(what);
    if (db) {
        if (sqlite3_errcode(db) != SQLITE_OK) {
            o.message += ": ";
            o.message += sqlite3_errmsg(db);
        }
        sqlite3_close_v2(db);
    }
    return o;
}

// WAL needs shared memory that WebAssembly's file systems do not offer; there the rollback
// journal keeps every commit whole instead (a page has one writer anyway).
constexpr const char* kJournalMode =
    Platform::kWeb ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL";
constexpr const char* kJournalName = Platform::kWeb ? "delete" : "wal";

// `copyFrom` (in-memory stores only) is a database whose content the new store starts with.
Opened OpenDatabase(const std::string& name, bool onDisk, sqlite3* copyFrom = nullptr) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, "open failed");
    sqlite3_busy_timeout(db, 2000);
    // SQLite quietly opens a file it may not write read-only; every save would then fail.
    if (onDisk && sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        Opened o;
        o.failure = OpenFailure::Unavailable;
        o.message = "the file is read-only";
        return o;
    }
    if (copyFrom) {
        sqlite3_backup* b = sqlite3_backup_init(db, "main", copyFrom, "main");
        rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(db);
        if (b) sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) return Fail(db, rc, "copying the stored values");
    }

    if (onDisk) {
        // Checks come first and only read: a file that turns out damaged is moved aside
        // exactly as it was found, so nothing (not even a checkpoint on close) may write to it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        // Reads every page once, so a damaged file is caught here and not at a later save.
        sqlite3_stmt* s = nullptr;
        rc = Prepare(db, "PRAGMA quick_check", &s);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        std::string check = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW) return Fail(db, rc, "integrity check");
        if (check != "ok") {
            std::replace(check.begin(), check.end(), '\n', ' ');
            if (check.size() > 160) check = check.substr(0, 160) + "...";
            return Fail(db, SQLITE_CORRUPT, "integrity check reported \"" + check + "\"");
        }

        // A table of that name with other columns: the file is not a store we can read.
        rc = Prepare(db, "SELECT 1 FROM sqlite_master WHERE name = 'prefs'", &s);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc == SQLITE_ROW) {
            rc = Prepare(db, "SELECT key, value FROM prefs LIMIT 0", &s);
            sqlite3_finalize(s);
            if (rc != SQLITE_OK) return Fail(db, SQLITE_NOTADB, "the table \"prefs\" has other columns");
        } else if (rc != SQLITE_DONE) {
            return Fail(db, rc, "reading the schema");
        }

        rc = Prepare(db, kJournalMode, &s);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        std::string mode = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW) return Fail(db, rc, "journal mode");
        if (mode != kJournalName)
            Log::Warn("Preference store: \"{}\" runs in journal mode {}, not {}", name, mode, kJournalName);
    }

    auto st = std::make_unique<PreferenceStore::Statements>();
    if (onDisk) {
        if constexpr (Platform::kThreads) {
            try {
                st->flusher = std::make_unique<WalFlusher>(name + "-wal");
            } catch (const std::system_error& e) {
                Log::Warn("Preference store: no thread to flush saves ({}); every save syncs itself",
                          e.what());
            }
        }
        rc = sqlite3_exec(db, st->flusher ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr,
                          nullptr, nullptr);
        if (rc != SQLITE_OK) return Fail(db, rc, "synchronous");
    }

    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, "creating the table");

    const std::pair<const char*, sqlite3_stmt**> sql[] = {
        {"INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
         &st->upsert},
        {"SELECT value FROM prefs WHERE key = ?1", &st->get},
        {"DELETE FROM prefs WHERE key = ?1", &st->del},
        {"DELETE FROM prefs", &st->delAll},
        {"SELECT key, value FROM prefs ORDER BY key", &st->all},
    };
    for (auto [text, slot] : sql) {
        rc = Prepare(db, text, slot);
        if (rc != SQLITE_OK) {
            st.reset();
            return Fail(db, rc, "preparing statements");
        }
    }
    // Checkpoint on close again, so a cleanly closed store leaves no WAL behind.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    Opened o;
    o.db = db;
    o.st = std::move(st);
    return o;
}

// Opens the file for reading only, without creating a WAL or lock file next to it when
// none is there: immutable when no WAL exists, else read-only through the WAL.
sqlite3* OpenReadOnly(const fs::path& path, std::string& error) {
    std::error_code ec;
    const bool hasWal = fs::exists(fs::path(path.string() + "-wal"), ec);
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_')
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    uri += hasWal ? "?mode=ro" : "?immutable=1";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    auto fail = [&](const char* what) -> sqlite3* {
        error = db ? fmt::format("{}: {}", what, sqlite3_errmsg(db)) : std::string(what);
        sqlite3_close_v2(db);
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail("open failed");
    sqlite3_stmt* s = nullptr;
    rc = Prepare(db, "PRAGMA quick_check", &s);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    std::string check = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) return fail("integrity check");
    if (check != "ok") {
        std::replace(check.begin(), check.end(), '\n', ' ');
        if (check.size() > 160) check = check.substr(0, 160) + "...";
        error = "integrity check reported \"" + check + "\"";
        sqlite3_close_v2(db);
        return nullptr;
    }
    rc = Prepare(db, "SELECT key, value FROM prefs LIMIT 0", &s);
    sqlite3_finalize(s);
    if (rc != SQLITE_OK) return fail("no readable table \"prefs\"");
    return db;
}

std::unique_ptr<PreferenceStore>& CurrentSlot() {
    static std::unique_ptr<PreferenceStore> current;
    return current;
}

}  // namespace

PreferenceStore::PreferenceStore(sqlite3* db, std::unique_ptr<Statements> st, fs::path path)
    : db_(db), st_(std::move(st)), path_(std::move(path)) {}

PreferenceStore::~PreferenceStore() {
    st_.reset();
    if (db_) sqlite3_close_v2(db_);
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenInMemory() {
    Opened o = OpenDatabase(":memory:", false);
    if (o.failure != OpenFailure::None) {
        Log::Error("Preference store: could not create an in-memory store ({}); nothing will be kept",
                   o.message);
    }
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(o.db, std::move(o.st), {}));
}

PrefsOpenResult PreferenceStore::Open(const fs::path& dataDir) {
    PrefsOpenResult result;
    auto inMemory = [&](PrefsOpenStatus status) {
        result.store = OpenInMemory();
        result.status = status;
        return std::move(result);
    };

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error(
            "Preference store: cannot create the data folder \"{}\" ({}); preferences are kept in memory "
            "for this run only",
            dataDir.string(), ec.message());
        result.reason =
            fmt::format("the data folder \"{}\" cannot be created: {}", dataDir.string(), ec.message());
        return inMemory(PrefsOpenStatus::InMemory);
    }
    const fs::path path = dataDir / kFileName;

    Opened o = OpenDatabase(path.string(), true);
    if (o.failure == OpenFailure::Unreadable) {
        std::string error;
        std::optional<fs::path> aside = MoveAside(path, error);
        if (!aside) {
            Log::Error(
                "Preference store: \"{}\" cannot be read ({}) and could not be moved aside ({}); it is left "
                "untouched and preferences are kept in memory for this run only",
                path.string(), o.message, error);
            result.reason = fmt::format("\"{}\" cannot be read ({}) nor moved aside ({})", path.string(),
                                        o.message, error);
            return inMemory(PrefsOpenStatus::InMemory);
        }
        Log::Error(
            "Preference store: \"{}\" cannot be read ({}); moved it to \"{}\" and started a fresh store",
            path.string(), o.message, aside->string());
        result.movedAsideTo = *aside;
        result.status = PrefsOpenStatus::Recovered;
        o = OpenDatabase(path.string(), true);
    }
    if (o.failure != OpenFailure::None) {
        // A file we may read but not write still holds the player's progress: load it
        // into memory and leave the file as it is.
        std::error_code existsEc;
        if (fs::exists(path, existsEc)) {
            std::string error;
            if (sqlite3* ro = OpenReadOnly(path, error)) {
                Opened copy = OpenDatabase(":memory:", false, ro);
                sqlite3_close_v2(ro);
                if (copy.failure == OpenFailure::None) {
                    Log::Error(
                        "Preference store: \"{}\" can be read but not written ({}); progress was loaded "
                        "and will not be saved this run; the file is left untouched",
                        path.string(), o.message);
                    result.store.reset(new PreferenceStore(copy.db, std::move(copy.st), {}));
                    result.status = PrefsOpenStatus::ReadOnly;
                    result.reason = fmt::format("\"{}\" cannot be written: {}", path.string(), o.message);
                    return result;
                }
            }
        }
        Log::Error(
            "Preference store: cannot open \"{}\" ({}); it is left untouched and preferences are kept in "
            "memory for this run only",
            path.string(), o.message);
        result.reason = fmt::format("\"{}\" cannot be opened: {}", path.string(), o.message);
        return inMemory(PrefsOpenStatus::InMemory);
    }
    result.store.reset(new PreferenceStore(o.db, std::move(o.st), path));
    return result;
}

PrefsReadResult PreferenceStore::OpenForReading(const fs::path& dataDir) {
    PrefsReadResult result;
    const fs::path path = dataDir / kFileName;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        result.missing = true;
        return result;
    }
    if (ec) {
        result.error = fmt::format("\"{}\" cannot be reached: {}", path.string(), ec.message());
        return result;
    }
    if (!fs::is_regular_file(status)) {
        result.error = fmt::format("\"{}\" is not a file", path.string());
        return result;
    }
    std::string error;
    sqlite3* ro = OpenReadOnly(path, error);
    if (!ro) {
        result.error = fmt::format("\"{}\" cannot be read: {}", path.string(), error);
        return result;
    }
    Opened copy = OpenDatabase(":memory:", false, ro);
    sqlite3_close_v2(ro);
    if (copy.failure != OpenFailure::None) {
        result.error = fmt::format("\"{}\" cannot be read: {}", path.string(), copy.message);
        return result;
    }
    result.store.reset(new PreferenceStore(copy.db, std::move(copy.st), {}));
    return result;
}

PreferenceStore& PreferenceStore::Current() {
    auto& slot = CurrentSlot();
    if (!slot) {
        Log::Warn("Preference store: none was opened; preferences are kept in memory for this run only");
        slot = OpenInMemory();
    }
    return *slot;
}

void PreferenceStore::SetCurrent(std::unique_ptr<PreferenceStore> store) { CurrentSlot() = std::move(store); }

bool PreferenceStore::HasCurrent() { return CurrentSlot() != nullptr; }

namespace {

// Runs the upsert with the key bound; `bindValue` binds parameter 2.
template <class Bind>
bool Upsert(sqlite3* db, sqlite3_stmt* s, std::string_view key, Bind&& bindValue) {
    if (!s) return false;
    StatementUse use(s);
    int rc = BindText(s, 1, key);
    if (rc == SQLITE_OK) rc = bindValue(s);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
        Log::Error("Preference store: could not save \"{}\": {}", key, sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// A committed change on disk is flushed to the disk soon and handed on to the host (the
// browser copies the folder to its storage).
bool AfterCommit(bool ok, const fs::path& file, PreferenceStore::Statements* st) {
    if (ok && st && st->flusher) st->flusher->Changed();
    if (ok && !file.empty()) Platform::DataFolderChanged();
    return ok;
}

}  // namespace

bool PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    return AfterCommit(Upsert(db_, st_ ? st_->upsert : nullptr, key,
                              [&](sqlite3_stmt* s) { return sqlite3_bind_int64(s, 2, value); }),
                       path_, st_.get());
}

bool PreferenceStore::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        Log::Error("Preference store: refused to save \"{}\": the value is not a number", key);
        return false;
    }
    // Stored as the double nearest the float's shortest decimal text, so the file
    // and the dump show 0.1 rather than 0.100000001490116; it reads back as the same float.
    std::string text = FloatText(value);
    double stored = value;
    FloatFromChars(text.data(), text.data() + text.size(), stored);
    return AfterCommit(Upsert(db_, st_ ? st_->upsert : nullptr, key,
                              [&](sqlite3_stmt* s) { return sqlite3_bind_double(s, 2, stored); }),
                       path_, st_.get());
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return AfterCommit(
        Upsert(db_, st_ ? st_->upsert : nullptr, key, [&](sqlite3_stmt* s) { return BindText(s, 2, value); }),
        path_, st_.get());
}

namespace {

// Steps the lookup for `key`; true with the row ready when the key exists.
bool Lookup(sqlite3* db, sqlite3_stmt* s, std::string_view key) {
    if (!s) return false;
    int rc = BindText(s, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Log::Error("Preference store: could not read \"{}\": {}", key, sqlite3_errmsg(db));
    return false;
}

}  // namespace

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t fallback) const {
    if (!st_) return fallback;
    StatementUse use(st_->get);
    if (!Lookup(db_, st_->get, key) || sqlite3_column_type(st_->get, 0) != SQLITE_INTEGER) return fallback;
    sqlite3_int64 v = sqlite3_column_int64(st_->get, 0);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        return fallback;
    }
    return static_cast<std::int32_t>(v);
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
    if (!st_) return fallback;
    StatementUse use(st_->get);
    if (!Lookup(db_, st_->get, key) || sqlite3_column_type(st_->get, 0) != SQLITE_FLOAT) return fallback;
    return static_cast<float>(sqlite3_column_double(st_->get, 0));
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    if (!st_) return std::string(fallback);
    StatementUse use(st_->get);
    if (!Lookup(db_, st_->get, key)) return std::string(fallback);
    const int type = sqlite3_column_type(st_->get, 0);
    // A value written as a BLOB (by a tool, or an older build) holds the same bytes.
    if (type == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st_->get, 0));
        const int n = sqlite3_column_bytes(st_->get, 0);
        return bytes ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
    }
    if (type != SQLITE_TEXT) return std::string(fallback);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_->get, 0));
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st_->get, 0)));
}

bool PreferenceStore::HasKey(std::string_view key) const {
    if (!st_) return false;
    StatementUse use(st_->get);
    return Lookup(db_, st_->get, key);
}

bool PreferenceStore::DeleteKey(std::string_view key) {
    if (!st_) return false;
    StatementUse use(st_->del);
    int rc = BindText(st_->del, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(st_->del);
    if (rc != SQLITE_DONE) {
        Log::Error("Preference store: could not delete \"{}\": {}", key, sqlite3_errmsg(db_));
        return false;
    }
    return AfterCommit(true, path_, st_.get());
}

bool PreferenceStore::DeleteAll() {
    if (!st_) return false;
    StatementUse use(st_->delAll);
    if (sqlite3_step(st_->delAll) != SQLITE_DONE) {
        Log::Error("Preference store: could not delete all entries: {}", sqlite3_errmsg(db_));
        return false;
    }
    return AfterCommit(true, path_, st_.get());
}

namespace {

template <class Row>
void ForEachRow(sqlite3* db, sqlite3_stmt* s, Row&& row) {
    if (!s) return;
    StatementUse use(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    if (rc != SQLITE_DONE) Log::Error("Preference store: could not list the entries: {}", sqlite3_errmsg(db));
}

std::string ColumnText(sqlite3_stmt* s, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, col))) : std::string();
}

}  // namespace

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    ForEachRow(db_, st_ ? st_->all : nullptr, [&](sqlite3_stmt* s) { keys.push_back(ColumnText(s, 0)); });
    return keys;
}

std::string PreferenceStore::DumpJson(int indent) const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    ForEachRow(db_, st_ ? st_->all : nullptr, [&](sqlite3_stmt* s) {
        auto& slot = out[ColumnText(s, 0)];
        switch (sqlite3_column_type(s, 1)) {
            case SQLITE_INTEGER:
                slot = sqlite3_column_int64(s, 1);
                break;
            case SQLITE_FLOAT:
                slot = sqlite3_column_double(s, 1);
                break;
            case SQLITE_TEXT:
                slot = ColumnText(s, 1);
                break;
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, 1));
                slot = bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(s, 1)))
                             : std::string();
                break;
            }
            default:
                slot = nullptr;
                break;  // never written by the engine
        }
    });
    // Stored strings are not checked for UTF-8; a dump must still come out.
    return out.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace qm
