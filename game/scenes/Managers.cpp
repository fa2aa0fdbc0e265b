/*
 * Builds the set of manager objects a scene runs on, then connects them. Each manager becomes a
 * component on its own named child of the holder, and some are given templates, tables or lists
 * straight after creation. Last come static callbacks, through which background, projectile and
 * time code reach statistics, sounds and skills without calling those managers by name.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "game/core/TimeManager.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/StickmanSpritesManager.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/presentation/BackgroundsManager.h"
#include "game/presentation/SoundsManager.h"
#include "game/presentation/effects/ParticlesPoolManager.h"
#include "game/progress/StatisticsManager.h"
#include "game/projectiles/ProjectileCatalogueLink.h"
#include "game/projectiles/ProjectileFx.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/Templates.h"

namespace qm::game {

void AddGameManagers(GameObject* holder) {
    // Order matters: BuffsManager reads the player record and the staff and armour catalogues.
    holder->CreateChild("PlayerManager")->AddComponent<PlayerManager>();
    holder->CreateChild("StaffsManager")->AddComponent<StaffsManager>();
    auto* pm = holder->CreateChild("ProjectilesManager")->AddComponent<ProjectilesManager>();
    AssignEffectTemplates(*pm);
    holder->CreateChild("ArmorManager")->AddComponent<ArmorManager>();
    holder->CreateChild("SkillsManager")->AddComponent<SkillsManager>();
    holder->CreateChild("BuffsManager")->AddComponent<BuffsManager>();
    // Atlas is assigned once AddComponent has returned, so code run inside that call can't rely on
    // it. The path starts from BuildContentDir, whereas the backgrounds list below uses
    // ContentDir.
    holder->CreateChild("StickmanSpritesManager")->AddComponent<StickmanSpritesManager>()->Atlas =
        StickmanSpritesManager::FigureSpriteNames(
            (Paths::BuildContentDir() / "atlas" / "atlas.json").string());
    // After the player record: a battle left unfinished is credited to Money.
    holder->CreateChild("StatisticsManager")->AddComponent<StatisticsManager>();
    auto* sounds = holder->CreateChild("SoundsManager")->AddComponent<SoundsManager>();
    sounds->LoadTable(SoundsManager::DefaultTablePath());
    auto* bgs = holder->CreateChild("BackgroundsManager")->AddComponent<BackgroundsManager>();
    bgs->LoadList((Paths::ContentDir() / "art" / "backgrounds" / "backgrounds.json").string());
    // Reads the counter at call time, so later kills show up; storing the number here would freeze
    // it.
    BackgroundsManager::KillsThisBattle = [] { return StatisticsManager::EnemyKilledLastLevel; };
    ProjectileFx::soundPlayer = [](std::string_view name) { SoundsManager::PlaySound(name, 1); };

    TimeManager::slowDownPercent = [] {
        // Looked up again on every call, so no skill pointer is kept between calls. A
        // HealthOrDuration of 30 returns 30 as the slowdown percentage, and a null lookup returns
        // 0.
        SkillInfo* s = SkillsManager::GetSkillByID("time");
        return s ? s->GetParams().HealthOrDuration : 0.0f;
    };
}

}  // namespace qm::game
