/*
 * Exercises the log capture, the frame-rate and log counters, the paged text area, the cascading
 * tips and the skin sizing. The tests change static state of GUIConsole and GUIUtil, run frames
 * through the fixture, then read what the last GUI pass recorded. A change therefore shows in the
 * recorded calls only after another Frame. Where threads log, they are joined before the capture
 * or the counters are read.
 */
#include <stdexcept>
#include <thread>

#include "devtools_fixture.h"

using namespace devtest;
using engine::GUICallKind;
using engine::GUIPass;

namespace {

// Draws its content through SafeTextArea on each GUI pass. The page number lives in the static
// GUIUtil::page, so new content keeps the old page until a test resets it.
struct Pager : engine::Component {
    std::string content;
    void OnGUI() override { GUIUtil::SafeTextArea(content); }
};

// Gives the first label recorded in the pass, or an empty string if there was none; for a Pager
// this is the page counter.
std::string Label() {
    for (const engine::GUICall& c : GUIPass::Calls())
        if (c.kind == GUICallKind::Label) return c.text;
    return {};
}

std::string PageText() {
    auto texts = GUIPass::Texts(GUICallKind::TextArea);
    return texts.empty() ? std::string("<none>") : texts[0];
}

}  // namespace

TEST_F(DevtoolsTest, OutsideReleaseTheConsoleCapturesEveryMessage) {
    Boot(AppMode::QA);
    ASSERT_TRUE(GUIConsole::fpsCounter && GUIConsole::memoryDetector && GUIConsole::developDebug);
    // Counting from a baseline keeps messages captured during Boot out of the expectations.
    size_t before = GUIConsole::entries().size();
    engine::Debug::LogWarning("main thread");
    std::thread([] { engine::Debug::LogError("worker"); }).join();
    auto entries = GUIConsole::entries();
    // Two entries for the main-thread warning and one for the worker's error make three.
    ASSERT_EQ(entries.size(), before + 3);
    // A main-thread message arrives through both log events.
    EXPECT_EQ(entries[before].message, "main thread");
    EXPECT_EQ(entries[before + 1].message, "main thread");
    EXPECT_EQ(entries[before + 1].type, engine::LogType::Warning);
    EXPECT_EQ(entries[before + 2].message, "worker");
    EXPECT_EQ(entries[before + 2].type, engine::LogType::Error);
}

TEST_F(DevtoolsTest, ReleaseStartsNoConsole) {
    Boot(AppMode::Release);
    engine::Debug::Log("unheard");
    EXPECT_FALSE(GUIConsole::fpsCounter);
    EXPECT_TRUE(GUIConsole::entries().empty());
    EXPECT_FALSE(DevelopReplayManager::s_ProfileGUICallBack);
}

TEST_F(DevtoolsTest, FloodingThreadsKeepTheCaptureBoundedAndWhole) {
    // A marker older than the flood; finding it afterwards would mean that eviction did not start
    // with the oldest entry.
    GUIConsole::HandleLog("first", "", engine::LogType::Log);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                std::string message = std::to_string(t);
                message += ' ';
                message += std::to_string(i);
                GUIConsole::HandleLog(message, "stack", engine::LogType::Warning);
            }
        });
    // With all writers finished, 8 × 2000 messages plus the marker make 16001 calls, and the
    // snapshot below is stable.
    for (auto& th : threads) th.join();
    auto entries = GUIConsole::entries();
    EXPECT_EQ(entries.size(), GUIConsole::kMaxEntries);
    for (const auto& e : entries) {
        ASSERT_NE(e.message, "first");  // the oldest went first
        // An intact stack trace on each surviving entry shows that concurrent writers did not mix
        // or tear entries.
        ASSERT_EQ(e.stackTrace, "stack");
    }
    // Size counts too: one huge message pushes out the rest, a bigger one is not kept at all.
    GUIConsole::HandleLog(std::string(GUIConsole::kMaxEntryBytes - 10, 'x'), "", engine::LogType::Log);
    // The big message leaves ten bytes of the budget, so one small neighbour is tolerated beside
    // it.
    EXPECT_LE(GUIConsole::entries().size(), 2u);
    GUIConsole::HandleLog(std::string(GUIConsole::kMaxEntryBytes + 1, 'y'), "", engine::LogType::Log);
    // The x message is gone as well: an oversized message leaves the capture empty instead of
    // preserving what was there.
    EXPECT_TRUE(GUIConsole::entries().empty());
}

