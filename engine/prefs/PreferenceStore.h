#pragma once
// The engine's key-value preference store: one SQLite file in the data folder,
// every write committed before the call returns.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

class PreferenceStore;

enum class PrefsOpenStatus {
    Opened,     ///< the file in the data folder was opened (or created)
    Recovered,  ///< the old file could not be read; it was moved aside and a fresh one created
    InMemory,   ///< the data folder could not be written; values live only for this run
    ReadOnly,   ///< the file can be read but not written: its values were loaded into memory, the file is
                ///< left untouched and nothing of this run reaches the disk
};

/// What Open produced. `store` is never null: every failure falls back to something usable.
struct PrefsOpenResult {
    std::unique_ptr<PreferenceStore> store;
    PrefsOpenStatus status = PrefsOpenStatus::Opened;
    std::filesystem::path movedAsideTo;  ///< set when status is Recovered
    std::string reason;  ///< why nothing reaches the disk (InMemory, ReadOnly), in plain words
};

/// What OpenForReading found: a store that was read without changing anything on disk.
struct PrefsReadResult {
    std::unique_ptr<PreferenceStore> store;  ///< null when there is no file or it cannot be read
    bool missing = false;                    ///< there is no store file in the folder
    std::string error;                       ///< why the file could not be read
};

class PreferenceStore {
public:
    /// File name of the store inside the data folder.
    static constexpr std::string_view kFileName = "prefs.sqlite";

    /// Opens <dataDir>/prefs.sqlite, creating folder and file as needed.
    [[nodiscard]] static PrefsOpenResult Open(const std::filesystem::path& dataDir);
    /// Reads <dataDir>/prefs.sqlite into memory without creating, locking, moving or writing
    /// anything (for inspecting a save).
    [[nodiscard]] static PrefsReadResult OpenForReading(const std::filesystem::path& dataDir);
    /// A store that lives only in memory (nothing reaches the disk).
    [[nodiscard]] static std::unique_ptr<PreferenceStore> OpenInMemory();

    /// The process-wide store the game reads and writes. Falls back to an in-memory
    /// store (with a warning) when none has been set.
    static PreferenceStore& Current();
    /// Replaces the process-wide store; the previous one is closed. Null clears it.
    static void SetCurrent(std::unique_ptr<PreferenceStore> store);
    /// Whether a process-wide store has been set.
    static bool HasCurrent();

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// Each set replaces whatever the key held (of any type) and is committed on return.
    /// False (and a log line) when the write could not be committed.
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    /// The stored value, or `fallback` when the key is missing or holds another type. A string
    /// stored as a BLOB reads as its bytes.
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    /// Every key, sorted.
    std::vector<std::string> Keys() const;
    /// Every entry as one JSON object, key -> number or string, keys sorted.
    std::string DumpJson(int indent = -1) const;

    /// The database file, empty for an in-memory store.
    const std::filesystem::path& Path() const { return path_; }
    bool IsInMemory() const { return path_.empty(); }

    /// The cached prepared statements; defined where they are used.
    struct Statements;

private:
    PreferenceStore(sqlite3* db, std::unique_ptr<Statements> st, std::filesystem::path path);

    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> st_;
    std::filesystem::path path_;
};

}  // namespace qm
