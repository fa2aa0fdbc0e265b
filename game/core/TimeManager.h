#pragma once
// The game's own time factor and the world clock.
#include <chrono>
#include <functional>
#include <string>

#include "engine/core/Signal.h"
#include "game/core/Manager.h"

namespace qm {

class TimeManager : public Manager {
public:
    QM_COMPONENT(TimeManager)
    /// Multiplier that enemies, shooters and projectiles apply to their own timing.
    static float timeScale;
    static bool isTimeUpdated;
    /// Received world time in the device's local zone, as seconds since the epoch.
    static std::chrono::system_clock::time_point serverDateTime;
    static Signal<> timeUpdated;
    /// Address of the world-time service (answers GET /api/ip with {"datetime": ...}).
    static std::string serviceUrl;
    /// Slow-down percent of the current "time" skill level; the skills manager provides it
    /// (the core cannot see the catalogues).
    static std::function<float()> slowDownPercent;

    float time = 1;
    float currentTime = 0;

    /// Ramp down: a step of the ramp every this many seconds.
    static constexpr float kRampStep = 0.25f;
    /// Seconds the slowed factor holds before the climb back.
    static constexpr float kHold = 10;
    /// The climb back: this many steps, one every kClimbStep seconds.
    static constexpr int kClimbSteps = 20;
    static constexpr float kClimbStep = 0.1f;

    void Init() override;
    void OnEnable() override;
    void OnDisable() override;
    void CheckTime();
    void StartSlowDown();

    /// Resets the class-wide values (a new run in tests).
    static void ResetStatics();

private:
    RoutineId slowRoutine_ = 0;
    int failures_ = 0;  // world-time requests failed in a row
};

}  // namespace qm
