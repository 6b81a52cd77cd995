/*
 * Opens scalable font files through FreeType and renders their glyphs on demand into a coverage
 * texture that grows as it fills. A glyph request tries the cache, sets the face's pixel size,
 * loads and renders the glyph, finds room for it on a shelf, copies its rows in and records its
 * uv. The face holds one current size shared by all its users, so size-dependent FreeType calls
 * come after SetSize. Growing the texture rewrites the uvs of cached glyphs, and a version counter
 * tells readers, the RGBA copy among them, that texels or uvs have changed.
 */
#include "engine/ui/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>

#include "engine/log.h"

namespace engine {

namespace {
constexpr int kMaxAtlasSide = 4096;
constexpr int kPadding = 1;

// The outcome of the single start-up attempt is kept, so after a failure later calls return null
// again without retrying.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}
}  // namespace

struct FontFace::Impl {
    FT_Face face = nullptr;
    int currentSize = 0;
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
    // FreeType stores the size inside the face; currentSize mirrors it to skip repeated calls. It
    // is set after success alone, so a failed change is tried again next time.
    bool SetSize(int px) {
        if (currentSize == px) return true;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0) return false;
        currentSize = px;
        return true;
    }
};

std::shared_ptr<FontFace> FontFace::Open(const std::string& path, int faceIndex) {
    FT_Library lib = Library();
    if (!lib) {
        Debug::LogError("Font library could not start");
        return nullptr;
    }
    auto face = std::shared_ptr<FontFace>(new FontFace());
    face->impl_ = std::make_unique<Impl>();
    // c_str() is read up to the first NUL, so a path holding one would name a different file.
    // FreeType treats a negative index as a query about the file, not as a face to open.
    if (path.find('\0') != std::string::npos || faceIndex < 0 ||
        FT_New_Face(lib, path.c_str(), faceIndex, &face->impl_->face) != 0) {
        // Cleared so that Impl's destructor has nothing to release.
        face->impl_->face = nullptr;
        Debug::LogError("Font could not be read: " + path);
        return nullptr;
    }
    // Glyphs are requested at any size from 1 to 512 pixels, which a face made of fixed bitmap
    // sizes cannot supply.
    if (!FT_IS_SCALABLE(face->impl_->face)) {
        Debug::LogError("Font is not scalable: " + path);
        return nullptr;
    }
    // Later lookups hand code points straight to FT_Get_Char_Index, which reads them through the
    // selected charmap.
    FT_Select_Charmap(face->impl_->face, FT_ENCODING_UNICODE);
    face->family_ = face->impl_->face->family_name ? face->impl_->face->family_name : "";
    return face;
}

