/*
 * Implements the small lookups on catalogue entries: damage kinds by name or number, values and
 * sprites by key, the current skill level and the pieces of an armour set. Key lists are searched
 * from the front, so the first of two equal keys wins, and a miss gives the fallback, a null or a
 * shared empty object.
 */
#include "game/player/CatalogueItems.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace qm {

namespace {
constexpr std::array<std::string_view, kDamageTypeCount> kDamageNames = {
    "PHYSICAL", "EXPLOSIVE", "ICE", "FIRE", "POISON", "ELECTRICITY", "CRITICAL", "BLACKHOLE", "LIFEDRAIN"};
// Shared empty results, so functions that return a reference have something lasting to refer to.
const std::string kNoText;
const SkillLevel kNoLevel;
}  // namespace

std::string_view DamageTypeName(DamageType t) {
    auto i = static_cast<int>(t);
    return i >= 0 && i < kDamageTypeCount ? kDamageNames[i] : std::string_view("?");
}

std::optional<DamageType> DamageTypeFromName(std::string_view name) {
    // Names are tried first, then digits. "3" gives FIRE, while "3x" fails because the number must
    // use up the whole text.
    for (int i = 0; i < kDamageTypeCount; ++i)
        if (kDamageNames[i] == name) return static_cast<DamageType>(i);
    int v = -1;
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
    if (ec == std::errc() && p == name.data() + name.size() && v >= 0 && v < kDamageTypeCount)
        return static_cast<DamageType>(v);
    return std::nullopt;
}

double BuffSpec::Get(std::string_view field, double fallback) const {
    for (auto& [k, v] : Values)
        if (k == field) return v;
    return fallback;
}

double ProjectileItem::KindValue(std::string_view field, double fallback) const {
    for (auto& [k, v] : KindValues)
        if (k == field) return v;
    return fallback;
}

const std::string& ProjectileItem::SpriteOf(std::string_view role) const {
    for (auto& [k, v] : Sprites)
        if (k == role) return v;
    return kNoText;
}

const SkillLevel& SkillInfo::GetParams() {
    if (Levels.empty()) return kNoLevel;
    // With three levels, a Level of 7 becomes 2 and -1 becomes 0.
    Level = std::clamp<int32_t>(Level, 0, static_cast<int32_t>(Levels.size()) - 1);
    return Levels[static_cast<size_t>(Level)];
}

std::string SkillInfo::EffectValue(std::string_view field, std::string_view fallback) const {
    for (auto& [k, v] : EffectValues)
        if (k == field) return v;
    return std::string(fallback);
}

const ArmorPieceSpec* ArmorSet::Piece(ArmorSetType t) const {
    switch (t) {
        case ArmorSetType::BODY:
            return hasBody ? &Body : nullptr;
        case ArmorSetType::ARMS:
            return hasArms ? &Arms : nullptr;
        case ArmorSetType::LEGS:
            return hasLegs ? &Legs : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace qm
