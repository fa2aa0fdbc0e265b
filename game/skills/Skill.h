#pragma once
// The plumbing every skill shares. A skill effect sits on an object of the battle
// scene that is inactive until "Start_Skill_" + its identifier arrives; the relay
// (`SkillConnectToEvent`) that listens for that event is created at wake-up and
// becomes the skill object's parent, so it stays active while the skill sleeps.
//
// The ready timer runs on the relay: a skill object switches off when its use is
// over, which would stop any timer it owned. "Skill_" + id + "_Ready" is sent once per
// use, when both the ready timer and the use are over, whichever ends last.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"

namespace qm {

struct SkillLevel;
class SkillConnectToEvent;

/// A notification that copies of a skill do not inherit.
class SkillEvent : public Signal<> {
public:
    SkillEvent() = default;
    SkillEvent(const SkillEvent&) : Signal<>() {}
    SkillEvent& operator=(const SkillEvent&) { return *this; }
};

/// Base of every skill effect.
class Skill : public Component {
public:
    QM_COMPONENT(Skill)

    /// The skill identifier (scene-set).
    std::string SkillID;
    /// Raised once per use when the skill may be used again.
    SkillEvent SkillCooldownEvent;
    /// The skill's own ready timer, seconds, shortened by the cooldown buffs.
    float cooldownTime = 0;
    /// The current use has finished.
    bool isCompleted = true;
    /// The ready timer of the current use has run out.
    bool isCooledDown = true;

    /// The effect's own set-up, once at registration.
    virtual void Init() {}
    /// Starts the ready timer of a new use.
    void Enable();
    /// Ends the use; the base ends it at once.
    virtual void Disable();
    /// The use is over: stops the skill's pending calls and switches its object off.
    void DisableComplete();
    /// The ready timer has run out: announces readiness once the use is over too.
    void Ready();
    /// Calls Disable after the current level's HealthOrDuration seconds.
    void DestroyByTime();

    /// The current level of this skill in the catalogue, or null when it has none.
    const SkillLevel* Level() const;
    /// The current level's HealthOrDuration (0 without a level).
    float HealthOrDuration() const;
    SkillConnectToEvent* relay() const { return relay_.get(); }

    /// Registration.
    void Awake() override;
    /// A use starts: the ready timer, then the effect.
    void OnEnable() override;
    void OnDisable() override;

protected:
    /// The effect's start of use (the object has just become active).
    virtual void Begin() {}
    /// The object is switching off.
    virtual void End() {}

private:
    Ref<SkillConnectToEvent> relay_;
    bool readySent_ = true;
    bool registered_ = false;
    bool armed_ = false;
};

/// Wakes its skill on "Start_Skill_" + id and runs the skill's ready timer.
class SkillConnectToEvent : public Component {
public:
    QM_COMPONENT(SkillConnectToEvent)
    std::string skillID;
    Ref<Skill> skill;

    void Init(const std::string& id, Skill* s);
    /// Switches the skill object on (nothing while a use is running).
    void InvokeSkill();
    /// Sends "Skill_" + id + "_Ready".
    void SkillCoolDown();
    /// Calls the skill's Ready after `seconds` of engine time.
    void StartReadyTimer(float seconds);

    void OnEnable() override;
    void OnDisable() override;

private:
    void Listen(bool on);
    bool listening_ = false;
    int cooldownConnection_ = 0;
    uint32_t timerGeneration_ = 0;
};

}  // namespace qm
