// Marquees for text-mesh labels too long for their box: they move the label's character vertices
// every frame and push only the positions back, never rebuilding the text mesh.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/text_mesh_pro_ugui.h"

namespace lists {
// Shifts one character's four vertices; characters without vertices (spaces) and indices past
// the label's characters are skipped.
void ApplyAlphaToCharAtIndex(engine::TextMeshProUGUI& label, int index, engine::Vector3 offset);
}  // namespace lists

// Scrolls once across, then jumps back and starts over.
class DynamicMeshText : public engine::Component {
public:
    std::string str_old;
    engine::Ref<engine::TextMeshProUGUI> ContentText;
    float speed = 0.02f;
    int strLenght = 0;
    float libiray_dic = 0;
    float dynamic_dis = 0;
    bool isfrist = false;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

    void MoveText(float target_x);
    void GetStrDic();

private:
    float Overflow() const;
};

// Scrolls on and on, wrapping the text round once its centre has passed far enough left.
class DynamicMeshTextLoop : public engine::Component {
public:
    float speed = 0.5f;
    engine::Ref<engine::TextMeshProUGUI> ContentText;
    float Txt_wight = 0;

    void Awake() override;
    void LateUpdate() override;

private:
    void Shift(int count, float dx);
};
