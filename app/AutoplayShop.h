#pragma once
// The built-in player's shopping between battles: on every visit of the main menu it buys
// the most expensive good or skill upgrade it can afford through the shop's own cards,
// equips it, and goes back to play.
#include <string>
#include <vector>

namespace qm::app {

struct AutoplayShopStats {
    int coinsSpent = 0;
    /// "kind:id" of every purchase and upgrade, in order.
    std::vector<std::string> bought;
};

AutoplayShopStats& AutoplayShopRecord();
/// Shops once per visit of the menu. True when it did something this call (the menu then
/// waits a moment before playing).
bool AutoplayShopStep();
/// Members for the headless JSON summary ("coins_spent", "bought"), without braces.
std::string AutoplayShopJson();

}  // namespace qm::app
