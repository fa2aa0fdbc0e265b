/*
 * Holds the buff classes as constant rows, each pointing at a small field table, and finds a class
 * or field by exact name. A field row gives name, whole-number flag, default, lowest and highest
 * value. Lookups hand out pointers into these constants, so results stay valid for the whole run
 * and must not be freed.
 */
#include "game/player/BuffTable.h"

#include <array>

namespace qm {

namespace {
// Percentages stop at 100 (a reduction past that means nothing), damage increases may go
// higher; counts are whole numbers of at least one so a row always does something.
constexpr BuffFieldSpec kReduce[] = {{"ReducePercent", false, 0, 0, 100}};
constexpr BuffFieldSpec kBalls[] = {{"BallsCount", true, 1, 1, 12}};
constexpr BuffFieldSpec kIncrease[] = {{"IncreasePercent", false, 0, 0, 1000}};
constexpr BuffFieldSpec kPoints[] = {{"NumOfPoints", true, 0, 1, 100}};
constexpr BuffFieldSpec kBlades[] = {{"NumOfBlades", true, 1, 1, 36}};
constexpr BuffFieldSpec kHealth[] = {{"AdditionalHealth", false, 0, 0, 10000}};
constexpr BuffFieldSpec kRestore[] = {{"RestoreCount", true, 1, 1, 1000}};
// The one table with two fields; buffs 9 and 14 share it.
constexpr BuffFieldSpec kSteal[] = {{"ChancePercent", false, 0, 0, 100}, {"ValueAmount", false, 0, 0, 10000}};
constexpr BuffFieldSpec kMana[] = {{"AdditionalMana", false, 0, 0, 10000}};

// Ids run from 1 without gaps: the catalogue check treats an id above the number of rows as naming
// no class, so a new row takes the next number.
constexpr std::array<BuffClassSpec, 15> kClasses = {{
    {"BallChargeTimeReduceBuff", 1, kReduce},
    {"BallCountIncreaseBuff", 2, kBalls},
    {"BallDamageIncreaseBuff", 3, kIncrease},
    {"ExtendSightBuff", 4, kPoints},
    {"FanShieldBladesBuff", 5, kBlades},
    {"HealthIncreaseBuff", 6, kHealth},
    {"HealthRestorePerTimeBuff", 7, kRestore},
    {"HealthRestoreTimeReduceBuff", 8, kReduce},
    {"HealthStealChanceAndValueBuff", 9, kSteal},
    {"IncomeDamageReduceBuff", 10, kReduce},
    {"ManaIncreaseBuff", 11, kMana},
    {"ManaRestorePerTimeBuff", 12, kRestore},
    {"ManaRestoreTimeReduceBuff", 13, kReduce},
    {"ManaStealChanceAndValueBuff", 14, kSteal},
    {"SkillCooldownReduceBuff", 15, kReduce},
}};
}  // namespace

const BuffFieldSpec* BuffClassSpec::Field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

std::span<const BuffClassSpec> BuffClasses() { return kClasses; }

const BuffClassSpec* FindBuffClass(std::string_view className) {
    for (auto& c : kClasses)
        if (c.className == className) return &c;
    return nullptr;
}

}  // namespace qm
