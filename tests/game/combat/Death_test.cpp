// Death turns a figure into a rag doll and announces an enemy's death exactly once.
#include "engine/render/Renderer.h"
#include "game/combat/SinglePartController.h"
#include "tests/game/combat/CombatFixture.h"

namespace qm::test {
namespace {

// Calls Die directly, so the rag doll is tested without any hit, damage or reaction taking part.
TEST_F(CombatTest, DieMakesARagDollWhoseJointsHold) {
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    engine.RunFrames(1);
    enemy->Die();
    EXPECT_TRUE(enemy->isDead);
    auto parts = enemy->RagdollParts();
    // The two parts are the Body and Head that Figure builds. ASSERT stops the test here, since an
    // empty list would let the loop below pass without checking anything.
    ASSERT_EQ(parts.size(), 2u);
    for (Rigidbody2D* body : parts) {
        EXPECT_EQ(body->bodyType(), RigidbodyType2D::Dynamic);
        // The check is a range and not one value: each part may have its own gravity scale, from
        // 0.8 to 1.2.
        EXPECT_GE(body->gravityScale(), 0.8f);
        EXPECT_LE(body->gravityScale(), 1.2f);
        EXPECT_NE(body->gameObject()->GetComponent<SinglePartController>(), nullptr);
    }
    auto* hinge = enemy->transform().Find("Head")->gameObject()->GetComponent<HingeJoint2D>();
    engine.RunFrames(30);
    EXPECT_TRUE(hinge->isConnected());
    // The head falls with the body instead of on its own.
    Vec2 head = enemy->transform().Find("Head")->position().xy();
    Vec2 body = enemy->transform().Find("Body")->position().xy();
    // The centres start 1.5 apart (y 1 and y 2.5), so the limit of 2 leaves half a unit of give in
    // the joint. A head that came loose could drift beyond it.
    EXPECT_LT(Vec2::Distance(head, body), 2.0f);
}

TEST_F(CombatTest, EnemyDieIsSentOnceWithTheEnemy) {
    Record({"EnemyDie"});
    auto* enemy = Figure<CharacterEnemy>("Enemy", {5, 0});
    GameObject* platform = enemy->gameObject()->CreateChild("Platform");
    platform->AddComponent<EnemyPlatform>();
    // Ref handles turn false once their object is destroyed. The checks at the end rely on this,
    // as a raw pointer could not be tested after the removal.
    Ref<GameObject> enemyObj = enemy->gameObject();
    Ref<GameObject> platformObj = platform;
    std::vector<Component*> payloads;
    // A second listener beside Record, because Record keeps only text and this one needs the
    // component itself. The tag 999 stays clear of the numbers Record hands out from 1 upwards.
    EventManager::StartListening("EnemyDie", ListenerKey::Tagged(this, 999),
                                 EventManager::WithParam([&](const EventParam& p) {
                                     payloads.push_back(p.AsComponent<CharacterEnemy>());
                                 }));
    engine.RunFrames(1);

    // Killed by a hit, then struck and killed again.
    GameObject* body = enemy->transform().Find("Body")->gameObject();
    // 150 damage is enough to kill in one hit. The second hit and the direct Die below then reach
    // a dead enemy and must not send the event again.
    enemy->Hit(body, *Shot({4.4f, 1}, {10, 0}, 150, DamageType::PHYSICAL));
    enemy->Hit(body, *Shot({4.4f, 1}, {10, 0}, 150, DamageType::PHYSICAL));
    enemy->Die();
    EXPECT_EQ(Count("EnemyDie"), 1);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0], enemy);

    // The two waits add up to 5.2 s. At 2.2 s the platform is gone but the enemy still stands; at
    // 5.2 s the enemy is gone too.
    engine.RunSeconds(2.2);
    EXPECT_FALSE(platformObj) << "the platform goes 2 s after the death";
    EXPECT_TRUE(enemyObj);
    engine.RunSeconds(3.0);
    EXPECT_FALSE(enemyObj) << "the enemy goes 5 s after the death";
}

TEST_F(CombatTest, MageDeathSendsPlayerDeadOnceAndKeepsTheFigure) {
    Record({"PlayerDead", "EnemyDie"});
    PlayerMageController* mage = Mage();
    Ref<GameObject> obj = mage->gameObject();
    engine.RunFrames(2);
    mage->Die();
    mage->Die();
    EXPECT_EQ(Count("PlayerDead"), 1);
    EXPECT_EQ(Count("EnemyDie"), 0);
    // Longer than the 5 s after which a dead enemy's object is removed, so a mage treated like an
    // enemy would be gone by now.
    engine.RunSeconds(6);
    EXPECT_TRUE(obj);
}

