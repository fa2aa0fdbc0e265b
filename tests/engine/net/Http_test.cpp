#include "engine/net/Http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/Engine.h"
#include "tests/support/LocalHttpServer.h"

using namespace qm;

namespace {
class Http : public ::testing::Test {
protected:
    // Runs frames (which poll the client) until the answer comes, for at most `wallSeconds`.
    std::optional<HttpResponse> Fetch(const std::string& url, HttpLimits limits = {},
                                      double wallSeconds = 15) {
        std::optional<HttpResponse> got;
        client.Get(
            url, [&](const HttpResponse& r) { got = r; }, limits);
        EXPECT_FALSE(got) << "the callback never runs inside Get";
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!got && std::chrono::steady_clock::now() < end) {
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
    Engine engine{EngineConfig{.virtualClock = true}};
    HttpClient client{engine};
    test::LocalHttpServer server;
};
}  // namespace

TEST_F(Http, AGoodAnswerArrivesWithItsStatusAndBody) {
    server.SetAnswer(200, R"({"datetime":"x"})");
    auto r = Fetch(server.url() + "/api/ip");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->transportOk) << r->error;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, R"({"datetime":"x"})");

    auto hop = Fetch(server.url() + "/hop");
    ASSERT_TRUE(hop);
    EXPECT_TRUE(hop->transportOk) << "one redirect is followed: " << hop->error;
    EXPECT_EQ(hop->body, R"({"datetime":"x"})");
}

TEST_F(Http, AFailingStatusIsAnAnswerNotATransportError) {
    server.SetAnswer(503, "busy");
    auto r = Fetch(server.url() + "/api/ip");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->transportOk);
    EXPECT_EQ(r->status, 503);
}

TEST_F(Http, AnswersPastALimitFailWithoutKeepingTheBody) {
    struct Case {
        const char* name;
        std::string path;
        HttpLimits limits;
        bool tooLarge;
    };
    HttpLimits small;
    small.maxBodyBytes = 64 * 1024;
    HttpLimits quick;
    quick.timeoutSeconds = 1;
    for (const Case& c :
         {Case{"declared huge", "/huge", small, true}, Case{"endless", "/endless", small, true},
          Case{"redirect loop", "/loop", HttpLimits{}, false},
          Case{"slower than the time limit", "/slow", quick, false}}) {
        auto r = Fetch(server.url() + c.path, c.limits);
        ASSERT_TRUE(r) << c.name << ": the request must end by itself";
        EXPECT_FALSE(r->transportOk) << c.name;
        EXPECT_TRUE(r->body.empty()) << c.name;
        EXPECT_FALSE(r->error.empty()) << c.name;
        EXPECT_EQ(r->tooLarge, c.tooLarge) << c.name << ": " << r->error;
    }
}

TEST_F(Http, OnlyWebAddressesAreFetched) {
    HttpLimits httpsOnly;
    httpsOnly.httpsOnly = true;
    struct Case {
        std::string url;
        HttpLimits limits;
    };
    for (const Case& c : {Case{"file:///etc/passwd", {}}, Case{"ftp://127.0.0.1/x", {}}, Case{"", {}},
                          Case{"127.0.0.1/api/ip", {}}, Case{server.url() + "/api/ip", httpsOnly},
                          Case{server.url() + "/tofile", {}}}) {
        auto r = Fetch(c.url, c.limits);
        ASSERT_TRUE(r) << c.url;
        EXPECT_FALSE(r->transportOk) << c.url;
        EXPECT_TRUE(r->body.empty()) << c.url;
    }
    EXPECT_EQ(server.hits(), 0) << "a refused address never reaches the server";
}

TEST(HttpAddress, SchemesAndRedaction) {
    EXPECT_TRUE(HttpClient::SchemeAllowed("https://a.example/x", true));
    EXPECT_TRUE(HttpClient::SchemeAllowed("HTTP://a.example", false));
    EXPECT_FALSE(HttpClient::SchemeAllowed("http://a.example", true));
    EXPECT_FALSE(HttpClient::SchemeAllowed("http://", false));
    EXPECT_FALSE(HttpClient::SchemeAllowed("file:///etc/passwd", false));
    EXPECT_EQ(HttpClient::Redacted("https://user:secret@a.example:8080/api/ip?key=k#f"),
              "https://a.example:8080/api/ip");
    EXPECT_EQ(HttpClient::Redacted("http://a.example/p@q"), "http://a.example/p@q");
}
