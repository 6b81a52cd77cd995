/*
 * Builds GameObject hierarchies from JSON trees and writes live ones back to the same form.
 * Templates, scenes and clones share one Builder, which first creates the nodes and components
 * while collecting object references, then resolves those references once the tree is complete.
 * While it runs, the player's instantiateDepth is held above zero so that components wake only
 * after everything is in place. Any failure is thrown, and the functions that own the Builder
 * catch it, destroy what was made and log the reason. Cloning serializes the original and builds
 * from the result, with a side list for objects outside the copied tree.
 */
#include "engine/reflection/object_template.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/asset_hooks.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(ObjectTemplate, "ObjectTemplate") { type.Base<Asset>(); }

ObjectTemplate::ObjectTemplate(std::string name, Json tree, std::string source)
    : tree_(std::move(tree)), source_(std::move(source)) {
    set_name(std::move(name));
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::Parse(const std::string& name, const std::string& text,
                                                      const std::string& source) {
    // Exceptions are turned off, so bad text yields a discarded value. Only the outermost shape is
    // checked here; nodes and components are checked when the template is built.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::LogError("Template '" + source + "' is not a JSON object");
        return nullptr;
    }
    return std::make_shared<ObjectTemplate>(name, std::move(j), source);
}

namespace {

// Templates are the one asset kind whose data makes scene objects.
[[maybe_unused]] const bool kTemplateKindRegistered = [] {
    RegisterAssetKind("ObjectTemplate",
                      {[](const std::string& name, std::string data, const std::string& source) -> std::shared_ptr<Asset> {
                           return ObjectTemplate::Parse(name, data, source);
                       },
                       true, {}});
    return true;
}();

// An object-valued field waiting for the second pass. The owner and node are held as Ref because
// they may be destroyed before the reference is resolved.
struct PendingRef {
    Ref<Component> owner;
    const FieldInfo* field;
    const Json* value;  // inside the tree being built, which outlives the build
    Ref<GameObject> node;
};

// Thrown by Builder::Fail and caught as std::exception, together with whatever else building
// throws.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Builds trees of nodes without recursion; node paths are only spelled out for errors.
class Builder {
public:
    // `externals` is borrowed and must outlive the builder. It is null for templates and scenes,
    // where an "external" entry gets no special treatment.
    Builder(std::string source, const std::vector<Ref<Object>>* externals = nullptr)
        : source_(std::move(source)), externals_(externals) {}

