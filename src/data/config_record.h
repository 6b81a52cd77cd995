// How record classes describe themselves to the configuration manager: the class and each column
// field are entered in the engine's type registry, and carry the table metadata (type name, read-only
// flag, comment, asset mark, cell reader and writer, creation and copying) as extras there.
//
//   CONFIG_REGISTER_CLASS(ItemConfig, "Game.ItemConfig") {
//       cls.Base<Common::BaseConfig>()
//           .Field("name", &ItemConfig::name).Comment("名字")
//           .Field("icon", &ItemConfig::icon).Asset()
//           .Field("costs", &ItemConfig::costs);
//   }
//
// Fields are read-only (for the table import and for the scripts) unless marked Writable(). Field
// types: the integer types, char16_t, float, double, bool, std::string, enumerations (members named
// through ConfigEnum<E>::Define), std::shared_ptr to a record class (a reference by id),
// std::shared_ptr<IVaryingNumber>, std::vector of these up to three levels, and ConfigList<X>.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "data/base_config.h"
#include "data/text_util.h"
#include "engine/type_registry.h"

namespace Common {

class ConfigManager;
struct ConfigClass;

// An error while turning a row into a record (reported by the lookup).
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A list field: accepted by the header check; its cells are not read.
template <class X>
class ConfigList : public std::vector<X> {
public:
    using std::vector<X>::vector;
};

// Member names of an enumeration for the table cells (cells may also give the number).
template <class E>
struct ConfigEnum {
    static_assert(std::is_enum_v<E>);
    static inline std::vector<std::pair<std::string, std::int64_t>> members;
    static void Define(std::initializer_list<std::pair<const char*, E>> list) {
        members.clear();
        for (auto& [n, v] : list) members.emplace_back(n, static_cast<std::int64_t>(v));
    }
};

struct ConfigReadContext {
    ConfigManager* manager;
    BaseConfig* record;  // the record being built
};

// Provided by the manager: a record of `cls` by the id in `cell` (none with the manager's messages).
std::shared_ptr<BaseConfig> ConfigResolveRecord(ConfigReadContext& ctx, const ConfigClass* cls, std::string_view cell);
// A varying-number cell: a tag or a number.
std::shared_ptr<IVaryingNumber> ConfigResolveVarying(ConfigReadContext& ctx, std::string_view cell);

// Table metadata of one column field, kept in the registry field's extras.
struct ConfigFieldInfo {
    const engine::TypeInfo* owner = nullptr;  // the registering class
    size_t index = 0;                         // of the field in owner->fields
    const std::string& name() const { return owner->fields[index].name; }

    std::string comment;
    bool hasComment = false;
    bool readOnly = true;
    bool asset = false;  // each non-empty text value joins the record's Assets
    bool path = false;   // marks a path; nothing reads it
    bool isArray = false;
    bool isList = false;
    bool isString = false;
    std::function<std::string()> typeName;
    // Reads a non-empty cell into the field; false when the value is none; throws ConfigError.
    std::function<bool(BaseConfig&, std::string_view cell, std::string_view typeCell, ConfigReadContext&)> read;
    std::function<void(const BaseConfig&, std::string&)> write;  // the exported cell text
    std::function<void(BaseConfig& to, const BaseConfig& from)> copy;
    std::function<void(std::vector<const ConfigClass*>&)> references;  // record classes it refers to
};

// Table metadata of a record class, kept in the registry type's extras.
struct ConfigClass {
    const engine::TypeInfo* info = nullptr;
    std::function<std::shared_ptr<BaseConfig>()> create;
    std::function<std::shared_ptr<BaseConfig>(const BaseConfig&)> clone;
    bool varying = false;  // implements IVaryingNumber

