/*
 * Registers the manifest component with the engine's type registry, so its five lists can be
 * reached by field name or fetched together in one call.
 */
#include "resources/asset_data_storage.h"

#include "engine/type_registry.h"

namespace EngineBridge::Resource {

ENGINE_REGISTER_TYPE(AssetDataStorage, "EngineBridge.Resource.AssetDataStorage") {
    type.Base<engine::Component>()
        .Field("Path", &AssetDataStorage::Path)
        .Field("RefCount", &AssetDataStorage::RefCount)
        .Field("Guid", &AssetDataStorage::Guid)
        .Field("Dep", &AssetDataStorage::Dep)
        .Field("Size", &AssetDataStorage::Size)
        .Method("SendAssetInfos", [](AssetDataStorage* s) {
            // Copies each list, so the caller gets values and no pointers into the component.
            std::vector<std::vector<std::string>> lists;
            for (auto* l : s->SendAssetInfos()) lists.push_back(*l);
            return lists;
        });
}

std::vector<std::vector<std::string>*> AssetDataStorage::SendAssetInfos() { return {&Path, &RefCount, &Guid, &Dep, &Size}; }

}  // namespace EngineBridge::Resource
