/*
 * Encodes RGBA pixels as JPEG with libjpeg and saves the screen's image to a file.
 * CaptureScreenshot reads an image at the Screen size, passes it to EncodeToJPG and writes out the
 * bytes. EncodeToJPG checks the image and owns the row and output buffers, while Compress makes
 * the library calls and may be left by a jump.
 */
#include "engine/platform/screen_capture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <jpeglib.h>

#include "engine/log.h"
#include "engine/platform/application.h"

namespace engine {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: jump back out instead of
// letting it end the process.
struct JpegError {
    // Must stay the first member: the library only knows this part, and OnJpegError casts its
    // address back to the whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces the default handler, which can print warnings to stderr.
void OnJpegMessage(j_common_ptr, int) {}

// Only plain C data lives in this frame, so the jump out skips no destructor.
bool Compress(const std::uint8_t* rgba, int width, int height, int quality, std::vector<unsigned char>& row,
              unsigned char** buffer, unsigned long* size, char* message) {
    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.emit_message = OnJpegMessage;
    // Set before the first library call that can fail. After a jump the message is copied out,
    // because `err` ends with this frame.
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, sizeof err.message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // As *buffer starts null, the library allocates the output with malloc; EncodeToJPG frees it.
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space set first, and resets the quality tables, so jpeg_set_quality has to
    // follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // next_scanline is advanced by jpeg_write_scanlines. At width 4, row 2 starts at byte 2 *
        // 4 * 4 = 32.
        const std::uint8_t* src = rgba + static_cast<size_t>(info.next_scanline) * static_cast<size_t>(width) * 4;
        // Drops alpha: pixel 1 goes from source bytes 4 to 6 into row bytes 3 to 5.
        for (int x = 0; x < width; ++x) {
            row[static_cast<size_t>(x) * 3] = src[x * 4];
            row[static_cast<size_t>(x) * 3 + 1] = src[x * 4 + 1];
            row[static_cast<size_t>(x) * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool ScreenCapture::EncodeToJPG(const ScreenImage& image, int quality, std::vector<std::uint8_t>& out,
                                std::string* error) {
    out.clear();
    // Demands exactly four bytes per pixel, 16 for a 2 by 2 image, which keeps the reads in
    // Compress within the pixels.
    if (image.width <= 0 || image.height <= 0 || image.width > ScreenImageSource::kMaxSide ||
        image.height > ScreenImageSource::kMaxSide ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        if (error) *error = "the image's pixels do not fill its size";
        return false;
    }
    if (quality < 1) quality = 1;
    if (quality > 100) quality = 100;
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    bool ok = Compress(image.rgba.data(), image.width, image.height, quality, row, &buffer, &size, message);
    if (ok && buffer) out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok && error) *error = message;
    return ok;
}

bool ScreenCapture::CaptureScreenshot(const std::string& filename) {
    // Opening by C string would end the name at a NUL and write to a different file.
    if (filename.empty() || filename.find('\0') != std::string::npos) {
        Debug::LogError("ScreenCapture: the file name is empty or holds a NUL byte");
        return false;
    }
    ScreenImage image = ScreenImageSource::Read(Screen::width(), Screen::height());
    if (image.rgba.empty()) return false;
    std::vector<std::uint8_t> jpeg;
    std::string error;
    if (!EncodeToJPG(image, 75, jpeg, &error)) {
        Debug::LogError("ScreenCapture: JPEG encoding failed: " + error);
        return false;
    }
    std::ofstream file(filename, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    // Flushing here brings out write errors, such as a full disk, while they can still be
    // reported.
    if (!file || !file.flush()) {
        Debug::LogError("ScreenCapture: cannot write the screenshot to " + filename);
        return false;
    }
    return true;
}

}  // namespace engine
