#pragma once
// Non-blocking HTTP(S) and file:// GET requests, polled once per frame on the
// main thread; callbacks run inside the frame loop.
#include <functional>
#include <memory>
#include <string>

namespace qm {

class Engine;

struct HttpResponse {
    bool transportOk = false;  // false: no connection, DNS failure, time-out...
    long status = 0;           // HTTP status (0 for file://)
    std::string body;
    std::string error;
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    explicit HttpClient(Engine& engine);
    ~HttpClient();
    /// Starts a GET; the callback runs in a later frame (never inside this call).
    void Get(const std::string& url, Callback cb, long timeoutSeconds = 10);
    /// Drives transfers; called every frame by the engine hook.
    void Poll();
    size_t pending() const;

    /// The client of the current engine (created on first use).
    static HttpClient& Current();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Engine& engine_;
    int hook_ = 0;
};

}  // namespace qm
