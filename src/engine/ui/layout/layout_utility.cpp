/*
 * Answers the minimum, preferred and flexible size queries for a rectangle by polling the layout
 * elements among its object's components. The queries share one routine that takes the getter to
 * call as a member pointer, so width and height follow the same selection rules. Nothing is
 * cached: each query walks the components again.
 */
#include "engine/ui/layout/layout_utility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/game_object.h"
#include "engine/type_registry.h"
#include "engine/ui/layout/layout_element.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// A value is checked before its priority counts, so an element that answers -1 does not shut out
// lower ones: with -1 at priority 2 and 30 and 50 at priority 0, the result is 50. A valid 20 at
// priority 1 would win over both, in whichever order the components come.
float Property(RectTransform* rect, float (ILayoutElement::*get)() const, float fallback) {
    if (!rect || rect->IsDestroyed() || !rect->gameObject()) return 0;
    float best = fallback;
    int bestPriority = std::numeric_limits<int>::min();
    for (auto& c : rect->gameObject()->components()) {
        auto* e = dynamic_cast<ILayoutElement*>(c.get());
        if (!e || c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        const int priority = e->layoutPriority();
        if (priority < bestPriority) continue;
        const float v = (e->*get)();
        if (!(v >= 0) || !std::isfinite(v)) continue;  // negative and NaN mean "no value"
        if (priority > bestPriority) {
            best = v;
            bestPriority = priority;
        } else {
            best = std::max(best, v);
        }
    }
    return best;
}

}  // namespace

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) {
    return Property(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}

// Minimum and preferred may come from different elements, so the larger is taken: minimum 60 with
// preferred 40 gives 60.
float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) {
    return std::max(GetMinSize(rect, axis),
                    Property(rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0));
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) {
    return Property(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}

ENGINE_REGISTER_TYPE(LayoutUtility, "LayoutUtility") {
    type.NoConstructor()
        .StaticMethod("GetMinSize", &LayoutUtility::GetMinSize)
        .StaticMethod("GetPreferredSize", &LayoutUtility::GetPreferredSize)
        .StaticMethod("GetFlexibleSize", &LayoutUtility::GetFlexibleSize)
        .StaticMethod("GetMinWidth", &LayoutUtility::GetMinWidth)
        .StaticMethod("GetPreferredWidth", &LayoutUtility::GetPreferredWidth)
        .StaticMethod("GetFlexibleWidth", &LayoutUtility::GetFlexibleWidth)
        .StaticMethod("GetMinHeight", &LayoutUtility::GetMinHeight)
        .StaticMethod("GetPreferredHeight", &LayoutUtility::GetPreferredHeight)
        .StaticMethod("GetFlexibleHeight", &LayoutUtility::GetFlexibleHeight);
}

}  // namespace engine
