// The object behind a handle, or null once it is destroyed, without taking shared ownership: cheaper
// than Ref::get for the per-frame paths, and as safe on the main thread, which alone destroys objects.
#pragma once

#include "engine/object.h"

namespace sound {
template <class T>
T* LiveOf(const engine::Ref<T>& r) {
    T* p = r.raw();
    return p && !r.weak().expired() && !p->IsDestroyed() ? p : nullptr;
}
}  // namespace sound
