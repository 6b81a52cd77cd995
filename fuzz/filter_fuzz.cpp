// Word filter: the input's bytes up to the first NUL are the word list, the rest the text (without
// a NUL, the first third is the list). Results must equal the earlier trie walk's on any bytes, and
// the plain reference's on valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/filter_sensitive_words.h"
#include "data/text_util.h"
#include "filter_reference.h"
#include "filter_trie_reference.h"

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
    {
        // The same lines as the filter keeps them.
        std::vector<std::string> words;
        for (const std::string& line : data::text::Split(list, "\n")) {
            std::string clean;
            for (char c : line)
                if (c != '\r') clean.push_back(c);
            std::string_view word = data::text::Trim(clean);
            if (!word.empty()) words.emplace_back(word);
        }
        filter_reference::TrieWalk walk;
        walk.Build(words);
        std::string theirs;
        if (ours != (walk.Mask(text, theirs) ? theirs : std::string(text))) __builtin_trap();
    }
    if (engine::utf8::IsValid(list) && engine::utf8::IsValid(text)) {
        if (ours != filter_reference::NaiveFilter(list).Mask(text)) __builtin_trap();
    }
    return 0;
}
