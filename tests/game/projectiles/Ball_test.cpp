// Magic balls: the charge on the staff, the launch rule, the kinds' impacts, the
// steals, and the lightning ray.
#include "BattleFixture.h"
#include "game/combat/EnemyMageController.h"
#include "game/combat/PlayerMageController.h"
#include "game/combat/SinglePartController.h"
#include "game/projectiles/ProjectileEmitter.h"

namespace qm::test {
namespace {

// Row builds a ball kind and its catalogue entry. From there a test takes one of two ways: Hold
// puts a ball on a staff, where it charges and is fired, while Loose makes one already charged and
// launched. Touch then delivers the hit at once, so results can be checked on the next line.
class BallTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        EventManager::StartListening(Events::BallCharged, ListenerKey::Tagged(this, 1),
                                     EventManager::NoParam([this] { ++chargedEvents; }));
    }

    /// A ball kind's template with a glow, a tail and a trigger body, and its catalogue row.
    template <class K>
    K* Row(const std::string& id, DamageType type, float damage, float chargeTime = 0.5f) {
        GameObject* t = Template(id, [chargeTime](GameObject& g) {
            auto* b = g.AddComponent<K>();
            b->ChargeTime = chargeTime;
            g.AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
            auto* c = g.AddComponent<CircleCollider2D>();
            c->SetRadius(0.2f);
            c->SetTrigger(true);
            // The glow has a colour of its own so that the charge-complete flash can be seen to
            // copy it.
            g.CreateChild("Glow")->AddComponent<ParticleSystem>()->startColor = Color{1, 0.4f, 0, 1};
            // The tail matters for timing: a charged ball that has one stays for half a second
            // after its hit, and several tests rely on that 0.5.
            g.CreateChild("Tail")->AddComponent<BallTailMarker>();
        });
        ProjectileItem item;
        item.ID = id;
        item.Prefab = t;
        item.Damage = damage;
        item.DmgType = type;
        item.Speed = 20;
        item.Force = 5;
        // Charged and inert balls get different sound names, so the recorded sounds tell which way
        // a launch or a hit went.
        item.FireSound = "Launch";
        item.ImpactSound = "Impact";
        item.ChargedSound = "Charged";
        item.InertFireSound = "InertLaunch";
        item.InertImpactSound = "InertImpact";
        // Only electric rows get the ray as their impact, since a lightning ball places one for
        // each fighter it strikes.
        item.ImpactPrefab = type == DamageType::ELECTRICITY ? rayTemplate : nullptr;
        auto* k = t->GetComponent<K>();
        // The template itself is given its item and set up before the row enters the catalogue,
        // because Hold and Loose find it there by id and work from copies of it.
        k->SetDatabaseItem(item);
        k->Init();
        ProjectilesManager::MagicBalls.push_back(item);
        return k;
    }

    /// A staff top at `at`; held by a fighter whose balls drive the charge gauge unless
    /// `playersStaff` is false.
    StaffTop* Staff(Vec2 at = {0, 2}, const std::string& tag = "Player", bool playersStaff = true) {
        GameObject* holder = engine->CreateObject(tag + "Holder");
        // The tag marks the side and goes on both holder and staff. Whether a ball moves the gauge
        // depends on drivesGauge, so a test can set the two independently.
        holder->tag = tag;
        holder->AddComponent<HolderFighter>()->drivesGauge = playersStaff;
        GameObject* s = holder->CreateChild("Staff");
        s->tag = tag;
        s->transform().localPosition = {at.x, at.y, 0};
        return s->AddComponent<StaffTop>();
    }

    Ball* Hold(StaffTop* top, const std::string& id) {
        // The staff hands back a general projectile; the cast gives null, and a failed
        // expectation, if the id belongs to something that is no ball.
        auto* b = dynamic_cast<Ball*>(top->CreateProjectile(id));
        EXPECT_NE(b, nullptr);
        return b;
    }

    /// A launched, charged ball placed at `at`, ready to strike (gravity off).
    template <class K>
    K* Loose(const std::string& id, Vec2 at, const std::string& tag = "Player") {
        ProjectileItem* item = ProjectilesManager::GetMagicBallByID(id);
        GameObject* go = Instantiate(*item->Prefab, Vec3{at, 0}, 0);
        go->tag = tag;
        auto* b = go->GetComponent<K>();
        // Set directly, so no charge event is sent. It has to come before Launch, which turns a
        // ball that is still uncharged into a weak physical shot for good.
        b->isCharged = true;
        b->body()->SetGravityScale(0);
        // A tiny force, so the ball counts as launched but hardly moves away from where the test
        // placed it.
        b->Launch(0.01f);
        return b;
    }

