/*
 * Checks how enemies enter a battle: the cap on living ones, the choice of entry by kills, their
 * place, their equipment, and what deaths and the tutorial do to the count. Most tests build a
 * spawner, hang entries on it that point at small templates, and let the virtual clock run. The
 * spawner tries once when it starts and then about once a second, so the run times are chosen to
 * fall between two attempts. Kill counts, difficulty and death causes are class-wide state, which
 * the tests set before the step that reads them and the fixture resets around each test.
 */
#include "engine/ui/Graphic.h"
#include "game/progress/StatisticsManager.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace qm::test {
namespace {

class SpawnTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // The name given to Record here is the one the tutorial test counts at its end.
        Record({"TutorialComplete"});
        Marker({-20, 0});
    }

    /// A template of a plain enemy (or of kind T) with one body part; `runner` picks a runner.
    template <class T = CharacterEnemy>
    GameObject* EnemyTemplate(const std::string& name) {
        auto t = MakeTemplate(name);
        t->tag = "Enemy";
        GameObject* body = t->CreateChild("Body");
        body->tag = "Enemy";
        body->transform().localPosition = {0, 1, 0};
        // Kinematic, so that gravity does not pull the part away from its enemy.
        body->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        body->AddComponent<BoxCollider2D>()->SetSize({1, 2});
        auto* c = t->AddComponent<T>();
        // A distance cannot be negative, so -1 keeps a spawned runner from braking at the marker.
        if constexpr (std::is_base_of_v<CharacterEnemyRunner, T>) c->DistanceToStop = -1;
        // The fixture's list takes ownership, so the raw pointer returned here stays usable by the
        // entries after this function ends.
        templates.push_back(std::move(t));
        return templates.back().get();
    }

    EnemySpawner* Spawner() {
        GameObject* go = engine.CreateObject("Spawner");
        auto* s = go->AddComponent<EnemySpawner>();
        // Far apart enough that the box test never refuses a place.
        s->placement.shooterXMin = 0;
        s->placement.shooterXMax = 100000;
        s->placement.shooterYMin = 0;
        s->placement.shooterYMax = 0;
        return s;
    }
    // The default highScore of 1 << 30 (1073741824) is out of reach of the lifetime kills, so an
    // entry opens by its minScore alone unless a test passes a lower one. The entry is a child of
    // the spawner and goes away with it.
    template <class K = SpawnedEnemy>
    K* Entry(EnemySpawner* s, GameObject* tmpl, int minScore, int highScore = 1 << 30, bool boss = false) {
        auto* e = s->gameObject()->CreateChild("Entry")->AddComponent<K>();
        e->Prefab = tmpl;
        e->MinScore = minScore;
        e->HighScore = highScore;
        e->kindName = tmpl->name;
        (boss ? s->MiniBosses : s->Enemies).emplace_back(e);
        return e;
    }
    /// Living spawned enemies by template name.
    int Living(EnemySpawner* s, const std::string& name) {
        int n = 0;
        // Names are compared by their start only, so one template's name must not begin with
        // another's in the same test.
        for (Character* c : s->gameObject()->GetComponentsInChildren<Character>())
            n += !c->isDead && c->gameObject()->name.rfind(name, 0) == 0;
        return n;
    }
};

TEST(SpawnCap, GrowsByOneEveryTenKillsUpToFour) {
    // The cap is 1 plus one for each full ten kills, held at 4: 19 kills give 1 + 1 = 2, 30 give 1
    // + 3 = 4, and 250 still give 4. The pairs 9/10 and 19/20 pin both sides of a step.
    const std::pair<int, int> cases[] = {{0, 1},  {9, 1},  {10, 2}, {19, 2},
                                         {20, 3}, {30, 4}, {39, 4}, {250, 4}};
    for (auto [kills, cap] : cases)
        EXPECT_EQ(EnemySpawner::maxEnemiesOnScene(kills), cap) << kills << " kills";
}

