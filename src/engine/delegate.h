// Multicast callbacks with identity: targets run in the order combined; removing a target removes its
// last occurrence. Two delegates made from the same target (a copy, or the same key) are equal, so a
// Lua function handed in twice can still be removed.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace engine::detail {
// The delegate targets being called on this thread, innermost first. A call keeps its target alive
// through this list instead of a reference count (a count bump per call costs as much as a small
// callback): a target released during its own call (its delegate reassigned or cleared by the call)
// is destroyed when its outermost call on this thread returns. Only the thread calling a delegate can
// legally release it meanwhile; a copy held elsewhere keeps the target anyway.
struct RunningTarget {
    const void* target;
    RunningTarget* outer;
    bool released = false;
};
inline constinit thread_local RunningTarget* tRunningTargets = nullptr;
}  // namespace engine::detail

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    using Function = std::function<R(A...)>;
    using Signature = R(A...);

    Delegate() = default;
    Delegate(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, A...> &&
                                                !std::is_same_v<std::decay_t<F>, Delegate>>>
    Delegate(F f) {
        targets_.push_back({MakeTarget(std::move(f)), nullptr});
    }
    // A target whose identity is `key` (the binding layer passes its handle on the Lua function).
    static Delegate Keyed(const void* key, Function f) {
        Delegate d;
        d.targets_.push_back({MakeTarget(std::move(f)), key});
        return d;
    }
    // A keyed target that a lone call reaches through `direct(key, args...)` instead of through `f`;
    // `f` does the same and keeps what `key` points to alive.
    using Direct = R (*)(const void* key, A&... args);
    static Delegate Keyed(const void* key, Function f, Direct direct) {
        Delegate d;
        d.targets_.push_back({MakeTarget(std::move(f)), key, direct});
        return d;
    }

    explicit operator bool() const { return !targets_.empty(); }
    bool operator==(std::nullptr_t) const { return targets_.empty(); }
    bool operator==(const Delegate& o) const {
        if (targets_.size() != o.targets_.size()) return false;
        for (size_t i = 0; i < targets_.size(); ++i)
            if (!Same(targets_[i], o.targets_[i])) return false;
        return true;
    }
    size_t targetCount() const { return targets_.size(); }
    // The identity key of target `i` (null for targets made from plain callables).
    const void* TargetKey(size_t i) const { return i < targets_.size() ? targets_[i].key : nullptr; }

    Delegate& operator+=(const Delegate& o) {
        targets_.insert(targets_.end(), o.targets_.begin(), o.targets_.end());
        return *this;
    }
    // Removes the last occurrence of `o`'s target list (as one run), or of its single target.
    Delegate& operator-=(const Delegate& o) {
        if (o.targets_.empty() || o.targets_.size() > targets_.size()) return *this;
        for (size_t start = targets_.size() - o.targets_.size() + 1; start-- > 0;) {
            bool match = true;
            for (size_t k = 0; k < o.targets_.size() && match; ++k) match = Same(targets_[start + k], o.targets_[k]);
            if (match) {
                targets_.erase(targets_.begin() + start, targets_.begin() + start + o.targets_.size());
                break;
            }
        }
        return *this;
    }
    friend Delegate operator+(Delegate a, const Delegate& b) { return a += b; }
    friend Delegate operator-(Delegate a, const Delegate& b) { return a -= b; }

    // Calls every target in order on a snapshot; returns the last result. Throws when empty.
    R operator()(A... args) const {
        if (targets_.empty()) throw std::bad_function_call();
        if (targets_.size() == 1) {
            // A target may reassign the delegate it is called through; keep it alive for the call.
            const Target& t = targets_[0];
            Running running(t.fn.get());
            if (t.direct) return t.direct(t.key, args...);
            return (*running.fn)(args...);
        }
        auto snapshot = targets_;
        for (size_t i = 0; i + 1 < snapshot.size(); ++i) (*snapshot[i].fn)(args...);
        return (*snapshot.back().fn)(args...);
    }
    // The single-target delegates, in order.
    std::vector<Delegate> GetInvocationList() const {
        std::vector<Delegate> out;
        for (auto& t : targets_) {
            Delegate d;
            d.targets_.push_back(t);
            out.push_back(std::move(d));
        }
        return out;
    }
    bool Contains(const Delegate& single) const {
        if (single.targets_.size() != 1) return false;
        return std::any_of(targets_.begin(), targets_.end(), [&](auto& t) { return Same(t, single.targets_[0]); });
    }

private:
    static std::shared_ptr<Function> MakeTarget(Function f) {
        return std::shared_ptr<Function>(new Function(std::move(f)), &Release);
    }
    // The last owner is gone: destroys the target unless a call of it is running on this thread.
    static void Release(Function* fn) {
        engine::detail::RunningTarget* outermost = nullptr;
        for (auto* r = engine::detail::tRunningTargets; r; r = r->outer)
            if (r->target == fn) outermost = r;
        if (outermost)
            outermost->released = true;
        else
            delete fn;
    }
    struct Running {
        Function* fn;
        engine::detail::RunningTarget node;
        explicit Running(Function* f) : fn(f), node{f, engine::detail::tRunningTargets} {
            engine::detail::tRunningTargets = &node;
        }
        ~Running() {
            engine::detail::tRunningTargets = node.outer;
            if (node.released) delete fn;
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };
    struct Target {
        std::shared_ptr<Function> fn;
        const void* key;
        Direct direct = nullptr;
    };
    static bool Same(const Target& a, const Target& b) { return a.key || b.key ? a.key == b.key : a.fn == b.fn; }
    std::vector<Target> targets_;
};
