/*
 * Decides from the address text alone whether a request may start, strips addresses for logging,
 * and hands out the client kept by the current engine.
 */
#include "engine/net/Http.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"

// What both transports share; the transfers themselves are in HttpCurl.cpp (desktop) and
// HttpFetch.cpp (the browser's fetch).
namespace qm {

namespace {
struct HttpSystem : EngineSystem {
    explicit HttpSystem(Engine& e) : client(e) {}
    HttpClient client;
};

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}
}  // namespace

HttpClient& HttpClient::Current() { return Engine::Current().System<HttpSystem>().client; }

bool HttpClient::SchemeAllowed(const std::string& url, bool httpsOnly) {
    std::string head = Lower(url.substr(0, 8));
    if (head.rfind("https://", 0) == 0) return url.size() > 8;
    return !httpsOnly && head.rfind("http://", 0) == 0 && url.size() > 7;
}

std::string HttpClient::Redacted(const std::string& url) {
    std::string u = url.substr(0, url.find_first_of("?#"));
    auto scheme = u.find("://");
    size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    // An '@' past the first slash belongs to the path and stays. In "u:p@h/x?k=1" the query is
    // already cut; '@' at 3 lies before the slash at 5, so four characters go and "h/x" is left.
    auto at = u.find('@', hostStart);
    auto slash = u.find('/', hostStart);
    if (at != std::string::npos && (slash == std::string::npos || at < slash))
        u.erase(hostStart, at + 1 - hostStart);
    return u;
}

std::string HttpClient::RefusalReason(const std::string& url, const HttpLimits& limits) {
    if (SchemeAllowed(url, limits.httpsOnly)) return {};
    return limits.httpsOnly ? "only https:// addresses are allowed" : "only http(s):// addresses are allowed";
}

}  // namespace qm
