// The text label: lays its text out with a text generator over its rectangle and draws one quad per
// visible character (and per quad tag) from the font's glyph atlas.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/text_graphic.h"

namespace engine {

class Text : public TextGraphic {
public:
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

    // The generator of the last mesh fill.
    const std::shared_ptr<TextGenerator>& cachedTextGenerator() const { return generator_; }
    // The atlas's version when the mesh was made: the mesh is stale when the atlas moved on.
    int atlasVersion() const { return atlasVersion_; }
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;


protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    TextGenerationSettings LayoutSettings(Vector2 extents) const override { return GetGenerationSettings(extents); }

private:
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
    int atlasVersion_ = -1;
};

}  // namespace engine
