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

namespace services {
namespace detail {

template <class T>
inline constexpr bool kInterface = std::is_abstract_v<T> && !std::is_base_of_v<engine::Object, T>;

template <class T>
using List = std::optional<std::vector<T*>>;

template <class T>
List<T> NoneWhenEmpty(std::vector<T*> v) {
    if (v.empty()) return std::nullopt;
    return v;
}

inline engine::Transform* TransformOf(engine::Transform* t) { return t; }
inline engine::Transform* TransformOf(engine::GameObject* g) { return g->transform(); }

template <class T>
void Take(std::vector<T*>& out, T* c, const std::function<bool(T*)>& filter, const std::function<void(T*)>& doSomething) {
    if (!filter || filter(c)) out.push_back(c);
    if (doSomething) doSomething(c);
}

}  // namespace detail

// The component and interface finders, written once for a transform and for a scene object (`Node`).
// The engine's searches (GetComponentInChildren and the like) see active objects only, self first;
// the list finders below walk every descendant or ancestor, inactive ones included.
template <class Node>
class SceneFinders {
public:
    template <class T>
    using List = detail::List<T>;
    template <class T>
    using Filter = std::function<bool(T*)>;
    template <class T>
    using Action = std::function<void(T*)>;

    // ---- component finders ----

    template <class T>
    static T* GetOrAddComponent(Node n) {
        engine::GameObject* g = Object(n);
        if (T* c = g->template GetComponent<T>()) return c;
        return g->template AddComponent<T>();
    }

    // The object's own component even when it is inactive, else the engine's search below it.
    template <class T>
    static T* FindComponent(Node n) {
        if (T* c = Object(n)->template GetComponent<T>()) return c;
        return Object(n)->template GetComponentInChildren<T>();
    }

    template <class T>
    static T* FindComponentIncParent(Node n) {
        if (T* c = FindComponent<T>(n)) return c;
        return Object(n)->template GetComponentInParent<T>();
    }

    template <class T>
    static T* FindOrCreateComponent(Node n) {
        if (T* c = FindComponent<T>(n)) return c;
        return Object(n)->template AddComponent<T>();
    }

    template <class T>
    static T* FindOrCreateComponentIncParent(Node n) {
        if (T* c = FindComponentIncParent<T>(n)) return c;
        return Object(n)->template AddComponent<T>();
    }

    template <class T>
    static List<T> FindComponentListInChildren(Node n, bool includeSelf = false, const Filter<T>& filter = nullptr,
                                               const Action<T>& doSomething = nullptr) {
        std::vector<T*> out;
        if (includeSelf)
            if (T* own = Object(n)->template GetComponent<T>()) out.push_back(own);
        engine::ForEachInSubtree(detail::TransformOf(n), false, [&](engine::Transform* d) {
            for (T* c : d->gameObject()->template GetComponents<T>()) detail::Take(out, c, filter, doSomething);
        });
        return detail::NoneWhenEmpty(std::move(out));
    }
    template <class T>
    static List<T> FindComponentsInChildren(Node n, bool includeSelf = false, const Filter<T>& filter = nullptr,
                                            const Action<T>& doSomething = nullptr) {
        return FindComponentListInChildren<T>(n, includeSelf, filter, doSomething);
    }

    template <class T>
    static List<T> FindComponentListInParent(Node n, bool includeSelf = false, const Filter<T>& filter = nullptr,
                                             const Action<T>& doSomething = nullptr) {
        std::vector<T*> out;
        if (includeSelf)
            if (T* own = Object(n)->template GetComponent<T>()) out.push_back(own);
        for (engine::Transform* a = detail::TransformOf(n)->parent(); a; a = a->parent())
            for (T* c : a->gameObject()->template GetComponents<T>()) detail::Take(out, c, filter, doSomething);
        return detail::NoneWhenEmpty(std::move(out));
    }
    template <class T>
    static List<T> FindComponentsInParent(Node n, bool includeSelf = false, const Filter<T>& filter = nullptr,
                                          const Action<T>& doSomething = nullptr) {
        return FindComponentListInParent<T>(n, includeSelf, filter, doSomething);
    }

    template <class T>
    static List<T> FindAllComponentList(Node n, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return SceneFinders<engine::Transform*>::template FindComponentListInChildren<T>(detail::TransformOf(n)->root(), true,
                                                                                       filter, doSomething);
    }
    template <class T>
    static List<T> FindAllComponents(Node n, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return FindAllComponentList<T>(n, filter, doSomething);
    }

    // The first T of the root and of every descendant, in walk order.
    template <class T>
    static List<T> FindAllComponentsInOrder(Node n) {
        return FirstOfEach<T>(detail::TransformOf(n)->root(), true);
    }

    template <class T>
    static List<T> FindAllComponentsInChildrenInOrder(Node n) {
        return FirstOfEach<T>(detail::TransformOf(n), false);
    }

    // ---- interface finders ----

    template <class T>
    static T* GetInterface(Node n) {
        if constexpr (!detail::kInterface<T>) return nullptr;
        else return Object(n)->template GetComponent<T>();
    }

