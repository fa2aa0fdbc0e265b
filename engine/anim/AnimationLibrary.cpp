#include "engine/anim/AnimationLibrary.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace qm::Animations {

namespace {
struct Cache {
    std::map<std::string, std::shared_ptr<AnimationClip>, std::less<>> clips;
    std::map<std::string, std::shared_ptr<AnimatorController>, std::less<>> controllers;
};
Cache& TheCache() {
    static Cache c;
    return c;
}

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
    if (auto it = map.find(name); it != map.end()) return it->second;
    std::shared_ptr<T> result;
    std::filesystem::path path = Paths::ContentDir() / "animations" / (std::string(name) + suffix);
    std::string text;
    if (name.empty()) {
        Log::Error("{} with an empty name requested", what);
    } else if (!ReadFile(path, text)) {
        Log::Error("{} '{}' not found ({})", what, name, path.string());
    } else {
        result = parse(text, name);  // parse errors are logged by the parser
        if (result) result->name = std::string(name);
    }
    map.emplace(std::string(name), result);  // missing ones too: logged once
    return result;
}
}  // namespace

std::shared_ptr<const AnimationClip> Clip(std::string_view name) {
    return Load(TheCache().clips, name, ".json", "Animation clip", ParseAnimationClip);
}

std::shared_ptr<const AnimatorController> Controller(std::string_view name) {
    return Load(TheCache().controllers, name, ".controller.json", "Animator controller",
                ParseAnimatorController);
}

void Register(std::shared_ptr<AnimationClip> clip) {
    if (clip) TheCache().clips[clip->name] = std::move(clip);
}
void Register(std::shared_ptr<AnimatorController> c) {
    if (c) TheCache().controllers[c->name] = std::move(c);
}

bool RegisterClipJson(std::string_view name, std::string_view json) {
    auto c = ParseAnimationClip(json, name);
    if (!c) return false;
    c->name = std::string(name);
    Register(std::move(c));
    return true;
}

bool RegisterControllerJson(std::string_view name, std::string_view json) {
    auto c = ParseAnimatorController(json, name);
    if (!c) return false;
    c->name = std::string(name);
    Register(std::move(c));
    return true;
}

void ClearCache() {
    TheCache().clips.clear();
    TheCache().controllers.clear();
}

}  // namespace qm::Animations