TEST_F(SpawnTest, TheCapHoldsOnTheFieldAtZeroTenThirtyAndThirtyNineKills) {
    for (auto [kills, cap] : std::vector<std::pair<int, int>>{{0, 1}, {10, 2}, {30, 4}, {39, 4}}) {
        SCOPED_TRACE(testing::Message() << kills << " kills");
        BattleKills::SetBattle(kills);
        EnemySpawner* s = Spawner();
        Entry(s, EnemyTemplate("Grunt"), 0);
        engine.RunFrames(1);
        // Eight seconds give more attempts than the highest cap of 4, so it is the cap and not the
        // time that limits the count.
        RunFor(8);
        EXPECT_EQ(s->EnemiesCount(), cap);
        // A kill frees a place for the next attempt.
        for (Character* c : s->gameObject()->GetComponentsInChildren<Character>()) {
            // One death is enough. Even if it adds to the battle kills, the cap stays as it was: 0
            // to 1, 10 to 11, 30 to 31 and 39 to 40 cross no step that changes it.
            c->Die();
            break;
        }
        RunFor(3);
        EXPECT_EQ(s->EnemiesCount(), cap);
        // The spawned enemies are children of the spawner and go with it, so the next case starts
        // on an empty field.
        Destroy(s->gameObject());
        engine.RunFrames(1);
    }
}

TEST_F(SpawnTest, TheLivingCountFollowsDeathsDestroysMovesAndCopies) {
    GameObject* root = engine.CreateObject("Enemies");
    GameObject* elsewhere = engine.CreateObject("Elsewhere");
    GameObject* tmpl = EnemyTemplate("Grunt");
    // The copy is created directly under its parent, so the count has to pick it up without a
    // later move.
    auto spawn = [&](GameObject* parent) {
        return Instantiate(*tmpl, &parent->transform())->GetComponent<Character>();
    };
    Character* dies = spawn(root);
    Character* destroyed = spawn(root);
    Character* moved = spawn(root);
    Character* hidden = spawn(root);
    Character* nested = spawn(root->CreateChild("Group"));
    spawn(elsewhere);
    engine.RunFrames(1);
    EXPECT_EQ(CountLivingEnemies(*root), 5) << "the template and the one elsewhere are not under the root";

    dies->Die();
    EXPECT_EQ(CountLivingEnemies(*root), 4) << "a death counts at once";
    // Destroy takes effect at the end of the frame, so the count may drop only after the next
    // RunFrames.
    Destroy(destroyed->gameObject());
    EXPECT_EQ(CountLivingEnemies(*root), 4) << "destroyed without dying: there until the frame ends";
    engine.RunFrames(1);
    EXPECT_EQ(CountLivingEnemies(*root), 3);
    // Of the three left under the root, this one leaves it; the hidden and the nested one remain,
    // which makes 2.
    moved->transform().SetParent(&elsewhere->transform(), true);
    hidden->gameObject()->SetActive(false);
    EXPECT_EQ(CountLivingEnemies(*root), 2) << "moved away no longer counts; inactive still does";
    // Detached to the top of the scene, out of the root's tree though its old group stays there.
    // Only the hidden one is left.
    nested->transform().SetParent(nullptr, true);
    EXPECT_EQ(CountLivingEnemies(*root), 1);
    Destroy(root);
    engine.RunFrames(1);
    // The one spawned here at the start plus the one moved over; destroying the other root must
    // not touch either.
    EXPECT_EQ(CountLivingEnemies(*elsewhere), 2);
}

