/*
 * Asks a web service for the date and turns its JSON answer into a time point, and holds the
 * policy around that request. Request hands a delivered response to ReadAnswer, which checks the
 * status, the JSON and then the text through ParseDateTime; each failure ends as a Result with
 * parsed false and a reason in error. Enabled and RetryDelay tell the caller whether and when to
 * ask. ApplySettings changes the address and the https rule that later requests use, while
 * CheckSettings just reports problems.
 */
#include "game/core/WorldClock.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "game/core/TimeManager.h"

namespace qm::WorldClock {

using Clock = std::chrono::system_clock;

namespace {
std::optional<bool> g_enabled;
bool g_httpsOnly = false;

// Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, so a leap day
// falls at its end and needs no special case; 146097 is the number of days in 400 years. For
// 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468
// = 0.
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// m must be 1 to 12, as it indexes the table. February has 29 days in 2000 but 28 in 2100.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}
}  // namespace

std::optional<Clock::time_point> ParseDateTime(const std::string& s) {
    // Exact pattern: 2026-12-22T12:00:00.123456+01:00 (32 characters).
    if (s.size() != 32) return std::nullopt;
    // Takes plain digits alone, so a sign or a space inside a field, which the usual number
    // parsers may accept, fails the whole text.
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
    // The month is checked before DaysInMonth uses it as an index. The offset is limited as a
    // total in minutes: 14:00 gives 840 and passes, 14:01 does not. A leap second written as 60 is
    // refused.
    if (Y < kMinYear || Y > kMaxYear || M < 1 || M > 12 || D < 1 || D > DaysInMonth(Y, M) || h > 23 ||
        m > 59 || sec > 59 || om > 59 || oh * 60 + om > 14 * 60)
        return std::nullopt;
    int64_t days = DaysFromCivil(Y, static_cast<unsigned>(M), static_cast<unsigned>(D));
    int64_t secs = days * 86400 + h * 3600 + m * 60 + sec;
    int64_t offset = (oh * 3600 + om * 60) * (s[26] == '-' ? -1 : 1);
    // Local time is UTC plus the offset, so the offset is taken away: 12:00 at +01:00 becomes
    // 11:00 UTC.
    secs -= offset;
    return Clock::time_point(std::chrono::seconds(secs)) + std::chrono::microseconds(frac);
}

// Moves t forward by 0 to 59 seconds, which can carry it into the next minute: 12:00:10 with the
// device at second 55 gives 12:01:05.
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

Result ReadAnswer(long status, const std::string& body) {
    Result out;
    out.transportOk = true;
    out.status = status;
    out.bodyBytes = body.size();
    if (status < 200 || status > 299) {
        out.error = fmt::format("the service answered with status {}", status);
        return out;
    }
    // With exceptions off, broken JSON yields a discarded value, which is not an object and so
    // fails the next check like any other unusable answer.
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("datetime") || !j["datetime"].is_string()) {
        out.error = "the answer has no \"datetime\" text";
        return out;
    }
    auto t = ParseDateTime(j["datetime"].get<std::string>());
    if (!t) {
        out.error = fmt::format("the \"datetime\" is not a date from {} to {} in the expected form", kMinYear,
                                kMaxYear);
        return out;
    }
    out.parsed = true;
    out.localTime = WithDeviceSeconds(*t, Clock::now());
    return out;
}

void Request(const std::string& url, std::function<void(const Result&)> done) {
    HttpLimits limits;
    limits.maxBodyBytes = kMaxBodyBytes;
    limits.httpsOnly = g_httpsOnly;
    HttpClient::Current().Get(
        url,
        [done](const HttpResponse& r) {
            Result out;
            if (r.transportOk) {
                out = ReadAnswer(r.status, r.body);
            } else {
                // transportOk and parsed keep their false defaults here, and the callback still
                // runs, so the caller hears of each outcome in one place.
                out.status = r.status;
                out.error = r.error;
            }
            done(out);
        },
        limits);
}

bool Enabled() {
    // The first source with an opinion wins: SetEnabled, then the environment, then the engine. An
    // empty variable counts as unset; a value other than the four lower-case words below means on.
    if (g_enabled) return *g_enabled;
    if (const char* v = std::getenv("QM_WORLD_TIME"); v && *v) {
        std::string s = v;
        return !(s == "off" || s == "0" || s == "false" || s == "no");
    }
    // A run on the virtual clock is a test, a benchmark or a headless run: none of them
    // may depend on the network, and an answer arriving in real time would break replays.
    Engine* e = Engine::CurrentOrNull();
    return !(e && e->config().virtualClock);
}

// Passing nullopt hands the decision back to the environment and the engine.
void SetEnabled(std::optional<bool> on) { g_enabled = on; }

double RetryDelay(int failures) {
    if (failures <= 1) return 5;
    // Two failures give 10 s, three 20 s, seven 320 s; the eighth would give 640 and is cut to
    // 600. The exponent is capped so a long outage cannot grow the power without end.
    return std::min(600.0, 5.0 * std::pow(2.0, std::min(failures - 1, 16)));
}

bool HttpsOnly() { return g_httpsOnly; }

void ApplySettings(const nlohmann::json& j) {
    if (!j.is_object()) return;
    // Read before the address, which is then checked against the new rule. A value of the wrong
    // type leaves the present setting as it is.
    if (j.contains("HttpsOnly") && j["HttpsOnly"].is_boolean()) g_httpsOnly = j["HttpsOnly"].get<bool>();
    if (j.contains("WorldTimeUrl")) {
        const auto& u = j["WorldTimeUrl"];
        if (u.is_string() && HttpClient::SchemeAllowed(u.get<std::string>(), g_httpsOnly))
            TimeManager::serviceUrl = u.get<std::string>();
        else
            Log::Error("settings.json: \"WorldTimeUrl\" is not an {} address; keeping {}",
                       g_httpsOnly ? "https://" : "http(s)://",
                       HttpClient::Redacted(TimeManager::serviceUrl));
    }
}

std::vector<std::string> CheckSettings(const nlohmann::json& j) {
    std::vector<std::string> out;
    if (!j.is_object()) {
        out.push_back("settings.json: not a JSON object");
        return out;
    }
    // A local copy of the rule, so checking a file does not alter the running settings. If the
    // value is not a boolean, the addresses are checked as if it were false.
    bool httpsOnly = false;
    if (j.contains("HttpsOnly")) {
        if (j["HttpsOnly"].is_boolean())
            httpsOnly = j["HttpsOnly"].get<bool>();
        else
            out.push_back("settings.json: \"HttpsOnly\" must be true or false");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // The length test comes first because size() - 3 would wrap around for shorter keys. Just
        // the top-level keys are looked at.
        if (k.size() < 3 || k.compare(k.size() - 3, 3, "Url") != 0) continue;
        if (!it->is_string())
            out.push_back(
                fmt::format("settings.json: \"{}\" must be a text address, not {}", k, it->type_name()));
        else if (!HttpClient::SchemeAllowed(it->get<std::string>(), httpsOnly))
            out.push_back(
                fmt::format("settings.json: \"{}\" must start with {}", k,
                            httpsOnly ? "https:// (\"HttpsOnly\" is true)" : "http:// or https://"));
    }
    return out;
}

}  // namespace qm::WorldClock
