#pragma once
// The game's own key-value store for progress and settings. All three maps are
// saved together, after every change (or, with SetIntSoon, at the end of the frame
// that changed them), as the one preference entry "SaveData".
//
// Tests get a fresh store like this:
//
//     qm::PreferenceStore::SetCurrent(qm::PreferenceStore::Open(tempDir).store);
//     qm::Data_LoaderController::ResetForTests();
//     qm::Data_LoaderController::Init();
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

/// A map that enumerates its keys in the order they were first added; replacing a
/// value keeps its place.
template <class V>
class InsertionOrderedMap {
public:
    using Entry = std::pair<std::string, V>;

    /// Adds at the end, or replaces the value in place.
    void Set(std::string_view key, V value) {
        if (auto it = index_.find(key); it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return;
        }
        index_.emplace(std::string(key), entries_.size());
        entries_.emplace_back(std::string(key), std::move(value));
    }
    /// Adds at the end; false (and no change) when the key is already there.
    bool Add(std::string_view key, V value) {
        if (Contains(key)) return false;
        Set(key, std::move(value));
        return true;
    }
    const V* Find(std::string_view key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Contains(std::string_view key) const { return index_.find(key) != index_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

/// `text` with every byte that does not belong to a valid UTF-8 sequence replaced by
/// U+FFFD; `replaced` counts them.
std::string ReplaceInvalidUtf8(std::string_view text, std::size_t& replaced);

/// The record stored as "SaveData": each member holds one serialised map.
struct PlayerPrefsStoreData {
    std::string s;  ///< strings
    std::string i;  ///< integers
    std::string f;  ///< floats
};

class Data_LoaderController {
public:
    /// Name of the entry in the engine's preference store.
    static constexpr std::string_view kSaveKey = "SaveData";
    /// Where a "SaveData" that could not be read in full is copied before anything overwrites it.
    static constexpr std::string_view kUnreadableKey = "SaveData.unreadable";

    /// Why nothing saved this run reaches the disk, in plain words (empty when saving
    /// works); set at start-up from the preference store and shown to the player.
    static std::string saveBlockedReason;

    static InsertionOrderedMap<std::int32_t> integersDict;
    static InsertionOrderedMap<float> floatsDict;
    static InsertionOrderedMap<std::string> stringsDict;

    /// Loads the store; called once at start, before anything reads it.
    static void Init();
    /// Replaces the three maps with those stored in "SaveData" (writing it first if absent).
    static void LoadData();
    /// Writes "SaveData" from the three maps; false when the engine store could not commit it.
    static bool SaveData();
    /// The stored text of `data`: its compact JSON, members in declaration order.
    static std::string SaveText(const PlayerPrefsStoreData& data);

    /// True when the key is in any of the three maps.
    static bool HasKey(std::string_view key);
    static std::int32_t GetInt(std::string_view key);
    static float GetFloat(std::string_view key);
    static std::string GetString(std::string_view key);

    /// Each set saves the whole store at once. A key that is empty or holds "|" or "&",
    /// or a string value holding either, cannot be stored in the format: it is refused
    /// with a logged error and false.
    static bool SetInt(std::string_view key, std::int32_t value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetString(std::string_view key, std::string_view value);
    /// Sets at once but saves at the end of the running frame, so that every change of one
    /// frame shares one write. Outside a frame (or with no engine) it saves at once. A scene
    /// change and the engine's end write a waiting change too.
    static bool SetIntSoon(std::string_view key, std::int32_t value);
    /// True while a change waits for the end of the frame.
    static bool HasPendingSave();
    /// Writes a waiting change now; true when nothing waited or the write committed.
    static bool FlushPendingSave();

    /// Entries as key + "&" + value joined with "|", in the map's order.
    template <class V>
    static std::string SerializeDictionary(const InsertionOrderedMap<V>& dict);
    /// Reads serialised text into `out` (cleared first). In each piece the first "&" part
    /// is the key, the second the value; further parts are ignored. Integers beyond the
    /// 32-bit range are capped to it. Pieces that cannot be read are logged and skipped;
    /// the rest is kept. False when any piece was skipped or capped.
    template <class V>
    static bool DeserializeDictionary(std::string_view text, InsertionOrderedMap<V>& out);

    /// Empties the three maps, as at process start.
    static void ResetForTests();
};

}  // namespace qm
