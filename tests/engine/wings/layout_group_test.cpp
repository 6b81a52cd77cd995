// Layout groups and the content-size fitter through the canvas rebuild, the dropdown's choice, and
// the screen's orientation requests.
#include <gtest/gtest.h>

#include <vector>

#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/platform/java_bridge.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/layout/layout_group.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_fixture.h"

using namespace engine;
using uitest::NewRect;

namespace {

// The tests set everything up first, then call player.Step and only then read the rects, because
// the canvas rebuild that places and sizes children is part of the frame.
struct LayoutTest : uitest::UITest {
    RectTransform* canvas = nullptr;
    void SetUp() override {
        UITest::SetUp();
        canvas = NewRect("Canvas");
        canvas->gameObject()->AddComponent<Canvas>();
    }
    // The size goes in through sizeDelta, which equals the rect's own size only while the anchors
    // sit together at one point. The width sums in the tests below count on that.
    RectTransform* Box(Vector2 size) {
        RectTransform* rt = NewRect("Box", canvas);
        rt->set_sizeDelta(size);
        return rt;
    }
    // The names run c0, c1 and so on in sibling order, and the vector keeps that order, so
    // cells[i] is the i-th child that a group lays out.
    std::vector<RectTransform*> Children(RectTransform* parent, int n) {
        std::vector<RectTransform*> out;
        for (int i = 0; i < n; ++i) {
            std::string name = "c";
            name += std::to_string(i);  // appended: GCC 12 misreads a literal prefixed to a temporary
            out.push_back(NewRect(name, parent));
        }
        return out;
    }
};

}  // namespace

TEST_F(LayoutTest, GridPlacesCellsFromItsStartCornerUnderItsConstraint) {
    using G = GridLayoutGroup;
    struct Case {
        const char* what;
        Vector2 size;
        G::Corner corner;
        G::Axis axis;
        G::Constraint constraint;
        TextAnchor alignment;
        // These are cell centres measured from the box's upper left corner, with y growing more
        // negative downwards: a cell tucked into that corner would be at (50, -25).
        std::vector<Vector2> expected;  // anchored positions of the five cells (100 x 50, spacing 10)
    };
    // In the first row five cells in two columns need three rows. The lower right start puts cell
    // 0 at x = 50 + 110 and y = -(25 + 2 * 60), then fills leftwards and upwards. In the second,
    // two columns and two rows fit in 250 x 120, so a block of 210 x 110 is centred with margins
    // of 20 and 5, which gives (70, -30). The fifth cell opens a third column at x = 290 and hangs
    // out of the box, since the centring counts only the columns that fit.
    const Case cases[] = {
        {"two fixed columns from the lower right", {300, 300}, G::Corner::LowerRight, G::Axis::Horizontal,
         G::Constraint::FixedColumnCount, TextAnchor::UpperLeft,
         {{160, -145}, {50, -145}, {160, -85}, {50, -85}, {160, -25}}},
        {"as many as fit, down the columns, centred", {250, 120}, G::Corner::UpperLeft, G::Axis::Vertical,
         G::Constraint::Flexible, TextAnchor::MiddleCenter,
         {{70, -30}, {70, -90}, {180, -30}, {180, -90}, {290, -30}}},
    };
    for (const Case& c : cases) {
        RectTransform* box = Box(c.size);
        auto* grid = box->gameObject()->AddComponent<G>();
        grid->set_cellSize({100, 50});
        grid->set_spacing({10, 10});
        grid->set_startCorner(c.corner);
        grid->set_startAxis(c.axis);
        grid->set_constraint(c.constraint);
        grid->set_childAlignment(c.alignment);
        auto cells = Children(box, 5);
        player.Step(0.02);
        for (size_t i = 0; i < cells.size(); ++i) {
            uitest::ExpectNear(cells[i]->anchoredPosition(), c.expected[i], 1e-3f, std::string(c.what) + " cell " + std::to_string(i));
            uitest::ExpectNear(cells[i]->sizeDelta(), {100, 50}, 1e-3f, c.what);
        }
        // The box goes at once, taking its cells along, so the next case starts with a canvas that
        // holds no group from this one.
        Object::DestroyImmediate(box->gameObject());
    }
}

