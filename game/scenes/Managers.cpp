#include "engine/core/GameObject.h"
#include "game/core/TimeManager.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/presentation/SoundsManager.h"
#include "game/presentation/effects/ParticlesPoolManager.h"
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
    auto* sounds = holder->CreateChild("SoundsManager")->AddComponent<SoundsManager>();
    sounds->LoadTable(SoundsManager::DefaultTablePath());
    ProjectileFx::soundPlayer = [](std::string_view name) { SoundsManager::PlaySound(name, 1); };

    TimeManager::slowDownPercent = [] {
        SkillInfo* s = SkillsManager::GetSkillByID("time");
        return s ? s->GetParams().HealthOrDuration : 0.0f;
    };
}

}  // namespace qm::game
