/*
 * Walks a transform subtree and passes a grey state to the members it finds. The walk holds nodes
 * and members by references that turn null on destruction, because a SetGray call may destroy
 * objects still waiting their turn. The colour map is separate from the walk: ClearDictionary
 * prunes it, and scripts read it as a snapshot.
 */
#include "widgets/gray_manager.h"

#include <vector>

#include "services/transform_extends.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(IGrayMember, "IGrayMember") {
    type.NoConstructor().Property("IsGray", &IGrayMember::IsGray).Method("SetGray", &IGrayMember::SetGray);
}

ENGINE_REGISTER_TYPE(GrayManager, "GrayManager") {
    type.NoConstructor()
        .StaticMethod("SetGaryWithAllChildren", &GrayManager::SetGaryWithAllChildren)
        .StaticMethod("setChildGrayLoop", &GrayManager::setChildGrayLoop)
        .StaticMethod("ClearDictionary", &GrayManager::ClearDictionary)
        .StaticProperty("oldColorsForGray", [] {
            // Builds a new map keyed by object pointer on each read, leaving out destroyed
            // objects; changes to it do not reach the stored colours.
            std::map<engine::Object*, engine::Color> live;
            for (const auto& [id, entry] : GrayManager::oldColorsForGray())
                if (entry.first) live.emplace(entry.first.get(), entry.second);
            return live;
        });
}

GrayManager::ColorMap& GrayManager::oldColorsForGray() {
    // Allocated once and never freed, so the map stays usable while other statics are being
    // destroyed at exit.
    static ColorMap* colors = new ColorMap;
    return *colors;
}

void GrayManager::SetGaryWithAllChildren(engine::Transform* trans, bool bGray) { setChildGrayLoop(trans, bGray); }

void GrayManager::setChildGrayLoop(engine::Transform* t, bool isGray) {
    if (!t || engine::IsNull(t->gameObject())) {
        engine::Debug::LogError("GrayManager.setChildGrayLoop: no object given");
        return;
    }
    std::vector<engine::Ref<engine::Transform>> stack{engine::Ref<engine::Transform>(t)};
    while (!stack.empty()) {
        engine::Transform* n = stack.back().get();
        stack.pop_back();
        if (!n || engine::IsNull(n->gameObject())) continue;
        // Pushed last to first, so the first child is popped first. This happens before the
        // members run, so children they add to this node are not visited.
        for (int i = n->childCount() - 1; i >= 0; --i) stack.emplace_back(n->GetChild(i));
        if (auto members = TransformExtends::GetInterfaces<IGrayMember>(n)) {
            // A member may destroy another while greying: hold each by its component.
            std::vector<engine::Ref<engine::Component>> alive;
            for (IGrayMember* m : *members) alive.emplace_back(dynamic_cast<engine::Component*>(m));
            for (size_t i = 0; i < members->size(); ++i)
                if (alive[i] && !dynamic_cast<widgets::IGrayButton*>((*members)[i])) (*members)[i]->SetGray(isGray);
        }
    }
}

void GrayManager::ClearDictionary() {
    std::erase_if(oldColorsForGray(), [](const auto& e) { return !e.second.first; });
}
