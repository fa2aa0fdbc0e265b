/*
 * Turns a buff's description number into localised text; number 0 or a missing key gives the empty
 * text.
 */
#include "game/player/buffs/Buff.h"

#include "game/player/buffs/BuffsManager.h"

namespace qm {

std::string Buff::BuffDescription() {
    int id = DescriptionID();
    if (id == 0) return {};
    std::string key = BuffsManager::GetBuffDescription(id);
    if (key.empty()) return {};
    return BuffsManager::LocalizedShopString(key, DescriptionArguments());
}

}  // namespace qm
