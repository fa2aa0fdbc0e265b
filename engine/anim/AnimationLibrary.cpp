/*
 * Loads clips and controllers by name on first request and keeps them, with the compiled
 * controllers built from them, in one process-wide cache. Compiled asks Controller, which goes
 * through Load to the file and its parser; a later request for the same name stops at the map.
 * Code can also put entries in directly through the Register functions, which discard the compiled
 * results because those may rest on what was replaced.
 */
#include "engine/anim/AnimationLibrary.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace qm::Animations {

namespace {
// A null pointer stored under a name means that loading it has already failed. The transparent
// std::less<> lets a string_view be looked up without building a string.
struct Cache {
    std::map<std::string, std::shared_ptr<AnimationClip>, std::less<>> clips;
    std::map<std::string, std::shared_ptr<AnimatorController>, std::less<>> controllers;
    // Built from the entries above: any change to those drops them all.
    std::map<std::string, std::shared_ptr<const CompiledController>, std::less<>> compiled;
};
// Built on first use, so the cache is ready even for a call made while other static objects are
// still being initialised.
Cache& TheCache() {
    static Cache c;
    return c;
}

// Opens in binary so the text arrives without newline translation. When the file cannot be opened,
// out keeps its old content.
bool ReadFile(const std::filesystem::path& p, std::string& out) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

template <class T, class Parse>
std::shared_ptr<const T> Load(std::map<std::string, std::shared_ptr<T>, std::less<>>& map,
                              std::string_view name, const char* suffix, const char* what, Parse parse) {
    // A hit may be a stored null, which ends the request here without another disk access or log
    // entry.
    if (auto it = map.find(name); it != map.end()) return it->second;
    std::shared_ptr<T> result;
    const std::string file = std::string(name) + suffix;
    std::filesystem::path path = Paths::ContentDir() / "animations" / file;
    std::string text;
    std::error_code ec;
    if (name.empty()) {
        Log::Error("{} with an empty name requested", what);
    } else if (!PathStaysInside(file)) {
        // The name is checked with its suffix before the disk is touched.
        Log::Error("{} '{}' refused: the name leaves the animations folder", what, name);
    } else if (std::filesystem::file_size(path, ec) > kMaxContentFileBytes && !ec) {
        // file_size returns the largest possible value on failure, which would also pass the size
        // comparison; testing ec sends a missing file on to the "not found" branch instead.
        Log::Error("{} '{}' refused: {} is larger than {} bytes", what, name, path.string(),
                   kMaxContentFileBytes);
    } else if (!ReadFile(path, text)) {
        Log::Error("{} '{}' not found ({})", what, name, path.string());
    } else {
        std::vector<std::string> problems;
        result = parse(text, "animations/" + file, problems);
        for (const auto& p : problems) Log::Error("{} {}", what, p);
        // The requested name replaces one given in the file, so an entry's name matches its key.
        if (result) result->name = std::string(name);
    }
    map.emplace(std::string(name), result);  // missing ones too: logged once
    return result;
}
}  // namespace

std::shared_ptr<const AnimationClip> Clip(std::string_view name) {
    return Load(TheCache().clips, name, ".json", "Animation clip",
                [](std::string_view t, std::string_view w, std::vector<std::string>& p) {
                    return ParseAnimationClip(t, w, p);
                });
}

std::shared_ptr<const AnimatorController> Controller(std::string_view name) {
    return Load(TheCache().controllers, name, ".controller.json", "Animator controller",
                [](std::string_view t, std::string_view w, std::vector<std::string>& p) {
                    return ParseAnimatorController(t, w, p);
                });
}

std::shared_ptr<const CompiledController> Compiled(std::string_view name) {
    auto& compiled = TheCache().compiled;
    // Nulls are kept here as well. Load never has to clear this map, since it only adds names and
    // does not replace an entry.
    if (auto it = compiled.find(name); it != compiled.end()) return it->second;
    auto c = CompiledController::Build(Controller(name));
    compiled.emplace(std::string(name), c);
    return c;
}

void Register(std::shared_ptr<AnimationClip> clip) {
    if (!clip) return;
    TheCache().compiled.clear();
    // std::move is only a cast, so the name is still readable as the key before the assignment
    // takes the pointer. Holders of a replaced clip keep it alive through their own shared_ptr.
    TheCache().clips[clip->name] = std::move(clip);
}
void Register(std::shared_ptr<AnimatorController> c) {
    if (!c) return;
    TheCache().compiled.clear();
    TheCache().controllers[c->name] = std::move(c);
}

template <class Parse>
bool RegisterParsed(std::string_view name, std::string_view json, const char* what, Parse parse) {
    std::vector<std::string> problems;
    auto c = parse(json, name, problems);
    for (const auto& p : problems) Log::Error("{} {}", what, p);
    // Text that gives no object leaves an entry already registered under this name in place.
    if (!c) return false;
    // Has to come before Register, which takes the key from the object's name.
    c->name = std::string(name);
    Register(std::move(c));
    return problems.empty();
}

bool RegisterClipJson(std::string_view name, std::string_view json) {
    return RegisterParsed(name, json, "Animation clip",
                          [](std::string_view t, std::string_view w, std::vector<std::string>& p) {
                              return ParseAnimationClip(t, w, p);
                          });
}

bool RegisterControllerJson(std::string_view name, std::string_view json) {
    return RegisterParsed(name, json, "Animator controller",
                          [](std::string_view t, std::string_view w, std::vector<std::string>& p) {
                              return ParseAnimatorController(t, w, p);
                          });
}

// Pointers handed out earlier stay valid; only the cache's own share is released.
void ClearCache() {
    TheCache().clips.clear();
    TheCache().controllers.clear();
    TheCache().compiled.clear();
}

}  // namespace qm::Animations
