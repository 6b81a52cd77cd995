// The bundle a finished web request downloaded: opened from the response's bytes once per request
// and kept open until it is unloaded. Main thread only.
#pragma once

#include <memory>

#include "engine/assets/asset_bundle.h"
#include "engine/web_request.h"

namespace engine {

class DownloadHandlerAssetBundle {
public:
    // Null with a console error while the request runs, when it failed, or when its bytes are not a
    // bundle; the same bundle for each call on one request while it is open.
    static std::shared_ptr<AssetBundle> GetContent(const std::shared_ptr<WebRequest>& request);
};

}  // namespace engine
