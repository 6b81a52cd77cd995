/*
 * Implements object identity, naming, destruction and the pooled storage behind New. Destroying is
 * separate from freeing: the base DestroyNow only sets a flag that handles check, while the memory
 * returns to its ObjectPool once the last shared and weak pointers are gone. Destroy hands the
 * object to the current Player's queue, or falls through to DestroyImmediate when there is none.
 * KeepUntilDestroyed holds an owning pointer for objects reachable only by handle.
 */
#include "engine/object.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ENGINE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ENGINE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ENGINE_POISON(p, n) ((void)(p), (void)(n))
#define ENGINE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

namespace {
std::atomic<int> g_nextInstanceId{1};
}

void KeepUntilDestroyed(std::shared_ptr<Object> object) {
    if (!object || object->IsDestroyed()) return;
    // Never freed: objects may be handed out during static destruction.
    static auto* mutex = new std::mutex;
    static auto* kept = new std::unordered_map<const Object*, std::shared_ptr<Object>>;
    static std::size_t pruneAt = 64;
    std::lock_guard lock(*mutex);
    kept->try_emplace(object.get(), std::move(object));
    // Destroyed ones are dropped whenever the list has doubled, so keeping costs amortised O(1).
    if (kept->size() >= pruneAt) {
        std::erase_if(*kept, [](const auto& entry) { return entry.second->IsDestroyed(); });
        // With 100 survivors the next prune waits for 200 entries; the floor of 64 keeps a small
        // list from being scanned on nearly every insert.
        pruneAt = std::max<std::size_t>(64, kept->size() * 2);
    }
}

Object::Object() : instanceId_(g_nextInstanceId.fetch_add(1)) {}
Object::~Object() = default;

const std::string& Object::name() const {
    static const std::string empty;
    return name_ ? *name_ : empty;
}

void Object::set_name(std::string n) {
    // Assigning in place keeps references already handed out by name() valid.
    if (name_)
        *name_ = std::move(n);
    else
        name_ = std::make_unique<std::string>(std::move(n));
}

namespace detail {

// Rounding the stride up to a multiple of the alignment gives each slot the same offset from a
// boundary. With size 100, align 8 and lead 16, align_ is 64 and stride_ 128; a chunk then pads 48
// bytes, so its objects start at 64, 192 and so on.
ObjectPool::ObjectPool(std::size_t size, std::size_t align, std::size_t lead) {
    align_ = align < 64 ? 64 : align;
    size_ = size;
    lead_ = lead % align_;
    stride_ = (size + align_ - 1) / align_ * align_;
}

void ObjectPool::SpinLock::lock() {
    // The inner loop only reads, so waiters do not keep writing the shared flag. Acquire pairs
    // with the release in unlock, which makes the previous holder's list changes visible.
    while (held.test_and_set(std::memory_order_acquire))
        while (held.test(std::memory_order_relaxed)) std::this_thread::yield();
}

void* ObjectPool::Allocate() {
    void* slot = nullptr;
    {
        std::lock_guard lock(lock_);
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            // Both are null at first, so the first call allocates a chunk too.
            if (next_ == end_) {
                // Chunks grow to 1024 slots; they are kept for reuse, never returned. The first slot
                // starts `lead_` bytes before the chunk's second boundary.
                std::size_t pad = lead_ ? align_ - lead_ : 0;
                char* chunk =
                    static_cast<char*>(::operator new(pad + stride_ * chunkSlots_, std::align_val_t(align_)));
                chunks_.push_back(chunk);
                ENGINE_POISON(chunk, pad + stride_ * chunkSlots_);
                next_ = chunk + pad;
                end_ = next_ + stride_ * chunkSlots_;
                if (chunkSlots_ < 1024) chunkSlots_ *= 2;
            }
            slot = next_;
            next_ += stride_;
        }
    }
    ENGINE_UNPOISON(slot, size_);
    return slot;
}

void ObjectPool::Free(void* slot) {
    // Poison before the slot is listed: afterwards another thread may already have taken and
    // unpoisoned it.
    ENGINE_POISON(slot, size_);
    std::lock_guard lock(lock_);
    free_.push_back(slot);
}

}  // namespace detail

void Object::Destroy(Object* obj) {
    if (IsNull(obj)) return;
    if (Player* p = Player::Current())
        p->QueueDestroy(obj);
    else
        DestroyImmediate(obj);
}

void Object::Destroy(Object* obj, float seconds) {
    if (IsNull(obj)) return;
    // Without a player the delay is dropped and the object is destroyed at once.
    Player* p = Player::Current();
    // No delay, or one that is not a number, is the ordinary end-of-frame destroy.
    if (!p || !(seconds > 0)) return Destroy(obj);
    p->QueueDestroyAfter(obj, seconds);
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
        .StaticMethod("Destroy", +[](Object* o, float seconds) { Object::Destroy(o, seconds); })
        .StaticMethod("DestroyImmediate", +[](Object* o) { Object::DestroyImmediate(o); });
}

}  // namespace engine
