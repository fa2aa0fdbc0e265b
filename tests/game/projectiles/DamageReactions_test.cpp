// The nine damage reactions: their numbers and their per-fighter state machines.
#include "BattleFixture.h"
#include "engine/anim/Animator.h"
#include "game/combat/PlayerMageController.h"

namespace qm::test {
namespace {

// Names the suite and is the common base of the parameterised suites below.
class DamageReactionTest : public BattleFixture {};

TEST_F(DamageReactionTest, FactoryKeepsOneReactionPerTypeAndFighter) {
    Figure a = MakeFigure({0, 0});
    Figure b = MakeFigure({3, 0});
    Projectile* fire = MakeShot(DamageType::FIRE, 10);
    IDamageReaction* first = a.character->eDamageFactory().GetReaction(*fire);
    ASSERT_NE(first, nullptr);
    // The same instance must come back on every request, because a reaction carries state between
    // hits, such as the burn rate or the ice block. Sharing it between two fighters would mix
    // their states.
    EXPECT_EQ(a.character->eDamageFactory().GetReaction(*fire), first);
    EXPECT_NE(b.character->eDamageFactory().GetReaction(*fire), first);
    EXPECT_NE(dynamic_cast<DamageReactionFire*>(first), nullptr);

    // Every value of the table has its own reaction class.
    DamageFactory f;
    EXPECT_NE(dynamic_cast<DamageReactionPhysical*>(f.GetReaction(DamageType::PHYSICAL)), nullptr);
    EXPECT_NE(dynamic_cast<DamageReactionExplosive*>(f.GetReaction(DamageType::EXPLOSIVE)), nullptr);
    EXPECT_NE(dynamic_cast<DamageReactionIce*>(f.GetReaction(DamageType::ICE)), nullptr);
    EXPECT_NE(dynamic_cast<DamageReactionPoison*>(f.GetReaction(DamageType::POISON)), nullptr);
    EXPECT_NE(dynamic_cast<DamageReactionElectricity*>(f.GetReaction(DamageType::ELECTRICITY)), nullptr);
    EXPECT_NE(dynamic_cast<DamageReactionCritical*>(f.GetReaction(DamageType::CRITICAL)), nullptr);
    EXPECT_NE(dynamic_cast<DamageReactionBlackhole*>(f.GetReaction(DamageType::BLACKHOLE)), nullptr);
    EXPECT_NE(dynamic_cast<DamageReactionLifedrain*>(f.GetReaction(DamageType::LIFEDRAIN)), nullptr);
    // A value outside the table: no reaction, and a hit with it does nothing.
    EXPECT_EQ(f.GetReaction(static_cast<DamageType>(42)), nullptr);
    Projectile* odd = MakeShot(static_cast<DamageType>(42), 50);
    // Hit still returns the struck part when there is no reaction to run.
    EXPECT_EQ(a.character->Hit(a.torso, *odd), a.torso);
    EXPECT_EQ(a.character->Damaged, 0);
    // A copied fighter starts without the original's reactions.
    DamageFactory copy(a.character->eDamageFactory());
    // Existing only looks a reaction up, where GetReaction would create one and hide the result.
    // The original does hold a fire reaction by now, so null here shows that the copy did not take
    // it over.
    EXPECT_EQ(copy.Existing(DamageType::FIRE), nullptr);
}

// Damaged counts up from 0 and Health stays as it is. Each hit books 30 x (1 - 0.5) = 15, so six
// hits give 90, still under the default 100, and the seventh gives 105.
TEST_F(DamageReactionTest, PhysicalBooksThroughResistanceAndKillsOnTheSeventhHit) {
    Figure f = MakeFigure({0, 0});
    f.character->Resistances.push_back({DamageType::PHYSICAL, 0.5f});
    Projectile* shot = MakeShot(DamageType::PHYSICAL, 30, {4, 1});
    for (int i = 1; i <= 6; ++i) {
        React(f.character, f.torso, *shot);
        EXPECT_FLOAT_EQ(f.character->Damaged, 15.0f * i);
    }
    EXPECT_FALSE(f.character->isDead);
    React(f.character, f.torso, *shot);
    EXPECT_FLOAT_EQ(f.character->Damaged, 105);
    EXPECT_TRUE(f.character->isDead);
    // The killing blow throws the struck part with the whole recorded velocity x 5.
    Vec2 v = f.torso->GetComponent<Rigidbody2D>()->velocity();
    // The recorded velocity is not normalised: {4, 1} x 5 gives {20, 5}. It is read before any
    // frame runs, so gravity has not changed it yet.
    EXPECT_NEAR(v.x, 20, 0.01);
    EXPECT_NEAR(v.y, 5, 0.01);
}

// One row of the booking table: expected is damage x (1 - resistance), and never less than 0.
struct BookingCase {
    DamageType type;
    float resistance;
    float damage;
    float expected;
    // GoogleTest finds this by name and uses it to print the row when a case fails.
    friend void PrintTo(const BookingCase& c, std::ostream* os) {
        *os << DamageTypeName(c.type) << " r=" << c.resistance << " damage " << c.damage;
    }
};

class BookingTest : public DamageReactionTest, public ::testing::WithParamInterface<BookingCase> {};

TEST_P(BookingTest, OneHitBooksDamageTimesOneMinusResistance) {
    const BookingCase c = GetParam();
    // With 1000 health a hit of 40 cannot kill, so the check sees the booking alone.
    Figure f = MakeFigure({0, 0}, "Enemy", 1000);
    f.character->Resistances.push_back({c.type, c.resistance});
    Projectile* shot = MakeShot(c.type, c.damage);
    React(f.character, f.torso, *shot);
    EXPECT_FLOAT_EQ(f.character->Damaged, c.expected);
    EXPECT_FALSE(f.character->isDead);
}

// A resistance of 0.25 leaves 40 x 0.75 = 30. The row with 1.5 covers the lower bound: the plain
// formula would give -20, which would heal the fighter, but 0 is expected.
INSTANTIATE_TEST_SUITE_P(Reactions, BookingTest,
                         ::testing::Values(BookingCase{DamageType::PHYSICAL, 0, 40, 40},
                                           BookingCase{DamageType::PHYSICAL, 0.25f, 40, 30},
                                           BookingCase{DamageType::PHYSICAL, 1, 40, 0},
                                           BookingCase{DamageType::PHYSICAL, 1.5f, 40, 0},
                                           BookingCase{DamageType::EXPLOSIVE, 0.5f, 40, 20},
                                           BookingCase{DamageType::EXPLOSIVE, 1, 40, 0},
                                           BookingCase{DamageType::LIFEDRAIN, 0.75f, 40, 10},
                                           BookingCase{DamageType::LIFEDRAIN, 1, 40, 0}));

TEST_F(DamageReactionTest, ExplosiveKillThrowsTheFigureAndTearsTheLimbOff) {
    Figure f = MakeFigure({0, 0}, "Enemy", 10);
    Projectile* shot = MakeShot(DamageType::EXPLOSIVE, 50, {0, 8});
    React(f.character, f.torso, *shot);
    ASSERT_TRUE(f.character->isDead);
    // Every body got the unit velocity x 5 (the struck one without a catalogue item only that).
    EXPECT_NEAR(f.head->GetComponent<Rigidbody2D>()->velocity().y, 5, 0.01);
    // Only the direction of the shot counts here: {0, 8} becomes {0, 1} and then 5 upwards, where
    // the physical reaction's rule would give 40.
    EXPECT_NEAR(f.torso->GetComponent<Rigidbody2D>()->velocity().y, 5, 0.01);
    // The arm's joint under the struck torso lets go; the arm is loose and vanishes after 3 s.
    EXPECT_FALSE(f.arm->GetComponent<HingeJoint2D>()->enabled());
    // The arm must leave the torso's hierarchy, not just lose its joint, as it is removed by
    // itself later.
    EXPECT_EQ(f.arm->transform().parent(), nullptr);
    // A Ref turns false when its object is destroyed, which the plain pointer in Figure cannot
    // show. The two waits check it at 2.9 s and 3.1 s, on either side of the limit.
    Ref<GameObject> arm(f.arm);
    engine->RunSeconds(2.9);
    EXPECT_TRUE(arm);
    engine->RunSeconds(0.2);
    EXPECT_FALSE(arm);
}

// With a null character the reaction has nobody to book damage on, so it only acts on bodies and
// joints. The torso is still a child of the figure, yet the figure's Damaged must stay 0.
TEST_F(DamageReactionTest, ExplosiveOnALooseLimbPushesItAndBreaksItsJoints) {
    Figure f = MakeFigure({0, 0});
    f.torso->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
    Projectile* shot = MakeShot(DamageType::EXPLOSIVE, 50, {-3, 0});
    DamageFactory loose;
    loose.GetReaction(*shot)->Damage(f.torso, *shot, nullptr);
    // {-3, 0} is reduced to {-1, 0} and multiplied by 5. The body was made Dynamic above so that
    // the push can take hold.
    EXPECT_NEAR(f.torso->GetComponent<Rigidbody2D>()->velocity().x, -5, 0.01);
    EXPECT_FALSE(f.arm->GetComponent<HingeJoint2D>()->enabled());
    EXPECT_EQ(f.character->Damaged, 0);
}

TEST_F(DamageReactionTest, IceFreezesForTwoSecondsTimesOneMinusResistanceThenThaws) {
    // The three resistances give freezes of 2 s, 1 s and 0.5 s, each on a new figure, since a
    // fighter that has thawed once reacts differently to the next freeze.
    for (float r : {0.0f, 0.5f, 0.75f}) {
        SCOPED_TRACE(r);
        Figure f = MakeFigure({0, 0});
        auto* anim = f.root->AddComponent<Animator>();
        f.character->Resistances.push_back({DamageType::ICE, r});
        Projectile* shot = MakeShot(DamageType::ICE, 10);
        React(f.character, f.torso, *shot);
        EXPECT_TRUE(f.character->isFrozen);
        EXPECT_FALSE(anim->enabled());
        EXPECT_EQ(f.character->Damaged, 0);
        auto* ice = dynamic_cast<DamageReactionIce*>(f.character->eDamageFactory().Existing(DamageType::ICE));
        ASSERT_TRUE(ice && ice->iceBlock && ice->iceSR);
        EXPECT_EQ(ice->iceBlock->transform().parent(), &f.root->transform());
        // The slot is static and shared by all ice reactions, so it names the latest block only.
        // The reaction's own iceBlock and iceSR are what tie a block to its fighter.
        EXPECT_EQ(DamageReaction::iceBlockSlot.get(), ice->iceSR->gameObject());
        EXPECT_EQ(ice->iceSR->color.a, 0);  // fades in
        const float freeze = 2 * (1 - r);
        // The state is checked 0.05 s before the end and again 0.05 s after it. In the shortest
        // case this is 0.45 s in, so the fade-in has to be complete by then.
        engine->RunSeconds(freeze - 0.05);
        EXPECT_TRUE(f.character->isFrozen);
        EXPECT_NEAR(ice->iceSR->color.a, 1, 1e-4);
        engine->RunSeconds(0.1);
        EXPECT_FALSE(f.character->isFrozen);
        EXPECT_TRUE(f.character->isWasFrozen);
        EXPECT_TRUE(anim->enabled());
        // This copy of the Ref follows the block itself, whatever the reaction does with its own
        // field.
        Ref<GameObject> block = ice->iceBlock;
        engine->RunSeconds(0.3);
        EXPECT_FALSE(block);  // faded out and removed
        // The old figure is removed, and a frame is run to carry that out, before the next one is
        // made at the same place.
        Destroy(f.root);
        engine->Frame();
    }
}

TEST_F(DamageReactionTest, SecondFreezeShattersWhenItsTimeEnds) {
    Figure f = MakeFigure({0, 0});
    Ref<GameObject> root(f.root);
    Projectile* shot = MakeShot(DamageType::ICE, 10);
    React(f.character, f.torso, *shot);
    // The first freeze lasts 2 s, so after 2.5 s the figure has thawed and isWasFrozen is set.
    // That flag is what makes the second freeze end differently.
    engine->RunSeconds(2.5);
    ASSERT_TRUE(f.character->isWasFrozen);
    React(f.character, f.torso, *shot);
    EXPECT_TRUE(f.character->isFrozen);
    // The second freeze also runs its full 2 s: the figure is whole at 1.9 s and shattered at 2.1
    // s.
    engine->RunSeconds(1.9);
    EXPECT_FALSE(f.character->isDead);
    EXPECT_EQ(DebrisCount(), 0);
    engine->RunSeconds(0.2);
    EXPECT_FALSE(root);  // shattered: the figure is gone, its ice is debris
    EXPECT_GT(DebrisCount(), 1);
    engine->ForEachObject([](GameObject& g) {
        if (g.GetComponent<MeshRenderer2D>()) {
            EXPECT_EQ(g.layer, Layers::Debris);
        }
    });
    // The pieces fade out and disappear.
    engine->RunSeconds(2.5);
    EXPECT_EQ(DebrisCount(), 0);
}

class FrozenHitTest : public DamageReactionTest, public ::testing::WithParamInterface<DamageType> {};

// The blow does 1 damage against 1000 health, so the death can only come from shattering. ICE is
// in the list too: a second ice hit on a frozen fighter does not extend the freeze.
TEST_P(FrozenHitTest, AFrozenFighterStruckAgainShattersAtOnce) {
    Figure f = MakeFigure({0, 0}, "Enemy", 1000);
    Ref<GameObject> root(f.root);
    Projectile* ice = MakeShot(DamageType::ICE, 10);
    React(f.character, f.torso, *ice);
    ASSERT_TRUE(f.character->isFrozen);
    Projectile* shot = MakeShot(GetParam(), 1);
    React(f.character, f.torso, *shot);
    // isDead is read before the frame runs, because the character is destroyed together with the
    // root and the pointer is dead afterwards.
    EXPECT_TRUE(f.character->isDead);
    engine->Frame();
    EXPECT_FALSE(root);
    EXPECT_GT(DebrisCount(), 1);
}

// GoogleTest appends this to the test name, so each label has to be unique and made of letters,
// digits or underscores. Without it the cases would be numbered.
std::string TypeLabel(const ::testing::TestParamInfo<DamageType>& info) {
    return std::string(DamageTypeName(info.param));
}

INSTANTIATE_TEST_SUITE_P(Reactions, FrozenHitTest,
                         ::testing::Values(DamageType::PHYSICAL, DamageType::EXPLOSIVE, DamageType::ICE,
                                           DamageType::FIRE, DamageType::POISON, DamageType::ELECTRICITY,
                                           DamageType::CRITICAL, DamageType::BLACKHOLE,
                                           DamageType::LIFEDRAIN),
                         TypeLabel);

// The figures are frozen in the order a, b, so the shared static slot holds b's ice when a is
// struck. Shattering whatever the slot names would break the wrong block; a's reaction has to use
// its own.
TEST_F(DamageReactionTest, ShatteringOneFrozenFighterLeavesAnotherOnesIce) {
    Figure a = MakeFigure({0, 0});
    Figure b = MakeFigure({4, 0});
    Projectile* ice = MakeShot(DamageType::ICE, 10);
    React(a.character, a.torso, *ice);
    React(b.character, b.torso, *ice);
    auto* bIce = dynamic_cast<DamageReactionIce*>(b.character->eDamageFactory().Existing(DamageType::ICE));
    Ref<SpriteRenderer> bSprite = bIce->iceSR;
    Projectile* blow = MakeShot(DamageType::PHYSICAL, 1);
    React(a.character, a.torso, *blow);
    engine->Frame();
    EXPECT_TRUE(bSprite);
    EXPECT_TRUE(b.character->isFrozen);
    // The sprite must still hang under b, not merely exist somewhere in the scene.
    EXPECT_EQ(bSprite->gameObject()->transform().root(), &b.root->transform());
}

TEST_F(DamageReactionTest, IceLeavesImmuneFightersAndLooseLimbsAlone) {
    Figure f = MakeFigure({0, 0});
    f.character->Resistances.push_back({DamageType::ICE, 1});
    Projectile* ice = MakeShot(DamageType::ICE, 10);
    // A resistance of 1 makes the freeze 2 x (1 - 1) = 0 s long, and the fighter must then not be
    // frozen even for a moment.
    React(f.character, f.torso, *ice);
    EXPECT_FALSE(f.character->isFrozen);
    DamageFactory loose;
    loose.GetReaction(*ice)->Damage(f.torso, *ice, nullptr);
    // Live copies keep their template's name, so counting by name finds any block made by either
    // hit. The template itself is not live and is not counted.
    EXPECT_EQ(CountObjects([](GameObject& g) { return g.name == "Ice"; }), 0);
}

// Runs frames until Damaged differs from `from` and returns the unscaled seconds that took. If
// nothing changes it returns about `limit`, so a caller has to check the time or the new value.
double FirstChange(BattleFixture& /*fx*/, Engine& e, Character& c, float from, double limit) {
    const double start = e.unscaledTime();
    while (c.Damaged == from && e.unscaledTime() - start < limit) e.Frame();
    return e.unscaledTime() - start;
}

TEST_F(DamageReactionTest, TwoFireHitsTickFourEveryTenthOfASecond) {
    Figure f = MakeFigure({0, 0}, "Enemy", 1000);
    f.character->Resistances.push_back({DamageType::FIRE, 0.5f});  // below 1: the ticks stay whole
    Projectile* fire = MakeShot(DamageType::FIRE, 20);
    React(f.character, f.torso, *fire);
    React(f.character, f.torso, *fire);
    auto* burn =
        dynamic_cast<DamageReactionOvertime*>(f.character->eDamageFactory().Existing(DamageType::FIRE));
    // Fire and poison are both read through this common base, which holds the rate and the
    // effects.
    ASSERT_NE(burn, nullptr);
    // This is the amount booked by each tick, not per second. A hit adds a tenth of its damage, so
    // two hits of 20 give 2 + 2 = 4, and the resistance of 0.5 does not lower it.
    EXPECT_FLOAT_EQ(burn->damagePerSec, 4);
    EXPECT_EQ(f.character->Damaged, 0);  // the hits themselves book nothing
    EXPECT_EQ(burn->effects.size(), 2u);
    EXPECT_EQ(burn->allParts.size(), 2u);

    double t1 = FirstChange(*this, *engine, *f.character, 0, 1);
    // Damage only changes on a frame, so the measured time may be off by a frame or so.
    EXPECT_NEAR(t1, 0.1, 0.02);
    EXPECT_FLOAT_EQ(f.character->Damaged, 4);
    double t2 = FirstChange(*this, *engine, *f.character, 4, 1);
    EXPECT_NEAR(t2, 0.1, 0.02);
    EXPECT_FLOAT_EQ(f.character->Damaged, 8);
    EXPECT_EQ(burn->effects.size(), 4u);  // one more flame per tick

    // A burning fighter keeps burning while the game is paused: the ticks run on real time.
    engine->SetTimeScale(0);
    float before = f.character->Damaged;
    engine->RunSeconds(0.55);
    // About five ticks of 4 fit into 0.55 s. Asking for 16, which is four ticks, leaves room for
    // where the last tick fell.
    EXPECT_GE(f.character->Damaged, before + 16);
}

TEST_F(DamageReactionTest, AHealStopsTheTicksForGood) {
    Figure f = MakeFigure({0, 0}, "Enemy", 1000);
    // Despite its name the shot is poison; its 20 damage gives 2 per tick.
    Projectile* fire = MakeShot(DamageType::POISON, 20);
    React(f.character, f.torso, *fire);
    FirstChange(*this, *engine, *f.character, 0, 1);
    ASSERT_FLOAT_EQ(f.character->Damaged, 2);
    f.character->isHealed = true;
    // Long enough for one more tick and no second one: Damaged goes from 2 to 4, and that tick
    // then sees isHealed and ends the series.
    engine->RunSeconds(0.12);
    EXPECT_FLOAT_EQ(f.character->Damaged, 4);  // the tick that found the heal still booked
    auto* poison =
        dynamic_cast<DamageReactionOvertime*>(f.character->eDamageFactory().Existing(DamageType::POISON));
    for (auto& e : poison->effects) EXPECT_FALSE(e->GetComponent<ParticleSystem>()->isEmitting());
    engine->RunSeconds(0.2);
    EXPECT_FALSE(f.character->isHealed);  // cleared 0.15 s later
    React(f.character, f.torso, *fire);   // later hits only raise the rate
    // The rate rises from 2 to 4, but no new series of ticks starts because isAffected is still
    // set. That is why Damaged stays at 4 through the following second.
    EXPECT_FLOAT_EQ(poison->damagePerSec, 4);
    engine->RunSeconds(1);
    EXPECT_FLOAT_EQ(f.character->Damaged, 4);
    EXPECT_TRUE(poison->isAffected);
}

TEST_F(DamageReactionTest, FireTicksKillAndImmunityStopsIt) {
    Figure f = MakeFigure({0, 0}, "Enemy", 10);
    Projectile* fire = MakeShot(DamageType::FIRE, 50);
    React(f.character, f.torso, *fire);
    ASSERT_TRUE(RunUntil([&] { return f.character->isDead; }, 1));
    // The ticks bring Damaged to exactly 10, the fighter's health: reaching the health is enough
    // to die, it need not be exceeded.
    EXPECT_FLOAT_EQ(f.character->Damaged, 10);  // two ticks of 5

    Figure immune = MakeFigure({4, 0}, "Enemy", 10);
    immune.character->Resistances.push_back({DamageType::FIRE, 1});
    React(immune.character, immune.torso, *fire);
    engine->RunSeconds(1);
    EXPECT_EQ(immune.character->Damaged, 0);
    EXPECT_EQ(CountObjects([](GameObject& g) { return g.name == "Burn"; }),
              2 + 0);  // only the dead one's flames
}

TEST_F(DamageReactionTest, PoisonDeathReleasesThreeSporesAboveTheBody) {
    // The test reads each spore's collider and body, so the template has to carry both besides the
    // ball.
    GameObject* spore = Template("PoisonBall", [](GameObject& t) {
        t.AddComponent<SimpleBall>();
        auto* rb = t.AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        auto* c = t.AddComponent<CircleCollider2D>();
        c->SetRadius(0.1f);
        c->SetTrigger(true);
    });
    ProjectileItem item;
    item.ID = "PoisonBall";
    item.Prefab = spore;
    item.Speed = 20;
    item.Damage = 15;
    item.DmgType = DamageType::POISON;
    // The list is static, and the item has to be in it before the fighter dies, since that is when
    // the spores are made.
    ProjectilesManager::MagicBalls.push_back(item);

    // With 1 health the first tick of 2 is already lethal.
    Figure f = MakeFigure({0, 0}, "Enemy", 1);
    Projectile* poison = MakeShot(DamageType::POISON, 20);
    React(f.character, f.torso, *poison);
    ASSERT_TRUE(RunUntil([&] { return f.character->isDead; }, 1));
    std::vector<SimpleBall*> spores = engine->FindObjectsOfType<SimpleBall>();
    ASSERT_EQ(spores.size(), 3u);
    std::vector<float> vx;
    for (SimpleBall* s : spores) {
        EXPECT_TRUE(s->isCharged);
        EXPECT_EQ(s->Originator.get(), f.character);
        EXPECT_TRUE(s->collider()->enabled());
        EXPECT_NEAR(s->transform().position().y, 2, 0.05);
        Vec2 v = s->body()->velocity();
        // The upward speed lies between a fifth and a quarter of the item's Speed: 4 to 5 for a
        // Speed of 20, with a small margin on both sides.
        EXPECT_TRUE(v.y >= 20.0f / 5 - 0.3f && v.y <= 20.0f / 4 + 0.1f) << v.y;
        vx.push_back(v.x);
    }
    // Sorted so that the check does not depend on the order in which the spores were found: one
    // flies left, one almost straight up and one right.
    std::sort(vx.begin(), vx.end());
    EXPECT_LT(vx[0], -3);
    EXPECT_NEAR(vx[1], 0, 0.6);
    EXPECT_GT(vx[2], 3);
    engine->RunSeconds(5.1);
    EXPECT_TRUE(engine->FindObjectsOfType<SimpleBall>().empty());
}

TEST_F(DamageReactionTest, ShockTwitchesForTwoSecondsThenKillsWhateverTheHealth) {
    // Health is a million and the bolt does 1 damage, so booked damage cannot explain the death.
    Figure f = MakeFigure({0, 0}, "Enemy", 1e6f);
    Projectile* bolt = MakeShot(DamageType::ELECTRICITY, 1);
    bolt->ImpactEffect = rayTemplate;
    React(f.character, f.torso, *bolt);
    EXPECT_TRUE(f.character->isShocked);
    // The hit makes five rays from the shot's ImpactEffect. The count must still be five after the
    // second hit, as isShocked blocks a new shock.
    EXPECT_EQ(engine->FindObjectsOfType<LightningRayController>().size(), 5u);
    React(f.character, f.torso, *bolt);  // already shocked: nothing more
    EXPECT_EQ(engine->FindObjectsOfType<LightningRayController>().size(), 5u);
    engine->RunSeconds(0.5);
    float armRot = f.arm->transform().localRotation, torsoRot = f.torso->transform().localRotation;
    // It is enough that one of the two parts has turned; the limits below hold for both.
    EXPECT_TRUE(armRot != 0 || torsoRot != 0);
    EXPECT_LE(std::fabs(armRot), 21);
    EXPECT_LE(std::fabs(torsoRot), 21);
    // Brings the shock to 1.9 s, and the next wait to 2.1 s, on either side of its 2 s length.
    engine->RunSeconds(1.4);
    EXPECT_FALSE(f.character->isDead);
    engine->RunSeconds(0.2);
    EXPECT_TRUE(f.character->isDead);
    EXPECT_FALSE(f.character->isShocked);
    EXPECT_LT(f.character->Damaged, 1);  // shock kills without booking damage
}

TEST_F(DamageReactionTest, ShockRunsOnRealTimeAndSparesTheImmune) {
    Figure f = MakeFigure({0, 0});
    engine->SetTimeScale(0);
    Projectile* bolt = MakeShot(DamageType::ELECTRICITY, 1);
    React(f.character, f.torso, *bolt);
    // Scaled time stands still here, so a shock timed on the game clock would never end.
    engine->RunSeconds(2.2);
    EXPECT_TRUE(f.character->isDead);

    Figure immune = MakeFigure({4, 0});
    immune.character->Resistances.push_back({DamageType::ELECTRICITY, 1});
    React(immune.character, immune.torso, *bolt);
    // The time scale is still 0, so this wait also passes in real time, and it is longer than a
    // full shock.
    engine->RunSeconds(2.5);
    EXPECT_FALSE(immune.character->isDead);
    EXPECT_TRUE(immune.character->isShocked);  // stays set: a later shock does nothing either
}

TEST_F(DamageReactionTest, ShockOnAFighterFrozenMeanwhileShattersIt) {
    Figure f = MakeFigure({0, 0});
    Ref<GameObject> root(f.root);
    Projectile* bolt = MakeShot(DamageType::ELECTRICITY, 1);
    React(f.character, f.torso, *bolt);
    engine->RunSeconds(0.3);
    // Frozen by the time of a twitch: the shock shatters it.
    Projectile* ice = MakeShot(DamageType::ICE, 1);
    // Being shocked is not being frozen, so this hit freezes the fighter and does not shatter it.
    React(f.character, f.torso, *ice);
    ASSERT_TRUE(f.character->isFrozen);
    // Only 0.5 s have passed since the bolt, well before the shock or the freeze would end by
    // itself, so it is a twitch that shatters the figure.
    engine->RunSeconds(0.2);
    EXPECT_FALSE(root);
}

// `dies` is given separately because it does not follow from comparing health with the thousand
// booked.
struct CriticalCase {
    float health;
    float resistance;
    bool dies;
    friend void PrintTo(const CriticalCase& c, std::ostream* os) {
        *os << "health " << c.health << " r=" << c.resistance;
    }
};

class CriticalTest : public DamageReactionTest, public ::testing::WithParamInterface<CriticalCase> {};

TEST_P(CriticalTest, CriticalBooksAThousandFirstAndKillsUnlessImmune) {
    const CriticalCase c = GetParam();
    Figure f = MakeFigure({0, 0}, "Enemy", c.health);
    f.character->Resistances.push_back({DamageType::CRITICAL, c.resistance});
    Projectile* arrow = MakeShot(DamageType::CRITICAL, 5);
    React(f.character, f.head, *arrow);
    // The booked amount ignores both the shot's damage of 5 and the resistance.
    EXPECT_FLOAT_EQ(f.character->Damaged, 1000);
    EXPECT_EQ(f.character->isDead, c.dies);
}

// Two rows separate the booking from the kill: 5000 health with no resistance dies although only
// 1000 is booked, and 100 health with full resistance lives although far more than its health is
// booked.
INSTANTIATE_TEST_SUITE_P(Reactions, CriticalTest,
                         ::testing::Values(CriticalCase{100, 0, true}, CriticalCase{5000, 0, true},
                                           CriticalCase{100, 0.5f, true}, CriticalCase{100, 1, false},
                                           CriticalCase{5000, 1, false}));

TEST_F(DamageReactionTest, AnImmuneFighterWithTheThousandBookedDiesOfTheNextBooking) {
    Figure f = MakeFigure({0, 0}, "Enemy", 500);
    f.character->Resistances.push_back({DamageType::CRITICAL, 1});
    Projectile* arrow = MakeShot(DamageType::CRITICAL, 5);
    React(f.character, f.head, *arrow);
    ASSERT_FALSE(f.character->isDead);
    // The critical hit left Damaged at 1000 against 500 health without a death check. The pebble
    // adds only 0.01, but a physical booking does compare the total with the health.
    Projectile* pebble = MakeShot(DamageType::PHYSICAL, 0.01f);
    React(f.character, f.torso, *pebble);
    EXPECT_TRUE(f.character->isDead);

    Figure g = MakeFigure({4, 0}, "Enemy", 500);
    g.character->Resistances.push_back({DamageType::CRITICAL, 1});
    React(g.character, g.head, *arrow);
    Projectile* flame = MakeShot(DamageType::FIRE, 1);
    React(g.character, g.torso, *flame);
    // Fire books nothing on the hit itself, so the death comes with the first tick, about 0.1 s
    // later.
    EXPECT_TRUE(RunUntil([&] { return g.character->isDead; }, 0.5));
}

TEST_F(DamageReactionTest, LifedrainHealsTheMageByTenEvenOnALethalHit) {
    GameObject* mageObj = engine->CreateObject("Mage");
    mageObj->SetActive(false);  // only its health matters here
    auto* mage = mageObj->AddComponent<PlayerMageController>();
    mage->Damaged = 50;

    Figure f = MakeFigure({3, 0}, "Enemy", 20);
    Projectile* drain = MakeShot(DamageType::LIFEDRAIN, 30);
    auto* r = dynamic_cast<DamageReactionLifedrain*>(f.character->eDamageFactory().GetReaction(*drain));
    // React asks the factory for the reaction again and gets this same instance, so the player set
    // here is the one that is healed. Each new fighter has its own reaction and needs this again.
    r->player = mage;
    React(f.character, f.torso, *drain);
    // 30 damage against 20 health kills, and the mage must still get the heal of 10, from 50 down
    // to 40.
    EXPECT_TRUE(f.character->isDead);
    EXPECT_FLOAT_EQ(mage->Damaged, 40);
    EXPECT_TRUE(mage->isHealed);

    // An immune fighter feeds nothing.
    mage->isHealed = false;
    Figure immune = MakeFigure({5, 0});
    immune.character->Resistances.push_back({DamageType::LIFEDRAIN, 1});
    auto* r2 = dynamic_cast<DamageReactionLifedrain*>(immune.character->eDamageFactory().GetReaction(*drain));
    r2->player = mage;
    React(immune.character, immune.torso, *drain);
    EXPECT_FLOAT_EQ(mage->Damaged, 40);
    EXPECT_FALSE(mage->isHealed);

    // The heal never takes the mage below no damage.
    mage->Damaged = 4;
    // This fighter has the default 100 health and survives the 30, so the heal is also seen on a
    // hit that does not kill.
    Figure g = MakeFigure({7, 0});
    auto* r3 = dynamic_cast<DamageReactionLifedrain*>(g.character->eDamageFactory().GetReaction(*drain));
    r3->player = mage;
    React(g.character, g.torso, *drain);
    // A plain subtraction would give 4 - 10 = -6.
    EXPECT_FLOAT_EQ(mage->Damaged, 0);
}

TEST_F(DamageReactionTest, PhysicalAndCriticalPushLooseParts) {
    Figure f = MakeFigure({0, 0});
    Rigidbody2D* torso = f.torso->GetComponent<Rigidbody2D>();
    torso->SetBodyType(RigidbodyType2D::Dynamic);
    DamageFactory loose;
    Projectile* blow = MakeShot(DamageType::PHYSICAL, 10, {2, 0});
    loose.GetReaction(*blow)->Damage(f.torso, *blow, nullptr);
    EXPECT_NEAR(torso->velocity().x, 10, 0.01);  // the recorded velocity x 5
    // Clears the first push so that the second one is measured from rest.
    torso->SetVelocity({});
    Projectile* crit = MakeShot(DamageType::CRITICAL, 10, {2, 0});
    loose.GetReaction(*crit)->Damage(f.torso, *crit, nullptr);
    // For the same {2, 0} shot the physical push is 2 x 5 = 10, while the critical one uses the
    // direction only and gives 1 x 5 = 5.
    EXPECT_NEAR(torso->velocity().x, 5, 0.01);  // the unit velocity x 5
    EXPECT_EQ(f.character->Damaged, 0);
}

}  // namespace
}  // namespace qm::test
