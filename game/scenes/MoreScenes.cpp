#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/presentation/MenuNavigator.h"
#include "game/scenes/BattleProbe.h"
#include "game/scenes/BattleTally.h"
#include "game/scenes/BattleUi.h"
#include "game/scenes/EnemyTemplates.h"
#include "game/scenes/Gallery.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/SceneBuilders.h"
#include "game/scenes/TestScene.h"
#include "game/skills/SkillButtons.h"

namespace qm::game {

void RegisterMoreScenes(Engine& engine) {
    engine.RegisterScene("TestScene", BuildTestScene);
    engine.RegisterScene("GameScene", BuildGameScene);
}

std::string BattleSummaryJson(Engine& /*engine*/) {
    BattleProbe* p = BattleProbe::instance.get();
    if (!p) return {};
    std::string s =
        fmt::format("\"shots\":{},\"hits\":{},\"headshots\":{},\"kills\":{},\"mage_died\":{},\"died_at\":{}",
                    p->shots, p->hits, p->headshots, p->kills, p->mageDied ? "true" : "false",
                    p->mageDied ? fmt::format("{:.2f}", p->diedAt) : std::string("null")) +
        ",\"skill_uses\":" + SkillButtonController::UsesJson() + EnemySummaryJson();
    if (BattleTally* t = BattleTally::instance.get()) s += "," + t->Json();
    return s;
}

void HandleBackKey() {
    Scene* s = Engine::Current().activeScene();
    if (s && s->name() == "GameScene")
        BattleBackKey();
    else if (s && s->name() == "TestScene")
        LeaveTestScene();
    else
        MenuNavigator::HandleBack();
}

bool FindTapTarget(Engine& engine, const std::string& name, Vec2& screenPoint) {
    GameObject* go = engine.FindObjectByName(name);
    if (!go) return false;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    screenPoint = rt->ScreenCenter();
    return true;
}

}  // namespace qm::game
