// PNG decode to 8-bit RGBA and encode of 8-bit RGBA, over libpng. Rows run top to bottom as in the
// file. Hostile files (truncated, damaged, or declaring more than kMaxPixels) are refused with a
// reason, never a crash.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Default keeps files small; Fast (deflate level 1, one cheap row filter) is for pictures written
// every frame, such as captures, where encoding time matters more than size.
enum class PngCompression { Default, Fast };

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

class PngCodec {
public:
    // 16384 x 16384: the largest image a texture takes; a larger declared size is refused before
    // anything is allocated.
    static constexpr std::uint64_t kMaxPixels = 16384ull * 16384ull;
    // The most pixels one decode produces (the setting "PngCodec.maxPixels"); a file declaring more
    // is refused with a warning before anything is allocated.
    static constexpr std::uint64_t kDefaultPixelBudget = 8192ull * 8192ull;
    static void SetPixelBudget(std::uint64_t pixels);
    static std::uint64_t PixelBudget();

    // False with `error` on anything that is not a whole, readable PNG within the pixel cap.
    static bool Decode(std::string_view bytes, PngImage& out, std::string& error);
    // False with `error` when the sizes do not match the pixels or exceed the cap.
    static bool Encode(const PngImage& image, std::string& out, std::string& error,
                       PngCompression compression = PngCompression::Default);
    static bool EncodeToFile(const PngImage& image, const std::string& path, std::string& error,
                             PngCompression compression = PngCompression::Default);
    // Whether `bytes` start with the PNG signature.
    static bool HasSignature(std::string_view bytes);
};

}  // namespace engine
