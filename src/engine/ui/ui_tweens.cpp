/*
 * Starts tweens that move one property of a UI component from its current value to an end value.
 * The public shortcuts differ in the getter and setter they hand to Bound, which checks the
 * component, builds the tween and sets its target. The registrations at the end expose the same
 * shortcuts as methods of the components, so script calls and C++ calls take one path.
 */
#include "engine/ui/ui_tweens.h"

#include <string>

#include "engine/log.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Accessors that do nothing once the component is gone (its tween dies before writing).
template <class C, class V, class Get, class Set>
std::shared_ptr<Tweener> Bound(const char* what, C* c, V end, float duration, bool snapping, Get get, Set set) {
    // A missing component gives a warning and a null result, so callers that chain onto the tween
    // must check it first.
    if (IsNull(c)) {
        Debug::LogWarning(std::string(what) + ": no component (none or destroyed); no tween started");
        return nullptr;
    }
    // Both closures hold this reference instead of the raw pointer, because the tween can outlive
    // the component.
    Ref<C> ref(c);
    // Spelling out std::function fixes the value type as V, whatever type the getter lambda
    // happens to return.
    auto t = DOTween::To(
        std::function<V()>([ref, get]() -> V {
            if (C* p = ref.get()) return get(*p);
            // With the component gone, reads give a default value and the setter below drops its
            // writes.
            return V{};
        }),
        std::function<void(V)>([ref, set](V v) {
            if (C* p = ref.get()) set(*p, v);
        }),
        end, duration);
    t->SetTarget(c);
    // Snapping is switched on when asked for; otherwise the tween's own default stands.
    if (snapping) t->SetSnapping(true);
    return t;
}

}  // namespace

std::shared_ptr<Tweener> UITweens::DOAnchorPos(RectTransform* rt, Vector2 end, float duration, bool snapping) {
    return Bound("DOAnchorPos", rt, end, duration, snapping, [](RectTransform& r) { return r.anchoredPosition(); },
                 [](RectTransform& r, Vector2 v) { r.set_anchoredPosition(v); });
}

std::shared_ptr<Tweener> UITweens::DOAnchorPosX(RectTransform* rt, float end, float duration, bool snapping) {
    // The setter reads y afresh at each write, so a DOAnchorPosY can run beside this one: writing
    // x = 100 while y has reached 40 stores {100, 40}.
    return Bound("DOAnchorPosX", rt, end, duration, snapping, [](RectTransform& r) { return r.anchoredPosition().x; },
                 [](RectTransform& r, float x) { r.set_anchoredPosition({x, r.anchoredPosition().y}); });
}

std::shared_ptr<Tweener> UITweens::DOAnchorPosY(RectTransform* rt, float end, float duration, bool snapping) {
    // Mirror of DOAnchorPosX: x is taken from the rectangle at each write, not remembered from the
    // start.
    return Bound("DOAnchorPosY", rt, end, duration, snapping, [](RectTransform& r) { return r.anchoredPosition().y; },
                 [](RectTransform& r, float y) { r.set_anchoredPosition({r.anchoredPosition().x, y}); });
}

std::shared_ptr<Tweener> UITweens::DOSizeDelta(RectTransform* rt, Vector2 end, float duration, bool snapping) {
    return Bound("DOSizeDelta", rt, end, duration, snapping, [](RectTransform& r) { return r.sizeDelta(); },
                 [](RectTransform& r, Vector2 v) { r.set_sizeDelta(v); });
}

std::shared_ptr<Tweener> UITweens::DOFade(Graphic* g, float endAlpha, float duration) {
    return Bound("DOFade", g, endAlpha, duration, false, [](Graphic& gr) { return gr.color().a; },
                 [](Graphic& gr, float a) {
                     // The colour is fetched at each step and its alpha alone replaced, so a
                     // change of red, green or blue during the fade survives.
                     Color c = gr.color();
                     c.a = a;
                     gr.set_color(c);
                 });
}

std::shared_ptr<Tweener> UITweens::DOColor(Graphic* g, Color end, float duration) {
    // Alpha is part of the tweened value: an end of {1, 0, 0, 1} also brings a half-transparent
    // graphic to full opacity. A DOFade on the same graphic at the same time would write that
    // alpha too, and the later write of each step wins.
    return Bound("DOColor", g, end, duration, false, [](Graphic& gr) { return gr.color(); },
                 [](Graphic& gr, Color c) { gr.set_color(c); });
}

std::shared_ptr<Tweener> UITweens::DOFade(CanvasGroup* group, float endAlpha, float duration) {
    // The group's alpha is a plain number, so unlike the Graphic overload there is no colour to
    // read back and preserve.
    return Bound("DOFade", group, endAlpha, duration, false, [](CanvasGroup& cg) { return cg.alpha(); },
                 [](CanvasGroup& cg, float a) { cg.set_alpha(a); });
}

// The shortcuts as methods of the components themselves, as scripts call them.
ENGINE_REGISTER_TYPE(RectTransform, "RectTransform") {
    using U = UITweens;
    // Default arguments are not part of a function's type, so each shortcut is registered twice:
    // the form without the flag leaves snapping at its default of false.
    type.Method("DOAnchorPos", [](RectTransform* r, Vector2 e, float d) { return U::DOAnchorPos(r, e, d); })
        .Method("DOAnchorPos", [](RectTransform* r, Vector2 e, float d, bool s) { return U::DOAnchorPos(r, e, d, s); })
        .Method("DOAnchorPosX", [](RectTransform* r, float e, float d) { return U::DOAnchorPosX(r, e, d); })
        .Method("DOAnchorPosX", [](RectTransform* r, float e, float d, bool s) { return U::DOAnchorPosX(r, e, d, s); })
        .Method("DOAnchorPosY", [](RectTransform* r, float e, float d) { return U::DOAnchorPosY(r, e, d); })
        .Method("DOAnchorPosY", [](RectTransform* r, float e, float d, bool s) { return U::DOAnchorPosY(r, e, d, s); })
        .Method("DOSizeDelta", [](RectTransform* r, Vector2 e, float d) { return U::DOSizeDelta(r, e, d); })
        .Method("DOSizeDelta", [](RectTransform* r, Vector2 e, float d, bool s) { return U::DOSizeDelta(r, e, d, s); });
}

ENGINE_REGISTER_TYPE(Graphic, "Graphic") {
    // The lambda's parameter type picks the Graphic overload of DOFade; the CanvasGroup
    // registration below picks the other.
    type.Method("DOFade", [](Graphic* g, float e, float d) { return UITweens::DOFade(g, e, d); })
        .Method("DOColor", [](Graphic* g, Color e, float d) { return UITweens::DOColor(g, e, d); });
}

ENGINE_REGISTER_TYPE(CanvasGroup, "CanvasGroup") {
    type.Method("DOFade", [](CanvasGroup* c, float e, float d) { return UITweens::DOFade(c, e, d); });
}

}  // namespace engine
