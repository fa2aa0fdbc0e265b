// Projectiles in flight: contact filtering, the hit sequence, emitters, arrows,
// golem stones, slow motion and the removal timers.
#include "BattleFixture.h"
#include "engine/render/LineRenderer.h"
#include "game/projectiles/Arrow.h"
#include "game/projectiles/IForceShield.h"
#include "game/projectiles/ProjectileEmitter.h"

namespace qm::test {
namespace {

/// The simplest striking projectile: hands the hit to what it touched.
class TestBolt : public Projectile {
public:
    QM_COMPONENT(TestBolt)
    void ApplyDamage(GameObject* bodyPart) override {
        // target() is null after striking something that takes no damage, such as the ground, so
        // the check lets the bolt stop there without harming anyone.
        if (IDamagable* t = target()) t->Hit(bodyPart, *this);
    }
};

// Adds nothing to the interface: the contact filter test merely puts it on a wall, and its
// presence alone must let projectiles through.
class TestForceShield : public Component, public IForceShield {
public:
    QM_COMPONENT(TestForceShield)
};

// Supplies the stone to a GolemThrowingHand placed on a child object. The template is held by Ref,
// so stone.get() follows whatever the test assigned.
class TestGolem : public Component, public IGolemThrower {
public:
    QM_COMPONENT(TestGolem)
    Ref<GameObject> stone;
    GameObject* GolemProjectileTemplate() const override { return stone.get(); }
};

// Builds projectiles and obstacles in code, so that each test sets just the values it depends on.
// The emitter and arrow fixtures below inherit these helpers.
class ProjectileTest : public BattleFixture {
protected:
    /// A bolt flying along +x from `from` with no gravity, damage 10.
    TestBolt* Bolt(Vec2 from, const std::string& tag = "Player", Vec2 dir = {1, 0}) {
        GameObject* go = engine->CreateObject("Bolt");
        go->tag = tag;
        go->transform().localPosition = {from.x, from.y, 0};
        go->transform().localRotation = dir.AngleDeg();
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        rb->SetGravityScale(0);
        // Fast bolts could otherwise step over thin obstacles. At 20 units a second, a step of
        // 0.02 s for example covers 0.4 units, more than the 0.3 thickness of a Wall.
        rb->SetCollisionDetectionMode(CollisionDetectionMode2D::Continuous);
        auto* c = go->AddComponent<CircleCollider2D>();
        c->SetRadius(0.15f);
        // As a trigger the bolt reports contacts through OnTriggerEnter2D and is not pushed about
        // by what it touches.
        c->SetTrigger(true);
        auto* b = go->AddComponent<TestBolt>();
        // Damage and speed are set directly, so a bolt works without a catalogue row. Tests that
        // do assign a row call Init to overwrite these two values.
        b->Damage = 10;
        b->Speed = 20;
        return b;
    }

    // The wall is 0.3 wide and 3 tall around its centre: placed at y = 1.5 it reaches from 0 to 3,
    // across the path of a bolt flying at y = 1.
    GameObject* Wall(Vec2 at, const std::string& tag = "Untagged") {
        GameObject* w = engine->CreateObject("Wall");
        w->tag = tag;
        w->transform().localPosition = {at.x, at.y, 0};
        w->AddComponent<BoxCollider2D>()->SetSize({0.3f, 3});
        return w;
    }

