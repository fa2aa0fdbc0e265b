#include "game/core/WorldClock.h"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/net/Http.h"

namespace qm::WorldClock {

using Clock = std::chrono::system_clock;

static int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<Clock::time_point> ParseDateTime(const std::string& s) {
    // Exact pattern: 2026-12-22T12:00:00.123456+01:00 (32 characters).
    if (s.size() != 32) return std::nullopt;
    auto digits = [&](size_t pos, size_t n, int& out) {
        out = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int Y, M, D, h, m, sec, frac, oh, om;
    if (!digits(0, 4, Y) || s[4] != '-' || !digits(5, 2, M) || s[7] != '-' || !digits(8, 2, D) ||
        s[10] != 'T' || !digits(11, 2, h) || s[13] != ':' || !digits(14, 2, m) || s[16] != ':' ||
        !digits(17, 2, sec) || s[19] != '.' || !digits(20, 6, frac) || (s[26] != '+' && s[26] != '-') ||
        !digits(27, 2, oh) || s[29] != ':' || !digits(30, 2, om))
        return std::nullopt;
    if (M < 1 || M > 12 || D < 1 || D > 31 || h > 23 || m > 59 || sec > 59 || oh > 14 || om > 59)
        return std::nullopt;
    int64_t days = DaysFromCivil(Y, static_cast<unsigned>(M), static_cast<unsigned>(D));
    int64_t secs = days * 86400 + h * 3600 + m * 60 + sec;
    int64_t offset = (oh * 3600 + om * 60) * (s[26] == '-' ? -1 : 1);
    secs -= offset;
    return Clock::time_point(std::chrono::seconds(secs)) + std::chrono::microseconds(frac);
}

Clock::time_point WithDeviceSeconds(Clock::time_point t, Clock::time_point now) {
    std::time_t tt = Clock::to_time_t(now);
    std::tm local{};
    localtime_r(&tt, &local);
    return t + std::chrono::seconds(local.tm_sec % 60);
}

std::string FormatLocal(Clock::time_point t) {
    std::time_t tt = Clock::to_time_t(t);
    std::tm l{};
    localtime_r(&tt, &l);
    return fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02}", l.tm_year + 1900, l.tm_mon + 1, l.tm_mday,
                       l.tm_hour, l.tm_min, l.tm_sec);
}

void Request(const std::string& url, std::function<void(const Result&)> done) {
    HttpClient::Current().Get(url, [done](const HttpResponse& r) {
        Result out;
        out.transportOk = r.transportOk;
        out.body = r.body;
        if (r.transportOk) {
            auto j = nlohmann::json::parse(r.body, nullptr, false);
            if (j.is_object() && j.contains("datetime") && j["datetime"].is_string()) {
                if (auto t = ParseDateTime(j["datetime"].get<std::string>())) {
                    out.parsed = true;
                    out.localTime = WithDeviceSeconds(*t, Clock::now());
                }
            }
            if (!out.parsed) Log::Error("World clock answer is not readable: {}", r.body.substr(0, 200));
        }
        done(out);
    });
}

}  // namespace qm::WorldClock