TEST_F(SpawnTest, EachSpawnRaisesTheDifficultyAndStartsItAfresh) {
    // A leftover value, so that a missing reset would show as 0.54 instead of 0.04.
    CharacterEnemy::difficulty = 0.5f;
    BattleKills::SetBattle(30);
    EnemySpawner* s = Spawner();
    Entry(s, EnemyTemplate("Grunt"), 0);
    engine.RunFrames(1);
    // Attempts fall at about 0, 1, 2 and 3 s, and 30 kills allow four enemies, so four spawns of
    // 0.01 each give 0.04.
    RunFor(3.5);
    EXPECT_NEAR(CharacterEnemy::difficulty, 0.04f, 1e-5f) << "reset at start, then four spawns";
}

TEST_F(SpawnTest, EntriesBecomeEligibleByBattleOrLifetimeKills) {
    EnemySpawner* s = Spawner();
    Entry(s, EnemyTemplate("Late"), 20, 100);
    engine.RunFrames(1);
    RunFor(3);
    EXPECT_EQ(s->EnemiesCount(), 0) << "nothing eligible: nothing spawned";
    // The battle count is still 0, below the entry's 20, so only the lifetime total reaching its
    // 100 can open it.
    StatisticsManager::EnemyKilledTotal = 100;
    RunFor(1.1);
    EXPECT_EQ(Living(s, "Late"), 1) << "100 lifetime kills let it in from the battle's first second";
}

TEST_F(SpawnTest, RunnersStartFarRightAtTheMagesHeightAndShootersOnTheirPlace) {
    EnemySpawner* s = Spawner();
    // Equal minimum and maximum leave the random place a single value, so the shooter must stand
    // at exactly (7, 3).
    s->placement.shooterXMin = s->placement.shooterXMax = 7;
    s->placement.shooterYMin = s->placement.shooterYMax = 3;
    Entry(s, EnemyTemplate<CharacterEnemyRunner>("Runner"), 0);
    engine.RunFrames(1);
    RunFor(0.5);
    auto* r = s->gameObject()->GetComponentInChildren<CharacterEnemyRunner>();
    ASSERT_NE(r, nullptr);
    // Half a unit of slack covers the ground the runner gains while it speeds up. The height is
    // that of the marker, 0.
    EXPECT_NEAR(r->transform().position().x, 30, 0.5f);
    EXPECT_NEAR(r->transform().position().y, 0, 1e-4f);
    EXPECT_EQ(r->transform().parent(), &s->transform());
    s->Enemies.clear();
    Entry(s, EnemyTemplate("Shooter"), 0);
    // With no battle kills the cap is 1, so the runner has to die before the shooter can come in.
    r->Die();
    RunFor(1.1);
    auto shooters = engine.FindObjectsOfType<CharacterEnemy>();
    bool found = false;
    // Searched by name, because the dead runner is a CharacterEnemy too and is removed only some
    // seconds later.
    for (CharacterEnemy* c : shooters)
        if (c->gameObject()->name.rfind("Shooter", 0) == 0) {
            found = true;
            EXPECT_EQ(c->transform().position().xy(), (Vec2{7, 3}));
        }
    EXPECT_TRUE(found);
}

TEST_F(SpawnTest, MiniBossesComeByPriorityAndWaitOutTheirDelay) {
    // 50 is a multiple of both 25 and 50, so both bosses qualify and the order of the list
    // decides.
    BattleKills::SetBattle(50);
    EnemySpawner* s = Spawner();
    Entry(s, EnemyTemplate("Grunt"), 0);
    Entry(s, EnemyTemplate("Boss25"), 25, 1 << 30, true);
    Entry(s, EnemyTemplate("Boss50"), 50, 1 << 30, true);
    engine.RunFrames(1);
    ASSERT_EQ(s->MiniBosses.front()->MinScore, 50) << "sorted highest first";
    EXPECT_EQ(Living(s, "Boss50"), 1);
    EXPECT_EQ(s->newMinibossSpawnDelay, 10);
    EXPECT_EQ(Living(s, "Boss25"), 0);

    // Still a multiple of 25 and 50, but the delay holds them back: ordinary spawns instead.
    RunFor(3.1);
    EXPECT_EQ(Living(s, "Boss50") + Living(s, "Boss25"), 1);
    // Three attempts in 3.1 s bring three grunts and take the delay from 10 to 7. With the boss
    // that makes four, just the cap at 50 kills.
    EXPECT_EQ(Living(s, "Grunt"), 3);
    EXPECT_EQ(s->newMinibossSpawnDelay, 7);

    // At 75 only the 25-entry qualifies, once the delay has run down.
    for (Character* c : s->gameObject()->GetComponentsInChildren<Character>()) c->Die();
    // Set after the deaths, so the count is exactly 75 whatever they added. 75 divides by 25 but
    // not by 50, and the emptied field leaves room under the cap.
    BattleKills::SetBattle(75);
    s->newMinibossSpawnDelay = 0;
    RunFor(1.1);
    EXPECT_EQ(Living(s, "Boss25"), 1);
    EXPECT_EQ(Living(s, "Boss50"), 0);
}

