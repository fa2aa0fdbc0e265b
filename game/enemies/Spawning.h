#pragma once
// Enemy spawning: spawn entries (which template, from which kill counts), the open-ended
// battle spawner with its growing cap and mini-bosses, the fixed-order spawner, the
// tutorial's practice dummy and the debugging panel that sets the kill count.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/enemies/Defences.h"
#include "game/projectiles/IDamagable.h"
#include "game/projectiles/Projectile.h"

namespace qm {

class Projectile;
class Rigidbody2D;
class SpriteRenderer;
class Text;

/// The kill counts spawning reads: the battle's kills (the score) and the lifetime kills.
namespace BattleKills {
int Battle();
int Lifetime();
void SetBattle(int kills);
/// Asks the statistics display to show the counts again.
void Refresh();
}  // namespace BattleKills

/// What struck the player's mage last, and what killed it, for the battle summary.
namespace BattleCauses {
/// Notes the latest thing that struck the mage ("EnemyOrkController", "arrow", "frbl"...).
void NoteHitOnMage(std::string what);
const std::string& LastHitOnMage();
/// Mage deaths by the last thing that struck it, in order of first appearance.
const std::vector<std::pair<std::string, int>>& Deaths();
void CountDeath();
void Reset();
}  // namespace BattleCauses

/// Where a spawner puts what it spawns, in world units.
struct SpawnPlacement {
    /// Shooters: a random whole x and y in these ranges (both ends included).
    int shooterXMin = 0, shooterXMax = 19;
    int shooterYMin = -5, shooterYMax = 9;
    /// The box (centred `boxLift` above the point) that must hold no enemy.
    Vec2 box{6, 8};
    float boxLift = 4;
    /// Runners start here, at the mage's height.
    float runnerX = 30;
    /// Mini-bosses: this x and a random whole y in the range.
    float miniBossX = 300;
    int miniBossYMin = -5, miniBossYMax = 9;
};

/// One spawn entry: a template and the kill counts from which it may appear.
class Spawned : public Component {
public:
    QM_COMPONENT(Spawned)
    /// Create the enemy as soon as the entry starts.
    bool AutoSpawn = false;
    Ref<GameObject> Prefab;
    /// Battle kills from which the entry is eligible; for a mini-boss, the kill interval.
    int MinScore = 0;
    /// Lifetime kills from which the entry is eligible whatever the battle's kills.
    int HighScore = 0;
    /// Below both of these the enemy loses its helmet holder.
    int MinScoreHelmet = 0;
    int HighScoreHelmet = 0;
    Ref<GameObject> currentEnemy;
    /// Tuning over the template's values; 0 keeps the template's.
    float Health = 0;
    float Damage = 0;
    float Accuracy = 0;
    /// Name of the entry's kind in spawn data and logs ("Orks", "Archer"...).
    std::string kindName = "Spawned";

    void Start() override;
    /// Creates the enemy, applies the helmet rule, raises the difficulty and places it at
    /// the entry's parent.
    GameObject* Spawn();
    /// Creates the copy under the entry's parent; the base creates nothing.
    virtual GameObject* InstantinateEnemy() { return nullptr; }

protected:
    GameObject* Copy(GameObject* tmpl);
};

/// Archer or spearman, one half each.
class SpawnedArcher : public Spawned {
public:
    QM_COMPONENT(SpawnedArcher)
    Ref<GameObject> SpearmanPrefab;
    GameObject* InstantinateEnemy() override;
};

/// One of three ork looks, a third each.
class SpawnedOrks : public Spawned {
public:
    QM_COMPONENT(SpawnedOrks)
    Ref<GameObject> Ork2Prefab;
    Ref<GameObject> Ork3Prefab;
    GameObject* InstantinateEnemy() override;
};

/// A golem, put far away so that its own entry walk places it.
class SpawnedGolem : public Spawned {
public:
    QM_COMPONENT(SpawnedGolem)
    GameObject* InstantinateEnemy() override;
};

class SpawnedMage : public Spawned {
public:
    QM_COMPONENT(SpawnedMage)
    std::string BallType;
    bool isCharged = false;
    GameObject* InstantinateEnemy() override;
};

class SpawnedSwordsman : public Spawned {
public:
    QM_COMPONENT(SpawnedSwordsman)
    ShieldType Shield = ShieldType::NONE;
    /// +10 health and keeps its armour; others lose every SwordsmanArmorMarker piece.
    bool isHeavyArmored = false;
    GameObject* InstantinateEnemy() override;
};

/// Any other enemy (the bombman): the template as it is.
class SpawnedEnemy : public Spawned {
public:
    QM_COMPONENT(SpawnedEnemy)
    GameObject* InstantinateEnemy() override;
};

/// Living enemies among the descendants of `root`.
int CountLivingEnemies(const GameObject& root);

/// The battle's spawner: once a second, one enemy more while fewer than the cap live.
class EnemySpawner : public Component {
public:
    QM_COMPONENT(EnemySpawner)
    std::vector<Ref<Spawned>> Enemies;
    /// Sorted by MinScore, highest first, when the spawner starts.
    std::vector<Ref<Spawned>> MiniBosses;
    /// Ordinary spawns still needed before the next mini-boss.
    int newMinibossSpawnDelay = 0;
    Vec3 playerPosition{};
    SpawnPlacement placement;
    /// While set, nothing spawns; "TutorialComplete" clears it.
    bool waitForTutorial = false;
    /// Spawns by kind name, for the summary.
    static std::vector<std::pair<std::string, int>> spawnsByKind;

