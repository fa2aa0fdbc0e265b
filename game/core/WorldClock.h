#pragma once
// The world-time request: GET, read "datetime", convert to local time; and the rules
// around it (when to ask at all, how long to wait after a failure, which settings are valid).
#include <chrono>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qm::WorldClock {

struct Result {
    bool transportOk = false;  // an answer arrived within the limits
    bool parsed = false;       // ... with a status of 2xx and a readable "datetime"
    long status = 0;
    size_t bodyBytes = 0;
    std::string error;  // why it failed, in words; never the body
    std::chrono::system_clock::time_point localTime{};
};

/// Largest world-time answer read; it is a few hundred bytes.
inline constexpr size_t kMaxBodyBytes = 64 * 1024;
/// Years a received date may have; anything else is a broken or hostile answer.
inline constexpr int kMinYear = 2000;
inline constexpr int kMaxYear = 2200;

/// Starts one request; `done` runs in a later frame.
void Request(const std::string& url, std::function<void(const Result&)> done);
/// Reads an answer body as the request does (tests and fuzzing).
Result ReadAnswer(long status, const std::string& body);

/// Parses "yyyy-MM-ddTHH:mm:ss.ffffffzzz" (six fraction digits, offset like +02:00) to a UTC instant.
/// Dates outside kMinYear..kMaxYear, impossible days and offsets past ±14:00 are refused.
std::optional<std::chrono::system_clock::time_point> ParseDateTime(const std::string& text);
/// The received instant plus the seconds-of-minute of the device's local clock `now`.
std::chrono::system_clock::time_point WithDeviceSeconds(std::chrono::system_clock::time_point t,
                                                        std::chrono::system_clock::time_point now);
/// "{0:D4}/{1:D2}/{2:D2} {3:D2}:{4:D2}:{5:D2}" in the device's local zone.
std::string FormatLocal(std::chrono::system_clock::time_point t);

/// Whether this run asks the service: SetEnabled if called, else $QM_WORLD_TIME ("off"/"on"),
/// else on unless the engine runs on the virtual clock (headless runs, tests, benchmarks).
[[nodiscard]] bool Enabled();
void SetEnabled(std::optional<bool> on);
/// Seconds to wait before the next try after `failures` failures in a row (1, 2, ...):
/// 5 s, doubling up to 10 minutes.
[[nodiscard]] double RetryDelay(int failures);

/// Takes "WorldTimeUrl" and "HttpsOnly" from the build settings (content/settings.json).
void ApplySettings(const nlohmann::json& settings);
/// Problems of the build settings: every "...Url" must be an http(s) address (https when
/// "HttpsOnly" is true), "HttpsOnly" must be true or false.
std::vector<std::string> CheckSettings(const nlohmann::json& settings);
/// Whether plain http is refused (set by ApplySettings).
[[nodiscard]] bool HttpsOnly();

}  // namespace qm::WorldClock
