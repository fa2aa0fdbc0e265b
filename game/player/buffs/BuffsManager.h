#pragma once
// Collects the buffs of everything the player wears and answers the totals the mage,
// the trajectory, the skills and the balls read. Buffs stack by plain addition in
// collection order; only the charge-time, regeneration-time and cooldown shares are capped.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "game/core/Manager.h"
#include "game/player/CatalogueItems.h"

namespace qm {

class Buff;
class GameObject;

class BuffsManager : public Manager {
public:
    QM_COMPONENT(BuffsManager)
    /// Cap of the regeneration-time reductions, in percent.
    float MinRegenerationTimePercent = 50;
    /// Description key of each buff class; empty means the list in content/catalogues/buffs.json.
    std::vector<BuffInfo> Info;

    static Ref<BuffsManager> instance;
    static std::vector<Ref<Buff>> buffs;
    static float ManaStealChance, ManaStealValue, HealthStealChance, HealthStealValue;
    static float DamageReduceCoef;

    /// Looks a "Shop" text up and fills in its arguments. The localisation side replaces
    /// it; the default reads content/strings/en/Shop.json.
    static std::function<std::string(std::string_view key, const std::vector<std::string>& args)>
        LocalizedShopString;

    void Init() override;
    static void ReInit(bool useHelmet) { SetBuffs(useHelmet); }
    /// Collects the buffs of the staff, the helmet (when `useHelmet`) and the body, arms
    /// and legs pieces, in that order, and fixes the collection-time totals.
    static void SetBuffs(bool useHelmet);

    // Totals read on demand.
    static float SkillCooldownCoef();
    static float AdditionalMana();
    static float AdditionalHealth();
    static float HealthRegenerationValue();
    static float HealthRegenerationTimeReduceCoef();
    static float ManaRegenerationValue();
    static float ManaRegenerationTimeReduceCoef();
    static int AdditionalTrajectoryPoints();
    static int FanShieldBlades();

    /// What the buffs do to a new ball: its charge time scaled by (1 - capped share).
    static float BallChargeTime(float chargeTime);

    /// What the buffs do to a fired ball.
    struct LaunchBuffs {
        float damage = 0;               ///< the ball's damage after the increase
        int ballCount = 0;              ///< n: balls in the fan (0: no fan)
        float firedBallTurn = 0;        ///< degrees to turn the fired ball's velocity
        std::vector<float> cloneTurns;  ///< one copy per entry, turned from the fired velocity
        float manaSteal = 0;            ///< set on the fired ball (copies carry none)
        float healthSteal = 0;
    };
    /// Works out the launch of a ball of `damage`, drawing the two steal rolls.
    static LaunchBuffs BallLaunch(float damage);
    /// The fan of n balls: spread 5n degrees, the fired ball at -spread/2 and copy k
    /// (1..n-1) at -spread/2 + k * spread/(n-1).
    static void FanTurns(int n, float& firedBallTurn, std::vector<float>& cloneTurns);
    /// Whether a steal of `chancePercent` fires for the roll r (0..99).
    static bool StealFires(float chancePercent, int roll) { return chancePercent > static_cast<float>(roll); }

    static std::string GetBuffDescription(int id);
    /// True when a sprite under the holder belongs to the armour itself (not a marked figure part).
    static bool HasArmorImages(const GameObject& holder);

    static void ResetForTests();

private:
    static float Sum(void (Buff::*op)(float&));
    static int SumInt(void (Buff::*op)(int&));
    static float RegenerationCap();
    static int trajectoryPoints_;
    static bool trajectoryValid_;
};

/// Puts the buffs of catalogue rows on a template object (builders and tests).
void AddBuffs(GameObject& target, const std::vector<BuffSpec>& specs);

}  // namespace qm
