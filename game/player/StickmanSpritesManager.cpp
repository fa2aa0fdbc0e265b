/*
 * Builds a name-to-sprite map from the listed atlas names and answers lookups in it, so Find
 * returns null for everything until Init has run. FigureSpriteNames works apart from the map: it
 * reads an atlas index and remembers the last good result.
 */
#include "game/player/StickmanSpritesManager.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace qm {

std::map<std::string, Sprite, std::less<>> StickmanSpritesManager::SpritesDictionary;

void StickmanSpritesManager::Init() {
    SpritesDictionary.clear();
    if (Atlas.empty()) {
        Log::Error("Stickmans sprites atlas not assigned");
        return;
    }
    for (const std::string& listed : Atlas) {
        std::string name = listed;
        // Repeats until no marker is left, so "Arm(Clone)(Clone)" ends as "Arm"; 7 is the length
        // of "(Clone)".
        for (size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
        if (!Sprites::Has(name)) continue;
        // The first entry wins: "Arm" and "Arm(Clone)" collide here after the renaming.
        if (!SpritesDictionary.emplace(name, Sprites::Get(name)).second)
            Log::Error("StickmanSpritesManager: sprite \"{}\" is listed twice", name);
    }
}

const Sprite* StickmanSpritesManager::Find(std::string_view name) {
    auto it = SpritesDictionary.find(name);
    // The pointer leads into the map, so the next Init or ResetStatics makes it dangle.
    return it == SpritesDictionary.end() ? nullptr : &it->second;
}

std::vector<std::string> StickmanSpritesManager::FigureSpriteNames(const std::string& atlasIndexPath) {
    std::vector<std::string> out;
    std::ifstream in(atlasIndexPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = std::move(ss).str();
    // Every scene asks again for the same index: parse it once per distinct text.
    static std::string lastText;
    static std::vector<std::string> lastNames;
    // An empty text must not match the initially empty cache, or an unreadable file would skip the
    // warning below.
    if (!text.empty() && text == lastText) return lastNames;
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!in || !j.is_object() || !j.contains("sprites") || !j["sprites"].is_object()) {
        Log::Warn("StickmanSpritesManager: no sprite list in {}", atlasIndexPath);
        return out;
    }
    for (auto it = j["sprites"].begin(); it != j["sprites"].end(); ++it)
        if (it.key().rfind("figures/", 0) == 0) out.push_back(it.key());
    lastText = std::move(text);
    lastNames = out;
    return out;
}

}  // namespace qm
