/*
 * Checks how the game learns the date from a web service. Date parsing, reading of the HTTP
 * answer, retry delays and the settings check are tested as plain functions; then a TimeManager
 * runs against a local HTTP server. In that second part game time is virtual while the requests
 * take real time, so frames are run until enough answers have come in. The service URL, the on/off
 * override and the log capture are global, so the fixture sets them and puts them back.
 */
#include "game/core/WorldClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/TimeManager.h"
#include "tests/support/LocalHttpServer.h"

using namespace qm;
using SysClock = std::chrono::system_clock;

namespace {
// Builds the expected instants directly in UTC, so the zone that LocalZone sets cannot shift them.
SysClock::time_point Utc(int y, unsigned m, unsigned d, int h, int min, int s) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

// The zone of the device for one test.
struct LocalZone {
    explicit LocalZone(const char* tz) {
        // Copied into a string at once, because the setenv below may invalidate the buffer that
        // getenv returned.
        if (const char* old = std::getenv("TZ")) saved = old;
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again, so that local times are worked out in the new zone.
        tzset();
    }
    ~LocalZone() {
        // An empty string stands for "TZ was not set", so the variable is removed instead of being
        // set to nothing.
        if (saved.empty())
            unsetenv("TZ");
        else
            setenv("TZ", saved.c_str(), 1);
        tzset();
    }
    std::string saved;
};
}  // namespace

