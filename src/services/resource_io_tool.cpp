/*
 * Reads, writes and deletes files at once and loads resources, bundles and web content over
 * several frames. The static async calls go to one component, created on demand, which starts a
 * coroutine that reports to its callback frame by frame. Resource loads report through the
 * component's own `m_loadState`, while bundle and web loads create a LoadState for each call. Most
 * failures of the direct file calls are logged and turned into an empty result, so callers have to
 * test what they get back.
 */
#include "services/resource_io_tool.h"

#include <filesystem>

#include "services/file_system.h"
#include "services/file_tool.h"
#include "engine/object.h"
#include "services/path_utils.h"
#include "services/quil_io.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"

namespace fs = std::filesystem;

namespace {

// Asked by the script wrappers below before they pass a path on; on false they return an empty
// string, null or nothing at all. C++ callers use the methods directly and do not pass through
// this check.
bool ScriptMayUse(const char* member, const std::string& path) {
    return PathUtils::ScriptMayUse("ResourceIOTool", member, path);
}

}  // namespace

// UpdateProgress takes its request by reference, so the wrappers test the pointer first and ignore
// a null request.
ENGINE_REGISTER_TYPE(LoadState, "LoadState") {
    type.Constructor<>()
        .Field("isDone", &LoadState::isDone)
        .Field("progress", &LoadState::progress)
        .StaticProperty("CompleteState", [] { return LoadState::CompleteState(); })
        .Method("UpdateProgress", [](LoadState* s, const std::shared_ptr<engine::ResourceRequest>& r) { if (r) s->UpdateProgress(*r); })
        .Method("UpdateProgress", [](LoadState* s, const std::shared_ptr<engine::AssetBundleCreateRequest>& r) { if (r) s->UpdateProgress(*r); })
        .Method("UpdateProgress", [](LoadState* s, const std::shared_ptr<engine::WebRequest>& r) { if (r) s->UpdateProgress(*r); });
}

ENGINE_REGISTER_TYPE(ResourceIOTool, "ResourceIOTool") {
    using S = const std::string&;
    type.Base<engine::Component>()
        .StaticProperty("instance", [] { return ResourceIOTool::instance; })
        .Field("m_loadState", &ResourceIOTool::m_loadState)
        .StaticMethod("GetInstance", &ResourceIOTool::GetInstance)
        .StaticMethod("ReadStringByFile", +[](S p) -> std::string {
            return ScriptMayUse("ReadStringByFile", p) ? ResourceIOTool::ReadStringByFile(p) : std::string();
        })
        .StaticMethod("ReadStringByBundle", +[](S p) -> std::string {
            return ScriptMayUse("ReadStringByBundle", p) ? ResourceIOTool::ReadStringByBundle(p) : std::string();
        })
        .StaticMethod("ReadStringByResource", &ResourceIOTool::ReadStringByResource)
        .StaticMethod("ReadTextureByFile", +[](S p, int w, int h) -> std::shared_ptr<engine::Texture2D> {
            return ScriptMayUse("ReadTextureByFile", p) ? ResourceIOTool::ReadTextureByFile(p, w, h) : nullptr;
        })
        .StaticMethod("ResourceLoadAsync", &ResourceIOTool::ResourceLoadAsync)
        .StaticMethod("AssetsBundleLoadAsync", +[](S p, const services::AssetBundleLoadCallBack& cb) {
            if (ScriptMayUse("AssetsBundleLoadAsync", p)) ResourceIOTool::AssetsBundleLoadAsync(p, cb);
        })
        .StaticMethod("WebLoadAsync", &ResourceIOTool::WebLoadAsync)
        .StaticMethod("WriteStringByFile", +[](S p, S content) {
            if (ScriptMayUse("WriteStringByFile", p)) ResourceIOTool::WriteStringByFile(p, content);
        })
        .StaticMethod("CreateFile", +[](S p, const std::vector<std::uint8_t>& bytes) {
            if (ScriptMayUse("CreateFile", p)) ResourceIOTool::CreateFile(p, std::string(bytes.begin(), bytes.end()));
        })
        .StaticMethod("WriteTexture2DByFile", +[](S p, engine::Texture2D* texture) {
            if (ScriptMayUse("WriteTexture2DByFile", p)) ResourceIOTool::WriteTexture2DByFile(p, texture);
        })
        .StaticMethod("DeleteFile", +[](S p) {
            if (ScriptMayUse("DeleteFile", p)) ResourceIOTool::DeleteFile(p);
        })
        .Method("RoutineLoadMethod", &ResourceIOTool::RoutineLoadMethod)
        .Method("RoutineLoadAssetsBundleMethod", [](ResourceIOTool* t, S p, const services::AssetBundleLoadCallBack& cb) {
            if (ScriptMayUse("RoutineLoadAssetsBundleMethod", p)) t->RoutineLoadAssetsBundleMethod(p, cb);
        })
        .Method("RoutineLoadWebMethod", &ResourceIOTool::RoutineLoadWebMethod);
}

