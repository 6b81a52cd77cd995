#include "engine/reflection/object_template.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "engine/player.h"

namespace engine {

ENGINE_REGISTER_TYPE(ObjectTemplate, "ObjectTemplate") { type.Base<Asset>(); }

ObjectTemplate::ObjectTemplate(std::string name, Json tree, std::string source)
    : tree_(std::move(tree)), source_(std::move(source)) {
    set_name(std::move(name));
}

std::shared_ptr<ObjectTemplate> ObjectTemplate::Parse(const std::string& name, const std::string& text,
                                                      const std::string& source) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::LogError("Template '" + source + "' is not a JSON object");
        return nullptr;
    }
    return std::make_shared<ObjectTemplate>(name, std::move(j), source);
}

namespace {

AssetReferenceResolver& Resolver() {
    static AssetReferenceResolver r;
    return r;
}

struct PendingRef {
    Ref<Component> owner;
    const FieldInfo* field;
    Json value;
    std::string node;
};

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Builder {
public:
    Builder(std::string source, const std::vector<Ref<Object>>* externals = nullptr)
        : source_(std::move(source)), externals_(externals) {}

    GameObject* Build(const Json& node, Transform* parent, const std::string& path, const std::string* nameOverride) {
        if (!node.is_object()) Fail(path, "a node must be a JSON object");
        std::string name = nameOverride ? *nameOverride : node.value("name", std::string("GameObject"));
        std::string nodePath = path.empty() ? name : path + "/" + name;
        GameObject* go = GameObject::Create(name);
        built_.push_back(go);
        if (parent) go->transform()->SetParent(parent, false);
        try {
            if (node.contains("active") && !node["active"].get<bool>()) go->SetActive(false);
            if (node.contains("layer")) go->set_layer(node["layer"].get<int>());
            if (node.contains("tag")) go->set_tag(node["tag"].get<std::string>());
            Transform* t = go->transform();
            if (node.contains("position")) t->set_localPosition(node["position"].get<Vector3>());
            if (node.contains("rotation")) t->set_localEulerAngles(node["rotation"].get<Vector3>());
            if (node.contains("scale")) t->set_localScale(node["scale"].get<Vector3>());
        } catch (const Json::exception& e) {
            Fail(nodePath, std::string("bad object value: ") + e.what());
        }
        if (node.contains("components")) {
            if (!node["components"].is_array()) Fail(nodePath, "\"components\" must be an array");
            for (auto& c : node["components"]) AddComponent(go, c, nodePath);
        }
        if (node.contains("children")) {
            if (!node["children"].is_array()) Fail(nodePath, "\"children\" must be an array");
            for (auto& child : node["children"]) Build(child, go->transform(), nodePath, nullptr);
        }
        return go;
    }

    void ResolveReferences(GameObject* root) {
        for (auto& p : pending_) {
            Component* owner = p.owner.get();
            if (!owner) continue;
            Object* target = nullptr;
            if (p.value.is_object() && p.value.contains("ref")) {
                Transform* t = root->transform()->Find(p.value["ref"].get<std::string>());
                if (!t) Fail(p.node, "field '" + p.field->name + "' refers to a missing object '" +
                                         p.value["ref"].get<std::string>() + "'");
                target = t->gameObject();
                if (p.value.contains("component")) {
                    const TypeInfo* type = TypeRegistry::Get().Find(p.value["component"].get<std::string>());
                    target = nullptr;
                    if (type)
                        for (auto& c : t->gameObject()->components())
                            if (c->GetTypeInfo() && c->GetTypeInfo()->IsSubclassOf(type)) {
                                target = c.get();
                                break;
                            }
                    if (!target) Fail(p.node, "field '" + p.field->name + "' refers to a missing component");
                }
            } else if (p.value.is_object() && p.value.contains("external") && externals_) {
                size_t i = p.value["external"].get<size_t>();
                target = i < externals_->size() ? (*externals_)[i].get() : nullptr;
            } else if (Resolver()) {
                target = Resolver()(p.value, *p.field);  // an asset that is not loaded reads as none
            }
            p.field->setObject(*owner, target);
        }
        pending_.clear();
    }

    void Abort() {
        for (auto it = built_.rbegin(); it != built_.rend(); ++it)
            if (!(*it)->IsDestroyed() && !(*it)->transform()->parent()) Object::DestroyImmediate(*it);
    }

    [[noreturn]] void Fail(const std::string& node, const std::string& message) {
        throw BuildError("'" + source_ + "', node '" + node + "': " + message);
    }

private:
    void AddComponent(GameObject* go, const Json& c, const std::string& nodePath) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            Fail(nodePath, "a component needs a \"type\"");
        std::string typeName = c["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type || !type->IsComponent() || !type->factory) Fail(nodePath, "unknown component type '" + typeName + "'");
        Component* comp = nullptr;
        if (type == TypeOf<Transform>()) {
            comp = go->transform();
        } else {
            comp = go->AddComponent(*type);
            if (!comp) Fail(nodePath, "cannot add component '" + typeName + "'");
        }
        if (c.contains("enabled")) comp->set_enabled(c["enabled"].get<bool>());
        std::string error;
        bool ok = ApplyFields(*comp, *type, c.value("fields", Json::object()), error,
                              [&](const FieldInfo& f, const Json& v) {
                                  pending_.push_back({Ref<Component>(comp), &f, v, nodePath});
                                  return true;
                              });
        if (!ok) Fail(nodePath, error);
    }

    std::string source_;
    const std::vector<Ref<Object>>* externals_;
    std::vector<GameObject*> built_;
    std::vector<PendingRef> pending_;
};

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
        DepthGuard depth(*p);
        try {
            root = b.Build(tree, parent, "", &name);
            b.ResolveReferences(root);
        } catch (const std::exception& e) {
            b.Abort();
            if (root && !root->IsDestroyed()) Object::DestroyImmediate(root);
            Debug::LogError(std::string("Instantiate failed: ") + e.what());
            return nullptr;
        }
    }
    if (p->instantiateDepth == 0) root->WakeHierarchy();
    return root;
}

