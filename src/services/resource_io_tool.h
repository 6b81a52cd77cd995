// A small loader service: synchronous text, bundle, resource and image reads, text, byte and PNG
// writes, and frame-spanning loads (built-in resources, a bundle file, a web address) that report a
// LoadState and call back every frame until done. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "services/delegate.h"
#include "engine/assets/asset_bundle.h"
#include "engine/asset_types.h"
#include "engine/assets/resources.h"
#include "engine/component.h"
#include "engine/web_request.h"

class LoadState {
public:
    bool isDone = false;
    float progress = 0;  // 0 to 1

    // The shared finished record (done, progress 1).
    static const std::shared_ptr<LoadState>& CompleteState();

    // Copies the request's done flag and progress.
    void UpdateProgress(const engine::ResourceRequest& request) { Copy(request); }
    void UpdateProgress(const engine::AssetBundleCreateRequest& request) { Copy(request); }
    void UpdateProgress(const engine::WebRequest& request) { Copy(request); }

private:
    void Copy(const engine::AsyncOperation& op) {
        isDone = op.isDone();
        progress = op.progress();
    }
};

namespace services {
using LoadCallBack = Delegate<void(std::shared_ptr<LoadState> loadState, std::shared_ptr<engine::Object> resObject)>;
using AssetBundleLoadCallBack = Delegate<void(std::shared_ptr<LoadState> state, std::shared_ptr<engine::AssetBundle> bundlle)>;
using WebLoadCallBack = Delegate<void(std::shared_ptr<LoadState> loadState, std::shared_ptr<engine::WebRequest> request)>;
using LoadProgressCallBack = Delegate<void(std::shared_ptr<LoadState> loadState)>;
}  // namespace services

class ResourceIOTool : public engine::Component {
public:
    static inline engine::Ref<ResourceIOTool> instance;
    // The progress record of built-in resource loads, shared by all of them.
    std::shared_ptr<LoadState> m_loadState = std::make_shared<LoadState>();

    // Creates the scene object "ResourceIO" (surviving scene loads) with the tool when there is none.
    static ResourceIOTool* GetInstance();

    // The file's text; a missing file logs "path dont exists ! : " + path and gives "".
    static std::string ReadStringByFile(const std::string& path);
    // The text of the bundle's main asset (its first), the bundle unloaded with its objects after.
    static std::string ReadStringByBundle(const std::string& path);
    static std::string ReadStringByResource(const std::string& path);
    // A texture of the given size with the file's image decoded into it; none when the file cannot
    // be read. An image that does not decode is logged and leaves the texture as created.
    static std::shared_ptr<engine::Texture2D> ReadTextureByFile(const std::string& path, int width, int height);

    static void ResourceLoadAsync(const std::string& path, const engine::TypeInfo* resType, const services::LoadCallBack& callback);
    static void AssetsBundleLoadAsync(const std::string& path, const services::AssetBundleLoadCallBack& callback);
    static void WebLoadAsync(const std::string& url, const services::WebLoadCallBack& callback);

    static void WriteStringByFile(const std::string& path, const std::string& content);
    // Writes the bytes, replacing any file; a failure logs "File Create Fail! \n" + its message.
    static void CreateFile(const std::string& path, const std::string& byt);
    static void WriteTexture2DByFile(const std::string& path, const engine::Texture2D* texture);
    static void DeleteFile(const std::string& path);

    void RoutineLoadMethod(const std::string& path, const engine::TypeInfo* resType, const services::LoadCallBack& callback);
    void RoutineLoadAssetsBundleMethod(const std::string& path, const services::AssetBundleLoadCallBack& callback);
    void RoutineLoadWebMethod(const std::string& url, const services::WebLoadCallBack& callback);

private:
    engine::Routine RoutineLoadByResourcesAsync(std::string path, const engine::TypeInfo* resType, services::LoadCallBack callback);
    engine::Routine RoutineLoadByAssetsBundleAsync(std::string path, services::AssetBundleLoadCallBack callback);
    engine::Routine RoutineLoadByWebAsync(std::string url, services::WebLoadCallBack callback);
};
