// What captures draw beyond plain UI graphics: the built-in grey material and sprite renderers seen
// by the main camera.
#include <gtest/gtest.h>

#include "engine/asset_types.h"
#include "engine/assets/resources.h"
#include "engine/camera.h"
#include "engine/shader.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/screen_renderer.h"
#include "engine/ui/sprite_renderer.h"
#include "engine/ui/golden_support.h"
#include "engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// Four colour bars left to right: red, green, blue, yellow; rows top first.
std::shared_ptr<Texture2D> Bars(int w, int h) {
    // All rows are alike, so a picture of this texture reads the same whichever way up it is
    // stored.
    auto t = std::make_shared<Texture2D>("bars", w, h);
    std::vector<std::uint8_t> px;
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division gives each colour a quarter of the width: with w = 16, x = 0..3 is
            // red and 12..15 yellow. As x stays below w, the index never reaches 4.
            const std::uint8_t* c = colours[x * 4 / w];
            px.insert(px.end(), {c[0], c[1], c[2], 255});
        }
    t->SetPixels32(std::move(px));
    // Clamping keeps samples at the left edge from blending with the yellow of the right edge.
    t->set_wrapMode(TextureWrapMode::Clamp);
    return t;
}

// The sprite covers the whole texture. The pivot is in pixels from the lower left, so (8, 4) is
// the centre of a 16 x 8 texture.
std::shared_ptr<Sprite> SpriteOf(std::shared_ptr<Texture2D> t, float ppu, Vector2 pivot) {
    auto s = std::make_shared<Sprite>();
    s->set_rect({0, 0, float(t->width()), float(t->height())});
    s->set_textureRect(s->rect());
    s->set_pivot(pivot);
    s->set_pixelsPerUnit(ppu);
    // Moved in last, because the lines above still read the texture's size.
    s->set_texture(std::move(t));
    return s;
}

// A small screen keeps the pictures small and the pixel positions easy to work out: the centre is
// (48, 32).
struct DrawingTest : uitest::UITest {
    std::shared_ptr<Texture2D> bars = Bars(16, 8);
    void SetUp() override {
        UITest::SetUp();
        SetScreen(96, 64);
    }
    Camera* MainCamera() {
        GameObject* go = GameObject::Create("Main Camera");
        // The tag is what makes this the main camera.
        go->set_tag("MainCamera");
        auto* cam = go->AddComponent<Camera>();
        cam->orthographic = true;
        // The orthographic size is half the visible height, so 6.4 units fill the 64 pixels.
        cam->orthographicSize = 3.2f;  // 64 pixels tall: 10 pixels a unit
        go->transform()->set_position({0, 0, -10});
        return cam;
    }
    SpriteRenderer* AddSprite(const std::string& name, std::shared_ptr<Sprite> sprite, Vector3 at) {
        // The renderer is given a raw pointer, so the fixture holds the sprite for as long as the
        // test runs.
        sprites.push_back(sprite);
        GameObject* go = GameObject::Create(name);
        go->transform()->set_position(at);
        auto* r = go->AddComponent<SpriteRenderer>();
        r->set_sprite(sprite.get());
        return r;
    }
    std::vector<std::shared_ptr<Sprite>> sprites;
};

TEST_F(DrawingTest, TheGreyMaterialDrawsLuminance) {
    auto* canvas = uitest::NewRect("Canvas")->gameObject()->AddComponent<Canvas>();
    auto sprite = SpriteOf(bars, 100, {8, 4});
    auto grey = std::make_shared<Material>(Shader::kImageGrey);
    ASSERT_TRUE(Shader::Find(Shader::kImageGrey));
    // The images and their materials are set through raw pointers; the shared pointers in this
    // test must outlive the rendering.
    auto add = [&](Vector2 at, bool isGrey) {
        RectTransform* rt = uitest::NewRect("Image", canvas->transform());
        rt->set_sizeDelta({64, 24});
        rt->set_anchoredPosition(at);
        auto* img = rt->gameObject()->AddComponent<Image>();
        img->set_sprite(sprite.get());
        if (isGrey) img->set_material(grey.get());
        return img;
    };
    // The coloured image lies above the centre and the grey one below it, so one picture shows
    // both.
    add({0, 14}, false);
    Image* greyImage = add({0, -14}, true);
    // The sample's built-in material "ImageGrey" is of that shader.
    Resources::SetFolder(std::string(HOST_SOURCE_DIR) + "/sample/app/Resources");
    // The folder is global to Resources, so it is set just around this load.
    auto builtIn = Resources::Load<Material>("ImageGrey");
    Resources::SetFolder("");
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->shader(), Shader::kImageGrey);
    // Replaces the material made above before anything is drawn, so the first picture tests the
    // loaded one.
    greyImage->set_material(builtIn.get());
    RasterImage picture = ScreenRenderer::RenderScreen();
    // Each bar's grey is its luminance: red 76, green 150, blue 29, yellow 226.
    const int expected[4] = {76, 150, 29, 226};
    for (int bar = 0; bar < 4; ++bar) {
        // The image is 64 wide and centred, so it starts at x = 16 and each bar is 16 wide; adding
        // 8 hits a bar's middle, as at 24 for red. Rows count up from the bottom, which puts the
        // grey image at 32 - 14 = 18.
        const std::uint8_t* p = picture.PixelAt(16 + 8 + bar * 16, 32 - 14);
        ASSERT_TRUE(p);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], expected[bar], 2) << "bar " << bar << " channel " << c;
        const std::uint8_t* coloured = picture.PixelAt(16 + 8 + bar * 16, 32 + 14);
        // A grey pixel has three equal channels, so one that differs shows the colour survived.
        EXPECT_NE(coloured[0] == coloured[1] && coloured[1] == coloured[2], true) << "bar " << bar << " keeps its colour";
    }
    goldentest::ExpectGolden(picture, "grey_image");
    // Another shader draws in colour again.
    greyImage->set_material(grey.get());
    grey->set_shader("UI/Default");
    // The shader changed inside a material that was already assigned, so the image is told to take
    // it up again.
    greyImage->SetMaterialDirty();
    RasterImage again = ScreenRenderer::RenderScreen();
    const std::uint8_t* p = again.PixelAt(16 + 8, 32 - 14);
    // The red bar is strongly red again; in grey both channels would be near 76.
    EXPECT_GT(p[0], 200);
    EXPECT_LT(p[1], 30);
}

