#pragma once
// What a projectile can strike. Projectiles look for it on the struck collider's
// object and its parents; fighters, shields, helmets, loose body parts and skill
// dummies implement it.
//
// The hit itself travels on the projectile: its Damage, DmgType, Velocity2D (the
// velocity at contact), position and tag (the shooter's side) are what Hit reads,
// and Hit may change them (a headshot doubles Damage for the rest of the flight).
#include "engine/core/Signal.h"

namespace qm {

class GameObject;
class Projectile;

/// How an object on a projectile's flight line stops hits meant for the body behind it.
enum class DefenceKind {
    None,    ///< not a defence
    Shield,  ///< takes every hit on its line except a black hole's
    Helmet,  ///< takes hits on its line unless electric or fired by its own side
};

class IDamagable {
public:
    virtual ~IDamagable() = default;

    /// `projectile` has struck `target` (a body part of this damageable). Returns the
    /// object that actually took the hit (a shield, a helmet, the part), or null when
    /// nothing did (a dead fighter).
    virtual GameObject* Hit(GameObject* target, Projectile& projectile) = 0;

    /// Shields and helmets say so here; Character::Hit asks every collider on the flight line.
    virtual DefenceKind defenceKind() const { return DefenceKind::None; }
    /// Raised when the defence breaks off (a helmet knocked off); null for anything else.
    virtual Signal<>* defenceBroken() { return nullptr; }
};

}  // namespace qm