TEST_F(DevtoolsTest, FrameRateAndLogCountersShowInTheProfileOverlay) {
    Boot();
    GUIConsole::fpsCounter->Start();
    DevelopReplayManager::Init(true);  // record mode: the profile overlays are drawn
    for (int i = 0; i < 33; ++i) Frame(1.0 / 64);  // just over half a second at 64 frames a second
    // 32 frames add up to exactly 0.5 s and the 33rd goes past it, so the rate is 33 / (33/64) =
    // 64.
    EXPECT_EQ(GUIConsole::fpsCounter->fps, 64);
    // Zero here shows that counting restarts on the very frame that publishes the rate.
    EXPECT_EQ(GUIConsole::fpsCounter->frameCount, 0);
    // The log file, opened by record mode, counts for the overlay.
    services::LogCounters::Reset();
    engine::Debug::Log("one");
    engine::Debug::LogWarning("two");
    std::thread([] { engine::Debug::LogWarning("three"); }).join();
    // Assertions and exceptions fall into none of the three counters, which is why E stays at 0
    // and L at 1 below.
    engine::Debug::LogAssertion("not counted");
    engine::Debug::LogException(std::runtime_error("not counted either"));
    // The overlay text is built while drawing, so a new pass is needed before the counts can be
    // looked up.
    Frame(1.0 / 64);
    const engine::GUICall* fps = GUIPass::Find(GUICallKind::Box, "FPS：64");
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->style.fontSize, 20);
    EXPECT_TRUE(fps->style.richText);
    ASSERT_TRUE(GUIPass::Find(GUICallKind::Label, "W:2"));
    EXPECT_TRUE(GUIPass::Find(GUICallKind::Label, "E:0"));
    const engine::GUICall* logs = GUIPass::Find(GUICallKind::Label, "L:1");
    ASSERT_NE(logs, nullptr);
    EXPECT_EQ(logs->rect, (engine::Rect{5, 36, 1000, 36}));
    EXPECT_EQ(logs->style.fontSize, 36);
}

TEST_F(DevtoolsTest, PagedTextAreaCountsPagesAndStopsAtTheLastWithText) {
    struct Case {
        size_t length;
        const char* firstLabel;
        int lastPage;
        size_t lastPageLength;
    };
    // Pages hold 15000 characters: 40000 splits into 15000 + 15000 + 10000, so the last index is 2
    // while the label counts from 1. Empty text reports zero pages in total but still stands on
    // page 1.
    const Case cases[] = {
        {40000, "第1页 共3页", 2, 10000},
        {30000, "第1页 共2页", 1, 15000},  // no empty page after whole pages
        {15000, "第1页 共1页", 0, 15000},
        {0, "第1页 共0页", 0, 0},
    };
    auto* pager = engine::GameObject::Create("pager")->AddComponent<Pager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The page is shared static state; without the reset a case would begin on the last page
        // of the previous one.
        GUIUtil::page = 0;
        pager->content = std::string(c.length, 'a');
        Frame();
        EXPECT_EQ(Label(), c.firstLabel);
        EXPECT_EQ(PageText().size(), std::min<size_t>(c.length, 15000));
        EXPECT_FALSE(Shown(GUICallKind::Button, "上一页"));
        EXPECT_EQ(Shown(GUICallKind::Button, "下一页"), c.length > 15000);
        // With one page or none this has to leave the index at 0, and not push it to -1 for empty
        // text.
        Press("末页");
        Frame();
        EXPECT_EQ(GUIUtil::page, c.lastPage);
        EXPECT_EQ(PageText().size(), c.lastPageLength);
        EXPECT_FALSE(Shown(GUICallKind::Button, "下一页"));
    }
    // Forward and back, and a page past the end starting over.
    pager->content = std::string(40000, 'b');
    GUIUtil::page = 0;
    Press("下一页");
    Frame();
    EXPECT_EQ(Label(), "第2页 共3页");
    Press("上一页");
    EXPECT_EQ(GUIUtil::page, 0);
    GUIUtil::page = 9;
    Frame();
    EXPECT_EQ(GUIUtil::page, 0);
}

TEST_F(DevtoolsTest, PagesCutWholeCharactersOfMultiByteText) {
    auto* pager = engine::GameObject::Create("pager")->AddComponent<Pager>();
    std::string text;
    // 15001 characters of three bytes each are 45003 bytes. Paging by bytes would give four pages
    // and could split a character; paging by characters gives two.
    for (int i = 0; i < 15001; ++i) text += "页";
    pager->content = text;
    Frame();
    EXPECT_EQ(Label(), "第1页 共2页");
    EXPECT_EQ(PageText().size(), 15000u * 3);
    Press("下一页");
    Frame();
    // The one character left over arrives whole, with all three of its bytes.
    EXPECT_EQ(PageText(), "页");
}

