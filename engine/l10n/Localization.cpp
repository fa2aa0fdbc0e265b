/*
 * Loads text tables for each locale from JSON files and hands out formatted texts and fonts for
 * the selected one. Requests made before Initialize wait in pending_ and are completed by it;
 * later ones are answered at once. Entries of data_ and locales_ belong together by index, so a
 * new locale list means loading again. A missing text comes back as its entry key, with one
 * warning per distinct message. Locale changes are signalled only after the first load has begun
 * to serve texts.
 */
#include "engine/l10n/Localization.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace qm {

namespace {
constexpr const char* kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";
constexpr const char* kHeading = "/usr/share/fonts/truetype/noto/NotoSerifDisplay-Bold.ttf";
}  // namespace

// ------------------------------------------------------------------ handle

const std::string& LocalizedStringOperation::Result() const {
    // Gives a handle without state something lasting to return a reference to.
    static const std::string empty;
    return s_ ? s_->result : empty;
}

void LocalizedStringOperation::Completed(std::function<void(const std::string&)> fn) const {
    if (!s_ || !fn) return;
    // A finished operation calls fn right here, before Completed returns; otherwise fn waits for
    // State::Complete.
    if (s_->done)
        fn(s_->result);
    else
        s_->callbacks.push_back(std::move(fn));
}

void LocalizedStringOperation::State::Complete(std::string text) {
    if (done) return;
    // Set together with the result before the callbacks run, so a callback that registers another
    // on this operation has it called at once instead of queued and forgotten.
    done = true;
    result = std::move(text);
    auto list = std::move(callbacks);
    callbacks.clear();
    for (auto& fn : list) fn(result);
}

// ------------------------------------------------------------------ system

std::vector<LocaleInfo> LocalizationSystem::DefaultLocales() {
    // Noto covers Latin and Cyrillic alike; headings get the display cut.
    auto fonts = std::map<std::string, std::string>{{"Font", kNotoSans}, {"HeadingFont", kHeading}};
    return {
        {"English (en)", "en", fonts}, {"German (de)", "de", fonts},  {"French (fr)", "fr", fonts},
        {"Spanish (es)", "es", fonts}, {"Russian (ru)", "ru", fonts},
    };
}

LocalizationSystem::LocalizationSystem(Engine& engine) : engine_(engine), locales_(DefaultLocales()) {
    // The tables load at the next frame's input phase unless someone initialises first.
    hook_ = engine_.AddHook(Phase::Input, -200, [this](float) {
        if (!initialized_) Initialize();
    });
}

// The hook captures this, so it must not outlive the system.
LocalizationSystem::~LocalizationSystem() { engine_.RemoveHook(hook_); }

void LocalizationSystem::SetLocales(std::vector<LocaleInfo> locales) {
    // Copied as text, because selectedLocale points into the list replaced on the next line. The
    // locale is then found again by code, as its index may have changed; if the code is gone,
    // selected_ stays -1 and Initialize chooses anew.
    std::string keep = selectedLocale() ? selectedLocale()->code : std::string();
    locales_ = std::move(locales);
    selected_ = -1;
    for (size_t i = 0; i < locales_.size(); ++i)
        if (locales_[i].code == keep) selected_ = static_cast<int>(i);
    if (initialized_) Initialize();
}

std::filesystem::path LocalizationSystem::ResolveContentDir() const {
    // A folder set explicitly wins over the general content folder.
    if (!contentDir_.empty()) return contentDir_;
    return Paths::ContentDir();
}

