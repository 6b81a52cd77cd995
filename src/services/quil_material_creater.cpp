/*
 * Finds shaders by name and builds named materials from them, for C++ callers and, through the
 * type registry, for scripts. The overload taking a shader name looks it up and passes the result
 * on, so a failed lookup ends at the null check of the other overload.
 */
#include "services/quil_material_creater.h"

#include "engine/object.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(QuilMaterialCreater, "QuilMaterialCreater") {
    using S = const std::string&;
    type.NoConstructor()
        .StaticMethod("GetShader", &QuilMaterialCreater::GetShader)
        .StaticMethod("CreateMaterial", +[](S m, S s) { return QuilMaterialCreater::CreateMaterial(m, s); })
        .StaticMethod("CreateMaterial", +[](S m, const std::shared_ptr<engine::Shader>& s) { return QuilMaterialCreater::CreateMaterial(m, s); });
}

std::shared_ptr<engine::Shader> QuilMaterialCreater::GetShader(const std::string& ShaderName) {
    return engine::Shader::Find(ShaderName);
}

std::shared_ptr<engine::Material> QuilMaterialCreater::CreateMaterial(const std::string& MatName, const std::string& ShaderName) {
    return CreateMaterial(MatName, GetShader(ShaderName));
}

std::shared_ptr<engine::Material> QuilMaterialCreater::CreateMaterial(const std::string& MatName,
                                                                      const std::shared_ptr<engine::Shader>& shader) {
    // A pointer can still hold a shader the engine has destroyed, so that state is tested apart
    // from null.
    if (!shader || shader->IsDestroyed()) return nullptr;
    auto material = std::make_shared<engine::Material>(shader->name());
    material->set_name(MatName);
    engine::KeepUntilDestroyed(material);
    return material;
}
