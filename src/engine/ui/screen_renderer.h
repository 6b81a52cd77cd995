// Draws what the canvases hold into a picture of the screen: root canvases in sorting order (camera
// and world canvases first, overlay canvases on top; then sorting order; nested canvases after their
// parent unless they override sorting), each canvas's graphics in depth order with their mesh, tint,
// canvas-group alpha and texture. A Mask cuts its children to its graphic through the stencil, a
// RectMask2D clips them to its rectangle. It also serves the screen image.
#pragma once

#include <string>

#include "engine/ui/render/software_rasterizer.h"

namespace engine {

class ScreenRenderer {
public:
    // The canvases as they stand after a canvas rebuild, over opaque black, in an image of the size
    // given (screen points map to pixels one to one). Main thread only.
    static RasterImage Render(int width, int height);
    // The same at the screen's size.
    static RasterImage RenderScreen();
    // The screen as a PNG file at `path`; false with a console error on failure.
    static bool WritePng(const RasterImage& image, const std::string& path);
};

}  // namespace engine
