// The engine's web request: an asynchronous GET of a web address. This engine layer carries no HTTP
// client, so every request completes at once with the error kUnavailable and no data.
#pragma once

#include <memory>
#include <string>

#include "engine/routine.h"

namespace engine {

class WebRequest : public AsyncOperation {
public:
    static constexpr const char* kUnavailable = "web requests are not available";

    static std::shared_ptr<WebRequest> Get(std::string url);

    const std::string& url() const { return url_; }
    // Empty on success.
    const std::string& error() const { return error_; }
    const std::string& text() const { return text_; }
    long responseCode() const { return responseCode_; }
    float downloadProgress() const { return progress(); }

private:
    std::string url_, error_, text_;
    long responseCode_ = 0;
};

}  // namespace engine
