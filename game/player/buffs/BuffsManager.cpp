/*
 * Gathers the buffs on the templates of the worn equipment into one shared list and answers totals
 * by passing a running sum through a chosen hook of each buff. SetBuffs replaces the list and
 * fixes the steal and damage-reduction totals at once; the other totals are summed from the list
 * when asked. A change of equipment therefore shows only after SetBuffs has run again.
 * Descriptions take another path: a number gives a key from Info, and the key gives a "Shop" text.
 */
#include "game/player/buffs/BuffsManager.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/l10n/Localization.h"
#include "engine/render/Renderer.h"
#include "game/player/ArmorSetPrefab.h"
#include "game/player/CatalogueLoader.h"
#include "game/player/ContentPath.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/player/buffs/Buff.h"
#include "game/player/buffs/EquipmentBuffs.h"

namespace qm {

Ref<BuffsManager> BuffsManager::instance;
std::vector<Ref<Buff>> BuffsManager::buffs;
float BuffsManager::ManaStealChance = 0;
float BuffsManager::ManaStealValue = 0;
float BuffsManager::HealthStealChance = 0;
float BuffsManager::HealthStealValue = 0;
float BuffsManager::DamageReduceCoef = 0;
int BuffsManager::trajectoryPoints_ = 0;
bool BuffsManager::trajectoryValid_ = false;

namespace {

// Arguments arrive as text, so "+{0}%" with "10" gives "+10%", while a numeric format such as
// "{0:.1f}" throws and the text comes back unformatted.
std::string FormatText(const std::string& text, const std::vector<std::string>& args) {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    for (auto& a : args) store.push_back(a);
    try {
        return fmt::vformat(text, store);
    } catch (const std::exception& e) {
        Log::Error("Buffs: text \"{}\" cannot be formatted: {}", text, e.what());
        return text;
    }
}

// Reads the English "Shop" table once; serves while no localisation is running.
std::string EnglishShopString(std::string_view key, const std::vector<std::string>& args) {
    // Filled on the first call and kept for the life of the process. A file that is missing or
    // malformed leaves the table empty, and each lookup then returns its key.
    static std::map<std::string, std::string, std::less<>> table = [] {
        std::map<std::string, std::string, std::less<>> t;
        std::ifstream in(ContentDir() / "strings" / "en" / "Shop.json");
        auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it)
                if (it->is_string()) t.emplace(it.key(), it->get<std::string>());
        return t;
    }();
    auto it = table.find(key);
    if (it == table.end()) {
        Log::Error("Buffs: no \"Shop\" text for \"{}\"", key);
        return std::string(key);
    }
    return FormatText(it->second, args);
}

// The selected locale's "Shop" text once the localisation runs, else the English one.
std::string ShopString(std::string_view key, const std::vector<std::string>& args) {
    // HasEntry is asked first, so a key absent from the running localisation still falls through
    // to the English table.
    if (Engine* e = Engine::CurrentOrNull())
        if (LocalizationSystem* loc = e->FindSystem<LocalizationSystem>();
            loc && loc->initialized() && loc->HasEntry("Shop", key))
            return loc->GetString("Shop", key, std::vector<LocalizationArg>(args.begin(), args.end()));
    return EnglishShopString(key, args);
}

void Collect(GameObject* root, std::vector<Ref<Buff>>& out) {
    // Lets callers pass an equipment template that is not set.
    if (!root) return;
    for (Buff* b : root->GetComponentsInChildren<Buff>(true)) out.emplace_back(b);
}

// Gives one of a hundred values. With StealFires a chance of 25 wins on 0 to 24, a chance of 0
// loses on every roll and 100 wins on every roll. Without an engine the default-seeded generator
// repeats the same sequence in each run.
int Roll() {
    if (Engine* e = Engine::CurrentOrNull()) return Random::IntInclusive(e->rng(), 0, 99);
    static std::mt19937 fallback;
    return Random::IntInclusive(fallback, 0, 99);
}

}  // namespace

std::function<std::string(std::string_view, const std::vector<std::string>&)>
    BuffsManager::LocalizedShopString = ShopString;

void BuffsManager::Init() {
    // Info alone decides: when it is empty, the cap is taken from the catalogue too, replacing a
    // value set on the component.
    if (Info.empty()) {
        const Catalogues& c = AuthoredCatalogues();
        Info = c.Buffs.Info;
        MinRegenerationTimePercent = c.Buffs.MinRegenerationTimePercent;
    }
    instance = this;
    SetBuffs(true);
}

