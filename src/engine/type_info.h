// The registry of the host's classes and enumerations as its readers see it: serialised fields,
// properties, methods, constructors and static members by name, and the script-value interfaces
// their adapters use. Templates, scenes and data assets set fields through it; the reflection helpers
// and the binding find members through it. Registration is in engine/type_registry.h; how values
// cross to the scripts is in engine/marshal.h.
#pragma once

#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/json_types.h"
#include "engine/object.h"

namespace engine {

struct TypeInfo;
class Component;
class ValueReader;
class ValueWriter;

// A dynamically typed value for reflective calls: none, bool, integer, number, text, an engine
// object, or anything else boxed.
using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, Ref<Object>, std::any>;

// A script value that does not fit the host type it is converted to, or a call the binding cannot make.
class BindingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a script value is, as far as conversions care.
enum class ScriptType { None, Bool, Number, String, Table, Function, Object, Other };

// A host value boxed for the scripts that is not an object of a registered class: lists, maps,
// callbacks and opaque values. The scripting side calls these to work on the box.
struct BoxOps {
    enum class Kind { List, Map, Callable, Opaque };
    Kind kind = Kind::Opaque;
    const std::type_info* type = nullptr;  // the boxed C++ type
    const char* name = "";                 // for messages
    std::any (*toAny)(const std::shared_ptr<void>& box) = nullptr;
    // Lists (indices from 0).
    std::int64_t (*count)(const void*) = nullptr;
    void (*get)(const void*, std::int64_t index, ValueWriter&) = nullptr;
    void (*set)(void*, std::int64_t index, ValueReader&, int slot) = nullptr;
    void (*add)(void*, ValueReader&, int slot) = nullptr;
    void (*insert)(void*, std::int64_t index, ValueReader&, int slot) = nullptr;
    void (*removeAt)(void*, std::int64_t index) = nullptr;
    std::int64_t (*indexOf)(const void*, ValueReader&, int slot) = nullptr;  // -1 when absent
    void (*clear)(void*) = nullptr;
    // Maps.
    bool (*find)(const void*, ValueReader&, int keySlot, ValueWriter&) = nullptr;  // writes the value
    void (*put)(void*, ValueReader&, int keySlot, int valueSlot) = nullptr;
    bool (*erase)(void*, ValueReader&, int keySlot) = nullptr;
    // Writes the key and value of the entry after the key at `keySlot` (none: the first); false at the end.
    bool (*next)(const void*, ValueReader&, int keySlot, ValueWriter&) = nullptr;
    // Callables: reads `count` arguments from `base`, writes the results, returns their number.
    int (*invoke)(const void*, ValueReader&, int base, int count, ValueWriter&) = nullptr;
};

// Incoming script values (the binding's view of a Lua stack), addressed by slot.
class ValueReader {
public:
    virtual ScriptType TypeAt(int slot) const = 0;
    // 2 for an integer, 1 for a float with an integral value, 0 otherwise.
    virtual int IntegerMatch(int slot) const = 0;
    // The converters below throw BindingError on a value that does not fit.
    virtual bool ToBool(int slot) = 0;  // none reads false
    virtual std::int64_t ToInteger(int slot) = 0;
    virtual double ToNumber(int slot) = 0;
    virtual std::string_view ToString(int slot) = 0;  // valid for the rest of the call
    // An object of `type` or a subclass, as a `type` pointer; null for none and for a destroyed engine
    // object. `engine` says the host wants an engine object (then a null `type` takes any, as Object*).
    // A table converts to a fresh object of a value type; `owner` then receives what keeps it alive.
    virtual void* ToObject(int slot, const TypeInfo* type, bool engine, std::shared_ptr<void>* owner) = 0;
    // 2 exact, 1 convertible (none, a subclass), 0 no.
    virtual int MatchObject(int slot, const TypeInfo* type, bool engine) const = 0;
    // The value of a box of exactly this C++ type, or null.
    virtual void* ToBoxed(int slot, const std::type_info& type, std::shared_ptr<void>* owner) = 0;
    virtual bool IsBoxed(int slot, const std::type_info& type) const = 0;
    virtual std::shared_ptr<class ScriptFunction> ToFunction(int slot) = 0;
    virtual const TypeInfo* ToType(int slot) = 0;  // a type value, class table or type name; none reads null
    virtual std::any ToAny(int slot) = 0;
    // Tables: the sequence length, element access and iteration (keys and values pushed above Top()).
    virtual std::int64_t Length(int slot) = 0;
    virtual int PushIndex(int slot, std::int64_t index) = 0;  // returns the pushed value's slot
    virtual void PushNil() = 0;
    // Like lua_next: with the previous key on top, pushes the next key and value; false at the end.
    virtual bool Next(int slot) = 0;
    virtual int Top() const = 0;
    virtual void SetTop(int top) = 0;
    // Throws the binding's error for a value that is not `expected`.
    [[noreturn]] void Mismatch(int slot, std::string_view expected) {
        ThrowMismatch(slot, expected);
        std::terminate();
    }
    // Throws the binding's error for a value of the right kind that does not fit, `why` saying how.
    [[noreturn]] void Reject(int slot, const std::string& why) {
        ThrowRejected(slot, why);
        std::terminate();
    }

protected:
    ~ValueReader() = default;
    virtual void ThrowMismatch(int slot, std::string_view expected) = 0;
    virtual void ThrowRejected(int slot, const std::string& why) = 0;
};

// Outgoing script values, each pushed after the previous one.
class ValueWriter {
public:
    virtual void Nil() = 0;
    virtual void Bool(bool v) = 0;
    virtual void Integer(std::int64_t v) = 0;
    virtual void Number(double v) = 0;
    virtual void String(std::string_view v) = 0;
    // Null writes none; a destroyed object writes its existing script value, or none.
    virtual void EngineObject(Object* obj, const TypeInfo* staticType) = 0;
    // A plain host object kept alive by `owner`; `ptr` is the object as `type`.
    virtual void PlainObject(std::shared_ptr<void> owner, void* ptr, const TypeInfo* type) = 0;
    virtual void Boxed(std::shared_ptr<void> value, const BoxOps& ops) = 0;
    // The script function behind a callback target key; false (nothing written) when `key` is not one.
    virtual bool ScriptFunctionOf(const void* key) = 0;
    virtual void Type(const TypeInfo* type) = 0;
    virtual void Any(const std::any& value) = 0;

protected:
    ~ValueWriter() = default;
};

// One host value handed to a script function: scalars and text travel inline, anything else as a
// pointer to the value and its marshaller.
struct ScriptArg {
    enum class Kind : std::uint8_t { Nil, Bool, Integer, Number, String, Other };
    Kind kind = Kind::Nil;
    union {
        bool b;
        std::int64_t i;
        double d;
        std::size_t size;  // String: bytes at `ptr`
    };
    const void* ptr = nullptr;                                  // String: the text; Other: the value
    void (*write)(ValueWriter&, const void* value) = nullptr;  // Other
};

// What the host wants back from a script function. The callee reads an integer within [min, max], a
// number or a boolean in place when the value fits (and sets `inPlace`); otherwise, and for every other
// kind, `read` converts it into `out` or throws the conversion's error.
struct ScriptResult {
    enum class Kind : std::uint8_t { Integer, Number, Bool, Other };
    Kind kind = Kind::Other;
    bool inPlace = false;
    union {
        bool b;
        std::int64_t i;
        double d;
    };
    std::int64_t min = 0, max = 0;  // Integer
    void (*read)(ValueReader&, int slot, void* out) = nullptr;
    void* out = nullptr;
};

// A script function held by a host callback. The binding implements it over its checked references.
class ScriptFunction {
public:
    virtual ~ScriptFunction() = default;
    // Calls with `args` and reads the first result into `result` (none wanted: null). False when the call
    // must not happen: the VM is gone, or this is not the VM's thread (which is logged). Throws the
    // script error, and a result's conversion error, as exceptions.
    virtual bool Call(const ScriptArg* args, int nargs, ScriptResult* result) = 0;
};

struct FieldInfo {
    std::string name;
    std::function<void(Object&, const Json&)> fromJson;  // throws on a value of the wrong shape
    std::function<Json(const Object&)> toJson;
    // Set when the field holds a handle to an engine object (resolved by the template loader).
    std::function<void(Object&, Object*)> setObject;
    std::function<Object*(const Object&)> getObject;
    const std::type_info* valueType = nullptr;
    bool serialized = true;  // false: templates neither read nor write it (callbacks, script values)
    // The binding's access: `self` is the object as the registering type; `owner` keeps it alive (so a
    // list field can be handed out shared).
    std::function<void(void* self, const std::shared_ptr<void>& owner, ValueWriter&)> bindGet;
    std::function<void(void* self, ValueReader&, int slot)> bindSet;  // empty for read-only
    // Free-form per-field data for later layers.
    std::map<std::string, std::any> extras;
};

struct PropertyInfo {
    std::string name;
    bool isStatic = false;
    std::function<Variant(Object*)> get;               // reflective access (engine objects and statics)
    std::function<void(Object*, const Variant&)> set;  // empty for read-only
    std::function<void(void* self, const std::shared_ptr<void>& owner, ValueWriter&)> bindGet;
    std::function<void(void* self, ValueReader&, int slot)> bindSet;  // empty for read-only
};

struct MethodInfo {
    std::string name;
    bool isStatic = false;
    int arity = 0;  // script-visible parameters (out parameters excluded)
    // Reflective call with every parameter in `args` (out parameters are written back there).
    std::function<Variant(Object*, std::vector<Variant>&)> invoke;
    // The binding's call: reads `arity` arguments from `base`, writes the result then the out
    // parameters, returns how many values it wrote.
    std::function<int(void* self, ValueReader&, int base, ValueWriter&)> call;
    // Sum of the arguments' match scores for overload choice; -1 when one does not fit.
    int (*match)(ValueReader&, int base) = nullptr;
};

enum class TypeKind { Class, Enum };

struct TypeInfo {
    std::string name;      // without namespace
    std::string fullName;  // namespaces joined with '.'
    const TypeInfo* base = nullptr;
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<Object>()> factory;
    bool component = false;
    std::vector<FieldInfo> fields;
    std::vector<PropertyInfo> properties;  // static fields and static properties included
    std::vector<MethodInfo> methods;
    // Free-form per-type data that the layers above the registry attach.
    std::map<std::string, std::any> extras;

