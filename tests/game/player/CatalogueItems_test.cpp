/*
 * Checks the small rules built into the catalogue rows: a skill level pulled into range, damage
 * kinds turned into names and back, and armour pieces that may be absent.
 */
#include "game/player/CatalogueItems.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

SkillInfo ThreeLevels() {
    SkillInfo s;
    s.ID = "fsab";
    for (int i = 0; i < 3; ++i) {
        SkillLevel l;
        l.ID = "fsab_" + std::to_string(i + 1);
        l.HealthOrDuration = 4.0f + 2 * i;
        s.Levels.push_back(l);
    }
    return s;
}

// With three levels the valid range is 0 to 2, so 5 and 3 become 2 and -1 becomes 0. Comparing
// addresses shows that the result is the row in Levels, not a copy.
TEST(SkillInfo, GetParamsClampsTheLevelAndWritesItBack) {
    struct Case {
        int32_t level;
        int32_t clamped;
    };
    for (Case c : {Case{5, 2}, Case{-1, 0}, Case{1, 1}, Case{3, 2}, Case{0, 0}}) {
        SkillInfo s = ThreeLevels();
        s.Level = c.level;
        const SkillLevel& p = s.GetParams();
        EXPECT_EQ(s.Level, c.clamped) << "from " << c.level;
        EXPECT_EQ(&p, &s.Levels[static_cast<size_t>(c.clamped)]) << "from " << c.level;
    }
}

// The level stays 2, as there is no range to clamp it to.
TEST(SkillInfo, GetParamsWithoutLevelsGivesAnEmptyLevelInsteadOfCrashing) {
    SkillInfo s;
    s.Level = 2;
    EXPECT_EQ(s.GetParams().CooldownTime, 0);
    EXPECT_EQ(s.Level, 2);
}

TEST(DamageType, NamesAndNumbersRoundTrip) {
    for (int i = 0; i < kDamageTypeCount; ++i) {
        auto t = static_cast<DamageType>(i);
        EXPECT_EQ(DamageTypeFromName(DamageTypeName(t)), t);
        EXPECT_EQ(DamageTypeFromName(std::to_string(i)), t);
    }
    EXPECT_EQ(DamageTypeName(DamageType::BLACKHOLE), "BLACKHOLE");
    // Names must match in case, and a number must be in range with nothing after it.
    EXPECT_FALSE(DamageTypeFromName("9"));
    EXPECT_FALSE(DamageTypeFromName("fire"));
    EXPECT_FALSE(DamageTypeFromName("3x"));
}

// The has flags decide: the legs are returned though they were given no sprites.
TEST(ArmorSet, PieceIsNullForAMissingPieceAndForTheHead) {
    ArmorSet a;
    a.hasBody = a.hasLegs = true;
    a.Body.Sprites = {"items/armor/ranger/body"};
    EXPECT_EQ(a.Piece(ArmorSetType::BODY), &a.Body);
    EXPECT_EQ(a.Piece(ArmorSetType::ARMS), nullptr);
    EXPECT_EQ(a.Piece(ArmorSetType::LEGS), &a.Legs);
    EXPECT_EQ(a.Piece(ArmorSetType::HEAD), nullptr);
}

}  // namespace
}  // namespace qm