// Reads the equipped IDs from PlayerManager::Items, so the record must be up to date before the
// call. An ID that finds no item simply contributes no buffs.
void BuffsManager::SetBuffs(bool useHelmet) {
    std::vector<Ref<Buff>> list;
    const PlayerItems& items = PlayerManager::Items;
    if (StaffItem* staff = StaffsManager::GetStaffByID(items.StaffID)) Collect(staff->Prefab, list);
    if (useHelmet)
        if (Helmet* helmet = ArmorManager::GetHelmetByID(items.ArmorWeared.HeadSetID))
            Collect(helmet->HelmetPrefab, list);
    // The order is tied to the piece numbers below: 1 body, 2 arms, 3 legs.
    const std::string* worn[] = {&items.ArmorWeared.BodySetID, &items.ArmorWeared.ArmsSetID,
                                 &items.ArmorWeared.LegsSetID};
    for (int t = 1; t <= 3; ++t) {
        ArmorSet* set = ArmorManager::GetSetByID(*worn[t - 1]);
        if (!set || !set->Prefab) continue;
        auto* holder = set->Prefab->GetComponentInChildren<ArmorSetPrefab>(true);
        if (!holder) continue;
        GameObject* piece = holder->Piece(t);
        // A piece holding nothing but marked figure parts counts as no armour, and its buffs are
        // left out.
        if (piece && HasArmorImages(*piece)) Collect(piece, list);
    }
    // Must come before the sums, because Sum walks the shared list and not the local one.
    buffs = std::move(list);

    ManaStealChance = Sum(&Buff::ManaStoleChance);
    ManaStealValue = Sum(&Buff::ManaStoleValue);
    HealthStealChance = Sum(&Buff::HealthStoleChance);
    HealthStealValue = Sum(&Buff::HealthStoleValue);
    // Buffs add up in percent and the coefficient is a fraction: 10 and 5 give 0.15.
    DamageReduceCoef = Sum(&Buff::IncomeDamageReduce) / 100.0f;
    // Makes the next AdditionalTrajectoryPoints call count the new list.
    trajectoryValid_ = false;
}

// The call through the member pointer is virtual, so a buff that does not override the hook runs
// the empty base version and leaves the total alone. References that no longer hold a buff are
// passed over.
float BuffsManager::Sum(void (Buff::*op)(float&)) {
    float total = 0;
    for (auto& b : buffs)
        if (Buff* buff = b.get()) (buff->*op)(total);
    return total;
}

int BuffsManager::SumInt(void (Buff::*op)(int&)) {
    int total = 0;
    for (auto& b : buffs)
        if (Buff* buff = b.get()) (buff->*op)(total);
    return total;
}

// Before Init has set an instance, the cap equals the field's default.
float BuffsManager::RegenerationCap() { return instance ? instance->MinRegenerationTimePercent : 50.0f; }

float BuffsManager::SkillCooldownCoef() {
    // Negative sums count as 0 and large ones stop at 99: a sum of 120 gives 0.99, so the
    // coefficient stays below 1.
    return std::clamp(Sum(&Buff::SkillCooldownReduce), 0.0f, 99.0f) / 100.0f;
}
float BuffsManager::AdditionalMana() { return Sum(&Buff::ManaIncrease); }
float BuffsManager::AdditionalHealth() { return Sum(&Buff::HealthIncrease); }
float BuffsManager::HealthRegenerationValue() { return Sum(&Buff::HealthRestorePerTime); }
float BuffsManager::HealthRegenerationTimeReduceCoef() {
    // With a cap of 50, a summed reduction of 70 gives 0.5.
    return std::clamp(Sum(&Buff::HealthRestoreTimeReduce), 0.0f, RegenerationCap()) / 100.0f;
}
float BuffsManager::ManaRegenerationValue() { return Sum(&Buff::ManaRestorePerTime); }
float BuffsManager::ManaRegenerationTimeReduceCoef() {
    return std::clamp(Sum(&Buff::ManaRestoreTimeReduce), 0.0f, RegenerationCap()) / 100.0f;
}

int BuffsManager::AdditionalTrajectoryPoints() {
    // A separate flag marks the cached sum as valid, because 0 is a proper result when no buff
    // adds points.
    if (!trajectoryValid_) {
        trajectoryPoints_ = SumInt(&Buff::ExtendSightTrajectory);
        trajectoryValid_ = true;
    }
    return trajectoryPoints_;
}

int BuffsManager::FanShieldBlades() { return SumInt(&Buff::FanShieldBlades); }

float BuffsManager::BallChargeTime(float chargeTime) {
    // At least a hundredth of the charge time remains. A sum of 30 turns a charge time of 2 into
    // 1.4.
    float share = std::clamp(Sum(&Buff::BallChargeTimeReduce), 0.0f, 99.0f) / 100.0f;
    return chargeTime * (1.0f - share);
}

void BuffsManager::FanTurns(int n, float& firedBallTurn, std::vector<float>& cloneTurns) {
    // Both outputs are reset first, so without a fan the caller gets no copies and no turn,
    // whatever the variables held before.
    cloneTurns.clear();
    firedBallTurn = 0;
    if (n <= 0) return;
    // For n = 3 the spread is 15: the fired ball turns by -7.5 and the two copies by 0 and 7.5.
    // For n = 1 the loop does not run, which avoids dividing by n - 1 = 0, and the lone ball turns
    // by -2.5.
    float spread = 5.0f * static_cast<float>(n);
    for (int k = 1; k <= n - 1; ++k)
        cloneTurns.push_back(-spread / 2 + static_cast<float>(k) * spread / static_cast<float>(n - 1));
    firedBallTurn = -spread / 2;
}

