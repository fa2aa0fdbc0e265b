#pragma once
// Builders of the game's scenes and the pieces several scenes share.
#include <string>

#include "engine/core/Math.h"

namespace qm {
class Engine;
class Scene;
class GameObject;
class Transform;
}  // namespace qm

namespace qm::game {

void BuildInitScene(Scene& s);
void BuildMainScene(Scene& s);
/// Scenes built in other files (battle, test scene...).
void RegisterMoreScenes(Engine& engine);

/// A main camera with the given clear colour.
GameObject* AddCamera(Scene& s, Color clear, float orthographicSize = 5);
/// A screen-space canvas at this sort order, scaled from the reference resolution.
GameObject* AddCanvas(Scene& s, const std::string& name, int order);
/// A UI text label; `anchor` is its anchor point in the parent (0..1), `pos` the offset in canvas units.
GameObject* AddLabel(GameObject* parent, const std::string& name, const std::string& text, int size,
                     Vec2 anchor, Vec2 pos, Vec2 boxSize, Color color = Color::White());

std::string BattleSummaryJson(Engine& engine);
void HandleBackKey();

}  // namespace qm::game

namespace qm::game {
/// The game's managers under the holder, in dependency order.
void AddGameManagers(GameObject* holder);
/// A battle background sprite filling `width` world units, its ground line at y = 0.
GameObject* AddBackground(Scene& s, const std::string& sprite, float width);
/// The main menu's canvas and buttons.
void BuildMainMenu(Scene& s);
class FigureRig;
/// Puts an ArmorPart on every place of a figure built by the rig builder that can show armour,
/// so the figure wears what the player wears.
void AddArmorParts(const FigureRig& rig);
}  // namespace qm::game