    TypeKind kind = TypeKind::Class;
    bool engineObject = false;  // derives from Object: scripts hold it by handle
    std::vector<MethodInfo> constructors;
    bool noConstructor = false;                                  // scripts cannot construct it
    std::vector<std::pair<std::string, std::int64_t>> enumValues;  // in declaration order
    // Pointer plumbing, filled by the builders.
    void* (*toBase)(void*) = nullptr;                  // this type's pointer to its base's
    void* (*fromObject)(Object*) = nullptr;            // engine types: the checked down-cast
    const void* (*mostDerived)(const void*) = nullptr;  // polymorphic types: the complete object
    const std::type_info* (*dynamicType)(const void*) = nullptr;
    std::function<std::shared_ptr<void>()> create;  // plain types: a default instance
    // The object as a std::any of its own pointer type (Ref<T> for engine objects, shared_ptr<T> else).
    std::any (*toAny)(void* self, const std::shared_ptr<void>& owner) = nullptr;
    // Plain types with operator==: value equality for the scripts' ==.
    bool (*equals)(const void*, const void*) = nullptr;

    bool IsComponent() const { return component; }
    bool IsEnum() const { return kind == TypeKind::Enum; }
    bool IsSubclassOf(const TypeInfo* other) const;
    // These search the base chain too.
    const FieldInfo* FindField(std::string_view n) const;
    const PropertyInfo* FindProperty(std::string_view n) const;
    std::vector<const MethodInfo*> FindMethods(std::string_view n) const;
    // `p` (this type) as a pointer to `target`, an ancestor; null when `target` is not one.
    void* UpcastTo(void* p, const TypeInfo* target) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();