    const std::string& name() const { return info->name; }          // short name
    const std::string& fullName() const { return info->fullName; }  // with namespaces, '.'-joined
    const ConfigClass* base() const;
    bool IsSubclassOf(const ConfigClass* other) const;
    // The column fields this class declares, in order.
    std::vector<const ConfigFieldInfo*> OwnFields() const;
    // A public field of this class or of a base.
    const ConfigFieldInfo* FindField(std::string_view n) const;
    // This class's fields, then each base's, nearest first.
    std::vector<const ConfigFieldInfo*> AllFields() const;
    // From the top base down to this class.
    std::vector<const ConfigClass*> Chain() const;
};

// The key of the metadata in the registry's extras.
inline constexpr const char* kConfigExtra = "config";

// The record-class metadata of a registered type; null for any other type.
const ConfigClass* ConfigClassOf(const engine::TypeInfo* type);
// The class of a record object (its dynamic class).
const ConfigClass* ConfigClassOf(const BaseConfig& record);
// By the registered full name.
const ConfigClass* FindConfigClass(std::string_view fullName);
const ConfigFieldInfo* ConfigFieldOf(const engine::FieldInfo& field);
template <class T>
const ConfigClass* ConfigClassOf() {
    static std::atomic<const ConfigClass*> cached{nullptr};
    const ConfigClass* c = cached.load(std::memory_order_acquire);
    if (!c) {
        c = ConfigClassOf(engine::TypeOf<T>());
        if (c) cached.store(c, std::memory_order_release);
    }
    return c;
}

}  // namespace Common

namespace data::detail {

template <class V>
struct IsRecordPtr : std::false_type {};
template <class R>
struct IsRecordPtr<std::shared_ptr<R>> : std::bool_constant<std::is_base_of_v<Common::BaseConfig, R>> {
    using Record = R;
};
template <class V>
constexpr bool kIsVarying = std::is_same_v<V, std::shared_ptr<Common::IVaryingNumber>>;

template <class V>
struct Shape {
    static constexpr int depth = 0;
    static constexpr bool list = false;
    using Scalar = V;
};
template <class X>
struct Shape<std::vector<X>> {
    static constexpr int depth = Shape<X>::depth + 1;
    static constexpr bool list = false;
    using Scalar = typename Shape<X>::Scalar;
};
template <class X>
struct Shape<Common::ConfigList<X>> {
    static constexpr int depth = 0;
    static constexpr bool list = true;
    using Scalar = X;
};

template <class V>
constexpr bool kIsInteger = std::is_integral_v<V> && !std::is_same_v<V, bool> && !std::is_same_v<V, char16_t> &&
                            !std::is_same_v<V, char32_t> && !std::is_same_v<V, wchar_t>;

inline std::string Underscores(std::string_view cell) {
    std::string t(cell);
    for (char& c : t)
        if (c == '_') c = '-';
    return t;
}

// "E" followed by a digit gets a "+", so "1E5" reads as written while "1E+5" and "1E-5" stay valid.
inline std::string ExponentSigns(std::string t) {
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == 'E' && t[i + 1] >= '0' && t[i + 1] <= '9') t.insert(i + 1, 1, '+');
    return t;
}

inline std::string NumberText(std::string t) {
    for (size_t p; (p = t.find("E+")) != std::string::npos;) t.erase(p + 1, 1);
    return t;
}

template <class E>
bool ReadEnum(std::string_view cell, E& out) {
    for (auto& [n, v] : Common::ConfigEnum<E>::members)
        if (n == cell) {
            out = static_cast<E>(v);
            return true;
        }
    using U = std::underlying_type_t<E>;
    U v{};
    if (!data::text::ParseInteger(cell, v)) return false;
    out = static_cast<E>(v);
    return true;
}

