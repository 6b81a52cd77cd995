#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "services/quil_material_creater.h"
#include "services/quil_ref_extends.h"
#include "engine/object.h"
#include "engine/type_registry.h"

using engine::Object;
using engine::Ref;
using engine::TypeOf;
using engine::Variant;

namespace {

class RefBase : public Object {
public:
    ENGINE_TYPE_INFO(RefBase)
    int shared = 1;
    int baseOnly = 2;
    static inline int counter = 0;
    int Add(int a, int b) { return a + b; }
};

class RefDerived : public RefBase {
public:
    ENGINE_TYPE_INFO(RefDerived)
    std::string shared = "derived";
    float speed = 1.5f;
    Ref<Object> target;
    int level = 3;
    int Twice(int x) { return 2 * x; }
    int Over(int x) { return x; }
    int Over(int x, int y) { return x + y; }
    int Fails() { throw std::logic_error("inside the method"); }
    static int StaticTwice(int x) { return 2 * x; }
};

}  // namespace

ENGINE_REGISTER_TYPE(RefBase, "Test.RefBase") {
    type.Base<Object>()
        .Field("shared", &RefBase::shared)
        .Field("baseOnly", &RefBase::baseOnly)
        .StaticField("counter", &RefBase::counter)
        .Method("Add", &RefBase::Add);
}
ENGINE_REGISTER_TYPE(RefDerived, "Test.RefDerived") {
    type.Base<RefBase>()
        .Field("shared", &RefDerived::shared)
        .Field("speed", &RefDerived::speed)
        .Field("target", &RefDerived::target)
        .Property("Level", [](RefDerived* d) { return d->level; }, [](RefDerived* d, int v) { d->level = v; })
        .Property("ReadOnly", [](RefDerived* d) { return d->level; })
        .Method("Twice", &RefDerived::Twice)
        .Method("Over", static_cast<int (RefDerived::*)(int)>(&RefDerived::Over))
        .Method("Over", static_cast<int (RefDerived::*)(int, int)>(&RefDerived::Over))
        .Method("Fails", &RefDerived::Fails)
        .StaticMethod("StaticTwice", &RefDerived::StaticTwice);
}

namespace {

struct ReflectionTest : ::testing::Test {
    void SetUp() override {
        QuilRefExtends::ClearCaches();
        RefBase::counter = 0;
    }
    void TearDown() override { QuilRefExtends::ClearCaches(); }
    std::shared_ptr<RefDerived> obj = engine::New<RefDerived>();
};

template <class T>
T As(const Variant& v) {
    EXPECT_TRUE(std::holds_alternative<T>(v)) << "variant index " << v.index();
    return std::holds_alternative<T>(v) ? std::get<T>(v) : T{};
}

TEST_F(ReflectionTest, SerialisableListsPreferTheDerivedMemberAndSkipReadOnlyProperties) {
    const auto& fields = QuilRefExtends::GetAllSerializeFields(TypeOf<RefDerived>());
    std::vector<std::string> names;
    for (auto& [name, f] : fields) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"baseOnly", "shared", "speed", "target"}));
    EXPECT_EQ(fields.at("shared")->toJson(*obj), "derived");  // the type's own, not the base's
    EXPECT_EQ(&fields, &QuilRefExtends::GetAllSerializeFields(TypeOf<RefDerived>()));  // cached

    const auto& props = QuilRefExtends::GetAllSerializeProperties(TypeOf<RefDerived>());
    EXPECT_TRUE(props.count("Level"));
    EXPECT_TRUE(props.count("name"));  // the engine object's own
    EXPECT_FALSE(props.count("ReadOnly"));
}

TEST_F(ReflectionTest, SingleLookupsFillThePerTypeMapsAndFullListsStayComplete) {
    const engine::FieldInfo* inBase = QuilRefExtends::GetSerializeField(TypeOf<RefDerived>(), "baseOnly");
    ASSERT_TRUE(inBase);
    EXPECT_EQ(QuilRefExtends::AllSerializeFieldsCache.at(TypeOf<RefBase>()).count("baseOnly"), 1u);
    EXPECT_EQ(QuilRefExtends::GetSerializeField(TypeOf<RefDerived>(), "nothing"), nullptr);
    EXPECT_EQ(QuilRefExtends::GetSerializePropertie(TypeOf<RefDerived>(), "ReadOnly"), nullptr);
    ASSERT_TRUE(QuilRefExtends::GetSerializePropertie(TypeOf<RefDerived>(), "Level"));
    EXPECT_EQ(QuilRefExtends::GetAllSerializeFields(TypeOf<RefDerived>()).size(), 4u);
    EXPECT_EQ(QuilRefExtends::GetAllSerializeFields(TypeOf<RefBase>()).size(), 2u);
}

