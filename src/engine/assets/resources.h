// Built-in resources: a folder of the app read by name and type, synchronously or asynchronously.
// Files: "<name>.txt" / "<name>.bytes" / "<name>.json" (text assets) and "<name>.asset.json" (data
// assets: {"type": registered type, "fields": {...}}) and "<name>.mat" (materials, in the bundles' JSON form).
#pragma once

#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/routine.h"

namespace engine {

class ResourceRequest : public AsyncOperation {
public:
    std::shared_ptr<Asset> asset;
};

class Resources {
public:
    // The folder set, else the one the application provides (its data folder + "/Resources").
    static std::string Folder();
    static void SetFolder(std::string folder);

    // Null when there is no such resource of that type (no log: callers decide).
    static std::shared_ptr<Asset> Load(const std::string& name, const TypeInfo* type);
    template <class T>
    static std::shared_ptr<T> Load(const std::string& name) {
        return std::dynamic_pointer_cast<T>(Load(name, TypeOf<T>()));
    }
    static std::shared_ptr<ResourceRequest> LoadAsync(const std::string& name, const TypeInfo* type);
};

}  // namespace engine
