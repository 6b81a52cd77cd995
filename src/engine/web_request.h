// The engine's web request: an HTTP(S) GET of a web address run by libcurl on a worker thread of its
// own. The main thread reads its progress while it runs; the player completes it, no earlier than the
// frame after it started, once the worker has finished; then the response's text, bytes, status and
// error stay readable. Reading a pending request's results does not wait for it: they are empty
// until it is done.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/routine.h"

namespace engine {

class WebRequest : public AsyncOperation {
public:
    // Seconds a request made from now on may take as a whole (0: no limit); a setting scripts may change.
    static inline double defaultTimeout = 60;
    // The most bytes one response may hold; a larger one fails.
    static inline std::uint64_t maxResponseBytes = 256ull << 20;
    static constexpr long kConnectTimeoutMs = 10000;

    // Starts the request at once. A URL that is not http or https completes at once with an error.
    static std::shared_ptr<WebRequest> Get(std::string url);
    WebRequest() = default;
    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    // Empty on success; the transfer's failure, or "HTTP/1.1 <status line>" for a status of 400 and up.
    const std::string& error() const { return error_; }
    // The response body (also of an error status) once done.
    const std::string& text() const { return body_; }
    std::vector<std::uint8_t> data() const { return {body_.begin(), body_.end()}; }
    long responseCode() const { return responseCode_; }
    bool isNetworkError() const { return networkError_; }
    bool isHttpError() const { return httpError_; }
    // 0 to 1 while running (0 while the length is unknown); 1 once done.
    float downloadProgress() const;
    std::uint64_t downloadedBytes() const;
    // Stops a running request; it completes with the error "Request aborted".
    void Abort();

    bool ReadyToComplete() const override;

private:
    struct Transfer;
    void Finish();

    std::string url_, error_, body_;
    long responseCode_ = 0;
    bool networkError_ = false, httpError_ = false;
    std::shared_ptr<Transfer> transfer_;
    std::thread worker_;
};

}  // namespace engine
