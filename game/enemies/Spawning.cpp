/*
 * Creates enemies from spawn entries and records what hits and kills the mage. Once a second a
 * spawner tries CreateEnemy, which checks the count of living enemies and a free box, lets an
 * entry's Spawn copy and tune its template, then puts the copy under the spawner, where the count
 * finds it. EnemySpawner picks by kill count and slips in mini-bosses, while LevelEnemySpawner
 * follows its list. Projectile hits are noted while the mage lives, so that PlayerDead can be
 * charged to the latest one. The tutorial dummies share one counter, and its end sends the event
 * that lets a waiting EnemySpawner begin.
 */
#include "game/enemies/Spawning.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/fx/SpriteSlicer.h"
#include "engine/l10n/Localization.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/CharConv.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "game/combat/Character.h"
#include "game/combat/CharacterEnemy.h"
#include "game/combat/EnemyMageController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/enemies/Runners.h"
#include "game/enemies/Shooters.h"
#include "game/presentation/effects/FadeAndDestroy.h"
#include "game/progress/StatisticsManager.h"
#include "game/projectiles/Markers.h"
#include "game/projectiles/ProjectileFx.h"

namespace qm {

// ---------------------------------------------------------------- kill counts

namespace BattleKills {
int Battle() { return StatisticsManager::EnemyKilledLastLevel; }
int Lifetime() { return StatisticsManager::EnemyKilledTotal; }
void SetBattle(int kills) { StatisticsManager::EnemyKilledLastLevel = kills; }
void Refresh() { StatisticsManager::ForceRefresh(); }
}  // namespace BattleKills

namespace BattleCauses {
namespace {
// Stays set after a death, so a second death with no new note in between counts under the same
// cause.
std::string g_last;
std::vector<std::pair<std::string, int>> g_deaths;
}  // namespace
void NoteHitOnMage(std::string what) { g_last = std::move(what); }
const std::string& LastHitOnMage() { return g_last; }
const std::vector<std::pair<std::string, int>>& Deaths() { return g_deaths; }
// Adds one to the entry of the last noted cause, or appends that entry with 1. A death before any
// note goes under "unknown".
void CountDeath() {
    const std::string cause = g_last.empty() ? std::string("unknown") : g_last;
    for (auto& [name, n] : g_deaths)
        if (name == cause) return void(++n);
    g_deaths.emplace_back(cause, 1);
}
void Reset() {
    g_last.clear();
    g_deaths.clear();
}
}  // namespace BattleCauses

// ---------------------------------------------------------------- entries

void Spawned::Start() {
    // This makes the bare copy: the helmet rule, the tuning and the difficulty step belong to
    // Spawn and are not applied here.
    if (AutoSpawn) currentEnemy = InstantinateEnemy();
}

GameObject* Spawned::Copy(GameObject* tmpl) {
    if (!tmpl) {
        Log::Warn("Spawned: entry \"{}\" has no template", kindName);
        return nullptr;
    }
    return Instantiate(*tmpl, transform().parent());
}

// Works on the copy that the entry's own InstantinateEnemy returns, so whatever that override sets
// can still be overwritten here. Returns null when there is no copy, and callers must check for
// it.
GameObject* Spawned::Spawn() {
    GameObject* enemy = InstantinateEnemy();
    currentEnemy = enemy;
    if (!enemy) return nullptr;
    // Both counts must fall short for the helmet to go. With limits 20 and 100, 5 battle kills and
    // 60 lifetime kills lose it, while 5 and 150 keep it.
    if (BattleKills::Battle() < MinScoreHelmet && BattleKills::Lifetime() < HighScoreHelmet)
        for (EnemyHelmet* h : enemy->GetComponentsInChildren<EnemyHelmet>(true)) {
            // Off before it starts, so it never puts a helmet on.
            h->SetEnabled(false);
            Destroy(h);
        }
    // The tuning goes in before IncreaseDifficulty, so that call meets the entry's numbers and not
    // the template's.
    if (Health > 0)
        if (auto* c = enemy->GetComponent<Character>()) c->Health = Health;
    if (Damage > 0) {
        if (auto* o = enemy->GetComponent<EnemyOrkController>()) o->Damage = Damage;
        if (auto* o = enemy->GetComponent<EnemySwordsmanControllerOld>()) o->Damage = Damage;
    }
    if (Accuracy > 0)
        if (auto* s = enemy->GetComponent<CharacterEnemyShooter>()) s->Accuracy = Accuracy;
    if (auto* c = enemy->GetComponent<CharacterEnemy>()) c->IncreaseDifficulty();
    enemy->transform().SetParent(transform().parent(), false);
    // Clearing the local position puts the enemy exactly on the entry's parent until a spawner
    // moves it.
    enemy->transform().localPosition = {};
    return enemy;
}

GameObject* SpawnedArcher::InstantinateEnemy() {
    return Copy(Random::value() > 0.5f ? Prefab.get() : SpearmanPrefab.get());
}

GameObject* SpawnedOrks::InstantinateEnemy() {
    // One draw serves both comparisons, which keeps the shares near a third each: 0.7 gives
    // Prefab, 0.5 Ork2Prefab and 0.2 Ork3Prefab.
    float r = Random::value();
    return Copy(r > 0.66f ? Prefab.get() : r > 0.33f ? Ork2Prefab.get() : Ork3Prefab.get());
}

GameObject* SpawnedGolem::InstantinateEnemy() {
    GameObject* g = Copy(Prefab.get());
    if (g) g->transform().SetPosition(Vec3{10000, 0, 0});
    return g;
}

GameObject* SpawnedMage::InstantinateEnemy() {
    GameObject* g = Copy(Prefab.get());
    if (g)
        if (auto* m = g->GetComponent<EnemyMageController>()) {
            m->BallType = BallType;
            m->isCharged = isCharged;
        }
    return g;
}

GameObject* SpawnedSwordsman::InstantinateEnemy() {
    GameObject* g = Copy(Prefab.get());
    if (!g) return nullptr;
    if (auto* s = g->GetComponent<EnemySwordsmanController>()) s->Shield = Shield;
    if (isHeavyArmored) {
        // The bonus lasts only if the entry's Health is 0, because Spawn writes a set Health over
        // the sum afterwards.
        if (auto* c = g->GetComponent<Character>()) c->Health += 10;
    } else {
        for (SwordsmanArmorMarker* m : g->GetComponentsInChildren<SwordsmanArmorMarker>(true)) {
            m->gameObject()->SetActive(false);
            Destroy(m->gameObject());
        }
    }
    return g;
}

GameObject* SpawnedEnemy::InstantinateEnemy() { return Copy(Prefab.get()); }

int CountLivingEnemies(const GameObject& root) {
    // The few characters in memory are fewer than the parts of the figures under the spawner.
    int n = 0;
    const Transform& top = root.transform();
    // Dead characters are left out, so a fallen enemy frees its place under the cap while its body
    // is still in the scene.
    for (const Character* c : Character::All())
        if (!c->isDead && c->gameObject() && c->gameObject()->transform().IsChildOf(top)) ++n;
    return n;
}

// ---------------------------------------------------------------- battle spawner

std::vector<std::pair<std::string, int>> EnemySpawner::spawnsByKind;

// Whole-number division makes the steps: 9 / 10 + 1 is 1, 10 / 10 + 1 is 2, and 75 kills are first
// cut to 39, which gives 4.
int EnemySpawner::maxEnemiesOnScene(int battleKills) { return std::clamp(battleKills, 1, 39) / 10 + 1; }

void EnemySpawner::Start() {
    InvokeRepeating("CreateEnemy", 0, 1);
    CharacterEnemy::difficulty = 0;
    // Highest interval first, since CreateEnemy takes the first match: at 100 kills, entries of
    // 100 and 50 both divide evenly and the 100 one must win. Null entries count as 0, and equal
    // ones keep their listed order.
    std::stable_sort(MiniBosses.begin(), MiniBosses.end(), [](const Ref<Spawned>& a, const Ref<Spawned>& b) {
        return (a ? a->MinScore : 0) > (b ? b->MinScore : 0);
    });
    // Read once; runners are later placed at this height. Without a player it keeps its default.
    if (PlayerMarker* p = CharacterEnemy::target()) playerPosition = p->transform().position();
}

// Every listener added here has its match in OnDisable; a new one needs both.
void EnemySpawner::OnEnable() {
    EventManager::StartListening(Events::TutorialComplete, this, &EnemySpawner::OnTutorialComplete);
    EventManager::StartListening(Events::PlayerDead, this, &EnemySpawner::OnPlayerDead);
}

void EnemySpawner::OnDisable() {
    EventManager::StopListening(Events::TutorialComplete, this, &EnemySpawner::OnTutorialComplete);
    EventManager::StopListening(Events::PlayerDead, this, &EnemySpawner::OnPlayerDead);
}

void EnemySpawner::OnTutorialComplete() { waitForTutorial = false; }

namespace {
// Tells whether the projectile's target is the character tagged Player. A missing target, or one
// that is no Character, gives false.
bool StruckTheMage(Projectile& p) {
    if (dynamic_cast<MeleeBlow*>(&p)) return false;  // blows note their striker themselves
    auto* c = ComponentCast<Character>(p.targetComponent());
    return c && c->gameObject()->CompareTag("Player");
}
void NoteProjectile(const Projectile& p) {
    // The catalogue ID is preferred, because different items can share one projectile type; the
    // type name serves when there is no item.
    BattleCauses::NoteHitOnMage(p.DatabaseItem ? p.DatabaseItem->ID : std::string(p.TypeName()));
}
}  // namespace

void EnemySpawner::OnPlayerDead() {
    // A hit that kills outright (an arrow in the head) sends "PlayerDead" while it is being dealt:
    // the projectile has its target but is not marked as collided yet, and Update never sees it
    // strike a living mage.
    for (Projectile* p : Engine::Current().FindObjectsOfType<Projectile>())
        if (!p->isCollided && StruckTheMage(*p)) {
            NoteProjectile(*p);
            break;
        }
    // Comes after the search, so a killing projectile found there is the cause charged. If none
    // was found, the earlier note stands, such as one left by a melee blow.
    BattleCauses::CountDeath();
}

void EnemySpawner::Update() {
    // References to destroyed projectiles turn null and are dropped, or the list would grow all
    // battle.
    std::erase_if(noted_, [](const Ref<Projectile>& r) { return !r; });
    auto fresh = [this](Projectile& p) {
        // Collided projectiles stay so for the rest of their lives: the tag and the notes, looked
        // at first, spare most of them the casts every frame.
        if (!p.isCollided) return false;
        const Component* t = p.targetComponent();
        if (!t || !t->gameObject() || !t->gameObject()->CompareTag("Player")) return false;
        if (std::any_of(noted_.begin(), noted_.end(),
                        [&p](const Ref<Projectile>& r) { return r.get() == &p; }))
            return false;
        // A hit on a mage already dead is not noted, so it cannot replace the cause of death.
        return StruckTheMage(p) && !ComponentCast<Character>(p.targetComponent())->isDead;
    };
    // Most frames no projectile has newly struck the mage; the search in scene order (the order
    // of the notes) is for the frames where one has.
    if (!Projectile::AnyInMemory(fresh)) return;
    for (Projectile* p : Engine::Current().FindObjectsOfType<Projectile>()) {
        if (!fresh(*p)) continue;
        // From now on fresh refuses this projectile, which may stay collided for many frames but
        // must be noted once.
        noted_.emplace_back(p);
        NoteProjectile(*p);
    }
}

void EnemySpawner::Count(const Spawned& entry) {
    for (auto& [name, n] : spawnsByKind)
        if (name == entry.kindName) return void(++n);
    spawnsByKind.emplace_back(entry.kindName, 1);
}

// Tries a mini-boss first, then an ordinary enemy. Each early return gives up this attempt, and
// the next one comes a second later.
void EnemySpawner::CreateEnemy() {
    if (waitForTutorial) return;
    const int kills = BattleKills::Battle();
    if (EnemiesCount() >= maxEnemiesOnScene(kills)) return;

    // At 0 kills every interval would divide evenly, so a mini-boss would open the battle without
    // this test.
    if (kills > 0) {
        for (const Ref<Spawned>& ref : MiniBosses) {
            Spawned* boss = ref.get();
            if (!boss || boss->MinScore <= 0 || kills % boss->MinScore != 0) continue;
            // Leaves the loop, not the method: while the delay lasts, an ordinary enemy is spawned
            // and lesser mini-bosses are not tried.
            if (newMinibossSpawnDelay > 0) break;
            if (GameObject* e = boss->Spawn()) {
                e->transform().SetParent(&transform(), true);
                const int y = Random::Range(placement.miniBossYMin, placement.miniBossYMax + 1);
                e->transform().SetPosition(Vec3{placement.miniBossX, static_cast<float>(y), 0});
                Count(*boss);
            }
            // Kills may stand still at a matching number for several seconds; the delay stops the
            // same mini-boss coming back each time. It is set even if the spawn gave nothing.
            newMinibossSpawnDelay = 10;
            return;
        }
    }

    // The whole-number Range leaves out its upper bound, hence the + 1: limits 0 and 19 can give
    // 19 but not 20.
    const int x = Random::Range(placement.shooterXMin, placement.shooterXMax + 1);
    const int y = Random::Range(placement.shooterYMin, placement.shooterYMax + 1);
    const Vec2 point{static_cast<float>(x), static_cast<float>(y)};
    // The box is tested before an entry is chosen, so a blocked point costs this attempt even when
    // a runner, which does not use the point, might have been picked.
    if (EnemyInBox(point + Vec2{0, placement.boxLift}, placement.box)) return;

    // Either count is enough. An entry left at HighScore 0 therefore qualifies with any lifetime
    // count from 0 up, whatever its MinScore.
    std::vector<Spawned*> eligible;
    for (const Ref<Spawned>& ref : Enemies)
        if (Spawned* s = ref.get(); s && (kills >= s->MinScore || BattleKills::Lifetime() >= s->HighScore))
            eligible.push_back(s);
    if (eligible.empty()) return;
    Spawned* pick = eligible[static_cast<size_t>(Random::Range(0, static_cast<int>(eligible.size())))];
    GameObject* e = pick->Spawn();
    if (e) {
        if (e->GetComponent<CharacterEnemyRunner>())
            e->transform().SetPosition(Vec3{placement.runnerX, playerPosition.y, 0});
        else
            e->transform().SetPosition(Vec3{point, 0});
        // The parent is changed with the world position kept. Being under the spawner is what
        // makes EnemiesCount include the enemy.
        e->transform().SetParent(&transform(), true);
        Count(*pick);
    }
    // Counts only attempts that got as far as choosing an entry. After a mini-boss, ten of them
    // bring 10 down to 0; going below 0 does no harm, as the test is for more than 0.
    newMinibossSpawnDelay -= 1;
}

bool EnemySpawner::CallMethod(std::string_view name) {
    // Must match the name that Start gives to InvokeRepeating.
    if (name == "CreateEnemy") return CreateEnemy(), true;
    return Component::CallMethod(name);
}

void EnemySpawner::ResetStatics() { spawnsByKind.clear(); }

// ---------------------------------------------------------------- fixed-order spawner

void LevelEnemySpawner::Start() {
    InvokeRepeating("CreateEnemy", 0, 1);
    CharacterEnemy::difficulty = StartDifficulty;
}

void LevelEnemySpawner::CreateEnemy() {
    if (EnemiesCount() >= MaxEnemiesOnScene) return;
    // Past the last entry the repeated call goes on but does nothing.
    if (currentSpawnedIndex < 0 || currentSpawnedIndex >= static_cast<int>(EnemySpawnOrder.size())) return;
    const int x = Random::Range(placement.shooterXMin, placement.shooterXMax + 1);
    const int y = Random::Range(placement.shooterYMin, placement.shooterYMax + 1);
    const Vec2 point{static_cast<float>(x), static_cast<float>(y)};
    if (EnemyInBox(point + Vec2{0, placement.boxLift}, placement.box)) return;
    Spawned* entry = EnemySpawnOrder[static_cast<size_t>(currentSpawnedIndex)].get();
    // Moves on before the spawn, so an empty entry or one without a template is passed over and
    // cannot block the list. A full scene or an occupied box returns earlier and leaves the entry
    // for the next try.
    ++currentSpawnedIndex;
    GameObject* e = entry ? entry->Spawn() : nullptr;
    if (!e) return;
    // Swordsmen start at the runners' x but keep the height Spawn gave them; the others go to the
    // random point.
    if (e->GetComponent<EnemySwordsmanController>())
        e->transform().SetPosition(Vec3{placement.runnerX, e->transform().position().y, 0});
    else
        e->transform().SetPosition(Vec3{point, 0});
    e->transform().SetParent(&transform(), true);
}

bool LevelEnemySpawner::CallMethod(std::string_view name) {
    if (name == "CreateEnemy") return CreateEnemy(), true;
    return Component::CallMethod(name);
}

// ---------------------------------------------------------------- tutorial dummy

int TutorialDummy::hitCounter = 6;

namespace {
std::string HitText(int count) {
    // The English sentence is also the lookup key, so changing its wording means changing the
    // translation table too.
    std::string entry = "Hit target {0} times!";
    if (auto* l = Engine::Current().FindSystem<LocalizationSystem>())
        return l->GetString("Game", entry, {static_cast<long long>(count)});
    return "Hit target " + std::to_string(count) + " times!";
}
}  // namespace

void TutorialDummy::Awake() {
    body = GetComponentInChildren<Rigidbody2D>();
    renderers.clear();
    for (SpriteRenderer* sr : GetComponentsInChildren<SpriteRenderer>()) renderers.emplace_back(sr);
    // True only before the first hit. Copies made by Hit wake with the counter at 5 or less and
    // leave the label alone.
    if (hitCounter > 5)
        if (Text* t = HitTimes.get()) t->gameObject()->SetActive(false);
}

GameObject* TutorialDummy::Hit(GameObject* target, Projectile& /*projectile*/) {
    // Starting from 6, the first hit leaves 5, puts up a new dummy and asks for 5 more; the sixth
    // leaves 0, puts up none and ends the tutorial.
    --hitCounter;
    if (hitCounter > 0) {
        // The next target, copied before this one is pushed and broken. Once the counter has run
        // out the battle takes over, so no further dummy is put up.
        Vec3 at{static_cast<float>(Random::Range(xMin, xMax + 1)),
                static_cast<float>(Random::Range(yMin, yMax + 1)), 0};
        Instantiate(*gameObject(), at, 0);
    }
    if (Rigidbody2D* rb = body.get()) {
        // The body must be dynamic before the push, since a force does not move a static or
        // kinematic one.
        rb->SetBodyType(RigidbodyType2D::Dynamic);
        rb->AddForce({1500, 0}, ForceMode2D::Impulse);
    }
    if (Text* t = HitTimes.get()) {
        if (hitCounter <= 0) {
            t->gameObject()->SetActive(false);
        } else {
            t->gameObject()->SetActive(true);
            t->SetText(HitText(hitCounter));
        }
    }
    if (hitCounter <= 0) {
        if (GameObject* h = Hint.get()) h->SetActive(false);
        // EnemySpawner listens for this and clears waitForTutorial.
        EventManager::SendEvent(Events::TutorialComplete);
    }
    // The figure stays until it is removed; only its pictures fly apart.
    if (auto* anim = GetComponentInChildren<Animator>(true)) anim->SetEnabled(false);
    for (auto& r : renderers) {
        SpriteRenderer* sr = r.get();
        if (!sr || !sr->enabled()) continue;
        for (GameObject* piece : SpriteSlicer::ExplodeSprite(*sr, 2, sr->transform().position().xy(), 5,
                                                             Layers::Debris, SliceSource::HideRenderer)) {
            piece->AddComponent<FadeAndDestroy>();
            pieces.emplace_back(piece);
        }
    }
    // Later shots pass through the remains, which stay for 5 seconds, and cannot lower the shared
    // counter again.
    for (Collider2D* c : GetComponentsInChildren<Collider2D>()) c->SetEnabled(false);
    pieces.clear();
    GameObject* self = gameObject();
    // The component goes first and the object later, so self is fetched beforehand.
    Destroy(this);
    Destroy(self, 5);
    return target;
}

// ---------------------------------------------------------------- debugging panel

void EnemyKilledIncrease::Start() {
    if (!field) field = GetComponentInChildren<Text>(true);
}

// Takes input, or the label's text if input is empty, and skips leading spaces. Text after the
// number is ignored, so "12 kills" reads as 12; no number, or one that is not finite, gives false
// and the callers change nothing.
bool EnemyKilledIncrease::Read(double& n) const {
    std::string s = input;
    if (s.empty())
        if (Text* t = field.get()) s = t->text;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    while (b < e && *b == ' ') ++b;
    auto [p, ec] = FloatFromChars(b, e, n);
    return ec == std::errc() && p != b && std::isfinite(n);
}

// Adds to both values: 25 means 25 more kills and 0.25 more difficulty. Kills drop the fraction,
// so 2.9 adds 2, while difficulty keeps it.
void EnemyKilledIncrease::Increase() {
    double n = 0;
    if (!Read(n)) return;
    BattleKills::SetBattle(BattleKills::Battle() + static_cast<int>(n));
    CharacterEnemy::difficulty += static_cast<float>(n / 100);
    BattleKills::Refresh();
}

// Replaces both values by the same scale as Increase: 50 gives 50 kills and difficulty 0.5,
// whatever stood there before.
void EnemyKilledIncrease::Set() {
    double n = 0;
    if (!Read(n)) return;
    BattleKills::SetBattle(static_cast<int>(n));
    CharacterEnemy::difficulty = static_cast<float>(n / 100);
    BattleKills::Refresh();
}

bool EnemyKilledIncrease::CallMethod(std::string_view name) {
    if (name == "Increase") return Increase(), true;
    if (name == "Set") return Set(), true;
    return Component::CallMethod(name);
}

// Statics outlive the scene's objects, so a new class-wide value of the enemies has to be added
// here. The kill counts are left as they are, since StatisticsManager holds them.
void ResetEnemyStatics() {
    CharacterEnemy::difficulty = 0;
    EnemyHelmet::helmetIndex = 0;
    TutorialDummy::ResetStatics();
    EnemySpawner::ResetStatics();
    BattleCauses::Reset();
}

}  // namespace qm
