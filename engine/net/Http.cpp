#include "engine/net/Http.h"

#include <curl/curl.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qm {

namespace {
struct HttpSystem : EngineSystem {
    explicit HttpSystem(Engine& e) : client(e) {}
    HttpClient client;
};

size_t WriteBody(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}
}  // namespace

struct HttpClient::Impl {
    struct Transfer {
        CURL* easy = nullptr;
        std::string body;
        Callback cb;
        char err[CURL_ERROR_SIZE] = {0};
    };
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
};

HttpClient::HttpClient(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
    static bool globalInit = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)globalInit;
    impl_->multi = curl_multi_init();
    hook_ = engine_.AddHook(Phase::Input, 50, [this](float) { Poll(); });
}

HttpClient::~HttpClient() {
    engine_.RemoveHook(hook_);
    for (auto& t : impl_->transfers) {
        curl_multi_remove_handle(impl_->multi, t->easy);
        curl_easy_cleanup(t->easy);
    }
    impl_->transfers.clear();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

HttpClient& HttpClient::Current() { return Engine::Current().System<HttpSystem>().client; }

void HttpClient::Get(const std::string& url, Callback cb, long timeoutSeconds) {
    auto t = std::make_unique<Impl::Transfer>();
    t->easy = curl_easy_init();
    t->cb = std::move(cb);
    curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, &t->body);
    curl_easy_setopt(t->easy, CURLOPT_ERRORBUFFER, t->err);
    curl_easy_setopt(t->easy, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(t->easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
    // Only web and local files: a settings file must not make us speak other protocols.
    curl_easy_setopt(t->easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(t->easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_multi_add_handle(impl_->multi, t->easy);
    impl_->transfers.push_back(std::move(t));
}

void HttpClient::Poll() {
    if (impl_->transfers.empty()) return;
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        CURLcode code = msg->data.result;
        for (size_t i = 0; i < impl_->transfers.size(); ++i) {
            if (impl_->transfers[i]->easy != easy) continue;
            auto t = std::move(impl_->transfers[i]);
            impl_->transfers.erase(impl_->transfers.begin() + i);
            HttpResponse r;
            r.transportOk = code == CURLE_OK;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
            r.body = std::move(t->body);
            r.error = t->err[0] ? t->err : curl_easy_strerror(code);
            curl_multi_remove_handle(impl_->multi, easy);
            curl_easy_cleanup(easy);
            if (t->cb) t->cb(r);
            break;
        }
    }
}

size_t HttpClient::pending() const { return impl_->transfers.size(); }

}  // namespace qm