    struct Counts {
        int hits = 0, headshots = 0;
    };
    // Connects counters to both events. Call it before Launch, or an early hit goes uncounted. The
    // returned pointer belongs to the fixture and must not be deleted.
    Counts* Watch(Projectile* p) {
        // Each Counts has its own allocation because the lambdas keep its address; stored by
        // value, the counters would move when the vector grows.
        counts_.push_back(std::make_unique<Counts>());
        Counts* c = counts_.back().get();
        p->HitEvent.Connect([c] { ++c->hits; });
        p->HeadshotEvent.Connect([c] { ++c->headshots; });
        return c;
    }
    std::vector<std::unique_ptr<Counts>> counts_;
};

TEST_F(ProjectileTest, AHitIsDeliveredOnceAndStopsTheProjectile) {
    Figure f = MakeFigure({6, 0});
    TestBolt* bolt = Bolt({0, 1});
    // The bolt is destroyed during the test, so its lifetime is followed through a Ref and the raw
    // pointer is not used after the last check on it.
    Ref<GameObject> boltObj(bolt->gameObject());
    Counts* seen = Watch(bolt);
    EXPECT_FALSE(bolt->collider()->enabled());  // held projectiles never strike
    bolt->Launch(1);
    EXPECT_TRUE(bolt->collider()->enabled());
    EXPECT_NEAR(bolt->body()->velocity().x, 20, 1e-3);
    EXPECT_NEAR(bolt->oldVelocity2D.x, 20, 1e-3);
    ASSERT_TRUE(RunUntil([&] { return bolt->isCollided; }, 1));
    EXPECT_FLOAT_EQ(f.character->Damaged, 10);
    EXPECT_EQ(seen->hits, 1);
    EXPECT_EQ(seen->headshots, 0);
    EXPECT_NEAR(bolt->Velocity2D.x, 20, 0.5);  // the velocity of the moment of contact
    // The body is stopped at the hit, while Velocity2D keeps the speed of the contact for those
    // who need it afterwards.
    EXPECT_EQ(bolt->body()->velocity(), Vec2{});
    EXPECT_FALSE(bolt->collider()->enabled());
    EXPECT_EQ(dynamic_cast<Character*>(bolt->target()), f.character);
    engine->RunSeconds(0.3);
    EXPECT_TRUE(boltObj);  // removed destroyTime (0.5 s) after the hit
    engine->RunSeconds(0.3);
    EXPECT_FALSE(boltObj);
    // Asked again after the removal: the time the bolt spent in the body must not have added a
    // second 10.
    EXPECT_FLOAT_EQ(f.character->Damaged, 10);
}

struct PassCase {
    const char* name;
    // Changes the wall, the bolt or the shooter before launch, so that one property at a time
    // decides whether the wall is struck.
    std::function<void(GameObject& wall, Projectile& bolt, Figure& shooter)> setUp;
    bool passes;
    // GoogleTest finds this overload and prints the case name in failure messages instead of the
    // raw bytes of the struct.
    friend void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }
};

class ContactFilterTest : public ProjectileTest, public ::testing::WithParamInterface<PassCase> {};

// The bolt starts at x = 0 with the wall at 3 and an enemy behind it at 6. A bolt that passes the
// wall must go on to hit the enemy, so both outcomes end in exactly one hit, and damage and
// position tell them apart.
TEST_P(ContactFilterTest, ProjectilesPassWhatTheyMustNotStrike) {
    const PassCase& c = GetParam();
    Figure shooter = MakeFigure({-3, 0}, "Player");
    Figure enemy = MakeFigure({6, 0});
    GameObject* wall = Wall({3, 1.5f});
    TestBolt* bolt = Bolt({0, 1});
    // Runs before Launch, since the originator, tags and layers have to be in place when the first
    // contact is judged.
    c.setUp(*wall, *bolt, shooter);
    Counts* seen = Watch(bolt);
    bolt->Launch(1);
    ASSERT_TRUE(RunUntil([&] { return bolt->isCollided; }, 1.5));
    EXPECT_EQ(seen->hits, 1);
    if (c.passes) {
        EXPECT_FLOAT_EQ(enemy.character->Damaged, 10);
        // The limits leave room for the sizes of the colliders: past 5 the wall at 3 is well
        // behind, while a bolt stopped by the wall stays short of 3.5.
        EXPECT_GT(bolt->transform().position().x, 5);
    } else {
        EXPECT_EQ(enemy.character->Damaged, 0);
        EXPECT_LT(bolt->transform().position().x, 3.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactFilterTest,
    ::testing::Values(
        PassCase{"plain", [](GameObject&, Projectile&, Figure&) {}, false},
        PassCase{"own tag", [](GameObject& w, Projectile&, Figure&) { w.tag = "Player"; }, true},
        PassCase{"debris", [](GameObject& w, Projectile&, Figure&) { w.layer = Layers::Debris; }, true},
        PassCase{"defence layer", [](GameObject& w, Projectile&, Figure&) { w.layer = Layers::EnemyDefence; },
                 true},
        PassCase{"force shield",
                 [](GameObject& w, Projectile&, Figure&) { w.AddComponent<TestForceShield>(); }, true},
        PassCase{"originator's body",
                 [](GameObject& w, Projectile& b, Figure& s) {
                     // The wall must stay at x = 3 in the bolt's path although its new parent
                     // stands at x = -3, hence the second argument.
                     w.transform().SetParent(&s.root->transform(), true);
                     // With a tag other than the bolt's, the wall cannot pass under the own tag
                     // rule, leaving Originator as the reason.
                     w.tag = "Enemy";
                     b.Originator = s.character;
                 },
                 true},
        PassCase{"projectile held by a figure",
                 [](GameObject& w, Projectile&, Figure& s) {
                     w.transform().SetParent(&s.root->transform(), true);
                     w.tag = "Enemy";
                     // No Originator is set here; the Projectile component on a part of a figure
                     // is what lets the bolt through.
                     w.AddComponent<Projectile>();
                 },
                 true},
        PassCase{"another side's figure",
                 [](GameObject& w, Projectile&, Figure& s) {
                     // The control for the two cases above: same parent and same tag, but neither
                     // an Originator nor a Projectile component, and the wall is struck.
                     w.transform().SetParent(&s.root->transform(), true);
                     w.tag = "Enemy";
                 },
                 false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "own tag"
        // becomes own_tag. The cast to unsigned char is needed because isalnum is undefined for
        // negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ProjectileTest, AHeadPartRaisesTheHeadshotEventAndTheGroundStopsToo) {
    Figure f = MakeFigure({6, 0}, "Enemy", 1000);
    // At a height of 1.9 the bolt meets the head; the other tests fly at 1 and strike the body
    // without a headshot.
    TestBolt* bolt = Bolt({0, 1.9f});
    Counts* seen = Watch(bolt);
    bolt->Launch(1);
    ASSERT_TRUE(RunUntil([&] { return bolt->isCollided; }, 1));
    EXPECT_EQ(seen->headshots, 1);
    EXPECT_FLOAT_EQ(f.character->Damaged, 20);  // doubled on the head

    // Dropped at x = 20, well away from the figure at 6, so that the ground is what it meets.
    TestBolt* down = Bolt({20, 3}, "Player", {0, -1});
    Counts* groundSeen = Watch(down);
    down->Launch(1);
    ASSERT_TRUE(RunUntil([&] { return down->isCollided; }, 1));
    // The ground has no target to damage but still raises HitEvent, so listeners cannot take a hit
    // to mean that somebody was hurt.
    EXPECT_EQ(groundSeen->hits, 1);
    EXPECT_EQ(down->target(), nullptr);
}

TEST_F(ProjectileTest, ImpactAndLaunchSoundsFollowTheChargeState) {
    ProjectileItem item;
    item.FireSound = "Fire";
    item.ImpactSound = "Impact";
    item.InertFireSound = "InertFire";
    item.InertImpactSound = "InertImpact";
    item.ChargedSound = "Charged";
    item.Speed = 20;
    TestBolt* charged = Bolt({0, 1});
    charged->SetDatabaseItem(item);
    charged->Init();
    charged->Launch(1, true);
    TestBolt* inert = Bolt({0, 5});
    inert->SetDatabaseItem(item);
    inert->Init();
    inert->Launch(1, false);
    // Fully charged like the first bolt, so that the mute flag alone explains its silence at
    // launch.
    TestBolt* muted = Bolt({0, 9});
    muted->SetDatabaseItem(item);
    muted->Init();
    muted->forceMuteLaunch = true;
    muted->Launch(1, true);
    // The mute covers the charged sound too: "Charged" is missing from the list checked next.
    muted->PlayChargedSound();
    EXPECT_EQ(sounds, (std::vector<std::string>{"Fire", "InertFire"}));
    sounds.clear();
    // The wall spans y from -0.5 to 2.5, so it stops the charged bolt at 1 and leaves the bolts at
    // 5 and 9 flying. The impact list can then hold one sound.
    Wall({3, 1});
    ASSERT_TRUE(RunUntil([&] { return charged->isCollided; }, 1));
    EXPECT_EQ(sounds, (std::vector<std::string>{"Impact"}));
}

// SetDatabaseItem alone is not enough in these tests: Init follows it and brings the row into the
// projectile's own fields.
TEST_F(ProjectileTest, InitCopiesTheCatalogueRowAndTemplatesKeepTheirValuesWithout) {
    ProjectileItem item;
    item.Damage = 33;
    item.DmgType = DamageType::ICE;
    item.Speed = 17;
    item.FireSound = "F";
    item.ImpactSound = "I";
    item.ImpactPrefab = rayTemplate;
    TestBolt* b = Bolt({0, 1});
    b->SetDatabaseItem(item);
    b->Init();
    EXPECT_EQ(b->Damage, 33);
    EXPECT_EQ(b->DmgType, DamageType::ICE);
    EXPECT_EQ(b->Speed, 17);
    EXPECT_EQ(b->FireSound, "F");
    EXPECT_EQ(b->ImpactSound, "I");
    EXPECT_EQ(b->ImpactEffect.get(), rayTemplate);
    // Without a row, Init must leave the 10 and 20 set by Bolt, not overwrite them with the
    // defaults of an empty item.
    TestBolt* plain = Bolt({0, 3});
    plain->Init();
    EXPECT_EQ(plain->Damage, 10);
    EXPECT_EQ(plain->Speed, 20);
}

TEST_F(ProjectileTest, RemovalTimersRunOnGameTime) {
    TestBolt* held = Bolt({0, 1});
    Ref<GameObject> heldObj(held->gameObject());
    // At half speed 31 real seconds are 15.5 of game time and 61 are 30.5, so the bolt's removal
    // has to fall between those two. A timer on real time that ended by 31 s would fail the first
    // check.
    TimeManager::timeScale = 0.5f;
    engine->RunSeconds(31);
    EXPECT_TRUE(heldObj);  // 15.5 s of game time
    engine->RunSeconds(30);
    EXPECT_FALSE(heldObj);
    // timeScale is static and shared by everything in the game, so it goes back to 1 before the
    // next timer is measured.
    TimeManager::timeScale = 1;

    // Flies straight up from y = 100, where no figure or wall can end the flight before the timer
    // does.
    TestBolt* flying = Bolt({0, 100}, "Player", {0, 1});
    Ref<GameObject> flyingObj(flying->gameObject());
    // A force of 0.1 keeps the flight slow. The launch also replaces the long timer of a held
    // bolt: this one outlives 9.9 s but not 10.1 s.
    flying->Launch(0.1f);
    engine->RunSeconds(9.9);
    EXPECT_TRUE(flyingObj);
    engine->RunSeconds(0.2);
    EXPECT_FALSE(flyingObj);
}

TEST_F(ProjectileTest, EnemyProjectilesFlyStraightAndSlowDuringSlowMotion) {
    TestBolt* enemy = Bolt({0, 50}, "Enemy", Vec2::FromAngleDeg(30));
    TestBolt* own = Bolt({0, 80}, "Player", Vec2::FromAngleDeg(30));
    // Bolt switches gravity off, but the slowdown has to be seen acting on gravity, so both shots
    // get it back before launch.
    enemy->body()->SetGravityScale(1);
    own->body()->SetGravityScale(1);
    enemy->Launch(1);
    own->Launch(1);
    // Lets the launch settle at normal speed before the reference velocity is taken.
    engine->RunFrames(3);
    const Vec2 before = enemy->body()->velocity();
    TimeManager::timeScale = 0.5f;
    engine->RunFrames(20);
    Vec2 slow = enemy->body()->velocity();
    EXPECT_NEAR(slow.x, before.x * 0.5f, 0.05);
    EXPECT_NEAR(slow.y, before.y * 0.5f, 0.05);  // no drop while slowed
    EXPECT_NEAR(enemy->body()->gravityScale(), 0.5f, 1e-4);
    // Both bolts left with the same speed and angle, so the enemy's earlier velocity serves as the
    // reference for this one too. Full gravity has gone on pulling it down.
    EXPECT_LT(own->body()->velocity().y, before.y - 2);  // the player's own shots are not slowed
    TimeManager::timeScale = 1;
    engine->RunFrames(2);
    // Returning to normal speed must restore the full values. Halving again each frame, or
    // forgetting the old scale, would show up here.
    EXPECT_NEAR(enemy->body()->gravityScale(), 1, 1e-4);
    // Just x is compared, because gravity has begun to change y again.
    EXPECT_NEAR(enemy->body()->velocity().x, before.x, 0.05);
}

TEST_F(ProjectileTest, ReflectSendsTheProjectileAwayFasterTheFartherTheReflector) {
    GameObject* arrowObj = engine->CreateObject("Arrow");
    // Starts at 0.2 so that the value of 1 checked below must come from Reflect.
    arrowObj->AddComponent<Rigidbody2D>()->SetGravityScale(0.2f);
    auto* arrow = arrowObj->AddComponent<ArrowSimple>();
    GameObject* spearObj = engine->CreateObject("Spear");
    spearObj->AddComponent<Rigidbody2D>();
    auto* spear = spearObj->AddComponent<SpearSimple>();
    GameObject* helmet = engine->CreateObject("Helmet");
    helmet->transform().localPosition = {2, 0, 0};
    // The casts give the list one element type, as a braced list cannot mix ArrowSimple and
    // SpearSimple pointers.
    for (Projectile* p : {static_cast<Projectile*>(arrow), static_cast<Projectile*>(spear)}) {
        // The incoming velocity points up and to the right, yet the result is purely along -x: the
        // direction comes from the helmet at x = 2, not from a mirrored flight path.
        p->oldVelocity2D = {3, 4};
        p->Reflect(helmet->transform());
        EXPECT_NEAR(p->body()->velocity().x, -1, 1e-4);
        EXPECT_NEAR(p->body()->velocity().y, 0, 1e-4);
        EXPECT_EQ(p->body()->gravityScale(), 1);
    }
    EXPECT_NEAR(arrowObj->transform().position().x, -0.1f, 1e-4);
    // Reflect also moves the projectile clear of the reflector. The spear goes back a further 1.05
    // beyond the arrow's 0.1, to -1.15.
    EXPECT_NEAR(spearObj->transform().position().x, -0.1f - 1.05f, 1e-4);
}

// ---- emitters

class EmitterTest : public ProjectileTest {
protected:
    // The base SetUp has to run first, as the templates below are built on what it prepares. The
    // catalogues are then filled by hand, without database objects or ProjectileCatalogueLink.
    void SetUp() override {
        ProjectileTest::SetUp();
        ballTemplate = Template("TestBall", [](GameObject& t) {
            auto* b = t.AddComponent<SimpleBall>();
            // Not zero, so that the staff test can see firing set it to 0.
            b->ChargeTime = 0.5f;
            auto* rb = t.AddComponent<Rigidbody2D>();
            rb->SetBodyType(RigidbodyType2D::Kinematic);
            auto* c = t.AddComponent<CircleCollider2D>();
            c->SetRadius(0.2f);
            c->SetTrigger(true);
        });
        ProjectileItem ball;
        ball.ID = "tstb";
        ball.Prefab = ballTemplate;
        ball.Damage = 30;
        ball.DmgType = DamageType::FIRE;
        ball.Speed = 20;
        ProjectilesManager::MagicBalls.push_back(ball);
        // The template itself gets the row and runs Init, so that copies made by the emitters
        // start with damage 30 and speed 20.
        ballTemplate->GetComponent<Projectile>()->SetDatabaseItem(ball);
        ballTemplate->GetComponent<Projectile>()->Init();

        // Arrow and spear templates are built alike and differ in name and list, so the name of a
        // created projectile tells which catalogue it was taken from.
        for (const char* name : {"TestArrow", "TestSpear"}) {
            GameObject* t = Template(name, [](GameObject& a) {
                a.AddComponent<ArrowSimple>();
                a.AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
                auto* c = a.AddComponent<BoxCollider2D>();
                c->SetSize({0.6f, 0.05f});
                c->SetTrigger(true);
            });
            ProjectileItem row;
            row.ID = name;
            row.Prefab = t;
            row.Damage = 20;
            row.Speed = 15;
            t->GetComponent<Projectile>()->SetDatabaseItem(row);
            t->GetComponent<Projectile>()->Init();
            (std::string(name) == "TestArrow" ? ProjectilesManager::Arrows : ProjectilesManager::Spears)
                .push_back(row);
        }
    }
    GameObject* ballTemplate = nullptr;
};

TEST_F(EmitterTest, StaffTopHoldsOneBallAndFiresItAlongTheDirection) {
    GameObject* staff = engine->CreateObject("Staff");
    staff->tag = "Player";
    staff->transform().localPosition = {1, 2, 0};
    auto* top = staff->AddComponent<StaffTop>();
    Figure mage = MakeFigure({0, 0}, "Player");

    Projectile* p = top->CreateProjectile("tstb");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->transform().parent(), &staff->transform());
    EXPECT_EQ(p->gameObject()->tag, "Player");
    // Asking again while a ball is held returns the same ball, so callers may repeat the request
    // without piling up projectiles.
    EXPECT_EQ(top->CreateProjectile("tstb"), p);  // still held: no second ball
    EXPECT_EQ(top->GetProjectile(), p);
    EXPECT_EQ(top->GetPosition(), (Vec3{1, 2, 0}));
    // The held ball is returned before the ID matters. The empty staff below shows the other side:
    // there an unknown ID gives null.
    EXPECT_EQ(top->CreateProjectile("nope"), p);

    auto* ball = dynamic_cast<Ball*>(p);
    // Firing releases the ball: it leaves the staff's hierarchy, records the shooter as Originator
    // and flies at force times speed, here 0.5 * 20 = 10.
    top->FireProjectile(0.5f, {0, 1}, true, mage.character);
    EXPECT_EQ(top->GetProjectile(), nullptr);
    EXPECT_EQ(p->transform().parent(), nullptr);
    EXPECT_EQ(p->Originator.get(), mage.character);
    EXPECT_EQ(ball->ChargeTime, 0);
    EXPECT_TRUE(ball->isLaunched);
    EXPECT_FALSE(ball->isCharged);  // a zero charge time alone does not charge a launched ball
    Vec2 v = p->body()->velocity();
    EXPECT_NEAR(v.x, 0, 1e-3);
    EXPECT_NEAR(v.y, 10, 1e-3);
    top->FireProjectile(1, {1, 0}, false, nullptr);  // nothing held: nothing happens

    GameObject* empty = engine->CreateObject("EmptyStaff");
    auto* emptyTop = empty->AddComponent<StaffTop>();
    EXPECT_EQ(emptyTop->CreateProjectile("missing"), nullptr);
    EXPECT_NE(emptyTop->CreateProjectile(""), nullptr);  // a random ball of the catalogue
}

TEST_F(EmitterTest, AMirroredStaffStillFiresAlongTheDirection) {
    GameObject* figure = engine->CreateObject("Mirrored");
    // The negative x scale turns the staff's local 40 degrees into 140 in the world. The shot is
    // aimed at 200, which matches neither, so a velocity taken from the staff's own axis would
    // fail.
    figure->transform().localScale = {-1, 1, 1};
    GameObject* staff = figure->CreateChild("Staff");
    staff->transform().localRotation = 40;
    auto* top = staff->AddComponent<StaffTop>();
    Projectile* p = top->CreateProjectile("tstb");
    Vec2 dir = Vec2::FromAngleDeg(200);
    top->FireProjectile(1, dir, false, nullptr);
    Vec2 v = p->body()->velocity().Normalized();
    EXPECT_NEAR(v.x, dir.x, 1e-3);
    EXPECT_NEAR(v.y, dir.y, 1e-3);
}

TEST_F(EmitterTest, ArrowHolderReplacesItsArrowAndShootsAlongTheBow) {
    GameObject* hand = engine->CreateObject("Hand");
    hand->tag = "Enemy";
    hand->transform().localRotation = 150;
    auto* holder = hand->AddComponent<ArrowSpearHolder>();
    Projectile* first = holder->CreateProjectile("ignored");
    ASSERT_NE(first, nullptr);
    // Unlike the staff, the holder discards its current arrow when asked for another, so the first
    // one is followed through a Ref.
    Ref<GameObject> firstObj(first->gameObject());
    EXPECT_EQ(first->gameObject()->name, "TestArrow");
    EXPECT_EQ(first->gameObject()->tag, "Enemy");
    Projectile* second = holder->CreateProjectile("");
    // The replaced arrow goes away during the frame, not inside CreateProjectile.
    engine->Frame();
    EXPECT_FALSE(firstObj);
    EXPECT_EQ(holder->GetProjectile(), second);
    holder->FireProjectile(1, {1, 0}, true, nullptr);  // direction ignored: the bow decides
    Vec2 v = second->body()->velocity();
    EXPECT_NEAR(v.AngleDeg(), 150, 0.01);
    // Full force leaves the row's speed of 15 unchanged.
    EXPECT_NEAR(v.Length(), 15, 1e-3);
    EXPECT_EQ(holder->GetProjectile(), nullptr);

    // The flag is read when a projectile is created, so switching it affects the next request.
    holder->Spear = true;
    EXPECT_EQ(holder->CreateProjectile("")->gameObject()->name, "TestSpear");
}

TEST_F(EmitterTest, GolemHandThrowsAStoneThatShattersOnImpact) {
    // The stone carries its damage, speed and sounds in its own Value fields and needs no
    // catalogue row.
    GameObject* stone = Template("Stone", [](GameObject& t) {
        auto* g = t.AddComponent<GolemThrowable>();
        g->DamageValue = 25;
        g->DmgTypeValue = DamageType::PHYSICAL;
        g->SpeedValue = 12;
        g->FireSoundValue = "Throw";
        g->ImpactSoundValue = "Crash";
        t.AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        auto* c = t.AddComponent<CircleCollider2D>();
        c->SetRadius(0.3f);
        c->SetTrigger(true);
        // The look sits on a child, and the shatter on impact has to find the sprite there to have
        // something to cut.
        t.CreateChild("Look")->AddComponent<SpriteRenderer>()->sprite = Sprite::Placeholder();
    });
    GameObject* golem = engine->CreateObject("Golem");
    golem->tag = "Enemy";
    golem->transform().localPosition = {10, 1, 0};
    golem->AddComponent<TestGolem>()->stone = stone;
    GameObject* handObj = golem->CreateChild("Hand");
    handObj->tag = "Enemy";
    auto* hand = handObj->AddComponent<GolemThrowingHand>();
    // The hand holds nothing in advance: the stone is made when FireProjectile runs, so the
    // holding queries give null and a zero position.
    EXPECT_EQ(hand->CreateProjectile("x"), nullptr);
    EXPECT_EQ(hand->GetProjectile(), nullptr);
    EXPECT_EQ(hand->GetPosition(), Vec3{});

    Figure target = MakeFigure({4, 0}, "Player");
    // The direction passed in is ignored. Speed becomes -12, and half force gives -6 along the
    // hand's right axis, which carries the stone from x = 10 towards the target at 4.
    hand->FireProjectile(0.5f, {1, 0}, false, nullptr);
    auto* thrown = engine->FindObjectOfType<GolemThrowable>();
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->gameObject()->tag, "Enemy");
    EXPECT_EQ(thrown->transform().parent(), nullptr);
    EXPECT_EQ(thrown->Damage, 25);
    EXPECT_EQ(thrown->Speed, -12);
    EXPECT_NEAR(thrown->body()->velocity().x, -6, 1e-3);  // along the hand's negative right axis
    EXPECT_NE(thrown->body()->angularVelocity(), 0);      // and spinning
    EXPECT_EQ(sounds, (std::vector<std::string>{}));      // a stone is never charged: inert sound, none set
    // Gravity is cleared both on the body and in oldGravityScale, so that the stone keeps level on
    // its way of about one second.
    thrown->body()->SetGravityScale(0);
    thrown->oldGravityScale = 0;
    Ref<GameObject> thrownObj(thrown->gameObject());
    ASSERT_TRUE(RunUntil([&] { return !thrownObj; }, 2));
    EXPECT_FLOAT_EQ(target.character->Damaged, 25);
    int pieces = 0;
    engine->ForEachObject([&](GameObject& g) {
        // The pieces are recognised by their mesh renderer. Objects already marked for destruction
        // are skipped so that the count holds live debris.
        if (!g.GetComponent<MeshRenderer2D>() || g.destroyPending()) return;
        ++pieces;
        EXPECT_EQ(g.layer, Layers::Debris);
        EXPECT_NEAR(g.transform().localScale.x, 1.5f, 1e-4);
    });
    EXPECT_GE(pieces, 1);
    EXPECT_LE(pieces, 4);
}

// ---- arrows

class ArrowTest : public EmitterTest {
protected:
    // Shoots through a real ArrowSpearHolder, so the arrow gets its tag and velocity as in play.
    // The holder takes the direction from its own rotation, which is why the hand is turned to
    // dir.
    ArrowSimple* ShootArrow(Vec2 from, Vec2 dir, float force = 1) {
        GameObject* hand = engine->CreateObject("Bow");
        hand->tag = "Enemy";
        hand->transform().localPosition = {from.x, from.y, 0};
        hand->transform().localRotation = dir.AngleDeg();
        auto* holder = hand->AddComponent<ArrowSpearHolder>();
        auto* arrow = dynamic_cast<ArrowSimple*>(holder->CreateProjectile(""));
        // The test template has no shaft, so one is added between creating and firing. It must
        // exist before the hit, because it is the part that stays in the body once the arrow
        // object is gone.
        GameObject* shaft = arrow->gameObject()->CreateChild("Shaft");
        arrow->ArrowHand = shaft;
        arrow->ArrowHead = shaft->AddComponent<SpriteRenderer>();
        holder->FireProjectile(force, dir, false, nullptr);
        return arrow;
    }
};

TEST_F(ArrowTest, AnArrowFacesItsFlightAndSticksInTheBody) {
    Figure f = MakeFigure({8, 0}, "Player");
    // Aimed 10 degrees upwards because gravity is left on and the arrow has to cover 8 units at
    // speed 15.
    ArrowSimple* arrow = ShootArrow({0, 1.5f}, Vec2::FromAngleDeg(10));
    Ref<GameObject> arrowObj(arrow->gameObject());
    // Followed separately from the arrow: the hit destroys the arrow object, while the shaft moves
    // over to the struck figure.
    Ref<GameObject> shaft(arrow->ArrowHand);
    engine->RunFrames(10);
    ASSERT_TRUE(arrowObj);
    Vec2 v = arrow->body()->velocity();
    EXPECT_NEAR(arrow->transform().rotation(), v.AngleDeg(), 0.5);
    ASSERT_TRUE(RunUntil([&] { return !arrowObj; }, 2));
    EXPECT_FLOAT_EQ(f.character->Damaged, 20);
    ASSERT_TRUE(shaft);
    EXPECT_EQ(shaft->transform().parent()->gameObject()->GetComponentInParent<Character>(), f.character);
    EXPECT_EQ(shaft->GetComponent<SpriteRenderer>()->sortingOrder, -1000);
    // The shaft has a removal timer of its own, which ends within 10.1 s after the arrow is gone.
    engine->RunSeconds(10.1);
    EXPECT_FALSE(shaft);
}

TEST_F(ArrowTest, AnArrowInTheHeadIsCriticalAndKills) {
    Figure f = MakeFigure({6, 0}, "Player", 5000);
    ArrowSimple* arrow = ShootArrow({0, 1.9f}, {1, 0});
    // Without gravity the arrow stays at head height over the whole distance; both places that
    // keep the scale are cleared.
    arrow->body()->SetGravityScale(0);
    arrow->oldGravityScale = 0;
    DamageType struckWith = DamageType::PHYSICAL;
    // Read at the moment of the hit, since the arrow object is destroyed afterwards and cannot be
    // asked at the end.
    arrow->HitEvent.Connect([&] { struckWith = arrow->DmgType; });
    ASSERT_TRUE(RunUntil([&] { return f.character->isDead; }, 2));
    EXPECT_EQ(struckWith, DamageType::CRITICAL);
}

TEST_F(ArrowTest, AHelmetMakesTheArrowBounceOff) {
    GameObject* helmet = engine->CreateObject("Helmet");
    helmet->tag = "Player";
    helmet->transform().localPosition = {5, 1, 0};
    helmet->AddComponent<CircleCollider2D>()->SetRadius(0.4f);
    auto* rec = helmet->AddComponent<RecordingTarget>();
    // The kind reported by the target is what turns an ordinary hit into a bounce.
    rec->kind = DefenceKind::Helmet;
    ArrowSimple* arrow = ShootArrow({0, 1}, {1, 0});
    arrow->body()->SetGravityScale(0);
    arrow->oldGravityScale = 0;
    Ref<GameObject> arrowObj(arrow->gameObject());
    ASSERT_TRUE(RunUntil([&] { return arrow->isCollided; }, 2));
    EXPECT_EQ(rec->hits, 1);
    EXPECT_TRUE(arrow->isHelmedHit);
    EXPECT_EQ(arrow->destroyTime, 10);
    EXPECT_EQ(arrow->body()->bodyType(), RigidbodyType2D::Dynamic);
    EXPECT_LT(arrow->body()->velocity().x, 0);  // sent back
    // The collider stays on after a bounce, whereas an arrow that meets the ground loses it.
    EXPECT_TRUE(arrow->collider()->enabled());
    EXPECT_EQ(arrow->ArrowHand->transform().parent(), &arrow->transform());  // not stuck
    // Nine seconds stay inside the destroyTime of 10, long enough to show that the arrow with its
    // active collider does not count a second hit on the helmet.
    engine->RunSeconds(9);
    EXPECT_TRUE(arrowObj);
    EXPECT_EQ(rec->hits, 1);
}

TEST_F(ArrowTest, AnArrowMeetingABallIsKnockedAsideAndTheGroundDropsIt) {
    ArrowSimple* arrow = ShootArrow({0, 3}, {1, 0});
    GameObject* ballObj = engine->CreateObject("FlyingBall");
    ballObj->AddComponent<CircleCollider2D>()->SetTrigger(true);
    auto* ball = ballObj->AddComponent<Projectile>();
    // The ball does not really move; its velocity is set by hand because the arrow's deflection
    // depends on it.
    ball->Velocity2D = {-12, 6};
    arrow->OnTriggerEnter2D(*ballObj->GetComponent<Collider2D>());
    EXPECT_TRUE(arrow->isCollided);
    EXPECT_EQ(arrow->target(), nullptr);
    EXPECT_EQ(arrow->destroyTime, 10);  // it drops, no target
    // The knocked arrow is checked a moment after the contact, once it has become falling debris.
    // Projectiles pass that layer, so it no longer gets in the way of other shots.
    engine->RunSeconds(0.05);
    EXPECT_EQ(arrow->gameObject()->layer, Layers::Debris);
    EXPECT_TRUE(arrow->collider()->enabled());
    EXPECT_EQ(arrow->body()->bodyType(), RigidbodyType2D::Dynamic);
    // The arrow flew at +15, so the negative value shows the oncoming ball turning it back.
    EXPECT_NEAR(arrow->body()->velocity().x, -2, 0.05);

    ArrowSimple* down = ShootArrow({20, 2}, {0, -1});
    ASSERT_TRUE(RunUntil([&] { return down->isCollided; }, 2));
    EXPECT_EQ(down->destroyTime, 10);
    EXPECT_FALSE(down->collider()->enabled());
    EXPECT_EQ(down->body()->bodyType(), RigidbodyType2D::Dynamic);
    // The gravity scale may vary from arrow to arrow, so a range is checked instead of one value.
    float g = down->body()->gravityScale();
    EXPECT_TRUE(g >= 0.8f && g <= 1.2f) << g;
}

// The screen that spares the battle its per-frame search: every projectile in memory, a copy
// and an inactive one included, is seen until it is destroyed.
TEST_F(ProjectileTest, EveryProjectileInMemoryIsSeenUntilDestroyed) {
    // Compares addresses without reading through p, so it can still be asked about the copy after
    // that object has been destroyed.
    auto seen = [](const Projectile* p) {
        return Projectile::AnyInMemory([p](Projectile& q) { return &q == p; });
    };
    TestBolt* bolt = Bolt({0, 0});
    GameObject* copy = Instantiate(*bolt->gameObject());
    copy->SetActive(false);
    auto* copied = copy->GetComponent<TestBolt>();
    EXPECT_TRUE(seen(bolt));
    EXPECT_TRUE(seen(copied));
    Destroy(copy);
    engine->RunFrames(1);
    // Removing the copy must take out its own entry and leave the original's in place.
    EXPECT_TRUE(seen(bolt));
    EXPECT_FALSE(seen(copied));
}

}  // namespace
}  // namespace qm::test
