// The pointer sequence through real canvases: graphic raycasters, their sorting and canvas groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/input_module.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::NewRect;

namespace {

// Handler calls in the order they arrive, as "object.event". It is shared by all the handlers, so
// SetUp and Tap empty it before use.
std::vector<std::string> g_events;

// Adds nothing to its base; it gives the raycasters a plain graphic to hit.
struct Quad : MaskableGraphic {};

// Sits on the same object as a Quad, so a hit on the graphic is reported under that object's name.
struct Clicks : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
    void Note(const char* what) { g_events.push_back(gameObject()->name() + "." + what); }
    void OnPointerDown(PointerEventData&) override { Note("Down"); }
    void OnPointerUp(PointerEventData&) override { Note("Up"); }
    void OnPointerClick(PointerEventData&) override { Note("Click"); }
};

struct UIPointerTest : uitest::UITest {
    void SetUp() override {
        UITest::SetUp();
        // Input is static and outlives a test, so it is reset before and after each one.
        Input::Reset();
        g_events.clear();
        GameObject* es = GameObject::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<StandaloneInputModule>();
        low = MakeCanvas("Low", 0);
        high = MakeCanvas("High", 5);
        // Both quads sit at the centre of their canvases, so the smaller popup covers only the
        // middle of the button.
        button = MakeQuad("Button", low, {100, 100});
        popup = MakeQuad("Popup", high, {50, 50});
    }
    void TearDown() override {
        Input::Reset();
        UITest::TearDown();
    }
    static Canvas* MakeCanvas(const std::string& name, int order) {
        Canvas* c = NewRect(name)->gameObject()->AddComponent<Canvas>();
        // Each canvas needs its own raycaster for its graphics to be found by the pointer.
        c->gameObject()->AddComponent<GraphicRaycaster>();
        c->set_sortingOrder(order);
        return c;
    }
    static Quad* MakeQuad(const std::string& name, Canvas* canvas, Vector2 size) {
        RectTransform* rt = NewRect(name, canvas->transform());
        rt->set_sizeDelta(size);
        rt->gameObject()->AddComponent<Clicks>();
        return rt->gameObject()->AddComponent<Quad>();
    }
    // One tap at a screen point, over two frames.
    std::vector<std::string> Tap(Vector2 p) {
        g_events.clear();
        for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Ended}) {
            Touch t;
            t.position = p;
            t.phase = phase;
            Input::Feed().touches = {t};
            player.Step(0.016);
        }
        // A further frame without touches ends the sequence, so the next tap starts from a
        // released pointer.
        Input::Feed().touches.clear();
        player.Step(0.016);
        return g_events;
    }
    Canvas *low = nullptr, *high = nullptr;
    Quad *button = nullptr, *popup = nullptr;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(UIPointerTest, TheHigherCanvasTakesThePressAndGroupsLetItThrough) {
    // Screen 800 x 600: both quads are centred on (400, 300); the popup covers 375..425.
    EXPECT_EQ(Tap({400, 300}), (Events{"Popup.Down", "Popup.Up", "Popup.Click"}));
    // The button spans 350..450 across, so x = 440 is on it but outside the popup.
    EXPECT_EQ(Tap({440, 300}), (Events{"Button.Down", "Button.Up", "Button.Click"}));
    EXPECT_TRUE(Tap({10, 10}).empty());

    // 9 beats the popup canvas's 5, so the order decides and not which canvas was made first. It
    // is put back for the steps that follow.
    low->set_sortingOrder(9);
    EXPECT_EQ(Tap({400, 300}), (Events{"Button.Down", "Button.Up", "Button.Click"}));
    low->set_sortingOrder(0);

    auto* group = popup->gameObject()->AddComponent<CanvasGroup>();
    // The popup is still there, but a group that does not block raycasts lets the press reach the
    // button below.
    group->set_blocksRaycasts(false);
    EXPECT_EQ(Tap({400, 300}), (Events{"Button.Down", "Button.Up", "Button.Click"}));
    group->set_blocksRaycasts(true);
    EXPECT_EQ(Tap({400, 300}), (Events{"Popup.Down", "Popup.Up", "Popup.Click"}));

    popup->raycastTarget = false;
    EXPECT_EQ(Tap({400, 300}), (Events{"Button.Down", "Button.Up", "Button.Click"}));
    // The canvas goes inactive before the popup becomes a target again, so this tap shows that the
    // inactive canvas alone is enough to let the press through.
    high->gameObject()->SetActive(false);
    popup->raycastTarget = true;
    EXPECT_EQ(Tap({400, 300}), (Events{"Button.Down", "Button.Up", "Button.Click"}));
}

// Tap keeps to one point, so this test feeds its own frames: press at 440, drag to 400, release
// there.
TEST_F(UIPointerTest, PressOnTheButtonReleasedOverThePopupDoesNotClick) {
    Touch t;
    t.position = {440, 300};
    // No phase is set, so the press relies on the default phase of a Touch.
    Input::Feed().touches = {t};
    player.Step(0.016);
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject(0));
    t.phase = TouchPhase::Moved;
    t.position = {400, 300};
    Input::Feed().touches = {t};
    player.Step(0.016);
    t.phase = TouchPhase::Ended;
    Input::Feed().touches = {t};
    player.Step(0.016);
    // The release goes to the object that was pressed, not the one under the pointer. The popup
    // hears nothing, and the click is withheld because press and release are over different
    // objects.
    EXPECT_EQ(g_events, (Events{"Button.Down", "Button.Up"}));
}
