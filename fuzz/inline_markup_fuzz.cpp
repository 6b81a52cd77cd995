// Rich-text markup: the input is a label's markup. The output must be valid UTF-8 whenever the input
// is, and the records' vertex indices must stay within four per character the output can draw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text/text_generator.h"
#include "engine/utf8.h"
#include "lists/inline_text.h"

namespace {

InlineText* Label() {
    static engine::Player* player = new engine::Player();
    static InlineText* label = [] {
        (void)player;
        return engine::GameObject::Create<engine::RectTransform>("fuzz")->AddComponent<InlineText>();
    }();
    return label;
}

long long Drawable(const std::string& s) {
    long long n = 0;
    for (char32_t c : engine::utf8::ToCodePoints(s))
        if (c != U' ' && c != U'\t' && c != U'\r' && c != U'\n' && c != 0x3000 && c != 0xA0) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string markup(reinterpret_cast<const char*>(data), size);
    InlineText* label = Label();
    std::string out = label->GetOutputText(markup);
    if (engine::utf8::IsValid(markup) && !engine::utf8::IsValid(out)) std::abort();
    long long limit = 4 * Drawable(out);
    for (const auto& e : label->spriteInfoList)
        if (e->VertexIndex < 0 || e->VertexIndex > limit) std::abort();
    for (const auto& h : label->_listHrefInfos)
        if (h->StartIndex < 0 || h->StartIndex > limit || h->EndIndex < -1 || h->EndIndex > limit) std::abort();
    return 0;
}