TEST(WorldClockDate, ReadsTheExactPatternAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        const char* why;
    };
    // Several rows sit on either side of a limit: an offset of 14:00 passes and 14:01 fails, and
    // 29 February exists in 2024 but not in 2025.
    const Case cases[] = {
        {"2026-12-22T12:00:00.000000+00:00", true, "plain"},
        {"2024-02-29T23:59:59.999999-12:00", true, "leap day, far west"},
        {"2026-12-22T12:00:00.000000+14:00", true, "far east"},
        {"0000-01-01T00:00:00.000000-14:59", false, "year 0000 (the hostile answer)"},
        {"2263-01-01T00:00:00.000000+00:00", false, "past the clock's range"},
        {"1999-12-31T23:59:59.000000+00:00", false, "before 2000"},
        {"2026-02-30T12:00:00.000000+00:00", false, "no such day"},
        {"2025-02-29T12:00:00.000000+00:00", false, "not a leap year"},
        {"2026-12-22T12:00:00.000000+14:01", false, "offset past 14:00"},
        {"2026-12-22T24:00:00.000000+00:00", false, "hour 24"},
        {"2026-12-22T12:00:00.00000+00:00", false, "five fraction digits"},
        {"2026-12-22 12:00:00.000000+00:00", false, "space for T"},
        {"", false, "empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(WorldClock::ParseDateTime(c.text).has_value(), c.ok) << c.why;
    // The offset is subtracted and the fraction kept: 12:00:00.25 at +02:00 is 10:00:00.25 in UTC.
    EXPECT_EQ(*WorldClock::ParseDateTime("2026-12-22T12:00:00.250000+02:00"),
              Utc(2026, 12, 22, 10, 0, 0) + std::chrono::milliseconds(250));
}

TEST(WorldClockDate, NoonUtcOnADeviceOneHourAheadAt37Seconds) {
    // POSIX counts offsets westward, so the minus sign means east of Greenwich.
    LocalZone zone("XXX-1");  // POSIX: one hour ahead of UTC
    auto t = WorldClock::ParseDateTime("2026-12-22T12:00:00.500000+00:00");
    ASSERT_TRUE(t);
    // Only the 37 seconds are taken from the device's 08:14:37. Hour and minute come from the
    // service, giving 12:00:37 UTC and 13:00:37 in the local zone.
    auto local = WorldClock::WithDeviceSeconds(*t, Utc(2026, 12, 22, 8, 14, 37));
    EXPECT_EQ(WorldClock::FormatLocal(local), "2026/12/22 13:00:37");
    EXPECT_EQ(local - Utc(2026, 12, 22, 12, 0, 37), std::chrono::milliseconds(500)) << "the fraction is kept";
}

TEST(WorldClockAnswer, OnlyAGoodStatusWithAReadableDateSetsTheTime) {
    struct Case {
        long status;
        std::string body;
        bool parsed;
    };
    // Only the first row has everything: a good status, a JSON object, and a "datetime" that is a
    // string holding an acceptable date. The second has a perfect body, but its status rules it
    // out.
    const Case cases[] = {
        {200, R"({"datetime":"2026-12-22T12:00:00.000000+00:00","x":1})", true},
        {500, R"({"datetime":"2026-12-22T12:00:00.000000+00:00"})", false},
        {200, R"({"datetime": "0000-01-01T00:00:00.000000-14:59"})", false},
        {200, R"({"datetime":20261222})", false},
        {200, "not json", false},
        {200, R"(["datetime"])", false},
    };
    for (const Case& c : cases) {
        auto r = WorldClock::ReadAnswer(c.status, c.body);
        EXPECT_EQ(r.parsed, c.parsed) << c.body;
        // The size is filled in for refused answers too, so a failure can be described without
        // quoting the body.
        EXPECT_EQ(r.bodyBytes, c.body.size());
        if (!c.parsed) {
            EXPECT_FALSE(r.error.empty()) << c.body;
            EXPECT_EQ(r.error.find(c.body), std::string::npos) << "the body is never repeated";
        }
    }
}

TEST(WorldClockRetry, BacksOffFromFiveSecondsToTenMinutes) {
    std::vector<double> got;
    for (int n = 1; n <= 9; ++n) got.push_back(WorldClock::RetryDelay(n));
    // The delay is 5 s doubled for each further failure and capped at 600: the seventh gives 320,
    // the eighth would give 640.
    EXPECT_EQ(got, (std::vector<double>{5, 10, 20, 40, 80, 160, 320, 600, 600}));
    // The cap must also hold for a count at which plain doubling would long have overflowed.
    EXPECT_EQ(WorldClock::RetryDelay(1000000), 600);
}

TEST(WorldClockSettings, EveryAddressMustBeAWebAddress) {
    struct Case {
        const char* json;
        size_t problems;
    };
    // Plain http is a problem only when HttpsOnly is true. Two bad addresses count separately, a
    // value of the wrong type counts as one, and so does a root that is not an object.
    const Case cases[] = {
        {R"({"WorldTimeUrl":"https://a.example","HttpsOnly":true})", 0},
        {R"({"WorldTimeUrl":"http://a.example"})", 0},
        {R"({"WorldTimeUrl":"http://a.example","HttpsOnly":true})", 1},
        {R"({"WorldTimeUrl":42})", 1},
        {R"({"WorldTimeUrl":"file:///etc/passwd","CheckValueUrl":"ftp://x"})", 2},
        {R"({"HttpsOnly":"yes"})", 1},
        {R"([1,2])", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorldClock::CheckSettings(nlohmann::json::parse(c.json)).size(), c.problems) << c.json;
}

namespace {
class WorldTime : public ::testing::Test {
protected:
    void SetUp() override {
        TimeManager::ResetStatics();
        // Saved before the next line replaces it with the local server's address; TearDown writes
        // it back.
        savedUrl = TimeManager::serviceUrl;
        TimeManager::serviceUrl = server.url();
        Log::CaptureForTests(true);
        Log::ClearCaptured();
        // Stamped with game time, so the gaps between entries can be compared with the retry
        // delays.
        TimeManager::timeUpdated.Connect([this] { updates.push_back(engine.time()); });
    }
    void TearDown() override {
        // An empty optional takes the override away, so that the default decides again.
        WorldClock::SetEnabled(std::nullopt);
        TimeManager::serviceUrl = savedUrl;
        TimeManager::ResetStatics();
        Log::CaptureForTests(false);
    }
    // Frames until `n` answers have come in, for at most a minute of game time.
    void RunUntilAnswers(size_t n) {
        // A second limit in real time, because the server answers in real time while a virtual
        // frame takes almost none.
        auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (updates.size() < n && engine.time() < 60 && std::chrono::steady_clock::now() < wallEnd) {
            engine.Frame();
            // Without this pause the game clock could run far ahead, 0.02 s a frame, while a
            // request is still under way.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    int LogLinesWith(const std::string& needle) {
        int n = 0;
        for (const auto& l : Log::Captured()) n += l.find(needle) != std::string::npos;
        return n;
    }
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.02}};
    test::LocalHttpServer server;
    std::string savedUrl;
    std::vector<double> updates;
};
}  // namespace

TEST_F(WorldTime, AGoodAnswerSetsTheTimeAndLogsNoBody) {
    WorldClock::SetEnabled(true);
    server.SetAnswer(200, R"({"datetime":"2026-12-22T12:00:00.000000+00:00","secret":"do-not-log"})");
    engine.CreateObject("tm")->AddComponent<TimeManager>()->Init();
    RunUntilAnswers(1);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(TimeManager::isTimeUpdated);
    // The device's seconds are added to 12:00:00, so the result may lie anywhere within that
    // minute.
    auto off = TimeManager::serverDateTime - Utc(2026, 12, 22, 12, 0, 0);
    EXPECT_GE(off, std::chrono::seconds(0));
    EXPECT_LT(off, std::chrono::seconds(60)) << "plus the device's seconds of the minute";
    EXPECT_EQ(LogLinesWith("GetTime"), 1);
    EXPECT_EQ(LogLinesWith("World Clock Time: 2026/12/22"), 1);
    // The answer carries this text in a field of its own, so finding it would mean the body was
    // logged.
    EXPECT_EQ(LogLinesWith("do-not-log"), 0);
}

TEST_F(WorldTime, FailuresBackOffAndAreToldOnce) {
    WorldClock::SetEnabled(true);
    server.SetAnswer(503, "down for maintenance");
    engine.CreateObject("tm")->AddComponent<TimeManager>()->Init();
    RunUntilAnswers(3);
    ASSERT_EQ(updates.size(), 3u) << "every failure is announced";
    EXPECT_FALSE(TimeManager::isTimeUpdated);
    // The tolerance of 0.5 s is 25 frames, room for the time the request itself takes.
    EXPECT_NEAR(updates[1] - updates[0], 5, 0.5);
    EXPECT_NEAR(updates[2] - updates[1], 10, 0.5);
    // Three tries have been made by now, but only the first left its lines in the log.
    EXPECT_EQ(LogLinesWith("GetTime"), 1);
    EXPECT_EQ(LogLinesWith("World time: cannot get the date"), 1);
    EXPECT_EQ(LogLinesWith("down for maintenance"), 0);

    server.SetAnswer(200, R"({"datetime":"2026-12-22T12:00:00.000000+00:00"})");
    // The next try is due 20 s after the third, about 35 s into the game and so within the 60 s
    // limit of the loop.
    RunUntilAnswers(4);
    EXPECT_TRUE(TimeManager::isTimeUpdated) << "a later try that succeeds sets the time";
}

TEST_F(WorldTime, OffMeansNoRequestAtAll) {
    // Tests, benchmarks and headless runs run on the virtual clock: none of them asks.
    EXPECT_FALSE(WorldClock::Enabled());
    WorldClock::SetEnabled(false);
    engine.CreateObject("tm")->AddComponent<TimeManager>()->Init();
    // 50 frames are 1 s of game time.
    engine.RunFrames(50);
    EXPECT_EQ(server.hits(), 0);
    EXPECT_TRUE(updates.empty());
}
