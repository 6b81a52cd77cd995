/*
 * Converts between PNG bytes and 8-bit RGBA pixels through libpng. Decoding first inspects the raw
 * bytes, then reads the header with libpng's simplified API, and allocates the pixel buffer only
 * after the size checks pass. Encoding uses the lower-level write API, whose callbacks append to a
 * string and whose errors come back by longjmp. Both directions fill the caller's output only on
 * success and otherwise give a reason in `error`. The only state shared between calls is the
 * atomic pixel budget.
 */
#include "engine/png_codec.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/log.h"

namespace engine {

namespace {

bool CheckImage(const PngImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0) {
        error = "image has no pixels";
        return false;
    }
    // Widened before multiplying, since two large ints would overflow. The cap check then keeps
    // `pixels * 4` small; a 2x3 image must carry exactly 24 bytes.
    std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    if (pixels > PngCodec::kMaxPixels) {
        error = "image of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " exceeds the pixel cap";
        return false;
    }
    if (image.rgba.size() != pixels * 4) {
        error = "pixel data does not match " + std::to_string(image.width) + "x" + std::to_string(image.height);
        return false;
    }
    return true;
}

// libpng requires the version to be set and the other fields zeroed before a read begins. The null
// internal pointer also lets png_image_free run after an early failure.
void Describe(png_image& img) {
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
}

// Deflate packs at most about 1032 bytes into one, so a file whose declared image needs more
// compressed data than it holds is truncated or lying; refusing it early avoids a huge allocation.
bool DeclaresMoreThanItHolds(std::string_view bytes) {
    // The signature takes 8 bytes and the IHDR chunk 25 (length, type, 13 of data, checksum), so
    // the fixed offsets below are in range from 33 bytes on.
    if (bytes.size() < 33) return false;  // libpng reports the missing header itself
    auto u32 = [&](size_t at) {
        return (std::uint64_t(std::uint8_t(bytes[at])) << 24) | (std::uint64_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint64_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint64_t(std::uint8_t(bytes[at + 3]));
    };
    std::uint64_t width = u32(16), height = u32(20);
    unsigned depth = std::uint8_t(bytes[24]), colourType = std::uint8_t(bytes[25]);
    unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // Bits are rounded up to whole bytes, plus one filter byte per row. A 100x100 RGBA image at
    // depth 8 needs 401 bytes a row, 40100 in all; a 33-byte file is allowed 33 * 1032 + 4096 =
    // 38152, so it is refused.
    std::uint64_t rowBytes = (width * depth * channels + 7) / 8 + 1;
    return height * rowBytes > static_cast<std::uint64_t>(bytes.size()) * 1032 + 4096;
}

// libpng allocates a chunk's declared length before reading it: a few bytes declaring a chunk of
// gigabytes would cost gigabytes. Every chunk must fit in what the file holds.
bool ChunksFit(std::string_view bytes, std::string& error) {
    // Starts past the signature. The loop condition keeps the subtraction below from wrapping, and
    // fewer than 8 leftover bytes end the walk without an error here.
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t length = (std::uint64_t(std::uint8_t(bytes[at])) << 24) | (std::uint64_t(std::uint8_t(bytes[at + 1])) << 16) |
                                     (std::uint64_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint64_t(std::uint8_t(bytes[at + 3]));
        const std::string_view type = bytes.substr(at + 4, 4);
        if (length > bytes.size() - at - 8) {
            error = "damaged PNG: chunk '" + std::string(type) + "' declares " + std::to_string(length) +
                    " bytes, more than the file holds";
            return false;
        }
        if (type == "IEND") break;
        // Length, type and checksum take 12 bytes beside the data. The length was checked against
        // the file size, so the sum can't wrap; a missing checksum just ends the loop and is left
        // to libpng.
        at += 12 + static_cast<size_t>(length);
    }
    return true;
}

}  // namespace

namespace {
// Atomic, so the budget can be changed while another thread decodes.
std::atomic<std::uint64_t> g_pixelBudget{PngCodec::kDefaultPixelBudget};
}

void PngCodec::SetPixelBudget(std::uint64_t pixels) { g_pixelBudget = pixels < kMaxPixels ? pixels : kMaxPixels; }
std::uint64_t PngCodec::PixelBudget() { return g_pixelBudget; }

bool PngCodec::HasSignature(std::string_view bytes) {
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

bool PngCodec::Decode(std::string_view bytes, PngImage& out, std::string& error) {
    if (!HasSignature(bytes)) {
        error = "not a PNG file";
        return false;
    }
    if (!ChunksFit(bytes, error)) return false;
    png_image img;
    Describe(img);
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
        error = std::string("damaged PNG: ") + img.message;
        png_image_free(&img);
        return false;
    }
    // Only the header has been read at this point, so a refusal costs no pixel memory.
    std::uint64_t pixels = static_cast<std::uint64_t>(img.width) * img.height;
    if (img.width == 0 || img.height == 0 || pixels > kMaxPixels) {
        error = "PNG of " + std::to_string(img.width) + "x" + std::to_string(img.height) + " exceeds the pixel cap";
        png_image_free(&img);
        return false;
    }
    if (pixels > PixelBudget()) {
        error = "PNG of " + std::to_string(img.width) + "x" + std::to_string(img.height) + " exceeds the pixel budget of " +
                std::to_string(PixelBudget()) + " pixels (setting PngCodec.maxPixels)";
        Debug::LogWarning(error);
        png_image_free(&img);
        return false;
    }
    if (DeclaresMoreThanItHolds(bytes)) {
        error = "PNG of " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                " declares more pixel data than the file holds";
        png_image_free(&img);
        return false;
    }
    // Has to be set between the two read calls: it makes libpng convert palette, grey and 16-bit
    // images to four 8-bit channels, which is what the buffer size assumes.
    img.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(static_cast<size_t>(pixels) * 4);
    // Stride 0 means tightly packed rows. Once this succeeds libpng has released its own state, so
    // the success path has no png_image_free.
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string("damaged PNG: ") + img.message;
        png_image_free(&img);
        return false;
    }
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.rgba = std::move(rgba);
    return true;
}

