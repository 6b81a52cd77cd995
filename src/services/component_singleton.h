// Base of every manager that lives as a component on a scene object: one registered instance per
// concrete type, registered when its component wakes or created on demand.
#pragma once

#include <string>

#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/type_info.h"

namespace services {
template <class T>
class ComponentSingleton : public engine::Component {
public:
    // The registered instance as stored: a stale (destroyed) one reads as none but keeps its identity.
    static engine::Ref<T> Instance() { return mInstance; }

    // The instance, created first when none is live: on the active object named after the class, or
    // on a new object of that name; then moved under `parent` when one is given.
    static T* CreateInstance(engine::Transform* parent = nullptr) {
        if (!mInstance) {
            const std::string name = ClassName();
            engine::GameObject* obj = engine::GameObject::Find(name);
            if (!obj || obj->name() != name) obj = engine::GameObject::Create(name);
            T* added = obj->AddComponent<T>();
            mInstance = engine::Ref<T>(added);
        }
        if (parent && mInstance) mInstance->transform()->SetParent(parent);
        return mInstance.get();
    }

    void DestroySelf() {
        Dispose();
        mInstance.reset();
        engine::Object::DestroyImmediate(gameObject());
    }

    engine::Routine CoDestroySelf() {
        co_await CoDispose();
        mInstance.reset();
        engine::Object::DestroyImmediate(gameObject());
    }

    void Startup() {}
    virtual void Dispose() {}
    virtual engine::Routine CoDispose() { co_await engine::NextFrame{}; }

    // Class name without namespace, as registered (the object name CreateInstance looks for).
    static std::string ClassName() {
        if (const engine::TypeInfo* t = engine::TypeOf<T>()) return t->name;
        return "Singleton";
    }

    void Awake() override {
        if (!mInstance)
            mInstance = engine::Ref<T>(static_cast<T*>(this));
        else if (mInstance.get() != this)
            engine::Object::Destroy(this);
        Init();
    }

protected:
    virtual void Init() {}

private:
    static inline engine::Ref<T> mInstance;
};

// Lazily created plain singleton.
template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;
    static T& Instance() {
        if (!m_instance) {
            m_instance = std::make_shared<T>();
            m_instance->Init();
        }
        return *m_instance;
    }
    static bool HasInstance() { return m_instance != nullptr; }
    // Forgets the instance without Dispose.
    static void Release() { m_instance.reset(); }
    void DestroySelf() {
        auto keep = m_instance;  // Dispose may reach Instance again
        Dispose();
        m_instance.reset();
    }
    virtual void Init() {}
    virtual void Dispose() = 0;

private:
    static inline std::shared_ptr<T> m_instance;
};
}  // namespace services
