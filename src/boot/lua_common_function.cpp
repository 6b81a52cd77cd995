/*
 * Gives Lua scripts a static set of host services, mostly thin forwards to the engine, the file
 * helpers and the resource jobs. The text-file calls and LoadPatch share one pattern: settle the
 * path, pass it through Allowed, then act. Failures in reading, saving and deleting are logged and
 * swallowed so that they don't unwind into the calling script, while LoadPatch lets a failed patch
 * throw. The state kept between calls is the list of captured textures, which owns what
 * CaptureCamera hands out as raw pointers.
 */
#include "boot/lua_common_function.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include "services/path_utils.h"
#include "services/quil_io.h"
#include "data/filter_sensitive_words.h"
#include "engine/platform/application.h"
#include "engine/asset_types.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/screen_renderer.h"
#include "resources/resource_common.h"
#include "script/hot_patch.h"

namespace fs = std::filesystem;

namespace {

// Takes a copy and swaps each "$", so "save$user$a.txt" becomes "save/user/a.txt". Callers convert
// before calling Allowed, so the path that is checked is the same one that is opened.
std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '$', '/');
    return path;
}

// False (with a console error) for a path outside the two folders Lua may touch.
bool Allowed(const char* member, const std::string& path) {
    // The member name is used only for the log line, which lets a refused call be traced to the
    // Lua function that made it.
    if (LuaCommonFunction::IsAllowedPath(path)) return true;
    engine::Debug::LogError(std::string("LuaCommonFunction.") + member + ": " + path +
                            " is outside the persistent and streaming folders; refused");
    return false;
}

// Textures handed to Lua stay alive until they are destroyed.
std::vector<std::shared_ptr<engine::Texture2D>>& CapturedTextures() {
    // Created on first use and kept for the life of the process. Lua gets raw pointers, so this
    // list is what keeps the textures from being freed on return.
    static std::vector<std::shared_ptr<engine::Texture2D>> textures;
    return textures;
}

}  // namespace

bool LuaCommonFunction::IsAllowedPath(const std::string& path) {
    return PathUtils::IsWithinSpecialPath(path, {SpecialPathType::Persistent, SpecialPathType::StreamingAssets});
}

std::string LuaCommonFunction::systemCopyBuffer() { return engine::Application::clipboard(); }

void LuaCommonFunction::set_systemCopyBuffer(const std::string& text) { engine::Application::set_clipboard(text); }

bool LuaCommonFunction::isDebugBuild() { return engine::Application::isDebugBuild(); }

std::string LuaCommonFunction::CheckBannedWord(const std::string& txt) {
    return FilterSensitiveWords::IsContainSensitiveWords(txt);
}

bool LuaCommonFunction::Exists(const std::string& path) {
    std::string p = Slashed(path);
    if (!Allowed("Exists", p)) return false;
    // With an error code the query reports a failed lookup as false instead of throwing. A folder
    // also gives false, since only regular files count.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::optional<std::string> LuaCommonFunction::ReadStringFormFile(const std::string& path) {
    std::string p = Slashed(path);
    engine::Debug::Log("ReadStringFormFile :" + p);
    if (!Allowed("ReadStringFormFile", p)) return std::nullopt;
    // A read that throws ends up as the same empty result as a refused path; the log line is what
    // tells the two apart.
    try {
        return QuilIO::ReadStringFormFile(p);
    } catch (const std::exception& e) {
        engine::Debug::LogError("LuaCommonFunction.ReadStringFormFile: " + p + ": " + e.what());
        return std::nullopt;
    }
}

void LuaCommonFunction::SaveStringToFile(const std::string& path, const std::string& fileStr) {
    std::string p = Slashed(path);
    engine::Debug::Log("SaveStringToFile :" + p);
    if (!Allowed("SaveStringToFile", p)) return;
    try {
        QuilIO::SaveStringToFile(p, fileStr);
    } catch (const std::exception& e) {
        engine::Debug::LogError("LuaCommonFunction.SaveStringToFile: " + p + ": " + e.what());
    }
}

void LuaCommonFunction::DeletFile(const std::string& path) {
    if (!Allowed("DeletFile", path)) return;
    try {
        QuilIO::DelFile(path);
    } catch (const std::exception& e) {
        engine::Debug::LogError("LuaCommonFunction.DeletFile: " + path + ": " + e.what());
    }
}

