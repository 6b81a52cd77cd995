/*
 * Draws small canvases into a 96 by 64 pixel image, checks single pixels by colour and, in the
 * Golden tests, hands the whole picture to a golden comparison. Images are centred on pixel (48,
 * 32) unless given a position, and y counts upwards, so sample points are written as offsets from
 * that centre. Generated textures with known regions show which part of a sprite landed where.
 * Masks, clips, group alpha and canvas order are checked at points chosen to reveal them. The last
 * test parses capture requests and draws nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "engine/png_codec.h"
#include "engine/camera.h"
#include "engine/screen_image.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/screen_renderer.h"
#include "engine/ui/text.h"
#include "golden_support.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::NewRect;

namespace {

// Quarters: red bottom-left, green bottom-right, blue top-left, white top-right (rows top first).
std::shared_ptr<Texture2D> Quarters(int size) {
    auto t = std::make_shared<Texture2D>("quarters", size, size);
    std::vector<std::uint8_t> px;
    // The buffer is filled from the top row down, so row 0 is the texture's upper edge, while the
    // checks on rendered pictures count y from the bottom.
    for (int row = 0; row < size; ++row)
        for (int x = 0; x < size; ++x) {
            bool top = row < size / 2, right = x >= size / 2;
            std::uint8_t c[4] = {0, 0, 0, 255};
            if (top && right) c[0] = c[1] = c[2] = 255;
            else if (top) c[2] = 255;
            else if (right) c[1] = 255;
            else c[0] = 255;
            px.insert(px.end(), c, c + 4);
        }
    t->SetPixels32(std::move(px));
    t->set_wrapMode(TextureWrapMode::Clamp);
    return t;
}

// A frame: a 4-pixel white border around an orange centre.
std::shared_ptr<Texture2D> Frame(int size) {
    auto t = std::make_shared<Texture2D>("frame", size, size);
    std::vector<std::uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The pattern is symmetric, so row order does not matter. Its 4-pixel edge matches the
            // border of 4 that the tests pass to SpriteOf.
            bool edge = x < 4 || y < 4 || x >= size - 4 || y >= size - 4;
            std::uint8_t c[4] = {255, std::uint8_t(edge ? 255 : 128), std::uint8_t(edge ? 255 : 0), 255};
            px.insert(px.end(), c, c + 4);
        }
    t->SetPixels32(std::move(px));
    t->set_wrapMode(TextureWrapMode::Clamp);
    return t;
}

std::shared_ptr<Sprite> SpriteOf(std::shared_ptr<Texture2D> t, Vector4 border = {}) {
    auto s = std::make_shared<Sprite>();
    s->set_rect({0, 0, float(t->width()), float(t->height())});
    s->set_textureRect(s->rect());
    s->set_border(border);
    // Moved last, since the width and height are read through the same pointer above.
    s->set_texture(std::move(t));
    return s;
}

struct RendererTest : uitest::UITest {
    Canvas* canvas = nullptr;
    std::shared_ptr<Texture2D> quarters = Quarters(16);
    std::shared_ptr<Sprite> quartersSprite = SpriteOf(quarters);

    void SetUp() override {
        UITest::SetUp();
        SetScreen(96, 64);
        canvas = NewRect("Canvas")->gameObject()->AddComponent<Canvas>();
    }
    // A null sprite gives a plain rectangle in the image's colour. The sprite goes in as a raw
    // pointer, so the tests keep its owner in a fixture member or a local until the picture is
    // rendered.
    Image* AddImage(Transform* parent, Vector2 size, Sprite* sprite, Vector2 at = {}) {
        RectTransform* rt = NewRect("Image", parent);
        rt->set_sizeDelta(size);
        rt->set_anchoredPosition(at);
        auto* img = rt->gameObject()->AddComponent<Image>();
        img->set_sprite(sprite);
        return img;
    }
    static const std::uint8_t* At(const RasterImage& img, int x, int y) { return img.PixelAt(x, y); }
    // Accepts a difference of 8 per channel and ignores alpha. The fatal assertion guards the
    // reads below but ends only this helper; the calling test carries on.
    static void ExpectColor(const RasterImage& img, int x, int y, std::vector<int> rgb, const char* what) {
        const std::uint8_t* p = img.PixelAt(x, y);
        ASSERT_NE(p, nullptr);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], rgb[c], 8) << what << " at " << x << "," << y << " channel " << c;
    }

    static void ExpectGolden(const RasterImage& img, const std::string& name) { goldentest::ExpectGolden(img, name); }
};

TEST_F(RendererTest, GoldenImage) {
    // The image covers x 24 to 72 and y 16 to 48, so offsets of 12 and 8 hit the middle of a
    // quarter, away from the seams between colours.
    AddImage(canvas->transform(), {48, 32}, quartersSprite.get());
    RasterImage img = ScreenRenderer::RenderScreen();
    ExpectColor(img, 48 - 12, 32 - 8, {255, 0, 0}, "bottom-left quarter");
    ExpectColor(img, 48 + 12, 32 + 8, {255, 255, 255}, "top-right quarter");
    ExpectColor(img, 2, 2, {0, 0, 0}, "background");
    ExpectGolden(img, "image");
}

TEST_F(RendererTest, GoldenSlicedImage) {
    auto frame = SpriteOf(Frame(16), {4, 4, 4, 4});
    Image* img = AddImage(canvas->transform(), {80, 40}, frame.get());
    img->set_type(Image::Type::Sliced);
    RasterImage picture = ScreenRenderer::RenderScreen();
    // The left edge is at 48 - 40 = 8, so x = 10 lies in the 4-pixel border and x = 18 beyond it.
    // Plain stretching from 16 to 80 would widen the border to 20 pixels and leave x = 18 white.
    ExpectColor(picture, 48 - 38, 32, {255, 255, 255}, "left border stays 4 pixels");
    ExpectColor(picture, 48 - 30, 32, {255, 128, 0}, "stretched centre");
    ExpectGolden(picture, "sliced");
}

TEST_F(RendererTest, GoldenChineseTextLine) {
    if (!Font::Default()) GTEST_SKIP() << "the system font is not installed";
    RectTransform* rt = NewRect("Label", canvas->transform());
    rt->set_sizeDelta({90, 30});
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->set_fontSize(20);
    label->set_alignment(TextAnchor::MiddleCenter);
    label->set_color({1, 1, 0, 1});
    label->set_text("Hi 中文");
    RasterImage picture = ScreenRenderer::RenderScreen();
    int lit = 0;
    // Yellow on black makes the red channel enough to tell glyph from background. The threshold
    // shows only that something was drawn; the shapes are left to the golden comparison.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) lit += picture.PixelAt(x, y)[0] > 128;
    EXPECT_GT(lit, 60) << "glyphs are drawn";
    ExpectGolden(picture, "text_chinese");
}

TEST_F(RendererTest, GoldenMaskedChild) {
    Image* shape = AddImage(canvas->transform(), {40, 40}, quartersSprite.get());
    shape->set_type(Image::Type::Filled);
    shape->set_fillMethod(Image::FillMethod::Radial360);
    // Three quarters filled leaves out the bottom-right one. The mask must follow that shape and
    // not its rectangle: (58, 22) lies within x 28 to 68 and y 12 to 52 and still has to stay
    // black.
    shape->set_fillAmount(0.75f);
    auto* mask = shape->gameObject()->AddComponent<Mask>();
    mask->set_showMaskGraphic(false);
    auto frame = SpriteOf(Frame(16), {4, 4, 4, 4});
    Image* child = AddImage(shape->transform(), {80, 60}, frame.get());
    child->set_type(Image::Type::Sliced);
    // A sibling after the masked subtree is not cut by the mask.
    AddImage(canvas->transform(), {8, 8}, nullptr, {40, 24})->set_color({0, 1, 1, 1});
    RasterImage picture = ScreenRenderer::RenderScreen();
    ExpectColor(picture, 48 - 10, 32 - 10, {255, 128, 0}, "inside the mask: the child");
    ExpectColor(picture, 48 + 10, 32 - 10, {0, 0, 0}, "the quarter the fill leaves out");
    ExpectColor(picture, 48 - 30, 32, {0, 0, 0}, "outside the mask's rectangle");
    ExpectColor(picture, 48 + 40, 32 + 24, {0, 255, 255}, "the sibling");
    ExpectGolden(picture, "masked_child");
}

TEST_F(RendererTest, RectMaskClipsChildrenAndGroupsFadeThem) {
    RectTransform* clipRt = NewRect("Clip", canvas->transform());
    clipRt->set_sizeDelta({20, 20});
    clipRt->gameObject()->AddComponent<RectMask2D>();
    Image* child = AddImage(clipRt, {60, 60}, nullptr);
    child->set_color({1, 1, 1, 1});
    RasterImage picture = ScreenRenderer::RenderScreen();
    ExpectColor(picture, 48, 32, {255, 255, 255}, "inside the clip");
    ExpectColor(picture, 48 + 15, 32, {0, 0, 0}, "outside the clip");

    // The group is added to the parent between two renders, so the second picture must pick up the
    // change and pass the alpha down to the child: 255 * 0.5 is about 128.
    clipRt->gameObject()->AddComponent<CanvasGroup>()->set_alpha(0.5f);
    picture = ScreenRenderer::RenderScreen();
    ExpectColor(picture, 48, 32, {128, 128, 128}, "half the group's alpha over black");
}

TEST_F(RendererTest, OverlayCanvasesDrawOverCameraCanvasesThenBySortingOrder) {
    auto* camGo = GameObject::Create("Cam");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = true;
    camGo->transform()->set_position({0, 0, -10});
    Canvas* behind = NewRect("Behind")->gameObject()->AddComponent<Canvas>();
    behind->set_renderMode(RenderMode::ScreenSpaceCamera);
    behind->set_worldCamera(cam);
    // This order is higher than that of either overlay, yet the overlays must still come out on
    // top.
    behind->set_sortingOrder(50);
    AddImage(behind->transform(), {2000, 2000}, nullptr)->set_color({1, 0, 0, 1});

    canvas->set_sortingOrder(2);
    AddImage(canvas->transform(), {20, 20}, nullptr)->set_color({0, 1, 0, 1});
    // Created after the fixture's canvas but given the lower order, so it has to end up
    // underneath. Drawing in creation order would cover the green square with blue.
    Canvas* above = NewRect("Above")->gameObject()->AddComponent<Canvas>();
    above->set_sortingOrder(1);
    AddImage(above->transform(), {40, 40}, nullptr)->set_color({0, 0, 1, 1});

    RasterImage picture = ScreenRenderer::RenderScreen();
    ExpectColor(picture, 48, 32, {0, 255, 0}, "the overlay of order 2 on top");
    ExpectColor(picture, 48 + 15, 32, {0, 0, 255}, "the overlay of order 1 under it");
    ExpectColor(picture, 2, 2, {255, 0, 0}, "the camera canvas below both");

    RasterImage seen = ScreenRenderer::RenderCamera(cam, 96, 64);
    ExpectColor(seen, 48, 32, {255, 0, 0}, "a camera sees no overlay canvas");
}

TEST_F(RendererTest, TheScreenImageIsTheRenderedScreen) {
    AddImage(canvas->transform(), {96, 64}, nullptr)->set_color({0, 0, 1, 1});
    ScreenImage shot = ScreenImageSource::Read(96, 64);
    // Fatal because the lines below index into the buffer, which holds four bytes per pixel.
    ASSERT_EQ(shot.rgba.size(), 96u * 64u * 4u);
    EXPECT_EQ(shot.rgba[2], 255);
    EXPECT_EQ(shot.rgba[0], 0);
    EXPECT_TRUE(ScreenRenderer::Render(0, -5).rgba.empty());
}

TEST(CaptureRequest, ParsesFrameAndPngFileAndRefusesTheRest) {
    // The text splits at its first colon, so the path may contain more. The frame must be a plain
    // whole number from 1 up that fits a long, and the path needs a name before a .png ending in
    // upper or lower case. The last row passes its length because the string would otherwise stop
    // at the embedded NUL and be refused merely for lacking the extension.
    struct Case {
        std::string text;
        bool ok;
        long frame;
        std::string path;
    } cases[] = {
        {"1:out.png", true, 1, "out.png"},
        {"120:/tmp/a:b.PNG", true, 120, "/tmp/a:b.PNG"},
        {"0:out.png", false, 0, ""},
        {"-3:out.png", false, 0, ""},
        {"1e3:out.png", false, 0, ""},
        {"99999999999999999999:out.png", false, 0, ""},
        {":out.png", false, 0, ""},
        {"5", false, 0, ""},
        {"5:", false, 0, ""},
        {"5:.png", false, 0, ""},
        {"5:out.jpg", false, 0, ""},
        {"5:dir.png/", false, 0, ""},
        {std::string("5:a\0b.png", 9), false, 0, ""},
    };
    for (const Case& c : cases) {
        CaptureRequest r;
        std::string error;
        EXPECT_EQ(ParseCaptureRequest(c.text, r, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r.frame, c.frame);
            EXPECT_EQ(r.path, c.path);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
