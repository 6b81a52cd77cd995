// The screen's size in pixels as the scene core sees it (cameras, canvases), and whether the device
// has a mouse. The platform wing installs the providers that read its settings; without them the
// size is 1920 x 1080.
#pragma once

namespace engine {

struct ScreenSize {
    using Provider = void (*)(int& width, int& height);
    static void SetProvider(Provider provider);
    static Provider provider();
    static int width();
    static int height();
};

// Whether the device has a mouse: the platform wing answers from its platform (phones have none);
// without an answer, yes.
struct DeviceTraits {
    using Provider = bool (*)();
    static void SetMouseProvider(Provider provider);
    static Provider mouseProvider();
    static bool hasMouse();
};

}  // namespace engine
