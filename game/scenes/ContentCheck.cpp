/*
 * Checks the content folder and returns the problems as readable lines instead of stopping at the
 * first. A syntax pass over every JSON file comes first, then deeper checks of animations, sounds,
 * settings, string tables and the built atlas, whose repeats of syntax messages are dropped, and
 * last the catalogues and the world clock settings. The helpers append to a list passed in by the
 * caller. The run also has a lasting effect: animations that parse are registered in the animation
 * library.
 */
#include "game/scenes/ContentCheck.h"

#include <fmt/core.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Paths.h"
#include "game/core/WorldClock.h"
#include "game/player/CatalogueLoader.h"
#include "game/presentation/SoundsManager.h"

namespace qm::game {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

constexpr std::string_view kControllerSuffix = ".controller.json";

// Forward slashes on every platform keep the messages the same, and the duplicate filter in
// CollectContentProblems compares them as text.
std::string Relative(const fs::path& p, const fs::path& root) {
    return fs::relative(p, root).generic_string();
}

// Binary mode keeps the bytes as they are on disk. On failure out is left unchanged.
bool ReadText(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The length test must come first, or the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Clips and controllers, read exactly as the animator reads them, and every clip a
// controller names must exist. What parses goes into the animation library (this is the folder it
// reads), so no figure reads and parses its files in the middle of a battle.
void CheckAnimations(const fs::path& root, std::vector<std::string>& out) {
    const fs::path dir = root / "animations";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    auto stem = [](const fs::path& file, std::string_view suffix) {
        const std::string name = file.filename().string();
        // Cuts by length without looking, so the caller must have matched the suffix.
        // "archer.controller.json" gives "archer", where the path's own stem would keep
        // ".controller".
        return name.substr(0, name.size() - suffix.size());
    };
    // The library refuses files this large; leave them to it, so it says so.
    auto small = [&](const fs::path& file) {
        std::error_code sizeEc;
        const auto size = fs::file_size(file, sizeEc);
        // A file whose size cannot be read counts as too large and is not registered.
        return !sizeEc && size <= kMaxContentFileBytes;
    };
    std::vector<fs::path> files;
    // The error code forms end the walk on a failure instead of throwing. Subfolders are not
    // entered here.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    // Directory order is unspecified; sorting makes the report the same on every run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string text;
        const std::string where = Relative(file, root);
        if (!ReadText(file, text)) {
            out.push_back(where + ": cannot be read");
            continue;
        }
        // Tested before the clip branch, because a controller's name ends in ".json" as well and
        // would otherwise be parsed as a clip.
        if (EndsWith(file.filename().string(), kControllerSuffix)) {
            auto c = ParseAnimatorController(text, where, out);
            if (!c) continue;
            // Size decides only about registration; the clip references of a large controller are
            // still checked below.
            if (small(file)) {
                c->name = stem(file, kControllerSuffix);
                Animations::Register(c);
            }
            auto needClip = [&](const std::string& clip, const std::string& state) {
                // A state without a clip name is allowed.
                if (clip.empty()) return;
                // Looks on disk, not in the library: files are handled in name order, so
                // "archer.controller.json" comes before "idle.json" is registered.
                if (!fs::is_regular_file(dir / (clip + ".json"), ec))
                    out.push_back(
                        fmt::format("{}: state '{}' plays clip '{}', which has no file", where, state, clip));
            };
            for (const auto& st : c->states) {
                needClip(st.clip, st.name);
                // Clips inside a blend are reported under the name of the state that holds them.
                for (const auto& child : st.blend) needClip(child.clip, st.name);
            }
        } else if (auto clip = ParseAnimationClip(text, where, out); clip && small(file)) {
            clip->name = stem(file, ".json");
            Animations::Register(std::move(clip));
        }
    }
}

void CheckSoundTable(const fs::path& root, std::vector<std::string>& out) {
    const fs::path file = root / "sounds" / "sounds.json";
    std::error_code ec;
    // A missing table is not a problem; only one that exists is checked.
    if (!fs::exists(file, ec)) return;
    std::string text;
    if (!ReadText(file, text)) {
        out.push_back("sounds/sounds.json: cannot be read");
        return;
    }
    (void)ReadSoundTable(text, "sounds/sounds.json", out);
}

// Build settings: the addresses must be web addresses.
void CheckSettings(const fs::path& root, std::vector<std::string>& out) {
    const fs::path file = root / "settings.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    auto j = ReadContentJson(file, "settings.json", out);
    if (!j) return;
    JsonFields f(*j, "settings.json", out);
    if (!j->is_object()) return f.Error("must be a JSON object");
    std::string url;
    if (f.Str("WorldTimeUrl", url) && !(url.starts_with("http://") || url.starts_with("https://")))
        f.Error(fmt::format("\"WorldTimeUrl\" \"{}\" must start with http:// or https://", url));
}

// Every string table is an object of texts.
void CheckStringTables(const fs::path& root, std::vector<std::string>& out) {
    const fs::path dir = root / "strings";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    // Unlike the animations, tables may lie in subfolders.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string where = Relative(file, root);
        auto j = ReadContentJson(file, where, out);
        if (!j) continue;
        if (!j->is_object()) {
            out.push_back(where + ": must be a JSON object of texts");
            continue;
        }
        // Nested objects and numbers are reported too, as only plain strings pass.
        for (auto it = j->begin(); it != j->end(); ++it)
            if (!it->is_string())
                out.push_back(fmt::format("{}: entry \"{}\" must be a text", where, it.key()));
    }
}

}  // namespace