template <class V>
std::string ScalarTypeName() {
    if constexpr (std::is_same_v<V, bool>) return "bool";
    else if constexpr (std::is_same_v<V, char16_t>) return "char";
    else if constexpr (kIsInteger<V>) {
        constexpr bool s = std::is_signed_v<V>;
        if constexpr (sizeof(V) == 1) return s ? "sbyte" : "byte";
        else if constexpr (sizeof(V) == 2) return s ? "short" : "ushort";
        else if constexpr (sizeof(V) == 4) return s ? "int" : "uint";
        else return s ? "long" : "ulong";
    } else if constexpr (std::is_same_v<V, float>) return "float";
    else if constexpr (std::is_same_v<V, double>) return "double";
    else if constexpr (std::is_same_v<V, std::string>) return "string";
    else if constexpr (std::is_enum_v<V>) return "enum";
    else if constexpr (kIsVarying<V>) return "IVaryingNumber";
    else if constexpr (IsRecordPtr<V>::value) {
        const Common::ConfigClass* c = Common::ConfigClassOf<typename IsRecordPtr<V>::Record>();
        return c ? c->name() : std::string("?");
    } else {
        static_assert(sizeof(V) == 0, "this field type has no table type name");
        return {};
    }
}

template <class V>
std::string TypeName() {
    using S = Shape<V>;
    if constexpr (S::list) return TypeName<typename S::Scalar>() + "List";
    else if constexpr (S::depth > 0) return TypeName<typename V::value_type>() + "[]";
    else return ScalarTypeName<V>();
}

// A single value from its cell. An empty cell (an array element) gives the type's default.
template <class V>
bool ReadScalar(std::string_view cell, V& out, Common::ConfigReadContext& ctx) {
    if constexpr (std::is_same_v<V, std::string>) {
        out.assign(cell);
        return true;
    } else if constexpr (IsRecordPtr<V>::value) {
        using R = typename IsRecordPtr<V>::Record;
        out = std::dynamic_pointer_cast<R>(Common::ConfigResolveRecord(ctx, Common::ConfigClassOf<R>(), cell));
        return out != nullptr;
    } else if constexpr (kIsVarying<V>) {
        if (cell.empty()) return false;
        out = Common::ConfigResolveVarying(ctx, cell);
        return out != nullptr;
    } else {
        if (cell.empty()) {
            out = V{};
            return true;
        }
        if constexpr (std::is_same_v<V, bool>) {
            std::string lower(cell);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            out = lower == "true" || cell == "1";
            return true;
        } else if constexpr (std::is_same_v<V, char16_t>) {
            engine::utf8::Char c = engine::utf8::Decode(cell, 0);
            if (c.bytes != cell.size() || c.units != 1 || c.cp >= engine::utf8::kInvalidByte) return false;
            out = static_cast<char16_t>(c.cp);
            return true;
        } else if constexpr (kIsInteger<V>) {
            if constexpr (sizeof(V) == 1) return data::text::ParseInteger(cell, out);
            else return data::text::ParseInteger(Underscores(cell), out);
        } else if constexpr (std::is_same_v<V, float>) {
            return data::text::ParseFloat(Underscores(cell), out);
        } else if constexpr (std::is_same_v<V, double>) {
            return data::text::ParseDouble(ExponentSigns(Underscores(cell)), out);
        } else if constexpr (std::is_enum_v<V>) {
            return ReadEnum(cell, out);
        } else {
            static_assert(sizeof(V) == 0, "this field type has no cell conversion");
            return false;
        }
    }
}

template <class V>
bool ReadArray(std::string_view cell, std::string_view sep, V& out, Common::ConfigReadContext& ctx) {
    using X = typename V::value_type;
    constexpr int depth = Shape<V>::depth;
    static_assert(depth <= 3, "arrays nest three levels deep at most");
    out.clear();
    if constexpr (depth == 1) {
        for (const std::string& part : data::text::Split(cell, sep)) {
            X x{};
            if constexpr (std::is_enum_v<X>) {
                if (!ReadEnum(part, x)) throw Common::ConfigError("'" + part + "' is not a member of the enumeration");
            } else if (!ReadScalar(part, x, ctx)) {
                return false;
            }
            out.push_back(std::move(x));
        }
    } else {
        for (const std::string& part : data::text::Split(cell, depth == 3 ? "`" : "|")) {
            X inner;
            if (!ReadArray(part, sep, inner, ctx)) return false;
            out.push_back(std::move(inner));
        }
    }
    return true;
}

