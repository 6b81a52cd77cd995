// The screen's size in pixels as the scene core sees it (cameras, canvases). The platform wing
// installs the provider that reads its settings; without one the size is 1920 x 1080.
#pragma once

namespace engine {

struct ScreenSize {
    using Provider = void (*)(int& width, int& height);
    static void SetProvider(Provider provider);
    static int width();
    static int height();
};

}  // namespace engine
