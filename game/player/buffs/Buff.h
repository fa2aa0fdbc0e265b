#pragma once
// Base of the passive equipment bonuses. A buff sits on the template of a staff, a
// helmet or an armour piece; BuffsManager asks every collected buff to add its share to
// a running total. The base adds nothing and describes itself with the empty text.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace qm {

class Buff : public Component {
public:
    /// The localised description from the "Shop" table, with the buff's values filled in.
    virtual std::string BuffDescription();
    virtual void HealthIncrease(float& /*total*/) {}
    virtual void HealthRestorePerTime(float& /*total*/) {}
    virtual void HealthRestoreTimeReduce(float& /*total*/) {}
    virtual void ManaIncrease(float& /*total*/) {}
    virtual void ManaRestorePerTime(float& /*total*/) {}
    virtual void ManaRestoreTimeReduce(float& /*total*/) {}
    virtual void IncomeDamageReduce(float& /*total*/) {}
    virtual void BallChargeTimeReduce(float& /*total*/) {}
    virtual void BallDamageIncrease(float& /*total*/) {}
    virtual void BallCountIncrease(int& /*total*/) {}
    virtual void SkillCooldownReduce(float& /*total*/) {}
    virtual void HealthStoleChance(float& /*total*/) {}
    virtual void HealthStoleValue(float& /*total*/) {}
    virtual void ManaStoleChance(float& /*total*/) {}
    virtual void ManaStoleValue(float& /*total*/) {}
    virtual void ExtendSightTrajectory(int& /*total*/) {}
    virtual void FanShieldBlades(int& /*total*/) {}

    /// The description number of the class (0: none); the key comes from BuffsManager.Info.
    virtual int DescriptionID() const { return 0; }
    /// The values shown in the description, {0} first, as text.
    virtual std::vector<std::string> DescriptionArguments() const { return {}; }
    /// Sets a value field by its name (as the catalogues spell it); false if the class has none.
    virtual bool SetValue(std::string_view /*field*/, double /*value*/) { return false; }
};

}  // namespace qm
