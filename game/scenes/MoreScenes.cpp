#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/Gallery.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/SceneBuilders.h"

namespace qm::game {

void RegisterMoreScenes(Engine& /*engine*/) {}

std::string BattleSummaryJson(Engine& /*engine*/) { return {}; }

void HandleBackKey() {}

bool FindTapTarget(Engine& engine, const std::string& name, Vec2& screenPoint) {
    GameObject* go = engine.FindObjectByName(name);
    if (!go) return false;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    screenPoint = rt->ScreenCenter();
    return true;
}

int RenderPoseSheets(const std::string& /*outDir*/) { return 0; }

}  // namespace qm::game
