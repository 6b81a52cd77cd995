/*
 * Both marquees add offsets straight to the label's mesh vertices in LateUpdate and then upload
 * them. DynamicMeshText keeps the running sum of its offsets in libiray_dic, which tells it when
 * to jump back and lets it undo the move. DynamicMeshTextLoop stores no offset and reads the
 * text's position from the label's bounds each frame. Awake looks up the label; without one, both
 * do nothing.
 */
#include "lists/dynamic_mesh_text.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/utf8.h"

using engine::TextMeshProUGUI;
using engine::Vector3;

ENGINE_REGISTER_TYPE(DynamicMeshText, "DynamicMeshText") {
    using D = DynamicMeshText;
    type.Base<engine::Component>()
        .Field("str_old", &D::str_old)
        .Field("ContentText", &D::ContentText)
        .Field("speed", &D::speed)
        .Field("strLenght", &D::strLenght)
        .Field("libiray_dic", &D::libiray_dic)
        .Field("dynamic_dis", &D::dynamic_dis)
        .Field("isfrist", &D::isfrist);
}

ENGINE_REGISTER_TYPE(DynamicMeshTextLoop, "DynamicMeshTextLoop") {
    using D = DynamicMeshTextLoop;
    type.Base<engine::Component>()
        .Field("speed", &D::speed)
        .Field("ContentText", &D::ContentText)
        .Field("Txt_wight", &D::Txt_wight);
}

void lists::ApplyAlphaToCharAtIndex(TextMeshProUGUI& label, int index, Vector3 offset) {
    auto& info = label.textInfo();
    if (index < 0 || index >= info.characterCount || index >= static_cast<int>(info.characterInfo.size())) return;
    const engine::TMP_CharacterInfo& c = info.characterInfo[static_cast<size_t>(index)];
    if (!c.isVisible || c.materialReferenceIndex < 0 ||
        c.materialReferenceIndex >= static_cast<int>(info.meshInfo.size()))
        return;
    // A character's vertexIndex counts within the mesh of the material it is drawn with, so that
    // mesh is picked first.
    auto& verts = info.meshInfo[static_cast<size_t>(c.materialReferenceIndex)].vertices;
    if (c.vertexIndex < 0 || static_cast<size_t>(c.vertexIndex) + 4 > verts.size()) return;
    for (int k = 0; k < 4; ++k) {
        Vector3& v = verts[static_cast<size_t>(c.vertexIndex + k)];
        v = {v.x + offset.x, v.y + offset.y, v.z + offset.z};
    }
}

// --- DynamicMeshText ---------------------------------------------------------------------------

void DynamicMeshText::Awake() { ContentText = gameObject()->GetComponent<TextMeshProUGUI>(); }

// Positive when the text is wider than its box: a preferred width of 300 in a box of 200 gives
// 100. A missing label or a non-finite width gives 0, which stops the scrolling.
float DynamicMeshText::Overflow() const {
    TextMeshProUGUI* label = ContentText.get();
    auto* rect = label ? dynamic_cast<engine::RectTransform*>(label->transform()) : nullptr;
    if (!rect) return 0;
    const float d = label->preferredWidth() - rect->sizeDelta().x;
    return std::isfinite(d) ? d : 0;
}

void DynamicMeshText::OnEnable() {
    if (!ContentText) return;
    dynamic_dis = Overflow();
    str_old = ContentText->text();
    strLenght = static_cast<int>(engine::utf8::Utf16Length(str_old));
    GetStrDic();
}

void DynamicMeshText::GetStrDic() {
    if (dynamic_dis > 0) MoveText(dynamic_dis * (isfrist ? 0.5f : 1.0f));
}

// Moves the text by target_x and adds it to libiray_dic. With an overflow of 100 the limit is -50:
// a sum of -51 takes one jump and lands at 49, a sum of -260 takes ceil(2.1) = 3 jumps and lands
// at 40.
void DynamicMeshText::MoveText(float target_x) {
    TextMeshProUGUI* label = ContentText.get();
    if (!label || !std::isfinite(target_x)) return;
    float total = target_x;
    libiray_dic += target_x;
    if (dynamic_dis > 0 && libiray_dic < -0.5f * dynamic_dis) {
        // The text jumps right by the overflow as often as it takes to be back past half of it:
        // counted at once, where one jump after another could run without end.
        isfrist = false;
        const float jumps = std::ceil((-0.5f * dynamic_dis - libiray_dic) / dynamic_dis);
        total += jumps * dynamic_dis;
        libiray_dic += jumps * dynamic_dis;
    }
    // strLenght counts UTF-16 units, which can exceed the mesh's characters; the helper skips the
    // surplus indices.
    for (int i = 0; i < strLenght; ++i) lists::ApplyAlphaToCharAtIndex(*label, i, {total, 0, 0});
    label->UpdateVertexData();
}

void DynamicMeshText::LateUpdate() {
    TextMeshProUGUI* label = ContentText.get();
    if (!label) return;
    if (label->text() != str_old) {
        dynamic_dis = Overflow();
        str_old = label->text();
        isfrist = true;
        strLenght = static_cast<int>(engine::utf8::Utf16Length(str_old));
        // The new text's mesh is rebuilt from offset 0, so the old offset must not be put back.
        libiray_dic = 0;
    }
    // An overflow of 20 or less does not scroll, and any offset left is undone once, bringing the
    // sum to 0. Above 20 the text moves left by a tenth of speed per frame, whatever the frame's
    // length.
    if (dynamic_dis <= 20 && libiray_dic != 0) MoveText(-libiray_dic);
    if (dynamic_dis > 20) MoveText(speed * -0.1f);
}

// --- DynamicMeshTextLoop -----------------------------------------------------------------------

void DynamicMeshTextLoop::Awake() { ContentText = gameObject()->GetComponent<TextMeshProUGUI>(); }

void DynamicMeshTextLoop::Shift(int count, float dx) {
    TextMeshProUGUI* label = ContentText.get();
    for (int i = 0; i < count; ++i) lists::ApplyAlphaToCharAtIndex(*label, i, {dx, 0, 0});
    label->UpdateVertexData();
}

void DynamicMeshTextLoop::LateUpdate() {
    TextMeshProUGUI* label = ContentText.get();
    if (!label) return;
    engine::MeshBounds b = label->bounds();
    float w = b.size.x;
    const float c = b.center.x;
    // The width is measured only while the text is near the middle; elsewhere the last such width
    // is used.
    if (-10 < c && c < 10)
        Txt_wight = w;
    else
        w = Txt_wight;
    if (!(w > 200)) return;
    // The characters of the current text; entries past it may hold an earlier text's data.
    const int n = label->textInfo().characterCount;
    // With a width of 400, a centre left of -140 sends the text 280 to the right, so -141 becomes
    // 139 before the usual step.
    if (c < -0.5f * (w - 120)) Shift(n, w - 120);
    Shift(n, -speed);
}
