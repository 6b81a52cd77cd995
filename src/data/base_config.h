// Records of the configuration tables and the varying numbers that table cells can name.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>


namespace Common {

// The context handed to a varying number when it is evaluated.
class VaryingExtension {
public:
    virtual ~VaryingExtension() = default;
    class DummyVaryingExtension;
    // One shared empty context, made on first use.
    static VaryingExtension* DefaultEx();

protected:
    VaryingExtension() = default;
};

class VaryingExtension::DummyVaryingExtension : public VaryingExtension {
public:
    DummyVaryingExtension() = default;
};

class IVaryingNumber {
public:
    virtual ~IVaryingNumber() = default;
    virtual double GetValue(VaryingExtension* ex) = 0;
    virtual std::shared_ptr<IVaryingNumber> Clone(bool invert) = 0;
};

class ConstantVarNumber : public IVaryingNumber {
public:
    explicit ConstantVarNumber(double value) : Value(value) {}
    double GetValue(VaryingExtension*) override { return Value; }
    std::shared_ptr<IVaryingNumber> Clone(bool invert) override {
        return std::make_shared<ConstantVarNumber>(invert ? -Value : Value);
    }

    double Value;
    static const std::shared_ptr<ConstantVarNumber> ZERO;
};

// The field marks as values; record classes mark their fields through ConfigClassBuilder.
struct ConfigCommentAttribute {
    ConfigCommentAttribute() = default;
    explicit ConfigCommentAttribute(std::string text) : comment(std::move(text)) {}
    std::string comment;
};
struct ConfigAssetAttribute {};
struct ConfigPathAttribute {};

// Base of every record class: a plain object shared by the tables and whoever holds a record, so a
// record stays usable after the tables drop it. Record classes describe themselves with
// CONFIG_REGISTER_CLASS (data/config_record.h); all their state is their registered fields.
class BaseConfig {
public:
    BaseConfig() = default;
    explicit BaseConfig(std::int64_t configId) : id(configId) {}
    // A copy has the same field values and shares the asset set.
    BaseConfig(const BaseConfig&) = default;
    BaseConfig& operator=(const BaseConfig&) = default;
    virtual ~BaseConfig() = default;

    std::set<std::string>& Assets() { return *_assets; }
    const std::set<std::string>& Assets() const { return *_assets; }

    // A member-wise copy as the record's own class (null for a class that cannot be copied).
    virtual std::shared_ptr<BaseConfig> CloneConfig() const;
    template <class T = BaseConfig>
    std::shared_ptr<T> Clone() const {
        return std::dynamic_pointer_cast<T>(CloneConfig());
    }

    std::int64_t id = 0;
    std::string describe;
    std::shared_ptr<std::set<std::string>> _assets = std::make_shared<std::set<std::string>>();
};

}  // namespace Common
