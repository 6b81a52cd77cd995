// Pull-to-update tips of the framework's scroll rect, frame by frame with direct drag calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/log.h"
#include "support/ui_scene.h"
#include "widgets/quil_scroll_rect.h"

using namespace engine;

namespace {

// A vertical list (200 x 400 view, 200 x 1000 content pinned at its top) with a head and a foot tip.
struct Tips : ::testing::Test, testui::UiScene {
    QuilScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    RectTransform* head = nullptr;
    RectTransform* foot = nullptr;
    PointerEventData data;
    std::vector<std::string> heard;

    void SetUp() override {
        RectTransform* view = Rect("view", {200, 400});
        view->gameObject()->AddComponent<testui::Panel>();
        content = Rect("content", {200, 1000}, {}, view);
        // With anchors and pivot at the top, the anchored y is the scroll offset itself: 0 is the
        // head end, 600 the foot end, and a value below 0 or above 600 is a pull past the edge.
        content->set_anchorMin({0.5f, 1});
        content->set_anchorMax({0.5f, 1});
        content->set_pivot({0.5f, 1});
        content->set_anchoredPosition({0, 0});
        scroll = view->gameObject()->AddComponent<QuilScrollRect>();
        scroll->set_content(content);
        // Tips need a single scrolling axis; with both on they stay hidden.
        scroll->horizontal = false;
        head = Rect("head", {200, 60});
        foot = Rect("foot", {200, 60});
        // This overload takes the given rectangles themselves and moves them under the scroll
        // rect, whereas the one for game objects works on copies.
        scroll->setUpdateTip({100, 100}, head, foot);
        // The object's name goes into the entry, so the list also proves that the right tip was
        // passed to the event.
        auto note = [this](const char* what) {
            return [this, what](RectTransform* rt) { heard.push_back(std::string(what) + (rt ? ":" + rt->gameObject()->name() : "")); };
        };
        scroll->onHeadTipStartEvent()->AddListener(note("headStart"));
        scroll->onFootTipStartEvent()->AddListener(note("footStart"));
        scroll->onEnableHeadUpdateEvent()->AddListener(note("headArmed"));
        scroll->onEnableFootUpdateEvent()->AddListener(note("footArmed"));
        scroll->onUpdateHeadEvent()->AddListener([this] { heard.push_back("headUpdate"); });
        scroll->onUpdateFootEvent()->AddListener([this] { heard.push_back("footUpdate"); });
        scroll->onBeginDragEvent()->AddListener([this](PointerEventData*) { heard.push_back("begin"); });
        scroll->onEndDragEvent()->AddListener([this](PointerEventData*) { heard.push_back("end"); });
    }
    float HeadAlpha() const { return scroll->_headTipCG->alpha(); }
    float FootAlpha() const { return scroll->_footTipCG->alpha(); }
    // Begins a drag and holds the content at `y` for `frames` frames.
    void Pull(float y, int frames = 3) {
        // The drag is left open on purpose: a test calls OnEndDrag itself when it wants the
        // release.
        scroll->OnBeginDrag(data);
        for (int i = 0; i < frames; ++i) {
            // Written again before each frame, so a frame starts from y whatever the previous one
            // did to the content.
            content->set_anchoredPosition({0, y});
            Idle();
        }
    }
};

}  // namespace

TEST_F(Tips, SetUpPutsTheTipsBehindTheContentTransparent) {
    EXPECT_EQ(head->parent(), scroll->transform());
    // Each tip goes first as it is set up, the foot after the head: foot, head, then the content.
    EXPECT_EQ(scroll->transform()->GetChild(0), foot);
    EXPECT_EQ(scroll->transform()->GetChild(1), head);
    EXPECT_EQ(HeadAlpha(), 0);
    EXPECT_EQ(FootAlpha(), 0);
    EXPECT_EQ(scroll->RT(), scroll->transform());
}

TEST_F(Tips, PullsGiveOpacityAndArmTheUpdatePastTheThreshold) {
    struct Case {
        float pull;
        float alpha;
        bool armed;
    };
    // Opacity is the pull divided by the threshold of 100 and capped at 1: 50 gives 0.5 and 120
    // gives 1. Arming needs more than the threshold, so 100 is fully opaque but not armed, and
    // 100.5 is.
    for (const Case& c : {Case{50, 0.5f, false}, Case{100, 1, false}, Case{100.5f, 1, true}, Case{120, 1, true}}) {
        SCOPED_TRACE(c.pull);
        heard.clear();
        Pull(-c.pull, 5);
        EXPECT_FLOAT_EQ(HeadAlpha(), c.alpha);
        // The field holds -1 for an armed head, 1 for an armed foot and 0 for neither.
        EXPECT_EQ(scroll->_endTipY, c.armed ? -1 : 0);
        std::vector<std::string> expected{"begin", "headStart:head"};
        if (c.armed) expected.push_back("headArmed:head");
        EXPECT_EQ(heard, expected) << "each event once per drag";
        // Pushed back inside, an armed update stays armed.
        content->set_anchoredPosition({0, 10});
        Idle();
        EXPECT_EQ(scroll->_endTipY, c.armed ? -1 : 0);
        scroll->OnEndDrag(data);
        Idle(200);  // the push back flings the content: it glides to rest
        // The update is not raised by the release but after the content has settled, so it follows
        // "end" in the list; an unarmed drag adds nothing after "end".
        EXPECT_EQ(heard.back(), c.armed ? "headUpdate" : "end");
    }
    // The foot side: past the end of the content (1000 - 400 = 600).
    heard.clear();
    // A pull of 750 is 150 past the foot end, enough for full opacity and for arming.
    Pull(600 + 150);
    EXPECT_EQ(FootAlpha(), 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"begin", "footStart:foot", "footArmed:foot"}));
}

