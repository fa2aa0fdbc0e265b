// What each skill does in a small battle: shields, meteors, the black hole, the decoy,
// the fairy archer, the blow on every enemy and the blade fan.
#include "engine/render/LineRenderer.h"
#include "game/projectiles/Arrow.h"
#include "tests/game/skills/SkillFixture.h"

namespace qm::test {
namespace {

/// A fighter that counts the blows it takes instead of reacting to them.
struct CountingEnemy : CharacterEnemy {
    QM_COMPONENT(CountingEnemy)
    int hits = 0;
    // Does not call the base version, so the enemy loses no health and stays alive to be struck
    // again by a second use of the skill.
    GameObject* Hit(GameObject* target, Projectile&) override {
        ++hits;
        return target;
    }
};

class Effects : public SkillTest {
protected:
    /// An enemy ball flying at `v` that strikes what it meets.
    Ball* EnemyBall(Vec2 pos, Vec2 v, float damage) {
        // Builds the ball by hand as if it were already in flight. Without gravity it keeps to a
        // straight line, so the tests can work out where it is from speed and time, and its
        // trigger collider reports contacts without bouncing off them.
        GameObject* go = engine.CreateObject("EnemyBall");
        go->tag = "Enemy";
        go->transform().localPosition = {pos.x, pos.y, 0};
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->SetGravityScale(0);
        rb->SetMass(1);
        auto* c = go->AddComponent<CircleCollider2D>();
        c->SetRadius(0.2f);
        c->SetTrigger(true);
        auto* b = go->AddComponent<SimpleBall>();
        b->isLaunched = true;  // flying already: no holder, no charge
        b->Damage = damage;
        // Enabled once more after SimpleBall was attached, so the collider is on regardless of
        // what the component does to it on creation.
        c->SetEnabled(true);
        rb->SetVelocity(v);
        // Kept equal to the body's velocity, so that from the first frame the ball's own record
        // agrees with how it moves.
        b->oldVelocity2D = v;
        return b;
    }
    /// Runs frames until `done` or the seconds run out.
    template <class F>
    void RunUntil(F done, double seconds) {
        // `done` is checked before the first frame, so nothing runs if it already holds. Running
        // out of time is not reported, which is why callers check the condition again afterwards.
        const double end = engine.time() + seconds;
        while (!done() && engine.time() < end) engine.RunFrames(1);
    }
};

// ------------------------------------------------------------------ shields

struct ReflectCase {
    // Becomes the suffix of the test's name, so it may hold letters and digits but no spaces.
    const char* name;
    bool withHealth;
};

class Reflection : public Effects, public ::testing::WithParamInterface<ReflectCase> {};

TEST_P(Reflection, SendsTheShotBackAsTheMagesOwnSoItStrikesEnemies) {
    const ReflectCase& c = GetParam();
    // The two branches yield pointers to different classes. Casting one to ForceShield* gives the
    // conditional a common type to which the other converts.
    ForceShield* shield = c.withHealth
                              ? static_cast<ForceShield*>(Shield<HealthShieldReflector>("hsrf", {0, 1.5f}))
                              : Shield<ForceShieldReflector>("fsrf", {0, 1.5f});
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    Send(c.withHealth ? "Start_Skill_hsrf" : "Start_Skill_fsrf");
    engine.RunSeconds(0.6);  // grown to its full size

    // Starts between the shield at x = 0 and the enemy at x = 5 and flies left, so it meets the
    // shield first and can reach the enemy just by being sent back.
    Ball* shot = EnemyBall({4.2f, 1.5f}, {-20, 0}, 10);
    Ref<Ball> ref(shot);
    RunUntil([&] { return shot->gameObject()->CompareTag("Player"); }, 0.5);
    // A destroyed ball would leave `shot` dangling, so the test ends here before the checks below
    // read through it.
    ASSERT_TRUE(ref);
    EXPECT_TRUE(shot->gameObject()->CompareTag("Player")) << "turned to the shield's side";
    EXPECT_GT(shot->body()->velocity().x, 0) << "flying back at the enemies";
    EXPECT_FALSE(shot->isCollided) << "a shield is not a target: the shot flies on";
    if (c.withHealth) {
        EXPECT_FLOAT_EQ(static_cast<HealthShield*>(shield)->health, 20);
    }

    // The enemy is standing in the way of the returning shot, and it takes damage just because the
    // shot now carries the mage's tag.
    RunUntil([&] { return enemy->Damaged > 0; }, 2);
    EXPECT_GT(enemy->Damaged, 0) << "the reflected shot strikes the enemy";
}

INSTANTIATE_TEST_SUITE_P(Skills, Reflection,
                         ::testing::Values(ReflectCase{"Timed", false}, ReflectCase{"WithHealth", true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Effects, HealthShieldAbsorbsUntilItsHealthIsSpentAndStartsFullAgain) {
    // The shield starts with 30 health. The first shot takes 20 and leaves 10, so the second, with
    // 15, exceeds what is left and ends the shield.
    auto* shield = Shield<HealthShieldAbsorber>("hsab", {0, 1.5f});
    Send("Start_Skill_hsab");
    engine.RunSeconds(0.6);
    EXPECT_FLOAT_EQ(shield->health, 30);

    // The Ref turns false when the ball is destroyed, which is how absorption is observed. At 20
    // units per second the ball covers the 4 units to the shield's centre in 0.2 s, well inside
    // the limit of 0.5 s.
    Ref<Ball> first(EnemyBall({4, 1.5f}, {-20, 0}, 20));
    RunUntil([&] { return !first; }, 0.5);
    EXPECT_FALSE(first) << "absorbed";
    EXPECT_FLOAT_EQ(shield->health, 10);
    EXPECT_TRUE(shield->gameObject()->activeSelf());

    Ref<Ball> second(EnemyBall({4, 1.5f}, {-20, 0}, 15));
    RunUntil([&] { return !second; }, 0.5);
    EXPECT_FALSE(second);
    // Leaves time for the shrinking, since the object is switched off at the end of it and not at
    // the blow.
    engine.RunSeconds(0.6);
    EXPECT_FALSE(shield->gameObject()->activeSelf()) << "spent, it shrank away";

    engine.RunSeconds(10);
    EXPECT_EQ(Count("Skill_hsab_Ready"), 1);
    Send("Start_Skill_hsab");
    // Checked without running a frame: health is restored by the start event itself.
    EXPECT_FLOAT_EQ(shield->health, 30);
}

TEST_F(Effects, ForceShieldsLetSwordsmenThroughAndEndAfterTheirTime) {
    auto* shield = Shield<ForceShieldAbsorber>("fsab", {0, 1.5f});
    Send("Start_Skill_fsab");
    engine.RunSeconds(0.6);
    Ball* sword = EnemyBall({4, 1.5f}, {-20, 0}, 20);
    // This component is what marks the object as a swordsman. Otherwise it is the same enemy ball
    // that the absorbing shield destroys.
    sword->gameObject()->AddComponent<EnemySwordsmanController>();
    Ref<Ball> ref(sword);
    // In 0.3 s it travels 6 units, from x = 4 to x = -2, and so passes right through the shield's
    // centre at x = 0.
    engine.RunSeconds(0.3);
    EXPECT_TRUE(ref) << "never stopped by a shield";

    engine.RunSeconds(4);  // 4 s of use and 0.5 s to shrink
    EXPECT_FALSE(shield->gameObject()->activeSelf());
}

// ------------------------------------------------------------------ meteors

TEST_F(Effects, MeteorRainDropsEveryMeteorOfTheLevel) {
    auto* rain = SkillObject<MeteorRain>("meteor");
    rain->MagicBallID = "frbl";
    std::vector<double> drops;
    int seen = 0;
    // Unscaled time, so a change in game speed would not distort the measured intervals.
    const double t0 = engine.unscaledTime();
    Send("Start_Skill_meteor");
    // The drops counted below come after this point, so they must not depend on the skill object
    // being active.
    EXPECT_FALSE(rain->gameObject()->activeSelf()) << "the skill object switches off at once";
    for (int f = 0; f < 30; ++f) {
        // Looks before running the frame, so a meteor dropped inside Send gets the time 0. Meteors
        // that fell since the last look share one timestamp, which makes the times exact to a
        // frame.
        for (; seen < rain->dropped; ++seen) drops.push_back(engine.unscaledTime() - t0);
        engine.RunFrames(1);
    }
    // Has to stop the test on failure, because with no drops `front` and `back` below would read
    // an empty vector.
    ASSERT_EQ(rain->dropped, 12) << "the whole part of 12.7";
    EXPECT_DOUBLE_EQ(drops.front(), 0);
    // Twelve meteors have eleven gaps, so 0.11 s in all corresponds to 0.01 s between neighbours.
    // That is shorter than a frame, hence several can fall in the same one.
    EXPECT_GE(drops.back(), 0.11 - 1e-6);
    EXPECT_LT(drops.back(), 0.11 + 1.0 / 60 + 1e-6) << "the last 0.11 s after the first, to the frame";

    int flying = 0;
    for (Ball* b : Balls()) {
        // Skips balls that exist without having been launched, so that just the meteors are
        // counted.
        if (!b->isLaunched) continue;
        ++flying;
        EXPECT_TRUE(b->gameObject()->CompareTag("Player"));
        EXPECT_TRUE(b->isCharged);
        EXPECT_TRUE(b->forceMuteLaunch);
        EXPECT_LT(b->body()->velocity().y, 0) << "falling";
    }
    EXPECT_EQ(flying, 12);
    engine.RunSeconds(50);
    EXPECT_EQ(Count("Skill_meteor_Ready"), 1);
}

// ------------------------------------------------------------------ black hole

TEST_F(Effects, BlackHoleCanBeUsedAgainAndStrikesEachEnemyOncePerUse) {
    // The mage stands 2.5 units to the side of the hole, hardly farther than Near at 2, to show
    // that it is spared although it is close.
    PlayerMageController* mage = PlacedMage({-2.5f, 0});
    auto* near = Figure<CountingEnemy>("Near", {2, 0});
    auto* doomed = Figure<CountingEnemy>("Doomed", {-1, 0});
    auto* hole = SkillObject<MegaBlackHole>("bhole", {0, 1});
    EXPECT_NEAR(hole->cooldownTime, 40, 1e-4);

    Send("Start_Skill_bhole");
    engine.RunSeconds(0.5);
    EXPECT_EQ(near->hits, 1) << "ten pulls, one blow";
    EXPECT_EQ(doomed->hits, 1);
    // Brings the time since the start to 1.1 s, just past the hole's duration.
    engine.RunSeconds(0.6);
    EXPECT_FALSE(hole->gameObject()->activeSelf()) << "it ends after its duration";
    EXPECT_EQ(mage->Damaged, 0);
    EXPECT_FALSE(mage->isDead) << "the player's own mage is never struck";

    // A struck enemy removed between uses leaves nothing behind.
    Destroy(doomed->gameObject());
    // Waits out the 40 s cooldown checked above, so the skill is ready for its second use.
    engine.RunSeconds(40);
    EXPECT_EQ(Count("Skill_bhole_Ready"), 1);
    Send("Start_Skill_bhole");
    EXPECT_TRUE(hole->gameObject()->activeSelf());
    engine.RunSeconds(1.1);
    EXPECT_EQ(near->hits, 2) << "each use starts with no one struck";
    // The hole has ended by now and the list still holds Near, so it is emptied when a use starts
    // and not when it ends. Neither the first use's entry nor the destroyed enemy remains in it.
    EXPECT_EQ(hole->struck.size(), 1u);
}

TEST_F(Effects, BlackHoleSwallowsAnEnemyWithTheCatalogueBall) {
    // A plain CharacterEnemy reacts to the blow, unlike the counting one, so this test can see it
    // die.
    auto* enemy = Figure<CharacterEnemy>("Enemy", {2, 0});
    SkillObject<MegaBlackHole>("bhole", {0, 1});
    Send("Start_Skill_bhole");
    engine.RunSeconds(1.1);
    EXPECT_TRUE(enemy->isDead);
}

// ------------------------------------------------------------------ decoy

TEST_F(Effects, DecoyTakesTheMagesPlaceAndTheMageFloatsAboveIt) {
    PlayerMageController* mage = PlacedMage({-10, 0});
    // The decoy and its part are kinematic, so gravity and collisions do not move them and any
    // change of place comes from the controller. The part carries the Player tag and the collider,
    // which makes it the target for enemy shots.
    auto* decoy = SkillObject<DummyController>("dummy", {0, 0}, place, [](GameObject& g) {
        g.AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        GameObject* part = g.CreateChild("Part");
        part->tag = "Player";
        part->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        part->AddComponent<BoxCollider2D>()->SetSize({1, 3});
    });
    ASSERT_EQ(decoy->mage.get(), mage);
    Send("Start_Skill_dummy");
    engine.RunSeconds(0.6);
    EXPECT_FLOAT_EQ(decoy->health, 100);
    EXPECT_NEAR(mage->transform().position().y, 15, 1e-3) << "out of reach above the decoy";
    EXPECT_NEAR(mage->transform().position().x, -10, 1e-3);
    EXPECT_EQ(CharacterEnemy::target()->transform().position().xy(), (Vec2{-10, 0}))
        << "the enemies still aim at the place, where the decoy stands";

    Projectile* shot = Shot({-9, 1}, {-10, 0}, 30, DamageType::PHYSICAL, "Enemy");
    // Hit is called directly, so damage and push are checked without depending on a collision. 100
    // - 30 leaves 70, and the shot's leftward velocity gives the push its negative sign.
    EXPECT_EQ(decoy->Hit(decoy->gameObject(), *shot), decoy->gameObject());
    EXPECT_FLOAT_EQ(decoy->health, 70);
    EXPECT_LT(decoy->pushSpeed(), 0);
    engine.RunSeconds(0.5);
    EXPECT_LT(decoy->transform().position().x, -10.5f) << "pushed to the left";

    // Three more blows of 30 bring the health from 70 to -20, so it may end below zero and the
    // check is for at most 0.
    for (int i = 0; i < 3; ++i) decoy->Hit(decoy->gameObject(), *shot);
    EXPECT_LE(decoy->health, 0);
    engine.RunSeconds(0.4);
    EXPECT_FALSE(decoy->gameObject()->activeSelf()) << "used up, it shrank away";
    // The mage comes back after the decoy has gone, so its position is checked only after this
    // extra time.
    engine.RunSeconds(0.6);
    EXPECT_NEAR(mage->transform().position().y, 0, 1e-3) << "the mage is back on its place";
    EXPECT_NEAR(mage->transform().position().x, -10, 1e-3);

    engine.RunSeconds(30);
    EXPECT_EQ(Count("Skill_dummy_Ready"), 1);
    Send("Start_Skill_dummy");
    EXPECT_FLOAT_EQ(decoy->health, 100) << "a new use starts with full health";
}

// ------------------------------------------------------------------ fairy archer

class Fairy : public Effects {
protected:
    // Puts together the objects the fairy refers to. The component already exists when the
    // callback runs, so its fields are filled in here, ahead of the frame in which it starts.
    FairyProtector* Build(Vec2 at) {
        return SkillObject<FairyProtector>("fairy", at, nullptr, [](GameObject& g) {
            g.AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
            auto* c = g.AddComponent<CircleCollider2D>();
            // The reach within which the fairy notices enemies and shots. The positions in the
            // tests are chosen around this radius of 6.
            c->SetRadius(6);
            c->SetTrigger(true);
            GameObject* body = g.CreateChild("Body");
            GameObject* bow = body->CreateChild("Bow");
            auto* line = bow->AddComponent<LineRenderer>();
            // The points of the bow string are relative to the bow, so they follow it when the
            // fairy turns to aim.
            line->useWorldSpace = false;
            line->SetPositions({{0, 1, 0}, {0, 0, 0}, {0, -1, 0}});
            GameObject* arrow = body->CreateChild("Arrow");
            arrow->tag = "Player";
            arrow->transform().localPosition = {0.5f, 0, 0};
            auto* rb = arrow->AddComponent<Rigidbody2D>();
            rb->SetBodyType(RigidbodyType2D::Kinematic);
            rb->SetMass(1);
            auto* ac = arrow->AddComponent<BoxCollider2D>();
            ac->SetSize({1, 0.2f});
            ac->SetTrigger(true);
            auto* trail = g.CreateChild("Trail")->AddComponent<LineRenderer>();
            auto* fp = g.GetComponent<FairyProtector>();
            fp->Body = body;
            fp->Arrow = arrow;
            fp->arrowCollider = ac;
            fp->BowLine = line;
            fp->ArrowTrail = trail;
        });
    }
    // Build gives the bow's own arrow no qm::Arrow component, so an unshot arrow does not add to
    // the result.
    std::vector<qm::Arrow*> Arrows() {
        std::vector<qm::Arrow*> out;
        for (auto* a : engine.FindObjectsOfType<qm::Arrow>()) out.push_back(a);
        return out;
    }
};

TEST_F(Fairy, StrikesAnEnemyThatComesCloseInTheHeadAndTheArrowStaysThere) {
    PlacedMage({-10, 0});
    FairyProtector* fairy = Build({0, 3});
    // From the fairy at (0, 3) this is about 4.2 units away, inside its reach of 6, so it shoots
    // without the enemy having to move.
    auto* enemy = Figure<CharacterEnemy>("Enemy", {3, 0});
    enemy->Health = 999;  // the arrow's 1000 is enough
    Send("Start_Skill_fairy");
    EXPECT_FLOAT_EQ(fairy->shotsCount, 3);
    engine.RunFrames(3);
    EXPECT_FLOAT_EQ(fairy->shotsCount, 2);
    EXPECT_TRUE(enemy->isDead) << "1000 critical damage in the head";

    auto arrows = Arrows();
    ASSERT_EQ(arrows.size(), 1u);
    qm::Arrow* stuck = arrows[0];
    GameObject* head = enemy->HeadPart()->gameObject();
    EXPECT_EQ(stuck->transform().parent(), &head->transform()) << "it sticks in the head";
    EXPECT_EQ(stuck->DmgType, DamageType::CRITICAL);
    EXPECT_EQ(stuck->body()->bodyType(), RigidbodyType2D::Kinematic) << "never launched into a dynamic body";
    // The position is relative to the head, so the falling body does not change it. A difference
    // would mean that the arrow slipped or was still flying.
    Vec3 was = stuck->transform().localPosition;
    engine.RunSeconds(0.5);
    EXPECT_EQ(stuck->transform().parent(), &head->transform());
    EXPECT_NEAR(Vec2::Distance(was.xy(), stuck->transform().localPosition.xy()), 0, 1e-3)
        << "and stays where it struck while the body falls";

    engine.RunSeconds(0.1);
    EXPECT_TRUE(fairy->Arrow->activeSelf()) << "the bow is armed again";
}

TEST_F(Fairy, ShootsDownShotsHeadingForTheMageOnlyAndLeavesAfterItsShots) {
    PlacedMage({-10, 0});
    FairyProtector* fairy = Build({0, 3});
    Send("Start_Skill_fairy");
    engine.RunFrames(2);

    // Away from the mage's side: not worth an arrow.
    EnemyBall({4, 1}, {20, 0}, 10);
    // The ball starts about 4.5 units from the fairy and at 20 units per second moves about 1 unit
    // in three frames. It is still within reach at the end, so it is ignored for its direction and
    // not its distance.
    engine.RunFrames(3);
    EXPECT_FLOAT_EQ(fairy->shotsCount, 3);

    for (int i = 0; i < 3; ++i) {
        // Starts about 6.8 units from the fairy, just out of reach, and flies into the circle
        // toward the mage. The arrow is therefore set off by the ball entering.
        Ref<Ball> coming(EnemyBall({6.5f, 1}, {-15, 0}, 10));
        RunUntil([&] { return fairy->shotsCount < 3 - i; }, 0.5);
        // Exactly one arrow for each ball: 2, 1 and 0 remain after the three rounds.
        EXPECT_FLOAT_EQ(fairy->shotsCount, 2 - i);
        // The ball may be gone or merely marked as collided. `!coming` is tested first, so a
        // destroyed ball is not read.
        RunUntil([&] { return !coming || coming->isCollided; }, 0.5);
        EXPECT_TRUE(!coming || coming->isCollided) << "the arrow met the shot, shot " << i;
        engine.RunSeconds(0.2);
    }
    EXPECT_FALSE(fairy->gameObject()->activeSelf()) << "its three shots spent, it leaves";
}

// ------------------------------------------------------------------ blow on every enemy

TEST_F(Effects, BlowStrikesEveryEnemyWithTheSameDamageAndSparesTheMage) {
    PlayerMageController* mage = PlacedMage({-10, 0});
    // Only head capsules: every blow lands on a head, which doubles the projectile's damage.
    std::vector<CharacterEnemy*> enemies;
    for (int i = 0; i < 2; ++i) {
        auto* e = Figure<CharacterEnemy>("Enemy" + std::to_string(i), {4.0f + 4 * i, 0});
        // Enough health to live through both uses, which together cost 160.
        e->Health = 1000;
        e->transform().Find("Head")->gameObject()->AddComponent<CapsuleCollider2D>()->SetSize({0.5f, 0.8f});
        enemies.push_back(e);
    }
    auto* blow = SkillObject<AllEnemyHit>("hitall", {0, 8}, nullptr, [](GameObject& g) {
        auto* k = g.GetComponent<AllEnemyHit>();
        k->Damage = 40;
        k->Delay = 0.5f;
    });
    Send("Start_Skill_hitall");
    // The checks at 0.45 s and 0.55 s enclose the delay of 0.5 s.
    engine.RunSeconds(0.45);
    EXPECT_FLOAT_EQ(enemies[0]->Damaged, 0) << "not before the delay";
    engine.RunSeconds(0.1);
    // 40 doubled by the head is 80. Both enemies are struck with the same projectile, so if the
    // doubled value were kept, the second would take 160.
    EXPECT_FLOAT_EQ(enemies[0]->Damaged, 80);
    EXPECT_FLOAT_EQ(enemies[1]->Damaged, 80) << "the damage is set afresh for every enemy";
    EXPECT_FLOAT_EQ(mage->Damaged, 0);
    engine.RunSeconds(1.5);
    EXPECT_FALSE(blow->gameObject()->activeSelf()) << "2 s after the start";

    // Past the 30 s a projectile lives unlaunched, the blow is still there and fresh.
    engine.RunSeconds(40);
    ASSERT_TRUE(blow->virtualProjectile);
    Send("Start_Skill_hitall");
    engine.RunSeconds(0.6);
    // The second use adds another 80 to the first, the same amount as before.
    EXPECT_FLOAT_EQ(enemies[0]->Damaged, 160);
}

// ------------------------------------------------------------------ blade fan

TEST_F(Effects, BladeFanSpacesItsBladesAndEachStopsOneShot) {
    // 360 / 7 is cut to 51, and 6 * 51 = 306. Dividing without the cut would give about 308.6.
    EXPECT_EQ(FanShieldController::BladeAngle(6, 7), 306) << "51 degrees apart, whole-number division";

    auto* buff = engine.CreateObject("Buffs")->AddComponent<FanShieldBladesBuff>();
    buff->NumOfBlades = 2;
    // Registered before the fan is created, since the fan takes its number of blades from this
    // buff when it starts.
    BuffsManager::buffs.emplace_back(buff);
    auto blade = MakeTemplate("Blade");
    blade->tag = "Player";
    blade->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    auto* bc = blade->AddComponent<BoxCollider2D>();
    bc->SetSize({1, 1});
    // Holds the blade's collider 2 units from the fan's centre, so turning the fan moves it round
    // a circle of that radius.
    bc->SetOffset({2, 0});
    bc->SetTrigger(true);
    blade->AddComponent<FanShieldBladeController>();
    GameObject* fanGo = engine.CreateObject("Fan");
    fanGo->tag = "Player";
    auto* fan = fanGo->AddComponent<FanShieldController>();
    // Must be set before the next frame, in which the fan creates its blades from it.
    fan->FanShieldBladePrefab = blade.get();
    engine.RunFrames(1);
    ASSERT_EQ(fan->bladesLeft(), 2);
    // With two blades the spacing is 360 / 2, so the second one stands at 180 degrees.
    EXPECT_FLOAT_EQ(fanGo->transform().GetChild(1).localRotation, 180);
    engine.RunSeconds(0.5);
    // Near half a turn the wrapped angle may come out as just under 180 or just over -180, so its
    // size is compared without the sign. One turn per second is 6 degrees per frame at 60 frames
    // per second, and the tolerance of 8 covers one frame more or less.
    EXPECT_NEAR(std::fabs(WrapAngle(fanGo->transform().rotation())), 180, 8)
        << "half a clockwise turn in 0.5 s";

    Ref<GameObject> fanRef(fanGo);
    for (int i = 0; i < 2; ++i) {
        // Resting on the blades' circle: a blade sweeps through it within a turn.
        Ref<Ball> shot(EnemyBall({0, 2}, {0, 0}, 10));
        // A full turn takes 1 s, so even the last remaining blade passes the shot within 1.5 s.
        RunUntil([&] { return !shot; }, 1.5);
        EXPECT_FALSE(shot) << "stopped by a blade";
        engine.RunSeconds(0.3);
    }
    // The fan outlives its last blade for a while, so its removal is checked after a further
    // pause, through the Ref and not the raw pointer.
    engine.RunSeconds(1.1);
    EXPECT_FALSE(fanRef) << "with no blade left the fan removes itself";
}

}  // namespace
}  // namespace qm::test
