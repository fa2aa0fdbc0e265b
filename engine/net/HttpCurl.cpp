// Transfers on libcurl's multi interface (every host but the browser).
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"

namespace qm {

// A transfer with a null easy handle is one refused by Get; the others stay registered with multi
// until Poll or the destructor takes them out.
struct HttpClient::Impl {
    struct Transfer {
        CURL* easy = nullptr;
        std::string body;
        size_t maxBytes = 0;
        bool tooLarge = false;
        Callback cb;
        std::string failNow;  // refused before it started: reported on the next poll
        char err[CURL_ERROR_SIZE] = {0};
    };
    CURLM* multi = nullptr;
    // Held by pointer because libcurl keeps the addresses of a Transfer and its err buffer, which
    // must not move when the vector grows.
    std::vector<std::unique_ptr<Transfer>> transfers;

    // A body past the limit aborts the transfer: the size is not trusted from the headers,
    // an endless answer stops here too.
    static size_t WriteBody(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t bytes = size * n;
        // A body that exactly reaches the limit passes. With maxBytes 262144 and 262000 bytes
        // stored, a block of 200 would make 262200; returning 0 instead of 200 makes libcurl
        // abort, and tooLarge tells Poll why.
        if (t->body.size() + bytes > t->maxBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->body.append(data, bytes);
        return bytes;
    }
};

HttpClient::HttpClient(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
    // The static local runs the global set-up once per process, ahead of the first
    // curl_multi_init, however many clients are made.
    static bool globalInit = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)globalInit;
    impl_->multi = curl_multi_init();
    hook_ = engine_.AddHook(Phase::Input, 50, [this](float) { Poll(); });
}

HttpClient::~HttpClient() {
    // The hook captures this, so it goes before the state it polls. Callbacks of transfers still
    // pending are never called.
    engine_.RemoveHook(hook_);
    for (auto& t : impl_->transfers) {
        if (!t->easy) continue;
        // Each easy handle leaves the multi handle before it is freed, and the multi handle goes
        // last.
        curl_multi_remove_handle(impl_->multi, t->easy);
        curl_easy_cleanup(t->easy);
    }
    impl_->transfers.clear();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void HttpClient::Get(const std::string& url, Callback cb, const HttpLimits& limits) {
    auto t = std::make_unique<Impl::Transfer>();
    t->cb = std::move(cb);
    t->maxBytes = limits.maxBodyBytes;
    // An empty reason means the request may go. Otherwise easy stays null, which is how Poll
    // recognises a refusal.
    if (t->failNow = RefusalReason(url, limits); !t->failNow.empty()) {
        impl_->transfers.push_back(std::move(t));
        return;
    }
    t->easy = curl_easy_init();
    const char* protocols = limits.httpsOnly ? "https" : "http,https";
    curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, &Impl::WriteBody);
    curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(t->easy, CURLOPT_ERRORBUFFER, t->err);
    curl_easy_setopt(t->easy, CURLOPT_TIMEOUT, limits.timeoutSeconds);
    curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT, limits.timeoutSeconds);
    // Stops early when the server announces too large a size; WriteBody catches the answers that
    // announce none.
    curl_easy_setopt(t->easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    // With no redirects allowed, a 3xx answer is delivered as it is, with its own status.
    curl_easy_setopt(t->easy, CURLOPT_FOLLOWLOCATION, limits.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(t->easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t->easy, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects obey the same list, so an https-only request fails rather than following one to
    // plain http.
    curl_easy_setopt(t->easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_multi_add_handle(impl_->multi, t->easy);
    impl_->transfers.push_back(std::move(t));
}

void HttpClient::Poll() {
    if (impl_->transfers.empty()) return;
    // Refused requests answer one frame later, like every other callback. They are taken
    // out first: a callback may start another request.
    std::vector<std::unique_ptr<Impl::Transfer>> refused;
    // Moving a transfer out leaves a null entry behind, which the erase below removes.
    for (auto& t : impl_->transfers)
        if (!t->easy) refused.push_back(std::move(t));
    std::erase(impl_->transfers, nullptr);
    for (auto& t : refused) {
        HttpResponse r;
        r.error = t->failNow;
        if (t->cb) t->cb(r);
    }
    int running = 0;
    // Moves the transfers on as far as they can go without waiting; the loop below collects those
    // that ended.
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        // Copied out now because msg is no longer valid once the easy handle is removed from
        // multi.
        CURLcode code = msg->data.result;
        for (size_t i = 0; i < impl_->transfers.size(); ++i) {
            if (impl_->transfers[i]->easy != easy) continue;
            // Taken out before the callback runs: a Get from there pushes to this vector and may
            // reallocate it.
            auto t = std::move(impl_->transfers[i]);
            impl_->transfers.erase(impl_->transfers.begin() + static_cast<long>(i));
            HttpResponse r;
            r.tooLarge = t->tooLarge || code == CURLE_FILESIZE_EXCEEDED;
            // Only the transfer counts here: a 404 that arrives whole is transportOk with status
            // 404 and its body.
            r.transportOk = code == CURLE_OK && !r.tooLarge;
            // Must be read before the handle is cleaned up; a failed transfer may have a status
            // too.
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
            if (r.transportOk) {
                r.body = std::move(t->body);
            } else if (r.tooLarge) {
                r.error = "the answer is larger than " + std::to_string(t->maxBytes) + " bytes";
            } else {
                // err stays empty when libcurl wrote no details, so the general text for the code
                // steps in.
                r.error = t->err[0] ? t->err : curl_easy_strerror(code);
            }
            curl_multi_remove_handle(impl_->multi, easy);
            curl_easy_cleanup(easy);
            if (t->cb) t->cb(r);
            break;
        }
    }
}

// Includes refused requests that still wait for their callback.
size_t HttpClient::pending() const { return impl_->transfers.size(); }

}  // namespace qm
#endif