// Returns false when the folder or a table file is missing or malformed, but still marks the
// system as initialized: texts then fall back to their keys and the frame hook does not try again.
// An entry that is not a text only logs a warning.
bool LocalizationSystem::Initialize() {
    bool ok = true;
    std::filesystem::path dir = ResolveContentDir();
    if (dir.empty()) {
        Log::Error(
            "Localization: no content folder with strings found (set QM_CONTENT_DIR or --content-dir)");
        ok = false;
    }
    // Drops the old tables and makes one slot per locale even without a folder, so indexes into
    // locales_ stay valid here.
    data_.assign(locales_.size(), {});
    for (size_t i = 0; i < locales_.size() && !dir.empty(); ++i) {
        for (const std::string& name : tables_) {
            // The table "Menu" in German is read from strings/de/Menu.json under the content
            // folder.
            auto path = dir / "strings" / locales_[i].code / (name + ".json");
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                Log::Error("Localization: cannot read {}", path.string());
                ok = false;
                continue;
            }
            std::stringstream ss;
            ss << in.rdbuf();
            // With exceptions switched off, a syntax error yields a discarded value, which the
            // next line tests.
            auto json = nlohmann::json::parse(ss.str(), nullptr, false);
            if (json.is_discarded() || !json.is_object()) {
                Log::Error("Localization: {} is not a JSON object of texts", path.string());
                ok = false;
                continue;
            }
            Table& t = data_[i][name];
            for (auto it = json.begin(); it != json.end(); ++it) {
                if (it->is_string())
                    t[it.key()] = it->get<std::string>();
                else
                    Log::Warn("Localization: {}: entry \"{}\" is not a text", path.string(), it.key());
            }
        }
    }
    bool first = !initialized_;
    initialized_ = true;
    // True only if no locale was chosen before loading; an earlier SelectLocale takes precedence
    // over the startup code and the device language.
    if (selected_ < 0 && !locales_.empty()) {
        std::string code = startupCode_;
        if (code.empty()) {
            // The device language: LC_ALL, LC_MESSAGES or LANG, e.g. "de_DE.UTF-8".
            for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
                if (const char* v = std::getenv(var); v && *v) {
                    // "de_DE.UTF-8" becomes "de". A value such as "C" matches none of the default
                    // locales and leaves the first one picked.
                    code = std::string(v).substr(0, 2);
                    break;
                }
        }
        int pick = 0;
        for (size_t i = 0; i < locales_.size(); ++i)
            if (locales_[i].code == code) pick = static_cast<int>(i);
        selected_ = pick;
        // Runs after initialized_ and selected_ are set, since GetString reads both, and before
        // listeners hear of the locale.
        CompletePending();
        selectedLocaleChanged(locales_[selected_]);
    } else {
        CompletePending();
        // A reload signals even with an unchanged locale, because the texts may differ; a first
        // load with a locale already chosen does not.
        if (!first && selectedLocale()) selectedLocaleChanged(*selectedLocale());
    }
    return ok;
}

void LocalizationSystem::CompletePending() {
    // Emptied before any callback runs, so one that leads back into Initialize finds nothing
    // pending and cannot alter the list being walked.
    auto list = std::move(pending_);
    pending_.clear();
    for (auto& p : list) p.state->Complete(GetString(p.table, p.entry, p.args));
}

// Null until a locale is selected. The pointer leads into locales_ and does not survive
// SetLocales.
const LocaleInfo* LocalizationSystem::selectedLocale() const {
    if (selected_ < 0 || selected_ >= static_cast<int>(locales_.size())) return nullptr;
    return &locales_[selected_];
}

bool LocalizationSystem::SelectLocale(int index) {
    if (index < 0 || index >= static_cast<int>(locales_.size())) return false;
    // Choosing the current locale again succeeds without a signal.
    if (index == selected_) return true;
    selected_ = index;
    // Before the tables are loaded the choice is only stored, and Initialize keeps it.
    if (initialized_) selectedLocaleChanged(locales_[selected_]);
    return true;
}

bool LocalizationSystem::SelectLocaleByName(std::string_view name) {
    for (size_t i = 0; i < locales_.size(); ++i)
        if (locales_[i].name == name) return SelectLocale(static_cast<int>(i));
    return false;
}

// Needs the exact code: "de_DE" does not select "de".
bool LocalizationSystem::SelectLocaleByCode(std::string_view code) {
    for (size_t i = 0; i < locales_.size(); ++i)
        if (locales_[i].code == code) return SelectLocale(static_cast<int>(i));
    return false;
}

const LocalizationSystem::Table* LocalizationSystem::FindTable(int locale, std::string_view table) const {
    // Covers both an unselected locale (-1) and data_ still being empty before the first load.
    if (locale < 0 || locale >= static_cast<int>(data_.size())) return nullptr;
    auto it = data_[locale].find(table);
    return it == data_[locale].end() ? nullptr : &it->second;
}

