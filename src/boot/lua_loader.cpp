/*
 * Owns the Lua VM and the script sources it runs. LoadLua creates the VM, fills one of two caches
 * from bundles or loose files and installs the loaders that answer require from them;
 * LoadProtoData then gathers the protocol data and starts GameMain. Clear disposes the VM and
 * empties the caches. A VM dropped while its own code is running is parked in a retired list,
 * which ReleaseRetired empties later. The static activeLuaEnv shares the newest VM with the rest
 * of the host.
 */
#include "boot/lua_loader.h"

#include <algorithm>
#include <filesystem>

#include "services/game_setting.h"
#include "services/path_utils.h"
#include "services/quil_io.h"
#include "engine/platform/application.h"
#include "engine/asset.h"
#include "engine/assets/asset_bundle.h"
#include "engine/log.h"
#include "engine/tween/dotween.h"
#include "boot/lua_hooks.h"
#include "resources/hash.h"
#include "resources/resource_common.h"
#include "resources/resources_manager.h"
#include "script/lua_exception.h"
#include "engine/type_registry.h"

// The lambdas adapt signatures for scripts: some drop the returned loader reference, and the two
// custom loaders take the name by value because the methods want a modifiable string.
ENGINE_REGISTER_TYPE(LuaLoader, "LuaLoader") {
    type.Constructor<>()
        // Read-only: dropping the VM from a script would free it under the running call.
        .Property("env", [](LuaLoader* l) { return l->env; })
        .Field("luaBytesCache", &LuaLoader::luaBytesCache)
        .Field("eLuaBytesCache", &LuaLoader::eLuaBytesCache)
        .Field("ProtoDataCache", &LuaLoader::ProtoDataCache)
        .StaticProperty("activeLuaEnv", [] { return LuaLoader::activeLuaEnv; })
        .StaticProperty("LUAFILES", [] { return std::vector<std::string>(LuaLoader::LUAFILES.begin(), LuaLoader::LUAFILES.end()); })
        .Method("LoadLua", +[](LuaLoader* l) { l->LoadLua(); })
        .Method("LoadLuaScripts", &LuaLoader::LoadLuaScripts)
        .Method("_load", &LuaLoader::_load)
        .Method("CustomLoader", +[](LuaLoader* l, std::string name) { return l->CustomLoader(name); })
        .Method("eCustomLoader", +[](LuaLoader* l, std::string name) { return l->eCustomLoader(name); })
        .Method("LuaReadString", +[](LuaLoader* l, const std::string& name) { l->LuaReadString(name); })
        .Method("LoadProtoData", &LuaLoader::LoadProtoData)
        .Method("GetLuaSingleton", &LuaLoader::GetLuaSingleton)
        .Method("CallGlobalFunc", +[](LuaLoader* l, const std::string& lua) { l->CallGlobalFunc(lua); })
        .Method("Clear", &LuaLoader::Clear)
        .StaticMethod("DeleteDelegate", &LuaLoader::DeleteDelegate);
}

// The hooks' teardown also ends every running tween, without completing it.
static const bool tweenKillerRegistered = boot::LuaHookRegistry::RegisterTweenKiller([] { engine::DOTween::KillAll(false); });

namespace fs = std::filesystem;
using EngineBridge::Resource::ResourceCommon;
using EngineBridge::Resource::ResourcesManager;

namespace {

// Every "*.txt" under `folder`, in a stable order.
std::vector<fs::path> TextFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    // The error-code forms keep a bad folder from throwing; an error during the walk ends it with
    // the files found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".txt") out.push_back(it->path());
    // Directory order is unspecified. Since ReadFolderSources keeps the first of two equal names,
    // sorting makes the winner the same on every run.
    std::sort(out.begin(), out.end());
    return out;
}

// A file that yields no bytes becomes empty text, so its name still enters the cache.
std::string ReadAll(const fs::path& p) { return QuilIO::ReadAllBytes(p.string()).value_or(std::string()); }

std::string GameContentFolder(const std::string& folder) {
    return engine::Application::dataPath() + "/GameContent/" + folder;
}

}  // namespace

