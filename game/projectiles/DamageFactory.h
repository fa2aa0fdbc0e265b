#pragma once
// Each fighter's (and each loose body part's) own set of damage reactions, made on
// the first hit of each type.
#include <map>
#include <memory>

#include "game/projectiles/DamageReactions.h"

namespace qm {

class DamageFactory {
public:
    DamageFactory() = default;
    // A copy starts empty: reactions hold state about the one fighter they serve.
    DamageFactory(const DamageFactory&) {}
    DamageFactory& operator=(const DamageFactory&) { return *this; }

    /// The reaction for the projectile's DmgType, created and kept on first use; null for
    /// a value outside the damage types.
    IDamageReaction* GetReaction(const Projectile& projectile);
    IDamageReaction* GetReaction(DamageType type);
    /// The reaction of that type if it was made already.
    IDamageReaction* Existing(DamageType type) const;

private:
    std::map<DamageType, std::unique_ptr<IDamageReaction>> reactions_;
};

}  // namespace qm
