// What the text labels share: the text and the font, the generators that lay them out, the glyph
// atlas the mesh samples, and the layout element's fixed answers.
#pragma once

#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout/layout_element.h"
#include "engine/ui/text/text_generator.h"

namespace engine {

// A font asset over a font face; the default font is the system face covering Latin and Chinese.
class Font : public Asset {
public:
    Font() = default;
    explicit Font(std::shared_ptr<FontFace> face) : face_(std::move(face)) {}
    const std::shared_ptr<FontFace>& face() const { return face_; }
    void set_face(std::shared_ptr<FontFace> face) { face_ = std::move(face); }
    // Made once; null when the system face is not installed.
    static Font* Default();

private:
    std::shared_ptr<FontFace> face_;
};

class TextGraphic : public MaskableGraphic, public ILayoutElement {
public:
    const std::string& text() const { return text_; }
    // An equal text changes nothing (no rebuild). Labels that convert their own markup take the
    // assignment over and show their output through TextGraphic::set_text.
    virtual void set_text(const std::string& t);
    // The font drawn with; the default font when none was set.
    Font* font() const;
    void set_font(Font* f);
    // The glyph atlas the mesh's uvs refer to; null before the first fill.
    FontAtlas* atlas() const { return generator_->atlas(); }
    GraphicTexture textureForRendering() const override { return {nullptr, atlas(), false}; }

    // Canvas pixels per unit of the canvas the label is on (1 without one).
    float pixelsPerUnit() const;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    // The laid-out text's size, unbounded (the height at the rectangle's width); 0 without a font face.
    float preferredWidth() const override;
    float preferredHeight() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

protected:
    TextGraphic();
    // Redraws and re-lays out.
    void Changed();
    // How the label lays its text out over `extents`.
    virtual TextGenerationSettings LayoutSettings(Vector2 extents) const = 0;
    // The settings every label fills alike: font, scale, extents (negative or NaN read as 0), pivot
    // and colour.
    TextGenerationSettings CommonSettings(Vector2 extents) const;

    std::string text_;
    Ref<Font> font_;
    std::shared_ptr<TextGenerator> generator_;
    // Preferred sizes ask a generator of their own so they leave the mesh's generator alone.
    std::shared_ptr<TextGenerator> layoutGenerator_;
};

}  // namespace engine
