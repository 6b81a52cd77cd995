#include "data/base_config.h"

#include "data/config_schema.h"

namespace Common {

VaryingExtension* VaryingExtension::DefaultEx() {
    static DummyVaryingExtension shared;
    return &shared;
}

const std::shared_ptr<ConstantVarNumber> ConstantVarNumber::ZERO = std::make_shared<ConstantVarNumber>(0.0);

std::shared_ptr<BaseConfig> BaseConfig::CloneConfig() const {
    const ConfigClass* cls = ConfigSchema::Of(*this);
    return cls && cls->clone ? cls->clone(*this) : nullptr;
}

CONFIG_REGISTER_CLASS(BaseConfig, "Common.BaseConfig") {
    cls.engineType().Base<engine::Object>();
    cls.Field("id", &BaseConfig::id).Comment("ID").Field("describe", &BaseConfig::describe).Comment("描述");
}

}  // namespace Common