TEST_F(LayoutTest, GridRefusesBrokenSettingsAndSurvivesDegenerateCells) {
    RectTransform* box = Box({300, 300});
    auto* grid = box->gameObject()->AddComponent<GridLayoutGroup>();
    LogCapture log;
    // The cast makes a value outside the enum. The setter logs an error that names the property
    // and leaves the default corner in place.
    grid->set_startCorner(static_cast<GridLayoutGroup::Corner>(9));
    grid->set_constraintCount(-4);
    grid->set_cellSize({std::numeric_limits<float>::quiet_NaN(), -5});
    EXPECT_EQ(grid->startCorner(), GridLayoutGroup::Corner::UpperLeft);
    EXPECT_TRUE(log.Contains(LogType::Error, "startCorner"));
    // A count below one is raised to one.
    EXPECT_EQ(grid->constraintCount(), 1);
    // The NaN width and the negative height both end up as zero.
    uitest::ExpectNear(grid->cellSize(), {0, 0});
    // With a cell size and spacing of zero, the division that counts how many cells fit has a zero
    // divisor. An infinity or NaN from it would show up in the positions checked below.
    auto cells = Children(box, 3);
    player.Step(0.02);  // zero cells and spacing: every cell fits on one row, at finite places
    for (auto* c : cells) {
        EXPECT_TRUE(std::isfinite(c->anchoredPosition().x));
        EXPECT_TRUE(std::isfinite(c->anchoredPosition().y));
    }
}

TEST_F(LayoutTest, HorizontalGroupSharesItsWidthAndFollowsNewChildren) {
    RectTransform* box = Box({300, 40});
    auto* row = box->gameObject()->AddComponent<HorizontalLayoutGroup>();
    row->set_spacing(10);
    row->set_padding(RectOffset{5, 5, 0, 0});
    auto cells = Children(box, 3);
    player.Step(0.02);
    for (int i = 0; i < 3; ++i) {
        // The padding takes 10 of the 300 and two gaps take 20 more, so each of the three children
        // gets 270 / 3 = 90. The centres follow from that: 5 of padding plus half a cell is 50,
        // and each later one lies 90 + 10 further on. The height is the full 40 of the box.
        EXPECT_NEAR(cells[i]->rect().width, 90, 1e-3) << i;
        EXPECT_NEAR(cells[i]->anchoredPosition().x, 5 + 45 + 100 * i, 1e-3) << i;
        EXPECT_NEAR(cells[i]->rect().height, 40, 1e-3) << i;
    }
    RectTransform* fourth = NewRect("c3", box);  // a new child queues the group again
    player.Step(0.02);
    // Four children have three gaps between them: (290 - 30) / 4 = 65. The first child is checked
    // as well, because the older ones must shrink to make room.
    EXPECT_NEAR(fourth->rect().width, (290 - 30) / 4.0f, 1e-3);
    EXPECT_NEAR(cells[0]->rect().width, (290 - 30) / 4.0f, 1e-3);
}

TEST_F(LayoutTest, FitterFollowsALabelsPreferredSize) {
    // The label's preferred size depends on font metrics, so without a font there is nothing to
    // measure and the test is skipped rather than failed.
    if (!Font::Default()) GTEST_SKIP() << "the system font is not installed";
    RectTransform* rt = Box({10, 10});
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->set_fontSize(20);
    // With overflow the text stays on one line, so its preferred width grows with the text instead
    // of being bound by the 10 units the box starts with.
    label->set_horizontalOverflow(HorizontalWrapMode::Overflow);
    label->set_text("short");
    auto* fitter = rt->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    player.Step(0.02);
    const float shortWidth = rt->rect().width;
    EXPECT_GT(shortWidth, 10);
    EXPECT_NEAR(shortWidth, label->preferredWidth(), 1e-3);
    EXPECT_NEAR(rt->rect().height, label->preferredHeight(), 1e-3);
    // Only the text changes here, and nothing touches the fitter, so the new width shows that the
    // label itself queues another layout pass.
    label->set_text("a much longer line of text");
    player.Step(0.02);
    EXPECT_GT(rt->rect().width, shortWidth);
    EXPECT_NEAR(rt->rect().width, label->preferredWidth(), 1e-3);
    fitter->set_horizontalFit(ContentSizeFitter::FitMode::Unconstrained);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 33);
    // This frame gives the fitter its chance to overwrite the 33 that was just set by hand.
    player.Step(0.02);
    EXPECT_NEAR(rt->rect().width, 33, 1e-3) << "an unconstrained axis is left alone";
}