    /// What a contact would do, without waiting for the physics to bring the ball there.
    static void Touch(Projectile& p, GameObject& part) {
        // A part without a collider is passed over silently, so the struck object has to have one.
        if (auto* c = part.GetComponent<Collider2D>()) p.OnTriggerEnter2D(*c);
    }

    PlayerMageController* InactiveMage(float damaged) {
        GameObject* go = engine->CreateObject("Mage");
        // Switched off before the controller is added: the tests need a mage only as the one a
        // steal heals, not one that takes part in the battle.
        go->SetActive(false);
        auto* m = go->AddComponent<PlayerMageController>();
        m->Damaged = damaged;
        return m;
    }

    int chargedEvents = 0;
};

TEST_F(BallTest, ABallChargesOnTheStaffAndSendsBallChargedOnce) {
    Row<SimpleBall>("tstb", DamageType::FIRE, 30, 0.5f);
    StaffTop* top = Staff();
    Ball* ball = Hold(top, "tstb");
    int onCharged = 0;
    ball->onCharged.Connect([&] { ++onCharged; });
    engine->Frame();  // start: inert look on, glow hidden
    ASSERT_TRUE(ball->inertBall);
    EXPECT_EQ(ball->inertBall->transform().parent(), &ball->transform());
    ASSERT_TRUE(ball->mainPS);
    EXPECT_EQ(ball->mainPS->gameObject()->name, "Glow");
    EXPECT_FALSE(ball->mainPS->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(ball->fullChargeTime, 0.5f);

    // A quarter of a second into a charge of half a second, so the gauge should stand near 0.5.
    engine->RunSeconds(0.25);
    EXPECT_FALSE(ball->isCharged);
    EXPECT_NEAR(ChargeMeter::Charge, 0.5, 0.05);
    // Taken while the inert look still exists, so the test can see later that charging destroyed
    // it.
    Ref<GameObject> inert(ball->inertBall);
    ASSERT_TRUE(RunUntil([&] { return ball->isCharged; }, 0.5));
    // The charge takes 0.5 s and begins after the first frame, which adds a sixtieth; the
    // tolerance allows for about two frames either way.
    EXPECT_NEAR(engine->time(), 0.5 + 1.0 / 60, 0.04);
    EXPECT_EQ(chargedEvents, 1);
    EXPECT_EQ(onCharged, 1);
    EXPECT_TRUE(ball->mainPS->gameObject()->activeSelf());
    EXPECT_EQ(sounds, (std::vector<std::string>{"Charged"}));
    ball->Charge();  // once only
    engine->RunSeconds(0.5);
    EXPECT_EQ(chargedEvents, 1);
    EXPECT_FALSE(inert);
    // The charge-complete flash took the glow's colour.
    auto* flash = engine->FindObjectByName("ChargeDone");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetComponent<ParticleSystem>()->startColor, (Color{1, 0.4f, 0, 1}));

    // The shooter passes false for charged, yet the ball keeps its full 30 damage and its fire:
    // its own state decides, not this argument.
    top->FireProjectile(1, {1, 0}, false, nullptr);
    EXPECT_EQ(ball->Damage, 30);
    EXPECT_EQ(ball->DmgType, DamageType::FIRE);
    EXPECT_EQ(ChargeMeter::Charge, 0);
    EXPECT_EQ(sounds.back(), "Launch");
}

TEST_F(BallTest, OnlyThePlayersBallsMoveTheChargeGauge) {
    Row<SimpleBall>("tstb", DamageType::FIRE, 30, 1.0f);
    Ball* enemys = Hold(Staff({10, 2}, "Enemy", false), "tstb");
    engine->RunSeconds(0.5);
    EXPECT_EQ(ChargeMeter::Charge, 0) << "an enemy mage's charge is not the player's";

    Ball* players = Hold(Staff(), "tstb");
    engine->RunSeconds(0.25);
    // The player's ball is a quarter into its 1 s charge while the enemy's is at about three
    // quarters, so a value near 0.25 can only be the player's.
    EXPECT_NEAR(ChargeMeter::Charge, 0.25, 0.05);
    enemys->Launch(1);
    EXPECT_NEAR(ChargeMeter::Charge, 0.25, 0.05) << "an enemy's launch leaves the player's gauge";
    players->Launch(1);
    EXPECT_EQ(ChargeMeter::Charge, 0);
}

