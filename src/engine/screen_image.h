// The screen's current image as RGBA pixels, taken from whatever draws the screen. Until a drawer
// installs its provider the screen reads as opaque black.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

struct ScreenImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes a pixel
};

class ScreenImageSource {
public:
    // Gives the image of a screen of the size asked; null restores the black screen.
    using Provider = std::function<ScreenImage(int width, int height)>;
    static constexpr int kMaxSide = 16384;
    static void SetProvider(Provider provider);
    // The screen image; an empty image with a console error when a side is not 1 to kMaxSide, when the
    // provider throws, or when its pixels do not fill the size it reports.
    static ScreenImage Read(int width, int height);
};

}  // namespace engine
