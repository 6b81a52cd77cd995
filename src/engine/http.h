// libcurl set-up shared by every HTTP client of the host: the engine's web request and the
// downloads above it.
#pragma once

#include <string>

namespace engine::http {

// libcurl's process-wide set-up, once.
void EnsureReady();
// The options every request of the host uses: http and https only (redirects included, at most 10),
// TLS peer and host verification, no signals, the connection timeout.
void ApplyRequestOptions(void* curl, const std::string& url, long connectTimeoutMs);
// "http://" or "https://", case-insensitively, and no NUL byte.
bool IsHttpUrl(const std::string& url);

}  // namespace engine::http
