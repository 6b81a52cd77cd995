/*
 * Starts a web request, checks it once a frame in a coroutine so the main thread is not blocked,
 * then writes its error text and body to the console as warnings.
 */
#include "resources/web_manager.h"

#include <memory>

#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/web_request.h"

ENGINE_REGISTER_TYPE(WebManager, "WebManager") {
    type.Base<engine::Component>().Method("Get", &WebManager::Get);
}

void WebManager::Get(const std::string& url, TextCallback callback) { StartCoroutine(GetRoutine(url)); }

engine::Routine WebManager::GetRoutine(std::string url) {
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::Get(url);
    while (!request->isDone()) co_await engine::NextFrame{};
    engine::Debug::LogWarning(request->error());
    engine::Debug::LogWarning(request->text());
}
