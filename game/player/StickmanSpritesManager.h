#pragma once
// Indexes the stick-figure sprites (the frozen variants included) by name, so the ice
// look can swap a body part's sprite for its named twin.
#include <map>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "game/core/Manager.h"

namespace qm {

class StickmanSpritesManager : public Manager {
public:
    QM_COMPONENT(StickmanSpritesManager)
    /// Names of the stick-figure sprites in the sprite library; the scene fills it.
    std::vector<std::string> Atlas;
    /// The atlas's sprites by name, "(Clone)" taken out of every name.
    static std::map<std::string, Sprite, std::less<>> SpritesDictionary;

    /// Rebuilds SpritesDictionary from Atlas.
    void Init() override;
    /// The sprite of that name, or null when the dictionary lacks it.
    static const Sprite* Find(std::string_view name);
    static void ResetStatics() { SpritesDictionary.clear(); }
    /// The stick-figure sprite names ("figures/...") of an atlas index file; empty when it
    /// cannot be read.
    static std::vector<std::string> FigureSpriteNames(const std::string& atlasIndexPath);
};

}  // namespace qm