TEST_F(SpawnTest, HelmetsComeOffBelowBothThresholds) {
    GameObject* tmpl = EnemyTemplate("Helmeted");
    tmpl->CreateChild("Head")->AddComponent<EnemyHelmet>();
    struct Case {
        int battle, lifetime;
        bool keeps;
    };
    // Either count is enough to keep the helmet, and reaching the threshold exactly counts: 10
    // battle kills or 50 lifetime kills.
    for (const Case& c : {Case{0, 0, false}, Case{10, 0, true}, Case{0, 50, true}}) {
        BattleKills::SetBattle(c.battle);
        EnemySpawner* s = Spawner();
        auto* e = Entry(s, tmpl, 0, 0);
        e->MinScoreHelmet = 10;
        e->HighScoreHelmet = 50;
        StatisticsManager::EnemyKilledTotal = c.lifetime;
        // Called directly, so the result does not depend on the spawner's timing or its choice of
        // entry.
        GameObject* enemy = e->Spawn();
        engine.RunFrames(1);
        // Looked up after a frame, since a destroyed part is there until the frame ends. The
        // argument true includes inactive objects, so a helmet that was only hidden would count as
        // kept.
        EXPECT_EQ(enemy->GetComponentInChildren<EnemyHelmet>(true) != nullptr, c.keeps)
            << c.battle << " battle kills, " << c.lifetime << " lifetime kills";
        Destroy(s->gameObject());
        engine.RunFrames(1);
        ResetEnemyStatics();
    }
}

TEST_F(SpawnTest, SpawnKindsBuildWhatTheirEntrySays) {
    GameObject* sword = EnemyTemplate<EnemySwordsmanController>("Swordsman");
    // Both entries share this template. The plain copy is made first and loses its armour, so the
    // heavy copy can have its own only if the template itself was left untouched.
    sword->CreateChild("Greave")->AddComponent<SwordsmanArmorMarker>();
    EnemySpawner* s = Spawner();
    auto* plain = Entry<SpawnedSwordsman>(s, sword, 0);
    plain->Shield = ShieldType::IRON;
    auto* heavy = Entry<SpawnedSwordsman>(s, sword, 0);
    heavy->isHeavyArmored = true;
    GameObject* a = plain->InstantinateEnemy();
    GameObject* b = heavy->InstantinateEnemy();
    engine.RunFrames(1);
    EXPECT_EQ(a->GetComponent<EnemySwordsmanController>()->Shield, ShieldType::IRON);
    EXPECT_EQ(a->GetComponentInChildren<SwordsmanArmorMarker>(true), nullptr);
    EXPECT_FLOAT_EQ(a->GetComponent<Character>()->Health, 100);
    EXPECT_NE(b->GetComponentInChildren<SwordsmanArmorMarker>(true), nullptr);
    // Heavy armour adds 10 to the plain swordsman's 100.
    EXPECT_FLOAT_EQ(b->GetComponent<Character>()->Health, 110);

    auto* mage = Entry<SpawnedMage>(s, EnemyTemplate<EnemyMageController>("Mage"), 0);
    mage->BallType = "icbl";
    mage->isCharged = true;
    // The fields are read before a frame has run, so the entry must hand them over while it
    // creates the mage.
    auto* m = mage->InstantinateEnemy()->GetComponent<EnemyMageController>();
    EXPECT_EQ(m->BallType, "icbl");
    EXPECT_TRUE(m->isCharged);
    EXPECT_EQ(Spawned().InstantinateEnemy(), nullptr) << "the base kind creates nothing";
}