    template <class T>
    static List<T> GetInterfacesList(Node n) {
        if constexpr (!detail::kInterface<T>) return std::nullopt;
        else return detail::NoneWhenEmpty(Object(n)->template GetComponents<T>());
    }
    template <class T>
    static List<T> GetInterfaces(Node n) {
        return GetInterfacesList<T>(n);
    }

    template <class T>
    static T* GetInterfaceInChildren(Node n) {
        if constexpr (!detail::kInterface<T>) return nullptr;
        else return Object(n)->template GetComponentInChildren<T>();
    }
    template <class T>
    static List<T> GetInterfaceListInChildren(Node n) {
        if constexpr (!detail::kInterface<T>) return std::nullopt;
        else return detail::NoneWhenEmpty(Object(n)->template GetComponentsInChildren<T>());
    }
    template <class T>
    static List<T> GetInterfacesInChildren(Node n) {
        return GetInterfaceListInChildren<T>(n);
    }

    template <class T>
    static T* GetInterfaceInParent(Node n) {
        if constexpr (!detail::kInterface<T>) return nullptr;
        else return Object(n)->template GetComponentInParent<T>();
    }
    template <class T>
    static List<T> GetInterfaceListInParent(Node n) {
        if constexpr (!detail::kInterface<T>) {
            return std::nullopt;
        } else {
            std::vector<T*> out;
            for (engine::Transform* a = detail::TransformOf(n); a; a = a->parent())
                for (T* c : a->gameObject()->template GetComponents<T>()) out.push_back(c);
            return detail::NoneWhenEmpty(std::move(out));
        }
    }
    template <class T>
    static List<T> GetInterfacesInParent(Node n) {
        return GetInterfaceListInParent<T>(n);
    }

    template <class T>
    static T* FindInterfaceInChildren(Node n, bool includeSelf = false) {
        if constexpr (!detail::kInterface<T>) return nullptr;
        else return FirstImplementing<T>(FindComponentListInChildren<engine::Component>(n, includeSelf));
    }
    template <class T>
    static T* FindInterfaceInParent(Node n, bool includeSelf = false) {
        if constexpr (!detail::kInterface<T>) return nullptr;
        else return FirstImplementing<T>(FindComponentListInParent<engine::Component>(n, includeSelf));
    }

    template <class T>
    static List<T> FindInterfaceListInChildren(Node n, bool includeSelf = false, const Filter<T>& filter = nullptr,
                                               const Action<T>& doSomething = nullptr) {
        if constexpr (!detail::kInterface<T>) return std::nullopt;
        else return Implementing<T>(FindComponentListInChildren<engine::Component>(n, includeSelf), filter, doSomething);
    }
    template <class T>
    static List<T> FindInterfacesInChildren(Node n, bool includeSelf = false, const Filter<T>& filter = nullptr,
                                            const Action<T>& doSomething = nullptr) {
        return FindInterfaceListInChildren<T>(n, includeSelf, filter, doSomething);
    }

    template <class T>
    static List<T> FindInterfaceListInParent(Node n, bool includeSelf = false, const Filter<T>& filter = nullptr,
                                             const Action<T>& doSomething = nullptr) {
        if constexpr (!detail::kInterface<T>) return std::nullopt;
        else return Implementing<T>(FindComponentListInParent<engine::Component>(n, includeSelf), filter, doSomething);
    }
    template <class T>
    static List<T> FindInterfacesInParent(Node n, bool includeSelf = false, const Filter<T>& filter = nullptr,
                                          const Action<T>& doSomething = nullptr) {
        return FindInterfaceListInParent<T>(n, includeSelf, filter, doSomething);
    }

    template <class T>
    static List<T> FindAllInterfaceList(Node n, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        if constexpr (!detail::kInterface<T>) return std::nullopt;
        else return Implementing<T>(FindAllComponentList<engine::Component>(n), filter, doSomething);
    }
    template <class T>
    static List<T> FindAllInterfaces(Node n, const Filter<T>& filter = nullptr, const Action<T>& doSomething = nullptr) {
        return FindAllInterfaceList<T>(n, filter, doSomething);
    }

private:
    static engine::GameObject* Object(Node n) { return detail::TransformOf(n)->gameObject(); }

    template <class T>
    static List<T> FirstOfEach(engine::Transform* from, bool includeFrom) {
        std::vector<T*> out;
        engine::ForEachInSubtree(from, includeFrom, [&](engine::Transform* d) {
            if (T* c = d->gameObject()->template GetComponent<T>()) out.push_back(c);
        });
        return detail::NoneWhenEmpty(std::move(out));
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
        return detail::NoneWhenEmpty(std::move(out));
    }
};
}  // namespace services

class TransformExtends : public services::SceneFinders<engine::Transform*> {
public:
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
};

class SceneObjectExtends : public services::SceneFinders<engine::GameObject*> {
public:
    using services::SceneFinders<engine::GameObject*>::GetOrAddComponent;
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
