/*
 * Implements two components and registers them for scripts: one looks up sprites in an atlas taken
 * from its list, the other sets a renderer's material from its list. The atlas is resolved in
 * Awake and, while it is still missing, again on each sprite request, so `Data` may be filled
 * later.
 */
#include "services/ref_storage.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(RefStorage, "RefStorage") {
    type.Base<engine::Component>()
        .Field("Data", &RefStorage::Data)
        .Field("spriteAtlas", &RefStorage::spriteAtlas)
        .Method("GetSprite", &RefStorage::GetSprite);
}

ENGINE_REGISTER_TYPE(ObjectLinker, "ObjectLinker") {
    type.Base<engine::Component>().Field("ResourceList", &ObjectLinker::ResourceList).Method("SetMaterials", &ObjectLinker::SetMaterials);
}

void RefStorage::Awake() { TakeAtlas(); }

void RefStorage::TakeAtlas() {
    spriteAtlas = Data.empty() ? nullptr : engine::RefCast<engine::SpriteAtlas>(Data.front());
}

std::shared_ptr<engine::Sprite> RefStorage::GetSprite(const std::string& spName) {
    if (!spriteAtlas) {
        if (Data.empty()) {
            engine::Debug::LogError("RefStorage.GetSprite: Data holds no element");
            return nullptr;
        }
        TakeAtlas();
    }
    engine::SpriteAtlas* atlas = spriteAtlas.get();
    return atlas ? atlas->GetSprite(spName) : nullptr;
}

void ObjectLinker::SetMaterials(int index) {
    auto* renderer = GetComponent<engine::SkinnedMeshRenderer>();
    if (!renderer) {
        engine::Debug::LogError("ObjectLinker.SetMaterials: '" + name() + "' has no skinned mesh renderer");
        return;
    }
    // With three elements, 0 to 2 pass; -1 or 3 is logged and the renderer keeps its material.
    if (index < 0 || index >= static_cast<int>(ResourceList.size())) {
        engine::Debug::LogError("ObjectLinker.SetMaterials: index " + std::to_string(index) + " is outside ResourceList");
        return;
    }
    // An empty element makes the cast null as well, and null is then set as the material.
    auto* material = dynamic_cast<engine::Material*>(ResourceList[index].get());
    renderer->set_material(material ? std::static_pointer_cast<engine::Material>(material->shared_from_this()) : nullptr);
}