TEST_F(BallTest, ABallLaunchedBeforeItsChargeIsAWeakPhysicalShotForGood) {
    Row<SimpleBall>("tstb", DamageType::ICE, 30, 0.5f);
    StaffTop* top = Staff();
    Ball* ball = Hold(top, "tstb");
    // ChargeTime counts down to zero while the ball is held; fullChargeTime keeps the starting
    // value. This stops shortly before the end, with at most 0.1 s to go.
    ASSERT_TRUE(RunUntil([&] { return ball->ChargeTime <= 0.1f; }, 1));
    EXPECT_FALSE(ball->isCharged);
    ball->body()->SetGravityScale(0);               // keep it in the air
    top->FireProjectile(1, {1, 0}, true, nullptr);  // the shooter's charged flag alone does not charge it
    EXPECT_TRUE(ball->isLaunched);
    EXPECT_FALSE(ball->isCharged);
    // Launched too early, the ball loses its row's 30 damage and its ice and strikes for 10 as a
    // physical shot.
    EXPECT_EQ(ball->Damage, 10);
    EXPECT_EQ(ball->DmgType, DamageType::PHYSICAL);
    EXPECT_EQ(sounds.back(), "InertLaunch");
    Ref<GameObject> obj(ball->gameObject());
    // Far longer than the 0.1 s that was missing, so a ball that went on charging in flight would
    // be charged by now.
    engine->RunSeconds(1);
    ASSERT_TRUE(obj);
    EXPECT_FALSE(ball->isCharged);
    EXPECT_EQ(chargedEvents, 0);
    // Even a direct call must be refused once the ball has been launched.
    ball->Charge();
    EXPECT_FALSE(ball->isCharged);
}

TEST_F(BallTest, WithoutChargingABallIsChargedOnItsFirstFrame) {
    Row<SimpleBall>("tstb", DamageType::FIRE, 30, 5);
    ParametrLevel::charging = false;
    Ball* ball = Hold(Staff(), "tstb");
    // With charging off the 5 s of the row do not count: a single frame is enough, and the event
    // is still sent once. The full charge time reads 0, so code that divides by it has to expect
    // that.
    engine->Frame();
    EXPECT_TRUE(ball->isCharged);
    EXPECT_EQ(chargedEvents, 1);
    EXPECT_EQ(ball->fullChargeTime, 0);

    GameObject* button = engine->CreateObject("Button");
    auto* mode = button->AddComponent<ParametrLevel>();
    // Called by name with a text argument, the way a button in a scene calls it; the text "true"
    // has to be turned into the flag.
    EXPECT_TRUE(mode->CallMethod("LoadLevelCharging", "true"));
    EXPECT_TRUE(ParametrLevel::charging);
}

struct LaunchCase {
    float force;
    float angle;
    // Lets a failed case print its force and angle in place of raw bytes.
    friend void PrintTo(const LaunchCase& c, std::ostream* os) {
        *os << "force " << c.force << " at " << c.angle;
    }
};

class LaunchTest : public BallTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchTest, TheImpulseIsDirectionTimesSpeedTimesForce) {
    Row<SimpleBall>("tstb", DamageType::FIRE, 30);
    StaffTop* top = Staff();
    Ball* ball = Hold(top, "tstb");
    const LaunchCase c = GetParam();
    Vec2 dir = Vec2::FromAngleDeg(c.angle);
    top->FireProjectile(c.force, dir, false, nullptr);
    Vec2 v = ball->body()->velocity();
    EXPECT_NEAR(v.x, dir.x * 20 * c.force, 1e-3);
    EXPECT_NEAR(v.y, dir.y * 20 * c.force, 1e-3);
    EXPECT_EQ(ball->oldVelocity2D, v);
    EXPECT_TRUE(ball->collider()->enabled());
    // The template's body is kinematic so that the staff can carry it; only the launch hands the
    // ball over to the physics.
    EXPECT_EQ(ball->body()->bodyType(), RigidbodyType2D::Dynamic);
}

