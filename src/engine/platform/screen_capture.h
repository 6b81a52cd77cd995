// Screenshots: the screen image written to a file as a JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/screen_image.h"

namespace engine {

class ScreenCapture {
public:
    // Writes the screen image (the screen's size) as a JPEG file at `filename`, replacing an existing
    // file; false with a console error on failure. The folder must exist.
    static bool CaptureScreenshot(const std::string& filename);
    // JPEG bytes of an RGBA image (alpha dropped) at `quality` 1 to 100; false with `error` set.
    static bool EncodeToJPG(const ScreenImage& image, int quality, std::vector<std::uint8_t>& out, std::string* error);
};

}  // namespace engine
