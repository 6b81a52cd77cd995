#include "engine/game_object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

namespace {

Player& RequirePlayer() {
    Player* p = Player::Current();
    if (!p) throw std::logic_error("no player is running");
    return *p;
}

std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

GameObject* FindActiveByName(GameObject* obj, std::string_view name) {
    if (!obj->activeInHierarchy()) return nullptr;
    if (obj->name() == name) return obj;
    Transform* t = obj->transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (GameObject* found = FindActiveByName(t->GetChild(i)->gameObject(), name)) return found;
    return nullptr;
}

}  // namespace

ENGINE_REGISTER_TYPE(GameObject, "GameObject") {
    type.Base<Object>()
        .Property("transform", &GameObject::transform)
        .Property("activeSelf", &GameObject::activeSelf)
        .Property("activeInHierarchy", &GameObject::activeInHierarchy)
        .Property("layer", &GameObject::layer, &GameObject::set_layer)
        .Method("SetActive", &GameObject::SetActive)
        .Method("GetComponent", +[](GameObject* o, const TypeInfo* type) { return type ? o->GetComponent(*type) : nullptr; })
        .StaticMethod("Find", +[](const std::string& name) { return GameObject::Find(name); })
        .StaticMethod("Create", +[](const std::string& name) { return GameObject::Create(name); });
}
ENGINE_REGISTER_TYPE(Transform, "Transform") {
    type.Base<Component>()
        .Property("parent", &Transform::parent)
        .Property("childCount", &Transform::childCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", +[](Transform* t, const std::string& path) { return t->Find(path); })
        .Method("SetParent", +[](Transform* t, Transform* parent) { t->SetParent(parent); })
        .Method("SetParent", +[](Transform* t, Transform* parent, bool stays) { t->SetParent(parent, stays); })
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex);
}

// ---- GameObject ----

GameObject::GameObject() = default;
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    Player& p = RequirePlayer();
    auto obj = std::make_shared<GameObject>();
    obj->set_name(std::move(name));
    obj->Attach(std::make_shared<Transform>());
    obj->scene_ = p.activeScene();
    GameObject* raw = obj.get();
    p.activeScene()->roots_.push_back(std::move(obj));
    return raw;
}

Scene* GameObject::scene() const {
    const GameObject* root = this;
    while (root->transform_ && root->transform_->parent_) root = root->transform_->parent_->gameObject_;
    return root->scene_;
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    Player& p = RequirePlayer();
    Component* raw = c.get();
    raw->gameObject_ = this;
    if (!transform_)
        if (auto* t = dynamic_cast<Transform*>(raw)) transform_ = t;
    components_.push_back(std::move(c));
    p.RegisterComponent(raw);
    if (p.instantiateDepth > 0 || !activeInHierarchy_) return;
    raw->awoken_ = true;
    Player::Guarded([&] { raw->Awake(); });
    if (raw->IsDestroyed() || IsDestroyed()) return;
    if (raw->enabled_ && activeInHierarchy_ && !raw->enableCalled()) {
        raw->SetEnableCalled(true);
        Player::Guarded([&] { raw->OnEnable(); });
    }
    p.QueueStart(raw);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.IsComponent() || !type.factory) {
        Debug::LogError("AddComponent: '" + type.fullName + "' is not a component type");
        return nullptr;
    }
    auto obj = type.factory();
    auto c = std::dynamic_pointer_cast<Component>(obj);
    if (!c) return nullptr;
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_) {
        if (!c || c->IsDestroyed()) continue;
        const TypeInfo* t = TypeRegistry::Get().Find(std::type_index(typeid(*c)));
        if (t && t->IsSubclassOf(&type)) return c.get();
    }
    return nullptr;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) {
        Debug::LogError("AddComponent: unknown component type '" + std::string(typeName) + "'");
        return nullptr;
    }
    return AddComponent(*type);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || IsDestroyed()) return;
    activeSelf_ = active;
    UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy() {
    bool parentActive = !transform_->parent_ || transform_->parent_->gameObject_->activeInHierarchy_;
    bool now = activeSelf_ && parentActive;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    Player* p = Player::Current();
    if (now) {
        if (!p || p->instantiateDepth == 0) WakeComponents();
    } else {
        Deactivated();
    }
    std::vector<std::shared_ptr<GameObject>> children = transform_->children_;
    for (auto& child : children)
        if (!child->IsDestroyed()) child->UpdateActiveInHierarchy();
}

void GameObject::WakeComponents() {
    Player* p = Player::Current();
    std::vector<std::shared_ptr<Component>> comps = components_;
    for (auto& c : comps) {
        if (c->IsDestroyed() || !activeInHierarchy_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            Player::Guarded([&] { c->Awake(); });
        }
        if (!c->IsDestroyed() && c->enabled_ && !c->enableCalled() && activeInHierarchy_) {
            c->SetEnableCalled(true);
            Player::Guarded([&] { c->OnEnable(); });
        }
        if (!c->started() && p) p->QueueStart(c.get());
    }
}