// The cases cover full force, two slanted shots, one of them backwards, and a weak downward one:
// 0.11 at -30 degrees is a speed of 2.2, about 1.91 across and 1.1 down.
INSTANTIATE_TEST_SUITE_P(Balls, LaunchTest,
                         ::testing::Values(LaunchCase{1, 0}, LaunchCase{0.5f, 45}, LaunchCase{0.25f, 120},
                                           LaunchCase{0.11f, -30}));

TEST_F(BallTest, AHolderKeepsOneWaitingBall) {
    Row<SimpleBall>("tstb", DamageType::FIRE, 30);
    StaffTop* top = Staff();
    Ball* first = Hold(top, "tstb");
    engine->Frame();
    ASSERT_TRUE(first->inertBall);
    // Created straight under the staff, around CreateProjectile, so the ball itself has to notice
    // that another is already waiting. The first must have had its start frame by then, and it is
    // the newcomer that goes.
    GameObject* extra = Instantiate(*ProjectilesManager::GetMagicBallByID("tstb")->Prefab, &top->transform());
    Ref<GameObject> extraRef(extra);
    engine->RunFrames(2);
    EXPECT_FALSE(extraRef);
    EXPECT_TRUE(first->gameObject());
}

TEST_F(BallTest, ABallHeldThirtySecondsOfGameTimeIsRemovedBeforeItsLaunch) {
    Row<SimpleBall>("tstb", DamageType::FIRE, 30);
    StaffTop* top = Staff();
    Ball* ball = Hold(top, "tstb");
    Ref<GameObject> obj(ball->gameObject());
    engine->RunSeconds(29.9);
    EXPECT_TRUE(obj);
    // Together with the 29.9 s above this passes the limit of 30 s by a tenth.
    engine->RunSeconds(0.2);
    EXPECT_FALSE(obj);
    EXPECT_EQ(top->GetProjectile(), nullptr);
    top->FireProjectile(1, {1, 0}, false, nullptr);  // launches nothing
}

TEST_F(BallTest, AnUnchargedBallStrikesForTenAndVanishesAtOnce) {
    Row<SimpleBall>("tstb", DamageType::FIRE, 30);
    Figure f = MakeFigure({3, 0});
    StaffTop* top = Staff({0, 1});
    Ball* ball = Hold(top, "tstb");
    engine->Frame();
    top->FireProjectile(1, {1, 0}, false, nullptr);
    Ref<GameObject> obj(ball->gameObject());
    // Drops the launch sound, so that the first entry below is the sound of the hit.
    sounds.clear();
    Touch(*ball, *f.torso);
    // One frame is not enough for the charge of 0.5 s, so the blow is worth 10 and not the row's
    // 30.
    EXPECT_FLOAT_EQ(f.character->Damaged, 10);
    // Zero means the ball goes in the very next frame. It leaves no glow or tail to wait for,
    // unlike a charged ball.
    EXPECT_EQ(ball->destroyTime, 0);
    EXPECT_EQ(sounds.front(), "InertImpact");
    EXPECT_NE(engine->FindObjectByName("InertHit"), nullptr);
    engine->Frame();
    EXPECT_FALSE(obj);
}

// Bursts made outside the effect pool must go once played: a long battle would pile them up.
TEST_F(BallTest, TheBurstsOfAHeadshotAndAnInertHitAreRemovedOnceTheyHavePlayed) {
    Row<SimpleBall>("tstb", DamageType::PHYSICAL, 30);
    Figure f = MakeFigure({3, 0});
    f.character->Health = 1000;
    StaffTop* top = Staff({0, 1});
    Ball* ball = Hold(top, "tstb");
    engine->Frame();
    top->FireProjectile(1, {1, 0}, false, nullptr);
    Touch(*ball, *f.head);
    // The references are taken while both bursts exist; once they have gone, a lookup by name
    // could not tell removal from a burst that was never made.
    Ref<GameObject> inert(engine->FindObjectByName("InertHit"));
    Ref<GameObject> headshot(engine->FindObjectByName("HeadshotBurst"));
    ASSERT_TRUE(inert);
    ASSERT_TRUE(headshot);
    engine->RunSeconds(1);
    EXPECT_TRUE(inert) << "still playing";
    // This adds the full effect life to the second already spent, so the bursts are past their end
    // whatever part of that second counted.
    engine->RunSeconds(ProjectileFx::kHitEffectLife);
    EXPECT_FALSE(inert);
    EXPECT_FALSE(headshot);
}

