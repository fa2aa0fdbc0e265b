#pragma once
// The battle's coin count as the statistics side keeps it. The statistics live in a
// library this one builds on only loosely, so they are reached through these hooks,
// set by that side; unset, the battle has earned nothing.
#include <functional>

namespace qm::BattleCoins {

/// Coins that leaving the battle will credit.
extern std::function<int()> CreditedFn;
/// Subscribes to changes of the statistics; returns an id for Unsubscribe (0: none).
extern std::function<int(std::function<void()>)> SubscribeFn;
extern std::function<void(int)> UnsubscribeFn;

inline int Credited() { return CreditedFn ? CreditedFn() : 0; }
inline int Subscribe(std::function<void()> fn) { return SubscribeFn ? SubscribeFn(std::move(fn)) : 0; }
inline void Unsubscribe(int id) {
    if (UnsubscribeFn) UnsubscribeFn(id);
}

}  // namespace qm::BattleCoins
