/*
 * Registers the text types for reflection and implements the label's setters and mesh fill. A
 * setter normalises its input where needed, ignores an unchanged value and otherwise stores it and
 * calls Changed. When the mesh is filled, the label's properties are gathered into generation
 * settings, the generator lays the text out for the rectangle's size, and each resulting quad
 * becomes four vertices and two triangles. The atlas version seen during the fill is kept so that
 * a stale mesh can be recognised.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/setter_field.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_ENUM(FontStyle, "FontStyle") {
    type.Value("Normal", FontStyle::Normal)
        .Value("Bold", FontStyle::Bold)
        .Value("Italic", FontStyle::Italic)
        .Value("BoldAndItalic", FontStyle::BoldAndItalic);
}
ENGINE_REGISTER_ENUM(TextAnchor, "TextAnchor") {
    type.Value("UpperLeft", TextAnchor::UpperLeft)
        .Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight)
        .Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter)
        .Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft)
        .Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
}
ENGINE_REGISTER_ENUM(HorizontalWrapMode, "HorizontalWrapMode") {
    type.Value("Wrap", HorizontalWrapMode::Wrap).Value("Overflow", HorizontalWrapMode::Overflow);
}
ENGINE_REGISTER_ENUM(VerticalWrapMode, "VerticalWrapMode") {
    type.Value("Truncate", VerticalWrapMode::Truncate).Value("Overflow", VerticalWrapMode::Overflow);
}
ENGINE_REGISTER_TYPE(Font, "Font") {
    // A font without a loaded face reports an empty name instead of dereferencing null.
    type.Base<Asset>().Property("familyName", [](Font* f) { return f->face() ? f->face()->familyName() : std::string(); });
}
// The counts are derived from the generator's current results. vertexCount is four per quad,
// matching what OnPopulateMesh emits: 3 quads count as 12.
ENGINE_REGISTER_TYPE(TextGenerator, "TextGenerator") {
    type.Constructor<>()
        .Property("characterCountVisible", &TextGenerator::characterCountVisible)
        .Property("fontSizeUsedForBestFit", &TextGenerator::fontSizeUsedForBestFit)
        .Property("characterCount", [](TextGenerator* g) { return static_cast<int>(g->characters().size()); })
        .Property("lineCount", [](TextGenerator* g) { return static_cast<int>(g->lines().size()); })
        .Property("vertexCount", [](TextGenerator* g) { return static_cast<int>(g->quads().size() * 4); })
        .Property("rectExtents", &TextGenerator::rectExtents);
}
// These fields are written through the setters, so a value arriving by reflection is clamped and
// marks the label changed just as a call from code does.
ENGINE_REGISTER_TYPE(Text, "Text") {
    type.Base<MaskableGraphic>();
    SetterObjectField<Font>(type, "font", &Text::font, &Text::set_font);
    SetterField<std::string>(type, "text", &Text::text, &Text::set_text);
    SetterField<int>(type, "fontSize", &Text::fontSize, &Text::set_fontSize);
    SetterField<FontStyle>(type, "fontStyle", &Text::fontStyle, &Text::set_fontStyle);
    SetterField<float>(type, "lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing);
    SetterField<bool>(type, "supportRichText", &Text::supportRichText, &Text::set_supportRichText);
    SetterField<TextAnchor>(type, "alignment", &Text::alignment, &Text::set_alignment);
    SetterField<HorizontalWrapMode>(type, "horizontalOverflow", &Text::horizontalOverflow, &Text::set_horizontalOverflow);
    SetterField<VerticalWrapMode>(type, "verticalOverflow", &Text::verticalOverflow, &Text::set_verticalOverflow);
    SetterField<bool>(type, "alignByGeometry", &Text::alignByGeometry, &Text::set_alignByGeometry);
    SetterField<bool>(type, "resizeTextForBestFit", &Text::resizeTextForBestFit, &Text::set_resizeTextForBestFit);
    SetterField<int>(type, "resizeTextMinSize", &Text::resizeTextMinSize, &Text::set_resizeTextMinSize);
    SetterField<int>(type, "resizeTextMaxSize", &Text::resizeTextMaxSize, &Text::set_resizeTextMaxSize);
    type.Property("preferredWidth", &Text::preferredWidth)
        .Property("preferredHeight", &Text::preferredHeight)
        .Property("pixelsPerUnit", &Text::pixelsPerUnit)
        .Property("cachedTextGenerator", [](Text* t) { return t->cachedTextGenerator(); });
}

// Clamping comes before the comparison, so asking for 600 when the size is already 512 counts as
// no change. A size of 0 is accepted and makes the label draw nothing.
void Text::set_fontSize(int size) {
    size = std::clamp(size, 0, 512);
    if (size == fontSize_) return;
    fontSize_ = size;
    Changed();
}
void Text::set_fontStyle(FontStyle s) {
    if (s == fontStyle_) return;
    fontStyle_ = s;
    Changed();
}
void Text::set_lineSpacing(float s) {
    // NaN and infinities fall back to normal spacing. A stored NaN would also defeat the equality
    // test below, since it never equals itself, and each call would then count as a change.
    if (!std::isfinite(s)) s = 1;
    if (s == lineSpacing_) return;
    lineSpacing_ = s;
    Changed();
}
void Text::set_supportRichText(bool on) {
    if (on == supportRichText_) return;
    supportRichText_ = on;
    Changed();
}
void Text::set_alignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    Changed();
}
void Text::set_horizontalOverflow(HorizontalWrapMode m) {
    if (m == horizontalOverflow_) return;
    horizontalOverflow_ = m;
    Changed();
}
void Text::set_verticalOverflow(VerticalWrapMode m) {
    if (m == verticalOverflow_) return;
    verticalOverflow_ = m;
    Changed();
}
void Text::set_alignByGeometry(bool on) {
    if (on == alignByGeometry_) return;
    alignByGeometry_ = on;
    Changed();
}
void Text::set_resizeTextForBestFit(bool on) {
    if (on == bestFit_) return;
    bestFit_ = on;
    Changed();
}
// Limited to 0..512 on its own and not against the maximum, so the two best-fit sizes can be set
// in either order.
void Text::set_resizeTextMinSize(int s) {
    s = std::clamp(s, 0, 512);
    if (s == bestFitMin_) return;
    bestFitMin_ = s;
    Changed();
}
void Text::set_resizeTextMaxSize(int s) {
    s = std::clamp(s, 0, 512);
    if (s == bestFitMax_) return;
    bestFitMax_ = s;
    Changed();
}

// Starts from the settings common to text graphics and adds the label's own. LayoutSettings
// returns the same result, so measuring and drawing agree; a property that affects layout has to
// be copied here to reach the generator.
TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s = CommonSettings(extents);
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.richText = supportRichText_;
    s.fontStyle = fontStyle_;
    s.textAnchor = alignment_;
    s.resizeTextForBestFit = bestFit_;
    s.resizeTextMinSize = bestFitMin_;
    s.resizeTextMaxSize = bestFitMax_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    return s;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    // Clearing first means that each early return below leaves an empty mesh rather than the
    // previous text.
    vh.Clear();
    RectTransform* rt = rectTransform();
    Font* f = font();
    if (!rt || !f || !f->face() || fontSize_ <= 0) return;
    Rect r = rt->rect();
    // Only the rectangle's width and height are passed on, not its position. When generation
    // fails, the label stays empty and atlasVersion_ keeps its earlier number.
    if (!generator_->Populate(text_, GetGenerationSettings({r.width, r.height}))) return;
    // Read after Populate, so the number belongs to the atlas state the new quads refer to.
    if (FontAtlas* a = generator_->atlas()) atlasVersion_ = a->version();
    const auto& quads = generator_->quads();
    // Four vertices and six indices per quad: 10 quads reserve 40 and 60.
    vh.Reserve(quads.size() * 4, quads.size() * 6);
    for (const TextQuad& q : quads) {
        Color32 c = Color32::From(q.color);
        // The uv vector packs two opposite corners, (x, y) and (z, w). The first two vertices take
        // w and the last two take y, so this order must stay in step with the order of q.corners,
        // or glyphs come out flipped.
        Vector2 uvs[4] = {{q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}, {q.uv.x, q.uv.y}};
        // Taken before the vertices are added, so the indices point at this quad's own four.
        int start = vh.currentVertCount();
        for (int i = 0; i < 4; ++i) vh.AddVert({q.corners[i].x, q.corners[i].y, 0}, c, uvs[i]);
        // The two triangles share the diagonal from the first to the third corner. For the second
        // quad, start is 4, giving 4, 5, 6 and 6, 7, 4.
        vh.AddTriangle(start, start + 1, start + 2);
        vh.AddTriangle(start + 2, start + 3, start);
    }
}

}  // namespace engine