TEST_F(BallTest, AChargedBallLeavesItsGlowAndTailBehind) {
    Row<SimpleBall>("tstb", DamageType::PHYSICAL, 30);
    Figure f = MakeFigure({3, 0});
    SimpleBall* ball = Loose<SimpleBall>("tstb", {2.8f, 1});
    Ref<GameObject> obj(ball->gameObject());
    Touch(*ball, *f.torso);
    EXPECT_FLOAT_EQ(f.character->Damaged, 30);
    EXPECT_FLOAT_EQ(ball->destroyTime, 0.5f);  // a tail: half a second
    GameObject* glow = engine->FindObjectByName("Glow");
    GameObject* tail = engine->FindObjectByName("Tail");
    ASSERT_TRUE(glow && tail);
    // Glow and tail lose their parent at the hit so that they can fade where they are, apart from
    // the ball. The glow also stops emitting, and after 0.6 s none of the three is left.
    EXPECT_EQ(glow->transform().parent(), nullptr);
    EXPECT_EQ(tail->transform().parent(), nullptr);
    EXPECT_FALSE(glow->GetComponent<ParticleSystem>()->isEmitting());
    engine->RunSeconds(0.6);
    EXPECT_FALSE(obj);
    EXPECT_EQ(engine->FindObjectByName("Glow"), nullptr);
    EXPECT_EQ(engine->FindObjectByName("Tail"), nullptr);
}

TEST_F(BallTest, AChargedFireBallStrikesTheOthersOnceThenTheOneItTouched) {
    Row<FireBall>("frbl", DamageType::FIRE, 30);
    std::vector<std::string> log;
    auto dummy = [&](const char* name, Vec2 at) {
        GameObject* d = engine->CreateObject(name);
        d->tag = "Enemy";
        d->transform().localPosition = {at.x, at.y, 0};
        d->AddComponent<CircleCollider2D>()->SetRadius(0.4f);
        d->AddComponent<RecordingTarget>()->log = &log;
        return d;
    };
    // Distances from the ball at (4.3, 1): touched 0.7, left 0.8, above about 2.1 and far 4.7.
    // Only far lies outside the explosion.
    GameObject* touched = dummy("touched", {5, 1});
    GameObject* left = dummy("left", {3.5f, 1});
    dummy("above", {5, 3});
    dummy("far", {9, 1});
    GameObject* own = dummy("own", {5.5f, 1.5f});
    // Stands inside the explosion but carries the ball's own tag, so it must not appear in the
    // log.
    own->tag = "Player";
    FireBall* ball = Loose<FireBall>("frbl", {4.3f, 1});
    engine->Frame();  // the physics world knows the dummies
    // Gives the ball a known velocity, which the touched target must receive unchanged.
    ball->body()->SetVelocity({20, 0});
    Touch(*ball, *touched);
    // Left, above and touched, with the touched one last: the explosion deals with the others
    // before the direct hit lands.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back(), "touched");
    EXPECT_EQ(std::count(log.begin(), log.end(), "left"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "above"), 1);
    // The others were pushed away from the ball, the touched one with the ball's own velocity.
    EXPECT_LT(left->GetComponent<RecordingTarget>()->lastVelocity.x, 0);
    EXPECT_NEAR(touched->GetComponent<RecordingTarget>()->lastVelocity.x, 20, 1e-3);
    EXPECT_EQ(ball->charactersHitted.size(), 2u);
}

TEST_F(BallTest, AChargedLightningBallStrikesEveryFighterAroundOnceWithARay) {
    Row<LightningBall>("lnbl", DamageType::ELECTRICITY, 20);
    Figure touched = MakeFigure({5, 0}, "Enemy");
    Figure near = MakeFigure({7.5f, 0}, "Enemy");
    // The fighter at 3 shares the ball's tag, yet the lightning strikes it all the same, unlike
    // the fire ball's explosion, which spares its own side.
    Figure mage = MakeFigure({3, 0}, "Player");  // the radius knows no sides
    Figure far = MakeFigure({12, 0}, "Enemy");
    LightningBall* ball = Loose<LightningBall>("lnbl", {4.4f, 1});
    engine->Frame();
    Touch(*ball, *touched.torso);
    EXPECT_EQ(ball->totalCharacters.size(), 3u);
    for (Figure* f : {&touched, &near, &mage}) EXPECT_TRUE(f->character->isShocked);
    EXPECT_FALSE(far.character->isShocked);
    // One ray per fighter, each from the ball to the struck part, plus the five of each shock.
    auto rays = engine->FindObjectsOfType<LightningRayController>();
    // Three rays from the ball and five for each of the three shocks make 18.
    EXPECT_EQ(rays.size(), 3u + 3 * 5);
    EXPECT_FLOAT_EQ(ball->destroyTime, 0.5f);  // the tail shortens the lightning's 2 s
    // Long enough for the shocks to run their course: by then the three struck fighters are dead
    // and the rays have removed themselves.
    engine->RunSeconds(2.2);
    for (Figure* f : {&touched, &near, &mage}) EXPECT_TRUE(f->character->isDead);
    EXPECT_TRUE(engine->FindObjectsOfType<LightningRayController>().empty());
}

