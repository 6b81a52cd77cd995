/*
 * Takes screenshots into a temp folder and reads them back with libjpeg to check size and colour.
 * The fixture sets a 64 by 48 screen in the static Application settings, and a test may install a
 * provider in ScreenImageSource that supplies the pixels. Both are process-wide, so they are put
 * back after a test. The failure table checks that a refused capture returns false, logs its
 * reason and leaves no file.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/platform/screen_capture.h"
#include "engine/screen_image.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct JpegError {
    // Must stay the first member: the error handler gets a pointer to this part and casts it back
    // to the whole JpegError to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Decodes a JPEG file to RGB; false when libjpeg refuses it.
bool DecodeJpeg(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgb) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    // libjpeg's default error_exit ends the process, and a replacement must not return, so this
    // one jumps back to the setjmp below.
    err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    // Reading the header fills in default output settings, so the colour space has to be chosen
    // after it and before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    rgb.resize(static_cast<size_t>(width) * height * 3);
    while (info.output_scanline < info.output_height) {
        // Rows are packed without padding: at width 64, row 2 starts at byte 2 * 64 * 3 = 384.
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return true;
}

struct CaptureTest : ::testing::Test {
    void SetUp() override {
        Application::Reset();
        Application::settings().screenWidth = 64;
        Application::settings().screenHeight = 48;
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The provider is global and would otherwise keep drawing in later tests.
        ScreenImageSource::SetProvider(nullptr);
        Application::Reset();
        fs::remove_all(dir);
    }
    fs::path dir = fs::temp_directory_path() / ("capture-" + std::to_string(::getpid()));
    LogCapture log;
};

}  // namespace

TEST_F(CaptureTest, ScreenshotIsAJpegOfTheScreenBlackUntilAProviderDraws) {
    std::string file = (dir / "shot.jpg").string();
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot(file));
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(DecodeJpeg(file, w, h, rgb));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // JPEG is lossy, so black is checked as a small range and not as exact zeros.
    for (unsigned char c : rgb) ASSERT_LT(c, 8);

    ScreenImageSource::SetProvider([](int width, int height) {
        ScreenImage img{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 4)};
        // The comma joins both writes into the loop body, giving opaque red; green and blue stay
        // at the vector's zeros.
        for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = 255, img.rgba[i + 3] = 255;
        return img;
    });
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot(file));  // replaces the earlier file
    ASSERT_TRUE(DecodeJpeg(file, w, h, rgb));
    EXPECT_GT(rgb[0], 240);
    EXPECT_LT(rgb[1], 16);
    EXPECT_LT(rgb[2], 16);
}

TEST_F(CaptureTest, BadScreensAndPathsFailWithAnError) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string file;
        const char* error;
    };
    std::string good = (dir / "x.jpg").string();
    // The NUL byte path is built with an explicit length of 5, since a plain C string would end at
    // its first byte and add nothing to the good path.
    const Case cases[] = {
        {"no folder", [] {}, (dir / "missing" / "x.jpg").string(), "cannot write the screenshot"},
        {"NUL byte", [] {}, good + std::string("\0.jpg", 5), "NUL byte"},
        {"zero screen", [] { Application::settings().screenWidth = 0; }, good, "is not between 1 and"},
        {"huge screen", [] { Application::settings().screenHeight = 1 << 20; }, good, "is not between 1 and"},
        {"short pixels",
         [] { ScreenImageSource::SetProvider([](int w, int h) { return ScreenImage{w, h, std::vector<std::uint8_t>(4)}; }); },
         good, "do not fill"},
        {"provider throws",
         [] { ScreenImageSource::SetProvider([](int, int) -> ScreenImage { throw std::runtime_error("gpu lost"); }); },
         good, "gpu lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An arrange step changes global state, so screen size, provider and log are all put back
        // before the next case; otherwise the zero width would also fail the later ones.
        Application::Reset();
        Application::settings().screenWidth = 64;
        Application::settings().screenHeight = 48;
        ScreenImageSource::SetProvider(nullptr);
        log.Clear();
        c.arrange();
        EXPECT_FALSE(ScreenCapture::CaptureScreenshot(c.file));
        EXPECT_TRUE(log.Contains(LogType::Error, c.error));
    }
    // Also covers the NUL byte case: a path cut at that byte would have created exactly this file.
    EXPECT_FALSE(fs::exists(good));
}
