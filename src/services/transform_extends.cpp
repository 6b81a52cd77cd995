#include "services/transform_extends.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>

#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"

using engine::GameObject;
using engine::Transform;

namespace {

using Dic = std::shared_ptr<std::map<int, int>>;
using OptFloat = std::optional<float>;

// Scripts may pass none where a transform is expected.
bool Present(const void* p, const char* member) {
    if (p) return true;
    engine::Debug::LogError(std::string(member) + ": no object given");
    return false;
}

}  // namespace

ENGINE_REGISTER_TYPE(TransformExtends, "TransformExtends") {
    type.NoConstructor()
        .StaticMethod("Dispose", &TransformExtends::Dispose)
        .StaticMethod("DisposeChildren", &TransformExtends::DisposeChildren)
        .StaticMethod("GetHierarchyPath", &TransformExtends::GetHierarchyPath)
        .StaticMethod("getHierarchyPath", &TransformExtends::getHierarchyPath)
        .StaticMethod("SetLayer", +[](Transform* t, int layer, int ignoreLayer) { TransformExtends::SetLayer(t, layer, ignoreLayer); })
        .StaticMethod("SetLayer", +[](Transform* t, int layer, const std::function<bool(Transform*)>& filter,
                                      const std::function<void(Transform*)>& doSomething) {
            TransformExtends::SetLayer(t, layer, filter, doSomething);
        })
        .StaticMethod("SetLayerAndSaveDic", +[](Transform* t, int layer, const Dic& dic) { TransformExtends::SetLayerAndSaveDic(t, layer, dic.get()); })
        .StaticMethod("SetLayerByDic", +[](Transform* t, const Dic& dic) { TransformExtends::SetLayerByDic(t, dic.get()); })
        .StaticMethod("SetPos", &TransformExtends::SetPos)
        .StaticMethod("SetRot", &TransformExtends::SetRot);
}

ENGINE_REGISTER_TYPE(SceneObjectExtends, "SceneObjectExtends") {
    type.NoConstructor()
        .StaticMethod("GetOrAddComponent", +[](GameObject* o, const engine::TypeInfo* t) { return SceneObjectExtends::GetOrAddComponent(o, t); })
        .StaticMethod("Dispose", &SceneObjectExtends::Dispose)
        .StaticMethod("DisposeChildren", &SceneObjectExtends::DisposeChildren)
        .StaticMethod("GetHierarchyPath", &SceneObjectExtends::GetHierarchyPath)
        .StaticMethod("getHierarchyPath", &SceneObjectExtends::getHierarchyPath);
}

ENGINE_REGISTER_TYPE(QuaternionExtends, "QuaternionExtends") { type.NoConstructor().StaticMethod("Normalized", &QuaternionExtends::Normalized); }

ENGINE_REGISTER_TYPE(EngineObjectExtention, "EngineObjectExtention") {
    type.NoConstructor()
        .StaticMethod("IsNull", +[](engine::Object* o) { return EngineObjectExtention::IsNull(o); })
        .StaticMethod("IsNull", +[](const std::any& v) { return !v.has_value(); });
}

// ---- TransformExtends ----

void TransformExtends::Dispose(Transform* trans) {
    if (!Present(trans, "TransformExtends.Dispose")) return;
    SceneObjectExtends::Dispose(trans->gameObject());
}

void TransformExtends::DisposeChildren(Transform* tran) {
    if (!Present(tran, "TransformExtends.DisposeChildren")) return;
    std::vector<engine::Ref<GameObject>> children;
    for (int i = 0; i < tran->childCount(); ++i) children.emplace_back(tran->GetChild(i)->gameObject());
    for (const auto& child : children)
        if (child) SceneObjectExtends::Dispose(child.get());
}

std::string TransformExtends::GetHierarchyPath(Transform* tran) {
    if (!Present(tran, "TransformExtends.GetHierarchyPath")) return {};
    std::vector<const std::string*> names;
    for (Transform* t = tran; t; t = t->parent()) names.push_back(&t->gameObject()->name());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin()) path += '/';
        path += **it;
    }
    return path;
}