// Asks quietly, whereas GetString reports a missing table or entry.
bool LocalizationSystem::HasEntry(std::string_view table, std::string_view entry) const {
    const Table* t = FindTable(selected_, table);
    return t && t->count(std::string(entry)) > 0;
}

void LocalizationSystem::ReportOnce(const std::string& message) {
    // The insert succeeds only for a new message. Messages that name the locale code are therefore
    // logged once per locale.
    if (reported_.insert(message).second) Log::Warn("{}", message);
}

std::string LocalizationSystem::Format(const std::string& text, const std::vector<LocalizationArg>& args,
                                       std::string_view table, std::string_view entry) {
    // Without arguments the text skips fmt, so braces in it stay exactly as written.
    if (args.empty()) return text;
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    for (const auto& a : args) {
        if (auto* s = std::get_if<std::string>(&a))
            store.push_back(*s);
        else if (auto* i = std::get_if<long long>(&a))
            store.push_back(*i);
        else
            store.push_back(std::get<double>(a));
    }
    try {
        // The text "{} coins" with the argument 5 becomes "5 coins". A placeholder that does not
        // fit the arguments throws, and the raw text is returned instead.
        return fmt::vformat(text, store);
    } catch (const fmt::format_error& e) {
        const LocaleInfo* loc = selectedLocale();
        ReportOnce(fmt::format("Localization: cannot format \"{}\" of table \"{}\" ({}): {}", entry, table,
                               loc ? loc->code : "?", e.what()));
        return text;
    }
}

std::string LocalizationSystem::GetString(std::string_view table, std::string_view entry,
                                          const std::vector<LocalizationArg>& args) {
    // Before loading the key is returned without a warning, since nothing can be known to be
    // missing yet.
    if (!initialized_) return std::string(entry);
    const LocaleInfo* loc = selectedLocale();
    const Table* t = FindTable(selected_, table);
    if (!t) {
        ReportOnce(fmt::format("Localization: no table \"{}\" for {}", table, loc ? loc->code : "?"));
        return std::string(entry);
    }
    auto it = t->find(std::string(entry));
    if (it == t->end()) {
        ReportOnce(fmt::format("Localization: no entry \"{}\" in table \"{}\" ({})", entry, table,
                               loc ? loc->code : "?"));
        return std::string(entry);
    }
    return Format(it->second, args, table, entry);
}

LocalizedStringOperation LocalizationSystem::LoadString(std::string table, std::string entry,
                                                        std::vector<LocalizationArg> args) {
    auto state = std::make_shared<LocalizedStringOperation::State>();
    if (initialized_) {
        // Completed before the caller gets the handle, so its callbacks run as soon as they are
        // registered.
        state->Complete(GetString(table, entry, args));
    } else {
        // The operation and the pending entry share the state, so the request is still completed
        // if the caller drops its handle.
        pending_.push_back({state, std::move(table), std::move(entry), std::move(args)});
    }
    return LocalizedStringOperation(state);
}

std::string LocalizationSystem::FontPath(std::string_view entry) {
    const LocaleInfo* loc = selectedLocale();
    if (loc) {
        auto it = loc->fonts.find(std::string(entry));
        if (it != loc->fonts.end()) return it->second;
        // Only a selected locale without this font is reported; with no locale selected the
        // default path is returned silently.
        ReportOnce(fmt::format("Localization: no font \"{}\" for {}", entry, loc->code));
    }
    return Font::kDefaultPath;
}

Font LocalizationSystem::GetFont(std::string_view entry) { return Font::Load(FontPath(entry)); }

LocalizedStringOperation Localization::LoadLocalizedSmartString(std::string tableRef,
                                                                std::string tableEntryRef,
                                                                std::vector<std::string> args) {
    std::vector<LocalizationArg> list;
    list.reserve(args.size());
    // The arguments reach Format as strings, so a numeric placeholder such as {:.2f} does not fit
    // them; callers turn numbers into text first.
    for (auto& a : args) list.emplace_back(std::move(a));
    return System().LoadString(std::move(tableRef), std::move(tableEntryRef), std::move(list));
}

}  // namespace qm