TEST_F(BallTest, ALightningBallThatFindsNoFighterGoesInHalfASecond) {
    Row<LightningBall>("lnbl", DamageType::ELECTRICITY, 20);
    LightningBall* ball = Loose<LightningBall>("lnbl", {40, 1});
    // Without this the tail alone would bring the time to half a second, and the test could not
    // tell that finding no fighter does so too.
    ball->GetComponentInChildren<BallTailMarker>()->gameObject()->transform().SetParent(nullptr);
    engine->Frame();
    Touch(*ball, *ground);
    EXPECT_FLOAT_EQ(ball->destroyTime, 0.5f);
}

TEST_F(BallTest, AChargedBlackHoleKillsAndSwallowsWhatIsNearTheMageIncluded) {
    Row<BlackHoleBall>("bhbl", DamageType::BLACKHOLE, 10);
    Figure touched = MakeFigure({5, 0}, "Enemy", 1000);
    Figure immune = MakeFigure({6.5f, 0}, "Enemy", 1000);
    // A resistance of 1 to this damage type is what lets this figure outlive the hole; the other
    // two have none and die.
    immune.character->Resistances.push_back({DamageType::BLACKHOLE, 1});
    Figure mage = MakeFigure({3, 0}, "Player");
    // Swallowed parts are destroyed, so the torso has to be followed through a reference and not
    // by its pointer.
    Ref<GameObject> torso(touched.torso);
    BlackHoleBall* ball = Loose<BlackHoleBall>("bhbl", {4.4f, 1.2f});
    Ref<GameObject> ballObj(ball->gameObject());
    engine->Frame();
    Touch(*ball, *touched.torso);
    EXPECT_TRUE(touched.character->isDead);
    EXPECT_TRUE(mage.character->isDead);
    EXPECT_FALSE(immune.character->isDead);
    EXPECT_FLOAT_EQ(ball->destroyTime, 0.5f);
    // Pulled in: the parts come within a unit of the ball and vanish into it.
    ASSERT_TRUE(RunUntil([&] { return !torso; }, 0.5));
    // The part disappears during the pull, while the ball is still there; the ball itself goes
    // only when its half second is over.
    EXPECT_TRUE(ballObj);
    engine->RunSeconds(0.6);
    EXPECT_FALSE(ballObj);
}

TEST_F(BallTest, ABlackHoleDrawsInOtherProjectilesAndStrikesLooseParts) {
    Row<BlackHoleBall>("bhbl", DamageType::BLACKHOLE, 10);
    Row<SimpleBall>("tstb", DamageType::FIRE, 10);
    // A ball from the other side, 2 units right of the hole and 2 above it.
    SimpleBall* other = Loose<SimpleBall>("tstb", {2, 3}, "Enemy");
    GameObject* limb = engine->CreateObject("Limb");
    limb->transform().localPosition = {1, 1, 0};
    limb->AddComponent<Rigidbody2D>()->SetGravityScale(0);
    limb->AddComponent<CapsuleCollider2D>();
    limb->AddComponent<SinglePartController>();
    BlackHoleBall* ball = Loose<BlackHoleBall>("bhbl", {0, 1});
    engine->Frame();
    // The hit is played by hand: first the velocity and the collision step, then the damage on the
    // ground, so the pull is tested without a fighter being touched.
    ball->Velocity2D = {1, 0};
    ball->ColliderHitHandle();
    ball->ApplyDamage(ground);
    Vec2 v = other->body()->velocity();
    // The pull points straight at the hole and replaces the old velocity: from an offset of (-2,
    // -2) it comes to (-10, -10), five times the offset.
    EXPECT_NEAR(v.x, -10, 0.1);
    EXPECT_NEAR(v.y, -10, 0.1);
    // The limb lies to the right of the hole, so being drawn in means moving left. It belongs to
    // no fighter and still has to be pulled and swallowed.
    EXPECT_LT(limb->GetComponent<Rigidbody2D>()->velocity().x, 0);
    Ref<GameObject> limbRef(limb);
    EXPECT_TRUE(RunUntil([&] { return !limbRef; }, 0.6));
    engine->RunSeconds(0.6);
    EXPECT_FLOAT_EQ(ball->BlackHoleDuration, 0.5f);  // restored once the pull is over
}

