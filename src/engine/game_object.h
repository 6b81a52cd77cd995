// Scene objects: components in order, the transform first; active flags, layers, tags.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/transform.h"

namespace engine {

struct TypeInfo;
class Scene;
class Player;

class GameObject final : public Object {
public:
    GameObject();
    ~GameObject() override;

    // A new active root object in the active scene.
    static GameObject* Create(std::string name = "New Game Object");
    // The same with a transform of a registered Transform subclass; null with a console error when
    // `transformType` is not one.
    static GameObject* Create(std::string name, const TypeInfo& transformType);
    template <class T>
    static GameObject* Create(std::string name) {
        static_assert(std::is_base_of_v<Transform, T>);
        return CreateWith(std::move(name), New<T>());
    }

    const std::string& name() const override { return name_; }
    void set_name(std::string n) override { name_ = std::move(n); }

    Transform* transform() const { return transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    int layer() const { return layer_; }
    void set_layer(int l) { layer_ = l; }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    Scene* scene() const;

    // A Transform subclass replaces a plain transform (keeping its place and placement); adding the
    // transform's own type or a base of it gives the transform back; another transform type is refused.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(Attach(New<T>()));
    }
    // By registered type; null (with a console error) when the type is unknown or not a component.
    Component* AddComponent(const TypeInfo& type);
    Component* AddComponent(std::string_view typeName);
    // The first live component of a registered type or a subclass of it; null when there is none.
    Component* GetComponent(const TypeInfo& type) const;
    // The same queries by registered type: all of this object's, in the tree below (depth first, self
    // first) and up the parents.
    std::vector<Component*> GetComponents(const TypeInfo& type) const;
    Component* GetComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;
    std::vector<Component*> GetComponentsInChildren(const TypeInfo& type, bool includeInactive = false) const;
    Component* GetComponentInParent(const TypeInfo& type) const;

    // T may be a component class or an interface a component implements.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return out;
    }
    // Depth first, self first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // An active object by name, or by path from the roots ("a/b/c").
    static GameObject* Find(std::string_view nameOrPath);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    // Wakes (and enables) every component of an active tree built with waking held back.
    void WakeHierarchy();

protected:
    void DestroyNow() override;

private:
    friend class Transform;
    friend class Player;
    friend class Scene;
    friend class Component;
    friend void DontDestroyOnLoad(GameObject* obj);
    static GameObject* CreateWith(std::string name, std::shared_ptr<Transform> transform);
    // The component attached: `c`, the transform when `c` repeats its type, or null when refused.
    Component* Attach(std::shared_ptr<Component> c);
    bool ReplaceTransform(const std::shared_ptr<Transform>& t);
    // Calls `hook` on the awake components of this object (of its subtree when `subtree`).
    void Notify(void (Component::*hook)(), bool subtree = false);
    template <class F>
    void ForEachInTree(bool includeInactive, F&& visit) const;
    void UpdateActiveInHierarchy();
    void Deactivated(Player* p);  // stops hosted routines, runs OnDisable
    // Awake (once), OnEnable, and a start queued, for an active object.
    void WakeComponents();
    void WakeComponents(Player* p);

    class ComponentWalk;
    // Keeps the component shortcut below in step with `components_`; after every change to it.
    void ComponentsChanged();
    bool QuietTransform(const Component* c) const { return plainTransform_ && c == transform_; }
    template <class Stack>
    static void PrefetchAhead(const Stack& stack);

    // What the activation walks read sits in the object's first cache line, after its base: the
    // transform, the one other component of an object that has at most two (the common case), so
    // those walks read no component list, and the active flags.
    static constexpr unsigned char kManyComponents = 0xff;
    Transform* transform_ = nullptr;
    Component* second_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    // components_.size() when it is at most two and the transform comes first, else kManyComponents.
    unsigned char shortCount_ = 0;
    // The transform is a plain Transform, whose lifecycle callbacks are the empty ones of Component,
    // so the walks keep its state without calling them.
    bool plainTransform_ = false;
    int layer_ = 0;
    std::vector<std::shared_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    Scene* scene_ = nullptr;
    std::string name_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

template <class F>
void GameObject::ForEachInTree(bool includeInactive, F&& visit) const {
    // Depth first, self first, without recursion (trees may be deep); `visit` returns true to stop.
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        if (!includeInactive && !g->activeInHierarchy_) continue;
        if (visit(g)) return;
        const auto& children = g->transform_->children_.items();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    ForEachInTree(includeInactive, [&](const GameObject* g) { return (found = g->GetComponent<T>()) != nullptr; });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInTree(includeInactive, [&](const GameObject* g) {
        for (auto* c : g->GetComponents<T>()) out.push_back(c);
        return false;
    });
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

// `root` (with `includeRoot`), then every descendant, parents before children, in child order,
// inactive ones included. A node's children are taken before `visit` sees it, and a node destroyed
// meanwhile is skipped, so `visit` may destroy objects; an explicit stack keeps deep trees off the
// call stack.
template <class F>
void ForEachInSubtree(Transform* root, bool includeRoot, F&& visit) {
    if (!root || IsNull(root->gameObject())) return;
    std::vector<Ref<Transform>> stack;
    auto pushChildren = [&](Transform* n) {
        for (int i = n->childCount() - 1; i >= 0; --i) stack.emplace_back(n->GetChild(i));
    };
    pushChildren(root);
    if (includeRoot) visit(root);
    while (!stack.empty()) {
        Transform* n = stack.back().get();
        stack.pop_back();
        if (!n || IsNull(n->gameObject())) continue;
        pushChildren(n);
        visit(n);
    }
}

// Keeps a root object alive across scene loads.
void DontDestroyOnLoad(GameObject* obj);

}  // namespace engine
