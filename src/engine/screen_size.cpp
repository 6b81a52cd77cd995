/*
 * Answers the screen size and the mouse question through two atomic function pointers that may be
 * swapped from any thread. Each query calls the installed provider afresh, so no answer is cached
 * here.
 */
#include "engine/screen_size.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<ScreenSize::Provider> g_provider{nullptr};
std::atomic<DeviceTraits::Provider> g_mouseProvider{nullptr};

// The defaults are set before the provider runs, so one that leaves an argument untouched keeps
// 1920 or 1080; a negative answer becomes 0.
void Read(int& w, int& h) {
    w = 1920;
    h = 1080;
    if (ScreenSize::Provider p = g_provider.load(std::memory_order_acquire)) p(w, h);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
}
}  // namespace

void ScreenSize::SetProvider(Provider provider) { g_provider.store(provider, std::memory_order_release); }
ScreenSize::Provider ScreenSize::provider() { return g_provider.load(std::memory_order_acquire); }

int ScreenSize::width() {
    int w, h;
    Read(w, h);
    return w;
}

int ScreenSize::height() {
    int w, h;
    Read(w, h);
    return h;
}

void DeviceTraits::SetMouseProvider(Provider provider) { g_mouseProvider.store(provider, std::memory_order_release); }
DeviceTraits::Provider DeviceTraits::mouseProvider() { return g_mouseProvider.load(std::memory_order_acquire); }

bool DeviceTraits::hasMouse() {
    Provider p = g_mouseProvider.load(std::memory_order_acquire);
    return p ? p() : true;
}

}  // namespace engine