namespace {

struct WriteContext {
    std::string* bytes;
    // A fixed array, because OnError leaves by longjmp, which runs no destructors.
    char message[256];
};

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<WriteContext*>(png_get_io_ptr(png));
    ctx->bytes->append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered here, but a null callback would select libpng's default flush, which treats
// the io pointer as a FILE*.
void OnFlush(png_structp) {}

// libpng requires that an error handler never return. The jump lands at the setjmp in Encode,
// which reads the message stored here.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<WriteContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->message, sizeof ctx->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool PngCodec::Encode(const PngImage& image, std::string& out, std::string& error, PngCompression compression) {
    if (!CheckImage(image, error)) return false;
    // Written once, straight into the output: no pass to learn the size first.
    std::string bytes;
    // A guess at the compressed size; the string still grows if the guess is low.
    bytes.reserve(image.rgba.size() / 4 + 1024);
    std::vector<png_const_bytep> rows(static_cast<size_t>(image.height));
    const size_t stride = static_cast<size_t>(image.width) * 4;
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.rgba.data() + y * stride;
    WriteContext ctx{&bytes, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = "PNG encode failed: out of memory";
        return false;
    }
    // Returns 0 at first and non-zero after OnError jumps. Objects with destructors are declared
    // above this line so that the jump skips none of them; keep new ones out of the calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = std::string("PNG encode failed: ") + ctx.message;
        return false;
    }
    png_set_write_fn(png, &ctx, OnWrite, OnFlush);
    if (compression == PngCompression::Fast) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    out = std::move(bytes);
    return true;
}

bool PngCodec::EncodeToFile(const PngImage& image, const std::string& path, std::string& error,
                            PngCompression compression) {
    std::string bytes;
    // The encode finishes before the file is opened, so a refused image leaves an existing file as
    // it was.
    if (!Encode(image, bytes, error, compression)) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    // The flush brings out write errors that buffering would otherwise hide until the stream
    // closes.
    if (!f.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !f.flush()) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace engine