const char* FontFace::DefaultPath() { return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"; }

std::shared_ptr<FontFace> FontFace::Default() {
    // A null result is kept too, so a font that failed to open is not tried again.
    static std::shared_ptr<FontFace> face = Open(DefaultPath());
    return face;
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
FontFace::~FontFace() = default;

bool FontFace::HasGlyph(char32_t codepoint) const {
    return impl_ && impl_->face && FT_Get_Char_Index(impl_->face, codepoint) != 0;
}

namespace {
int ClampSize(int px) { return std::clamp(px, 1, 512); }
// The size fills the upper 32 bits and the code point the lower ones, so U+0041 at 16 pixels gives
// 0x1000000041 and no two pairs collide.
std::uint64_t GlyphKey(char32_t cp, int px) { return (static_cast<std::uint64_t>(px) << 32) | cp; }
}  // namespace

FontAtlas::FontAtlas(std::shared_ptr<FontFace> face) : face_(std::move(face)) {
    alpha_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

const std::vector<std::uint8_t>& FontAtlas::rgba() const {
    // rgbaVersion_ starts at -1 and version_ at 0, so the first call expands the texels as well.
    if (rgbaVersion_ != version_ || rgba_.size() != alpha_.size() * 4) {
        rgba_.resize(alpha_.size() * 4);
        for (std::size_t i = 0; i < alpha_.size(); ++i) {
            std::uint8_t* p = rgba_.data() + i * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = alpha_[i];
        }
        rgbaVersion_ = version_;
    }
    return rgba_;
}

FontMetrics FontAtlas::Metrics(int pixelSize) const {
    int px = ClampSize(pixelSize);
    if (face_ && face_->impl_->SetSize(px)) {
        // These metrics belong to the size just set and are in 64ths of a pixel: 960 means 15
        // pixels.
        const FT_Size_Metrics& m = face_->impl_->face->size->metrics;
        return {static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.descender) / 64.0f,
                static_cast<float>(m.height) / 64.0f};
    }
    // Without a face every glyph is an empty box of the nominal size.
    return {static_cast<float>(px) * 0.8f, -static_cast<float>(px) * 0.2f, static_cast<float>(px)};
}

float FontAtlas::Kerning(char32_t left, char32_t right, int pixelSize) const {
    // SetSize has to precede FT_Get_Kerning, since default kerning is scaled to the face's current
    // size.
    if (!face_ || !FT_HAS_KERNING(face_->impl_->face) || !face_->impl_->SetSize(ClampSize(pixelSize))) return 0;
    FT_Face f = face_->impl_->face;
    FT_Vector k{};
    if (FT_Get_Kerning(f, FT_Get_Char_Index(f, left), FT_Get_Char_Index(f, right), FT_KERNING_DEFAULT, &k) != 0) return 0;
    return static_cast<float>(k.x) / 64.0f;
}

// Fills shelves left to right, each as tall as its tallest glyph. In a new atlas a 10 by 12 glyph
// lands at (1, 1) and moves shelfX_ to 12; the next shelf would start at y = 1 + 12 + 1 = 14.
// After a Grow the current shelf simply continues into the new width.
bool FontAtlas::Place(int w, int h, int& x, int& y) {
    while (true) {
        if (shelfX_ + w + kPadding > width_) {
            shelfX_ = kPadding;
            shelfY_ += shelfHeight_ + kPadding;
            shelfHeight_ = 0;
        }
        if (shelfY_ + h + kPadding <= height_ && w + 2 * kPadding <= width_) {
            x = shelfX_;
            y = shelfY_;
            shelfX_ += w + kPadding;
            shelfHeight_ = std::max(shelfHeight_, h);
            return true;
        }
        if (width_ >= kMaxAtlasSide && height_ >= kMaxAtlasSide) return false;
        Grow();
    }
}

void FontAtlas::Grow() {
    // Doubling keeps placed glyphs' texel positions; their uvs are recomputed from them.
    int newWidth = std::min(kMaxAtlasSide, width_ * 2);
    int newHeight = std::min(kMaxAtlasSide, height_ * 2);
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight), 0);
    for (int row = 0; row < height_; ++row)
        std::copy_n(alpha_.begin() + static_cast<std::ptrdiff_t>(row) * width_, width_,
                    grown.begin() + static_cast<std::ptrdiff_t>(row) * newWidth);
    for (auto& [key, g] : glyphs_) {
        if (g.width == 0) continue;
        // uv in old space back to texels (rows counted from the top), then into the new size.
        float left = g.uv.x * static_cast<float>(width_);
        float top = (1.0f - g.uv.w) * static_cast<float>(height_);
        // A 10 by 12 glyph at (1, 1) goes from u 1/256..11/256 to 1/512..11/512. The sides are
        // powers of two, so the way back to texels is exact.
        g.uv = {left / static_cast<float>(newWidth), 1.0f - (top + static_cast<float>(g.height)) / static_cast<float>(newHeight),
                (left + static_cast<float>(g.width)) / static_cast<float>(newWidth), 1.0f - top / static_cast<float>(newHeight)};
    }
    // The old sides are replaced after the loop, which still needs them to turn uvs into texels.
    width_ = newWidth;
    height_ = newHeight;
    alpha_ = std::move(grown);
    ++version_;
}

const GlyphInfo& FontAtlas::GetGlyph(char32_t codepoint, int pixelSize) {
    int px = ClampSize(pixelSize);
    std::uint64_t key = GlyphKey(codepoint, px);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    GlyphInfo g;
    g.codepoint = codepoint;
    if (!face_ || !face_->impl_->SetSize(px)) {
        g.advance = static_cast<float>(px) * 0.5f;
        return glyphs_.emplace(key, g).first->second;
    }
    FT_Face f = face_->impl_->face;
    FT_UInt index = FT_Get_Char_Index(f, codepoint);
    g.found = index != 0;
    // Index 0 is loaded like any other and yields the face's missing-glyph box, with found left
    // false.
    if (FT_Load_Glyph(f, index, FT_LOAD_RENDER) != 0) {
        g.advance = static_cast<float>(px) * 0.5f;
        return glyphs_.emplace(key, g).first->second;
    }
    FT_GlyphSlot slot = f->glyph;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.bearingX = slot->bitmap_left;
    g.bearingY = slot->bitmap_top;
    const FT_Bitmap& bm = slot->bitmap;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    int x = 0, y = 0;
    // Place comes last because it reserves space, which must not happen for a bitmap that will not
    // be copied.
    if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY && Place(w, h, x, y)) {
        for (int row = 0; row < h; ++row) {
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
            // Computed after Place, which may have grown the atlas and so replaced alpha_ and
            // width_.
            std::uint8_t* dst = alpha_.data() + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
            std::copy_n(src, w, dst);
        }
        g.width = w;
        g.height = h;
        g.uv = {static_cast<float>(x) / static_cast<float>(width_), 1.0f - static_cast<float>(y + h) / static_cast<float>(height_),
                static_cast<float>(x + w) / static_cast<float>(width_), 1.0f - static_cast<float>(y) / static_cast<float>(height_)};
        ++version_;
    }
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