template <class V>
void WriteScalar(const V& v, std::string& out) {
    if constexpr (std::is_same_v<V, bool>) out += v ? "1" : "0";
    else if constexpr (std::is_same_v<V, char16_t>) engine::utf8::AppendUnchecked(out, v);
    else if constexpr (kIsInteger<V>) out += std::to_string(v);
    else if constexpr (std::is_same_v<V, float>) out += NumberText(data::text::FormatFloat(v));
    else if constexpr (std::is_same_v<V, double>) out += NumberText(data::text::FormatDouble(v));
    else if constexpr (std::is_same_v<V, std::string>) {
        // Line breaks would end the row; write them as the escapes the import reads back.
        for (char c : v) {
            if (c == '\r') out += "\\r";
            else if (c == '\n') out += "\\n";
            else out.push_back(c);
        }
    } else if constexpr (std::is_enum_v<V>) out += std::to_string(static_cast<std::int64_t>(v));
    else if constexpr (IsRecordPtr<V>::value) {
        if (v) out += std::to_string(v->id);
    } else if constexpr (kIsVarying<V>) {
        if (!v) return;
        if (auto* rec = dynamic_cast<const Common::BaseConfig*>(v.get())) out += "@Varying:" + std::to_string(rec->id);
        else if (auto* c = dynamic_cast<const Common::ConstantVarNumber*>(v.get())) out += NumberText(data::text::FormatDouble(c->Value));
        else out += NumberText(data::text::FormatDouble(v->GetValue(Common::VaryingExtension::DefaultEx())));
    }
}

template <class V>
void WriteValue(const V& v, std::string& out) {
    using S = Shape<V>;
    if constexpr (S::list || S::depth == 1) {
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out.push_back('+');
            WriteScalar(v[i], out);
        }
    } else if constexpr (S::depth > 1) {
        const char* sep = S::depth == 3 ? "`" : "|";
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += sep;
            WriteValue(v[i], out);
        }
    } else {
        WriteScalar(v, out);
    }
}

inline void AddAssets(Common::BaseConfig& into, const Common::BaseConfig* from) {
    if (!from || from->_assets == into._assets) return;
    into.Assets().insert(from->Assets().begin(), from->Assets().end());
}
template <class P>
void AddAssetsOf(Common::BaseConfig& into, const P& value) {
    AddAssets(into, dynamic_cast<const Common::BaseConfig*>(value.get()));
}

// The separator of the innermost array elements: the character after "@" in a "[]@" type cell.
std::string ArraySeparator(std::string_view typeCell);

}  // namespace data::detail

namespace Common {

template <class T>
class ConfigClassBuilder {
public:
    explicit ConfigClassBuilder(std::string fullName) : engine_(std::move(fullName)) {
        static_assert(std::is_base_of_v<BaseConfig, T>, "record classes derive from Common::BaseConfig");
        auto cls = std::make_shared<ConfigClass>();
        cls->info = &engine_.info();
        cls->create = [] { return std::static_pointer_cast<BaseConfig>(std::make_shared<T>()); };
        if constexpr (std::is_copy_constructible_v<T>)
            cls->clone = [](const BaseConfig& b) {
                return std::static_pointer_cast<BaseConfig>(std::make_shared<T>(static_cast<const T&>(b)));
            };
        cls->varying = std::is_base_of_v<IVaryingNumber, T>;
        cls_ = cls.get();
        engine_.info().extras[kConfigExtra] = std::shared_ptr<const ConfigClass>(std::move(cls));
    }

    template <class B>
    ConfigClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        engine_.template Base<B>();
        return *this;
    }

