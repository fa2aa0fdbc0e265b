/*
 * Turns equipment bonuses into additions on running totals. A caller passes a total by reference
 * to one of the hooks inherited from Buff, and a class that overrides that hook adds its own field
 * to it, so several buffs stack by plain addition. SetValue takes a field name and a double, while
 * DescriptionID and DescriptionArguments supply a number and strings for the text. No hook clamps
 * its total, so any limit has to be applied by the code that reads it.
 */
#pragma once
// The fifteen buff classes. Each adds its value fields to the one or two totals it
// concerns; the values are set on the equipment templates from the catalogue rows.
#include "game/player/buffs/Buff.h"

namespace qm {

// A positive ReducePercent makes t larger, so t has to be a sum of reductions and not the charge
// time itself. Two such buffs with 10 and 15 take t from 0 to 25.
class BallChargeTimeReduceBuff : public Buff {
public:
    QM_COMPONENT(BallChargeTimeReduceBuff)
    float ReducePercent = 0;
    void BallChargeTimeReduce(float& t) override { t += ReducePercent; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    // One signature serves both the float and the int value fields of these classes; a double
    // holds a 32-bit int exactly.
    bool SetValue(std::string_view field, double v) override;

private:
    // The numbers 1 to 15 are each used once in this header, so a new buff needs another one to
    // keep its description apart.
    int ID = 1;
};

// The count starts at 1, not 0, so an object whose value was not set still adds one ball. With
// BallsCount 2, a total of 1 becomes 3.
class BallCountIncreaseBuff : public Buff {
public:
    QM_COMPONENT(BallCountIncreaseBuff)
    int BallsCount = 1;
    void BallCountIncrease(int& t) override { t += BallsCount; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 2;
};

class BallDamageIncreaseBuff : public Buff {
public:
    QM_COMPONENT(BallDamageIncreaseBuff)
    float IncreasePercent = 0;
    // The percentage goes in as it stands: 20 adds 20, with no division by 100 here.
    void BallDamageIncrease(float& t) override { t += IncreasePercent; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 3;
};

class ExtendSightBuff : public Buff {
public:
    QM_COMPONENT(ExtendSightBuff)
    int NumOfPoints = 0;
    // The default of 0 changes nothing until a value is set. Because of override, a parameter type
    // that differs from the base hook fails to compile instead of quietly adding an unrelated
    // method.
    void ExtendSightTrajectory(int& t) override { t += NumOfPoints; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 4;
};

// The default of 1 has an effect of its own: left unset, it takes a total of 3 blades to 4.
class FanShieldBladesBuff : public Buff {
public:
    QM_COMPONENT(FanShieldBladesBuff)
    int NumOfBlades = 1;
    void FanShieldBlades(int& t) override { t += NumOfBlades; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 5;
};

class HealthIncreaseBuff : public Buff {
public:
    QM_COMPONENT(HealthIncreaseBuff)
    float AdditionalHealth = 0;
    // A flat amount, not a percentage: 25 on a total of 100 gives 125.
    void HealthIncrease(float& t) override { t += AdditionalHealth; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 6;
};

class HealthRestorePerTimeBuff : public Buff {
public:
    QM_COMPONENT(HealthRestorePerTimeBuff)
    int RestoreCount = 1;
    // The field is a whole number but the total is a float; whole numbers up to 16777216 convert
    // exactly.
    void HealthRestorePerTime(float& t) override { t += static_cast<float>(RestoreCount); }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 7;
};

class HealthRestoreTimeReduceBuff : public Buff {
public:
    QM_COMPONENT(HealthRestoreTimeReduceBuff)
    float ReducePercent = 0;
    void HealthRestoreTimeReduce(float& t) override { t += ReducePercent; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 8;
};

// One object feeds two totals through separate hooks, so a caller has to ask both. Chances and
// amounts add up independently: buffs of 5 with 10 and of 3 with 20 give a chance total of 8 and
// an amount total of 30, and no amount stays tied to its own chance.
class HealthStealChanceAndValueBuff : public Buff {
public:
    QM_COMPONENT(HealthStealChanceAndValueBuff)
    float ChancePercent = 0;
    float ValueAmount = 0;
    void HealthStoleChance(float& t) override { t += ChancePercent; }
    void HealthStoleValue(float& t) override { t += ValueAmount; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 9;
};

class IncomeDamageReduceBuff : public Buff {
public:
    QM_COMPONENT(IncomeDamageReduceBuff)
    float ReducePercent = 0;
    // Three buffs of 40 bring the total to 120, so a reader cannot count on it staying below 100.
    void IncomeDamageReduce(float& t) override { t += ReducePercent; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 10;
};

class ManaIncreaseBuff : public Buff {
public:
    QM_COMPONENT(ManaIncreaseBuff)
    float AdditionalMana = 0;
    void ManaIncrease(float& t) override { t += AdditionalMana; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 11;
};

class ManaRestorePerTimeBuff : public Buff {
public:
    QM_COMPONENT(ManaRestorePerTimeBuff)
    int RestoreCount = 1;
    void ManaRestorePerTime(float& t) override { t += static_cast<float>(RestoreCount); }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 12;
};

class ManaRestoreTimeReduceBuff : public Buff {
public:
    QM_COMPONENT(ManaRestoreTimeReduceBuff)
    float ReducePercent = 0;
    void ManaRestoreTimeReduce(float& t) override { t += ReducePercent; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 13;
};

class ManaStealChanceAndValueBuff : public Buff {
public:
    QM_COMPONENT(ManaStealChanceAndValueBuff)
    float ChancePercent = 0;
    float ValueAmount = 0;
    void ManaStoleChance(float& t) override { t += ChancePercent; }
    // The amount is added whatever ChancePercent holds, even 0.
    void ManaStoleValue(float& t) override { t += ValueAmount; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 14;
};

// Reductions are summed, not compounded: 10 and 20 give 30, where compounding would give 28.
class SkillCooldownReduceBuff : public Buff {
public:
    QM_COMPONENT(SkillCooldownReduceBuff)
    float ReducePercent = 0;
    void SkillCooldownReduce(float& t) override { t += ReducePercent; }
    int DescriptionID() const override { return ID; }
    std::vector<std::string> DescriptionArguments() const override;
    bool SetValue(std::string_view field, double v) override;

private:
    int ID = 15;
};

}  // namespace qm