    // Walks depth first with an explicit stack, creating each parent before its children and
    // keeping siblings in array order. The stack holds just the ancestors of the node being made,
    // so its size is also the nesting level.
    GameObject* Build(const Json& node, Transform* parent, const std::string* nameOverride) {
        struct Frame {
            const Json* children;
            size_t next;
            GameObject* go;
        };
        // A builder can make several trees. Without this reset, a failure before the new root
        // exists would be reported under the previous tree's path.
        root_ = nullptr;
        GameObject* root = MakeNode(node, parent, nameOverride, nullptr);
        std::vector<Frame> stack;
        if (const Json* c = ChildrenOf(node, root)) stack.push_back({c, 0, root});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next >= top.children->size()) {
                stack.pop_back();
                continue;
            }
            const Json& child = (*top.children)[top.next++];
            // Copied out because the push_back below may move the frames, after which `top` must
            // not be touched.
            GameObject* owner = top.go;
            // The root is level 1; its children level 2.
            if (stack.size() + 1 > static_cast<size_t>(TemplateInstantiator::kMaxDepth))
                Fail(owner, "objects are nested deeper than " + std::to_string(TemplateInstantiator::kMaxDepth) + " levels");
            GameObject* go = MakeNode(child, owner->transform(), nullptr, owner);
            if (const Json* c = ChildrenOf(child, go)) stack.push_back({c, 0, go});
        }
        return root;
    }

    // Runs after the whole tree is built, since a field may point at a node that comes later.
    // Paths are looked up from `root`, so in a scene a "ref" reaches only objects under the same
    // root. A missing path or component fails the build, while a missing external or asset becomes
    // null.
    void ResolveReferences(GameObject* root) {
        for (auto& p : pending_) {
            Component* owner = p.owner.get();
            if (!owner) continue;
            const Json& value = *p.value;
            Object* target = nullptr;
            if (value.is_object() && value.contains("ref")) {
                if (!value["ref"].is_string()) Fail(p.node.get(), "field '" + p.field->name + "' has a \"ref\" that is not a path");
                Transform* t = root->transform()->Find(value["ref"].get<std::string>());
                if (!t)
                    Fail(p.node.get(), "field '" + p.field->name + "' refers to a missing object '" +
                                           value["ref"].get<std::string>() + "'");
                target = t->gameObject();
                if (value.contains("component")) {
                    const TypeInfo* type = value["component"].is_string()
                                               ? TypeRegistry::Get().Find(value["component"].get<std::string>())
                                               : nullptr;
                    // Once a component is asked for, the GameObject itself no longer counts as an
                    // answer. The first component of that type or a derived one is taken; an
                    // unknown type name ends in the same failure as no match.
                    target = nullptr;
                    if (type)
                        for (auto& c : t->gameObject()->components())
                            if (c->GetTypeInfo() && c->GetTypeInfo()->IsSubclassOf(type)) {
                                target = c.get();
                                break;
                            }
                    if (!target) Fail(p.node.get(), "field '" + p.field->name + "' refers to a missing component");
                }
            } else if (value.is_object() && value.contains("external") && externals_) {
                // With two externals, index 2 or a negative number gives null, and so does an
                // object destroyed since the list was made.
                const Json& i = value["external"];
                target = i.is_number_unsigned() && i.get<std::uint64_t>() < externals_->size()
                             ? (*externals_)[i.get<size_t>()].get()
                             : nullptr;
            } else {
                target = ResolveAssetReference(value);  // an asset that is not loaded reads as none
            }
            p.field->setObject(*owner, target);
        }
        // Stops the next tree from the same builder resolving these entries again.
        pending_.clear();
    }

    // Destroys every object this builder made (each root takes its subtree along).
    void Abort() {
        // Newest root first. A root that is already gone reads as null and is skipped.
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
            if (GameObject* go = it->get()) Object::DestroyImmediate(go);
        roots_.clear();
    }

    // The path is spelled out before the throw, while the nodes are still alive; Abort runs later,
    // in the catch.
    [[noreturn]] void Fail(GameObject* node, const std::string& message) {
        throw BuildError("'" + source_ + "', node '" + PathOf(node) + "': " + message);
    }

