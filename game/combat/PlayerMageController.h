#pragma once
// The player's mage. Derives from the enemy mage for health, resistances, reactions
// and the staff-top emitter, but never aims by itself: it follows the player's drag.
// A drag past force 0.1 puts a ball of the current kind on the staff, where it
// charges; the release plays the fire animation, whose release event launches it.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/combat/EnemyMageController.h"

namespace qm {

class Ball;
class ChargeEffectController;
class EventParam;
class ParticleSystem;
class TrajectoryPosition;

class PlayerMageController : public EnemyMageController {
public:
    QM_COMPONENT(PlayerMageController)

    /// Skills after which the mage plays its attack or defend gesture.
    std::vector<std::string> AttackSkillsNames;
    std::vector<std::string> DefendSkillsNames;
    /// The TrajectoryController's object: launch point and direction.
    Ref<GameObject> trajectory;
    std::vector<Ref<TrajectoryPosition>> trajectoryPositions;
    Ref<GameObject> rightHand;
    /// The StaffBottomMarker of the current staff, found when first needed.
    Ref<GameObject> staffBottom;
    /// The charge pose: animator int "AnimationType", the TrajectoryPosition with that
    /// AnimationID, and the ball held in the right hand (poses 2 and 3) or on the staff top.
    int randomChargeAnim = 0;
    /// The ball of the current or last shot.
    Ref<Ball> currentFireball;
    Ref<ChargeEffectController> currentChargeEffect;
    /// A ball has been created in this drag.
    bool isDragStarted = false;
    /// Shots left with the vampire effect.
    float vampireShots = 0;
    Ref<ParticleSystem> vampireParticles;
    float HealthRegenValue = 1;
    float HealthRegenTime = 2;
    float _healthRegenValueDefault = 0;
    float _healthRegenTimeDefault = 0;
    float _healthDefault = 0;
    /// The helmet still sits on the head; its buffs count only while it does.
    bool hasHelmet = true;
    /// Seconds after a release with a new ball at which the ball leaves even when the fire
    /// animation sent no release event (a figure whose clips lack it).
    float FireFallbackTime = 0.6f;

    /// True while the player drags; the staff slots refuse to switch then.
    static bool isDrawing;

    /// Damaged = clamp(Damaged - amount, 0, 10000); sets isHealed.
    void Heal(float amount) override;
    /// False when there is nothing to heal; else lowers Damaged (not below 0).
    bool RestoreHealth(float amount) override;
    /// The mage keeps no mana pool.
    void RestoreMana(float /*amount*/) override {}
    bool DrivesChargeGauge() const override { return true; }
    /// The mage's object stays after a shatter, for what follows its death.
    bool RemovedByShatter() const override { return false; }
    /// The release: limbs back, fire animation.
    void ResetAimReaction();
    void ChangeAnimation(int type) { randomChargeAnim = type; }

    /// Lowers the projectile's damage by the buffs' reduction, then the fighter's Hit.
    GameObject* Hit(GameObject* target, Projectile& projectile) override;
    /// "PlayerDead" on the first death; clears isDrawing, hides the charge effect.
    void DieEvent() override;
    void ChangeTime() override {}
    void AnimationFireEvent() override {}
    /// The launch, called by the fire animation at the moment of release.
    void AnimationFireStart() override;

    /// Number of balls this mage has launched (for the battle summary).
    int launchedBalls() const { return launched_; }

    void OnEnable() override;
    void OnDisable() override;
    bool CallMethod(std::string_view name) override;
    bool CallMethod(std::string_view name, std::string_view arg) override;

protected:
    void Init() override;
    void Ready() override {}
    void CreateProjectile() override;

private:
    void OnStartAimingPosition(const EventParam& p);
    void OnAimTo(const EventParam& p);
    void OnStopAiming();
    void OnHealSkill();
    void OnVampireSkill();
    void OnAttackSkill();
    void OnDefendSkill();
    void OnStaffsChanged();
    void OnHelmetBroken();
    /// Health, regeneration value and time from the buffs.
    void SetupValues();
    void RegenerationStep();
    void ShowChargeEffect();
    void HideChargeEffect();
    Routine ChargeLinesRoutine();
    void UpdateChargeLines();
    void Listen(bool on);
    GameObject* StaffTopObject();

    bool pendingLaunch_ = false;  ///< a released drag whose new ball has not left yet
    int launched_ = 0;
    int helmetConnection_ = 0;
    Ref<Component> helmetObject_;
    RoutineId linesRoutine_ = 0;
    uint64_t fallbackSerial_ = 0;
};

}  // namespace qm
