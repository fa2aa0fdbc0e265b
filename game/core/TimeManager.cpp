#include "game/core/TimeManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/core/WorldClock.h"

namespace qm {

float TimeManager::timeScale = 1;
bool TimeManager::isTimeUpdated = false;
std::chrono::system_clock::time_point TimeManager::serverDateTime{};
Signal<> TimeManager::timeUpdated;
std::string TimeManager::serviceUrl = "http://worldtimeapi.org";
std::function<float()> TimeManager::slowDownPercent;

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
        tm->currentTime = static_cast<float>(step) / TimeManager::kClimbSteps;
        TimeManager::timeScale = step == TimeManager::kClimbSteps ? 1.0f : c + (1 - c) * tm->currentTime;
        co_await WaitForSeconds(TimeManager::kClimbStep);
    }
}

Routine SlowDown(TimeManager* tm, float c) {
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
    float c = std::clamp((100.0f - p) / 100.0f, 0.0f, 1.0f);
    slowRoutine_ = StartRoutine(SlowDown(this, c));
}

void TimeManager::CheckTime() {
    Log::Info("GetTime");
    Ref<TimeManager> self(this);
    WorldClock::Request(serviceUrl + "/api/ip", [self](const WorldClock::Result& r) {
        if (!r.transportOk) {
            isTimeUpdated = false;
            if (self)
                ExtensionMethods::Invoke(self.get(), 5, [self] {
                    if (self) self->CheckTime();
                });
            timeUpdated();
            return;
        }
        if (!r.parsed) return;  // a body we cannot read ends the request without a retry
        serverDateTime = r.localTime;
        Log::Info("World Clock Time: {}", WorldClock::FormatLocal(serverDateTime));
        isTimeUpdated = true;
        Log::Info("{}", r.body);
        timeUpdated();
    });
}

}  // namespace qm