TEST_F(BallTest, UnchargedKindsOnlyStrikeWhatTheyTouch) {
    Row<FireBall>("frbl", DamageType::FIRE, 30);
    Row<BlackHoleBall>("bhbl", DamageType::BLACKHOLE, 30);
    Row<LightningBall>("lnbl", DamageType::ELECTRICITY, 30);
    for (const char* id : {"frbl", "bhbl", "lnbl"}) {
        SCOPED_TRACE(id);
        Figure touched = MakeFigure({5, 0});
        Figure near = MakeFigure({6, 0});
        ProjectileItem* item = ProjectilesManager::GetMagicBallByID(id);
        GameObject* go = Instantiate(*item->Prefab, Vec3{4.7f, 1, 0}, 0);
        go->tag = "Player";
        // Loose is not used here because it would mark the ball charged. Launched without that,
        // each kind loses its area effect and its 30 damage becomes 10.
        auto* b = go->GetComponent<Ball>();
        b->body()->SetGravityScale(0);
        b->Launch(0.01f);
        Touch(*b, *touched.torso);
        EXPECT_FLOAT_EQ(touched.character->Damaged, 10);
        // This figure stands one unit from the touched one, close enough for any of the charged
        // effects to reach it.
        EXPECT_EQ(near.character->Damaged, 0);
        EXPECT_FALSE(near.character->isDead);
        // Both figures go before the next kind is tried, since the next pair is built on the same
        // spots and would otherwise overlap them.
        Destroy(touched.root);
        Destroy(near.root);
        engine->Frame();
    }
}

TEST_F(BallTest, StealsRestoreTheMageAndShowTheirEffect) {
    Row<FireBall>("frbl", DamageType::FIRE, 30);
    PlayerMageController* mage = InactiveMage(20);
    Figure enemy = MakeFigure({5, 0}, "Enemy", 1000);
    MakeFigure({6, 0}, "Enemy", 1000);  // reached by the explosion as well
    FireBall* ball = Loose<FireBall>("frbl", {4.3f, 1});
    // The heal goes to the originator, not to whoever stands nearest, so a ball without one set
    // has nobody to restore.
    ball->Originator = mage;
    ball->isVampire = true;
    ball->HealthSteal = 5.7f;
    engine->Frame();
    Touch(*ball, *enemy.torso);
    // Vampire 10 and steal 5.7, once per ball however many the explosion reaches.
    EXPECT_FLOAT_EQ(mage->Damaged, 20 - 10 - 5.7f);
    EXPECT_TRUE(mage->isHealed);
    auto* steal = engine->FindObjectOfType<HealthMannaStealEffect>();
    ASSERT_NE(steal, nullptr);
    EXPECT_EQ(engine->FindObjectsOfType<HealthMannaStealEffect>().size(), 1u);

    // Nothing to heal: no steal effect.
    PlayerMageController* healthy = InactiveMage(0);
    Figure e2 = MakeFigure({20, 0}, "Enemy", 1000);
    FireBall* b2 = Loose<FireBall>("frbl", {19.4f, 1});
    b2->Originator = healthy;
    b2->HealthSteal = 5;
    engine->Frame();
    // Compared before and after, because the effect of the first steal may still be around. The
    // unhurt mage must add none, and its damage must stay at 0 and not fall below.
    size_t before = engine->FindObjectsOfType<HealthMannaStealEffect>(true).size();
    Touch(*b2, *e2.torso);
    EXPECT_EQ(healthy->Damaged, 0);
    EXPECT_EQ(engine->FindObjectsOfType<HealthMannaStealEffect>(true).size(), before);
}

