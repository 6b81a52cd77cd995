/*
 * Supplies what the text labels have in common: choosing the font, building generation settings
 * and answering preferred-size queries. Setters that really change a value call Changed(), which
 * only marks the mesh and the layout dirty. Size queries go through LayoutSettings, which a
 * concrete label can build on CommonSettings.
 */
#include "engine/ui/text_graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Font* Font::Default() {
    // Kept for the process: labels may outlive static destruction.
    static auto* keep = [] {
        auto face = FontFace::Default();
        // The shared_ptr itself sits on the heap and is never deleted, so the raw pointer handed
        // out stays valid. Without a face it holds null, which callers must check for.
        auto* made = new std::shared_ptr<Font>(face ? std::make_shared<Font>(face) : nullptr);
        if (*made) (*made)->set_name("Default Font");
        return made;
    }();
    return keep->get();
}

TextGraphic::TextGraphic()
    : generator_(std::make_shared<TextGenerator>()), layoutGenerator_(std::make_shared<TextGenerator>()) {}

void TextGraphic::Changed() {
    SetVerticesDirty();
    SetLayoutDirty();
}

Font* TextGraphic::font() const {
    Font* f = font_.get();
    return f ? f : Font::Default();
}

void TextGraphic::set_font(Font* f) {
    // Null needs the second test: a reference whose get() yields null without being IsNull() must
    // still be replaced when null is assigned.
    if (font_.get() == f && (f == nullptr) == font_.IsNull()) return;
    font_ = Ref<Font>(f);
    Changed();
}

void TextGraphic::set_text(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    Changed();
}

float TextGraphic::pixelsPerUnit() const {
    Canvas* c = canvas();
    float s = c ? c->scaleFactor() : 1.0f;
    // A zero, negative or non-finite canvas scale falls back to 1.
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

TextGenerationSettings TextGraphic::CommonSettings(Vector2 extents) const {
    TextGenerationSettings s;
    Font* f = font();
    s.font = f ? f->face() : nullptr;
    s.scaleFactor = pixelsPerUnit();
    s.generationExtents = {std::isfinite(extents.x) ? std::max(0.0f, extents.x) : 0.0f,
                           std::isfinite(extents.y) ? std::max(0.0f, extents.y) : 0.0f};
    RectTransform* rt = rectTransform();
    s.pivot = rt ? rt->pivot() : Vector2{0.5f, 0.5f};
    s.color = color();
    return s;
}

float TextGraphic::preferredWidth() const {
    if (!font() || !font()->face()) return 0;
    return layoutGenerator_->GetPreferredWidth(text_, LayoutSettings({0, 0}));
}

float TextGraphic::preferredHeight() const {
    if (!font() || !font()->face()) return 0;
    RectTransform* rt = rectTransform();
    return layoutGenerator_->GetPreferredHeight(text_, LayoutSettings({rt ? rt->rect().width : 0, 0}));
}

}  // namespace engine
