/*
 * Checks the immediate-mode GUI and the screenshot writer on their own, without the game's boot
 * component. In the GUI tests a Drawer component runs a lambda on each pass, player.Step makes the
 * pass happen, and GUIPass then holds the calls it recorded. The capture tests write a JPEG and
 * decode it again with libjpeg, so they judge pixels and not just a return value. GUIPass, the
 * skin, the application settings and the image provider are shared by the whole process, which is
 * why the fixtures reset them.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include <jpeglib.h>

#include "engine/game_object.h"
#include "engine/imgui/gui.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/platform/screen_capture.h"
#include "engine/player.h"
#include "engine/screen_image.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Runs whatever the test gives it on each GUI pass.
struct Drawer : Component {
    std::function<void()> draw;
    void OnGUI() override {
        // Calling an empty std::function would throw, so a Drawer without a lambda draws nothing.
        if (draw) draw();
    }
};

struct GUITest : ::testing::Test {
    void SetUp() override {
        GUIPass::Reset();
        // Style changes stay in the shared skin, so it is restored before the next test of this
        // fixture.
        GUI::ResetSkin();
    }
    void TearDown() override { GUIPass::Reset(); }
    // The lambdas capture the test's locals by reference, so those must stay alive until the last
    // Step.
    Drawer* Draw(std::function<void()> f) {
        auto* d = GameObject::Create("drawer")->AddComponent<Drawer>();
        d->draw = std::move(f);
        return d;
    }
    Player player;
    LogCapture log;
};

// Reduces the latest pass to the names of its calls, so that order and nesting compare as one
// list.
std::vector<std::string> Kinds() {
    std::vector<std::string> out;
    for (const GUICall& c : GUIPass::Calls()) out.push_back(GUICallKindName(c.kind));
    return out;
}

}  // namespace

TEST_F(GUITest, EachPassRecordsItsCallsInOrderInsideTheirWindow) {
    int variant = 0;
    Draw([&] {
        // The content function gets the window's id back, and its calls are recorded after the
        // Window call itself.
        GUI::Window(7, Rect{100, 50, 400, 300}, [&](int id) {
            EXPECT_EQ(id, 7);
            GUILayout::Label("title");
            GUILayout::BeginHorizontal();
            GUILayout::Button("left");
            GUILayout::Button("right");
            GUILayout::EndHorizontal();
            GUI::Label(Rect{5, 5, 10, 10}, "placed");
        }, "Win");
        if (variant == 1) GUI::Box(Rect{0, 0, 50, 20}, "second pass only");
    });
    player.Step(0.016);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"Window", "Label", "BeginHorizontal", "Button", "Button",
                                                 "EndHorizontal", "Label"}));
    const GUICall* window = GUIPass::Find(GUICallKind::Window, "Win");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowId, 7);
    for (const GUICall& c : GUIPass::Calls()) {
        if (c.kind == GUICallKind::Window || c.kind == GUICallKind::EndHorizontal) continue;
        EXPECT_EQ(c.windowId, 7) << c.text;
        EXPECT_GE(c.rect.x, 100) << c.text;
        EXPECT_GE(c.rect.y, 50) << c.text;
        // 500 is the window's right edge, 100 + 400.
        EXPECT_LE(c.rect.x + c.rect.width, 500) << c.text;
    }
    const GUICall* left = GUIPass::Find(GUICallKind::Button, "left");
    const GUICall* right = GUIPass::Find(GUICallKind::Button, "right");
    EXPECT_EQ(left->rect.y, right->rect.y);  // one row
    // The added 1 lets the two buttons touch, but not overlap by a pixel or more.
    EXPECT_LT(left->rect.x + left->rect.width, right->rect.x + 1);
    EXPECT_GT(left->rect.y, GUIPass::Find(GUICallKind::Label, "title")->rect.y);
    // A placed rect is relative to its window: 100 + 5, with no padding added.
    EXPECT_EQ(GUIPass::Find(GUICallKind::Label, "placed")->rect.x, 105);

    variant = 1;
    player.Step(0.016);
    // The seven calls from before plus the new box. Had the passes piled up, there would be
    // fifteen.
    EXPECT_EQ(Kinds().size(), 8u);  // the earlier pass's calls are gone
    EXPECT_TRUE(GUIPass::Find(GUICallKind::Box, "second pass only"));
}

TEST_F(GUITest, QueuedPressesAnswerTheNextPassOnly) {
    std::vector<std::string> pressed;
    bool toggle = false;
    Draw([&] {
        for (const char* name : {"A", "B", "B"})
            if (GUILayout::Button(name)) pressed.push_back(name + std::to_string(GUIPass::Calls().size()));
        toggle = GUILayout::Toggle(toggle, "T");
    });
    player.Step(0.016);
    EXPECT_TRUE(pressed.empty());

    // Occurrences count from 0. The second B is the third call after A and the first B, hence B3
    // below and index 2 in Calls.
    GUIPass::PressButton("B", 1);  // the second "B"
    GUIPass::PressButton("T");
    player.Step(0.016);
    EXPECT_EQ(pressed, (std::vector<std::string>{"B3"}));
    EXPECT_TRUE(toggle);
    EXPECT_TRUE(GUIPass::Calls()[2].value);  // the press is recorded on the call

    player.Step(0.016);  // used up
    EXPECT_EQ(pressed.size(), 1u);

    GUIPass::PressButton("missing");
    player.Step(0.016);
    // Aims one pixel inside the first call of the last pass, button A. This works because the
    // layout is the same on the next pass.
    GUIPass::PressAt(Vector2{GUIPass::Calls()[0].rect.x + 1, GUIPass::Calls()[0].rect.y + 1});
    player.Step(0.016);
    EXPECT_EQ(pressed, (std::vector<std::string>{"B3", "A1"}));  // the unanswered press was dropped
}

TEST_F(GUITest, ScrollViewsPlaceTheirContentAndLayoutMistakesAreLogged) {
    Draw([&] {
        GUILayout::BeginScrollView(Vector2{0, 30}, {GUILayout::Height(100)});
        GUILayout::Label("inside");
        GUILayout::EndScrollView();
        GUILayout::Label("after");
        GUILayout::EndVertical();  // no Begin
    });
    player.Step(0.016);
    const GUICall* view = GUIPass::Find(GUICallKind::BeginScrollView, "");
    ASSERT_NE(view, nullptr);
    // Scrolling down by 30 moves the content up by 30 from the top of the view.
    EXPECT_EQ(GUIPass::Find(GUICallKind::Label, "inside")->rect.y, view->rect.y - 30);
    // What follows is placed by the view's height of 100; the scroll offset does not matter here.
    EXPECT_EQ(GUIPass::Find(GUICallKind::Label, "after")->rect.y, view->rect.y + 100);
    EXPECT_TRUE(log.Contains(LogType::Error, "an End call without its Begin"));
}

TEST_F(GUITest, SkinStylesAreFoundByNameInAnyCase) {
    GUI::skin().customStyles.push_back(GUIStyle("Memory"));
    // Comparing addresses shows that FindStyle returns the skin's own style and not a copy.
    EXPECT_EQ(GUI::skin().FindStyle("Box"), &GUI::skin().box);
    EXPECT_EQ(GUI::skin().FindStyle("memory"), &GUI::skin().customStyles[0]);
    // An unknown name still gives a usable style that carries the name asked for, and the error
    // goes to the log.
    EXPECT_EQ(GUI::skin().GetStyle("nothing").name, "nothing");
    EXPECT_TRUE(log.Contains(LogType::Error, "Unable to find style 'nothing'"));
}

namespace {

// mgr has to stay the first member: the error handler gets a pointer to it and casts that to
// JpegError to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Decodes a JPEG file to RGB; false when libjpeg refuses it.
bool DecodeJpeg(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgb) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    // libjpeg's default error_exit ends the process; jumping out turns a bad file into a false
    // result.
    err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    // setjmp returns 0 when it is first called and 1 after the handler jumps back, so this branch
    // is the cleanup for any later libjpeg error.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which fills in the default output format, and
    // starting the decompression, which uses it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    // Three bytes per pixel, 9216 for 64 by 48. The cast comes first so that the product is
    // computed in size_t and not in int.
    rgb.resize(static_cast<size_t>(width) * height * 3);
    while (info.output_scanline < info.output_height) {
        // output_scanline is advanced by the read call, so the row pointer is worked out anew each
        // time round.
        JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return true;
}

// Gives the tests a 64 by 48 screen and a folder of their own, named after the process.
struct CaptureTest : ::testing::Test {
    void SetUp() override {
        Application::Reset();
        Application::settings().screenWidth = 64;
        Application::settings().screenHeight = 48;
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The provider outlives the test, so it is taken out here before another test captures the
        // screen.
        ScreenImageSource::SetProvider(nullptr);
        Application::Reset();
        fs::remove_all(dir);
    }
    fs::path dir = fs::temp_directory_path() / ("capture-" + std::to_string(::getpid()));
    LogCapture log;
};

}  // namespace

TEST_F(CaptureTest, ScreenshotIsAJpegOfTheScreenBlackUntilAProviderDraws) {
    std::string file = (dir / "shot.jpg").string();
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot(file));
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(DecodeJpeg(file, w, h, rgb));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // JPEG is lossy, so black is accepted as anything below 8. ASSERT stops at the first bad byte
    // instead of reporting thousands.
    for (unsigned char c : rgb) ASSERT_LT(c, 8);

    ScreenImageSource::SetProvider([](int width, int height) {
        ScreenImage img{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 4)};
        // The buffer starts as zeros, so setting only the first and fourth byte of each pixel
        // gives opaque red.
        for (size_t i = 0; i < img.rgba.size(); i += 4) img.rgba[i] = 255, img.rgba[i + 3] = 255;
        return img;
    });
    ASSERT_TRUE(ScreenCapture::CaptureScreenshot(file));  // replaces the earlier file
    ASSERT_TRUE(DecodeJpeg(file, w, h, rgb));
    EXPECT_GT(rgb[0], 240);
    EXPECT_LT(rgb[1], 16);
    EXPECT_LT(rgb[2], 16);
}

TEST_F(CaptureTest, BadScreensAndPathsFailWithAnError) {
    // arrange spoils one thing in an otherwise valid setup, and error is a part of the message
    // that must be logged.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string file;
        const char* error;
    };
    std::string good = (dir / "x.jpg").string();
    // In the NUL case a C file call would stop at x.jpg and write there. The short pixel buffer
    // holds 4 bytes where 64 by 48 pixels need 12288. A provider that throws must also end in
    // false and a logged message, not in an exception for the caller.
    const Case cases[] = {
        {"no folder", [] {}, (dir / "missing" / "x.jpg").string(), "cannot write the screenshot"},
        {"NUL byte", [] {}, good + std::string("\0.jpg", 5), "NUL byte"},
        {"zero screen", [] { Application::settings().screenWidth = 0; }, good, "is not between 1 and"},
        {"huge screen", [] { Application::settings().screenHeight = 1 << 20; }, good, "is not between 1 and"},
        {"short pixels",
         [] { ScreenImageSource::SetProvider([](int w, int h) { return ScreenImage{w, h, std::vector<std::uint8_t>(4)}; }); },
         good, "do not fill"},
        {"provider throws",
         [] { ScreenImageSource::SetProvider([](int, int) -> ScreenImage { throw std::runtime_error("gpu lost"); }); },
         good, "gpu lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings, provider and log are put back before arrange runs, so one case's fault or
        // message cannot make the next one pass.
        Application::Reset();
        Application::settings().screenWidth = 64;
        Application::settings().screenHeight = 48;
        ScreenImageSource::SetProvider(nullptr);
        log.Clear();
        c.arrange();
        EXPECT_FALSE(ScreenCapture::CaptureScreenshot(c.file));
        EXPECT_TRUE(log.Contains(LogType::Error, c.error));
    }
    // Most cases aim at this path, so its absence shows that a failed capture leaves no file
    // behind, not even an empty one.
    EXPECT_FALSE(fs::exists(good));
}