    TypeInfo& Add(std::type_index type, std::string fullName);
    // The entry of a type that may register later (a base named before its own registration ran).
    TypeInfo& Reserve(std::type_index type);
    // By class name or full name.
    const TypeInfo* Find(std::string_view name) const;
    // By full name only.
    const TypeInfo* FindFull(std::string_view fullName) const;
    const TypeInfo* Find(std::type_index type) const;
    std::vector<const TypeInfo*> All() const;

    // Two types under one full name, or under one class name that no type has as its full name: the
    // name then finds one of them by chance, so the player refuses to start (CheckNames) on a clash.
    struct NameClash {
        std::string name, first, second;  // the name, then the full names of the two owners
    };
    std::vector<NameClash> Clashes() const;
    // Logs each clash as an error; false when there is one.
    bool CheckNames() const;

    // How a std::any holding a value of `type` reaches the scripts.
    using AnyWriter = void (*)(const std::any&, ValueWriter&);
    void AddAnyWriter(std::type_index type, AnyWriter writer);
    AnyWriter FindAnyWriter(std::type_index type) const;

private:
    std::map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
    std::map<std::string, TypeInfo*, std::less<>> byFullName_;
    std::map<std::string, TypeInfo*, std::less<>> byShortName_;  // the first owner of each class name
    std::unordered_map<std::type_index, AnyWriter> anyWriters_;
    std::vector<NameClash> fullNameClashes_;
};

template <class T>
const TypeInfo* TypeOf() {
    static std::atomic<const TypeInfo*> cached{nullptr};
    const TypeInfo* t = cached.load(std::memory_order_acquire);
    if (!t) {
        t = TypeRegistry::Get().Find(std::type_index(typeid(T)));
        if (t) cached.store(t, std::memory_order_release);
    }
    return t;
}

// The registered type of an object's dynamic class (used by GetTypeInfo overrides).
#define ENGINE_TYPE_INFO(Class) \
    const ::engine::TypeInfo* GetTypeInfo() const override { return ::engine::TypeOf<Class>(); }

}  // namespace engine
