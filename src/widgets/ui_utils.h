// UI utilities: colour tags, paths, markup stripping, parenting and component helpers.
#pragma once

#include <string>
#include <string_view>

#include "engine/game_object.h"
#include "engine/math.h"

class UIUtils {
public:
    static constexpr int colorLimit = 255;
    static constexpr const char* strHeadPath = "UI/Texture/head";

    // Re-parents `child` under `parent` keeping its local values; nothing when either is null or
    // the parent is already that.
    static void SetParent(engine::Transform* parent, engine::Transform* child);
    // Activates the target, sets the layer of it and its descendants, enables its own components.
    static void SetTargetActive(engine::GameObject* target, int layer);
    // The target's component of `type`, added when it has none; null for a null target.
    static engine::Component* GetComponent(engine::GameObject* target, const engine::TypeInfo* type);
    template <class T>
    static T* GetComponent(engine::GameObject* target) {
        if (engine::IsNull(target)) return nullptr;
        if (T* c = target->GetComponent<T>()) return c;
        return target->AddComponent<T>();
    }
    // The component of type T on the descendant of `root` at `path`; null (with a warning when the
    // path finds nothing).
    template <class T>
    static T* GetUIComp(engine::Transform* root, std::string_view path) {
        engine::Transform* found = FindUI(root, path);
        return found ? found->gameObject()->GetComponent<T>() : nullptr;
    }
    static engine::Component* GetUIComp(engine::Transform* root, std::string_view path, const engine::TypeInfo* type);

    // "<color=#RRGGBB>" + text + "</color>", each channel x 255 rounded half to even.
    static std::string FormatString(engine::Color color, std::string_view strContext);
    static std::string ParseRolePicture(std::string_view strPicName);
    static engine::Vector3 TransformPoint2World(engine::Transform* transform, engine::Vector3 point);
    static engine::Vector3 TransformWorld2Point(engine::Transform* transform, engine::Vector3 point);
    // Removes link and colour markup ("<a href=...>", "</a>", "<color=#...>", "</color>").
    static std::string ReplaceRegexEmpty(std::string_view value);

private:
    static engine::Transform* FindUI(engine::Transform* root, std::string_view path);
};
