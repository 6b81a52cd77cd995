// Pictures and sounds by name: single sprites, atlas sprites, icons through the icon map "res", and
// audio clips.
#include <algorithm>
#include <cctype>

#include "engine/asset_types.h"
#include "engine/log.h"
#include "engine/json_types.h"
#include "engine/type_registry.h"
#include "resources/resources_manager.h"

namespace EngineBridge::Resource {

namespace {

constexpr const char* kIconMap = "res";

// Icon names match without regard to case: "Sword_01" is looked up as "sword_01". The lambda takes
// unsigned char because tolower is undefined for negative values, which UTF-8 bytes become where
// char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Member names are lower-case icon names; only text values count.
std::shared_ptr<std::map<std::string, std::string>> ParseIconMap(const std::string& text) {
    auto map = std::make_shared<std::map<std::string, std::string>>();
    // With exceptions turned off, malformed text gives a discarded value, which fails the object
    // check below just as an array does; the result is then an empty map, not null.
    engine::Json j = engine::Json::parse(text, nullptr, false);
    if (!j.is_object()) {
        engine::Debug::LogError("icon map \"res\" is not a JSON object");
        return map;
    }
    for (auto& [key, value] : j.items())
        if (value.is_string()) (*map)[key] = value.get<std::string>();
    return map;
}

}  // namespace

// The sprite and audio members join the manager's registration (the registry adds to a known type).
ENGINE_REGISTER_TYPE(ResourcesManager, "EngineBridge.Resource.ResourcesManager") {
    if (!engine::TypeOf<ResourcesManager>()->FindProperty("Instance"))
        type.StaticProperty("Instance", [] { return ResourcesManager::Instance().get(); });
    type.Method("GetSpritePath", &ResourcesManager::GetSpritePath)
        .Method("LoadSprite", &ResourcesManager::LoadSprite)
        .Method("LoadAudio", &ResourcesManager::LoadAudio)
        // The sprite, then the handle (none when nothing loaded).
        .Method("LoadSpriteImmediate",
                [](ResourcesManager* m, const std::string& path, const std::string& spriteName,
                   std::shared_ptr<ResourceRef>& handle) -> engine::Sprite* {
                    auto [ref, sprite] = m->LoadSpriteImmediate(path, spriteName);
                    handle = std::move(ref);
                    return sprite.get();
                });
}

void ResourcesManager::GetSpritePath(const std::string& iconName, const SpriteCallBack& callBack) {
    // Needs a map in place: it runs at once when there is one, else from the load callback below.
    auto resolve = [this, iconName, callBack] {
        auto it = _arr_iconPath->find(Lower(iconName));
        if (it == _arr_iconPath->end()) {
            engine::Debug::LogWarning("没有相关的图片地址：" + iconName);
            return;
        }
        const std::string& value = it->second;
        // "A:" marks an atlas: for the icon Sword, "A:ui" asks for sprite "Sword" of atlas
        // "Sprite/ui", with the name in its given case. The unmarked value "icons/sword" loads the
        // single sprite "Art/icons/sword".
        if (value.rfind("A:", 0) == 0)
            LoadSprite(value.substr(2), iconName, callBack);
        else
            LoadSprite("Art/" + value, "", callBack);
    };
    if (_arr_iconPath) {
        resolve();
        return;
    }
    // Every lookup made while the map is missing asks for it; each arrival replaces the map.
    engine::Ref<ResourcesManager> self(this);
    LoadAsset(kIconMap, engine::TypeOf<engine::TextAsset>(),
              AssetCallBack([self, resolve](std::shared_ptr<ResourceRef> ref) {
                  // The manager may be gone when the text arrives; resolve uses a bare this, so
                  // the check has to come first.
                  ResourcesManager* m = self.get();
                  if (!m) return;
                  // An empty map goes in before the checks, so after a failed load later lookups
                  // find a map, log the missing icon and do not request "res" again.
                  m->_arr_iconPath = std::make_shared<std::map<std::string, std::string>>();
                  auto* text = ref ? dynamic_cast<engine::TextAsset*>(ref->Asset()) : nullptr;
                  if (!text) {
                      engine::Debug::LogError("icon map \"res\" has no text");
                      return;
                  }
                  m->_arr_iconPath = ParseIconMap(text->text());
                  resolve();
              }));
}

void ResourcesManager::LoadSprite(const std::string& path, const std::string& spriteName,
                                  const SpriteCallBack& callBack) {
    // An empty sprite name means path is a single sprite; otherwise path is an atlas name without
    // "Sprite/", which RequestAtlas adds.
    if (spriteName.empty()) {
        LoadAsset(path, engine::TypeOf<engine::Sprite>(), AssetCallBack([callBack](std::shared_ptr<ResourceRef> ref) {
                      if (callBack) callBack(ref, ref ? ref->SharedAsset<engine::Sprite>() : nullptr);
                  }));
        return;
    }
    // RequestAtlas answers before it returns, so this callback has run by the time LoadSprite
    // ends. The handle is null because the manager itself keeps the atlas.
    RequestAtlas(path, services::CallBack<engine::SpriteAtlas*>([callBack, spriteName](engine::SpriteAtlas* atlas) {
                     if (callBack) callBack(nullptr, atlas ? atlas->GetSprite(spriteName) : nullptr);
                 }));
}

std::pair<std::shared_ptr<ResourceRef>, std::shared_ptr<engine::Sprite>> ResourcesManager::LoadSpriteImmediate(
    const std::string& path, const std::string& spriteName) {
    if (spriteName.empty()) {
        RefResult r = LoadImmediate(path, engine::TypeOf<engine::Sprite>());
        if (!r.ref) return {};
        return {r.ref, r.ref ? r.ref->SharedAsset<engine::Sprite>() : nullptr};
    }
    // Loads through a handle of its own and leaves SpriteAtlasRefDict alone, so the returned
    // handle stands for the caller's use of the atlas.
    RefResult r = LoadImmediate(spPathStr + path, engine::TypeOf<engine::SpriteAtlas>());
    auto* atlas = r.ref ? dynamic_cast<engine::SpriteAtlas*>(r.ref->Asset()) : nullptr;
    if (!atlas) return {};
    return {r.ref, atlas->GetSprite(spriteName)};
}

// An empty handle is passed on with a null clip, so the callback must test before use.
void ResourcesManager::LoadAudio(const std::string& path, const AudioCallBack& callBack) {
    LoadAsset(path, engine::TypeOf<engine::AudioClip>(), AssetCallBack([callBack](std::shared_ptr<ResourceRef> ref) {
                  if (callBack) callBack(ref, ref ? ref->SharedAsset<engine::AudioClip>() : nullptr);
              }));
}

}  // namespace EngineBridge::Resource
