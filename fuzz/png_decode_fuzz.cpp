// The PNG decoder on any bytes: it refuses or decodes, never crashes; a decoded image has exactly
// width x height x 4 bytes within the pixel cap, and encoding it and decoding again gives it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/png_codec.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::PngImage image;
    std::string error;
    if (!engine::PngCodec::Decode(std::string_view(reinterpret_cast<const char*>(data), size), image, error)) {
        Check(!error.empty());
        return 0;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    Check(image.width > 0 && image.height > 0 && pixels <= engine::PngCodec::kMaxPixels);
    Check(image.rgba.size() == pixels * 4);
    std::string png;
    Check(engine::PngCodec::Encode(image, png, error));
    engine::PngImage back;
    Check(engine::PngCodec::Decode(png, back, error));
    Check(back.width == image.width && back.height == image.height && back.rgba == image.rgba);
    return 0;
}