private:
    // Errors before the object exists are reported against `owner`, later ones against the new
    // object. A null `owner` marks the root of a build, even when `parent` places that root under
    // an existing object.
    GameObject* MakeNode(const Json& node, Transform* parent, const std::string* nameOverride, GameObject* owner) {
        if (!node.is_object()) Fail(owner, "a node must be a JSON object");
        std::string name;
        if (nameOverride) {
            name = *nameOverride;
        } else if (auto n = node.find("name"); n != node.end()) {
            if (!n->is_string()) Fail(owner, "a node's \"name\" must be text");
            name = n->get<std::string>();
        } else {
            name = "GameObject";
        }
        GameObject* go = GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent, false);
        if (!owner) {
            root_ = go;
            // Recorded before any property is read, so that a failure further down still lets
            // Abort find the object.
            roots_.emplace_back(go);
        }
        try {
            // The node is const, and the JSON library's const operator[] may not be used with an
            // absent key, so a contains check goes before each read. Wrong value types throw and
            // are turned into a Fail that names the node.
            if (node.contains("active") && !node["active"].get<bool>()) go->SetActive(false);
            if (node.contains("layer")) go->set_layer(Integer(node["layer"]));
            if (node.contains("tag")) go->set_tag(node["tag"].get<std::string>());
            Transform* t = go->transform();
            if (node.contains("position")) t->set_localPosition(node["position"].get<Vector3>());
            if (node.contains("rotation")) t->set_localEulerAngles(node["rotation"].get<Vector3>());
            if (node.contains("scale")) t->set_localScale(node["scale"].get<Vector3>());
        } catch (const Json::exception& e) {
            Fail(go, std::string("bad object value: ") + e.what());
        }
        if (node.contains("components")) {
            if (!node["components"].is_array()) Fail(go, "\"components\" must be an array");
            for (auto& c : node["components"]) AddComponent(go, c);
        }
        return go;
    }

    // Null means there is no "children" key. An empty array is returned as usual, and its frame is
    // popped on the next turn. The pointer goes into the source tree, which the build doesn't
    // modify.
    const Json* ChildrenOf(const Json& node, GameObject* go) {
        auto c = node.find("children");
        if (c == node.end()) return nullptr;
        if (!c->is_array()) Fail(go, "\"children\" must be an array");
        return &*c;
    }

    int Integer(const Json& v) {
        if (v.is_number_integer()) {
            // Unsigned values are compared as unsigned, so huge ones can't wrap to negative.
            // 3000000000 is above 2147483647 and falls through to the throw; -5 takes the signed
            // branch and is returned.
            if (v.is_number_unsigned() ? v.get<std::uint64_t>() <= INT32_MAX
                                       : v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX)
                return v.get<int>();
        }
        // A JSON exception instead of Fail, since no node is known here; the catch in MakeNode
        // adds the path.
        throw Json::type_error::create(302, "an integer of 32 bits is required", &v);
    }

    // "Root/Child/Leaf" from the build's root down to `node`; the root alone when `node` is null.
    std::string PathOf(GameObject* node) const {
        if (!node) node = root_;
        if (!node) return "";
        std::vector<const std::string*> names;
        for (Transform* t = node->transform(); t; t = t->parent()) {
            names.push_back(&t->gameObject()->name());
            // Stops at the build's root, so existing objects above it are left out of the message.
            if (t->gameObject() == root_) break;
        }
        std::string path;
        for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + **it;
        return path;
    }

    void AddComponent(GameObject* go, const Json& c) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) Fail(go, "a component needs a \"type\"");
        std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type || !type->IsComponent() || !type->factory) Fail(go, "unknown component type '" + typeName + "'");
        Component* comp = nullptr;
        // A GameObject already has its transform, so the fields are applied to that one instead of
        // adding a second.
        if (type == TypeOf<Transform>()) {
            comp = go->transform();
        } else {
            comp = go->AddComponent(*type);
            if (!comp) Fail(go, "cannot add component '" + typeName + "'");
        }
        if (c.contains("enabled")) {
            if (!c["enabled"].is_boolean()) Fail(go, "a component's \"enabled\" must be true or false");
            comp->set_enabled(c["enabled"].get<bool>());
        }
        // A static empty object keeps both sides of the conditional below lvalues of the same
        // type. No temporary copy of the fields is made, which matters because pending_ keeps
        // pointers to values inside them.
        static const Json kNoFields = Json::object();
        auto fields = c.find("fields");
        std::string error;
        bool ok = ApplyFields(*comp, *type, fields == c.end() ? kNoFields : *fields, error,
                              [&](const FieldInfo& f, const Json& v) {
                                  // Object references are only noted here, as their targets may
                                  // not exist yet; ResolveReferences sets them.
                                  pending_.push_back({Ref<Component>(comp), &f, &v, Ref<GameObject>(go)});
                                  return true;
                              });
        if (!ok) Fail(go, error);
    }

    std::string source_;
    const std::vector<Ref<Object>>* externals_;
    GameObject* root_ = nullptr;  // of the tree being built
    // Roots of every tree this builder has made, while root_ is just the current one. This lets
    // Abort undo a partly built scene.
    std::vector<Ref<GameObject>> roots_;
    std::vector<PendingRef> pending_;
};

// Counts builds in progress and restores the count on every exit, exceptions included. It is a
// counter and not a flag so that a nested build, going from 1 to 2 and back to 1, doesn't end the
// outer one.
struct DepthGuard {
    Player& p;
    explicit DepthGuard(Player& player) : p(player) { ++p.instantiateDepth; }
    ~DepthGuard() { --p.instantiateDepth; }
};

