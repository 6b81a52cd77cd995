/*
 * Drives buttons, toggles, sliders, scrollbars and scroll views in a small scene through pointer
 * presses, direct setters and idle frames, then reads back values, tints, anchors and events.
 * Single controls come from a shared fixture that puts a panel on the object before the control,
 * and pointer points are measured with the scene's middle at (400, 300). A pointer gesture runs
 * Press, Hold, Release, and Idle lets frames pass so that motion and change events take effect.
 * The scroll tests share one prepared list whose content offset runs from 0 at the top to 600 at
 * the bottom.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "support/ui_scene.h"

using namespace engine;
using testui::Panel;

namespace {

// A control made with no offset has its middle here, so a press at this point lands on it; one
// made at (200, 0) is pressed at (600, 300) instead.
const Vector2 kCentre{400, 300};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Adds 1 for an entry of type Error, as a bool counts as 0 or 1. The tests ask for exactly one, so
// a refused value must be neither silent nor reported twice.
int Errors(const LogCapture& capture) {
    int n = 0;
    for (const LogEntry& e : capture.Entries()) n += e.type == LogType::Error;
    return n;
}

struct Controls : ::testing::Test, testui::UiScene {
    // The Panel goes on before the control. No test sets a target graphic, so Tint, which
    // dereferences it, depends on the control having taken up that Panel.
    template <class T>
    T* Control(const std::string& name, Vector2 size = {200, 100}, Vector2 pos = {}) {
        RectTransform* rt = Rect(name, size, pos);
        rt->gameObject()->AddComponent<Panel>();
        return rt->gameObject()->AddComponent<T>();
    }
    Color Tint(Selectable* s) { return s->targetGraphic()->canvasRenderer().GetColor(); }
};

}  // namespace

TEST_F(Controls, ButtonClicksOnlyWhenActiveAndInteractableAndTintsByState) {
    auto* button = Control<Button>("button");
    int clicks = 0;
    // This listener is added first and so counts a click before the destroying listener added
    // further down takes the button away.
    button->onClick()->AddListener([&] { ++clicks; });
    ColorBlock instant = button->colors();
    instant.fadeDuration = 0;  // tints fade over this time; 0 shows each state at once
    button->set_colors(instant);
    const ColorBlock& colours = button->colors();

    // The press alone changes tint and state; the click is counted only once the pointer is
    // released over the same button.
    Press(kCentre);
    EXPECT_EQ(Tint(button), colours.pressedColor);
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
    Release(kCentre);
    EXPECT_EQ(clicks, 1);
    // Released by touch: the pointer left, the button stays selected.
    EXPECT_EQ(Tint(button), colours.selectedColor);

    // The disabled tint is read straight after the setter, with no frame between, so the change of
    // state must recolour the graphic at once.
    button->set_interactable(false);
    EXPECT_EQ(Tint(button), colours.disabledColor);
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(clicks, 1);

    // The button's own flag is put back first, so that from here on the canvas group alone is what
    // blocks it.
    button->set_interactable(true);
    button->gameObject()->AddComponent<CanvasGroup>()->set_interactable(false);
    EXPECT_FALSE(button->IsInteractable());
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(clicks, 1);
    button->GetComponent<CanvasGroup>()->set_interactable(true);
    EXPECT_TRUE(button->IsInteractable());

    // A right-button click does nothing; a listener that destroys the button is survived.
    PointerEventData right;
    right.button = InputButton::Right;
    // Calls the handler directly, so the filter on the mouse button is tested in the click handler
    // and not in the pointer helpers.
    button->OnPointerClick(right);
    EXPECT_EQ(clicks, 1);
    button->onClick()->AddListener([&] { Object::DestroyImmediate(button->gameObject()); });
    Press(kCentre);
    Release(kCentre);
    EXPECT_EQ(clicks, 2);
    // Runs a frame after the button is gone, to show that nothing kept from the click still
    // reaches it. From the release on, the button pointer must not be used.
    Idle();
}

TEST_F(Controls, TogglesInAGroupKeepOneOnAndReportOnlyChanges) {
    auto* group = Rect("group", {10, 10})->gameObject()->AddComponent<ToggleGroup>();
    auto* a = Control<Toggle>("a", {100, 100}, {-200, 0});
    auto* b = Control<Toggle>("b", {100, 100}, {200, 0});
    std::vector<std::string> heard;
    // Logs the toggle's name and its new state, so the order of events across both toggles can be
    // compared.
    a->onValueChanged->AddListener([&](bool on) { heard.push_back(std::string("a") + (on ? "+" : "-")); });
    b->onValueChanged->AddListener([&](bool on) { heard.push_back(std::string("b") + (on ? "+" : "-")); });
    a->set_group(group);
    b->set_group(group);
    a->set_isOn(true);
    a->set_isOn(true);  // no change, no event
    EXPECT_EQ(heard, (std::vector<std::string>{"a+"}));

    // Toggle b sits 200 to the right of the middle, so 400 + 200 = 600 hits it.
    Press({600, 300});
    Release({600, 300});
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    // Switching inside a group sends the old toggle's off event before the new one's on event, and
    // each is sent once.
    EXPECT_EQ(heard, (std::vector<std::string>{"a+", "a-", "b+"}));

    // Without switch-off the last one on stays on; with it, it goes off.
    b->set_isOn(false);
    EXPECT_TRUE(b->isOn());
    group->set_allowSwitchOff(true);
    b->set_isOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());

    // The graphic shows the state; a toggle that leaves the group no longer switches the others.
    auto* check = Rect("check", {20, 20}, {}, a->transform())->gameObject()->AddComponent<Panel>();
    a->toggleTransition = Toggle::ToggleTransition::None;  // no fade: the state shows at once
    a->set_graphic(check);
    // Setting the state without an event must still update the graphic, which is why the alpha is
    // read next.
    a->SetIsOnWithoutNotify(true);
    EXPECT_EQ(check->canvasRenderer().GetAlpha(), 1.0f);
    // This is allowed to go off only because the group still has switch-off enabled from above.
    a->set_isOn(false);
    EXPECT_EQ(check->canvasRenderer().GetAlpha(), 0.0f);
    b->set_group(nullptr);
    b->set_isOn(true);
    a->set_isOn(true);
    EXPECT_TRUE(b->isOn());
    // Both toggles are on now, but b has left the group, so the group counts a alone.
    ASSERT_EQ(group->ActiveToggles().size(), 1u);
    EXPECT_EQ(group->GetFirstActiveToggle(), a);
}

TEST_F(Controls, SliderClampsRoundsRefusesNaNAndFollowsThePointer) {
    auto* slider = Control<Slider>("slider", {400, 40});
    RectTransform* area = Rect("fillArea", {400, 40}, {}, slider->transform());
    RectTransform* fill = Rect("fill", {0, 0}, {}, area);
    slider->set_fillRect(fill);
    std::vector<float> heard;
    slider->onValueChanged->AddListener([&](float v) { heard.push_back(v); });
    slider->set_minValue(10);
    slider->set_maxValue(20);
    // No value has been set yet: changing the range is enough to bring the value inside 10 to 20.
    EXPECT_EQ(slider->value(), 10);
    slider->set_value(25);
    EXPECT_EQ(slider->value(), 20);
    // The clamped 20 is the top of the range, so the normalized value is 1 and the fill reaches
    // the far end of its area.
    EXPECT_EQ(fill->anchorMax().x, 1);
    {
        LogCapture capture;
        // NaN compares false with both limits, so a clamp made of comparisons could let it
        // through; it has to be refused and the old 20 kept.
        slider->set_value(kNaN);
        EXPECT_EQ(slider->value(), 20);
        EXPECT_EQ(Errors(capture), 1);
    }
    slider->set_wholeNumbers(true);
    slider->set_value(12.4f);
    EXPECT_EQ(slider->value(), 12);
    // (12 - 10) / (20 - 10) = 0.2, taken from the rounded 12 and not from 12.4, and the fill's
    // anchor uses the same number.
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.2f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.2f);

    // A press three quarters along the fill area sets 17.5, rounded to 18; at five eighths 16; at the left end 10.
    heard.clear();
    // The fill area spans x 200 to 600, so 500 is 300 / 400 of the way. The later hold at 100 lies
    // left of the area and is clamped to its start.
    Press({500, 300});
    EXPECT_EQ(slider->value(), 18);
    Hold({450, 300});
    Hold({100, 300});
    Release({100, 300});
    EXPECT_EQ(slider->value(), 10);
    // The release repeats the last held point and so adds no fourth event.
    EXPECT_EQ(heard, (std::vector<float>{18, 16, 10}));
}

TEST_F(Controls, ScrollbarStepsAndPlacesItsHandle) {
    auto* bar = Control<Scrollbar>("bar", {400, 40});
    RectTransform* handle = Rect("handle", {0, 0}, {}, bar->transform());
    bar->set_handleRect(handle);
    bar->set_size(0.25f);
    bar->set_value(0.5f);
    // A handle of size 0.25 leaves 0.75 of free travel, so value 0.5 puts its near edge at 0.5 *
    // 0.75 = 0.375 and its far edge 0.25 further on.
    EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.375f);
    EXPECT_FLOAT_EQ(handle->anchorMax().x, 0.625f);
    // Three steps allow 0, 0.5 and 1. A value snaps to the nearest: 0.7 * 2 = 1.4 goes to 1, which
    // is 0.5, while 0.8 * 2 = 1.6 goes to 2, which is 1.
    bar->set_numberOfSteps(3);
    bar->set_value(0.7f);
    EXPECT_EQ(bar->value(), 0.5f);
    bar->set_value(0.8f);
    EXPECT_EQ(bar->value(), 1.0f);
    bar->set_direction(Scrollbar::Direction::RightToLeft);
    // Value 1 now means the left end, so the handle's near edge is at 0 without the value having
    // changed.
    EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.0f);
    bar->set_size(kNaN);
    EXPECT_EQ(bar->size(), 0.25f);
}

namespace {

// A vertical list: a 200 x 400 view over 200 x 1000 content pinned at its top.
struct Scrolling : Controls {
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Vector2> changes;

    // The position is zeroed after the anchors and pivot, so 0 is measured from the view's top
    // edge. Scrolling down raises it to 1000 - 400 = 600, and a negative value leaves a gap above
    // the first row.
    void SetUp() override {
        RectTransform* view = Rect("view", {200, 400});
        view->gameObject()->AddComponent<Panel>();
        content = Rect("content", {200, 1000}, {}, view);
        content->set_anchorMin({0.5f, 1});
        content->set_anchorMax({0.5f, 1});
        content->set_pivot({0.5f, 1});
        content->set_anchoredPosition({0, 0});
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->set_content(content);
        scroll->horizontal = false;
        scroll->onValueChanged->AddListener([this](Vector2 v) { changes.push_back(v); });
    }
    float Y() const { return content->anchoredPosition().y; }
};

}  // namespace

TEST_F(Scrolling, ElasticReturnAfterAnOverPullSettlesWithoutOvershoot) {
    content->set_anchoredPosition({0, -120});
    float previous = Y();
    // Checked frame by frame and not just at the end, since a spring that overshoots and comes
    // back would also finish near 0.
    for (int i = 0; i < 60; ++i) {
        Idle();
        EXPECT_GE(Y(), previous) << "frame " << i;
        EXPECT_LE(Y(), 0.0f) << "frame " << i;
        previous = Y();
    }
    EXPECT_NEAR(Y(), 0.0f, 0.01f);
    // The velocity must be exactly zero, not merely small, so that the view really comes to rest.
    EXPECT_EQ(scroll->velocity(), Vector2::zero());

    // Dragged down 200 px past the top: pulled less than the pointer (rubber band), then springs back.
    Press(kCentre);
    // From the first hold at 290 to the last at 100 the pointer travels 190, so staying above -190
    // shows the content lagging behind it.
    for (float y = 290; y >= 100; y -= 10) Hold({400, y});
    EXPECT_TRUE(scroll->dragging());
    EXPECT_LT(Y(), 0.0f);
    EXPECT_GT(Y(), -190.0f);
    Release({400, 100});
    Idle(60);
    EXPECT_NEAR(Y(), 0.0f, 0.01f);
}

TEST_F(Scrolling, InertiaDecaysToRestAndClampedMovementStaysInRange) {
    content->set_anchoredPosition({0, 100});
    scroll->set_velocity({0, 300});
    Idle();
    const float first = scroll->velocity().y;
    // One idle frame lasts 1/30 s and the velocity keeps 0.135 of itself per second, so 300 drops
    // to about 280.6.
    EXPECT_NEAR(first, 300 * std::pow(0.135f, 1 / 30.0f), 0.01f);
    // The velocity falls below 1 after about 86 frames; the limit of 200 only keeps a view that
    // never rests from looping for ever.
    for (int i = 0; i < 200 && scroll->velocity() != Vector2::zero(); ++i) Idle();
    EXPECT_EQ(scroll->velocity(), Vector2::zero());
    // The glide of a velocity decaying by q = rate^dt per frame: v0 dt q / (1 - q), less the tail below 1.
    const float q = std::pow(0.135f, 1 / 30.0f);
    // This comes to about 244.9, well inside 0 to 600, so the elastic pull plays no part in the
    // glide.
    EXPECT_NEAR(Y(), 100 + 300 * (1 / 30.0f) * q / (1 - q), 1.0f);

    scroll->movementType = ScrollRect::MovementType::Clamped;
    // At this speed the content would pass 600 within three frames, so the other frames test that
    // it stays on the limit.
    scroll->set_velocity({0, 5000});
    Idle(30);
    EXPECT_FLOAT_EQ(Y(), 600.0f);
    Press(kCentre);
    for (float y = 300; y >= 0; y -= 20) Hold({400, y});
    Release({400, 0});
    EXPECT_GE(Y(), 0.0f);
    Press(kCentre);
    for (float y = 300; y <= 600; y += 20) Hold({400, y});
    EXPECT_LE(Y(), 600.0f);
    Release({400, 600});

    // Non-finite velocities are refused; a missing content is no fault.
    LogCapture capture;
    // One bad component is enough to refuse the whole vector, even though horizontal scrolling is
    // off.
    scroll->set_velocity({kNaN, 0});
    EXPECT_EQ(Errors(capture), 1);
    scroll->set_content(nullptr);
    Idle();
}

TEST_F(Scrolling, NormalizedPositionBothWaysAndValueChangedEvents) {
    struct Case {
        float normalized;
        float y;
    };
    // Normalized 1 is the top, so y = (1 - n) * 600; for 0.25 that is 450.
    for (const Case& c : {Case{1, 0}, Case{0, 600}, Case{0.5f, 300}, Case{0.25f, 450}}) {
        scroll->set_verticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(Y(), c.y, 0.01f) << c.normalized;
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalized, 1e-4f);
    }
    content->set_anchoredPosition({0, 150});
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.75f, 1e-4f);

    // The setters above may have sent events, so the record is emptied before the direct move to
    // 150 is left for the next frame to notice.
    changes.clear();
    Idle();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].y, 0.75f, 1e-4f);
    Idle(3);
    EXPECT_EQ(changes.size(), 1u) << "no change, no event";
    {
        LogCapture capture;
        scroll->set_verticalNormalizedPosition(kNaN);
        EXPECT_EQ(Errors(capture), 1);
        EXPECT_NEAR(Y(), 150, 0.01f);
    }

    // A vertical scrollbar follows the position, drives it, and hides while the content fits.
    auto* bar = Control<Scrollbar>("bar", {20, 400}, {150, 0});
    bar->set_handleRect(Rect("handle", {0, 0}, {}, bar->transform()));
    // Bottom to top makes the bar's value 1 at the top, the same sense as the normalized position.
    bar->set_direction(Scrollbar::Direction::BottomToTop);
    scroll->set_verticalScrollbar(bar);
    scroll->verticalScrollbarVisibility = ScrollRect::ScrollbarVisibility::AutoHide;
    content->set_anchoredPosition({0, 300});
    Idle();
    EXPECT_NEAR(bar->value(), 0.5f, 1e-4f);
    // The bar's size is the visible share of the content, 400 / 1000.
    EXPECT_NEAR(bar->size(), 0.4f, 1e-4f);
    // The bar moves the content at once, with no frame in between.
    bar->set_value(0);
    EXPECT_NEAR(Y(), 600, 0.01f);
    // Content of 300 fits in the view of 400, so the bar's object is switched off on the next
    // frame.
    content->set_sizeDelta({200, 300});
    Idle();
    EXPECT_FALSE(bar->gameObject()->activeSelf());
}

TEST_F(Scrolling, AValueChangedListenerMayDestroyTheScrollView) {
    // The listener from SetUp runs first and records the change in the fixture, which outlives the
    // scroll view. The two further frames must not report to a destroyed view.
    scroll->onValueChanged->AddListener([this](Vector2) { Object::DestroyImmediate(scroll->gameObject()); });
    content->set_anchoredPosition({0, -50});
    Idle(3);
    EXPECT_TRUE(changes.size() == 1u);
}

TEST(RelativeBounds, ChildSubtreeInRootSpace) {
    testui::UiScene scene;
    RectTransform* root = scene.Rect("root", {400, 400});
    RectTransform* child = scene.Rect("child", {100, 50}, {50, -20}, root);
    scene.Rect("grandchild", {10, 10}, {100, 0}, child);
    Bounds b = RectTransformUtility::CalculateRelativeRectTransformBounds(root, child);
    // The child covers x 0 to 100 and y -45 to 5. The grandchild is centred at (150, -20) and
    // covers x 145 to 155, so it widens only the right side.
    EXPECT_EQ(b.min(), (Vector3{0, -45, 0}));
    EXPECT_EQ(b.max(), (Vector3{155, 5, 0}));
    EXPECT_EQ(RectTransformUtility::CalculateRelativeRectTransformBounds(nullptr, child), Bounds{});
}
