// List copying and sorting, display widths of texts, cutting texts by display width, and a float
// comparison. Texts are UTF-8; a character is one Unicode code point (an invalid byte counts as one
// character, as a decoder's replacement character would), 2 wide from code 256 up, else 1.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class ListEntends {
public:
    // A shallow copy; none for none.
    template <class T>
    static std::shared_ptr<std::vector<T>> Clone(const std::vector<T>* list) {
        return list ? std::make_shared<std::vector<T>>(*list) : nullptr;
    }

    // Stable: every pass runs down to the second position, swapping a pair only when it is out of order.
    template <class T, class Comparison>
        requires(!std::is_same_v<std::invoke_result_t<Comparison&, const T&, const T&>, bool> &&
                 std::is_convertible_v<std::invoke_result_t<Comparison&, const T&, const T&>, int>)
    static void BubbleSort(std::vector<T>& array, Comparison comparison) {
        for (std::size_t i = 0; i < array.size(); ++i)
            for (std::size_t j = i; j >= 1; --j)
                if (comparison(array[j], array[j - 1]) < 0) std::swap(array[j], array[j - 1]);
    }

    // Swaps a neighbouring pair (a, b) when func(a, b) is true, over ever shorter passes.
    template <class T, class Func>
        requires std::is_same_v<std::invoke_result_t<Func&, const T&, const T&>, bool>
    static void BubbleSort(std::vector<T>& list, Func func) {
        for (std::size_t end = list.size(); end >= 2; --end)
            for (std::size_t k = 0; k + 1 < end; ++k)
                if (func(list[k], list[k + 1])) std::swap(list[k], list[k + 1]);
    }
};

class GlobalExtends {
public:
    template <class T>
    static std::shared_ptr<std::vector<T>> clone(const std::vector<T>* list) {
        return ListEntends::Clone(list);
    }

    static int GetUWidthLength(std::string_view str);
    // The part of `str` covering the display-width window from `startIndex` of `bytesLen`; a wide
    // character straddling either edge is kept at the start and dropped at the end.
    static std::string CutByteString(std::string_view str, int startIndex, int bytesLen);
    static bool FloatEquel(float f1, float f2, float epsilon);
};
