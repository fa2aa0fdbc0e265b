// The order in which a fighter takes a hit: a shield on the flight line, then a helmet
// on it, then the headshot rule, immunity, and the reaction of the damage type.
#include "tests/game/combat/CombatFixture.h"

namespace qm::test {
namespace {

// Names whose object Hit is expected to return; Nothing stands for a null result.
enum class Taker { Shield, Helmet, Head, Body, Nothing };

// The defaults describe a plain shot of 30 physical damage at the body of a living, undefended
// enemy, so a case states only what differs. Designated initialisers must follow the order of
// these fields, so a new field's place matters to the table below.
struct HitCase {
    // Becomes the last part of the test's name, so it has to be unique within the table and made
    // of letters, digits and underscores.
    const char* name;
    bool atHead = false;
    DamageType type = DamageType::PHYSICAL;
    bool shield = false;
    bool helmet = false;
    const char* helmetTag = "Enemy";
    bool helmetNearer = false;  // the helmet lies between the shield and the body
    bool immune = false;
    float resistance = 0;  // to the shot's type
    bool dead = false;
    Taker taker = Taker::Body;
    // Zero unless a case says otherwise, so a case that leaves it out asserts that no damage was
    // booked.
    float damaged = 0;      // the fighter's Damaged afterwards
    float shotDamage = 30;  // the projectile's Damage afterwards
    int shieldHits = 0, helmetHits = 0;
};

// CombatTest already derives from ::testing::Test, so the parameter is mixed in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class HitOrder : public CombatTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitOrder, FlightLineHeadshotImmunityReaction) {
    const HitCase& c = GetParam();
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    enemy->TotalImmunity = c.immune;
    if (c.resistance != 0) enemy->Resistances.push_back({c.type, c.resistance});
    // Sets the flag without calling Die, so the figure keeps its parts and pose and only the check
    // for a dead fighter is exercised.
    enemy->isDead = c.dead;

    // Defences stand on the line the shot came along (it flies towards +x).
    auto defence = [&](const char* name, float x, DefenceKind kind, const char* tag) {
        GameObject* d = engine.CreateObject(name);
        d->tag = tag;
        d->transform().localPosition = {x, 1.5f, 0};
        // 6 high and centred at y 1.5, the box spans -1.5 to 4.5 and so crosses the flight line of
        // body shots (y 1) and head shots (y 2.5) alike.
        d->AddComponent<BoxCollider2D>()->SetSize({0.3f, 6});
        auto* fd = d->AddComponent<FakeDefence>();
        fd->kind = kind;
        return fd;
    };
    // The enemy is at x = 5, so the defence at 3 is nearer to it than the one at 2. helmetNearer
    // swaps the two places, which shows that distance decides and not the kind of defence.
    FakeDefence* shield =
        c.shield ? defence("Shield", c.helmetNearer ? 2 : 3, DefenceKind::Shield, "Enemy") : nullptr;
    FakeDefence* helmet =
        c.helmet ? defence("Helmet", c.helmetNearer ? 3 : 2, DefenceKind::Helmet, c.helmetTag) : nullptr;

    float y = c.atHead ? 2.5f : 1.0f;
    // At x 4.4 the shot has already passed both defences, so they can be found only by looking
    // back along its velocity.
    Projectile* shot = Shot({4.4f, y}, {10, 0}, 30, c.type);
    engine.RunFrames(1);

    GameObject* bodyPart = enemy->transform().Find("Body")->gameObject();
    GameObject* headPart = enemy->transform().Find("Head")->gameObject();
    // The part struck is passed in directly; who really takes the hit is read from the returned
    // object.
    GameObject* taken = enemy->Hit(c.atHead ? headPart : bodyPart, *shot);

    GameObject* expected = nullptr;
    switch (c.taker) {
        case Taker::Shield:
            expected = shield->gameObject();
            break;
        case Taker::Helmet:
            expected = helmet->gameObject();
            break;
        case Taker::Head:
            expected = headPart;
            break;
        case Taker::Body:
            expected = bodyPart;
            break;
        case Taker::Nothing:
            break;
    }
    EXPECT_EQ(taken, expected);
    EXPECT_FLOAT_EQ(enemy->Damaged, c.damaged);
    // Looks at the projectile as well as the fighter, because a headshot writes the doubled value
    // back into the shot: 30 becomes 60.
    EXPECT_FLOAT_EQ(shot->Damage, c.shotDamage);
    if (shield) {
        EXPECT_EQ(shield->hits, c.shieldHits);
    }
    if (helmet) {
        EXPECT_EQ(helmet->hits, c.helmetHits);
    }
}

// Some rows pin the order of the rules. An immune headshot books nothing yet leaves the shot at
// 60, so doubling comes before immunity. Half resistance gives 30 * (1 - 0.5) = 15. Electricity
// past a helmet, an immune body and full resistance still return the part struck, with Damaged at
// 0. A black hole at the head is not doubled and books no damage.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitOrder,
    ::testing::Values(
        HitCase{.name = "body", .damaged = 30},
        HitCase{.name = "headshot_doubles",
                .atHead = true,
                .taker = Taker::Head,
                .damaged = 60,
                .shotDamage = 60},
        HitCase{.name = "shield_takes_it", .shield = true, .taker = Taker::Shield, .shieldHits = 1},
        HitCase{.name = "shield_before_head",
                .atHead = true,
                .shield = true,
                .taker = Taker::Shield,
                .shieldHits = 1},
        HitCase{.name = "helmet_takes_it", .helmet = true, .taker = Taker::Helmet, .helmetHits = 1},
        HitCase{.name = "nearest_defence_first_shield",
                .shield = true,
                .helmet = true,
                .taker = Taker::Shield,
                .shieldHits = 1},
        HitCase{.name = "nearest_defence_first_helmet",
                .shield = true,
                .helmet = true,
                .helmetNearer = true,
                .taker = Taker::Helmet,
                .helmetHits = 1},
        HitCase{.name = "own_side_helmet_passes", .helmet = true, .helmetTag = "Player", .damaged = 30},
        HitCase{.name = "electricity_passes_helmet", .type = DamageType::ELECTRICITY, .helmet = true},
        HitCase{.name = "electricity_stopped_by_shield",
                .type = DamageType::ELECTRICITY,
                .shield = true,
                .taker = Taker::Shield,
                .shieldHits = 1},
        HitCase{.name = "blackhole_ignores_all",
                .atHead = true,
                .type = DamageType::BLACKHOLE,
                .shield = true,
                .helmet = true,
                .taker = Taker::Head},
        HitCase{.name = "immune_headshot_still_doubles",
                .atHead = true,
                .immune = true,
                .taker = Taker::Head,
                .shotDamage = 60},
        HitCase{.name = "immune_body", .immune = true},
        HitCase{.name = "half_resistance", .resistance = 0.5f, .damaged = 15},
        HitCase{.name = "full_resistance", .resistance = 1},
        HitCase{.name = "dead_takes_nothing",
                .atHead = true,
                .shield = true,
                .dead = true,
                .taker = Taker::Nothing}),
    [](const ::testing::TestParamInfo<HitCase>& i) { return std::string(i.param.name); });

