/*
 * Registers two scenes and gives callers a few handles on a running game. The scene names
 * registered here are the ones the back key compares against, so both places must change together.
 * The battle summary gathers counters from live singletons and adds a hash of the physics bodies,
 * so it has to be asked for while the battle's probe still exists.
 */
#include <fmt/format.h>

#include <cstdint>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody2D.h"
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

namespace {
// Where every live body stands at the end, to the last bit: two runs with the same fingerprint
// played the same physics, which the counts alone would not show.
std::string WorldDigest(Engine& engine) {
    uint64_t h = 1469598103934665603ull;  // 64-bit FNV-1a
    auto mix = [&h](float f) {
        uint32_t v;  // memcpy, not std::bit_cast: the browser build's library lacks it
        std::memcpy(&v, &f, sizeof v);
        for (int i = 0; i < 4; ++i) {
            // Low byte first by shifting, so the byte order of the machine does not change the
            // result.
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    // Bodies are mixed in the order the engine visits them, so a different order gives a different
    // digest even with equal positions.
    engine.ForEachObject([&](GameObject& g) {
        if (!g.activeInHierarchy() || !g.GetComponent<Rigidbody2D>()) return;
        const Vec3 p = g.transform().position();
        mix(p.x);
        mix(p.y);
        mix(g.transform().rotation());
    });
    return fmt::format("{:016x}", h);
}
}  // namespace

std::string BattleSummaryJson(Engine& engine) {
    BattleProbe* p = BattleProbe::instance.get();
    // Without a probe there is nothing to report and the result is an empty string.
    if (!p) return {};
    std::string s =
        fmt::format("\"shots\":{},\"hits\":{},\"headshots\":{},\"kills\":{},\"mage_died\":{},\"died_at\":{}",
                    p->shots, p->hits, p->headshots, p->kills, p->mageDied ? "true" : "false",
                    p->mageDied ? fmt::format("{:.2f}", p->diedAt) : std::string("null")) +
        ",\"skill_uses\":" + SkillButtonController::UsesJson() + EnemySummaryJson();
    // The result is a bare run of members with no braces; the tally's text must not start with a
    // comma of its own.
    if (BattleTally* t = BattleTally::instance.get()) s += "," + t->Json();
    s += fmt::format(",\"world_digest\":\"{}\"", WorldDigest(engine));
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
    // On failure screenPoint keeps whatever the caller had in it.
    if (!go) return false;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    screenPoint = rt->ScreenCenter();
    return true;
}

}  // namespace qm::game
