/*
 * Keeps the player's saved values in three in-memory maps and stores them together as one JSON
 * text in the preference store. Each map becomes one string member of "key&value" pieces joined by
 * '|', which is why keys and string values may not hold those characters. Loading salvages what it
 * can from damaged text and copies the original aside when anything was lost. Setters change the
 * map first and then write the whole save; SetIntSoon may leave that write to the end of the
 * frame. LoadData replaces the maps, so it belongs before the first read or change.
 */
#include "game/core/Data_LoaderController.h"

#include <array>
#include <charconv>
#include <climits>
#include <optional>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/JsonRecord.h"
#include "engine/core/Log.h"
#include "engine/platform/CharConv.h"
#include "engine/prefs/PreferenceStore.h"

namespace qm {

// SaveText writes these member names by hand in the same order, so a change here must be made
// there too.
QM_JSON_RECORD(PlayerPrefsStoreData, s, i, f)

std::string Data_LoaderController::saveBlockedReason;
// The maps are separate by type, so one key can hold an integer, a float and a string at once.
// Insertion order decides the order of pieces in the saved text.
InsertionOrderedMap<std::int32_t> Data_LoaderController::integersDict;
InsertionOrderedMap<float> Data_LoaderController::floatsDict;
InsertionOrderedMap<std::string> Data_LoaderController::stringsDict;

namespace {

// True while the integer map holds a change that is not in the store yet. Any full save covers
// that change, so SaveData clears the flag whoever calls it.
bool g_savePending = false;

// Writes the change SetIntSoon left waiting: last thing in each frame, before a scene is
// unloaded, and when the engine goes.
class PendingSaveFlush : public EngineSystem {
public:
    // Made outside a frame or inside one, it cannot tell which: it takes the frame as closed,
    // so the first change saves at once and the ones after its first end of frame wait.
    explicit PendingSaveFlush(Engine& engine) : engine_(engine), closedFrame_(engine.frameCount()) {
        // Last of the last phase: added mid-frame it goes after every hook already running.
        engine.AddHook(Phase::EndOfFrame, INT_MAX, [this](float) {
            closedFrame_ = engine_.frameCount();
            Data_LoaderController::FlushPendingSave();
        });
    }
    ~PendingSaveFlush() override { Data_LoaderController::FlushPendingSave(); }
    void OnSceneUnloading(Scene&) override { Data_LoaderController::FlushPendingSave(); }
    // True while this frame's closing flush is still to come. Made at frame 7, it reports closed;
    // in frame 8 it reports open until the hook runs, then closed again until frame 9.
    [[nodiscard]] bool FrameOpen() const { return closedFrame_ != engine_.frameCount(); }

private:
    Engine& engine_;
    std::uint64_t closedFrame_;
};

constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212, the minus of some cultures
constexpr std::string_view kInfinity = "\xE2\x88\x9E";   // U+221E

// Limits what a damaged save can put into one log line: at most 80 bytes of it, then dots.
std::string Shown(std::string_view text) {
    constexpr std::size_t kMax = 80;
    return text.size() <= kMax ? std::string(text) : std::string(text.substr(0, kMax)) + "...";
}

// Takes "-" or U+2212 off the front; "+" is dropped as well.
bool TakeSign(std::string_view& t) {
    // Takes one sign at most. For "--5" the rest is "-5", which both number parsers then refuse.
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

// Whole numbers beyond the 32-bit range read as the nearest value that fits, so a
// coin count that grew too large is capped instead of lost (`saturated` tells).
std::optional<std::int32_t> ParseInt(std::string_view t, bool& saturated) {
    saturated = false;
    bool negative = TakeSign(t);
    if (t.empty()) return std::nullopt;
    // Checked by hand because from_chars would accept a further minus and stop quietly at the
    // first other character. Spaces and decimal marks make the entry unreadable.
    for (char c : t)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Only digits are left at this point, so out of range means more than 64 bits can hold, and
    // the sign alone picks the limit.
    if (ec == std::errc::result_out_of_range) {
        saturated = true;
        return negative ? INT32_MIN : INT32_MAX;
    }
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    // Cannot overflow, since v was read without a sign and is at least 0.
    if (negative) v = -v;
    // "3000000000" fits 64 bits but not 32, so it becomes 2147483647 with saturated set.
    if (v < INT32_MIN || v > INT32_MAX) {
        saturated = true;
        return v < 0 ? INT32_MIN : INT32_MAX;
    }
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
        // The sign is already off, so another one here means a malformed number.
        if (t.empty() || t.front() == '-' || t.front() == '+') return std::nullopt;
        text.assign(t);
        auto comma = text.find(',');
        // "1,5" becomes "1.5", and "1,234" is read as 1.234. "1,234.5" and "1,234,567" are
        // refused, because guessing the grouping could change the value.
        if (comma != std::string::npos) {
            // One comma and no point is a decimal comma; anything else is a grouped number.
            if (text.find(',', comma + 1) != std::string::npos || text.find('.') != std::string::npos) {
                return std::nullopt;
            }
            text[comma] = '.';
        }
    }
    float v = 0;
    auto [end, ec] = FloatFromChars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole text; a readable start such as "1.5" in "1.5x" is not
    // accepted.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return negative ? -v : v;
}

// What the dictionary templates need to know about a value type: its name for the log, how to read
// it and how to append it. A new type needs its own specialization.
template <class V>
struct MapKind;
template <>
struct MapKind<std::int32_t> {
    static constexpr const char* name = "integer";
    static std::optional<std::int32_t> Parse(std::string_view t, bool& saturated) {
        return ParseInt(t, saturated);
    }
    static void Append(std::string& out, std::int32_t v) {
        // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
        // room.
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
    }
};
template <>
struct MapKind<float> {
    static constexpr const char* name = "float";
    static std::optional<float> Parse(std::string_view t, bool&) { return ParseFloat(t); }
    // Shortest text that reads back as the same float, always with ".": the same on every device.
    static void Append(std::string& out, float v) {
        char buf[32];
        auto res = FloatToChars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
    }
};
template <>
struct MapKind<std::string> {
    static constexpr const char* name = "string";
    static std::optional<std::string> Parse(std::string_view t, bool&) { return std::string(t); }
    // Written without escaping. This holds up only because SetString refuses values that contain a
    // separator.
    static void Append(std::string& out, const std::string& v) { out += v; }
};

// Keys are written unescaped. A key "a|b" with value 5 would be saved as "a|b&5" and read back as
// a broken piece "a" and an entry "b".
bool KeyUsable(std::string_view key) {
    if (!key.empty() && key.find_first_of("|&") == std::string_view::npos) return true;
    Log::Error(
        "Data_LoaderController: refused to store \"{}\": a key must not be empty or contain '|' or '&'", key);
    return false;
}

struct SalvagedString {
    std::string value;
    bool cut = false;  ///< the text ends before the string is closed
};

// Expects a code point up to 0x10FFFF that is not a surrogate; ReadJsonString sees to both. U+20AC
// falls in the three-byte range and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads exactly four hex digits of either case. Too little text and a wrong digit both give
// nullopt, so the caller has to tell the two apart.
std::optional<std::uint32_t> Hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const char c = text[k];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return v;
}

// Decodes the JSON string that starts at text[pos] (just after its opening quote),
// leniently: an unknown escape keeps its character, and a text that ends before the
// closing quote gives what came before, marked as cut.
SalvagedString ReadJsonString(std::string_view text, std::size_t pos) {
    SalvagedString out;
    for (std::size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') return out;
        if (c != '\\') {
            out.value += c;
            continue;
        }
        // A backslash as the last character has nothing to escape; leaving the loop marks the
        // string as cut.
        if (++i >= text.size()) break;
        switch (text[i]) {
            case 'b':
                out.value += '\b';
                break;
            case 'f':
                out.value += '\f';
                break;
            case 'n':
                out.value += '\n';
                break;
            case 'r':
                out.value += '\r';
                break;
            case 't':
                out.value += '\t';
                break;
            case 'u': {
                auto cp = Hex4(text, i + 1);
                if (!cp) {
                    // i stands on the 'u', so its digits end at i + 4. Text that stops before that
                    // is cut off; otherwise a digit is wrong, the 'u' is kept and the following
                    // characters are read as plain text.
                    if (i + 5 > text.size()) {
                        out.cut = true;
                        return out;
                    }
                    out.value += 'u';
                    break;
                }
                i += 4;
                // Characters above U+FFFF are written as two escapes, a high half and a low half.
                // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (*cp >= 0xD800 && *cp < 0xDC00 && i + 2 < text.size() && text[i + 1] == '\\' &&
                    text[i + 2] == 'u') {
                    if (auto lo = Hex4(text, i + 3); lo && *lo >= 0xDC00 && *lo < 0xE000) {
                        *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*lo - 0xDC00);
                        // Skips the six characters of the second escape. Without a matching low
                        // half nothing is skipped, and the next escape is decoded by itself.
                        i += 6;
                    }
                }
                if (*cp >= 0xD800 && *cp < 0xE000) *cp = 0xFFFD;  // a lone half of a pair
                AppendUtf8(out.value, *cp);
                break;
            }
            default:
                // Covers the escaped quote, backslash and slash as well, each of which stands for
                // itself.
                out.value += text[i];
                break;
        }
    }
    out.cut = true;
    return out;
}

