#include "engine/object.h"

#include <atomic>

#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

namespace {
std::atomic<int> g_nextInstanceId{1};
}

Object::Object() : instanceId_(g_nextInstanceId.fetch_add(1)) {}
Object::~Object() = default;

void Object::Destroy(Object* obj) {
    if (IsNull(obj)) return;
    if (Player* p = Player::Current())
        p->QueueDestroy(obj);
    else
        DestroyImmediate(obj);
}

void Object::DestroyImmediate(Object* obj) {
    if (IsNull(obj)) return;
    obj->DestroyNow();
}

void Object::DestroyNow() { MarkDestroyed(); }

const TypeInfo* Object::GetTypeInfo() const { return TypeRegistry::Get().Find(std::type_index(typeid(*this))); }

ENGINE_REGISTER_TYPE(Object, "Object") {
    type.Property(
            "name", [](Object* o) { return o->name(); }, [](Object* o, std::string n) { o->set_name(std::move(n)); })
        .Method("GetInstanceID", &Object::GetInstanceID)
        .StaticMethod("Destroy", +[](Object* o) { Object::Destroy(o); })
        .StaticMethod("DestroyImmediate", +[](Object* o) { Object::DestroyImmediate(o); });
}

}  // namespace engine
