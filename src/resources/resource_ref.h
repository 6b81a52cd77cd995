// Counted handles on bundle units, and the keeper component that owns the handle of an object made
// from a template.
#pragma once

#include <memory>
#include <string>

#include "services/callback.h"
#include "engine/component.h"
#include "engine/type_info.h"

namespace EngineBridge::Resource {

class ResourceUnit;

// A live, unreleased handle adds one to its unit's count. Its asset reads as none once the unit has
// been unloaded.
class ResourceRef : public std::enable_shared_from_this<ResourceRef> {
public:
    ResourceRef(std::shared_ptr<ResourceUnit> unit, std::shared_ptr<engine::Object> asset);
    // Gives the count back unless it was released.
    ~ResourceRef();
    ResourceRef(const ResourceRef&) = delete;
    ResourceRef& operator=(const ResourceRef&) = delete;

    std::shared_ptr<ResourceUnit> resUnit;
    bool isRelease = false;
    engine::Ref<engine::Object> asset;

    engine::Object* Asset() const { return asset.get(); }
    // The asset as the very object its unit loaded, typed; none when it is none, destroyed or not a T.
    // The unit's count, not this pointer, still decides when the asset is unloaded.
    template <class T>
    std::shared_ptr<T> SharedAsset() const {
        std::shared_ptr<engine::Object> live = asset.weak().lock();
        if (!live || live->IsDestroyed()) return nullptr;
        return std::dynamic_pointer_cast<T>(live);
    }
    // Gives one count back on every call.
    void release();
    // Gives the count back once.
    void ReleaseImmediate();
    std::string Debug() const;
    int GetHashCode() const { return hashCode_; }

private:
    int hashCode_;
};

class ResourceRefKeeper : public engine::Component {
public:
    std::shared_ptr<ResourceRef> ResRef;
    bool isDirty = false;
    int RefID = 0;
    std::string DebugLabel;
    bool ReleaseRefImmediate = true;

    void OnDestroy() override;
    // Appends the distinct units of the handle's debug text to DebugLabel.
    void Debug();
    void OnStart();
};

// How loads report to Lua: the asset name and the result (a keeper, a handle or a scene object).
using LoadCompleteCallBack = services::CallBack<std::string, engine::Variant>;

}  // namespace EngineBridge::Resource
