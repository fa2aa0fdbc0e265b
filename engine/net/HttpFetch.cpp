// Transfers on the browser's fetch (emscripten_fetch): the page's own network stack, so the
// browser's rules (CORS, mixed content, its redirect handling) hold as well as ours.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/net/Http.h"

namespace qm {

struct HttpClient::Impl {
    struct Transfer {
        emscripten_fetch_t* fetch = nullptr;
        size_t maxBytes = 0;
        bool httpsOnly = false;
        bool done = false;      // an answer or an error came; delivered at the next poll
        bool tooLarge = false;  // seen while arriving: the transfer is stopped at the next poll
        HttpResponse response;
        Callback cb;
    };
    std::vector<std::unique_ptr<Transfer>> transfers;

    static Transfer* Of(emscripten_fetch_t* f) { return static_cast<Transfer*>(f->userData); }

    // The browser calls these between frames; they only record, Poll delivers.
    static void OnSuccess(emscripten_fetch_t* f) {
        Transfer* t = Of(f);
        t->done = true;
        t->response.status = f->status;
        if (static_cast<size_t>(f->numBytes) > t->maxBytes) {
            t->tooLarge = true;
            return;
        }
        // Redirects are the browser's to follow: the address it ended at must still be allowed.
        if (t->httpsOnly && f->url && std::strncmp(f->url, "https://", 8) != 0) {
            t->response.error = "only https:// addresses are allowed";
            return;
        }
        t->response.transportOk = true;
        t->response.body.assign(f->data, static_cast<size_t>(f->numBytes));
    }
    static void OnError(emscripten_fetch_t* f) {
        Transfer* t = Of(f);
        t->done = true;
        t->response.status = f->status;
        if (f->status >= 300) {
            // An answer came, only not a success: a transport success with that status.
            if (static_cast<size_t>(f->numBytes) > t->maxBytes) {
                t->tooLarge = true;
                return;
            }
            t->response.transportOk = true;
            t->response.body.assign(f->data, static_cast<size_t>(f->numBytes));
            return;
        }
        t->response.status = 0;
        t->response.error =
            f->statusText[0] ? f->statusText : "the request failed (no answer, or refused by the browser)";
    }
    static void OnProgress(emscripten_fetch_t* f) {
        if (static_cast<size_t>(f->dataOffset + f->numBytes) > Of(f)->maxBytes ||
            static_cast<size_t>(f->totalBytes) > Of(f)->maxBytes)
            Of(f)->tooLarge = true;
    }
};

HttpClient::HttpClient(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
    hook_ = engine_.AddHook(Phase::Input, 50, [this](float) { Poll(); });
}

HttpClient::~HttpClient() {
    engine_.RemoveHook(hook_);
    // Closing aborts a transfer still running; its callbacks never come.
    for (auto& t : impl_->transfers)
        if (t->fetch) emscripten_fetch_close(t->fetch);
    impl_->transfers.clear();
}

void HttpClient::Get(const std::string& url, Callback cb, const HttpLimits& limits) {
    auto t = std::make_unique<Impl::Transfer>();
    t->cb = std::move(cb);
    t->maxBytes = limits.maxBodyBytes;
    t->httpsOnly = limits.httpsOnly;
    if (std::string why = RefusalReason(url, limits); !why.empty()) {
        t->done = true;
        t->response.error = std::move(why);
        impl_->transfers.push_back(std::move(t));
        return;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<uint32_t>(limits.timeoutSeconds * 1000);
    attr.onsuccess = &Impl::OnSuccess;
    attr.onerror = &Impl::OnError;
    attr.onprogress = &Impl::OnProgress;
    attr.userData = t.get();
    t->fetch = emscripten_fetch(&attr, url.c_str());
    if (!t->fetch) {
        t->done = true;
        t->response.error = "the browser refused the request";
    }
    impl_->transfers.push_back(std::move(t));
}

void HttpClient::Poll() {
    if (impl_->transfers.empty()) return;
    // Finished transfers are taken out first: a callback may start another request.
    std::vector<std::unique_ptr<Impl::Transfer>> finished;
    for (auto& t : impl_->transfers)
        if (t->done || t->tooLarge) finished.push_back(std::move(t));
    std::erase(impl_->transfers, nullptr);
    for (auto& t : finished) {
        if (t->fetch) emscripten_fetch_close(t->fetch);  // stops one that is still arriving
        t->fetch = nullptr;
        HttpResponse r = std::move(t->response);
        if (t->tooLarge) {
            r = HttpResponse{};
            r.tooLarge = true;
            r.error = "the answer is larger than " + std::to_string(t->maxBytes) + " bytes";
        }
        if (t->cb) t->cb(r);
    }
}

size_t HttpClient::pending() const { return impl_->transfers.size(); }

}  // namespace qm
#endif