GameObject* BuildTree(const Json& tree, Transform* parent, const std::string& name, const std::string& source,
                      const std::vector<Ref<Object>>* externals) {
    Player* p = Player::Current();
    if (!p) {
        Debug::LogError("Instantiate '" + source + "': no player is running");
        return nullptr;
    }
    Builder b(source, externals);
    GameObject* root = nullptr;
    {
        // The inner block ends the guard before the depth is tested below. Abort runs within it,
        // so a failed tree is destroyed while waking is still held back.
        DepthGuard depth(*p);
        try {
            root = b.Build(tree, parent, &name);
            b.ResolveReferences(root);
        } catch (const std::exception& e) {
            b.Abort();
            Debug::LogError(std::string("Instantiate failed: ") + e.what());
            return nullptr;
        }
    }
    // Zero means this was the outermost build. Inside another build the count is still at least 1,
    // and nothing is woken here.
    if (p->instantiateDepth == 0) root->WakeHierarchy();
    return root;
}

// One node without its children.
Json SerializeOne(GameObject* go, GameObject* root, std::vector<Ref<Object>>& externals) {
    // Writes the same keys that MakeNode and AddComponent read, so a change to either side needs
    // the matching change in the other. Targets outside the tree are appended to `externals`.
    Json node;
    node["name"] = go->name();
    node["active"] = go->activeSelf();
    node["layer"] = go->layer();
    node["tag"] = go->tag();
    Transform* t = go->transform();
    node["position"] = t->localPosition();
    node["rotation"] = t->localEulerAngles();
    node["scale"] = t->localScale();
    Json comps = Json::array();
    for (auto& c : go->components()) {
        const TypeInfo* type = c->GetTypeInfo();
        // The transform's values are already on the node itself, and a component without type
        // information has no name to be rebuilt from.
        if (!type || c->IsDestroyed() || type == TypeOf<Transform>()) continue;
        Json cj;
        cj["type"] = type->fullName;
        cj["enabled"] = c->enabled();
        Json fields = Json::object();
        // Goes from the derived type to its bases and keeps the first field of each name, so a
        // derived field hides a base field with the same name.
        for (const TypeInfo* ti = type; ti; ti = ti->base)
            for (auto& f : ti->fields) {
                if (fields.contains(f.name)) continue;
                if (f.getObject) {
                    Object* target = f.getObject(*c);
                    if (!target) {
                        fields[f.name] = nullptr;
                        continue;
                    }
                    // Objects of the copied tree are re-pointed at their copies; others are shared.
                    std::string path;
                    // The target may be a GameObject, a component or something else, such as an
                    // asset. In the last case `owner` stays null and the target is shared through
                    // `externals`.
                    GameObject* owner = dynamic_cast<GameObject*>(target);
                    auto* comp = dynamic_cast<Component*>(target);
                    if (comp) owner = comp->gameObject();
                    if (owner && owner->transform()->IsChildOf(root->transform())) {
                        std::vector<const std::string*> names;
                        // Collects names from the owner upwards, stopping before the root. An
                        // object Leaf under Child under the root gives "Child/Leaf", the
                        // root-relative form that ResolveReferences looks up.
                        for (Transform* x = owner->transform(); x != root->transform(); x = x->parent())
                            names.push_back(&x->name());
                        for (auto n = names.rbegin(); n != names.rend(); ++n) path += (path.empty() ? "" : "/") + **n;
                        Json ref{{"ref", path}};
                        if (comp && comp->GetTypeInfo()) ref["component"] = comp->GetTypeInfo()->fullName;
                        fields[f.name] = ref;
                    } else {
                        // The index is taken after the append, so the first external is 0. The
                        // same target referenced twice gets two entries.
                        externals.emplace_back(target);
                        fields[f.name] = Json{{"external", externals.size() - 1}};
                    }
                } else {
                    fields[f.name] = f.toJson(*c);
                }
            }
        cj["fields"] = fields;
        comps.push_back(cj);
    }
    node["components"] = std::move(comps);
    return node;
}