/// A projectile that hands its hit to what it struck, as an arrow does.
class Dart : public Projectile {
public:
    QM_COMPONENT(Dart)

protected:
    void ApplyDamage(GameObject* bodyPart) override {
        // A projectile that struck something without an IDamagable has no target here and deals
        // nothing.
        if (IDamagable* d = target()) d->Hit(bodyPart, *this);
    }
};

// The summary counts each death under the last thing that struck the mage. An arrow in the
// head kills while it is being dealt, before it counts as having struck anything.
TEST_F(SpawnTest, ADeathCountsUnderTheShotThatKillsEvenWhenItKillsOutright) {
    Spawner();
    PlayerMageController* mage = Mage({-20, 0});
    engine.RunFrames(2);
    ProjectileItem arrowRow;
    arrowRow.ID = "arrow";
    auto shoot = [&](const char* part, DamageType type, float damage) {
        GameObject* go = engine.CreateObject("Arrow");
        go->tag = "Enemy";
        go->transform().localPosition = {-18, 2, 0};
        auto* p = go->AddComponent<Dart>();
        p->SetDatabaseItem(arrowRow);
        p->Damage = damage;
        p->DmgType = type;
        p->Velocity2D = {-20, 0};
        // The hit is delivered by hand on the collider of the named part, so the test does not
        // depend on the flight path or on which part physics would touch first.
        p->OnTriggerEnter2D(*mage->transform().Find(part)->gameObject()->GetComponent<Collider2D>());
        engine.RunFrames(1);
    };
    // A different cause is planted before each shot, so that a note which was never replaced would
    // show up as the ork.
    BattleCauses::NoteHitOnMage("EnemyOrkController");
    shoot("Body", DamageType::PHYSICAL, 1);
    EXPECT_FALSE(mage->isDead);
    EXPECT_EQ(BattleCauses::LastHitOnMage(), "arrow") << "a hit the mage lives through is noted";
    BattleCauses::NoteHitOnMage("EnemyOrkController");
    shoot("Head", DamageType::CRITICAL, 20);
    ASSERT_TRUE(mage->isDead);
    const auto& deaths = BattleCauses::Deaths();
    // One entry with a count of 1: the fatal arrow is booked once, and nothing is booked under the
    // ork noted just before.
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0], (std::pair<std::string, int>{"arrow", 1}));
}

TEST_F(SpawnTest, TheFixedOrderSpawnerStopsAfterItsLastEntry) {
    GameObject* go = engine.CreateObject("Level");
    auto* s = go->AddComponent<LevelEnemySpawner>();
    // Well above the two entries, so that only the end of the list can stop the spawner.
    s->MaxEnemiesOnScene = 10;
    s->StartDifficulty = 0.3f;
    s->placement.shooterXMax = 100000;
    s->placement.shooterYMin = s->placement.shooterYMax = 0;
    for (const char* n : {"First", "Second"}) {
        auto* e = go->CreateChild(n)->AddComponent<SpawnedEnemy>();
        e->Prefab = EnemyTemplate(n);
        s->EnemySpawnOrder.emplace_back(e);
    }
    engine.RunFrames(1);
    RunFor(6);
    EXPECT_EQ(s->EnemiesCount(), 2);
    // The index ends one past the last entry, so it must be checked against the list's size before
    // it is used again.
    EXPECT_EQ(s->currentSpawnedIndex, 2);
    // The start value of 0.3 plus two spawns of 0.01 each.
    EXPECT_NEAR(CharacterEnemy::difficulty, 0.32f, 1e-5f);
}

