// Named materials for shaders found by name.
#pragma once

#include <memory>
#include <string>

#include "engine/asset_types.h"
#include "engine/shader.h"

class QuilMaterialCreater {
public:
    static std::shared_ptr<engine::Shader> GetShader(const std::string& ShaderName);
    // None when the engine knows no shader of that name.
    static std::shared_ptr<engine::Material> CreateMaterial(const std::string& MatName, const std::string& ShaderName);
    // None for no shader; else a new material using it, kept until destroyed.
    static std::shared_ptr<engine::Material> CreateMaterial(const std::string& MatName, const std::shared_ptr<engine::Shader>& shader);
};
