#pragma once
// The battle mode: whether magic balls have to charge in this battle.
#include "engine/core/Component.h"

namespace qm {

class ParametrLevel : public Component {
public:
    QM_COMPONENT(ParametrLevel)
    /// False: every ball is charged the moment it is created.
    static bool charging;

    /// Sets the battle mode (for controls bound to it).
    void LoadLevelCharging(bool flag) { charging = flag; }
    bool CallMethod(std::string_view name, std::string_view arg) override;
};

}  // namespace qm
