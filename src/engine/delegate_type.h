// Callback types with names of their own: a Delegate of one signature that is a distinct C++ type,
// so several callback types of one signature can each be registered and reached by the scripts
// under their own name. They cross to the scripts exactly as their Delegate does (a script function
// converts to one and comes back as itself).
#pragma once

#include <type_traits>
#include <utility>

#include "engine/delegate.h"
#include "engine/type_registry.h"

namespace engine {

struct DelegateTypeTag {};

template <class Sig>
class DelegateType : public Delegate<Sig>, public DelegateTypeTag {
public:
    using Base = Delegate<Sig>;
    DelegateType() = default;
    DelegateType(std::nullptr_t) {}
    // Keeps the targets (and so the identity) of `d`.
    DelegateType(const Base& d) : Base(d) {}
    template <class F, class = std::enable_if_t<!std::is_base_of_v<Base, std::decay_t<F>> &&
                                                std::is_constructible_v<typename Base::Function, F>>>
    DelegateType(F f) : Base(typename Base::Function(std::move(f))) {}
    const Base& delegate() const { return *this; }
};

// Registers a named callback type: calling the class with a function gives that function back as
// the callback, so `Host.Name(f)` is `f` typed for the host.
template <class D>
void RegisterDelegateType(TypeBuilder<D>& type) {
    type.Constructor([](typename D::Base f) { return D(f); });
}

template <class V>
struct Marshal<V, std::enable_if_t<std::is_base_of_v<DelegateTypeTag, V>>> {
    using Base = typename V::Base;
    static V Read(ValueReader& r, int s) { return V(Marshal<Base>::Read(r, s)); }
    static void Write(ValueWriter& w, const V& v) { Marshal<Base>::Write(w, v.delegate()); }
    static int Match(ValueReader& r, int s) { return Marshal<Base>::Match(r, s); }
};

}  // namespace engine
