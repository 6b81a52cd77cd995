#include "data/base_config.h"

#include "data/config_record.h"
#include "engine/type_registry.h"

namespace Common {

VaryingExtension* VaryingExtension::DefaultEx() {
    static DummyVaryingExtension shared;
    return &shared;
}

// One object serves every user of this constant and its Value is writable, so a write through the
// pointer reaches them all.
const std::shared_ptr<ConstantVarNumber> ConstantVarNumber::ZERO = std::make_shared<ConstantVarNumber>(0.0);

// Null when the class has no description or no clone function; Clone<T> passes that null on
// through its cast.
std::shared_ptr<BaseConfig> BaseConfig::CloneConfig() const {
    const ConfigClass* cls = ConfigClassOf(*this);
    return cls && cls->clone ? cls->clone(*this) : nullptr;
}

namespace {

// A copy in sorted order; changing the list does not change the record.
std::vector<std::string> AssetList(const BaseConfig* c) { return {c->Assets().begin(), c->Assets().end()}; }

}  // namespace

CONFIG_REGISTER_CLASS(BaseConfig, "Common.BaseConfig") {
    cls.engineType()
        .Constructor<>()
        .Constructor<std::int64_t>()
        .Property("Assets", &AssetList)
        .Property("_assets", &AssetList)
        .Method("Clone", [](BaseConfig& c) { return c.CloneConfig(); });
    cls.Field("id", &BaseConfig::id).Comment("ID").Field("describe", &BaseConfig::describe).Comment("描述");
}

ENGINE_REGISTER_TYPE(IVaryingNumber, "Common.IVaryingNumber") {
    type.NoConstructor().Method("GetValue", &IVaryingNumber::GetValue).Method("Clone", &IVaryingNumber::Clone);
}

ENGINE_REGISTER_TYPE(ConstantVarNumber, "Common.ConstantVarNumber") {
    type.Base<IVaryingNumber>()
        .Constructor<double>()
        .Field("Value", &ConstantVarNumber::Value)
        .StaticProperty("ZERO", [] { return ConstantVarNumber::ZERO; });
}

ENGINE_REGISTER_TYPE(VaryingExtension, "Common.VaryingExtension") {
    // The shared context lives as long as the process: handed out without an owner.
    type.NoConstructor().StaticMethod("DefaultEx", [] {
        // With an empty owner nothing is counted, so releasing the pointer does not delete the
        // static object.
        return std::shared_ptr<VaryingExtension>(std::shared_ptr<void>(), VaryingExtension::DefaultEx());
    });
}

ENGINE_REGISTER_TYPE(VaryingExtension::DummyVaryingExtension, "Common.VaryingExtension.DummyVaryingExtension") {
    type.Base<VaryingExtension>();
}

ENGINE_REGISTER_TYPE(ConfigCommentAttribute, "ConfigCommentAttribute") {
    type.Constructor<std::string>().Field("comment", &ConfigCommentAttribute::comment);
}
ENGINE_REGISTER_TYPE(ConfigAssetAttribute, "ConfigAssetAttribute") { type.Constructor<>(); }
ENGINE_REGISTER_TYPE(ConfigPathAttribute, "ConfigPathAttribute") { type.Constructor<>(); }

}  // namespace Common
