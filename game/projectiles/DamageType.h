#pragma once
// The damage kinds live with the catalogue records (the rows store them by value);
// projectile code includes them from here.
#include "game/player/DamageType.h"
