#pragma once
// Localisation: the available locales, the selected one and its change
// notification, string tables per locale (content/strings/<code>/<Table>.json,
// one JSON object of entry -> text) and the font of each locale.
//
// Texts with {0}, {1}... are formatted with the arguments of the look-up (fmt
// syntax: {0:02d} pads a number). A missing entry is logged once and shows as
// its key. Look-ups return a handle; before the system has initialised (the
// tables load on the first frame after it is created) the handle completes
// when the tables are in.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Signal.h"
#include "engine/render/Text.h"

namespace qm {

struct LocaleInfo {
    /// What the locale list shows and the stored language name compares with, e.g. "English (en)".
    std::string name;
    /// Folder of its string tables, e.g. "en".
    std::string code;
    /// Asset table "FontAsset": entry -> font file ("Font" is the body font).
    std::map<std::string, std::string> fonts;
};

/// One formatting argument: text, a whole number or a number.
using LocalizationArg = std::variant<std::string, long long, double>;

/// The result of a look-up, complete at once or later.
class LocalizedStringOperation {
public:
    LocalizedStringOperation() = default;
    bool IsDone() const { return s_ && s_->done; }
    /// The text (empty until done).
    const std::string& Result() const;
    /// Calls fn with the text now when done, else when the look-up completes (on the main thread).
    void Completed(std::function<void(const std::string&)> fn) const;

    struct State {
        bool done = false;
        std::string result;
        std::vector<std::function<void(const std::string&)>> callbacks;
        void Complete(std::string text);
    };
    explicit LocalizedStringOperation(std::shared_ptr<State> s) : s_(std::move(s)) {}

private:
    std::shared_ptr<State> s_;
};

class LocalizationSystem : public EngineSystem {
public:
    explicit LocalizationSystem(Engine& engine);
    ~LocalizationSystem() override;

    /// English, German, French, Spanish and Russian, in that order.
    static std::vector<LocaleInfo> DefaultLocales();

    // ---- set-up (before initialisation; a later Initialize reloads)
    void SetContentDir(std::filesystem::path dir) { contentDir_ = std::move(dir); }
    void SetLocales(std::vector<LocaleInfo> locales);
    void SetTables(std::vector<std::string> tables) { tables_ = std::move(tables); }
    /// Locale code chosen at initialisation when nothing is selected yet ("" = the system language, else
    /// the first locale).
    void SetStartupLocaleCode(std::string code) { startupCode_ = std::move(code); }

    /// Loads the tables now. False when some table could not be read (logged; its entries show as keys).
    bool Initialize();
    bool initialized() const { return initialized_; }

    // ---- locales
    const std::vector<LocaleInfo>& locales() const { return locales_; }
    const LocaleInfo* selectedLocale() const;
    int selectedIndex() const { return selected_; }
    /// Selects a locale; listeners hear of it when it changes. False for an index out of range.
    bool SelectLocale(int index);
    /// Exact (case-sensitive) name match, as the stored language setting is compared.
    bool SelectLocaleByName(std::string_view name);
    bool SelectLocaleByCode(std::string_view code);
    /// Raised after the selection changed (also when initialisation makes the first selection).
    Signal<const LocaleInfo&> selectedLocaleChanged;

    // ---- strings
    bool HasEntry(std::string_view table, std::string_view entry) const;
    /// The text of the entry in the selected locale, formatted with args; the key when missing.
    std::string GetString(std::string_view table, std::string_view entry,
                          const std::vector<LocalizationArg>& args = {});
    LocalizedStringOperation LoadString(std::string table, std::string entry,
                                        std::vector<LocalizationArg> args);

    // ---- fonts
    /// Font file of the selected locale's asset-table entry ("Font" = body text); the default font when
    /// missing (logged once).
    std::string FontPath(std::string_view entry = "Font");
    Font GetFont(std::string_view entry = "Font");

private:
    using Table = std::unordered_map<std::string, std::string>;
    std::filesystem::path ResolveContentDir() const;
    const Table* FindTable(int locale, std::string_view table) const;
    std::string Format(const std::string& text, const std::vector<LocalizationArg>& args,
                       std::string_view table, std::string_view entry);
    void ReportOnce(const std::string& message);
    void CompletePending();

    Engine& engine_;
    int hook_ = -1;
    std::filesystem::path contentDir_;
    std::vector<LocaleInfo> locales_;
    std::vector<std::string> tables_{"Game", "Shop"};
    std::string startupCode_;
    // tables_ by locale index, then by table name
    std::vector<std::map<std::string, Table, std::less<>>> data_;
    int selected_ = -1;
    bool initialized_ = false;
    std::set<std::string> reported_;
    struct Pending {
        std::shared_ptr<LocalizedStringOperation::State> state;
        std::string table, entry;
        std::vector<LocalizationArg> args;
    };
    std::vector<Pending> pending_;
};

namespace detail {
inline LocalizationArg ToLocArg(std::string s) { return LocalizationArg{std::move(s)}; }
inline LocalizationArg ToLocArg(const char* s) { return LocalizationArg{std::string(s)}; }
inline LocalizationArg ToLocArg(std::string_view s) { return LocalizationArg{std::string(s)}; }
inline LocalizationArg ToLocArg(double v) { return LocalizationArg{v}; }
inline LocalizationArg ToLocArg(float v) { return LocalizationArg{static_cast<double>(v)}; }
template <class I>
requires std::is_integral_v<I> LocalizationArg ToLocArg(I v) {
    return LocalizationArg{static_cast<long long>(v)};
}
}  // namespace detail

/// Class-wide access to the current engine's localisation.
class Localization {
public:
    static LocalizationSystem& System() { return Engine::Current().System<LocalizationSystem>(); }

    /// Starts the look-up of entry `tableEntryRef` of table `tableRef` in the selected locale, formatted
    /// with args, and returns its handle.
    static LocalizedStringOperation LoadLocalizedSmartString(std::string tableRef, std::string tableEntryRef,
                                                             std::vector<std::string> args = {});
    template <class... A>
    requires(sizeof...(A) > 0) static LocalizedStringOperation
        LoadLocalizedSmartString(std::string tableRef, std::string tableEntryRef, A&&... args) {
        return System().LoadString(std::move(tableRef), std::move(tableEntryRef),
                                   {detail::ToLocArg(std::forward<A>(args))...});
    }
    /// The same, at once (the key before the tables are in).
    template <class... A>
    static std::string GetString(std::string_view table, std::string_view entry, A&&... args) {
        return System().GetString(table, entry, {detail::ToLocArg(std::forward<A>(args))...});
    }

    static bool IsInitialized() { return System().initialized(); }
    static const std::vector<LocaleInfo>& AvailableLocales() { return System().locales(); }
    static const LocaleInfo* SelectedLocale() { return System().selectedLocale(); }
    static bool SelectLocale(int index) { return System().SelectLocale(index); }
    static Signal<const LocaleInfo&>& SelectedLocaleChanged() { return System().selectedLocaleChanged; }
    static Font GetFont(std::string_view entry = "Font") { return System().GetFont(entry); }
};

}  // namespace qm
