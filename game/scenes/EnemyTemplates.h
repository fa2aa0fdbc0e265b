#pragma once
// The enemy templates the spawners copy, the arrows, spears and golem stones they
// throw, and the battle's spawner and tutorial built from the spawn data of
// content/spawn/.
#include <string>
#include <string_view>

namespace qm {
class EnemySpawner;
class GameObject;
class Scene;
}  // namespace qm

namespace qm::game {

/// Builds every enemy template and the arrow, spear and stone templates, and points the
/// authored arrow and spear rows at theirs. Once per engine (BuildBattleTemplates calls it).
void BuildEnemyTemplates();
/// An enemy template by name ("archer", "ork_1", "swordsman", "golem", "enemy_mage_teleport"...),
/// or null.
GameObject* EnemyTemplate(std::string_view name);

/// The spawner of a battle scene, with its entries, from content/spawn/<data>.json. Null (logged)
/// when the data cannot be read.
EnemySpawner* BuildEnemySpawner(Scene& s, std::string_view data = "battle");

/// Summary members (with a leading comma): spawns by kind and the mage's deaths by what struck it last.
std::string EnemySummaryJson();

/// Whether this player still has the tutorial ahead (no lifetime kill and no finished tutorial).
bool TutorialDue();
/// The practice dummy, its hit label and the aiming hint on `hud`; holds `spawner` back until the
/// tutorial is complete, and remembers that it is.
void BuildTutorial(Scene& s, GameObject* hud, EnemySpawner* spawner);

}  // namespace qm::game
