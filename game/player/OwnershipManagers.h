#pragma once
// The managers that turn the authored catalogues into the run-time ones the game
// queries, and remember what the player has bought. They react to the purchase events
// by storing the purchase key and setting the flag; they never take coins.
//
// Purchase keys: "Staff_<id>_Bought", "Ball_<id>_Bought", "Helmet_<id>_Bought",
// "Armor_<set>_<part>_Bought" (1 body, 2 arms, 3 legs) and "Skill_<id>" = its level.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/Manager.h"
#include "game/player/CatalogueItems.h"

namespace qm {

class EventParam;
class ParticlesPoolManager;

class StaffsManager : public Manager {
public:
    QM_COMPONENT(StaffsManager)
    /// The authored catalogue; null means the one read from the content folder.
    const StaffsSO* Database = nullptr;
    /// The run-time copy.
    static StaffsSO Staffs;

    void Init() override;
    void OnEnable() override;
    void OnDisable() override;

    /// The one staff with that ID, or null. Two staffs sharing it are logged as an error
    /// and the first is returned.
    static StaffItem* GetStaffByID(std::string_view id);
    /// The published staffs, in catalogue order.
    static std::vector<StaffItem*> GetAllStaffs();
    static std::string BoughtKey(std::string_view id);
    static void ResetForTests();

private:
    void OnStaffBought(const EventParam& p);
};

class ProjectilesManager : public Manager {
public:
    QM_COMPONENT(ProjectilesManager)
    static Ref<ProjectilesManager> instance;
    /// The run-time copy of the ball catalogue, and copies of the arrows and spears.
    static std::vector<ProjectileItem> MagicBalls;
    static std::vector<ProjectileItem> Arrows;
    static std::vector<ProjectileItem> Spears;
    /// The impact effect pool; created and filled by the effects side, which owns it.
    static ParticlesPoolManager* particlesPool;
    /// Called for every ball, arrow and spear row once its flags are set: the projectile
    /// side points the template's Projectile at the row and initialises it, and pre-warms
    /// the impact pool. Kept as a hook because projectiles build on this library.
    static std::function<void(ProjectilesManager&, ProjectileItem&, bool isBall)> LinkTemplate;

    const FireballsSO* MagicBallsDatabase = nullptr;
    const ArrowsSO* ArrowsDatabase = nullptr;
    const SpearsSO* SpearsDatabase = nullptr;

    // Shared effect templates, set by the scene builder.
    GameObject* InertBallPrefab = nullptr;
    GameObject* InertHitPrefab = nullptr;
    GameObject* ChargeEffectPrefab = nullptr;
    GameObject* ChargeCompletePrefab = nullptr;
    GameObject* PoisonEffectPrefab = nullptr;
    GameObject* BurnEffectPrefab = nullptr;
    GameObject* VampireEffectPrefab = nullptr;
    GameObject* StealPrefab = nullptr;
    GameObject* HeadsotPrefab = nullptr;
    GameObject* FreezePrefab = nullptr;
    GameObject* PhotoExplodeEffect = nullptr;

    static GameObject* inertBallPrefab() { return instance ? instance->InertBallPrefab : nullptr; }
    static GameObject* inertHitPrefab() { return instance ? instance->InertHitPrefab : nullptr; }
    static GameObject* chargeEffectPrefab() { return instance ? instance->ChargeEffectPrefab : nullptr; }
    static GameObject* chargeCompletePrefab() { return instance ? instance->ChargeCompletePrefab : nullptr; }
    static GameObject* poisonEffectPrefab() { return instance ? instance->PoisonEffectPrefab : nullptr; }
    static GameObject* burnEffectPrefab() { return instance ? instance->BurnEffectPrefab : nullptr; }
    static GameObject* vampireEffectPrefab() { return instance ? instance->VampireEffectPrefab : nullptr; }
    static GameObject* stealPrefab() { return instance ? instance->StealPrefab : nullptr; }
    static GameObject* headshotPrefab() { return instance ? instance->HeadsotPrefab : nullptr; }
    static GameObject* freezePrefab() { return instance ? instance->FreezePrefab : nullptr; }
    static GameObject* photoExplodeEffect() { return instance ? instance->PhotoExplodeEffect : nullptr; }

    void Init() override;
    void OnEnable() override;
    void OnDisable() override;

    static ProjectileItem* GetMagicBallByID(std::string_view id);
    static std::vector<ProjectileItem>& GetAllMagicBalls() { return MagicBalls; }
    /// Any ball of the catalogue, bought or not; null when there is none.
    static ProjectileItem* GetRandomMagicBall();
    /// The first arrow and the first spear; null only if the catalogue is empty.
    static ProjectileItem* GetArrow();
    static ProjectileItem* GetSpear();
    static std::string BoughtKey(std::string_view id);
    static void ResetForTests();

private:
    void OnBallBought(const EventParam& p);
};

class SkillsManager : public Manager {
public:
    QM_COMPONENT(SkillsManager)
    const SkillsSO* Database = nullptr;
    static SkillsSO Skills;

    void Init() override;
    void OnEnable() override;
    void OnDisable() override;

    static SkillInfo* GetSkillByID(std::string_view id);
    static std::vector<SkillInfo>& GetAllSkills() { return Skills.SkillsList; }
    static std::string LevelKey(std::string_view id);
    static void ResetForTests();

private:
    void OnBuySkill(const EventParam& p);
    void OnUpgradeSkill(const EventParam& p);
};

class ArmorManager : public Manager {
public:
    QM_COMPONENT(ArmorManager)
    const ArmorsSO* ArmorSets = nullptr;
    const HelmetsSO* Helmets = nullptr;
    static ArmorsSO Sets;
    static HelmetsSO Helms;
    /// Gives a helmet template its health from the row; set by the side that owns the
    /// helmet controller (it builds on this library).
    static std::function<void(Helmet&)> ApplyHelmetHealth;

    void Init() override;
    void OnEnable() override;
    void OnDisable() override;

    static ArmorSet* GetSetByID(std::string_view id);
    static Helmet* GetHelmetByID(std::string_view id);
    static std::vector<ArmorSet>& ArmorsList() { return Sets.ArmorSetsList; }
    static std::vector<Helmet>& HelmetsList() { return Helms.HelmetsList; }
    static std::string HelmetKey(std::string_view id);
    static std::string PartKey(std::string_view setID, std::string_view part);
    static void ResetForTests();

private:
    void OnArmorPartBought(const EventParam& p);
    void OnHelmetBought(const EventParam& p);
};

}  // namespace qm