TEST_F(LayoutTest, DropdownRaisesItsEventOnlyWhenTheChoiceChanges) {
    RectTransform* rt = Box({100, 30});
    auto* dropdown = rt->gameObject()->AddComponent<TMP_Dropdown>();
    auto* caption = NewRect("Label", rt)->gameObject()->AddComponent<TextMeshProUGUI>();
    dropdown->set_captionText(caption);
    std::vector<int> heard;
    dropdown->onValueChanged->AddListener([&](int v) { heard.push_back(v); });
    dropdown->AddOptions(std::vector<std::string>{"一", "two", "three"});
    // Adding options to an empty list shows the first one in the caption at once, without raising
    // the event.
    EXPECT_EQ(caption->text(), "一");
    // With three options the valid values are 0 to 2. The first call raises 2, the repeat is
    // silent, 99 becomes 2 and so changes nothing, and -3 becomes 0 and raises 0. The silent
    // setter still moves the value and the caption to option 1, which is why the list of heard
    // values ends at 0 while value() is 1.
    dropdown->set_value(2);
    dropdown->set_value(2);
    dropdown->set_value(99);  // clamped to the last option: no change
    dropdown->set_value(-3);
    dropdown->SetValueWithoutNotify(1);
    EXPECT_EQ(heard, (std::vector<int>{2, 0}));
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(caption->text(), "two");
    dropdown->ClearOptions();
    // Clearing the options puts the value back to 0 even though no option 0 is left, and empties
    // the caption.
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text(), "");
}

TEST_F(LayoutTest, ScreenReportsAnOrientationRequestOnTheNextFrame) {
    // The platform's screen, which answers for its orientation.
    Application::settings().screenWidth = 2400;
    Application::settings().screenHeight = 1080;
    // The area leaves 40 units free at both ends of the long side, since 40 + 2320 + 40 = 2400. In
    // portrait x and y swap, and so do width and height, which gives (0, 40, 1080, 2320).
    Application::settings().safeArea = Rect{40, 0, 2320, 1080};
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
    Screen::set_orientation(ScreenOrientation::LandscapeRight);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft) << "not before the next frame";
    player.Step(0.02);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeRight);
    EXPECT_EQ(Screen::width(), 2400);
    Screen::set_orientation(ScreenOrientation::Portrait);
    player.Step(0.02);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 2400);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 40, 1080, 2320}));
    LogCapture log;
    // An unknown value is dropped with an error that quotes the number, and the orientation in
    // force stays.
    Screen::set_orientation(static_cast<ScreenOrientation>(42));
    player.Step(0.02);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_TRUE(log.Contains(LogType::Error, "42"));

    // The sizes and orientation set above live in static settings, so the config checks start
    // again from the defaults.
    Application::Reset();
    std::string error;
    EXPECT_FALSE(Application::ApplyConfig(Json{{"screenOrientation", "Sideways"}}, &error));
    EXPECT_NE(error.find("screenOrientation"), std::string::npos);
    ASSERT_TRUE(Application::ApplyConfig(Json{{"screenOrientation", "portraitUpsideDown"}}, &error)) << error;
    // An orientation from the config is in force straight away, with no frame in between, unlike
    // one asked for through Screen.
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::PortraitUpsideDown);
    Application::Reset();
}

TEST(JavaBridgeTest, SettingsQueryIsAnsweredOrThrowsAndReleasesItsHandles) {
    // The record of calls is static, and the count of three below holds only if it starts out
    // empty.
    JavaBridge::ClearCalls();
    // The bridge objects are locals of the lambda, so their destructors run at its end, whether it
    // returns or throws.
    auto query = [] {
        AndroidJavaClass player("com.unity3d.player.UnityPlayer");
        AndroidJavaObject resolver = player.GetStaticObject("currentActivity").CallObject("getContentResolver");
        AndroidJavaClass system("android.provider.Settings$System");
        return system.CallStaticInt("getInt", resolver, "accelerometer_rotation", 0);
    };
    JavaBridge::SetIntAnswer("android.provider.Settings$System.getInt(accelerometer_rotation)", 1);
    // The query passes 0 as its default, so a result of 1 can only come from the answer set for
    // this key.
    EXPECT_EQ(query(), 1);
    auto calls = JavaBridge::Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].className, "activity");
    EXPECT_EQ(calls[1].method, "getContentResolver");
    // The resolver object is recorded by its class name, and the default value does not appear
    // among the arguments.
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"android.content.ContentResolver", "accelerometer_rotation"}));
    JavaBridge::SetFailure("activity.getContentResolver", "java.lang.SecurityException");
    EXPECT_THROW(query(), std::runtime_error);
    // The failure strikes while the first class is still open. Unwinding destroys that object, so
    // its handle must be gone again.
    EXPECT_EQ(JavaBridge::OpenClassHandles(), 0);
    JavaBridge::ClearCalls();
}