void GameObject::Deactivated() {
    Player* p = Player::Current();
    std::vector<std::shared_ptr<Component>> comps = components_;
    for (auto& c : comps) {
        if (c->IsDestroyed()) continue;
        if (p) p->StopRoutines(c.get());
        if (c->enableCalled()) {
            c->SetEnableCalled(false);
            Player::Guarded([&] { c->OnDisable(); });
        }
    }
}

void GameObject::WakeHierarchy() {
    if (!activeInHierarchy_ || IsDestroyed()) return;
    WakeComponents();
    std::vector<std::shared_ptr<GameObject>> children = transform_->children_;
    for (auto& child : children) child->WakeHierarchy();
}

void GameObject::DestroyNow() {
    if (IsDestroyed()) return;
    MarkDestroyed();
    Player* p = Player::Current();
    std::shared_ptr<GameObject> self = std::static_pointer_cast<GameObject>(shared_from_this());
    std::vector<std::shared_ptr<Component>> comps = components_;
    for (auto& c : comps) Object::DestroyImmediate(c.get());
    std::vector<std::shared_ptr<GameObject>> children = transform_->children_;
    for (auto& child : children) Object::DestroyImmediate(child.get());
    // Detach from the parent or the scene; the object lives on in the graveyard until the frame ends.
    if (Transform* parent = transform_->parent_) {
        auto& list = parent->children_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
        transform_->parent_ = nullptr;
    } else if (scene_) {
        auto& list = scene_->roots_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    }
    if (p) p->Bury(std::move(self));
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    Player* p = Player::Current();
    if (!p) return nullptr;
    std::vector<Scene*> scenes = p->scenes();
    if (nameOrPath.find('/') != std::string_view::npos) {
        auto parts = SplitPath(nameOrPath);
        if (parts.empty()) return nullptr;
        for (Scene* s : scenes)
            for (GameObject* root : s->GetRootGameObjects()) {
                if (root->name() != parts[0] || !root->activeInHierarchy()) continue;
                Transform* t = root->transform();
                for (size_t i = 1; t && i < parts.size(); ++i) {
                    Transform* next = nullptr;
                    for (int c = 0; c < t->childCount(); ++c)
                        if (t->GetChild(c)->name() == parts[i] && t->GetChild(c)->gameObject()->activeInHierarchy()) {
                            next = t->GetChild(c);
                            break;
                        }
                    t = next;
                }
                if (t) return t->gameObject();
            }
        return nullptr;
    }
    for (Scene* s : scenes)
        for (GameObject* root : s->GetRootGameObjects())
            if (GameObject* found = FindActiveByName(root, nameOrPath)) return found;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    Player* p = Player::Current();
    if (!p) return out;
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        if (!g->activeInHierarchy()) return;
        if (g->tag() == tag) out.push_back(g);
        for (int i = 0; i < g->transform()->childCount(); ++i) walk(g->transform()->GetChild(i)->gameObject());
    };
    for (Scene* s : p->scenes())
        for (GameObject* root : s->GetRootGameObjects()) walk(root);
    return out;
}

void DontDestroyOnLoad(GameObject* obj) {
    if (IsNull(obj)) return;
    Player* p = Player::Current();
    if (!p) return;
    if (obj->transform()->parent()) {
        Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    Scene* from = obj->scene_;
    Scene* to = p->dontDestroyScene();
    if (from == to || !from) return;
    auto& list = from->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& g) { return g.get() == obj; });
    if (it == list.end()) return;
    to->roots_.push_back(*it);
    list.erase(it);
    obj->scene_ = to;
}

// ---- Transform ----

Transform::Transform() = default;

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[index]->transform();
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : gameObject()->scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == gameObject()) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    auto& list = parent_ ? parent_->children_ : go->scene()->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& g) { return g.get() == go; });
    if (it == list.end()) return;
    auto self = *it;
    list.erase(it);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(self));
}

void Transform::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : gameObject()->scene()->roots_;
    SetSiblingIndex(static_cast<int>(list.size()));
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    for (std::string_view part : SplitPath(path)) {
        const Transform* next = nullptr;
        for (auto& child : t->children_)
            if (child->name() == part) {
                next = child->transform();
                break;
            }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject* go = gameObject();
    if (parent == parent_ || IsNull(go)) return;
    if (parent && parent->IsChildOf(this)) {
        Debug::LogError("SetParent: '" + go->name() + "' cannot become a child of its own descendant");
        return;
    }
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    std::shared_ptr<GameObject> self = std::static_pointer_cast<GameObject>(go->shared_from_this());
    Scene* scene = go->scene();
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    } else if (go->scene_) {
        auto& list = go->scene_->roots_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(self);
        go->scene_ = nullptr;
    } else {
        go->scene_ = scene;
        scene->roots_.push_back(self);
    }
    if (worldPositionStays) {
        set_position(worldPos);
        set_rotation(worldRot);
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    go->UpdateActiveInHierarchy();
}

Vector3 Transform::position() const {
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint(localPosition_) : localPosition_;
}

void Transform::set_position(Vector3 p) {
    localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint(p) : p;
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::set_rotation(Quaternion q) { localRotation_ = parent_ ? parent_->rotation().Inverse() * q : q; }

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 dir = worldPosition - position();
    if (dir.magnitude() < 1e-6f) return;
    set_rotation(Quaternion::LookRotation(dir, worldUp));
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

}  // namespace engine
