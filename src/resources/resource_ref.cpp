/*
 * Ties the life of a loaded asset's users to the count on its bundle unit: constructing a handle
 * raises the count, and giving it back, by hand or in the destructor, lowers it. A keeper
 * component holds the handle of an instance and gives it back when the component is destroyed. The
 * keeper can also collect the unit's debug text, which it does at start when the manager is in
 * debug mode.
 */
#include "resources/resource_ref.h"

#include <atomic>
#include <set>
#include <sstream>

#include "engine/game_object.h"
#include "engine/type_registry.h"
#include "resources/resource_unit.h"
#include "resources/resources_manager.h"

namespace EngineBridge::Resource {

ENGINE_REGISTER_TYPE(ResourceRef, "EngineBridge.Resource.ResourceRef") {
    type.Constructor([](std::shared_ptr<ResourceUnit> unit, std::shared_ptr<engine::Object> asset) {
            return std::make_shared<ResourceRef>(std::move(unit), asset);
        })
        .Field("isRelease", &ResourceRef::isRelease)
        .Property("resUnit", [](ResourceRef* r) { return r->resUnit; })
        .Property("Asset", &ResourceRef::Asset)
        .Property("asset", &ResourceRef::Asset)
        .Method("release", &ResourceRef::release)
        .Method("ReleaseImmediate", &ResourceRef::ReleaseImmediate)
        .Method("Debug", &ResourceRef::Debug)
        .Method("GetHashCode", &ResourceRef::GetHashCode);
}

ENGINE_REGISTER_TYPE(ResourceRefKeeper, "EngineBridge.Resource.ResourceRefKeeper") {
    type.Base<engine::Component>()
        .Field("isDirty", &ResourceRefKeeper::isDirty)
        .Field("RefID", &ResourceRefKeeper::RefID)
        .Field("DebugLabel", &ResourceRefKeeper::DebugLabel)
        .Field("ReleaseRefImmediate", &ResourceRefKeeper::ReleaseRefImmediate)
        .Field("ResRef", &ResourceRefKeeper::ResRef)
        .Method("Debug", &ResourceRefKeeper::Debug)
        .Method("OnStart", &ResourceRefKeeper::OnStart);
}

namespace {
std::atomic<int> g_nextRefHash{1};
}

// A null unit is accepted and simply counts nothing. The hash is a running number starting at 1,
// so two handles on the same unit and asset still differ.
ResourceRef::ResourceRef(std::shared_ptr<ResourceUnit> unit, std::shared_ptr<engine::Object> assetObject)
    : resUnit(std::move(unit)), asset(assetObject), hashCode_(g_nextRefHash++) {
    if (resUnit) resUnit->addReferenceCount();
}

ResourceRef::~ResourceRef() { ReleaseImmediate(); }

void ResourceRef::release() {
    // Set before the count drops, because lowering it can run a whole release walk, and a
    // ReleaseImmediate on this handle must already find it given back.
    isRelease = true;
    if (resUnit) resUnit->reduceReferenceCount();
}

void ResourceRef::ReleaseImmediate() {
    if (!isRelease) release();
}

std::string ResourceRef::Debug() const { return resUnit ? resUnit->Debug() : std::string(); }

void ResourceRefKeeper::OnDestroy() {
    // With ReleaseRefImmediate off, the count comes back when the last owner of the handle lets go
    // and its destructor runs.
    if (ResRef && ReleaseRefImmediate) ResRef->ReleaseImmediate();
}

void ResourceRefKeeper::Debug() {
    if (!ResRef) return;
    std::string text = ResRef->Debug();
    std::set<std::string> seen;
    size_t start = 0;
    while (true) {
        size_t bar = text.find('|', start);
        std::string piece = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // The first field is the unit's hash, so a unit reached along two dependency paths is
        // written once. For "1,a,x|2,b,x|1,a,x|" the labels are "1,a,x" and "2,b,x"; the empty
        // piece after the last bar adds a bare line break.
        std::string first = piece.substr(0, piece.find(','));
        if (seen.insert(first).second) DebugLabel += piece + "\n";
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
}

void ResourceRefKeeper::OnStart() {
    auto mgr = ResourcesManager::Instance();
    if (mgr && mgr->DebugMode) Debug();
}

}  // namespace EngineBridge::Resource
