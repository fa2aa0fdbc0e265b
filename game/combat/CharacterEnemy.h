#pragma once
// The base of every enemy: the player as target, the game-wide difficulty and the
// "EnemyDie" announcement.
#include "engine/core/Object.h"
#include "game/combat/Character.h"

namespace qm {

class Animator;
class PlayerMageController;
class PlayerMarker;

class CharacterEnemy : public Character {
public:
    QM_COMPONENT(CharacterEnemy)

    /// Difficulty shared by all enemies; the spawner raises it by 0.01 per spawned enemy.
    /// Shooters read d = difficulty / 10.
    static float difficulty;

    /// The scene's PlayerMarker, looked up again whenever the cached one is gone.
    static PlayerMarker* target();
    /// The mage among the children of target(), cached.
    PlayerMageController* targetPlayerController();
    /// The object of the EnemyPlatform under this enemy, looked up while unset.
    GameObject* Platform();
    void SetPlatform(GameObject* platform) { platform_ = platform; }
    /// The first animator among the enemy's children, cached.
    Animator* animator();

    /// First death only: sends "EnemyDie" with this enemy, removes the enemy after 5 s and
    /// its platform after 2 s.
    void DieEvent() override;
    virtual void IncreaseDifficulty();

    /// Forgets the cached player (a new scene in tests).
    static void ResetStatics();

private:
    static Ref<PlayerMarker> target_;
    Ref<PlayerMageController> targetPlayerController_;
    Ref<GameObject> platform_;
    Ref<Animator> animator_;
};

}  // namespace qm