BuffsManager::LaunchBuffs BuffsManager::BallLaunch(float damage) {
    LaunchBuffs out;
    float percent = 0;
    int count = 0;
    for (auto& b : buffs)
        if (Buff* buff = b.get()) {
            buff->BallDamageIncrease(percent);
            buff->BallCountIncrease(count);
        }
    // Percentages are added before they are applied: 10 and 15 turn a damage of 40 into 50, not
    // into a compounded 50.6.
    out.damage = damage * (1.0f + percent / 100.0f);
    // The count includes the fired ball, so FanTurns makes one copy fewer.
    out.ballCount = count;
    FanTurns(count, out.firedBallTurn, out.cloneTurns);
    // Copies are made before the rolls and carry no steal.
    if (StealFires(ManaStealChance, Roll())) out.manaSteal = ManaStealValue;
    // Health has a roll of its own, so both steals can fire on one ball. Each launch draws two
    // numbers even when the chances are 0, which keeps the engine's random sequence independent of
    // the steal buffs.
    if (StealFires(HealthStealChance, Roll())) out.healthSteal = HealthStealValue;
    return out;
}

std::string BuffsManager::GetBuffDescription(int id) {
    const std::vector<BuffInfo>* info = instance ? &instance->Info : nullptr;
    // Falls back to the authored list both without an instance and with an instance whose Info is
    // empty. The first entry with the ID wins.
    if (!info || info->empty()) info = &AuthoredCatalogues().Buffs.Info;
    for (auto& i : *info)
        if (i.ID == id) return i.Description;
    Log::Error("BuffsManager: no description entry for buff {}", id);
    return {};
}

bool BuffsManager::HasArmorImages(const GameObject& holder) {
    // One sprite without the marker is enough.
    for (SpriteRenderer* r : holder.GetComponentsInChildren<SpriteRenderer>(true))
        if (!r->GetComponent<ArmorPartMarker>()) return true;
    return false;
}

void BuffsManager::ResetForTests() {
    instance = nullptr;
    buffs.clear();
    ManaStealChance = ManaStealValue = HealthStealChance = HealthStealValue = DamageReduceCoef = 0;
    trajectoryPoints_ = 0;
    trajectoryValid_ = false;
    // Also undoes a replacement of the text lookup made by the localisation side or a test.
    LocalizedShopString = ShopString;
}

// Class names are matched exactly, so a new buff class needs its own branch here before catalogue
// rows can use it.
void AddBuffs(GameObject& target, const std::vector<BuffSpec>& specs) {
    for (auto& spec : specs) {
        Buff* b = nullptr;
        const std::string& c = spec.Class;
        if (c == "BallChargeTimeReduceBuff")
            b = target.AddComponent<BallChargeTimeReduceBuff>();
        else if (c == "BallCountIncreaseBuff")
            b = target.AddComponent<BallCountIncreaseBuff>();
        else if (c == "BallDamageIncreaseBuff")
            b = target.AddComponent<BallDamageIncreaseBuff>();
        else if (c == "ExtendSightBuff")
            b = target.AddComponent<ExtendSightBuff>();
        else if (c == "FanShieldBladesBuff")
            b = target.AddComponent<FanShieldBladesBuff>();
        else if (c == "HealthIncreaseBuff")
            b = target.AddComponent<HealthIncreaseBuff>();
        else if (c == "HealthRestorePerTimeBuff")
            b = target.AddComponent<HealthRestorePerTimeBuff>();
        else if (c == "HealthRestoreTimeReduceBuff")
            b = target.AddComponent<HealthRestoreTimeReduceBuff>();
        else if (c == "HealthStealChanceAndValueBuff")
            b = target.AddComponent<HealthStealChanceAndValueBuff>();
        else if (c == "IncomeDamageReduceBuff")
            b = target.AddComponent<IncomeDamageReduceBuff>();
        else if (c == "ManaIncreaseBuff")
            b = target.AddComponent<ManaIncreaseBuff>();
        else if (c == "ManaRestorePerTimeBuff")
            b = target.AddComponent<ManaRestorePerTimeBuff>();
        else if (c == "ManaRestoreTimeReduceBuff")
            b = target.AddComponent<ManaRestoreTimeReduceBuff>();
        else if (c == "ManaStealChanceAndValueBuff")
            b = target.AddComponent<ManaStealChanceAndValueBuff>();
        else if (c == "SkillCooldownReduceBuff")
            b = target.AddComponent<SkillCooldownReduceBuff>();
        if (!b) {
            Log::Error("Buffs: \"{}\" names no buff class; skipped", c);
            // Only this row is dropped; the rows after it are still added.
            continue;
        }
        // An unknown field is logged, but the buff stays on the target with its other values.
        for (auto& [field, value] : spec.Values)
            if (!b->SetValue(field, value)) Log::Error("Buffs: {} has no field \"{}\"", c, field);
    }
}

}  // namespace qm