TEST_F(CombatTest, AFrozenMageStruckShattersOnceKeepsItsObjectEmptiesItsGaugeAndDropsItsStaff) {
    Record({"PlayerDead", "EnemyDie"});
    GameObject* ground = engine.CreateObject("Ground");
    // The box is 1 high and centred at -0.5, which puts the ground's surface at y = 0, level with
    // the mage's feet.
    ground->transform().localPosition = {0, -0.5f, 0};
    ground->AddComponent<BoxCollider2D>()->SetSize({100, 1});
    PlayerMageController* mage = Mage({-10, 0});
    // Regeneration is switched off so that it cannot alter Damaged or the gauge while the test
    // runs.
    mage->HealthRegenValue = 0;
    // The staff in the hand has a body of its own, as the staff templates do.
    GameObject* staff = mage->GetComponentInChildren<StaffMarker>()->gameObject();
    staff->layer = Layers::Debris;
    staff->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    staff->AddComponent<BoxCollider2D>()->SetSize({0.12f, 2});
    GameObject* canvas = CreateCanvas("Canvas", 0, {1280, 590}, 0.5f);
    GameObject* bar = UI::Element(canvas, "HealthBar", {300, 20});
    auto* slider = bar->AddComponent<Slider>();
    bar->AddComponent<PlayerHealthMeter>()->Healthbar = slider;
    // A real ice block, so the shatter goes all the way to where an enemy's object is removed.
    auto ice = MakeTemplate("Freeze");
    ice->CreateChild("IceBlock")->AddComponent<SpriteRenderer>()->sprite = Sprite::Placeholder();
    ASSERT_TRUE(ProjectilesManager::instance);
    // A raw pointer to a template owned by this test's `ice`, which stays alive until the test
    // body ends, past all the frames run below.
    ProjectilesManager::instance->FreezePrefab = ice.get();
    Ref<GameObject> obj = mage->gameObject();
    engine.RunFrames(2);

    GameObject* body = mage->transform().Find("Body")->gameObject();
    // The ice hit comes first because the shatter depends on isFrozen; the ASSERT keeps the later
    // checks from running on a mage that did not freeze.
    mage->Hit(body, *Shot({-11, 1}, {-10, 0}, 5, DamageType::ICE, "Enemy"));
    ASSERT_TRUE(mage->isFrozen);
    // Frozen, a small physical hit shatters the mage; later hits change nothing.
    mage->Hit(body, *Shot({-11, 1}, {-10, 0}, 8, DamageType::PHYSICAL, "Enemy"));
    mage->Hit(body, *Shot({-11, 1}, {-10, 0}, 8, DamageType::PHYSICAL, "Enemy"));
    EXPECT_TRUE(mage->isDead);
    EXPECT_LT(mage->Damaged, mage->Health) << "the shatter books no damage";
    EXPECT_EQ(Count("PlayerDead"), 1);
    EXPECT_EQ(Count("EnemyDie"), 0);

    engine.RunSeconds(3);
    EXPECT_TRUE(obj) << "the mage's object stays for what follows its death";
    EXPECT_FLOAT_EQ(slider->value(), 0) << "the health gauge shows the death";
    EXPECT_EQ(staff->transform().parent(), nullptr);
    EXPECT_EQ(staff->GetComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
    // The staff's centre starts at the hand's height of 1.5. Standing upright on the ground, the 2
    // unit staff would have it at 1, and lying flat at about 0.06, so below 1.2 means it fell. The
    // lower bound shows the ground stopped it.
    EXPECT_LT(staff->transform().position().y, 1.2f) << "the staff lies on the ground";
    EXPECT_GT(staff->transform().position().y, -0.2f);
}

TEST_F(CombatTest, EnemyMageDropsItsBallAndStaff) {
    auto* enemy = Figure<EnemyMageController>("EnemyMage", {5, 0});
    GameObject* staff = enemy->gameObject()->CreateChild("Staff");
    staff->AddComponent<StaffMarker>();
    GameObject* top = staff->CreateChild("Top");
    top->AddComponent<StaffTop>();
    enemy->BallType = "rndm";
    engine.RunFrames(1);
    // "frbl" is asked for by ID, so the result does not hang on BallType. It works because
    // StartCatalogue gave that entry a template with a SimpleBall, which also makes the cast to
    // Ball succeed.
    Ball* ball = dynamic_cast<Ball*>(enemy->emitter()->CreateProjectile("frbl"));
    ASSERT_NE(ball, nullptr);
    engine.RunFrames(1);
    enemy->Die();
    EXPECT_EQ(ball->transform().parent(), nullptr);
    EXPECT_EQ(ball->body()->bodyType(), RigidbodyType2D::Dynamic);
    // The dropped ball falls as a dynamic body but with its collider off, so it can no longer
    // touch anyone on its way down.
    EXPECT_FALSE(ball->collider()->enabled());
    EXPECT_EQ(staff->transform().parent(), nullptr);
}

}  // namespace
}  // namespace qm::test