TEST_F(DevtoolsTest, TipsCascadeFromTheCentreAndCloseOneByOne) {
    Boot();
    GUIUtil::ShowTips("one");
    GUIUtil::ShowTips("two");
    GUIUtil::ShowTips("three");
    Frame();
    std::vector<const engine::GUICall*> windows;
    // Collects the tip windows in drawing order. The pointers refer to the current pass and are
    // used only before the next one.
    for (const engine::GUICall& c : GUIPass::Calls())
        if (c.kind == GUICallKind::Window && c.text == "TipsWindow") windows.push_back(&c);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0]->windowId, 1000);
    EXPECT_EQ(windows[0]->rect, (engine::Rect{480, 270, 960, 540}));
    // Neighbouring tips are 50 apart on both axes, so the third sits 2 × 50 from the first.
    EXPECT_EQ(windows[2]->rect.x - windows[0]->rect.x, 100);
    EXPECT_EQ(windows[2]->rect.y - windows[0]->rect.y, 100);
    EXPECT_EQ(GUIPass::Calls().back().kind, GUICallKind::BringWindowToFront);
    // Window ids count up from 1000 in list order; the newest tip, 1002, is raised by the last
    // call of the pass.
    EXPECT_EQ(GUIPass::Calls().back().windowId, 1002);
    EXPECT_TRUE(Shown(GUICallKind::Label, "two"));

    // The index picks the second OK button, so the middle tip closes and the other two keep their
    // order.
    Press("OK", 1);
    EXPECT_EQ(GUIUtil::tiplist, (std::vector<std::string>{"one", "three"}));
    Press("OK");
    Press("OK");
    EXPECT_TRUE(GUIUtil::tiplist.empty());
    // Closing the last tip also takes the drawing callback off the GUI chain, so later frames draw
    // no tip window.
    EXPECT_FALSE(GameRoot::s_OnApplicationOnGUI.Contains(GUIUtil::TipsGUICallback()));
    Frame();
    EXPECT_FALSE(Shown(GUICallKind::Window, "TipsWindow"));
}

TEST_F(DevtoolsTest, TipPositionsWrapInsideTheScreen) {
    struct Case {
        int width, height;
        float tipWidth, tipHeight;
        int index;
        engine::Vector2 at;
    };
    // A tip starts at a quarter of the screen plus 50 per index, then steps back by its own size
    // while it overhangs. In the third row y starts at 25 + 150 = 175 and goes 125, 75, 25, where
    // 25 + 50 fits into 100. With size 0 a step back would make no progress, so the position stays
    // where it is.
    const Case cases[] = {
        {1920, 1080, 960, 540, 0, {480, 270}},
        {1920, 1080, 960, 540, 12, {120, 330}},   // 1080 + 960 > 1920: back by 960
        {200, 100, 100, 50, 3, {100, 25}},        // x back once, y back three times
        {1, 1, 0, 0, 5, {250, 250}},              // half a pixel rounds to 0: no wrapping at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        engine::Application::settings().screenWidth = c.width;
        engine::Application::settings().screenHeight = c.height;
        GUIUtil::Reset();
        EXPECT_EQ(GUIUtil::tipWidth(), c.tipWidth);
        EXPECT_EQ(GUIUtil::tipHeight(), c.tipHeight);
        engine::Vector2 p = GUIUtil::GetTipPos(c.index);
        EXPECT_EQ(p.x, c.at.x);
        EXPECT_EQ(p.y, c.at.y);
    }
}

TEST_F(DevtoolsTest, SkinIsSizedByScreenDensityOnce) {
    engine::Application::settings().screenDpi = 320;
    GUIUtil::SetGUIStyle();
    EXPECT_EQ(GUIUtil::FontSize(), 41);
    EXPECT_EQ(engine::GUI::skin().button.fontSize, 41);
    EXPECT_EQ(engine::GUI::skin().verticalScrollbarThumb.fixedWidth, 41);
    EXPECT_EQ(engine::GUI::skin().horizontalScrollbar.fixedHeight, 41);
    EXPECT_TRUE(engine::GUI::skin().textField.wordWrap);
    // The second call meets a different density, yet the size stays at 41: the first call fixes
    // it.
    engine::Application::settings().screenDpi = 100;
    GUIUtil::SetGUIStyle();
    EXPECT_EQ(GUIUtil::FontSize(), 41);
}
