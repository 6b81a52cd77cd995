#include "engine/ui/text_graphic.h"

namespace engine {

Font* Font::Default() {
    // Kept for the process: labels may outlive static destruction.
    static auto* keep = [] {
        auto face = FontFace::Default();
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
    if (font_.get() == f && (f == nullptr) == font_.IsNull()) return;
    font_ = Ref<Font>(f);
    Changed();
}

void TextGraphic::set_text(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    Changed();
}

}  // namespace engine
