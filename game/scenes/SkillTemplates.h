#pragma once
// The battle's skills: one effect object per skill of the catalogue, the blade fan and
// the four skill buttons.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace qm {
class Scene;
}

namespace qm::game {

/// Puts the mage under its place (the PlayerMarker the enemies aim at, where the decoy stands), adds
/// every skill effect object, the blade fan and the skill buttons on `hud`.
void BuildBattleSkills(Scene& s, GameObject* mage, GameObject* hud);

}  // namespace qm::game
