/*
 * Runs an HTTP GET with libcurl on a thread per request and hands the outcome back to the main
 * thread. Get builds a Transfer shared by the request and its worker; the worker fills it and then
 * sets `finished`, ReadyToComplete watches that flag, and Finish joins the thread and moves the
 * results into the request. Until the worker is done, its plain fields belong to it and the other
 * side touches the atomics alone. Once Finish has dropped the Transfer, the accessors answer from
 * the request's own fields.
 */
#include "engine/web_request.h"

#include <curl/curl.h>

#include <cmath>

#include "engine/http.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(WebRequest, "WebRequest") {
    type.NoConstructor()
        .StaticMethod("Get", &WebRequest::Get)
        .StaticField("defaultTimeout", &WebRequest::defaultTimeout)
        .Property("url", [](WebRequest* r) { return r->url(); })
        .Property("error", [](WebRequest* r) { return r->error(); })
        .Property("text", [](WebRequest* r) { return r->text(); })
        .Property("data", [](WebRequest* r) { return r->data(); })
        .Property("responseCode", [](WebRequest* r) { return r->responseCode(); })
        .Property("isNetworkError", [](WebRequest* r) { return r->isNetworkError(); })
        .Property("isHttpError", [](WebRequest* r) { return r->isHttpError(); })
        .Property("isDone", [](WebRequest* r) { return r->isDone(); })
        .Property("downloadProgress", [](WebRequest* r) { return r->downloadProgress(); })
        .Property("downloadedBytes", [](WebRequest* r) { return static_cast<double>(r->downloadedBytes()); })
        .Method("Abort", &WebRequest::Abort);
}

// What the worker fills; the main thread reads the atomics at any time and the rest once `finished`.
struct WebRequest::Transfer {
    std::string url;
    long timeoutMs = 0;
    std::uint64_t maxBytes = 0;
    std::atomic<std::uint64_t> downloaded{0}, total{0};
    std::atomic<bool> abort{false}, finished{false};
    std::string body, error, statusLine;
    long code = 0;
    bool tooLarge = false;

    static size_t OnData(char* data, size_t size, size_t count, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        size_t n = size * count;
        // Tested before the append, so the body cannot grow past maxBytes, while a body of exactly
        // maxBytes passes. Returning a count other than `n` makes libcurl end the transfer with a
        // write error; `tooLarge` tells Run the reason.
        if (t->body.size() + n > t->maxBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->body.append(data, n);
        return n;
    }
    static size_t OnHeader(char* data, size_t size, size_t count, void* userdata) {
        auto* t = static_cast<Transfer*>(userdata);
        std::string line(data, size * count);
        // A status line opens a new response, so what an earlier one (a redirect, say) put in the
        // body is dropped.
        if (line.rfind("HTTP/", 0) == 0) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            t->statusLine = line;  // the last one wins: redirects send several
            t->body.clear();
        }
        return size * count;
    }
    static int OnProgress(void* userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(userdata);
        // Clamped at 0 because a negative count would turn into a huge unsigned one.
        t->downloaded = static_cast<std::uint64_t>(std::max<curl_off_t>(dlnow, 0));
        t->total = static_cast<std::uint64_t>(std::max<curl_off_t>(dltotal, 0));
        // A nonzero return makes libcurl stop the transfer, so an abort takes effect at the next
        // progress call, not at once.
        return t->abort ? 1 : 0;
    }

    void Run() {
        http::EnsureReady();
        CURL* h = curl_easy_init();
        if (!h) {
            error = "cannot start a request";
            return;
        }
        char errorBuffer[CURL_ERROR_SIZE] = {};
        http::ApplyRequestOptions(h, url, kConnectTimeoutMs);
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        // For libcurl 0 means no time limit.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnData);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
        // libcurl calls the progress function only with this option at 0; without it neither the
        // counts nor Abort would work.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
        CURLcode rc = curl_easy_perform(h);
        // Read before the cleanup frees the handle, and also after a failed transfer, so a request
        // that failed midway can still carry a status.
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_cleanup(h);
        if (rc == CURLE_OK) return;
        // Abort and size limit come first, since libcurl reports both as general callback errors.
        // An abort that arrives after a successful transfer changes nothing.
        if (abort)
            error = "Request aborted";
        else if (tooLarge)
            error = "the response is larger than " + std::to_string(maxBytes) + " bytes";
        else if (rc == CURLE_OPERATION_TIMEDOUT)
            error = "Request timeout";
        else
            error = std::string(curl_easy_strerror(rc)) + (errorBuffer[0] ? std::string(": ") + errorBuffer : "");
    }
};

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    auto r = std::make_shared<WebRequest>();
    r->url_ = std::move(url);
    if (!http::IsHttpUrl(r->url_)) {
        r->error_ = "only http and https URLs can be requested";
        r->networkError_ = true;
        // No transfer exists on this path, so ReadyToComplete is already true.
        r->ForceComplete();
        return r;
    }
    auto t = std::make_shared<Transfer>();
    t->url = r->url_;
    // A zero, negative or non-finite setting means no limit. The cap of 86400 seconds keeps the
    // milliseconds (86,400,000) within a 32-bit long; 2.5 seconds becomes 2500.
    double timeout = std::isfinite(defaultTimeout) && defaultTimeout > 0 ? std::min(defaultTimeout, 86400.0) : 0;
    t->timeoutMs = static_cast<long>(timeout * 1000);
    t->maxBytes = maxResponseBytes;
    r->transfer_ = t;
    // The thread holds the Transfer, not the request. `finished` is stored last, with release
    // order, so whoever sees it set also sees all that Run wrote.
    r->worker_ = std::thread([t] {
        t->Run();
        t->finished.store(true, std::memory_order_release);
    });
    r->SetWork([raw = r.get()] { raw->Finish(); });
    r->Begin();
    return r;
}

// The abort flag goes first to shorten the wait; the join is required because destroying a
// joinable std::thread terminates the program.
WebRequest::~WebRequest() {
    if (transfer_) transfer_->abort = true;
    if (worker_.joinable()) worker_.join();
}

bool WebRequest::ReadyToComplete() const {
    return !transfer_ || transfer_->finished.load(std::memory_order_acquire);
}

void WebRequest::Finish() {
    // Completing early (a forced completion) waits for the worker, which the request's timeout bounds.
    if (worker_.joinable()) worker_.join();
    // A repeated call finds no transfer and leaves the results alone.
    if (!transfer_) return;
    Transfer& t = *transfer_;
    body_ = std::move(t.body);
    responseCode_ = t.code;
    // A transfer failure outranks the status. A 404 that arrived whole sets httpError_, takes its
    // status line as the error and keeps its body.
    if (!t.error.empty()) {
        error_ = t.error;
        networkError_ = true;
    } else if (t.code >= 400) {
        error_ = t.statusLine.empty() ? "HTTP/1.1 " + std::to_string(t.code) : t.statusLine;
        httpError_ = true;
    }
    transfer_.reset();
}

float WebRequest::downloadProgress() const {
    if (isDone()) return 1;
    if (!transfer_) return 0;
    std::uint64_t total = transfer_->total, now = transfer_->downloaded;
    // Held at 0.99 so that 1 is reported for a finished request alone; 50 of 200 bytes gives 0.25.
    return total ? std::min(0.99f, float(double(now) / double(total))) : 0.0f;
}

std::uint64_t WebRequest::downloadedBytes() const {
    if (transfer_) return transfer_->downloaded;
    return body_.size();
}

void WebRequest::Abort() {
    if (transfer_) transfer_->abort = true;
}

}  // namespace engine
