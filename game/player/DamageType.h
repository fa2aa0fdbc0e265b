#pragma once
// Damage kinds carried by every projectile. The numbers are stored in the catalogues
// and in resistances, so they never change.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

enum class DamageType : int32_t {
    PHYSICAL = 0,
    EXPLOSIVE = 1,
    ICE = 2,
    FIRE = 3,
    POISON = 4,
    ELECTRICITY = 5,
    CRITICAL = 6,
    BLACKHOLE = 7,
    LIFEDRAIN = 8,
};

inline constexpr int kDamageTypeCount = 9;

/// Upper-case name of a damage kind ("FIRE"); "?" for a value outside the enumeration.
std::string_view DamageTypeName(DamageType t);
/// The kind of that name or number text ("FIRE", "3"), or nothing.
std::optional<DamageType> DamageTypeFromName(std::string_view name);

}  // namespace qm