// The tree of a live object, walked without recursion in the order a recursive walk would take.
Json SerializeNode(GameObject* root, std::vector<Ref<Object>>& externals) {
    Json out;
    // Each entry pairs an object with the JSON slot it fills; the slots live inside `out`.
    std::vector<std::pair<GameObject*, Json*>> todo{{root, &out}};
    while (!todo.empty()) {
        auto [go, node] = todo.back();
        todo.pop_back();
        *node = SerializeOne(go, root, externals);
        Transform* t = go->transform();
        // Sized once, so the element slots handed out below stay put.
        Json& children = (*node)["children"] = Json::array();
        children.get_ref<Json::array_t&>().resize(static_cast<size_t>(t->childCount()));
        // Pushed last to first, so child 0 is popped first and its subtree is finished before
        // child 1. Sibling order in the output comes from the slot index.
        for (int i = t->childCount() - 1; i >= 0; --i)
            todo.emplace_back(t->GetChild(i)->gameObject(), &children[static_cast<size_t>(i)]);
    }
    return out;
}

}  // namespace

GameObject* TemplateInstantiator::Instantiate(const ObjectTemplate& tmpl, Transform* parent) {
    return BuildTree(tmpl.tree(), parent, tmpl.name() + "(Clone)", tmpl.source().empty() ? tmpl.name() : tmpl.source(),
                     nullptr);
}

namespace {
// The comma expression makes the installing call and then yields true for the constant, so the
// cloner is set during static initialization.
const bool kClonerInstalled = (SetSceneObjectCloner([](GameObject* original, Transform* parent) {
                                   return TemplateInstantiator::Instantiate(original, parent);
                               }),
                               true);
}  // namespace

// Copies by way of JSON, so component state that no registered field exposes is not carried over.
// The tree and `externals` stay alive in this frame because the builder keeps pointers into both.
GameObject* TemplateInstantiator::Instantiate(GameObject* original, Transform* parent) {
    if (IsNull(original)) return nullptr;
    std::vector<Ref<Object>> externals;
    Json tree = SerializeNode(original, externals);
    return BuildTree(tree, parent, original->name() + "(Clone)", original->name(), &externals);
}

Json TemplateInstantiator::Serialize(GameObject* obj) {
    std::vector<Ref<Object>> externals;
    return IsNull(obj) ? Json() : SerializeNode(obj, externals);
}

// All or nothing: one builder makes every root, so a failure in the third also removes the first
// two. The roots wake only after the last one is built and its references are set.
bool TemplateInstantiator::BuildScene(const Json& scene, const std::string& source) {
    Player* p = Player::Current();
    if (!p) return false;
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        Debug::LogError("Scene '" + source + "' needs an \"objects\" array");
        return false;
    }
    std::vector<GameObject*> roots;
    {
        DepthGuard depth(*p);
        Builder b(source);
        try {
            for (auto& node : scene["objects"]) {
                GameObject* root = b.Build(node, nullptr, nullptr);
                roots.push_back(root);
                b.ResolveReferences(root);
            }
        } catch (const std::exception& e) {
            b.Abort();
            Debug::LogError(std::string("Scene load failed: ") + e.what());
            return false;
        }
    }
    if (p->instantiateDepth == 0)
        for (GameObject* r : roots) r->WakeHierarchy();
    return true;
}

// The folder is copied into the returned function, which may outlive the caller's string. Folder
// "scenes" and name "Menu" read "scenes/Menu.json". Only JSON syntax is checked here; BuildScene
// checks the layout.
Player::SceneLoader JsonSceneLoader(std::string folder) {
    return [folder](const std::string& name, Scene&) {
        std::string path = folder + "/" + name + ".json";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            Debug::LogError("Scene '" + name + "' couldn't be loaded: no file " + path);
            return false;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        Json j = Json::parse(ss.str(), nullptr, false);
        if (j.is_discarded()) {
            Debug::LogError("Scene '" + path + "' is not valid JSON");
            return false;
        }
        return TemplateInstantiator::BuildScene(j, path);
    };
}

}  // namespace engine
