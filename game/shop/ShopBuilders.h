#pragma once
// Builders of the shop's pieces that several scenes share: the money labels, the battle's
// ball and staff selectors, and the hooks that tie the shop to localisation and video.
#include "engine/core/Math.h"

namespace qm {

class GameObject;

/// Points the shop's text look-ups (buff descriptions) at the localisation system and the
/// coin offer at the rewarded-video facade. Safe to call more than once.
void InstallShopHooks();
/// The player's coins: a coin picture and a PlayerMoneyIcon label, placed at `anchor` + `pos`
/// (its right edge there).
GameObject* AddMoneyIcon(GameObject* parent, Vec2 anchor, Vec2 pos);
/// The battle's coin counter (MoneyCounter), placed the same way.
GameObject* AddBattleMoneyCounter(GameObject* parent, Vec2 anchor, Vec2 pos);
/// The battle's ball selector (EquipSlotsGame, three icons) and staff slots, at the bottom
/// left of a HUD canvas.
void AddBattleSelectors(GameObject* hud);

}  // namespace qm