TEST_F(Tips, AfterTheReleaseTheTipFadesAndOneUpdateFollowsTheRest) {
    dt = 0.05;
    Pull(-50);
    scroll->OnEndDrag(data);
    // Read before any frame passes: the pull gave 0.5 and the release itself already took the
    // first fade step, leaving 0.4. Each 50 ms frame then takes 0.1 more and the value stops at 0.
    std::vector<float> alphas{HeadAlpha()};
    for (int i = 0; i < 5; ++i) {
        Idle();
        alphas.push_back(HeadAlpha());
    }
    const std::vector<float> expected{0.4f, 0.3f, 0.2f, 0.1f, 0, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(alphas[i], expected[i], 1e-5f) << i;

    heard.clear();
    Pull(-120);
    scroll->OnEndDrag(data);
    // Keeps the speed of the previous frame, so the checks below can show that the update comes in
    // the very frame in which the speed falls from above 0.15 to 0.15 or less.
    float before = scroll->velocity().magnitude();
    int updates = 0;
    for (int i = 0; i < 100; ++i) {
        Idle();
        // The last entry stays "headUpdate" in later frames, so the counter limits the speed
        // checks to the first sighting. The count after the loop proves there was no second
        // update.
        if (!heard.empty() && heard.back() == "headUpdate" && updates == 0) {
            ++updates;
            EXPECT_LE(scroll->velocity().magnitude(), 0.15f);
            EXPECT_GT(before, 0.15f);
        }
        before = scroll->velocity().magnitude();
    }
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "headUpdate"), 1);

    // A new drag stops the fade: the tip keeps its alpha until the drag drives it.
    Pull(-120, 1);
    scroll->OnEndDrag(data);
    Idle();
    const float fading = HeadAlpha();
    // Placed inside the limits before the new drag, so the drag itself has no pull to turn into
    // opacity and any change would come from a fade still running.
    content->set_anchoredPosition({0, 5});
    scroll->OnBeginDrag(data);
    Idle(3);
    EXPECT_FLOAT_EQ(HeadAlpha(), fading);
}

TEST_F(Tips, FadeSettingsThatWouldNeverEndStillEnd) {
    // A rate of zero would mean an endless wait between fade steps; the fade then steps once per
    // frame instead.
    scroll->TipFadeFPS = 0;
    Pull(-100);
    scroll->OnEndDrag(data);
    Idle(14);
    EXPECT_GT(HeadAlpha(), 0) << "steps every frame, 2 per second: 15 frames of 1/30 s";
    Idle();
    EXPECT_EQ(HeadAlpha(), 0);
    // The routine has to end as well, not just reach zero opacity and go on running.
    EXPECT_FALSE(scroll->_headTipRoutine.IsRunning());
    scroll->TipFadeDuration = 0;
    Pull(-100);
    scroll->OnEndDrag(data);
    // No frame has passed since the release, so a zero duration clears the tip inside OnEndDrag.
    EXPECT_EQ(HeadAlpha(), 0) << "cleared at the first step";
}

TEST_F(Tips, TwoAxesShowNoTipsButStillRepublishTheDrag) {
    scroll->horizontal = true;
    // On a single axis this pull would show the head tip and arm its update.
    Pull(-150);
    scroll->OnEndDrag(data);
    Idle(60);
    EXPECT_EQ(HeadAlpha(), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(Tips, TemplatesAreCopiedAndOneWithoutARectangleIsDestroyed) {
    GameObject* plain = GameObject::Create("plainTip");
    RectTransform* tmpl = Rect("footTemplate", {200, 50});
    LogCapture capture;
    // The first template has no rectangle, so its copy is dropped with a log entry naming it, and
    // the call still goes on with the foot.
    scroll->setUpdateTip({80, 80}, plain, tmpl->gameObject());
    EXPECT_TRUE(capture.Contains("plainTip"));
    EXPECT_EQ(GameObject::Find("plainTip"), plain) << "only the copy is destroyed";
    // A foot tip alone is taken: the copy, named like its template, sits under the scroll rect.
    ASSERT_TRUE(scroll->_updateFootTipRT);
    EXPECT_EQ(scroll->_updateFootTipRT->gameObject()->name(), "footTemplate");
    EXPECT_NE(scroll->_updateFootTipRT.get(), tmpl);
    EXPECT_EQ(scroll->_updateFootTipRT->parent(), scroll->transform());
    EXPECT_FALSE(scroll->_updateHeadTipRT);
    heard.clear();
    // The pull gives 100 / 80 = 1.25, capped at 1, and is past the threshold, so the foot is
    // armed.
    Pull(600 + 100);
    EXPECT_FLOAT_EQ(FootAlpha(), 1) << "100 past the end over a threshold of 80";
    EXPECT_EQ(scroll->_endTipY, 1);
    // Beginning another drag also resets what the previous one had armed.
    Pull(-50);
    EXPECT_EQ(scroll->_endTipY, 0) << "no head tip: nothing shows at the head";

    // Nothing given, or a non-finite threshold: nothing changes.
    scroll->setUpdateTip({1, 1}, static_cast<GameObject*>(nullptr), static_cast<GameObject*>(nullptr));
    // One bad component rejects the whole call: the valid 1 beside it is not taken, and both
    // values stay at 80.
    scroll->setUpdateTip({std::numeric_limits<float>::quiet_NaN(), 1}, head, foot);
    EXPECT_EQ(scroll->_updateTipApplyThreshold, (Vector2{80, 80}));
}