namespace {

// VMs dropped while Lua code of theirs was still on the stack (a script clearing or reloading its
// own loader): kept until the next frame step, when no Lua call can be in progress.
std::vector<std::shared_ptr<script::Env>>& Retired() {
    static std::vector<std::shared_ptr<script::Env>> retired;
    return retired;
}

bool Running(const std::shared_ptr<script::Env>& env) {
    if (!env || !env->IsAlive()) return false;
    // A VM counts as running while it has a current coroutine or any call on its list. Freeing it
    // then would pull the state out from under frames that still have to return.
    const auto& core = script::detail::EnvCore::Of(env->state());
    return core.current != nullptr || !core.calls.empty();
}

void RetireIfRunning(const std::shared_ptr<script::Env>& env) {
    if (Running(env)) Retired().push_back(env);
}

}  // namespace

// Must be called with no Lua call in progress, since this may drop the last reference to a VM.
void LuaLoader::ReleaseRetired() { Retired().clear(); }

LuaLoader& LuaLoader::LoadLua() {
    // Both references are checked because activeLuaEnv may belong to another loader. If they name
    // the same running VM it is listed twice, which only adds a second reference that the same
    // clear drops.
    RetireIfRunning(env);
    RetireIfRunning(activeLuaEnv);
    env = std::make_shared<script::Env>();
    activeLuaEnv = env;
    // The standard file functions get the confinement of the host's path helpers.
    env->SetPathGuard([](const char* library, const char* function, const std::string& path) {
        return PathUtils::ScriptMayUse(library, function, path);
    });
    // Lua's print goes to the engine console, like every other line of the game.
    env->DoString(
        "print = function(...) local t = table.pack(...) for i = 1, t.n do t[i] = tostring(t[i]) end "
        "Host.Debug.Log(table.concat(t, '\\t')) end",
        "print");
    // The setting picks which cache is filled. The caches are not emptied here, so Clear has to
    // come first when a reload should see changed sources; otherwise each old entry wins as a
    // duplicate.
    bool encrypt = GameSetting::Instance()->encryptLua;
    LoadLuaScripts(std::vector<std::string>(LUAFILES.begin(), LUAFILES.end()), encrypt);
    // "pb" is built into every VM the binding creates.
    // The VM may outlive this loader (activeLuaEnv keeps it): a gone loader finds nothing.
    std::weak_ptr<bool> alive = alive_;
    // Both loaders are installed whichever cache was filled. An empty result sends require on to
    // the next one, so the plain name is tried before the hashed one.
    env->AddLoader([this, alive](std::string& name) -> std::optional<std::string> {
        if (alive.expired()) return std::nullopt;
        return CustomLoader(name);
    });
    env->AddLoader([this, alive](std::string& name) -> std::optional<std::string> {
        if (alive.expired()) return std::nullopt;
        return eCustomLoader(name);
    });
    return *this;
}

void LuaLoader::LoadLuaScripts(const std::vector<std::string>& paths, bool encryptLua) {
    auto& target = encryptLua ? eLuaBytesCache : luaBytesCache;
    for (const std::string& folder : paths) ReadFolderSources(folder, target);
    engine::Debug::Log("lua脚本加载完成,加载数量" + std::to_string(luaBytesCache.size()) + "|" +
                 std::to_string(eLuaBytesCache.size()));
}

void LuaLoader::ReadFolderSources(const std::string& folder, std::map<std::string, std::string>& target) {
    auto add = [&](const std::string& name, std::string bytes) {
        // The first source under a name is kept and later ones are logged and skipped, so the
        // order of the folders passed in decides which script wins.
        if (target.count(name)) {
            engine::Debug::LogError("重名的lua文件：" + name);
            return;
        }
        target.emplace(name, std::move(bytes));
    };
    if (ResourcesManager::UsedAssetBundle) {
        engine::Debug::Log("ab包：" + folder);
        auto bundle = _load(folder);
        // A bundle that cannot be opened stops the load with an exception, whereas a missing loose
        // folder simply adds nothing.
        if (!bundle) throw std::runtime_error("the Lua module bundle '" + folder + "' could not be opened");
        for (auto& asset : bundle->LoadAllAssets())
            if (auto* text = dynamic_cast<engine::TextAsset*>(asset.get())) add(text->name(), text->bytes());
        // Runs after the texts have been copied into the cache. False releases the bundle without
        // destroying the assets loaded from it.
        bundle->Unload(false);
        return;
    }
    // The key is the file name without its last extension and without its folder: "ui/Main.txt" is
    // stored as "Main", and "Main.lua.txt" as "Main.lua". Files in different subfolders can
    // therefore collide.
    for (const fs::path& file : TextFiles(GameContentFolder(folder))) add(file.stem().string(), ReadAll(file));
}

