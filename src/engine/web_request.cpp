/*
 * Builds GET requests that are already finished when the caller receives them, and exposes their
 * read-only results to scripts.
 */
#include "engine/web_request.h"

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(WebRequest, "WebRequest") {
    type.NoConstructor()
        .StaticMethod("Get", &WebRequest::Get)
        .Property("url", [](WebRequest* r) { return r->url(); })
        .Property("error", [](WebRequest* r) { return r->error(); })
        .Property("text", [](WebRequest* r) { return r->text(); })
        .Property("responseCode", [](WebRequest* r) { return r->responseCode(); })
        .Property("isDone", [](WebRequest* r) { return r->isDone(); })
        .Property("downloadProgress", [](WebRequest* r) { return r->downloadProgress(); });
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    auto r = std::make_shared<WebRequest>();
    r->url_ = std::move(url);
    r->error_ = kUnavailable;
    // The url and error are filled in first, so whatever completion sets off already sees the
    // final result; text stays empty and responseCode stays 0.
    r->ForceComplete();
    return r;
}

}  // namespace engine
