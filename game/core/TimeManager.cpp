/*
 * Drives the slow-motion factor of the battle and fetches the world time. The "time" skill event
 * starts a ramp that lowers timeScale, holds it, then climbs back to 1. CheckTime asks WorldClock
 * and puts the answer in the statics; timeUpdated fires after a failed request as well as a good
 * one, so listeners must look at isTimeUpdated. A failure schedules the next CheckTime with a
 * growing delay.
 */
#include "game/core/TimeManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/core/WorldClock.h"

namespace qm {

float TimeManager::timeScale = 1;
bool TimeManager::isTimeUpdated = false;
std::chrono::system_clock::time_point TimeManager::serverDateTime{};
Signal<> TimeManager::timeUpdated;
std::string TimeManager::serviceUrl = "https://worldtimeapi.org";
std::function<float()> TimeManager::slowDownPercent;

// serviceUrl and slowDownPercent keep their values, so whatever set them need not do it again for
// the next run.
void TimeManager::ResetStatics() {
    timeScale = 1;
    isTimeUpdated = false;
    serverDateTime = {};
    timeUpdated.DisconnectAll();
}

void TimeManager::Init() { CheckTime(); }

void TimeManager::OnEnable() {
    EventManager::StartListening(Events::StartSkill("time"), this, &TimeManager::StartSlowDown);
}

void TimeManager::OnDisable() {
    EventManager::StopListening(Events::StartSkill("time"), this, &TimeManager::StartSlowDown);
}

namespace {
// The climb back starts from the slowed factor and ends on exactly 1, so the battle
// speeds up smoothly instead of nearly stopping first.
Routine SpeedUp(TimeManager* tm, float c) {
    co_await WaitForSeconds(TimeManager::kHold);
    tm->currentTime = 0;
    for (int step = 1; step <= TimeManager::kClimbSteps; ++step) {
        // Taken from the whole-number step, so rounding errors do not add up. With c = 0.4 the
        // factor climbs 0.43, 0.46 and so on.
        tm->currentTime = static_cast<float>(step) / TimeManager::kClimbSteps;
        TimeManager::timeScale = step == TimeManager::kClimbSteps ? 1.0f : c + (1 - c) * tm->currentTime;
        co_await WaitForSeconds(TimeManager::kClimbStep);
    }
}

Routine SlowDown(TimeManager* tm, float c) {
    // With time = 1 and c = 0.4 the four steps give 0.85, 0.7, 0.55 and 0.4. If time is 0 the loop
    // is skipped, and the division by time with it.
    while (tm->currentTime > 0) {
        tm->currentTime -= TimeManager::kRampStep;
        TimeManager::timeScale = c + (1 - c) * (std::max(tm->currentTime, 0.0f) / tm->time);
        co_await WaitForSeconds(TimeManager::kRampStep);
    }
    co_await SpeedUp(tm, c);
}
}  // namespace

void TimeManager::StartSlowDown() {
    // A new use restarts the ramp; two ramps at once would fight over the factor.
    if (slowRoutine_) StopRoutine(slowRoutine_);
    currentTime = time;
    float p = slowDownPercent ? slowDownPercent() : 0.0f;
    // 60 percent gives 0.4. The clamp keeps percentages above 100 from making the factor negative.
    // Without a provider c is 1, so each step of the ramp sets 1.
    float c = std::clamp((100.0f - p) / 100.0f, 0.0f, 1.0f);
    slowRoutine_ = StartRoutine(SlowDown(this, c));
}

void TimeManager::CheckTime() {
    if (!WorldClock::Enabled()) {
        static bool told = false;
        if (!told) Log::Info("World time: not asked in this run; the daily reward waits for a connection");
        told = true;
        return;
    }
    // Offline, the retries back off and stay quiet: the player is told once.
    if (failures_ == 0) Log::Info("GetTime");
    // The callbacks can run after this component is gone, so they test the Ref. The statics are
    // updated either way; counting failures and retrying need a living manager.
    Ref<TimeManager> self(this);
    WorldClock::Request(serviceUrl + "/api/ip", [self](const WorldClock::Result& r) {
        if (!r.parsed) {
            isTimeUpdated = false;
            if (self) {
                int n = ++self->failures_;
                double delay = WorldClock::RetryDelay(n);
                if (n == 1)
                    Log::Warn(
                        "World time: cannot get the date from {} ({}); trying again in the background, "
                        "the daily reward waits until then",
                        HttpClient::Redacted(serviceUrl), r.error);
                else
                    Log::Debug("World time: try {} failed ({}); next in {:.0f} s", n, r.error, delay);
                ExtensionMethods::Invoke(self.get(), static_cast<float>(delay), [self] {
                    if (self) self->CheckTime();
                });
            }
            timeUpdated();
            return;
        }
        if (self) self->failures_ = 0;
        // Set before the flag and the signal, so a listener that sees isTimeUpdated finds the new
        // date.
        serverDateTime = r.localTime;
        Log::Info("World Clock Time: {}", WorldClock::FormatLocal(serverDateTime));
        isTimeUpdated = true;
        // The body itself is never logged: only what it was.
        Log::Info("World time answer: status {}, {} bytes", r.status, r.bodyBytes);
        timeUpdated();
    });
}

}  // namespace qm