    template <class V>
    ConfigClassBuilder& Field(std::string name, V T::*member) {
        namespace d = data::detail;
        using S = d::Shape<V>;
        engine_.Field(name, member);
        engine::FieldInfo& field = engine_.info().fields.back();
        auto info = std::make_shared<ConfigFieldInfo>();
        ConfigFieldInfo& f = *info;
        f.owner = &engine_.info();
        f.index = engine_.info().fields.size() - 1;
        f.isArray = S::depth > 0;
        f.isList = S::list;
        f.isString = std::is_same_v<V, std::string>;
        f.typeName = [] { return d::TypeName<V>(); };
        f.read = [member](BaseConfig& rec, std::string_view cell, std::string_view typeCell, ConfigReadContext& ctx) {
            V& slot = static_cast<T&>(rec).*member;
            if constexpr (S::list) {
                throw ConfigError("list fields are not implemented");
                return false;
            } else if constexpr (S::depth > 0) {
                V value;
                if (!d::ReadArray(cell, d::ArraySeparator(typeCell), value, ctx)) return false;
                if constexpr (S::depth == 1 && (d::IsRecordPtr<typename S::Scalar>::value || d::kIsVarying<typename S::Scalar>))
                    for (auto& e : value) d::AddAssetsOf(rec, e);
                slot = std::move(value);
                return true;
            } else {
                V value{};
                if (!d::ReadScalar(cell, value, ctx)) return false;
                if constexpr (d::IsRecordPtr<V>::value || d::kIsVarying<V>) d::AddAssetsOf(rec, value);
                slot = std::move(value);
                return true;
            }
        };
        f.write = [member](const BaseConfig& rec, std::string& out) { d::WriteValue(static_cast<const T&>(rec).*member, out); };
        f.copy = [member](BaseConfig& to, const BaseConfig& from) {
            static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
        };
        f.references = [](std::vector<const ConfigClass*>& out) {
            using Scalar = typename S::Scalar;
            if constexpr (d::IsRecordPtr<Scalar>::value && S::depth <= 2)
                if (const ConfigClass* c = ConfigClassOf<typename d::IsRecordPtr<Scalar>::Record>()) out.push_back(c);
        };
        // Read-only for the scripts too; Writable() gives the setter back.
        setter_ = std::move(field.bindSet);
        field.bindSet = nullptr;
        last_ = info.get();
        field.extras[kConfigExtra] = std::shared_ptr<const ConfigFieldInfo>(std::move(info));
        return *this;
    }

    ConfigClassBuilder& Comment(std::string comment) {
        Last().comment = std::move(comment);
        Last().hasComment = true;
        return *this;
    }
    ConfigClassBuilder& Asset() {
        Last().asset = true;
        return *this;
    }
    ConfigClassBuilder& Path() {
        Last().path = true;
        return *this;
    }
    ConfigClassBuilder& Writable() {
        Last().readOnly = false;
        engine_.info().fields[Last().index].bindSet = setter_;
        return *this;
    }

    ConfigClass& info() { return *cls_; }
    engine::TypeBuilder<T>& engineType() { return engine_; }

private:
    ConfigFieldInfo& Last() {
        if (!last_) throw std::logic_error("a field mark needs a field before it");
        return *last_;
    }
    engine::TypeBuilder<T> engine_;
    ConfigClass* cls_ = nullptr;
    ConfigFieldInfo* last_ = nullptr;
    std::function<void(void*, engine::ValueReader&, int)> setter_;
};

#define CONFIG_REGISTER_CLASS(Class, FullName)                                                        \
    static void ENGINE_CONCAT(RegisterConfig_, __LINE__)(::Common::ConfigClassBuilder<Class> & cls);  \
    static const bool ENGINE_CONCAT(configRegistered_, __LINE__) = [] {                               \
        ::Common::ConfigClassBuilder<Class> builder(FullName);                                         \
        ENGINE_CONCAT(RegisterConfig_, __LINE__)(builder);                                             \
        return true;                                                                                   \
    }();                                                                                               \
    static void ENGINE_CONCAT(RegisterConfig_, __LINE__)(::Common::ConfigClassBuilder<Class> & cls)

}  // namespace Common
