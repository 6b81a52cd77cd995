// The host's settings asset, a data asset among the built-in resources named "GameSetting".
#pragma once

#include <memory>

#include "engine/asset.h"
#include "engine/math.h"

class GameSetting : public engine::ScriptableObject {
public:
    // The loaded asset; loads it on first use (and again once the engine destroyed it). A missing
    // asset is replaced by a new one with the defaults.
    static std::shared_ptr<GameSetting> Instance();

    bool autoImportLua = true;  // authoring option only
    bool encryptLua = false;    // Lua module bundles hold modules under hashed names
    engine::Color TakeDamageColor = engine::Color::red();

private:
    static inline std::shared_ptr<GameSetting> instance;
};