void CheckAtlasIndex(const fs::path& file, std::string_view where, std::vector<std::string>& out) {
    auto j = ReadContentJson(file, where, out);
    if (!j) return;
    JsonFields f(*j, std::string(where), out);
    if (!j->is_object()) return f.Error("must be a JSON object");
    // Stays 0 when the page list is missing or unusable, and then every page number read from a
    // sprite is reported as well.
    std::size_t pages = 0;
    if (const ordered_json* meta = f.Object("meta", true)) {
        JsonFields mf(*meta, fmt::format("{}: meta", where), out);
        std::size_t n = 0;
        if (const ordered_json* list = mf.List("pages", 256, n, true)) {
            for (std::size_t i = 0; i < n; ++i) {
                const auto& p = (*list)[i];
                if (!p.is_string() || !PathStaysInside(p.get<std::string>()))
                    mf.Error(fmt::format("pages[{}] must name a file inside the atlas folder", i));
            }
            pages = n;
        }
    }
    if (const ordered_json* sprites = f.Object("sprites", true)) {
        for (auto it = sprites->begin(); it != sprites->end(); ++it) {
            JsonFields sf(*it, fmt::format("{}: sprites \"{}\"", where, it.key()), out);
            if (!it->is_object()) {
                sf.Error("must be an object");
                continue;
            }
            std::int32_t page = 0, v = 0;
            // The page is compared only if it was read successfully, so a bad value does not bring
            // a second message. With 2 pages, 0 and 1 pass and 2 is reported.
            if (sf.Int("page", page, 0, 255, true) && static_cast<std::size_t>(page) >= pages)
                sf.Error(fmt::format("\"page\" {} is not one of the {} pages", page, pages));
            // v is a throwaway target; only the range check matters. A position may be 0, but a
            // width or height must be at least 1.
            for (const char* m : {"x", "y"}) sf.Int(m, v, 0, 16384, true);
            for (const char* m : {"w", "h"}) sf.Int(m, v, 1, 16384, true);
        }
    }
}

std::vector<std::string> CollectContentProblems() {
    std::vector<std::string> out;
    fs::path root = Paths::ContentDir();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        out.push_back(root.string() + ": content folder not found");
        return out;
    }
    // Every JSON file parses, whatever reads it (build tools included).
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    // The parsed value is dropped, since this pass wants only the messages.
    for (const auto& file : files) (void)ReadContentJson(file, Relative(file, root), out);
    // Parse errors of the files below are already listed; keep each reported once.
    const std::size_t syntaxEnd = out.size();
    // Kept apart so that the filter below can compare with the syntax messages alone. If 2 of 5
    // deep messages repeat the 2 syntax ones, 5 lines remain. It works only while both passes word
    // the file's path identically.
    std::vector<std::string> deep;
    CheckAnimations(root, deep);
    CheckSoundTable(root, deep);
    CheckSettings(root, deep);
    CheckStringTables(root, deep);
    const fs::path atlas = Paths::BuildContentDir() / "atlas" / "atlas.json";
    if (fs::exists(atlas, ec)) CheckAtlasIndex(atlas, "atlas/atlas.json (built)", deep);
    // The range is worked out anew for each message because push_back may move the vector's
    // storage and invalidate older iterators.
    for (auto& p : deep)
        if (std::find(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(syntaxEnd), p) ==
            out.begin() + static_cast<std::ptrdiff_t>(syntaxEnd))
            out.push_back(std::move(p));
    for (auto& p : CheckCatalogues(root)) out.push_back(std::move(p));
    // Parsing with exceptions off gives a discarded value for broken JSON instead of throwing; the
    // syntax pass has already reported such a file.
    if (std::ifstream f(root / "settings.json"); f)
        for (auto& p : WorldClock::CheckSettings(nlohmann::json::parse(f, nullptr, false)))
            out.push_back(std::move(p));
    return out;
}

}  // namespace qm::game
