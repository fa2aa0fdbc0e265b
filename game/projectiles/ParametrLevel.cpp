/*
 * Keeps one charging flag for all instances and sets it by method name.
 */
#include "game/projectiles/ParametrLevel.h"

namespace qm {

bool ParametrLevel::charging = true;

bool ParametrLevel::CallMethod(std::string_view name, std::string_view arg) {
    if (name == "LoadLevelCharging") {
        // Any other text, "True" included, switches charging off.
        LoadLevelCharging(arg == "true" || arg == "1");
        return true;
    }
    return Component::CallMethod(name, arg);
}

}  // namespace qm
