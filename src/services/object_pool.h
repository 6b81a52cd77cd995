// Pools of reusable objects: a stack per pool with optional actions on taking and giving back, and one
// static pool of lists, sets or plain objects per element type. Objects are shared pointers, so a
// caller that forgets to give one back leaks nothing. Not locked: one thread per pool.
#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/log.h"

namespace services {
template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;

    explicit ObjectPool(Action actionOnGet = nullptr, Action actionOnRelease = nullptr)
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    int countAll() const { return countAll_; }
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return countAll_ - countInactive(); }

    std::shared_ptr<T> Get() {
        std::shared_ptr<T> element;
        if (m_Stack.empty()) {
            element = std::make_shared<T>();
            ++countAll_;
        } else {
            element = std::move(m_Stack.back());
            m_Stack.pop_back();
            inPool_.erase(element.get());
        }
        if (m_ActionOnGet) m_ActionOnGet(*element);
        return element;
    }

    // An object already in the pool is refused wherever it sits in the stack, so it is never handed out twice.
    void Release(std::shared_ptr<T> element) {
        if (!element) {
            engine::Debug::LogError("ObjectPool.Release: no object given");
            return;
        }
        if (inPool_.contains(element.get())) {
            engine::Debug::LogError("Internal error. Trying to destroy object that is already released to pool.");
            return;
        }
        if (m_ActionOnRelease) m_ActionOnRelease(*element);
        inPool_.insert(element.get());
        m_Stack.push_back(std::move(element));
    }

private:
    std::vector<std::shared_ptr<T>> m_Stack;
    std::unordered_set<const T*> inPool_;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    int countAll_ = 0;
};

// Lists of T, emptied when given back.
template <class T>
class ListPool {
public:
    static std::shared_ptr<std::vector<T>> Get() { return s_ListPool().Get(); }
    static void Release(std::shared_ptr<std::vector<T>> toRelease) { s_ListPool().Release(std::move(toRelease)); }

    static ObjectPool<std::vector<T>>& s_ListPool() {
        // Never destroyed: lists may be given back during static destruction.
        static auto* pool = new ObjectPool<std::vector<T>>(nullptr, [](std::vector<T>& l) { l.clear(); });
        return *pool;
    }
};

// Hash sets of T, emptied when given back.
template <class T>
class HashSetPool {
public:
    static std::shared_ptr<std::unordered_set<T>> Get() { return s_ListPool().Get(); }
    static void Release(std::shared_ptr<std::unordered_set<T>> toRelease) { s_ListPool().Release(std::move(toRelease)); }

    static ObjectPool<std::unordered_set<T>>& s_ListPool() {
        static auto* pool = new ObjectPool<std::unordered_set<T>>(nullptr, [](std::unordered_set<T>& s) { s.clear(); });
        return *pool;
    }
};

// Plain objects of T, handed back as they were given.
template <class T>
class NormalPool {
public:
    static std::shared_ptr<T> Get() { return _objectPool().Get(); }
    static void Release(std::shared_ptr<T> element) { _objectPool().Release(std::move(element)); }

    static ObjectPool<T>& _objectPool() {
        static auto* pool = new ObjectPool<T>();
        return *pool;
    }
};
}  // namespace services