engine::Texture2D* LuaCommonFunction::CaptureCamera() {
    auto& textures = CapturedTextures();
    // Drops textures destroyed since the last capture, which would otherwise pile up here. A
    // pointer to a destroyed texture must therefore not be used after the next capture.
    textures.erase(std::remove_if(textures.begin(), textures.end(), [](const auto& t) { return t->IsDestroyed(); }),
                   textures.end());
    auto texture = std::make_shared<engine::Texture2D>("CaptureCamera", engine::Screen::width(), engine::Screen::height());
    // What the main camera draws; without one, the whole screen.
    engine::Camera* camera = engine::Camera::main();
    // Rendered at the texture's own size, so the pixels can be moved in without scaling.
    engine::RasterImage picture =
        camera ? engine::ScreenRenderer::RenderCamera(camera, texture->width(), texture->height())
               : engine::ScreenRenderer::Render(texture->width(), texture->height());
    // The pixel block has to match the texture's dimensions. On a mismatch the pixels are not set,
    // yet the texture is still kept and returned, so the caller gets a non-null pointer either
    // way.
    if (picture.width == texture->width() && picture.height == texture->height())
        texture->SetPixels32(std::move(picture.rgba));
    textures.push_back(texture);
    return texture.get();
}

std::shared_ptr<ZipRequest> LuaCommonFunction::UnzipFileAsync(const std::string& filePathName,
                                                              const std::string& outputPath,
                                                              const std::string& password) {
    return ZipUtility::UnzipFileAsync(filePathName, outputPath, password);
}

std::shared_ptr<HttpDownLoad> LuaCommonFunction::SuperDownLoad(const std::string& url, const std::string& path,
                                                               const std::string& crc,
                                                               std::function<void(bool)> callback) {
    return HttpDownLoad::Load(url, path, crc, std::move(callback));
}

// LoadPatch runs this result through the same folder check as a path from Lua, so both branches
// have to stay inside the permitted folders.
std::string LuaCommonFunction::PatchPath() {
    if (engine::Application::isEditor())
        return engine::Application::streamingAssetsPath() + "/StreamingResources/Patch/GameScripts.patch.bytes";
    return EngineBridge::Resource::ResourceCommon::GetURLPath("Patch/GameScripts.patch", "", ".bytes");
}

void LuaCommonFunction::LoadPatch() {
    std::string path = PatchPath();
    if (!Allowed("LoadPatch", path)) return;
    std::error_code ec;
    // Having no patch is a normal start: it gives a warning and returns without throwing. A file
    // that exists but cannot be opened is treated as an error further down.
    if (!fs::is_regular_file(path, ec)) {
        engine::Debug::LogWarning("没有patch:" + path);
        return;
    }
    engine::Debug::LogWarning("fix热更路径: " + path);
    {
        std::ifstream stream(path, std::ios::binary);
        if (!stream) throw script::PatchError("cannot open the patch " + path);
        // Holds whatever Load throws until the stream is closed. Rethrowing the stored pointer
        // keeps the exception's original type for the caller.
        std::exception_ptr error;
        try {
            script::HotPatch::Load(stream);
        } catch (...) {
            error = std::current_exception();
        }
        stream.close();
        if (error) std::rethrow_exception(error);
    }
    // Reached only when Load returned normally, so this line in the log means that the patch was
    // taken.
    engine::Debug::LogWarning("加载fix热更新完成");
}

// The names given here are the ones scripts use, so renaming one breaks the Lua callers even
// though the host still builds. PatchPath and IsAllowedPath are not registered and stay host-side
// helpers.
ENGINE_REGISTER_TYPE(LuaCommonFunction, "LuaCommonFunction") {
    type.NoConstructor()
        .StaticProperty("systemCopyBuffer", [] { return LuaCommonFunction::systemCopyBuffer(); },
                        [](const std::string& text) { LuaCommonFunction::set_systemCopyBuffer(text); })
        .StaticProperty("isDebugBuild", [] { return LuaCommonFunction::isDebugBuild(); })
        .StaticMethod("CheckBannedWord", &LuaCommonFunction::CheckBannedWord)
        .StaticMethod("Exists", &LuaCommonFunction::Exists)
        .StaticMethod("ReadStringFormFile", &LuaCommonFunction::ReadStringFormFile)
        .StaticMethod("SaveStringToFile", &LuaCommonFunction::SaveStringToFile)
        .StaticMethod("DeletFile", &LuaCommonFunction::DeletFile)
        .StaticMethod("CaptureCamera", &LuaCommonFunction::CaptureCamera)
        .StaticMethod("UnzipFileAsync", &LuaCommonFunction::UnzipFileAsync)
        .StaticMethod("SuperDownLoad", &LuaCommonFunction::SuperDownLoad)
        .StaticMethod("LoadPatch", &LuaCommonFunction::LoadPatch);
}
