// Templates and scenes: the input is template (or scene) JSON. It is parsed, instantiated at the
// root and under a parent, copied, built as a scene, and everything is destroyed again. Components
// are limited to the ones below: the host's own run their start-up when they wake, which is not
// what this target is about. Errors are expected, crashes and leaks are not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"

namespace {

class FuzzNode : public engine::Component {
public:
    int count = 0;
    float speed = 0;
    std::string label;
    engine::Vector3 offset;
    std::vector<int> list;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Transform> other;
};

ENGINE_REGISTER_TYPE(FuzzNode, "Fuzz.Node") {
    type.Base<engine::Component>()
        .Field("count", &FuzzNode::count)
        .Field("speed", &FuzzNode::speed)
        .Field("label", &FuzzNode::label)
        .Field("offset", &FuzzNode::offset)
        .Field("list", &FuzzNode::list)
        .Field("target", &FuzzNode::target)
        .Field("other", &FuzzNode::other);
}

// True when every component named anywhere in the tree is one of this target's (walked without
// recursion: the input may nest deeply).
bool OnlyOurComponents(const engine::Json& root) {
    std::vector<const engine::Json*> todo{&root};
    while (!todo.empty()) {
        const engine::Json* j = todo.back();
        todo.pop_back();
        if (j->is_object()) {
            if (auto t = j->find("type"); t != j->end() && t->is_string() && *t != "Fuzz.Node" && *t != "Transform")
                return false;
            for (auto& [key, value] : j->items()) todo.push_back(&value);
        } else if (j->is_array()) {
            for (auto& value : *j) todo.push_back(&value);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Json parsed = engine::Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !OnlyOurComponents(parsed)) return 0;
    engine::Player player;
    if (auto tmpl = engine::ObjectTemplate::Parse("Fuzz", text, "fuzz.json")) {
        engine::GameObject* parent = engine::GameObject::Create("Parent");
        engine::GameObject* a = engine::TemplateInstantiator::Instantiate(*tmpl);
        engine::TemplateInstantiator::Instantiate(*tmpl, parent->transform());
        if (a) engine::TemplateInstantiator::Instantiate(a);
    }
    engine::TemplateInstantiator::BuildScene(parsed, "fuzz-scene.json");
    for (engine::GameObject* root : player.activeScene()->GetRootGameObjects()) engine::Object::DestroyImmediate(root);
    player.Step(0.02);
    return 0;
}
