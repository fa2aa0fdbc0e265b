/*
 * Brings the game's process-wide values back to where a new process has them, so no test sees what
 * an earlier one left. Some classes are reset through their own function, others by assigning
 * their static members here, grouped by the area of the game. Call it between scenes: during one
 * it would take away instance pointers and hooks that running objects may still use.
 */
#include "tests/support/GameStatics.h"

#include "game/combat/CharacterEnemy.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/Manager.h"
#include "game/core/ScenesLoadManager.h"
#include "game/core/ScenesLoader.h"
#include "game/core/TimeManager.h"
#include "game/enemies/Spawning.h"
#include "game/platform/Interstitial.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/StickmanSpritesManager.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/presentation/SoundsManager.h"
#include "game/progress/GameOver.h"
#include "game/progress/StatisticsManager.h"
#include "game/projectiles/BallEffects.h"
#include "game/projectiles/DamageReactions.h"
#include "game/projectiles/ParametrLevel.h"
#include "game/projectiles/ProjectileFx.h"
#include "game/scenes/BattleProbe.h"
#include "game/scenes/BattleUi.h"
#include "game/skills/SkillButtons.h"

namespace qm::test {

void ResetGameStatics() {
    // core
    ManagersHolderSingleton::instance = nullptr;
    ScenesLoadManager::ResetStatics();
    Tolm_ScenesLoader::Instance = nullptr;
    // The start value is 1, not 0; a reset has to write what a new process would hold, just as
    // charging below goes back to true.
    Tolm_ScenesLoader::countSceneMainForRateUs = 1;
    TimeManager::ResetStatics();

    // player data and buffs
    PlayerManager::ResetForTests();
    StaffsManager::ResetForTests();
    ProjectilesManager::ResetForTests();
    SkillsManager::ResetForTests();
    ArmorManager::ResetForTests();
    BuffsManager::ResetForTests();
    StickmanSpritesManager::ResetStatics();

    // presentation
    SoundsManager::ResetStatics();

    // projectiles
    ParametrLevel::charging = true;
    ChargeMeter::Charge = 0;
    // This slot and the three hooks after it can be left pointing at something from a finished
    // test, so they are cleared before the next one fires a projectile.
    DamageReaction::iceBlockSlot = nullptr;
    ProjectileFx::soundPlayer = nullptr;
    ProjectileFx::effectSpawner = nullptr;
    ProjectileFx::shatterer = nullptr;

    // combat
    CharacterEnemy::ResetStatics();
    PlayerMageController::isDrawing = false;

    // platform, progress
    Interstitial::ResetStatics();
    StatisticsManager::ResetStatics();
    GameOverWindowController::ResetStatics();
    ButtonContinueGame::ResetStatics();

    // enemies, skills
    EnemySpawner::ResetStatics();
    TutorialDummy::ResetStatics();
    SkillButtonController::ResetStatics();

    // scenes
    game::BattleProbe::instance = nullptr;
    game::BattleSession::ResetStatics();
}

}  // namespace qm::test