// Finds member `name` in text that is not valid JSON, e.g. {"s":"","i":"Money&250", ...
std::optional<SalvagedString> SalvageMember(std::string_view text, std::string_view name) {
    // Searches for the quoted name and accepts it only when a colon and an opening quote follow,
    // with white space allowed between. The first such place wins. From {"s":"","i":"Money&250 the
    // member "i" gives "Money&250", marked as cut.
    const std::string quoted = "\"" + std::string(name) + "\"";
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    for (std::size_t at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
        // A quote after a backslash belongs to the contents of some string and cannot open a
        // member name.
        if (at > 0 && text[at - 1] == '\\') continue;
        std::size_t p = at + quoted.size();
        while (p < text.size() && space(text[p])) ++p;
        if (p >= text.size() || text[p] != ':') continue;
        ++p;
        while (p < text.size() && space(text[p])) ++p;
        if (p >= text.size() || text[p] != '"') continue;
        return ReadJsonString(text, p + 1);
    }
    return std::nullopt;
}

}  // namespace

// Copies valid sequences unchanged and puts U+FFFD in place of each byte that does not fit one.
// The lead byte gives the expected length; the continuation bytes and the decoded value are then
// checked.
std::string ReplaceInvalidUtf8(std::string_view text, std::size_t& replaced) {
    replaced = 0;
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // Stays 0 for a byte that cannot start a sequence, such as a stray continuation byte, and
        // that makes the check below fail.
        std::size_t len = 0;
        // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
        // refused as an overlong form.
        std::uint32_t min = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        // Strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F for
        // three and 0x07 for four.
        std::uint32_t cp = len ? (c & (0x7F >> len)) : 0;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))) ok = false;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
            ++replaced;
            // Steps over one byte only, so a valid character right after a broken lead survives:
            // E2 41 gives U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

