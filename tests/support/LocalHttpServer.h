#pragma once
// A web server on 127.0.0.1 for tests that must never reach outside: it serves good,
// bad, slow, failing, oversize, endless and looping answers on fixed paths.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace qm::test {

class LocalHttpServer {
public:
    /// Serves `body` on /api/ip until replaced with SetAnswer.
    LocalHttpServer() {
        server_.Get("/api/ip", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            std::lock_guard<std::mutex> lock(mutex_);
            res.status = status_;
            res.set_content(body_, "application/json");
        });
        // Declares a huge body and sends it: the client must stop at its limit.
        server_.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(8 * 1024 * 1024, 'x'), "application/json");
        });
        // Chunked, no length, never ends (until the client hangs up).
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
                static const std::string chunk(16 * 1024, 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            res.set_content("{}", "application/json");
        });
        server_.Get("/loop",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get("/hop",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/api/ip"); });
        server_.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() {
        server_.stop();
        thread_.join();
    }
    void SetAnswer(int status, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    /// "http://127.0.0.1:PORT"
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int hits() const { return hits_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_ = R"({"datetime":"2026-12-22T12:00:00.000000+00:00"})";
    std::atomic<int> hits_{0};
};

}  // namespace qm::test
