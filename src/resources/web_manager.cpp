#include "resources/web_manager.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/log.h"
#include "engine/type_registry.h"
#include "resources/http_download.h"

ENGINE_REGISTER_TYPE(WebManager, "WebManager") {
    type.Base<engine::Component>().Method("Get", &WebManager::Get);
}

namespace {

struct WebRequest {
    std::string url;
    std::string error;
    std::string text;
    std::atomic<bool> done{false};
};

size_t Append(char* data, size_t size, size_t count, void* userdata) {
    static_cast<std::string*>(userdata)->append(data, size * count);
    return size * count;
}

void Send(const std::shared_ptr<WebRequest>& request) {
    if (!transfer_detail::IsHttpUrl(request->url)) {
        request->error = "only http and https URLs can be requested";
        request->done = true;
        return;
    }
    transfer_detail::EnsureCurlReady();
    CURL* h = curl_easy_init();
    if (!h) {
        request->error = "cannot start a request";
        request->done = true;
        return;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    transfer_detail::ApplyRequestOptions(h, request->url, HttpDownLoad::Timeout);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 60000L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &request->text);
    CURLcode rc = curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK)
        request->error = std::string(curl_easy_strerror(rc)) + (errorBuffer[0] ? std::string(": ") + errorBuffer : "");
    else if (code >= 400)
        request->error = "HTTP/1.1 " + std::to_string(code);
    request->done = true;
}

}  // namespace

void WebManager::Get(const std::string& url, TextCallback callback) { StartCoroutine(GetRoutine(url)); }

engine::Routine WebManager::GetRoutine(std::string url) {
    auto request = std::make_shared<WebRequest>();
    request->url = url;
    std::thread([request] { Send(request); }).detach();
    while (!request->done.load()) co_await engine::NextFrame{};
    engine::Debug::LogWarning(request->error);
    engine::Debug::LogWarning(request->text);
}
