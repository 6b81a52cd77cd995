// The root of every engine object (scene object, component, asset): a unique instance id, a name and
// liveness. Handles (Ref<T>) read as none once the object is destroyed.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct TypeInfo;

class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    virtual const std::string& name() const;
    virtual void set_name(std::string n);
    bool IsDestroyed() const { return destroyed_; }

    // The registered type of this object (the most derived registered one), or null.
    virtual const TypeInfo* GetTypeInfo() const;

    // Deferred to the end of the current frame.
    static void Destroy(Object* obj);
    // Deferred to the end of the first frame at least `seconds` of scaled game time from now.
    static void Destroy(Object* obj, float seconds);
    static void DestroyImmediate(Object* obj);

protected:
    // Runs the object's own teardown; called once by DestroyImmediate.
    virtual void DestroyNow();
    void MarkDestroyed() { destroyed_ = true; }

public:
    // Components' per-frame call gate: bits 1-8 mark callbacks a component lacks; kGateStarted and
    // kGateEnabled are set once started and while enabled in an active tree. It sits in the first
    // cache line with the vtable pointer and the component's own first fields.
    static constexpr unsigned char kGateStarted = 16, kGateEnabled = 32;

private:
    friend class Player;
    int instanceId_;

protected:
    unsigned char callGate_ = 0;
    // Component flags, kept here to keep the component base small.
    bool componentEnabled_ = true;
    bool componentAwoken_ = false;

private:
    bool destroyed_ : 1 = false;
    bool destroyQueued_ : 1 = false;
    std::unique_ptr<std::string> name_;  // components take their object's name and store none
};

namespace detail {

// Fixed-size slots for the objects of one type, in chunks, so that objects of a type that the frame
// loop walks together sit together in memory. A slot starts `lead` bytes before a 64-byte boundary
// (room for the reference counts that precede the object), so the object itself starts on one;
// freed slots are reused.
class ObjectPool {
public:
    ObjectPool(std::size_t size, std::size_t align, std::size_t lead = 0);
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    void* Allocate();
    void Free(void* slot);

private:
    // Held for a few instructions (and a chunk allocation now and then), and taken once per object
    // made or freed, where a mutex costs two atomic operations and two calls.
    struct SpinLock {
        std::atomic_flag held;
        void lock();
        void unlock() { held.clear(std::memory_order_release); }
    };
    SpinLock lock_;
    std::size_t size_, stride_, align_, lead_;
    std::size_t chunkSlots_ = 16;
    std::vector<void*> free_;
    std::vector<void*> chunks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// The reference counts of a shared object sit right before it in the same allocation.
inline constexpr std::size_t kCountsLead = 2 * sizeof(void*);

template <class T>
ObjectPool& PoolOf() {
    // Never destroyed: objects may outlive static destruction.
    static ObjectPool* pool = new ObjectPool(sizeof(T), alignof(T), kCountsLead);
    return *pool;
}

// Hands out one pool slot holding an object together with its reference counts, so an engine object
// costs one allocation, freed once its last handle is gone.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        // A slot starts kCountsLead bytes before a 64-byte boundary, so that is all the alignment it has.
        static_assert(alignof(T) <= kCountsLead, "an over-aligned engine object does not fit the pool's slots");
        if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
        return static_cast<T*>(PoolOf<T>().Allocate());
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) return ::operator delete(p, std::align_val_t(alignof(T)));
        PoolOf<T>().Free(p);
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace detail

// A new engine object of type T in its type's pool.
template <class T, class... Args>
std::shared_ptr<T> New(Args&&... args) {
    return std::allocate_shared<T>(detail::PoolAllocator<T>(), std::forward<Args>(args)...);
}

// Keeps an object that nothing else owns (made for the scripts, which hold objects only by handle)
// alive until it is destroyed, as every engine object lives until destroyed. Any thread.
void KeepUntilDestroyed(std::shared_ptr<Object> object);

// True for a null pointer or a destroyed object.
inline bool IsNull(const Object* o) { return o == nullptr || o->IsDestroyed(); }

// A weak handle to an engine object; reads as none once the object is destroyed, but keeps its
// identity (two handles to the same object compare equal, also after destruction).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) {
        if (obj) {
            ptr_ = std::static_pointer_cast<T>(static_cast<Object*>(obj)->shared_from_this());
            raw_ = obj;
        }
    }
    Ref(const std::shared_ptr<T>& obj) : ptr_(obj), raw_(obj.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.weak()), raw_(o.raw()) {}

    // The live object, or null when it is none or destroyed.
    T* get() const {
        // A liveness read, not a lock: the pointer handed back is not kept alive by this call
        // either way, and a read costs no reference-count traffic.
        if (!raw_ || ptr_.expired() || static_cast<const Object*>(raw_)->IsDestroyed()) return nullptr;
        return raw_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool IsNull() const { return get() == nullptr; }
    // Whether this handle was ever given an object (a destroyed one included).
    bool HasTarget() const { return raw_ != nullptr; }

    // Identity comparisons (the engine's "same object"), independent of liveness.
    bool operator==(const Ref& o) const { return raw_ == o.raw_; }
    bool operator==(const T* o) const { return raw_ == o; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    const std::weak_ptr<T>& weak() const { return ptr_; }
    T* raw() const { return raw_; }
    void reset() {
        ptr_.reset();
        raw_ = nullptr;
    }

private:
    std::weak_ptr<T> ptr_;
    T* raw_ = nullptr;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace engine
