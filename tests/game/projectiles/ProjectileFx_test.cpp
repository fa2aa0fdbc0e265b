// The presentation services of the projectiles: the catalogue link with the impact
// pool, pooled impacts, and the sprite shatter.
#include "BattleFixture.h"
#include "game/presentation/effects/FadeAndDestroy.h"
#include "game/presentation/effects/ParticlesPoolManager.h"
#include "game/projectiles/Arrow.h"
#include "game/projectiles/ProjectileCatalogueLink.h"

namespace qm::test {
namespace {

class ProjectileFxTest : public BattleFixture {};

// The cross products of neighbouring vertices add up to twice the signed area, and the modulo
// closes the last edge back to the first vertex. fabs drops the winding direction. A unit square
// sums to 2 and gives 1.
float PolygonArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += Vec2::Cross(p[i], p[(i + 1) % p.size()]);
    return std::fabs(a) * 0.5f;
}

TEST_F(ProjectileFxTest, TheLinkGivesEveryTemplateItsRowAndPrewarmsTheBallImpacts) {
    GameObject* impact =
        Template("Impact", [](GameObject& t) { t.AddComponent<ParticleSystem>()->looping = false; });
    GameObject* ball = Template("Ball", [](GameObject& t) { t.AddComponent<SimpleBall>(); });
    GameObject* arrow = Template("Arrow", [](GameObject& t) { t.AddComponent<ArrowSimple>(); });
    GameObject* bare = Template("Bare", [](GameObject&) {});
    FireballsSO balls;
    ProjectileItem b;
    b.ID = "frbl";
    b.Prefab = ball;
    b.ImpactPrefab = impact;
    b.Damage = 30;
    b.DmgType = DamageType::FIRE;
    b.Speed = 22;
    balls.FireballsList = {b};
    // Differs from the good row only in its ID and its template, which has no Projectile
    // component. Init has to report this row and still link the others.
    ProjectileItem broken = b;
    broken.ID = "bare";
    broken.Prefab = bare;
    balls.FireballsList.push_back(broken);
    ArrowsSO arrows;
    ProjectileItem a;
    a.ID = "arrw";
    a.Prefab = arrow;
    a.Damage = 20;
    a.ImpactPrefab = impact;
    arrows.ArrowsList = {a};
    SpearsSO spears;
    spears.SpearsList = {a};
    manager->MagicBallsDatabase = &balls;
    manager->ArrowsDatabase = &arrows;
    manager->SpearsDatabase = &spears;

    ProjectileCatalogueLink::Install();
    manager->Init();
    EXPECT_TRUE(Log::CapturedContains("carries no Projectile"));

    auto* linked = ball->GetComponent<SimpleBall>();
    ASSERT_TRUE(linked->DatabaseItem);
    EXPECT_EQ(linked->DatabaseItem->ID, "frbl");
    EXPECT_EQ(linked->Damage, 30);
    EXPECT_EQ(linked->Speed, 22);
    EXPECT_EQ(linked->ImpactEffect.get(), impact);
    EXPECT_EQ(arrow->GetComponent<ArrowSimple>()->Damage, 20);
    ParticlesPoolManager* pool = ProjectilesManager::particlesPool;
    ASSERT_NE(pool, nullptr);
    // Four rows name this impact: both fireballs, the arrow and the spear. The exact count shows
    // that sharing an impact does not warm it again for each row.
    EXPECT_EQ(pool->IdleCount(*impact), static_cast<size_t>(ProjectileCatalogueLink::kImpactPreWarm));

    // A charged ball's impact comes out of the pool.
    GameObject* go = Instantiate(*ball, Vec3{3, 3, 0}, 0);
    go->tag = "Player";  // the ground is untagged, as the template was
    auto* live = go->GetComponent<SimpleBall>();
    EXPECT_EQ(live->Damage, 30);  // every copy carries the row
    // The charge is set by hand and the trigger callback is called directly, so the hit needs no
    // launch and no physics step.
    live->isCharged = true;
    live->OnTriggerEnter2D(*ground->GetComponent<Collider2D>());
    ASSERT_TRUE(live->isCollided);
    // An impact instantiated afresh would leave the idle count unchanged; one fewer shows it was
    // taken from the pool.
    EXPECT_EQ(pool->IdleCount(*impact), static_cast<size_t>(ProjectileCatalogueLink::kImpactPreWarm - 1));
}

TEST_F(ProjectileFxTest, AShatteredSpriteBecomesFadingDebrisThatCoversIt) {
    GameObject* obj = engine->CreateObject("Block");
    obj->transform().localPosition = {2, 3, 0};
    obj->transform().localRotation = 30;
    auto* sr = obj->AddComponent<SpriteRenderer>();
    sr->sprite = Sprite::Placeholder();
    sr->color = Color{0.6f, 0.8f, 1, 0.9f};
    // Destruction takes effect in the next frame, so the Ref is what can tell afterwards that the
    // object has gone.
    Ref<GameObject> ref(obj);
    ProjectileFx::ShatterOptions o;
    o.cuts = 4;
    o.explosionForce = 3;
    std::vector<GameObject*> pieces = ProjectileFx::ShatterSprite(*obj, o);
    ASSERT_GE(pieces.size(), 2u);
    // A cut can at most double the number of pieces, so four cuts give 2 * 2 * 2 * 2 = 16 at the
    // most.
    EXPECT_LE(pieces.size(), 16u);
    float area = 0;
    for (GameObject* p : pieces) {
        EXPECT_EQ(p->layer, Layers::Debris);
        auto* mr = p->GetComponent<MeshRenderer2D>();
        ASSERT_NE(mr, nullptr);
        EXPECT_EQ(mr->color, sr->color);
        EXPECT_EQ(mr->uvs.size(), mr->vertices.size());
        for (Vec2 uv : mr->uvs) {
            EXPECT_GE(uv.x, -1e-4f);
            EXPECT_LE(uv.x, 1 + 1e-4f);
        }
        // Vertices are in the piece's local space, so the 30 degree rotation does not affect the
        // area.
        area += PolygonArea(mr->vertices);
        EXPECT_NE(p->GetComponent<FadeAndDestroy>(), nullptr);
        EXPECT_GT(p->GetComponent<Rigidbody2D>()->velocity().Length(), 0);
        EXPECT_NEAR(p->transform().localRotation, 30, 1e-4);
    }
    // sr belongs to the shattered object and may be read only until the Frame call below.
    Vec2 size = sr->sprite.valid() ? sr->sprite.size() : Vec2{1, 1};
    // A lost or duplicated piece would move the sum away from the sprite's full area.
    EXPECT_NEAR(area, size.x * size.y, 1e-3);
    engine->Frame();
    EXPECT_FALSE(ref);

    // Nothing to cut: the object stays.
    GameObject* plain = engine->CreateObject("Plain");
    EXPECT_TRUE(ProjectileFx::ShatterSprite(*plain).empty());
    engine->Frame();
    EXPECT_FALSE(plain->destroyPending());
}

TEST_F(ProjectileFxTest, ReplacementServicesTakeOver) {
    int spawned = 0, cut = 0;
    ProjectileFx::effectSpawner = [&](const GameObject&, Vec3) -> GameObject* {
        ++spawned;
        return nullptr;
    };
    ProjectileFx::shatterer = [&](GameObject&, const ProjectileFx::ShatterOptions&) {
        ++cut;
        return std::vector<GameObject*>{};
    };
    ProjectileFx::SpawnEffect(rayTemplate, {});
    // A null template is dropped before the spawner is reached, which is why two calls count as
    // one.
    ProjectileFx::SpawnEffect(nullptr, {});
    GameObject* obj = engine->CreateObject("Block");
    // This object has no sprite, yet the replacement is called: it takes over before the check for
    // something to cut.
    ProjectileFx::ShatterSprite(*obj);
    EXPECT_EQ(spawned, 1);
    EXPECT_EQ(cut, 1);
    // An empty name means no sound and must not reach the recorded list.
    ProjectileFx::PlaySound("");
    ProjectileFx::PlaySound("Boom");
    EXPECT_EQ(sounds, (std::vector<std::string>{"Boom"}));
}

}  // namespace
}  // namespace qm::test
