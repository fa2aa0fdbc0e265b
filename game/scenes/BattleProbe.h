#pragma once
// Counts what happens in battle from the bus, for the headless summary line.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm::game {

class BattleProbe : public Component {
public:
    QM_COMPONENT(BattleProbe)
    static Ref<BattleProbe> instance;
    int shots = 0, hits = 0, headshots = 0, kills = 0;
    bool mageDied = false;
    double diedAt = -1;
    double firstBattleAt = -1;

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnShot() { ++shots; }
    void OnHit() { ++hits; }
    void OnHeadshot() { ++headshots; }
    void OnKill() { ++kills; }
    void OnDead();
};

/// Puts a probe on the persistent scene (once per engine).
BattleProbe& EnsureBattleProbe();

}  // namespace qm::game