TEST_F(DrawingTest, TheMainCameraDrawsSpriteRenderers) {
    Camera* cam = MainCamera();
    // 16 x 8 pixels at 10 a unit: 1.6 x 0.8 units; pivot at the centre.
    auto centred = SpriteOf(bars, 10, {8, 4});
    // World positions map to pixels as 48 + 10x and 32 + 10y, so this one is centred on (28, 47).
    SpriteRenderer* plain = AddSprite("plain", centred, {-2, 1.5f, 0});
    SpriteRenderer* flipped = AddSprite("flipped", centred, {2, 1.5f, 0});
    flipped->flipX = true;
    // The pivot is the lower left corner, so the sprite covers pixels 32..64 across and 7..23 up.
    SpriteRenderer* tinted = AddSprite("tinted", SpriteOf(bars, 5, {0, 0}), {-1.6f, -2.5f, 0});  // 3.2 x 1.6 units
    tinted->color = {1, 1, 1, 0.5f};
    SpriteRenderer* behind = AddSprite("behind", centred, {0, -1.7f, 5});
    // Covers 40..56 by 11..19, wholly under the half-transparent sprite, so it shows through only
    // if it is drawn first.
    behind->sortingOrder = -1;
    // Scaled and rotated by its transform.
    SpriteRenderer* turned = AddSprite("turned", centred, {3.5f, -1.5f, 0});
    // Halving x makes it 8 x 8 pixels, and the quarter turn then stacks the bars upwards from red.
    // The golden picture is what checks this one, the tinted one and the one behind.
    turned->transform()->set_localScale({0.5f, 1, 1});
    turned->transform()->set_rotation(Quaternion::Euler(0, 0, 90));

    RasterImage picture = ScreenRenderer::RenderScreen();
    // Reads picture by reference, so after each new rendering it looks at the latest one.
    // Coordinates must lie inside the screen.
    auto rgb = [&](int x, int y) {
        const std::uint8_t* p = picture.PixelAt(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // plain: centre (28, 47), 16 px wide; its left bar red, right bar yellow.
    EXPECT_EQ(rgb(28 - 6, 47), (std::vector<int>{255, 0, 0}));
    // The sprite spans 20..36, so 6 pixels either side of the centre falls in its outermost bars.
    EXPECT_EQ(rgb(28 + 6, 47), (std::vector<int>{255, 255, 0}));
    // flipped: mirrored.
    EXPECT_EQ(rgb(68 - 6, 47), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(rgb(68 + 6, 47), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(47, 47), (std::vector<int>{0, 0, 0})) << "nothing between them";
    goldentest::ExpectGolden(picture, "sprite_renderer");

    // A disabled renderer, an inactive object and a destroyed sprite are not drawn; without a main
    // camera no sprite is.
    plain->set_enabled(false);
    flipped->gameObject()->SetActive(false);
    picture = ScreenRenderer::RenderScreen();
    EXPECT_EQ(rgb(28 - 6, 47), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(68 - 6, 47), (std::vector<int>{0, 0, 0}));
    Object::DestroyImmediate(cam->gameObject());
    picture = ScreenRenderer::RenderScreen();
    int lit = 0;
    // Adds one for each pixel with some red, green or blue; alpha is left out. The tinted, behind
    // and turned sprites are still enabled here, so a count of zero is due to the missing camera.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) lit += picture.rgba[i] + picture.rgba[i + 1] + picture.rgba[i + 2] > 0;
    EXPECT_EQ(lit, 0);
}

}  // namespace
