/*
 * Runs the shipped enemy templates, spawn data and projectile catalogues together, so that a name
 * in one with no match in another shows up as a failure. SetUp builds the battle templates before
 * a test spawns or instantiates from them. The projectile tests first put catalogue data into the
 * static lists of ProjectilesManager, then create an enemy and ask its holder or emitter for a
 * shot.
 */
#include "game/scenes/EnemyTemplates.h"

#include "game/player/CatalogueLoader.h"
#include "game/projectiles/Arrow.h"
#include "game/scenes/Templates.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace qm::test {
namespace {

class EnemyTemplatesTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        game::BuildBattleTemplates();
    }
};

TEST_F(EnemyTemplatesTest, TheShippedSpawnDataNamesOnlyBuiltTemplates) {
    // Emptied before the spawner is built, so that the search below sees only lines logged from
    // here on.
    Log::ClearCaptured();
    EnemySpawner* s = game::BuildEnemySpawner(*engine.activeScene());
    ASSERT_NE(s, nullptr);
    EXPECT_GE(s->Enemies.size(), 5u);
    EXPECT_GE(s->MiniBosses.size(), 1u);
    for (const auto* list : {&s->Enemies, &s->MiniBosses})
        for (const Ref<Spawned>& e : *list) {
            ASSERT_TRUE(e);
            EXPECT_TRUE(e->Prefab) << e->kindName;
        }
    for (const std::string& line : Log::Captured())
        EXPECT_EQ(line.find("spawn data"), std::string::npos) << line;
}

TEST_F(EnemyTemplatesTest, AnArchersArrowLeavesTowardsTheMage) {
    for (const char* kind : {"archer", "spearman"}) {
        SCOPED_TRACE(kind);
        const bool spear = std::string_view(kind) == "spearman";
        ProjectileItem& row = spear ? AuthoredCatalogues().Spears.SpearsList.front()
                                    : AuthoredCatalogues().Arrows.ArrowsList.front();
        ASSERT_NE(row.Prefab, nullptr);
        // The prefab's Projectile gets its data from the row, then the prefab replaces that of the
        // manager's first entry. The list must already hold an entry, as front() on an empty one
        // is undefined.
        row.Prefab->GetComponent<Projectile>()->SetDatabaseItem(row);
        (spear ? ProjectilesManager::Spears : ProjectilesManager::Arrows).front().Prefab = row.Prefab;

        GameObject* archer = Instantiate(*game::EnemyTemplate(kind), Vec3{10, 0, 0}, 0);
        engine.RunFrames(1);
        auto* holder = archer->GetComponentInChildren<ArrowSpearHolder>();
        ASSERT_NE(holder, nullptr);
        Projectile* arrow = holder->CreateProjectile({});
        ASSERT_NE(arrow, nullptr);
        holder->FireProjectile(1, {}, false, nullptr);
        engine.RunFrames(2);
        ASSERT_NE(arrow->body(), nullptr);
        EXPECT_LT(arrow->body()->velocity().x, -5) << "the enemies stand on the right: shots fly left";
        // The arrow is destroyed separately from the archer, and the frame lets both go before the
        // next kind is tried.
        Destroy(archer);
        Destroy(arrow->gameObject());
        engine.RunFrames(1);
    }
}

// A wooden golem's head shot is a ball of the shipped catalogue; a misspelt identifier makes no
// ball at all rather than some other one.
TEST_F(EnemyTemplatesTest, AWoodenGolemsHeadShotIsAShippedBallAndAnUnknownOneMakesNothing) {
    // Read from a default controller, so the test follows the class if its default changes.
    const std::string id = EnemyWoodenGolemController{}.GolemHeadMagicBallID;
    const ProjectileItem* row = nullptr;
    for (const ProjectileItem& b : AuthoredCatalogues().Balls.FireballsList)
        if (b.ID == id) row = &b;
    ASSERT_NE(row, nullptr) << id << " is no ball of the catalogue";
    ASSERT_NE(row->Prefab, nullptr);
    ProjectilesManager::MagicBalls.push_back(*row);

    for (const char* asked : {id.c_str(), "PoisionBall"}) {
        SCOPED_TRACE(asked);
        GameObject* golem = Instantiate(*game::EnemyTemplate("wooden_golem"), Vec3{10, 0, 0}, 0);
        auto* g = golem->GetComponent<EnemyWoodenGolemController>();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->headEmitter);
        Projectile* ball = g->headEmitter->CreateProjectile(asked);
        if (std::string_view(asked) == id) {
            ASSERT_NE(ball, nullptr);
            // Only the start of the name is compared, so a copy may carry a suffix.
            EXPECT_EQ(ball->gameObject()->name.rfind(row->Prefab->name, 0), 0u) << "a copy of the row's ball";
            EXPECT_EQ(ball->gameObject()->tag, "Enemy");
        } else {
            EXPECT_EQ(ball, nullptr);
            EXPECT_EQ(engine.FindObjectOfType<Ball>(), nullptr) << "nothing else was made instead";
        }
        // Only the golem is destroyed here: the second pass finds no Ball only if the first one
        // goes away with it.
        Destroy(golem);
        engine.RunFrames(1);
    }
}

}  // namespace
}  // namespace qm::test
