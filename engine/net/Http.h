#pragma once
// Non-blocking HTTP(S) GET requests, polled once per frame on the main thread;
// callbacks run inside the frame loop. Every request is bounded in size, redirects
// and time, and speaks only http and https.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qm {

class Engine;

struct HttpResponse {
    bool transportOk = false;  // false: no connection, DNS failure, time-out, over a limit...
    long status = 0;           // HTTP status of the last answer (0 when none came)
    std::string body;          // empty unless the transfer completed within the limits
    std::string error;         // what went wrong, in words (empty on success)
    bool tooLarge = false;     // the body passed HttpLimits::maxBodyBytes
};

/// Bounds of one request. The defaults suit small JSON answers.
struct HttpLimits {
    size_t maxBodyBytes = 256 * 1024;
    long maxRedirects = 3;
    long timeoutSeconds = 10;  // the whole transfer, connection included
    bool httpsOnly = false;    // refuse plain http, redirects included
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    explicit HttpClient(Engine& engine);
    ~HttpClient();
    /// Starts a GET; the callback runs in a later frame (never inside this call). An address
    /// that is not http(s) (or not https when the limits ask for it) fails at once, in a later frame.
    void Get(const std::string& url, Callback cb, const HttpLimits& limits = {});
    /// Drives transfers; called every frame by the engine hook.
    void Poll();
    [[nodiscard]] size_t pending() const;

    /// The client of the current engine (created on first use).
    static HttpClient& Current();

    /// Whether the address names a scheme the limits allow ("http://", "https://", any case).
    [[nodiscard]] static bool SchemeAllowed(const std::string& url, bool httpsOnly);
    /// The address without user name, password, query or fragment: safe to log.
    [[nodiscard]] static std::string Redacted(const std::string& url);
    /// Why a request to this address is refused before it starts; empty when it may go.
    [[nodiscard]] static std::string RefusalReason(const std::string& url, const HttpLimits& limits);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Engine& engine_;
    int hook_ = 0;
};

}  // namespace qm
