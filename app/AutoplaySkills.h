#pragma once
// The built-in player's use of skills: it taps a ready skill button (with a second
// finger, through the real input path) when the moment calls for that kind of skill:
// enemies on the field, a shot coming at the mage, health running low. With no skill
// equipped it first equips four from the menu, as the shop would.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace qm::app {

class AutoplaySkills : public Component {
public:
    QM_COMPONENT(AutoplaySkills)
    /// Equipped when the player has no skill yet.
    std::vector<std::string> loadout{"hsrf", "hitall", "heal", "meteor"};
    /// Seconds between two looks at the battle.
    float lookEvery = 0.25f;

    void Update() override;

    /// Whether the battle as it stands calls for the skill of this identifier.
    static bool Wanted(const std::string& id);

private:
    void Equip();
    void Battle();
    double nextLook_ = 0;
    bool equipped_ = false;
};

}  // namespace qm::app
