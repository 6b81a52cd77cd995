// Records of the configuration tables and the varying numbers that table cells can name.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/object.h"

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

// Base of every record class. Record classes describe themselves with CONFIG_REGISTER_CLASS
// (data/config_schema.h); all their state is their registered fields.
class BaseConfig : public engine::Object {
public:
    BaseConfig() = default;
    explicit BaseConfig(std::int64_t configId) : id(configId) {}
    // A copy is a new object with the same field values; it shares the asset set.
    BaseConfig(const BaseConfig& other) : engine::Object(), id(other.id), describe(other.describe), _assets(other._assets) {}
    BaseConfig& operator=(const BaseConfig& other) {
        id = other.id;
        describe = other.describe;
        _assets = other._assets;
        return *this;
    }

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
