#include "game/core/Data_LoaderController.h"

#include <charconv>
#include <optional>
#include <system_error>

#include "engine/core/JsonRecord.h"
#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"

namespace qm {

QM_JSON_RECORD(PlayerPrefsStoreData, s, i, f)

InsertionOrderedMap<std::int32_t> Data_LoaderController::integersDict;
InsertionOrderedMap<float> Data_LoaderController::floatsDict;
InsertionOrderedMap<std::string> Data_LoaderController::stringsDict;

namespace {

constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212, the minus of some cultures
constexpr std::string_view kInfinity = "\xE2\x88\x9E";   // U+221E

std::string Shown(std::string_view text) {
    constexpr std::size_t kMax = 80;
    return text.size() <= kMax ? std::string(text) : std::string(text.substr(0, kMax)) + "...";
}

// Takes "-" or U+2212 off the front; "+" is dropped as well.
bool TakeSign(std::string_view& t) {
    if (t.starts_with('+')) {
        t.remove_prefix(1);
    } else if (t.starts_with('-')) {
        t.remove_prefix(1);
        return true;
    } else if (t.starts_with(kMinusSign)) {
        t.remove_prefix(kMinusSign.size());
        return true;
    }
    return false;
}

std::optional<std::int32_t> ParseInt(std::string_view t) {
    bool negative = TakeSign(t);
    if (t.empty() || t.front() < '0' || t.front() > '9') return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// Accepts "." or "," as the decimal mark: older saves were written in the number
// format of the device's language, and a language change must not make them unreadable.
std::optional<float> ParseFloat(std::string_view t) {
    bool negative = TakeSign(t);
    std::string text;
    if (t == kInfinity) {
        text = "inf";
    } else {
        if (t.empty() || t.front() == '-' || t.front() == '+') return std::nullopt;
        text.assign(t);
        auto comma = text.find(',');
        if (comma != std::string::npos) {
            // One comma and no point is a decimal comma; anything else is a grouped number.
            if (text.find(',', comma + 1) != std::string::npos || text.find('.') != std::string::npos) {
                return std::nullopt;
            }
            text[comma] = '.';
        }
    }
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return negative ? -v : v;
}

template <class V>
struct MapKind;
template <>
struct MapKind<std::int32_t> {
    static constexpr const char* name = "integer";
    static std::optional<std::int32_t> Parse(std::string_view t) { return ParseInt(t); }
    static void Append(std::string& out, std::int32_t v) {
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
    }
};
template <>
struct MapKind<float> {
    static constexpr const char* name = "float";
    static std::optional<float> Parse(std::string_view t) { return ParseFloat(t); }
    // Shortest text that reads back as the same float, always with ".": the same on every device.
    static void Append(std::string& out, float v) {
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
    }
};
template <>
struct MapKind<std::string> {
    static constexpr const char* name = "string";
    static std::optional<std::string> Parse(std::string_view t) { return std::string(t); }
    static void Append(std::string& out, const std::string& v) { out += v; }
};

bool KeyUsable(std::string_view key) {
    if (!key.empty() && key.find_first_of("|&") == std::string_view::npos) return true;
    Log::Error(
        "Data_LoaderController: refused to store \"{}\": a key must not be empty or contain '|' or '&'", key);
    return false;
}

// Reads the JSON string that starts at text[pos] (just after its opening quote).
// Only a string that is closed counts: a cut-off one could hold a cut-off number.
std::optional<std::string> ReadJsonString(std::string_view text, std::size_t pos) {
    for (std::size_t i = pos; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            auto j = ordered_json::parse(text.substr(pos - 1, i - pos + 2), nullptr, false);
            if (j.is_string()) return j.get<std::string>();
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Finds member `name` in text that is not valid JSON, e.g. {"s":"","i":"Money&250", ...
std::optional<std::string> SalvageMember(std::string_view text, std::string_view name) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    for (std::size_t at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
        if (at > 0 && text[at - 1] == '\\') continue;
        std::size_t p = at + quoted.size();
        while (p < text.size() && (text[p] == ' ' || text[p] == '\n' || text[p] == '\r' || text[p] == '\t'))
            ++p;
        if (p >= text.size() || text[p] != ':') continue;
        ++p;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\n' || text[p] == '\r' || text[p] == '\t'))
            ++p;
        if (p >= text.size() || text[p] != '"') continue;
        if (auto value = ReadJsonString(text, p + 1)) return value;
    }
    return std::nullopt;
}

// Fills the maps from the stored text, keeping whatever can be read. False when
// anything in it could not be read.
bool ReadStored(std::string_view text, InsertionOrderedMap<std::int32_t>& ints,
                InsertionOrderedMap<float>& floats, InsertionOrderedMap<std::string>& strings) {
    bool complete = true;
    ordered_json j = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    const bool isObject = !j.is_discarded() && j.is_object();
    if (!isObject) {
        Log::Error("Data_LoaderController: \"SaveData\" is not a JSON object: \"{}\"", Shown(text));
        complete = false;
    }
    auto member = [&](const char* name) -> std::string {
        if (!isObject) {
            if (auto salvaged = SalvageMember(text, name)) return *salvaged;
            return {};
        }
        auto it = j.find(name);
        if (it == j.end()) return {};  // nothing stored, nothing lost
        if (!it->is_string()) {
            Log::Error("Data_LoaderController: member \"{}\" of \"SaveData\" is not a string", name);
            complete = false;
            return {};
        }
        return it->get<std::string>();
    };
    complete &= Data_LoaderController::DeserializeDictionary(member("i"), ints);
    complete &= Data_LoaderController::DeserializeDictionary(member("f"), floats);
    complete &= Data_LoaderController::DeserializeDictionary(member("s"), strings);
    return complete;
}

// Keeps the exact text that could not be read, without ever replacing an earlier copy
// of a different text.
void KeepUnreadable(PreferenceStore& store, const std::string& text) {
    std::string key(Data_LoaderController::kUnreadableKey);
    for (int n = 2; store.HasKey(key) && store.GetString(key) != text; ++n) {
        key = std::string(Data_LoaderController::kUnreadableKey) + "." + std::to_string(n);
    }
    if (!store.HasKey(key) && !store.SetString(key, text)) {
        Log::Error(
            "Data_LoaderController: \"SaveData\" could not be read in full and could not be copied aside; "
            "kept every entry that could be read");
        return;
    }
    Log::Error(
        "Data_LoaderController: \"SaveData\" could not be read in full; copied it to \"{}\" and kept every "
        "entry that could be read",
        key);
}

}  // namespace

template <class V>
std::string Data_LoaderController::SerializeDictionary(const InsertionOrderedMap<V>& dict) {
    std::string out;
    bool first = true;
    for (const auto& [key, value] : dict) {
        if (!first) out += '|';
        first = false;
        out += key;
        out += '&';
        MapKind<V>::Append(out, value);
    }
    return out;
}

template <class V>
bool Data_LoaderController::DeserializeDictionary(std::string_view text, InsertionOrderedMap<V>& out) {
    out.clear();
    if (text.empty()) return true;
    bool complete = true;
    auto reject = [&](std::string_view piece, const char* why) {
        Log::Warn("Data_LoaderController: skipped {} entry \"{}\": {}", MapKind<V>::name, Shown(piece), why);
        complete = false;
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        const std::string_view piece = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
        const std::size_t amp = piece.find('&');
        if (amp == std::string_view::npos) {
            reject(piece, "no '&' between key and value");
        } else if (amp == 0) {
            reject(piece, "empty key");
        } else if (auto value = MapKind<V>::Parse(piece.substr(amp + 1))) {
            if (!out.Add(piece.substr(0, amp), std::move(*value)))
                reject(piece, "key repeats, the first is kept");
        } else {
            reject(piece, "value cannot be read");
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return complete;
}

template std::string Data_LoaderController::SerializeDictionary(const InsertionOrderedMap<std::int32_t>&);
template std::string Data_LoaderController::SerializeDictionary(const InsertionOrderedMap<float>&);
template std::string Data_LoaderController::SerializeDictionary(const InsertionOrderedMap<std::string>&);
template bool Data_LoaderController::DeserializeDictionary(std::string_view,
                                                           InsertionOrderedMap<std::int32_t>&);
template bool Data_LoaderController::DeserializeDictionary(std::string_view, InsertionOrderedMap<float>&);
template bool Data_LoaderController::DeserializeDictionary(std::string_view,
                                                           InsertionOrderedMap<std::string>&);

void Data_LoaderController::Init() { LoadData(); }

void Data_LoaderController::LoadData() {
    PreferenceStore& store = PreferenceStore::Current();
    if (!store.HasKey(kSaveKey)) SaveData();
    const std::string text = store.GetString(kSaveKey);

    InsertionOrderedMap<std::int32_t> ints;
    InsertionOrderedMap<float> floats;
    InsertionOrderedMap<std::string> strings;
    const bool complete = ReadStored(text, ints, floats, strings);
    integersDict = std::move(ints);
    floatsDict = std::move(floats);
    stringsDict = std::move(strings);
    if (!complete) KeepUnreadable(store, text);
}

bool Data_LoaderController::SaveData() {
    PlayerPrefsStoreData data{SerializeDictionary(stringsDict), SerializeDictionary(integersDict),
                              SerializeDictionary(floatsDict)};
    return PreferenceStore::Current().SetString(kSaveKey, ToJson(data));
}

bool Data_LoaderController::HasKey(std::string_view key) {
    return integersDict.Contains(key) || floatsDict.Contains(key) || stringsDict.Contains(key);
}

std::int32_t Data_LoaderController::GetInt(std::string_view key) {
    const auto* v = integersDict.Find(key);
    return v ? *v : 0;
}

float Data_LoaderController::GetFloat(std::string_view key) {
    const auto* v = floatsDict.Find(key);
    return v ? *v : 0.0f;
}

std::string Data_LoaderController::GetString(std::string_view key) {
    const auto* v = stringsDict.Find(key);
    return v ? *v : std::string();
}

bool Data_LoaderController::SetInt(std::string_view key, std::int32_t value) {
    if (!KeyUsable(key)) return false;
    integersDict.Set(key, value);
    return SaveData();
}

bool Data_LoaderController::SetFloat(std::string_view key, float value) {
    if (!KeyUsable(key)) return false;
    floatsDict.Set(key, value);
    return SaveData();
}

bool Data_LoaderController::SetString(std::string_view key, std::string_view value) {
    if (!KeyUsable(key)) return false;
    if (value.find_first_of("|&") != std::string_view::npos) {
        Log::Error("Data_LoaderController: refused to store the string \"{}\": its value contains '|' or '&'",
                   key);
        return false;
    }
    stringsDict.Set(key, std::string(value));
    return SaveData();
}

void Data_LoaderController::ResetForTests() {
    integersDict.clear();
    floatsDict.clear();
    stringsDict.clear();
}

}  // namespace qm
