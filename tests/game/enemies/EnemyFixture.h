#pragma once
// The combat battlefield plus what the enemy tests need: the enemies' class-wide values
// reset around every test, time in seconds, and small figures on the physics layers.
#include <cmath>

#include "engine/anim/Animator.h"
#include "game/enemies/Defences.h"
#include "game/enemies/Runners.h"
#include "game/enemies/Shooters.h"
#include "game/enemies/Spawning.h"
#include "game/progress/StatisticsManager.h"
#include "tests/game/combat/CombatFixture.h"

namespace qm::test {

class EnemyTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        ResetEnemyStatics();
        StatisticsManager::ResetStatics();
    }
    void TearDown() override {
        ResetEnemyStatics();
        StatisticsManager::ResetStatics();
        CombatTest::TearDown();
    }

    /// Runs the virtual clock for `seconds` (60 frames a second).
    void RunFor(double seconds) { engine.RunFrames(static_cast<int>(std::lround(seconds * 60))); }

    /// Puts every object of the tree on a physics layer.
    static void OnLayer(GameObject* root, int layer) {
        root->ForEachInTree([layer](GameObject& g) { g.layer = layer; });
    }

    /// The player's side as a blow sees it: a Character on the "Player" layer at `pos`.
    template <class T = Character>
    T* PlayerFigure(Vec2 pos) {
        T* c = Figure<T>("Target", pos, "Player");
        OnLayer(c->gameObject(), Layers::Player);
        return c;
    }

    /// A plain PlayerMarker object (what runners and shooters look for).
    GameObject* Marker(Vec2 pos) {
        GameObject* m = engine.CreateObject("Marker");
        m->transform().localPosition = {pos.x, pos.y, 0};
        m->AddComponent<PlayerMarker>();
        return m;
    }
};

}  // namespace qm::test