const std::shared_ptr<LoadState>& LoadState::CompleteState() {
    // Built once, on the first call, and then shared: a change to this object is seen by everyone
    // who holds it.
    static const std::shared_ptr<LoadState> complete = [] {
        auto s = std::make_shared<LoadState>();
        s->isDone = true;
        s->progress = 1;
        return s;
    }();
    return complete;
}

// Creates the component when there is none or when the engine has destroyed the last one, so the
// returned pointer should be fetched anew rather than stored. DontDestroyOnLoad keeps the object,
// and the coroutines running on it, across scene changes.
ResourceIOTool* ResourceIOTool::GetInstance() {
    if (!instance || instance->IsDestroyed()) {
        engine::GameObject* go = engine::GameObject::Create("ResourceIO");
        engine::DontDestroyOnLoad(go);
        instance = engine::Ref<ResourceIOTool>(go->AddComponent<ResourceIOTool>());
    }
    return instance.get();
}

// The NUL test comes first because system calls take the path as a C string and would stop at that
// byte. Missing and unreadable files both give an empty string, which looks the same as an empty
// file; only the log tells them apart.
std::string ResourceIOTool::ReadStringByFile(const std::string& path) {
    std::error_code ec;
    if (PathUtils::HasNul(path) || !fs::exists(path, ec)) {
        engine::Debug::Log("path dont exists ! : " + path);
        return {};
    }
    std::optional<std::string> text = services::files::ReadWholeFile(path);
    if (!text) {
        engine::Debug::Log("Load text fail ! message:" + path + " cannot be read as a file");
        return {};
    }
    return std::string(services::files::StripUtf8Bom(*text));
}

std::string ResourceIOTool::ReadStringByBundle(const std::string& path) {
    std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromFile(path);
    if (!bundle) return {};
    std::string text;
    std::vector<std::string> names = bundle->GetAllAssetNames();
    // Only the first listed asset is read. A bundle without assets, or whose first one does not
    // load as text, gives an empty string.
    if (!names.empty())
        if (auto asset = bundle->LoadAsset<engine::TextAsset>(names.front())) text = asset->text();
    // Comes after the text has been copied into `text`, because the assets are unloaded along with
    // the bundle.
    bundle->Unload(true);
    return text;
}

// The path goes through RemoveExpandName first, whereas RoutineLoadByResourcesAsync gives its path
// to the engine unchanged.
std::string ResourceIOTool::ReadStringByResource(const std::string& path) {
    auto asset = engine::Resources::Load<engine::TextAsset>(FileTool::RemoveExpandName(path));
    return asset ? asset->text() : std::string();
}

std::shared_ptr<engine::Texture2D> ResourceIOTool::ReadTextureByFile(const std::string& path, int width, int height) {
    std::optional<std::string> bytes = PathUtils::HasNul(path) ? std::nullopt : services::files::ReadWholeFile(path);
    if (!bytes) {
        engine::Debug::LogError("ReadTextureByFile: " + path + " cannot be read");
        return nullptr;
    }
    auto texture = engine::New<engine::Texture2D>(FileTool::RemoveExpandName(FileTool::GetFileNameByPath(path)), width, height);
    std::string error;
    // Data that cannot be decoded is logged, but the texture is still returned. Null therefore
    // means an unreadable file, not a bad image.
    if (!texture->LoadImage(*bytes, &error)) engine::Debug::LogError("ReadTextureByFile: " + path + ": " + error);
    engine::KeepUntilDestroyed(texture);
    return texture;
}

void ResourceIOTool::ResourceLoadAsync(const std::string& path, const engine::TypeInfo* resType, const services::LoadCallBack& callback) {
    GetInstance()->RoutineLoadMethod(path, resType, callback);
}

void ResourceIOTool::AssetsBundleLoadAsync(const std::string& path, const services::AssetBundleLoadCallBack& callback) {
    GetInstance()->RoutineLoadAssetsBundleMethod(path, callback);
}

void ResourceIOTool::WebLoadAsync(const std::string& url, const services::WebLoadCallBack& callback) {
    GetInstance()->RoutineLoadWebMethod(url, callback);
}

void ResourceIOTool::RoutineLoadMethod(const std::string& path, const engine::TypeInfo* resType, const services::LoadCallBack& callback) {
    StartCoroutine(RoutineLoadByResourcesAsync(path, resType, callback));
}

