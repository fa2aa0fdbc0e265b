#pragma once
// An enemy that shoots: after a first delay it aims at the mage, pulls for PullTime,
// fires through its animator's fire animation and aims again, for as long as it and
// the mage live. Accuracy and pace grow with CharacterEnemy::difficulty.
#include <string>

#include "engine/core/Math.h"
#include "game/combat/CalculateForceAndRotation.h"
#include "game/combat/CharacterEnemy.h"

namespace qm {

class CharacterRotator;
class HeadMarker;
class ProjectileEmitter;

class CharacterEnemyShooter : public CharacterEnemy {
public:
    QM_COMPONENT(CharacterEnemyShooter)

    Ref<CharacterRotator> characterRotator;
    /// Created at Init with its maximum pull distance of 10.
    CalculateForceAndRotation calculator{10};
    /// Where the player's drag began (the player's mage only).
    Vec3 startPoint{};
    /// Pull strength of the shot being prepared, 0..1.
    float currentForce = 0;
    /// Spine angles (degrees) of the previous shot and of the one being prepared.
    float oldAngle = 0;
    float currentAngle = 0;
    /// Base accuracy 0..1.
    float Accuracy = 0.2f;
    /// Seconds a pull lasts.
    float PullTime = 0.5f;
    /// Sound played as the pull starts (the bow's creak); empty plays nothing.
    std::string PullSound;
    float currentPullTime = 0;
    /// Projectiles leave fully charged (magic balls only care).
    bool isCharged = false;
    /// The head part; shots leave along its facing.
    Ref<HeadMarker> head;

    /// The first emitter among the children, cached.
    ProjectileEmitter* emitter();
    void SetEmitter(ProjectileEmitter*) {}

    /// Aims at the mage and starts the pull (see the class comment).
    virtual void Aim();
    /// Called by the fire animation at the moment of release.
    virtual void AnimationFireEvent();
    /// Called at the end of the fire animation.
    virtual void AnimationResetEvent();

    /// Sets the animator's "timeScale" to the game's time factor.
    void ChangeTime() override;

    using CharacterEnemy::CallMethod;
    /// "Aim", "AnimationFireEvent", "AnimationResetEvent".
    bool CallMethod(std::string_view name) override;
    /// "SmoothForceAndRotation".
    Routine MakeRoutine(std::string_view name) override;

protected:
    /// Pull time, rotator, calculator, head; then Ready.
    void Init() override;
    /// Schedules the first Aim after 1 - clamp(d,0,1) .. 3 - clamp(d,0,3) s of game time.
    virtual void Ready();
    virtual void CreateProjectile();
    /// Sets the animator's bool "Fire" and remembers oldAngle = currentAngle.
    virtual void FireProjectile();
    /// The pull: force and spine grow towards the aim, then FireProjectile and the next Aim.
    Routine SmoothForceAndRotation();
    /// d = difficulty / 10.
    static float Difficulty10();

private:
    Ref<ProjectileEmitter> emitter_;
};

}  // namespace qm
