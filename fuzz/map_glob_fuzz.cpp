// Map-file glob: the input up to the first NUL is the pattern, the rest the path (without a NUL, the
// first half is the pattern). Any input must match without running away; short ones must agree with
// the plain matcher.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "map_glob_reference.h"
#include "packer/bundle_packer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find('\0');
    std::string_view pattern = cut == std::string_view::npos ? input.substr(0, size / 2) : input.substr(0, cut);
    std::string_view path = cut == std::string_view::npos ? input.substr(size / 2) : input.substr(cut + 1);

    const bool ours = packer::BundlePacker::GlobMatch(std::string(pattern), std::string(path));
    // The plain matcher's cost grows with the number of ways its stars can split the path; patterns
    // of up to 100 characters reach both of the matcher's state layouts.
    size_t stars = 0;
    for (char c : pattern) stars += c == '*';
    if (stars <= 6 && pattern.size() <= 100 && path.size() <= 24) {
        if (ours != map_glob_reference::NaiveGlob(pattern, path)) __builtin_trap();
    }
    return 0;
}