TEST_F(SpawnTest, TheTutorialDummyCountsDownAndHandsOverToTheBattle) {
    GameObject* label = engine.CreateObject("HitTimes");
    auto* text = label->AddComponent<Text>();
    auto dummy = MakeTemplate("Dummy");
    dummy->tag = "Enemy";
    GameObject* part = dummy->CreateChild("Part");
    part->AddComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    part->AddComponent<BoxCollider2D>()->SetSize({1, 2});
    auto* td = dummy->AddComponent<TutorialDummy>();
    // The label lies outside the template, so the dummies made from it all write to the same text.
    td->HitTimes = text;
    EnemySpawner* s = Spawner();
    s->waitForTutorial = true;
    Entry(s, EnemyTemplate("Grunt"), 0);
    Instantiate(*dummy, Vec3{5, 0, 0}, 0);
    engine.RunFrames(1);
    EXPECT_FALSE(label->activeSelf()) << "the first dummy shows no label";
    RunFor(2);
    EXPECT_EQ(s->EnemiesCount(), 0) << "no enemy while the tutorial runs";

    std::vector<std::string> shown;
    for (int hit = 1; hit <= 6; ++hit) {
        // Looked up afresh for each hit, because a hit can replace the dummy and leave the old
        // pointer dangling.
        auto* d = engine.FindObjectOfType<TutorialDummy>();
        ASSERT_NE(d, nullptr) << "hit " << hit;
        d->Hit(d->gameObject(), *Shot({0, 1}, {10, 0}, 10, DamageType::PHYSICAL));
        engine.RunFrames(1);
        // A hidden label is stored as an empty string. The first hit shows 5, the fifth shows 1
        // and the sixth hides the label, so six hits are needed in all.
        shown.push_back(label->activeSelf() ? text->text : "");
    }
    EXPECT_EQ(shown.front(), "Hit target 5 times!");
    EXPECT_EQ(shown[4], "Hit target 1 times!");
    EXPECT_EQ(shown.back(), "");
    EXPECT_EQ(Count("TutorialComplete"), 1);
    EXPECT_EQ(engine.FindObjectOfType<TutorialDummy>(), nullptr) << "no further dummy after the last hit";
    // Long enough for one attempt of the spawner, which has been waiting since its start.
    RunFor(1.1);
    EXPECT_EQ(s->EnemiesCount(), 1) << "the battle begins";
}

TEST_F(SpawnTest, TheDebugPanelSetsAndRaisesTheKillCount) {
    auto* panel = engine.CreateObject("Panel")->AddComponent<EnemyKilledIncrease>();
    engine.RunFrames(1);
    panel->input = "12.7";
    panel->Set();
    // The kill count drops the fraction of 12.7 while the difficulty keeps it: 12.7 / 100 = 0.127.
    EXPECT_EQ(BattleKills::Battle(), 12);
    EXPECT_NEAR(CharacterEnemy::difficulty, 0.127f, 1e-5f);
    panel->input = "3";
    panel->Increase();
    EXPECT_EQ(BattleKills::Battle(), 15);
    // Increase adds to both values: 12 + 3 = 15 kills, and 0.127 + 0.03 = 0.157.
    EXPECT_NEAR(CharacterEnemy::difficulty, 0.157f, 1e-5f);
    // Empty text, text that is no number, and a number too large for a double; the 15 from before
    // must survive all three.
    for (const char* bad : {"", "abc", "1e999"}) {
        panel->input = bad;
        panel->Set();
        EXPECT_EQ(BattleKills::Battle(), 15) << "\"" << bad << "\" changes nothing";
    }
}

}  // namespace
}  // namespace qm::test