namespace {

// Fills the maps from the stored text, keeping whatever can be read. False when
// anything in it could not be read.
bool ReadStored(std::string_view stored, InsertionOrderedMap<std::int32_t>& ints,
                InsertionOrderedMap<float>& floats, InsertionOrderedMap<std::string>& strings) {
    bool complete = true;
    // The JSON reader refuses the whole text for one bad byte; replacing the bytes that
    // are not UTF-8 costs only the entries that hold them.
    std::size_t replaced = 0;
    const std::string text = ReplaceInvalidUtf8(stored, replaced);
    if (replaced > 0) {
        Log::Error(
            "Data_LoaderController: \"SaveData\" holds {} byte(s) that are not UTF-8; each was read as "
            "U+FFFD",
            replaced);
        complete = false;
    }
    // The last argument turns exceptions off; a syntax error comes back as a discarded value,
    // which sends the members through SalvageMember.
    ordered_json j = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    const bool isObject = !j.is_discarded() && j.is_object();
    if (!isObject) {
        Log::Error("Data_LoaderController: \"SaveData\" is not a JSON object: \"{}\"", Shown(text));
        complete = false;
    }
    // Fetches one member from the parsed object, or by text search when parsing failed. Whatever
    // cannot be had comes back as an empty string, which reads as an empty map.
    auto member = [&](const char* name) -> std::string {
        if (!isObject) {
            auto salvaged = SalvageMember(text, name);
            if (!salvaged) {
                Log::Error("Data_LoaderController: member \"{}\" of \"SaveData\" cannot be found", name);
                return {};
            }
            if (salvaged->cut) {
                // The last piece may be a cut-off value (250 read as 25): only whole pieces count.
                std::string& v = salvaged->value;
                // For "Money&250|Level&1" cut at the end, "Money&250" is kept and "Level&1"
                // dropped. Without any bar nothing is certain to be whole, so the member is
                // emptied.
                const std::size_t bar = v.rfind('|');
                const std::string lost = bar == std::string::npos ? v : v.substr(bar + 1);
                v.resize(bar == std::string::npos ? 0 : bar);
                Log::Error(
                    "Data_LoaderController: member \"{}\" of \"SaveData\" is cut off; dropped its last "
                    "piece \"{}\"",
                    name, Shown(lost));
            }
            return std::move(salvaged->value);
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
    // The right side of &= runs even when complete is already false, so damage in one map does not
    // stop the others from being read.
    complete &= Data_LoaderController::DeserializeDictionary(member("i"), ints);
    complete &= Data_LoaderController::DeserializeDictionary(member("f"), floats);
    complete &= Data_LoaderController::DeserializeDictionary(member("s"), strings);
    return complete;
}

// Keeps the exact text that could not be read, without ever replacing an earlier copy
// of a different text.
void KeepUnreadable(PreferenceStore& store, const std::string& text) {
    std::string key(Data_LoaderController::kUnreadableKey);
    // Tries the plain key, then ".2", ".3" and so on, until one is free or already holds this very
    // text. Loading the same damaged save again therefore adds no further copy.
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

// Gives for example "Money&250|Level&3". The bar goes before each entry but the first, because a
// trailing one would be read back as an empty, broken piece.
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

// Reads the pieces one by one and skips those it cannot use, so one bad entry costs only itself.
// The result is false when something was skipped or changed, although the map is still filled with
// the rest.
template <class V>
bool Data_LoaderController::DeserializeDictionary(std::string_view text, InsertionOrderedMap<V>& out) {
    out.clear();
    // An empty map is saved as empty text, so this is a complete read and not an error.
    if (text.empty()) return true;
    bool complete = true;
    auto reject = [&](std::string_view piece, const char* why) {
        Log::Warn("Data_LoaderController: skipped {} entry \"{}\": {}", MapKind<V>::name, Shown(piece), why);
        complete = false;
    };
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        // For the last piece bar is npos, and passing that as the length takes everything to the
        // end.
        const std::string_view piece = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
        const std::size_t amp = piece.find('&');
        if (amp == std::string_view::npos) {
            reject(piece, "no '&' between key and value");
        } else if (amp == 0) {
            reject(piece, "empty key");
        } else {
            // key & value [& anything]: parts after the second are ignored.
            std::string_view valueText = piece.substr(amp + 1);
            valueText = valueText.substr(0, valueText.find('&'));
            bool saturated = false;
            if (auto value = MapKind<V>::Parse(valueText, saturated)) {
                // The capped value is kept, but the read counts as incomplete so that the original
                // number survives in the copy set aside.
                if (saturated) {
                    Log::Warn("Data_LoaderController: {} entry \"{}\" is beyond the 32-bit range; read as {}",
                              MapKind<V>::name, Shown(piece), *value);
                    complete = false;
                }
                // Only readable values reach the map, so a key whose first value was broken can
                // still be filled by a later repeat.
                if (!out.Add(piece.substr(0, amp), std::move(*value)))
                    reject(piece, "key repeats, the first is kept");
            } else {
                reject(piece, "value cannot be read");
            }
        }
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return complete;
}

// The template bodies are in this source file, so code elsewhere can link only to the value types
// instantiated here.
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
    // With nothing stored yet, the current maps are written first, so the read below finds a
    // well-formed text.
    if (!store.HasKey(kSaveKey)) SaveData();
    const std::string text = store.GetString(kSaveKey);

    // Read into local maps first; the shared ones are replaced only after the whole text has been
    // gone through.
    InsertionOrderedMap<std::int32_t> ints;
    InsertionOrderedMap<float> floats;
    InsertionOrderedMap<std::string> strings;
    const bool complete = ReadStored(text, ints, floats, strings);
    integersDict = std::move(ints);
    floatsDict = std::move(floats);
    stringsDict = std::move(strings);
    // Passes the text exactly as stored, before any byte was replaced. The copy is made here
    // because the next save overwrites the original.
    if (!complete) KeepUnreadable(store, text);
}

std::string Data_LoaderController::SaveText(const PlayerPrefsStoreData& data) {
    // A battle saves on every kill: the text is written directly, not through a JSON tree.
    // Non-ASCII bytes take the general writer, which also replaces invalid UTF-8.
    static constexpr auto kPlain = [] {
        // True for the characters that can be copied as they are: 0x20 to 0x7F without the quote
        // and the backslash.
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
        return plain;
    }();
    const std::string_view members[] = {data.s, data.i, data.f};
    std::string out;
    out.reserve(data.s.size() + data.i.size() + data.f.size() + 64);
    // Each piece closes the string before it and opens the next, in the order of members. With
    // only Money = 250 the result is {"s":"","i":"Money&250","f":""}.
    constexpr std::string_view kNames[] = {"{\"s\":\"", "\",\"i\":\"", "\",\"f\":\""};
    for (int k = 0; k < 3; ++k) {
        out += kNames[k];
        const std::string_view m = members[k];
        std::size_t plain = 0;  // start of the run not yet copied
        for (std::size_t at = 0; at < m.size(); ++at) {
            const auto c = static_cast<unsigned char>(m[at]);
            if (kPlain[c]) continue;
            // Drops what has been built so far and has the general writer produce the whole text.
            if (c >= 0x80) return ToJson(data);
            // Copies the unescaped run before this character in one go; the next run begins just
            // after it.
            out.append(m, plain, at - plain);
            plain = at + 1;
            // The writer's two-character escapes; other control bytes are written as \u00XX.
            constexpr std::string_view kFrom = "\"\\\b\f\n\r\t", kTo = "\"\\bfnrt";
            // The two strings run in parallel: a newline is at index 4 of kFrom, and index 4 of
            // kTo is 'n'.
            const std::size_t shortAt = kFrom.find(static_cast<char>(c));
            if (shortAt != std::string_view::npos) {
                const char e[] = {'\\', kTo[shortAt]};
                out.append(e, sizeof e);
            } else {
                constexpr char kHex[] = "0123456789abcdef";
                const char u[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
                out.append(u, sizeof u);
            }
        }
        out.append(m, plain);
    }
    out += "\"}";
    return out;
}

bool Data_LoaderController::SaveData() {
    g_savePending = false;
    // Filled by position, so the order must stay strings, integers, floats, as in the record.
    const PlayerPrefsStoreData data{SerializeDictionary(stringsDict), SerializeDictionary(integersDict),
                                    SerializeDictionary(floatsDict)};
    return PreferenceStore::Current().SetString(kSaveKey, SaveText(data));
}

bool Data_LoaderController::HasKey(std::string_view key) {
    return integersDict.Contains(key) || floatsDict.Contains(key) || stringsDict.Contains(key);
}

// Looks in the integer map only; a key stored as a float reads as 0 here. HasKey tells a missing
// key from a stored 0, as long as no other map uses the same key.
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

// False means either a refused key, with nothing changed, or a failed write. In the second case
// the new value stays in memory.
bool Data_LoaderController::SetInt(std::string_view key, std::int32_t value) {
    if (!KeyUsable(key)) return false;
    integersDict.Set(key, value);
    return SaveData();
}

// Joins several changes within a frame into one write. When the write is put off, true means the
// change was accepted, not that it is stored.
bool Data_LoaderController::SetIntSoon(std::string_view key, std::int32_t value) {
    if (!KeyUsable(key)) return false;
    integersDict.Set(key, value);
    Engine* engine = Engine::CurrentOrNull();
    // With no engine, or once this frame's flush has run, nothing would write the change soon, so
    // it is saved at once.
    if (!engine || !engine->System<PendingSaveFlush>().FrameOpen()) return SaveData();
    g_savePending = true;
    return true;
}

bool Data_LoaderController::HasPendingSave() { return g_savePending; }

// Having nothing to write counts as success; otherwise the result is that of the save.
bool Data_LoaderController::FlushPendingSave() { return !g_savePending || SaveData(); }

bool Data_LoaderController::SetFloat(std::string_view key, float value) {
    if (!KeyUsable(key)) return false;
    floatsDict.Set(key, value);
    return SaveData();
}

bool Data_LoaderController::SetString(std::string_view key, std::string_view value) {
    if (!KeyUsable(key)) return false;
    // The format has no escape for its separators. A value "a&b" would come back as "a", since
    // parts after the second are ignored, and a '|' would split the entry in two.
    if (value.find_first_of("|&") != std::string_view::npos) {
        Log::Error("Data_LoaderController: refused to store the string \"{}\": its value contains '|' or '&'",
                   key);
        return false;
    }
    stringsDict.Set(key, std::string(value));
    return SaveData();
}

// Empties only the memory and leaves the preference store as it is. Dropping the flag keeps a
// later flush from writing the emptied maps over the stored save.
void Data_LoaderController::ResetForTests() {
    g_savePending = false;
    integersDict.clear();
    floatsDict.clear();
    stringsDict.clear();
}

}  // namespace qm