    /// The cap of living enemies for the battle's kills: 1 for 0-9, 2 for 10-19... 4 from 30.
    static int maxEnemiesOnScene(int battleKills);
    int EnemiesCount() const { return CountLivingEnemies(*gameObject()); }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    /// Notes the enemy projectiles that have just struck the mage.
    void Update() override;
    /// One spawn attempt.
    void CreateEnemy();

    using Component::CallMethod;
    bool CallMethod(std::string_view name) override;

    static void ResetStatics();

private:
    void OnTutorialComplete();
    void OnPlayerDead();
    void Count(const Spawned& entry);
    std::vector<Ref<Projectile>> noted_;
};

/// A spawner that walks a fixed order with a fixed cap.
class LevelEnemySpawner : public Component {
public:
    QM_COMPONENT(LevelEnemySpawner)
    int MaxEnemiesOnScene = 1;
    float StartDifficulty = 0;
    std::vector<Ref<Spawned>> EnemySpawnOrder;
    int currentSpawnedIndex = 0;
    SpawnPlacement placement;

    int EnemiesCount() const { return CountLivingEnemies(*gameObject()); }
    void Start() override;
    /// One spawn attempt; the index moves on once per spawn and stops after the last entry.
    void CreateEnemy();

    using Component::CallMethod;
    bool CallMethod(std::string_view name) override;
};

/// The tutorial's practice target: each hit knocks it apart and puts up a new one, until
/// the shared counter runs out.
class TutorialDummy : public Component, public IDamagable {
public:
    QM_COMPONENT(TutorialDummy)
    Ref<Text> HitTimes;
    /// The hint shown while the tutorial runs; hidden with the label at the end.
    Ref<GameObject> Hint;
    Ref<Rigidbody2D> body;
    std::vector<Ref<SpriteRenderer>> renderers;
    std::vector<Ref<GameObject>> pieces;
    /// Where new dummies appear: a random whole x and y in these ranges.
    int xMin = 0, xMax = 19, yMin = -5, yMax = 4;
    /// Hits still asked for; shared by every dummy, 6 at program start.
    static int hitCounter;

    void Awake() override;
    GameObject* Hit(GameObject* target, Projectile& projectile) override;

    static void ResetStatics() { hitCounter = 6; }
};

/// Debugging panel: sets or raises the battle's kill count (and the difficulty with it).
class EnemyKilledIncrease : public Component {
public:
    QM_COMPONENT(EnemyKilledIncrease)
    /// The input field's text, read as a decimal number.
    std::string input;
    Ref<Text> field;

    void Start() override;
    void Increase();
    void Set();

    using Component::CallMethod;
    bool CallMethod(std::string_view name) override;

private:
    bool Read(double& n) const;
};

/// Every class-wide value of the enemies: difficulty, helmet index, dummy counter, spawn counts.
void ResetEnemyStatics();

}  // namespace qm