void TransformExtends::SetLayer(Transform* tran, int layer, int ignoreLayer) {
    SetLayer(tran, layer, [ignoreLayer](Transform* t) { return t->gameObject()->layer() != ignoreLayer; }, nullptr);
}

void TransformExtends::SetLayer(Transform* tran, int layer, const Filter<Transform>& filter, const Action<Transform>& doSomething) {
    if (!Present(tran, "TransformExtends.SetLayer")) return;
    engine::ForEachInSubtree(tran, true, [&](Transform* n) {
        if (filter && !filter(n)) return;
        n->gameObject()->set_layer(layer);
        if (doSomething) doSomething(n);
    });
}

void TransformExtends::SetLayerAndSaveDic(Transform* tran, int layer, std::map<int, int>* layerDic) {
    if (!Present(tran, "TransformExtends.SetLayerAndSaveDic")) return;
    engine::ForEachInSubtree(tran, true, [&](Transform* n) {
        if (layerDic) layerDic->try_emplace(n->GetInstanceID(), n->gameObject()->layer());
        n->gameObject()->set_layer(layer);
    });
}

void TransformExtends::SetLayerByDic(Transform* tran, const std::map<int, int>* layerDic) {
    if (!Present(tran, "TransformExtends.SetLayerByDic") || !layerDic) return;
    engine::ForEachInSubtree(tran, true, [&](Transform* n) {
        if (auto it = layerDic->find(n->GetInstanceID()); it != layerDic->end()) n->gameObject()->set_layer(it->second);
    });
}

namespace {
engine::Vector3 Replaced(engine::Vector3 v, OptFloat x, OptFloat y, OptFloat z) {
    if (x) v.x = *x;
    if (y) v.y = *y;
    if (z) v.z = *z;
    return v;
}
}  // namespace

void TransformExtends::SetPos(Transform* transf, OptFloat x, OptFloat y, OptFloat z, bool isWorld) {
    if (!Present(transf, "TransformExtends.SetPos")) return;
    if (isWorld)
        transf->set_position(Replaced(transf->position(), x, y, z));
    else
        transf->set_localPosition(Replaced(transf->localPosition(), x, y, z));
}

void TransformExtends::SetRot(Transform* transf, OptFloat x, OptFloat y, OptFloat z, bool isWorld) {
    if (!Present(transf, "TransformExtends.SetRot")) return;
    if (isWorld)
        transf->set_eulerAngles(Replaced(transf->eulerAngles(), x, y, z));
    else
        transf->set_localEulerAngles(Replaced(transf->localEulerAngles(), x, y, z));
}

// ---- SceneObjectExtends ----

engine::Component* SceneObjectExtends::GetOrAddComponent(GameObject* obj, const engine::TypeInfo* t) {
    if (!Present(obj, "SceneObjectExtends.GetOrAddComponent")) return nullptr;
    if (!t) {
        engine::Debug::LogError("SceneObjectExtends.GetOrAddComponent: no component type given");
        return nullptr;
    }
    if (engine::Component* c = obj->GetComponent(*t)) return c;
    return obj->AddComponent(*t);
}

void SceneObjectExtends::Dispose(GameObject* obj) {
    if (!Present(obj, "SceneObjectExtends.Dispose")) return;
    if (engine::Application::isPlaying())
        engine::Object::Destroy(obj);
    else
        engine::Object::DestroyImmediate(obj);
}

void SceneObjectExtends::DisposeChildren(GameObject* obj) {
    if (!Present(obj, "SceneObjectExtends.DisposeChildren")) return;
    TransformExtends::DisposeChildren(obj->transform());
}

std::string SceneObjectExtends::GetHierarchyPath(GameObject* obj) {
    if (!Present(obj, "SceneObjectExtends.GetHierarchyPath")) return {};
    return TransformExtends::GetHierarchyPath(obj->transform());
}

// ---- QuaternionExtends ----

engine::Quaternion QuaternionExtends::Normalized(const engine::Quaternion& q) {
    const double length = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (!(length > 1e-5)) return {0, 0, 0, 0};
    return {static_cast<float>(q.x / length), static_cast<float>(q.y / length), static_cast<float>(q.z / length),
            static_cast<float>(q.w / length)};
}
