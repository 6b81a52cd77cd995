// Helpers on scene objects and their transforms: component and interface finders over an object, its
// descendants or its ancestors; destroying objects and children; hierarchy paths; layers over whole
// subtrees; placement axis by axis. Every walk of a subtree or of the ancestors keeps an explicit
// stack, so a chain of any depth costs no call stack. Main thread only.
//
// An interface is an abstract class that is not an engine object; the `...Interface...` finders give
// none for any other T. List finders give none, not an empty list, when nothing matches.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace extends_detail {

template <class T>
inline constexpr bool kInterface = std::is_abstract_v<T> && !std::is_base_of_v<engine::Object, T>;

template <class T>
using List = std::optional<std::vector<T*>>;

template <class T>
List<T> NoneWhenEmpty(std::vector<T*> v) {
    if (v.empty()) return std::nullopt;
    return v;
}

// Every descendant of `t` (not `t`), in child order, depth first, parents before children, inactive
// ones included. Children are taken before `visit` runs, and a node destroyed meanwhile is skipped.
template <class F>
void ForEachDescendant(engine::Transform* t, F&& visit) {
    std::vector<engine::Ref<engine::Transform>> stack;
    auto pushChildren = [&](engine::Transform* n) {
        for (int i = n->childCount() - 1; i >= 0; --i) stack.emplace_back(n->GetChild(i));
    };
    pushChildren(t);
    while (!stack.empty()) {
        engine::Transform* n = stack.back().get();
        stack.pop_back();
        if (!n || engine::IsNull(n->gameObject())) continue;
        pushChildren(n);
        visit(n);
    }
}