void ResourceIOTool::RoutineLoadAssetsBundleMethod(const std::string& path, const services::AssetBundleLoadCallBack& callback) {
    StartCoroutine(RoutineLoadByAssetsBundleAsync(path, callback));
}

void ResourceIOTool::RoutineLoadWebMethod(const std::string& url, const services::WebLoadCallBack& callback) {
    StartCoroutine(RoutineLoadByWebAsync(url, callback));
}

// The path and callback are taken by value because the coroutine outlives the call that started
// it; references would dangle after the first wait. The callback runs once per frame with a null
// asset while loading and then once with the result.
engine::Routine ResourceIOTool::RoutineLoadByResourcesAsync(std::string path, const engine::TypeInfo* resType,
                                                            services::LoadCallBack callback) {
    std::shared_ptr<LoadState> state = m_loadState;
    bool failed = false;
    try {
        std::shared_ptr<engine::ResourceRequest> request = engine::Resources::LoadAsync(path, resType);
        while (true) {
            state->UpdateProgress(*request);
            if (request->isDone()) {
                if (callback) callback(state, request->asset);
                break;
            }
            if (callback) callback(state, nullptr);
            co_await engine::NextFrame{};
        }
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
        failed = true;
    }
    // Reached when the load or the callback threw. The state is forced to finished and the
    // callback gets a null asset, so a caller waiting for the end is not left waiting. This call
    // is outside the try block, so an exception from it leaves the coroutine.
    if (failed) {
        state->isDone = true;
        state->progress = 1;
        if (callback) callback(state, nullptr);
    }
}

engine::Routine ResourceIOTool::RoutineLoadByAssetsBundleAsync(std::string path, services::AssetBundleLoadCallBack callback) {
    std::shared_ptr<engine::AssetBundleCreateRequest> request = engine::AssetBundle::LoadFromFileAsync(path);
    auto state = std::make_shared<LoadState>();
    while (true) {
        if (request->isDone()) {
            std::shared_ptr<engine::AssetBundle> bundle = request->assetBundle();
            // Named before the callback runs, so the callback already sees the path as the name. A
            // null bundle alone does not mean failure, since the waiting frames pass null too.
            if (bundle) bundle->set_name(path);
            state->UpdateProgress(*request);
            if (callback) callback(state, bundle);
            co_return;
        }
        state->UpdateProgress(*request);
        if (callback) callback(state, nullptr);
        co_await engine::NextFrame{};
    }
}

// The callback gets the request itself on each step, finished or not, and has to look at the state
// or the request before using the result. Completion is tested after the call, so even a request
// that is done at once is reported.
engine::Routine ResourceIOTool::RoutineLoadByWebAsync(std::string url, services::WebLoadCallBack callback) {
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::Get(url);
    auto state = std::make_shared<LoadState>();
    while (true) {
        state->UpdateProgress(*request);
        if (callback) callback(state, request);
        if (request->isDone()) co_return;
        co_await engine::NextFrame{};
    }
}

void ResourceIOTool::WriteStringByFile(const std::string& path, const std::string& content) { CreateFile(path, content); }

// Exceptions, including the one for a NUL byte, end here as a log entry. The method returns
// nothing, so a caller cannot see that the write failed.
void ResourceIOTool::CreateFile(const std::string& path, const std::string& byt) {
    try {
        if (PathUtils::HasNul(path)) throw std::invalid_argument("the path holds a NUL byte");
        FileTool::CreatFilePath(path);
        services::files::ReplaceFileContent(path, byt);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("File Create Fail! \n") + e.what());
    }
}

void ResourceIOTool::WriteTexture2DByFile(const std::string& path, const engine::Texture2D* texture) {
    if (engine::IsNull(texture)) {
        engine::Debug::LogError("File Create Fail! \nno texture to encode");
        return;
    }
    std::string error;
    std::string png = texture->EncodeToPNG(&error);
    // An empty result is how a failed encoding shows; stopping here keeps an existing file from
    // being replaced by an empty one.
    if (png.empty()) {
        engine::Debug::LogError("File Create Fail! \n" + error);
        return;
    }
    CreateFile(path, png);
}

// Only regular files are removed; a folder takes the same branch as a missing path and stays. The
// error_code overloads report through `ec` instead of throwing, and a file that vanishes between
// test and removal is no error.
void ResourceIOTool::DeleteFile(const std::string& path) {
    std::error_code ec;
    if (!PathUtils::HasNul(path) && fs::is_regular_file(path, ec)) {
        fs::remove(path, ec);
        if (ec) engine::Debug::LogError("File:[" + path + "] " + ec.message());
    } else {
        engine::Debug::Log("File:[" + path + "] dont exists");
    }
}
