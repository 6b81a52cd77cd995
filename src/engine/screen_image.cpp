/*
 * Hands out screen pixels through a replaceable provider kept behind a mutex. Read checks the size
 * asked for, copies the provider, and runs it or paints a black image, then checks what came back
 * before passing it on.
 */
#include "engine/screen_image.h"

#include <mutex>
#include <string>

#include "engine/log.h"

namespace engine {

namespace {
// Built on first use, so SetProvider also works from another file's static initialisation.
std::mutex& ProviderLock() {
    static std::mutex m;
    return m;
}
ScreenImageSource::Provider& CurrentProvider() {
    static ScreenImageSource::Provider p;
    return p;
}
}  // namespace

void ScreenImageSource::SetProvider(Provider provider) {
    std::lock_guard<std::mutex> lock(ProviderLock());
    CurrentProvider() = std::move(provider);
}

ScreenImage ScreenImageSource::Read(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        Debug::LogError("Screen image: the screen size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is not between 1 and " + std::to_string(kMaxSide) + " pixels a side");
        return {};
    }
    // The provider is copied under the lock and called after its release, so a slow provider holds
    // up nobody and one that calls SetProvider does not deadlock.
    Provider provider;
    {
        std::lock_guard<std::mutex> lock(ProviderLock());
        provider = CurrentProvider();
    }
    ScreenImage image;
    if (!provider) {
        image.width = width;
        image.height = height;
        image.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        // Alpha is the fourth byte of each pixel: indexes 3, 7, 11 and so on.
        for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
        return image;
    }
    try {
        image = provider(width, height);
    } catch (const std::exception& e) {
        Debug::LogError("Screen image: the provider failed: " + ExceptionText(e));
        return {};
    }
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        Debug::LogError("Screen image: the provider's pixels do not fill its " + std::to_string(image.width) + "x" +
                        std::to_string(image.height) + " image");
        return {};
    }
    return image;
}

}  // namespace engine