// The live components of `g` that are T (a component type or an interface), in component order.
template <class T>
std::vector<T*> AllOf(const engine::GameObject* g) {
    std::vector<T*> out;
    for (const auto& c : g->components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    return out;
}

template <class T>
T* FirstOf(const engine::GameObject* g) {
    for (const auto& c : g->components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> ComponentsOf(const engine::Transform* t) {
    return AllOf<T>(t->gameObject());
}

// The engine's search among an object and its descendants: active objects only, self first, depth first.
template <class F>
void ForEachActiveInTree(engine::GameObject* g, F&& visit) {
    if (!g->activeInHierarchy()) return;
    std::vector<engine::GameObject*> stack{g};
    while (!stack.empty()) {
        engine::GameObject* n = stack.back();
        stack.pop_back();
        if (visit(n)) return;
        engine::Transform* t = n->transform();
        for (int i = t->childCount() - 1; i >= 0; --i)
            if (engine::GameObject* c = t->GetChild(i)->gameObject(); c->activeInHierarchy()) stack.push_back(c);
    }
}

template <class T>
T* FirstInChildren(engine::GameObject* g) {
    T* found = nullptr;
    ForEachActiveInTree(g, [&](engine::GameObject* n) { return (found = FirstOf<T>(n)) != nullptr; });
    return found;
}

template <class T>
std::vector<T*> AllInChildren(engine::GameObject* g) {
    std::vector<T*> out;
    ForEachActiveInTree(g, [&](engine::GameObject* n) {
        for (T* c : AllOf<T>(n)) out.push_back(c);
        return false;
    });
    return out;
}

template <class T>
T* FirstInParent(engine::GameObject* g) {
    for (engine::Transform* t = g->transform(); t; t = t->parent())
        if (T* c = FirstOf<T>(t->gameObject())) return c;
    return nullptr;
}

template <class T>
void Take(std::vector<T*>& out, T* c, const std::function<bool(T*)>& filter, const std::function<void(T*)>& doSomething) {
    if (!filter || filter(c)) out.push_back(c);
    if (doSomething) doSomething(c);
}

}  // namespace extends_detail

class TransformExtends {
public:
    template <class T>
    using List = extends_detail::List<T>;
    template <class T>
    using Filter = std::function<bool(T*)>;
    template <class T>
    using Action = std::function<void(T*)>;

    // ---- component finders ----

    template <class T>
    static T* GetOrAddComponent(engine::Transform* t) {
        if (T* c = extends_detail::FirstOf<T>(t->gameObject())) return c;
        return t->gameObject()->AddComponent<T>();
    }

    template <class T>
    static T* FindComponent(engine::Transform* t) {
        if (T* c = extends_detail::FirstOf<T>(t->gameObject())) return c;
        return extends_detail::FirstInChildren<T>(t->gameObject());
    }

    template <class T>
    static T* FindComponentIncParent(engine::Transform* t) {
        if (T* c = FindComponent<T>(t)) return c;
        return extends_detail::FirstInParent<T>(t->gameObject());
    }

    template <class T>
    static T* FindOrCreateComponent(engine::Transform* t) {
        if (T* c = FindComponent<T>(t)) return c;
        return t->gameObject()->AddComponent<T>();
    }

    template <class T>
    static T* FindOrCreateComponentIncParent(engine::Transform* t) {
        if (T* c = FindComponentIncParent<T>(t)) return c;
        return t->gameObject()->AddComponent<T>();
    }

    template <class T>
    static List<T> FindComponentListInChildren(engine::Transform* t, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                               const Action<T>& doSomething = nullptr) {
        std::vector<T*> out;
        if (incudeSelf)
            if (T* own = extends_detail::FirstOf<T>(t->gameObject())) out.push_back(own);
        _findComponentInChildrenLoop<T>(t, out, filter, doSomething);
        return extends_detail::NoneWhenEmpty(std::move(out));
    }
    template <class T>
    static List<T> FindComponentsInChildren(engine::Transform* t, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                            const Action<T>& doSomething = nullptr) {
        return FindComponentListInChildren<T>(t, incudeSelf, filter, doSomething);
    }

    template <class T>
    static List<T> FindComponentListInParent(engine::Transform* t, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                             const Action<T>& doSomething = nullptr) {
        std::vector<T*> out;
        if (incudeSelf)
            if (T* own = extends_detail::FirstOf<T>(t->gameObject())) out.push_back(own);
        _findComponentInParentLoop<T>(t, out, filter, doSomething);
        return extends_detail::NoneWhenEmpty(std::move(out));
    }
    template <class T>
    static List<T> FindComponentsInParent(engine::Transform* t, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                          const Action<T>& doSomething = nullptr) {
        return FindComponentListInParent<T>(t, incudeSelf, filter, doSomething);
    }

    template <class T>
    static List<T> FindAllComponentList(engine::Transform* t, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return FindComponentListInChildren<T>(t->root(), true, filter, doSomething);
    }
    template <class T>
    static List<T> FindAllComponents(engine::Transform* t, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return FindAllComponentList<T>(t, filter, doSomething);
    }

    template <class T>
    static List<T> FindAllComponentsInOrder(engine::Transform* t) {
        engine::Transform* root = t->root();
        std::vector<T*> out;
        if (T* own = extends_detail::FirstOf<T>(root->gameObject())) out.push_back(own);
        FACICIOLoop<T>(root, out);
        return extends_detail::NoneWhenEmpty(std::move(out));
    }

    template <class T>
    static List<T> FindAllComponentsInChildrenInOrder(engine::Transform* t) {
        std::vector<T*> out;
        FACICIOLoop<T>(t, out);
        return extends_detail::NoneWhenEmpty(std::move(out));
    }

    // ---- interface finders ----

    template <class T>
    static T* GetInterface(engine::Transform* t) {
        if constexpr (!extends_detail::kInterface<T>) {
            return nullptr;
        } else {
            return extends_detail::FirstOf<T>(t->gameObject());
        }
    }

    template <class T>
    static List<T> GetInterfacesList(engine::Transform* t) {
        if constexpr (!extends_detail::kInterface<T>) {
            return std::nullopt;
        } else {
            return extends_detail::NoneWhenEmpty(extends_detail::ComponentsOf<T>(t));
        }
    }
    template <class T>
    static List<T> GetInterfaces(engine::Transform* t) {
        return GetInterfacesList<T>(t);
    }

    template <class T>
    static T* GetInterfaceInChlidren(engine::Transform* t) {
        if constexpr (!extends_detail::kInterface<T>) {
            return nullptr;
        } else {
            return extends_detail::FirstInChildren<T>(t->gameObject());
        }
    }
    template <class T>
    static List<T> GetInterfaceListInChlidren(engine::Transform* t) {
        if constexpr (!extends_detail::kInterface<T>) {
            return std::nullopt;
        } else {
            return extends_detail::NoneWhenEmpty(extends_detail::AllInChildren<T>(t->gameObject()));
        }
    }
    template <class T>
    static List<T> GetInterfacesInChlidren(engine::Transform* t) {
        return GetInterfaceListInChlidren<T>(t);
    }

    template <class T>
    static T* GetInterfaceInParent(engine::Transform* t) {
        if constexpr (!extends_detail::kInterface<T>) {
            return nullptr;
        } else {
            return extends_detail::FirstInParent<T>(t->gameObject());
        }
    }
    template <class T>
    static List<T> GetInterfaceListInParent(engine::Transform* t) {
        if constexpr (!extends_detail::kInterface<T>) {
            return std::nullopt;
        } else {
            std::vector<T*> out;
            for (engine::Transform* n = t; n; n = n->parent())
                for (T* c : extends_detail::ComponentsOf<T>(n)) out.push_back(c);
            return extends_detail::NoneWhenEmpty(std::move(out));
        }
    }
    template <class T>
    static List<T> GetInterfacesInParent(engine::Transform* t) {
        return GetInterfaceListInParent<T>(t);
    }

    template <class T>
    static T* FindInterfaceInChildren(engine::Transform* t, bool incudeSelf = false) {
        if constexpr (!extends_detail::kInterface<T>) {
            return nullptr;
        } else {
            return FirstImplementing<T>(FindComponentListInChildren<engine::Component>(t, incudeSelf));
        }
    }
    template <class T>
    static T* FindInterfaceInParent(engine::Transform* t, bool incudeSelf = false) {
        if constexpr (!extends_detail::kInterface<T>) {
            return nullptr;
        } else {
            return FirstImplementing<T>(FindComponentListInParent<engine::Component>(t, incudeSelf));
        }
    }

    template <class T>
    static List<T> FindInterfaceListInChildren(engine::Transform* t, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                               const Action<T>& doSomething = nullptr) {
        if constexpr (!extends_detail::kInterface<T>) {
            return std::nullopt;
        } else {
            return Implementing<T>(FindComponentListInChildren<engine::Component>(t, incudeSelf), filter, doSomething);
        }
    }
    template <class T>
    static List<T> FindInterfacesInChildren(engine::Transform* t, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                            const Action<T>& doSomething = nullptr) {
        return FindInterfaceListInChildren<T>(t, incudeSelf, filter, doSomething);
    }

    template <class T>
    static List<T> FindInterfaceListInParent(engine::Transform* t, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                             const Action<T>& doSomething = nullptr) {
        if constexpr (!extends_detail::kInterface<T>) {
            return std::nullopt;
        } else {
            return Implementing<T>(FindComponentListInParent<engine::Component>(t, incudeSelf), filter, doSomething);
        }
    }
    template <class T>
    static List<T> FindInterfacesInParent(engine::Transform* t, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                          const Action<T>& doSomething = nullptr) {
        return FindInterfaceListInParent<T>(t, incudeSelf, filter, doSomething);
    }

    template <class T>
    static List<T> FindAllInterfaceList(engine::Transform* t, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        if constexpr (!extends_detail::kInterface<T>) {
            return std::nullopt;
        } else {
            return Implementing<T>(FindAllComponentList<engine::Component>(t), filter, doSomething);
        }
    }
    template <class T>
    static List<T> FindAllInterfaces(engine::Transform* t, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return FindAllInterfaceList<T>(t, filter, doSomething);
    }

    // ---- non-generic members ----

    static void Dispose(engine::Transform* trans);
    // Collects the direct children first, so destroying one does not disturb the walk.
    static void DisposeChildren(engine::Transform* tran);
    // Object names from the root down to `tran`, joined by "/".
    static std::string GetHierarchyPath(engine::Transform* tran);
    static std::string getHierarchyPath(engine::Transform* tran) { return GetHierarchyPath(tran); }
    // Every node of the subtree is visited, whether or not its parent passed the filter.
    static void SetLayer(engine::Transform* tran, int layer, int ignoreLayer);
    static void SetLayer(engine::Transform* tran, int layer, const Filter<engine::Transform>& filter,
                         const Action<engine::Transform>& doSomething);
    // Keys are the transforms' instance ids; a node already recorded keeps its first saved layer.
    static void SetLayerAndSaveDic(engine::Transform* tran, int layer, std::map<int, int>* layerDic);
    static void SetLayerByDic(engine::Transform* tran, const std::map<int, int>* layerDic);
    static void SetPos(engine::Transform* transf, std::optional<float> x, std::optional<float> y, std::optional<float> z,
                       bool isWorld);
    // Euler angles in degrees.
    static void SetRot(engine::Transform* transf, std::optional<float> x, std::optional<float> y, std::optional<float> z,
                       bool isWorld);

private:
    template <class T>
    static void _findComponentInChildrenLoop(engine::Transform* t, std::vector<T*>& out, const Filter<T>& filter,
                                             const Action<T>& doSomething) {
        extends_detail::ForEachDescendant(t, [&](engine::Transform* n) {
            for (T* c : extends_detail::ComponentsOf<T>(n)) extends_detail::Take(out, c, filter, doSomething);
        });
    }

    template <class T>
    static void _findComponentInParentLoop(engine::Transform* t, std::vector<T*>& out, const Filter<T>& filter,
                                           const Action<T>& doSomething) {
        for (engine::Transform* n = t->parent(); n; n = n->parent())
            for (T* c : extends_detail::ComponentsOf<T>(n)) extends_detail::Take(out, c, filter, doSomething);
    }

    // The first T of every descendant, in walk order.
    template <class T>
    static void FACICIOLoop(engine::Transform* t, std::vector<T*>& out) {
        extends_detail::ForEachDescendant(t, [&](engine::Transform* n) {
            if (T* c = extends_detail::FirstOf<T>(n->gameObject())) out.push_back(c);
        });
    }

    template <class T>
    static T* FirstImplementing(const List<engine::Component>& components) {
        if (!components) return nullptr;
        for (engine::Component* c : *components)
            if (T* i = dynamic_cast<T*>(c)) return i;
        return nullptr;
    }

    template <class T>
    static List<T> Implementing(const List<engine::Component>& components, const Filter<T>& filter, const Action<T>& doSomething) {
        if (!components) return std::nullopt;
        std::vector<T*> out;
        for (engine::Component* c : *components) {
            T* i = dynamic_cast<T*>(c);
            if (!i || (filter && !filter(i))) continue;
            out.push_back(i);
            if (doSomething) doSomething(i);
        }
        return extends_detail::NoneWhenEmpty(std::move(out));
    }
};

// The transform helpers on a scene object: each forwards to TransformExtends on the object's transform.
class SceneObjectExtends {
public:
    template <class T>
    using List = extends_detail::List<T>;
    template <class T>
    using Filter = std::function<bool(T*)>;
    template <class T>
    using Action = std::function<void(T*)>;
    using TE = TransformExtends;

    template <class T>
    static T* GetOrAddComponent(engine::GameObject* o) { return TE::GetOrAddComponent<T>(o->transform()); }
    template <class T>
    static T* FindComponent(engine::GameObject* o) { return TE::FindComponent<T>(o->transform()); }
    template <class T>
    static T* FindComponentIncParent(engine::GameObject* o) { return TE::FindComponentIncParent<T>(o->transform()); }
    template <class T>
    static T* FindOrCreateComponent(engine::GameObject* o) { return TE::FindOrCreateComponent<T>(o->transform()); }
    template <class T>
    static T* FindOrCreateComponentIncParent(engine::GameObject* o) { return TE::FindOrCreateComponentIncParent<T>(o->transform()); }
    template <class T>
    static List<T> FindComponentListInChildren(engine::GameObject* o, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                               const Action<T>& doSomething = nullptr) {
        return TE::FindComponentListInChildren<T>(o->transform(), incudeSelf, filter, doSomething);
    }
    template <class T>
    static List<T> FindComponentsInChildren(engine::GameObject* o, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                            const Action<T>& doSomething = nullptr) {
        return TE::FindComponentsInChildren<T>(o->transform(), incudeSelf, filter, doSomething);
    }
    template <class T>
    static List<T> FindComponentListInParent(engine::GameObject* o, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                             const Action<T>& doSomething = nullptr) {
        return TE::FindComponentListInParent<T>(o->transform(), incudeSelf, filter, doSomething);
    }
    template <class T>
    static List<T> FindComponentsInParent(engine::GameObject* o, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                          const Action<T>& doSomething = nullptr) {
        return TE::FindComponentsInParent<T>(o->transform(), incudeSelf, filter, doSomething);
    }
    template <class T>
    static List<T> FindAllComponentList(engine::GameObject* o, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return TE::FindAllComponentList<T>(o->transform(), filter, doSomething);
    }
    template <class T>
    static List<T> FindAllComponents(engine::GameObject* o, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return TE::FindAllComponents<T>(o->transform(), filter, doSomething);
    }
    template <class T>
    static List<T> FindAllComponentsInOrder(engine::GameObject* o) { return TE::FindAllComponentsInOrder<T>(o->transform()); }
    template <class T>
    static List<T> FindAllComponentsInChildrenInOrder(engine::GameObject* o) {
        return TE::FindAllComponentsInChildrenInOrder<T>(o->transform());
    }
    template <class T>
    static T* GetInterface(engine::GameObject* o) { return TE::GetInterface<T>(o->transform()); }
    template <class T>
    static List<T> GetInterfacesList(engine::GameObject* o) { return TE::GetInterfacesList<T>(o->transform()); }
    template <class T>
    static List<T> GetInterfaces(engine::GameObject* o) { return TE::GetInterfaces<T>(o->transform()); }
    template <class T>
    static T* GetInterfaceInChlidren(engine::GameObject* o) { return TE::GetInterfaceInChlidren<T>(o->transform()); }
    template <class T>
    static List<T> GetInterfaceListInChlidren(engine::GameObject* o) { return TE::GetInterfaceListInChlidren<T>(o->transform()); }
    template <class T>
    static List<T> GetInterfacesInChlidren(engine::GameObject* o) { return TE::GetInterfacesInChlidren<T>(o->transform()); }
    template <class T>
    static List<T> GetInterfacesInChildren(engine::GameObject* o) { return TE::GetInterfacesInChlidren<T>(o->transform()); }
    template <class T>
    static T* GetInterfaceInParent(engine::GameObject* o) { return TE::GetInterfaceInParent<T>(o->transform()); }
    template <class T>
    static List<T> GetInterfaceListInParent(engine::GameObject* o) { return TE::GetInterfaceListInParent<T>(o->transform()); }
    template <class T>
    static List<T> GetInterfacesInParent(engine::GameObject* o) { return TE::GetInterfacesInParent<T>(o->transform()); }
    template <class T>
    static T* FindInterfaceInChildren(engine::GameObject* o, bool incudeSelf = false) {
        return TE::FindInterfaceInChildren<T>(o->transform(), incudeSelf);
    }
    template <class T>
    static T* FindInterfaceInParent(engine::GameObject* o, bool incudeSelf = false) {
        return TE::FindInterfaceInParent<T>(o->transform(), incudeSelf);
    }
    template <class T>
    static List<T> FindInterfaceListInChildren(engine::GameObject* o, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                               const Action<T>& doSomething = nullptr) {
        return TE::FindInterfaceListInChildren<T>(o->transform(), incudeSelf, filter, doSomething);
    }
    template <class T>
    static List<T> FindInterfacesInChildren(engine::GameObject* o, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                            const Action<T>& doSomething = nullptr) {
        return TE::FindInterfacesInChildren<T>(o->transform(), incudeSelf, filter, doSomething);
    }
    template <class T>
    static List<T> FindInterfaceListInParent(engine::GameObject* o, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                             const Action<T>& doSomething = nullptr) {
        return TE::FindInterfaceListInParent<T>(o->transform(), incudeSelf, filter, doSomething);
    }
    template <class T>
    static List<T> FindInterfacesInParent(engine::GameObject* o, bool incudeSelf = false, const Filter<T>& filter = nullptr,
                                          const Action<T>& doSomething = nullptr) {
        return TE::FindInterfacesInParent<T>(o->transform(), incudeSelf, filter, doSomething);
    }
    template <class T>
    static List<T> FindAllInterfaceList(engine::GameObject* o, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return TE::FindAllInterfaceList<T>(o->transform(), filter, doSomething);
    }
    template <class T>
    static List<T> FindAllInterfaces(engine::GameObject* o, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return TE::FindAllInterfaces<T>(o->transform(), filter, doSomething);
    }

    // The object's component of `t`, or one newly added; null (logged) for a type that is not a component.
    static engine::Component* GetOrAddComponent(engine::GameObject* obj, const engine::TypeInfo* t);
    // Deferred to the end of the frame while playing, else at once.
    static void Dispose(engine::GameObject* obj);
    static void DisposeChildren(engine::GameObject* obj);
    static std::string GetHierarchyPath(engine::GameObject* obj);
    static std::string getHierarchyPath(engine::GameObject* obj) { return GetHierarchyPath(obj); }
};

class QuaternionExtends {
public:
    // Every component 0 when the length is not above 1e-5.
    static engine::Quaternion Normalized(const engine::Quaternion& q);
};

class EngineObjectExtention {
public:
    // True for none or a destroyed object.
    static bool IsNull(const engine::Object* obj) { return engine::IsNull(obj); }
    // True for none.
    template <class T>
        requires(!std::is_base_of_v<engine::Object, T>)
    static bool IsNull(const T* obj) {
        return obj == nullptr;
    }
};
