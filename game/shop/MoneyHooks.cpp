/*
 * Defines the coin hooks, empty until the statistics side sets them.
 */
#include "game/shop/MoneyHooks.h"

namespace qm::BattleCoins {
std::function<int()> CreditedFn;
std::function<int(std::function<void()>)> SubscribeFn;
std::function<void(int)> UnsubscribeFn;
}  // namespace qm::BattleCoins
