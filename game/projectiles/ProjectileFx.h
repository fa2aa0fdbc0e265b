#pragma once
// The few presentation services projectiles and reactions need: sounds by name,
// effect copies (pooled when the effect pool knows the template) and sprite
// shattering into debris. Each goes through a replaceable function so the sound
// manager, the effect pool and a sprite slicer can take over without touching
// the callers.
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace qm {

class GameObject;

namespace ProjectileFx {

/// Seconds a one-shot hit burst made outside the effect pool stays before it is removed.
inline constexpr float kHitEffectLife = 3;

/// Plays a sound of the sound table once (pitch 1); empty names play nothing.
void PlaySound(std::string_view name);
/// Receives every sound played through PlaySound. Unset: nothing is heard.
extern std::function<void(std::string_view name)> soundPlayer;

/// A live copy of an effect template at a world position, unrotated.
GameObject* SpawnEffect(const GameObject* effectTemplate, Vec3 position);
/// Replaces the plain copy made by SpawnEffect (the effect pool installs itself here).
extern std::function<GameObject*(const GameObject& effectTemplate, Vec3 position)> effectSpawner;

struct ShatterOptions {
    int cuts = 3;              // straight cuts across the sprite; up to 2^cuts pieces
    float explosionForce = 2;  // impulse pushing each piece away from the centre
    float pieceScale = 1;      // scale applied to every piece
    float fadeDelay = 1;       // seconds fully visible
    float fadeTime = 1;        // seconds fading out before removal
};

/// Cuts the sprite shown on `spriteObject` into separate physics pieces on the debris
/// layer that fade and disappear, and destroys `spriteObject`. Returns the pieces
/// (none when the object shows no sprite, which is then left alone).
std::vector<GameObject*> ShatterSprite(GameObject& spriteObject, const ShatterOptions& options = {});
/// Replaces the built-in cutter (a sprite slicer installs itself here).
extern std::function<std::vector<GameObject*>(GameObject&, const ShatterOptions&)> shatterer;

}  // namespace ProjectileFx
}  // namespace qm
