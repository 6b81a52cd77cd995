// Word filter: the input's bytes up to the first NUL are the word list, the rest the text (without
// a NUL, the first third is the list). Valid UTF-8 results must equal the plain reference.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/filter_sensitive_words.h"
#include "data/text_util.h"
#include "filter_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find('\0');
    std::string_view list = cut == std::string_view::npos ? input.substr(0, size / 3) : input.substr(0, cut);
    std::string_view text = cut == std::string_view::npos ? input.substr(size / 3) : input.substr(cut + 1);

    FilterSensitiveWords::InitializeFromText(list);
    std::string out;
    const bool masked = FilterSensitiveWords::Mask(text, out);
    const std::string ours = masked ? out : std::string(text);
    if (engine::utf8::Utf16Length(ours) != engine::utf8::Utf16Length(text)) __builtin_trap();  // masking keeps the length
    if (engine::utf8::IsValid(list) && engine::utf8::IsValid(text)) {
        if (ours != filter_reference::NaiveFilter(list).Mask(text)) __builtin_trap();
    }
    return 0;
}
