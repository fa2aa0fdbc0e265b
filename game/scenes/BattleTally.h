#pragma once
// Tallies whole battles across a run for the headless summary: battles, deaths,
// continues, coins earned, kills by kind, each battle's length and kills at death.
// (Spawns by kind and what killed the mage come from the spawner.)
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {
class Scene;
class EventParam;
}  // namespace qm

namespace qm::game {

class BattleTally : public Component {
public:
    QM_COMPONENT(BattleTally)
    static Ref<BattleTally> instance;

    int battles = 0;    ///< battle scenes entered fresh (not by a continue)
    int continues = 0;  ///< battle scenes entered by a continue
    int deaths = 0;
    int coinsEarned = 0;  ///< battle coins credited to Money
    std::map<std::string, int> killsByKind;
    double longestBattle = 0;  ///< seconds from a battle's start to its last death
    /// Per death: seconds since its battle started, and the battle's kills then.
    std::vector<double> deathTimes;
    std::vector<int> killsAtDeath;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The members of the summary line, without braces.
    std::string Json() const;

    /// A figure's or projectile's kind from its object name ("Archer(Clone)" gives "Archer").
    static std::string KindOf(const std::string& objectName);

private:
    void OnSceneLoaded(Scene& s);
    void OnKill(const EventParam& p);
    void OnPlayerDead();

    int sceneHook_ = 0, coinHook_ = 0;
    bool inBattle_ = false;
    double battleStart_ = 0;
};

/// Puts a tally on the persistent scene (once per engine).
BattleTally& EnsureBattleTally();

}  // namespace qm::game
