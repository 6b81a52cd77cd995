// The text label: lays its text out with a text generator over its rectangle and draws one quad per
// visible character (and per quad tag) from the font's glyph atlas.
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

class Text : public MaskableGraphic, public ILayoutElement {
public:
    Text();

    // The font drawn with; the default font when none was set.
    Font* font() const;
    void set_font(Font* f);
    const std::string& text() const { return text_; }
    // An equal text changes nothing (no rebuild). Labels that convert their own markup take the
    // assignment over and show their output through Text::set_text.
    virtual void set_text(const std::string& t);
    int fontSize() const { return fontSize_; }
    void set_fontSize(int size);
    FontStyle fontStyle() const { return fontStyle_; }
    void set_fontStyle(FontStyle s);
    float lineSpacing() const { return lineSpacing_; }
    void set_lineSpacing(float s);
    bool supportRichText() const { return supportRichText_; }
    void set_supportRichText(bool on);
    TextAnchor alignment() const { return alignment_; }
    void set_alignment(TextAnchor a);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void set_horizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void set_verticalOverflow(VerticalWrapMode m);
    // Lines up glyphs by their drawn bounds; kept for the labels that ask for it.
    bool alignByGeometry() const { return alignByGeometry_; }
    void set_alignByGeometry(bool on);
    bool resizeTextForBestFit() const { return bestFit_; }
    void set_resizeTextForBestFit(bool on);
    int resizeTextMinSize() const { return bestFitMin_; }
    void set_resizeTextMinSize(int s);
    int resizeTextMaxSize() const { return bestFitMax_; }
    void set_resizeTextMaxSize(int s);

    // Canvas pixels per unit of the canvas the label is on (1 without one).
    float pixelsPerUnit() const;
    // The generator of the last mesh fill.
    const std::shared_ptr<TextGenerator>& cachedTextGenerator() const { return generator_; }
    // The glyph atlas the mesh's uvs refer to; null before the first fill.
    FontAtlas* atlas() const { return generator_->atlas(); }
    // The atlas's version when the mesh was made: the mesh is stale when the atlas moved on.
    int atlasVersion() const { return atlasVersion_; }
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    void Changed();

    Ref<Font> font_;
    std::string text_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1;
    bool supportRichText_ = true;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    bool alignByGeometry_ = false;
    bool bestFit_ = false;
    int bestFitMin_ = 10;
    int bestFitMax_ = 40;
    std::shared_ptr<TextGenerator> generator_;
    // Preferred sizes ask a generator of their own so they leave the mesh's generator alone.
    std::shared_ptr<TextGenerator> layoutGenerator_;
    int atlasVersion_ = -1;
};

}  // namespace engine
