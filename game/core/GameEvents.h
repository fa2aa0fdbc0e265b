/*
 * Gives code one shared spelling for the string keys of the event bus. The bus matches whole
 * names, and scenes can also hold names as plain text, so changing a value here without changing
 * that text breaks the link with no compile error. A name does not fix the payload type; sender
 * and listener have to agree on it. The two functions at the end build a key per skill: the ID "7"
 * gives "Start_Skill_7" and "Skill_7_Ready". They return a new string, which must outlive any view
 * taken of it.
 */
#pragma once
// Every event name the game sends or listens to.
#include <string>
#include <string_view>

namespace qm::Events {

// These views point at string literals, which last for the whole run, so they can be stored or
// captured freely. This name is also the beginning of the next one, but a listener for one does
// not hear the other, since keys are compared in full.
inline constexpr std::string_view StartAiming = "StartAiming";
inline constexpr std::string_view StartAimingPosition = "StartAimingPosition";
inline constexpr std::string_view AimTo = "AimTo";
inline constexpr std::string_view StopAiming = "StopAiming";
inline constexpr std::string_view PullDebugInfo = "PullDebugInfo";
inline constexpr std::string_view BallCharged = "BallCharged";
inline constexpr std::string_view PlayerBallLaunched = "PlayerBallLaunched";
// The spelling is part of the key: text in a scene has to match it letter for letter, and case
// counts too.
inline constexpr std::string_view EnemyHitted = "EnemyHitted";
inline constexpr std::string_view EnemyHeadshot = "EnemyHeadshot";
inline constexpr std::string_view EnemyDie = "EnemyDie";
inline constexpr std::string_view PlayerDead = "PlayerDead";
inline constexpr std::string_view RefreshSkills = "RefreshSkills";
inline constexpr std::string_view StaffBought = "StaffBought";
inline constexpr std::string_view BallBought = "BallBought";
inline constexpr std::string_view BuySkill = "BuySkill";
inline constexpr std::string_view UpgradeSkill = "UpgradeSkill";
inline constexpr std::string_view ArmorPartBought = "ArmorPartBought";
inline constexpr std::string_view HelmetBought = "HelmetBought";
inline constexpr std::string_view OpenCoinsShop = "OpenCoinsShop";
inline constexpr std::string_view ShowItemInfo = "ShowItemInfo";
inline constexpr std::string_view HideItemInfo = "HideItemInfo";
inline constexpr std::string_view StaffEquipped = "StaffEquipped";
inline constexpr std::string_view StaffUnequipped = "StaffUnequipped";
inline constexpr std::string_view SelectCurrentStaff = "SelectCurrentStaff";
inline constexpr std::string_view PlayerStaffsChanged = "PlayerStaffsChanged";
inline constexpr std::string_view BallEquipped = "BallEquipped";
inline constexpr std::string_view BallUnequipped = "BallUnequipped";
inline constexpr std::string_view PlayerBallsChanged = "PlayerBallsChanged";
inline constexpr std::string_view SelectCurrentBall = "SelectCurrentBall";
inline constexpr std::string_view PlayerCurrentBallChanged = "PlayerCurrentBallChanged";
inline constexpr std::string_view EquipSkill = "EquipSkill";
inline constexpr std::string_view EquipSkillToSlot = "EquipSkillToSlot";
inline constexpr std::string_view UnequipSkillFromSlot = "UnequipSkillFromSlot";
inline constexpr std::string_view UnequipSkillByID = "UnequipSkillByID";
inline constexpr std::string_view EquipArmor = "EquipArmor";
inline constexpr std::string_view EquipHelmet = "EquipHelmet";
inline constexpr std::string_view PlayerArmorEquipped = "PlayerArmorEquipped";
inline constexpr std::string_view SettingsChangeBGImage = "SettingsChangeBGImage";
inline constexpr std::string_view SettingsChangeTrajectory = "SettingsChangeTrajectory";
inline constexpr std::string_view DaysInRowIncrease = "DaysInRowIncrease";
inline constexpr std::string_view DaysInRowReset = "DaysInRowReset";
inline constexpr std::string_view TutorialComplete = "TutorialComplete";

/// "Start_Skill_" + skill ID: a skill button was used.
inline std::string StartSkill(std::string_view id) { return "Start_Skill_" + std::string(id); }
/// "Skill_" + skill ID + "_Ready": the skill's cooldown is over.
inline std::string SkillReady(std::string_view id) { return "Skill_" + std::string(id) + "_Ready"; }

}  // namespace qm::Events
