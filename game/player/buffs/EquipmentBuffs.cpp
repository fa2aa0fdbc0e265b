/*
 * Connects the value fields of the buff classes to the catalogues and to the shop texts. AddBuffs
 * creates a buff and hands each catalogue value to SetValue, which stores it in the member of that
 * name or returns false so that the caller can log it. Later Buff::BuffDescription asks
 * DescriptionArguments for the same members as text, in the order of the placeholders {0}, {1}. A
 * renamed field must therefore keep its catalogue spelling in the string given to Assign.
 */
#include "game/player/buffs/EquipmentBuffs.h"

#include <fmt/format.h>

#include <cmath>
#include <type_traits>

namespace qm {

namespace {
// A catalogue value for the field of that name, rounded for whole-number fields.
template <class T>
bool Assign(std::string_view field, std::string_view name, T& member, double v) {
    // The comparison is exact, case included. A mismatch leaves the member untouched, so SetValue
    // can try one field after another.
    if (field != name) return false;
    // The branch is chosen at compile time from the member's type. Rounding goes to the nearest
    // whole number with halves away from zero, so 2.5 is stored as 3, where a plain cast would cut
    // 2.999 down to 2.
    if constexpr (std::is_integral_v<T>)
        member = static_cast<T>(std::lround(v));
    else
        member = static_cast<T>(v);
    return true;
}
}  // namespace

namespace {
// Values are shown in the plain number format: 10, 12.5 (floats at their own precision).
template <class T>
std::string Num(T v) {
    // Formatting in the member's own type matters: 12.1 stored as a float prints as "12.1", but
    // widened to double it would show the digits of the rounding error.
    return fmt::format("{}", v);
}
}  // namespace

// The text shows this buff's own percentage; BuffsManager::BallChargeTime caps the sum of all
// buffs, not this number.
std::vector<std::string> BallChargeTimeReduceBuff::DescriptionArguments() const {
    return {Num(ReducePercent)};
}
bool BallChargeTimeReduceBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "ReducePercent", ReducePercent, v)) return true;
    return false;
}

std::vector<std::string> BallCountIncreaseBuff::DescriptionArguments() const { return {Num(BallsCount)}; }
bool BallCountIncreaseBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "BallsCount", BallsCount, v)) return true;
    return false;
}

std::vector<std::string> BallDamageIncreaseBuff::DescriptionArguments() const {
    return {Num(IncreasePercent)};
}
// False tells AddBuffs that the class has no such field; the value is then dropped and the member
// keeps what it had.
bool BallDamageIncreaseBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "IncreasePercent", IncreasePercent, v)) return true;
    return false;
}

std::vector<std::string> ExtendSightBuff::DescriptionArguments() const { return {Num(NumOfPoints)}; }
bool ExtendSightBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "NumOfPoints", NumOfPoints, v)) return true;
    return false;
}

std::vector<std::string> FanShieldBladesBuff::DescriptionArguments() const {
    // The second argument is a plural ending for the text: 1 blade gives "1" and "", 3 blades give
    // "3" and "s".
    return {Num(NumOfBlades), NumOfBlades >= 2 ? "s" : ""};
}
bool FanShieldBladesBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "NumOfBlades", NumOfBlades, v)) return true;
    return false;
}

std::vector<std::string> HealthIncreaseBuff::DescriptionArguments() const { return {Num(AdditionalHealth)}; }
bool HealthIncreaseBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "AdditionalHealth", AdditionalHealth, v)) return true;
    return false;
}

std::vector<std::string> HealthRestorePerTimeBuff::DescriptionArguments() const {
    return {Num(RestoreCount)};
}
bool HealthRestorePerTimeBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "RestoreCount", RestoreCount, v)) return true;
    return false;
}

std::vector<std::string> HealthRestoreTimeReduceBuff::DescriptionArguments() const {
    // The number is shown before any cap, since RegenerationCap limits only the sum over all worn
    // buffs.
    return {Num(ReducePercent)};
}
bool HealthRestoreTimeReduceBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "ReducePercent", ReducePercent, v)) return true;
    return false;
}

std::vector<std::string> HealthStealChanceAndValueBuff::DescriptionArguments() const {
    // The order is fixed by the text: chance is {0} and amount is {1}. Swapping them would swap
    // the numbers the player reads.
    return {Num(ChancePercent), Num(ValueAmount)};
}
bool HealthStealChanceAndValueBuff::SetValue(std::string_view field, double v) {
    // Each call sets one field, so a catalogue row needs two values to fill both; a field it
    // leaves out keeps its default.
    if (Assign(field, "ChancePercent", ChancePercent, v)) return true;
    if (Assign(field, "ValueAmount", ValueAmount, v)) return true;
    return false;
}

// Stays in percent here; SetBuffs divides the total by 100 for DamageReduceCoef.
std::vector<std::string> IncomeDamageReduceBuff::DescriptionArguments() const { return {Num(ReducePercent)}; }
bool IncomeDamageReduceBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "ReducePercent", ReducePercent, v)) return true;
    return false;
}

std::vector<std::string> ManaIncreaseBuff::DescriptionArguments() const { return {Num(AdditionalMana)}; }
bool ManaIncreaseBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "AdditionalMana", AdditionalMana, v)) return true;
    return false;
}

std::vector<std::string> ManaRestorePerTimeBuff::DescriptionArguments() const { return {Num(RestoreCount)}; }
bool ManaRestorePerTimeBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "RestoreCount", RestoreCount, v)) return true;
    return false;
}

std::vector<std::string> ManaRestoreTimeReduceBuff::DescriptionArguments() const {
    return {Num(ReducePercent)};
}
bool ManaRestoreTimeReduceBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "ReducePercent", ReducePercent, v)) return true;
    return false;
}

std::vector<std::string> ManaStealChanceAndValueBuff::DescriptionArguments() const {
    // Same order as for the health steal: chance first, then amount.
    return {Num(ChancePercent), Num(ValueAmount)};
}
bool ManaStealChanceAndValueBuff::SetValue(std::string_view field, double v) {
    if (Assign(field, "ChancePercent", ChancePercent, v)) return true;
    if (Assign(field, "ValueAmount", ValueAmount, v)) return true;
    return false;
}

std::vector<std::string> SkillCooldownReduceBuff::DescriptionArguments() const {
    return {Num(ReducePercent)};
}
bool SkillCooldownReduceBuff::SetValue(std::string_view field, double v) {
    // Several classes share the name "ReducePercent"; the value reaches only the buff object that
    // SetValue is called on.
    if (Assign(field, "ReducePercent", ReducePercent, v)) return true;
    return false;
}

}  // namespace qm
