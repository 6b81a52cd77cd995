/*
 * Turns a label's text into quads and keeps a record per drawn character, so callers can move
 * characters without laying the text out again. OnPopulateMesh writes the vertices and the
 * records, and UpdateGeometry copies the mesh's positions into textInfo. A caller edits those
 * copies and then calls UpdateVertexData, which writes them over the renderer's vertices. A later
 * UpdateGeometry, ForceMeshUpdate included, refills the copies from the mesh.
 */
#include "engine/ui/text_mesh_pro_ugui.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/setter_field.h"
#include "engine/utf8.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(TextMeshProUGUI, "TextMeshProUGUI") {
    type.Base<MaskableGraphic>();
    SetterField<std::string>(type, "text", &TextMeshProUGUI::text, &TextMeshProUGUI::set_text);
    SetterField<float>(type, "fontSize", &TextMeshProUGUI::fontSize, &TextMeshProUGUI::set_fontSize);
    SetterObjectField<Font>(type, "font", &TextMeshProUGUI::font, &TextMeshProUGUI::set_font);
    SetterField<TextAnchor>(type, "alignment", &TextMeshProUGUI::alignment, &TextMeshProUGUI::set_alignment);
    SetterField<bool>(type, "enableWordWrapping", &TextMeshProUGUI::enableWordWrapping,
                      &TextMeshProUGUI::set_enableWordWrapping);
    SetterField<bool>(type, "richText", &TextMeshProUGUI::richText, &TextMeshProUGUI::set_richText);
    type.Property("preferredWidth", &TextMeshProUGUI::preferredWidth)
        .Property("preferredHeight", &TextMeshProUGUI::preferredHeight)
        .Property("characterCount", [](TextMeshProUGUI* t) { return t->textInfo().characterCount; })
        .Method("UpdateVertexData", &TextMeshProUGUI::UpdateVertexData)
        .Method("ForceMeshUpdate", &TextMeshProUGUI::ForceMeshUpdate);
}

void TextMeshProUGUI::set_fontSize(float size) {
    // NaN and infinities become 0, which draws nothing; 600 is stored as 512. Clamping before the
    // comparison means that setting 600 twice marks the label dirty only once.
    size = std::isfinite(size) ? std::clamp(size, 0.0f, 512.0f) : 0.0f;
    if (size == fontSize_) return;
    fontSize_ = size;
    Changed();
}
void TextMeshProUGUI::set_alignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    Changed();
}
void TextMeshProUGUI::set_enableWordWrapping(bool on) {
    if (on == wrap_) return;
    wrap_ = on;
    Changed();
}
void TextMeshProUGUI::set_richText(bool on) {
    if (on == richText_) return;
    richText_ = on;
    Changed();
}

TextGenerationSettings TextMeshProUGUI::LayoutSettings(Vector2 extents) const {
    TextGenerationSettings s = CommonSettings(extents);
    // The generator takes whole sizes: 14.5 is laid out as 15, while fontSize() still reports
    // 14.5.
    s.fontSize = static_cast<int>(std::lround(fontSize_));
    s.richText = richText_;
    s.textAnchor = alignment_;
    s.horizontalOverflow = wrap_ ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    return s;
}

void TextMeshProUGUI::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    // Emptied before the early returns, so a label that draws nothing does not keep the characters
    // of its previous mesh.
    textInfo_.characterCount = 0;
    textInfo_.characterInfo.clear();
    RectTransform* rt = rectTransform();
    Font* f = font();
    if (!rt || !f || !f->face() || fontSize_ < 1) return;
    Rect r = rt->rect();
    if (!generator_->Populate(text_, LayoutSettings({r.width, r.height}))) return;
    std::u32string decoded = utf8::ToCodePoints(text_);
    for (const TextQuad& q : generator_->quads()) {
        Color32 c = Color32::From(q.color);
        // Paired by index with q.corners: the first two corners take uv.w as their vertical
        // coordinate, the last two uv.y.
        Vector2 uvs[4] = {{q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}, {q.uv.x, q.uv.y}};
        int start = vh.currentVertCount();
        for (int i = 0; i < 4; ++i) vh.AddVert({q.corners[i].x, q.corners[i].y, 0}, c, uvs[i]);
        vh.AddTriangle(start, start + 1, start + 2);
        vh.AddTriangle(start + 2, start + 3, start);
        TMP_CharacterInfo info;
        info.index = q.charIndex;
        // charIndex counts code points, not bytes, hence the decoded text: after one two-byte
        // character, the next has index 1, not 2. An index outside the text gives character 0.
        info.character = q.charIndex >= 0 && std::size_t(q.charIndex) < decoded.size() ? decoded[q.charIndex] : 0;
        info.isVisible = true;
        // The helper was cleared above and each quad adds four vertices, so the third record gets
        // 8.
        info.vertexIndex = start;
        textInfo_.characterInfo.push_back(info);
    }
    textInfo_.characterCount = static_cast<int>(textInfo_.characterInfo.size());
}

void TextMeshProUGUI::UpdateGeometry() {
    Graphic::UpdateGeometry();
    auto& positions = textInfo_.meshInfo[0].vertices;
    positions.clear();
    for (const UIVertex& v : mesh().vertices) positions.push_back(v.position);
}

void TextMeshProUGUI::UpdateVertexData() {
    if (textInfo_.meshInfo.empty()) return;
    auto& verts = canvasRenderer().mesh().vertices;
    const auto& positions = textInfo_.meshInfo[0].vertices;
    // Callers can resize the position list, so only the common prefix is copied: 8 positions over
    // 12 vertices leave the last 4 as they were.
    std::size_t n = std::min(verts.size(), positions.size());
    for (std::size_t i = 0; i < n; ++i) verts[i].position = positions[i];
}

void TextMeshProUGUI::ForceMeshUpdate() { UpdateGeometry(); }

MeshBounds TextMeshProUGUI::bounds() const {
    const auto& verts = mesh().vertices;
    if (verts.empty()) return {};
    // Starting from the first vertex rather than from zero keeps the origin out of the box: x from
    // 10 to 30 gives centre 20 and size 20.
    Vector3 lo = verts[0].position, hi = lo;
    for (const UIVertex& v : verts) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    return {{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2}, {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}};
}

}  // namespace engine