TEST_F(ReflectionTest, FieldsAreReadAndWrittenByName) {
    EXPECT_DOUBLE_EQ(As<double>(QuilRefExtends::GetPublicField(obj.get(), "speed")), 1.5);
    EXPECT_EQ(As<std::string>(QuilRefExtends::GetNonPublicField(obj.get(), "shared")), "derived");
    EXPECT_EQ(As<std::int64_t>(QuilRefExtends::GetPublicField(obj.get(), "baseOnly")), 2);

    EXPECT_TRUE(QuilRefExtends::SetPublicField(obj.get(), "speed", 4.0));
    EXPECT_FLOAT_EQ(obj->speed, 4.0f);
    auto other = engine::New<RefDerived>();
    EXPECT_TRUE(QuilRefExtends::SetNonPublicField(obj.get(), "target", Ref<Object>(other.get())));
    EXPECT_EQ(obj->target.get(), other.get());
    EXPECT_EQ(As<Ref<Object>>(QuilRefExtends::GetPublicField(obj.get(), "target")).get(), other.get());
    EXPECT_THROW(QuilRefExtends::SetPublicField(obj.get(), "speed", std::string("fast")), std::exception);

    EXPECT_FALSE(QuilRefExtends::SetPublicField(obj.get(), "missing", std::int64_t{9}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(QuilRefExtends::GetPublicField(obj.get(), "missing")));
    EXPECT_FALSE(QuilRefExtends::SetPublicField(nullptr, "speed", 1.0));

    EXPECT_TRUE(QuilRefExtends::SetPublicStaticField(obj.get(), "counter", std::int64_t{7}));  // a base's static
    EXPECT_EQ(RefBase::counter, 7);
    EXPECT_EQ(As<std::int64_t>(QuilRefExtends::GetNonPublicStaticField(obj.get(), "counter")), 7);
}

TEST_F(ReflectionTest, TheFirstLookupOfANameDecidesForLaterOnes) {
    // An instance lookup of the static name finds nothing, and the static lookup then hits that miss.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(QuilRefExtends::GetPublicField(obj.get(), "counter")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(QuilRefExtends::GetPublicStaticField(obj.get(), "counter")));
    EXPECT_EQ(QuilRefExtends::AllSingleFieldsCache.at(TypeOf<RefDerived>()).size(), 1u);
}

TEST_F(ReflectionTest, MethodsAreCalledByNameInAnyLetterCase) {
    EXPECT_EQ(As<std::int64_t>(QuilRefExtends::InvokePublicMethod(obj.get(), "tWiCe", {std::int64_t{21}})), 42);
    EXPECT_EQ(As<std::int64_t>(QuilRefExtends::InvokeNonPublicMethod(obj.get(), "add", {std::int64_t{2}, std::int64_t{3}})), 5);
    EXPECT_EQ(As<std::int64_t>(QuilRefExtends::InvokePublicStaticMethod(obj.get(), "statictwice", {std::int64_t{4}})), 8);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(QuilRefExtends::InvokePublicMethod(obj.get(), "absent", {})));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(QuilRefExtends::InvokePublicStaticMethod(obj.get(), "Twice", {})));
    // Reflection's own errors reach the caller.
    EXPECT_THROW(QuilRefExtends::InvokePublicMethod(obj.get(), "Over", {std::int64_t{1}}), std::runtime_error);
    EXPECT_THROW(QuilRefExtends::InvokePublicMethod(obj.get(), "Fails", {}), std::logic_error);
}

TEST_F(ReflectionTest, MaterialsAreMadeForShadersFoundByName) {
    auto material = QuilMaterialCreater::CreateMaterial("Glow", "UI/Default");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->name(), "Glow");
    EXPECT_EQ(material->shader(), "UI/Default");
    EXPECT_EQ(QuilMaterialCreater::CreateMaterial("x", "No/Such"), nullptr);
    EXPECT_EQ(QuilMaterialCreater::CreateMaterial("x", std::shared_ptr<engine::Shader>()), nullptr);
    EXPECT_EQ(QuilMaterialCreater::GetShader("UI/Default"), QuilMaterialCreater::GetShader("UI/Default"));
    engine::Shader::Add("Custom/Fog");
    ASSERT_TRUE(QuilMaterialCreater::CreateMaterial("fog", "Custom/Fog"));
}

}  // namespace