TEST_F(BallTest, ManaStealNeedsAnEnemyMageAndAStealOnAPartIsNothing) {
    Row<SimpleBall>("tstb", DamageType::PHYSICAL, 1);
    PlayerMageController* mage = InactiveMage(0);
    Figure plain = MakeFigure({5, 0}, "Enemy", 1000);
    SimpleBall* a = Loose<SimpleBall>("tstb", {4.7f, 1});
    a->Originator = mage;
    a->ManaSteal = 3;
    Touch(*a, *plain.torso);
    // The ball hits and carries a mana steal, but this target is no mage and has no mana to give,
    // so no effect appears.
    EXPECT_EQ(engine->FindObjectsOfType<HealthMannaStealEffect>(true).size(), 0u);

    GameObject* enemyMage = engine->CreateObject("EnemyMage");
    enemyMage->tag = "Enemy";
    enemyMage->transform().localPosition = {10, 0, 0};
    auto* em = enemyMage->AddComponent<EnemyMageController>();
    em->Health = 1000;
    GameObject* body = enemyMage->CreateChild("Body");
    body->tag = "Enemy";
    // The collider is on a child while the controller is on the parent, so the steal has to find
    // the mage from the part that was struck.
    body->AddComponent<BoxCollider2D>();
    SimpleBall* b = Loose<SimpleBall>("tstb", {9.7f, 0});
    b->Originator = mage;
    b->ManaSteal = 3;
    Touch(*b, *body);
    EXPECT_EQ(engine->FindObjectsOfType<HealthMannaStealEffect>(true).size(), 1u);

    // A loose part is no fighter: no vampire heal.
    mage->Damaged = 30;
    GameObject* limb = engine->CreateObject("Limb");
    limb->AddComponent<BoxCollider2D>();
    limb->AddComponent<SinglePartController>();
    SimpleBall* c = Loose<SimpleBall>("tstb", {0.3f, 0});
    c->Originator = mage;
    c->isVampire = true;
    Touch(*c, *limb);
    // A vampire ball would have healed 10 and left 20; a limb with no fighter behind it must give
    // nothing.
    EXPECT_EQ(mage->Damaged, 30);
}

TEST_F(BallTest, ARayFollowsItsEndsAndRemovesItself) {
    GameObject* a = engine->CreateObject("A");
    GameObject* b = engine->CreateObject("B");
    b->transform().localPosition = {2, 0, 0};
    auto make = [&] {
        GameObject* go = Instantiate(*rayTemplate);
        auto* ray = go->GetComponent<LightningRayController>();
        ray->SetSides(a->transform(), b->transform());
        return ray;
    };
    LightningRayController* timed = make();
    Ref<GameObject> timedObj(timed->gameObject());
    // The start is a child of A, not of the ray, so it would stay behind on A unless the ray
    // destroys it as well.
    Ref<GameObject> timedStart(timed->start);
    EXPECT_EQ(timed->start->transform().parent(), &a->transform());
    // The two checks, at 0.65 s and 0.75 s, enclose the moment at which an undisturbed ray ends.
    engine->RunSeconds(0.65);
    EXPECT_TRUE(timedObj);
    engine->RunSeconds(0.1);
    EXPECT_FALSE(timedObj);
    EXPECT_FALSE(timedStart);  // its ends go with it

    LightningRayController* stretched = make();
    Ref<GameObject> stretchedObj(stretched->gameObject());
    engine->Frame();
    // The gap grows from 2 to 5.5 units, and a ray stretched that far breaks off within two
    // frames, long before its time is up.
    b->transform().localPosition = {5.5f, 0, 0};
    engine->RunFrames(2);
    EXPECT_FALSE(stretchedObj);

    // B comes back close to A first, so the next ray can only end because B is destroyed and not
    // because it is too long.
    b->transform().localPosition = {1, 0, 0};
    LightningRayController* orphan = make();
    Ref<GameObject> orphanObj(orphan->gameObject());
    engine->Frame();
    Destroy(b);
    engine->RunFrames(2);
    EXPECT_FALSE(orphanObj);

    GameObject* placed = Instantiate(*rayTemplate);
    auto* free = placed->GetComponent<LightningRayController>();
    // This form takes fixed points, so the ray's ends need no object to hang on.
    free->SetSides(Vec3{1, 1, 0}, Vec3{3, 1, 0});
    EXPECT_EQ(free->end->transform().position(), (Vec3{3, 1, 0}));
}

}  // namespace
}  // namespace qm::test
