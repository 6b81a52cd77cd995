// The engine's atlas requests: atlases are loaded at once and kept for the manager's life.
#include "engine/asset_types.h"
#include "resources/resources_manager.h"

namespace EngineBridge::Resource {

void ResourcesManager::RequestAtlas(const std::string& atlasName, const services::CallBack<engine::SpriteAtlas*>& callBack) {
    const std::string key = spPathStr + atlasName;
    if (auto it = SpriteAtlasRefDict.find(key); it != SpriteAtlasRefDict.end()) {
        if (callBack) callBack(dynamic_cast<engine::SpriteAtlas*>(it->second ? it->second->Asset() : nullptr));
        return;
    }
    RefResult r = LoadImmediate(key, engine::TypeOf<engine::SpriteAtlas>());
    if (!r.ref || !r.ref->Asset()) {
        if (callBack) callBack(nullptr);
        return;
    }
    SpriteAtlasRefDict[key] = r.ref;
    if (callBack) callBack(dynamic_cast<engine::SpriteAtlas*>(r.ref->Asset()));
}

}  // namespace EngineBridge::Resource