// The table above expects electricity to book no damage; what it does instead shows in isShocked.
// The shot here meets an undefended body.
TEST_F(CombatTest, ElectricityPastHelmetShocksTheFighter) {
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    Projectile* shot = Shot({4.4f, 1}, {10, 0}, 30, DamageType::ELECTRICITY);
    engine.RunFrames(1);
    enemy->Hit(enemy->transform().Find("Body")->gameObject(), *shot);
    EXPECT_TRUE(enemy->isShocked);
}

TEST_F(CombatTest, BlackHoleKillsThroughDefences) {
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    // Far above the shot's 30 damage, so the death can only come from the black hole itself and
    // not from damage adding up.
    enemy->Health = 1000;
    GameObject* d = engine.CreateObject("Shield");
    d->transform().localPosition = {3, 1.5f, 0};
    d->AddComponent<BoxCollider2D>()->SetSize({0.3f, 6});
    auto* shield = d->AddComponent<FakeDefence>();
    Projectile* shot = Shot({4.4f, 1}, {10, 0}, 30, DamageType::BLACKHOLE);
    engine.RunFrames(1);
    enemy->Hit(enemy->transform().Find("Body")->gameObject(), *shot);
    EXPECT_EQ(shield->hits, 0);
    EXPECT_TRUE(enemy->isDead);
}

TEST_F(CombatTest, StandingStillShotHasNoFlightLine) {
    // Without a recorded velocity there is no line to look along; the body takes the hit.
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    GameObject* d = engine.CreateObject("Shield");
    d->transform().localPosition = {4.4f, 1, 0};
    // The box spans x 2.9 to 5.9 and y -0.5 to 2.5, right over the shot and the body's centre.
    // Only the zero velocity keeps it from being considered, since there is no direction to search
    // in.
    d->AddComponent<BoxCollider2D>()->SetSize({3, 3});
    d->AddComponent<FakeDefence>();
    Projectile* shot = Shot({4.4f, 1}, {0, 0}, 30, DamageType::PHYSICAL);
    engine.RunFrames(1);
    GameObject* body = enemy->transform().Find("Body")->gameObject();
    EXPECT_EQ(enemy->Hit(body, *shot), body);
    EXPECT_FLOAT_EQ(enemy->Damaged, 30);
}

TEST_F(CombatTest, PhysicalHitsKillOnTheSeventhWithHalfResistance) {
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    enemy->Resistances.push_back({DamageType::PHYSICAL, 0.5f});
    engine.RunFrames(1);
    GameObject* body = enemy->transform().Find("Body")->gameObject();
    // Each hit uses a fresh shot, as Hit may change the projectile's Damage. With half resistance
    // every one books 15, so six make 90.
    for (int i = 0; i < 6; ++i) enemy->Hit(body, *Shot({4.4f, 1}, {10, 0}, 30, DamageType::PHYSICAL));
    EXPECT_FLOAT_EQ(enemy->Damaged, 90);
    EXPECT_FALSE(enemy->isDead);
    enemy->Hit(body, *Shot({4.4f, 1}, {10, 0}, 30, DamageType::PHYSICAL));
    // The seventh hit brings 7 * 15 = 105. Health is left at its default here, so the test relies
    // on that default lying above 90 and no higher than 105; changing it moves the deadly hit.
    EXPECT_FLOAT_EQ(enemy->Damaged, 105);
    EXPECT_TRUE(enemy->isDead);
    // A further hit on the dead enemy returns null, which tells the caller that nobody took the
    // shot.
    EXPECT_EQ(enemy->Hit(body, *Shot({4.4f, 1}, {10, 0}, 30, DamageType::PHYSICAL)), nullptr);
}

}  // namespace
}  // namespace qm::test
