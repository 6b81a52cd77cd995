// Creates a Lua VM, reads every module source into its maps, registers the module loaders, runs the
// entry chunks and calls the Lua entry points.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/env.h"

namespace engine {
class AssetBundle;
}

class LuaLoader {
public:
    LuaLoader() = default;
    LuaLoader(const LuaLoader&) = delete;
    LuaLoader& operator=(const LuaLoader&) = delete;

    static inline const std::array<std::string, 6> LUAFILES = {
        "LuaCode/LuaConfig", "LuaCode/LuaCSVConfig", "LuaCode/LuaEditor",
        "LuaCode/LuaFramework", "LuaCode/LuaGame", "LuaCode/LuaLocalContentConfig"};

    // The VM most recently created by any loader; never cleared (it may be a disposed VM: check IsAlive).
    static inline std::shared_ptr<script::Env> activeLuaEnv;

    std::shared_ptr<script::Env> env;
    std::map<std::string, std::string> luaBytesCache;
    std::map<std::string, std::string> eLuaBytesCache;
    std::vector<std::vector<std::uint8_t>> ProtoDataCache;

    LuaLoader& LoadLua();
    void LoadLuaScripts(const std::vector<std::string>& paths, bool encryptLua);
    // The bundle of a module folder or of "ProtoBuf": the update folder's file when present, else the
    // packaged one; null when neither opens.
    std::shared_ptr<engine::AssetBundle> _load(const std::string& path);
    std::optional<std::string> CustomLoader(std::string& filepath);
    std::optional<std::string> eCustomLoader(std::string& filepath);
    LuaLoader& LuaReadString(const std::string& scriptName);
    void LoadProtoData();
    std::optional<script::LuaTable> GetLuaSingleton(const std::string& fileName);
    LuaLoader& CallGlobalFunc(const std::string& lua);
    void Clear();
    static void DeleteDelegate();
    // Frees the VMs that were cleared or replaced while running Lua (frame steps call it).
    static void ReleaseRetired();

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    void ReadFolderSources(const std::string& folder, std::map<std::string, std::string>& target);
};
