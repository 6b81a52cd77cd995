/*
 * Turns a finished web request into an asset bundle and remembers the pair, so that a repeated
 * call for one request finds the bundle already opened. The list holds the bundle strongly and the
 * request weakly: a bundle stays open without keeping its request alive.
 */
#include "engine/assets/download_handler_asset_bundle.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(DownloadHandlerAssetBundle, "DownloadHandlerAssetBundle") {
    type.NoConstructor().StaticMethod("GetContent", &DownloadHandlerAssetBundle::GetContent);
}

namespace {

struct Opened {
    std::weak_ptr<WebRequest> request;
    std::shared_ptr<AssetBundle> bundle;
};

// Bundles opened from downloads live here until they are unloaded.
std::vector<Opened>& OpenedBundles() {
    static auto* opened = new std::vector<Opened>();
    return *opened;
}

}  // namespace

std::shared_ptr<AssetBundle> DownloadHandlerAssetBundle::GetContent(const std::shared_ptr<WebRequest>& request) {
    auto& opened = OpenedBundles();
    // Pruning comes before the lookup, so a closed bundle is never handed out again; the next call
    // for its request opens the bytes anew.
    std::erase_if(opened, [](const Opened& o) { return !o.bundle->isOpen(); });
    if (!request) {
        Debug::LogError("DownloadHandlerAssetBundle.GetContent: no request");
        return nullptr;
    }
    // An entry whose request is gone locks to null, which cannot equal the non-null request
    // checked above.
    for (const Opened& o : opened)
        if (o.request.lock() == request) return o.bundle;
    if (!request->isDone()) {
        Debug::LogError("DownloadHandlerAssetBundle.GetContent: the request for " + request->url() + " is still running");
        return nullptr;
    }
    if (!request->error().empty()) {
        Debug::LogError("DownloadHandlerAssetBundle.GetContent: the request for " + request->url() +
                        " failed: " + request->error());
        return nullptr;
    }
    auto bundle = AssetBundle::LoadFromMemory(request->text());
    if (!bundle) return nullptr;
    bundle->set_name(request->url());
    opened.push_back({request, bundle});
    return bundle;
}

}  // namespace engine
