// Answers about an object's dynamic class (does it derive from H?), learnt once per class: a failed
// cross-cast walks the class tree and compares type names, and hot walks ask the same few classes
// over and over. Main thread only, like every scene object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace engine {

namespace detail {
// A direct-mapped table of answers by class.
struct ClassAnswers {
    static constexpr std::size_t kSlots = 256;
    struct Slot {
        const std::type_info* type = nullptr;
        bool answer = false;
    };
    Slot slots[kSlots];
    Slot& SlotOf(const std::type_info* type) {
        // Fibonacci hashing: type records sit close together, so the low bits alone collide.
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type)) * 0x9E3779B97F4A7C15ull;
        return slots[h >> 56];
    }
};
}  // namespace detail

// Whether `o`'s class (T or a class derived from it) is or implements H. `o` must not be null.
template <class H, class T>
bool IsOfClass(const T* o) {
    static_assert(detail::ClassAnswers::kSlots == 256);
    static detail::ClassAnswers answers;
    const std::type_info* type = &typeid(*o);
    detail::ClassAnswers::Slot& slot = answers.SlotOf(type);
    if (slot.type != type) {
        slot.type = type;
        slot.answer = dynamic_cast<const H*>(o) != nullptr;
    }
    return slot.answer;
}

}  // namespace engine