Json SerializeNode(GameObject* go, GameObject* root, std::vector<Ref<Object>>& externals) {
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
        if (!type || c->IsDestroyed() || type == TypeOf<Transform>()) continue;
        Json cj;
        cj["type"] = type->fullName;
        cj["enabled"] = c->enabled();
        Json fields = Json::object();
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
                    GameObject* owner = dynamic_cast<GameObject*>(target);
                    auto* comp = dynamic_cast<Component*>(target);
                    if (comp) owner = comp->gameObject();
                    if (owner && owner->transform()->IsChildOf(root->transform())) {
                        for (Transform* x = owner->transform(); x != root->transform(); x = x->parent())
                            path = path.empty() ? x->name() : x->name() + "/" + path;
                        Json ref{{"ref", path}};
                        if (comp && comp->GetTypeInfo()) ref["component"] = comp->GetTypeInfo()->fullName;
                        fields[f.name] = ref;
                    } else {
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
    node["components"] = comps;
    Json children = Json::array();
    for (int i = 0; i < t->childCount(); ++i) children.push_back(SerializeNode(t->GetChild(i)->gameObject(), root, externals));
    node["children"] = children;
    return node;
}

}  // namespace

void TemplateInstantiator::SetAssetResolver(AssetReferenceResolver resolver) { Resolver() = std::move(resolver); }

GameObject* TemplateInstantiator::Instantiate(const ObjectTemplate& tmpl, Transform* parent) {
    return BuildTree(tmpl.tree(), parent, tmpl.name() + "(Clone)", tmpl.source().empty() ? tmpl.name() : tmpl.source(),
                     nullptr);
}

GameObject* TemplateInstantiator::Instantiate(GameObject* original, Transform* parent) {
    if (IsNull(original)) return nullptr;
    std::vector<Ref<Object>> externals;
    Json tree = SerializeNode(original, original, externals);
    return BuildTree(tree, parent, original->name() + "(Clone)", original->name(), &externals);
}

Json TemplateInstantiator::Serialize(GameObject* obj) {
    std::vector<Ref<Object>> externals;
    return IsNull(obj) ? Json() : SerializeNode(obj, obj, externals);
}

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
                GameObject* root = b.Build(node, nullptr, "", nullptr);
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
