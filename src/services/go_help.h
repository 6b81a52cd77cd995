// Scene-object helpers of the gameplay code: the component of a type on an object, added when missing.
#pragma once

#include "engine/game_object.h"
#include "engine/log.h"
#include "services/transform_extends.h"

class GoHelp {
public:
    // Null (with a console error) for a missing or destroyed object.
    template <class T>
    static T* MustGetComponent(engine::GameObject* go) {
        if (engine::IsNull(go)) {
            engine::Debug::LogError("GoHelp.MustGetComponent: the scene object is missing or destroyed");
            return nullptr;
        }
        return SceneObjectExtends::GetOrAddComponent<T>(go);
    }
};