std::shared_ptr<engine::AssetBundle> LuaLoader::_load(const std::string& path) {
    return engine::AssetBundle::LoadFromFile(ResourceCommon::GetBundleFile(path, true));
}

std::optional<std::string> LuaLoader::CustomLoader(std::string& filepath) {
    auto it = luaBytesCache.find(filepath);
    if (it == luaBytesCache.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> LuaLoader::eCustomLoader(std::string& filepath) {
    // Sources enter this cache under their asset or file name, so those names must already equal
    // the hash of the module name for the lookup to succeed.
    auto it = eLuaBytesCache.find(hash::hashGen(filepath));
    if (it == eLuaBytesCache.end()) return std::nullopt;
    return it->second;
}

// Runs a module for its side effects. Errors are logged and the loader is returned all the same,
// so a chain of calls continues. As require remembers loaded modules, a repeated name does not run
// the script again.
LuaLoader& LuaLoader::LuaReadString(const std::string& scriptName) {
    if (!env || !env->IsAlive()) return *this;
    try {
        // The name goes in as an argument, never into the chunk's text.
        env->Eval<void>("require(...)", "chunk", scriptName);
    } catch (const script::LuaException& e) {
        engine::Debug::LogError(e.message() + "\n" + e.traceback());
    } catch (const std::exception& e) {
        engine::Debug::LogError(e.what());
    }
    return *this;
}

// Needs LoadLua first, because the entry point is called through env. Data is appended to
// ProtoDataCache, so a second call without Clear would pass the earlier entries again.
void LuaLoader::LoadProtoData() {
    if (ResourcesManager::UsedAssetBundle) {
        auto bundle = _load("ProtoBuf");
        if (!bundle) throw std::runtime_error("the bundle 'ProtoBuf' could not be opened");
        auto assets = bundle->LoadAllAssets();
        for (auto& asset : assets)
            if (auto* text = dynamic_cast<engine::TextAsset*>(asset.get()))
                ProtoDataCache.emplace_back(text->bytes().begin(), text->bytes().end());
        // Counts all assets in the bundle, including those that are not text and were not added.
        engine::Debug::Log("pb 数量:" + std::to_string(assets.size()));
        bundle->Unload(false);
    } else {
        auto files = TextFiles(GameContentFolder("ProtoBuf"));
        engine::Debug::Log("pb 数量:" + std::to_string(files.size()));
        for (auto& file : files) {
            std::string bytes = ReadAll(file);
            ProtoDataCache.emplace_back(bytes.begin(), bytes.end());
        }
    }
    // Not guarded: a failing entry point ends the start-up.
    env->Call("GameMain.Start", ProtoDataCache);
}

std::optional<script::LuaTable> LuaLoader::GetLuaSingleton(const std::string& fileName) {
    if (!env || !env->IsAlive()) return std::nullopt;
    // The module must return an object with a GetInstance method. Unlike LuaReadString, a Lua
    // error here is not caught and goes to the caller; a result that is not a table gives none.
    auto result = env->Eval<script::LuaValue>("return require(...):GetInstance()", "chunk", fileName);
    if (!result.IsTable()) return std::nullopt;
    return result.AsTable();
}

LuaLoader& LuaLoader::CallGlobalFunc(const std::string&) {
    // Does nothing without a live VM, so the call may also follow Clear.
    if (env && env->IsAlive()) env->Call("GameMain.Dispose");
    return *this;
}

void LuaLoader::Clear() {
    if (env) {
        // Has to be read before Dispose, because Running answers false for a VM that is no longer
        // alive. The disposed object then stays in the retired list until the Lua calls on the
        // stack have unwound.
        bool running = Running(env);
        env->Dispose();
        if (running) Retired().push_back(env);
    }
    // Drops only this loader's reference. activeLuaEnv is left as it is, so users of it have to
    // test IsAlive and not just for null.
    env.reset();
    luaBytesCache.clear();
    eLuaBytesCache.clear();
    ProtoDataCache.clear();
}

// Static, so the hooks can be cleared without a loader at hand; the VM and the caches are not
// touched.
void LuaLoader::DeleteDelegate() { boot::LuaHookRegistry::ClearAll(); }
