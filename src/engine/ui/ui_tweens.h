// Tween shortcuts of the UI toolkit: anchored position and size of rectangles, colour and alpha of
// graphics and canvas groups. Each tween targets its component. Scale goes through the transform's
// own shortcut.
#pragma once

#include <memory>

#include "engine/math.h"
#include "engine/tween/tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class RectTransform;

struct UITweens {
    static std::shared_ptr<Tweener> DOAnchorPos(RectTransform* rt, Vector2 end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOAnchorPosX(RectTransform* rt, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOAnchorPosY(RectTransform* rt, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOSizeDelta(RectTransform* rt, Vector2 end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOFade(Graphic* g, float endAlpha, float duration);
    static std::shared_ptr<Tweener> DOColor(Graphic* g, Color end, float duration);
    static std::shared_ptr<Tweener> DOFade(CanvasGroup* group, float endAlpha, float duration);
};

}  // namespace engine
