// One manifest row: a bundle's asset path, file name (Guid), dependencies and build figures, with the
// key and load path derived from them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace EngineBridge::Resource {

class AssetInfo {
public:
    AssetInfo() = default;
    AssetInfo(std::string path, std::string guid) : Path(std::move(path)), Guid(std::move(guid)) {}

    std::string Path;  // relative to the game content root, with its extension
    int Size = 10;
    std::string Guid;  // the bundle's file name, without folder and ".bytes"
    // Keys of the bundles this one needs; null when it needs none.
    std::shared_ptr<std::vector<std::string>> AllDependencies;
    std::string md5;
    int CrossRefCount = 0;
    bool IsFolder = false;
    mutable std::string _directories = "-1";

    std::optional<std::string> Suffix() const;
    // The bundle's key: Path less its suffix.
    std::string PathWithOutSuffix() const;
    // The lower-case folder of Path with a trailing "/" ("" without a folder); cached.
    const std::string& Directories() const;
    // Directories + Guid: the bundle file below the bundle folders, without ".bytes".
    std::string LoadPath() const;
    std::string Name() const;
    std::string NameWithOutSuffix() const;
    bool isTemplate() const;
    bool isMaterial() const;
    bool isShader() const;
    std::string longPath() const;
    // Authoring-side output places of the bundle (under the project's streaming folder).
    std::string SaveDirectories() const;
    std::string SavePath() const;
    std::string URLSavePath() const;
};

}  // namespace EngineBridge::Resource
