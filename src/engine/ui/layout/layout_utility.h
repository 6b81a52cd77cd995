// Reads a rectangle's layout sizes from the layout elements on its object: the enabled elements of
// the highest layout priority that give a value (>= 0) decide; the largest of theirs wins.
#pragma once

namespace engine {

class RectTransform;

class LayoutUtility {
public:
    static float GetMinSize(RectTransform* rect, int axis);
    // Never below the minimum size.
    static float GetPreferredSize(RectTransform* rect, int axis);
    static float GetFlexibleSize(RectTransform* rect, int axis);
    static float GetMinWidth(RectTransform* rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(RectTransform* rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(RectTransform* rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(RectTransform* rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(RectTransform* rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(RectTransform* rect) { return GetFlexibleSize(rect, 1); }
};

}  // namespace engine
