#pragma once
// The world-time request: GET, read "datetime", convert to local time.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace qm::WorldClock {

struct Result {
    bool transportOk = false;
    bool parsed = false;
    std::chrono::system_clock::time_point localTime{};
    std::string body;
};

void Request(const std::string& url, std::function<void(const Result&)> done);

/// Parses "yyyy-MM-ddTHH:mm:ss.ffffffzzz" (six fraction digits, offset like +02:00) to a UTC instant.
std::optional<std::chrono::system_clock::time_point> ParseDateTime(const std::string& text);
/// The received instant plus the seconds-of-minute of the device's local clock `now`.
std::chrono::system_clock::time_point WithDeviceSeconds(std::chrono::system_clock::time_point t,
                                                        std::chrono::system_clock::time_point now);
/// "{0:D4}/{1:D2}/{2:D2} {3:D2}:{4:D2}:{5:D2}" in the device's local zone.
std::string FormatLocal(std::chrono::system_clock::time_point t);

}  // namespace qm::WorldClock
