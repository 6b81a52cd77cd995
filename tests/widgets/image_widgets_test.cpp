#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/video/video_player.h"
#include "engine/ui/ui_fixture.h"
#include "widgets/display_widgets.h"
#include "widgets/gray_manager.h"
#include "widgets/quil_image.h"

using namespace engine;

namespace {

struct Quil : QuilImage {
    void Build(VertexHelper& vh) { OnPopulateMesh(vh); }
};

struct ImageWidgetsTest : uitest::UITest {
    // A w x h widget with its rectangle at (0, 0), under a canvas of 1 reference pixel per unit.
    template <class T>
    T* New(float w, float h) {
        RectTransform* canvasRt = uitest::NewRect("Canvas");
        canvasRt->gameObject()->AddComponent<Canvas>()->set_referencePixelsPerUnit(1);
        RectTransform* rt = uitest::NewRect("Widget", canvasRt);
        rt->set_pivot({0, 0});
        rt->set_sizeDelta({w, h});
        return rt->gameObject()->AddComponent<T>();
    }
    std::shared_ptr<Sprite> NewSprite(float w, float h, Vector4 border = {}) {
        auto s = std::make_shared<Sprite>();
        s->set_texture(std::make_shared<Texture2D>("tex", static_cast<int>(w), static_cast<int>(h)));
        s->set_rect({0, 0, w, h});
        s->set_textureRect({0, 0, w, h});
        s->set_border(border);
        s->set_pixelsPerUnit(1);
        keep_.push_back(s);
        return s;
    }
    std::vector<std::shared_ptr<Sprite>> keep_;
};

struct MirrorCase {
    QuilImage::MirrorType mode;
    std::vector<Vector2> positions;
    std::vector<Vector2> uvs;
};

TEST_F(ImageWidgetsTest, SimpleMirrorModesPlaceTheirVertices) {
    auto* q = New<Quil>(200, 100);
    q->set_sprite(NewSprite(100, 100).get());
    using M = QuilImage::MirrorType;
    const MirrorCase cases[] = {
        {M::None, {{0, 0}, {0, 100}, {200, 100}, {200, 0}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {M::Horizontal,
         {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {200, 0}, {200, 100}},
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}}},
        {M::Vertical,
         {{0, 0}, {0, 50}, {200, 50}, {200, 0}, {0, 100}, {200, 100}},
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {1, 0}}},
        {M::Quarter,
         {{0, 0}, {0, 50}, {100, 50}, {100, 0}, {200, 0}, {200, 50}, {200, 100}, {100, 100}, {0, 100}},
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 0}}},
        {M::Reverse, {{200, 0}, {200, 100}, {0, 100}, {0, 0}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
    };
    for (const MirrorCase& c : cases) {
        q->set_mirrorType(c.mode);
        VertexHelper vh;
        q->Build(vh);
        ASSERT_EQ(static_cast<size_t>(vh.currentVertCount()), c.positions.size()) << static_cast<int>(c.mode);
        for (size_t i = 0; i < c.positions.size(); ++i) {
            const UIVertex& v = vh.vertices()[i];
            uitest::ExpectNear(Vector2{v.position.x, v.position.y}, c.positions[i], 1e-3f, "pos " + std::to_string(i));
            uitest::ExpectNear(Vector2{v.uv0.x, v.uv0.y}, c.uvs[i], 1e-4f, "uv " + std::to_string(i));
        }
    }
    q->set_mirrorType(M::Quarter);
    q->SetNativeSize();
    uitest::ExpectNear(q->rectTransform()->sizeDelta(), {200, 200});
}

TEST_F(ImageWidgetsTest, SlicedVerticalMirrorGivesTheTopRowTheBottomBorder) {
    auto* q = New<Quil>(100, 100);
    q->set_sprite(NewSprite(40, 40, {5, 10, 5, 20}).get());
    q->set_type(Image::Type::Sliced);
    q->set_mirrorType(QuilImage::MirrorType::Vertical);
    VertexHelper vh;
    q->Build(vh);
    ASSERT_EQ(vh.currentVertCount(), 9 * 4);
    // Column 0, row 2 (the top border row): from y = 90 to 100, v from the inner bottom back to the outer bottom.
    const UIVertex* top = &vh.vertices()[2 * 4];
    EXPECT_NEAR(top[0].position.y, 90, 1e-3);
    EXPECT_NEAR(top[1].position.y, 100, 1e-3);
    EXPECT_NEAR(top[0].uv0.y, 0.25f, 1e-4);
    EXPECT_NEAR(top[1].uv0.y, 0, 1e-4);
    // Reverse draws a sliced image normally.
    q->set_mirrorType(QuilImage::MirrorType::Reverse);
    VertexHelper plain;
    q->Build(plain);
    EXPECT_NEAR(plain.vertices()[2 * 4].position.y, 80, 1e-3);
}

// Trimmed transparent sides (the sprite's padding) are left empty: the simple mesh shrinks by them
// in proportion, the sliced mesh starts and ends its outer columns and rows inside them.
TEST_F(ImageWidgetsTest, SpritePaddingLeavesTheTrimmedSidesEmpty) {
    auto* q = New<Quil>(200, 100);
    auto sprite = NewSprite(100, 100);
    sprite->set_padding({10, 20, 30, 40});
    q->set_sprite(sprite.get());
    q->set_mirrorType(QuilImage::MirrorType::Horizontal);
    VertexHelper simple;
    q->Build(simple);
    ASSERT_EQ(simple.currentVertCount(), 6);
    uitest::ExpectNear(Vector2{simple.vertices()[0].position.x, simple.vertices()[0].position.y}, {20, 20});
    uitest::ExpectNear(Vector2{simple.vertices()[5].position.x, simple.vertices()[5].position.y}, {140, 60});

    auto* s = New<Quil>(100, 100);
    auto framed = NewSprite(40, 40, {5, 10, 5, 20});
    framed->set_padding({2, 3, 4, 6});
    s->set_sprite(framed.get());
    s->set_type(Image::Type::Sliced);
    s->set_mirrorType(QuilImage::MirrorType::Vertical);
    VertexHelper sliced;
    s->Build(sliced);
    ASSERT_EQ(sliced.currentVertCount(), 9 * 4);
    const UIVertex* first = &sliced.vertices()[0];  // column 0, row 0
    EXPECT_NEAR(first[0].position.x, 2, 1e-3);
    EXPECT_NEAR(first[0].position.y, 3, 1e-3);
    const UIVertex* last = &sliced.vertices()[8 * 4];  // column 2, row 2
    EXPECT_NEAR(last[2].position.x, 96, 1e-3);
    EXPECT_NEAR(last[2].position.y, 94, 1e-3);
    // Padding from damaged data counts as none.
    framed->set_padding({-5, std::nanf(""), INFINITY, 0});
    EXPECT_EQ(framed->padding(), (Vector4{0, 0, 0, 0}));
}

TEST_F(ImageWidgetsTest, TiledHorizontalMirrorReversesEvenColumns) {
    auto* q = New<Quil>(90, 20);
    q->set_sprite(NewSprite(20, 20).get());
    q->sprite()->set_packed(true);
    q->set_type(Image::Type::Tiled);
    q->set_mirrorType(QuilImage::MirrorType::Horizontal);
    VertexHelper vh;
    q->Build(vh);
    ASSERT_EQ(vh.currentVertCount(), 5 * 4);
    for (int col = 0; col < 5; ++col) {
        const UIVertex* t = &vh.vertices()[static_cast<size_t>(col) * 4];
        bool mirrored = col % 2 == 1;
        EXPECT_NEAR(t[0].uv0.x, mirrored ? 1 : 0, 1e-4) << col;
    }
    // The clipped last column (half a tile) is not mirrored: u runs 0 .. 0.5.
    EXPECT_NEAR(vh.vertices()[16 + 2].uv0.x, 0.5f, 1e-4);
    // A tile count that would need too many vertices is reduced.
    auto* big = New<Quil>(100000, 100000);
    big->set_sprite(NewSprite(1, 1).get());
    big->sprite()->set_packed(true);
    big->set_type(Image::Type::Tiled);
    VertexHelper many;
    big->Build(many);
    EXPECT_LE(many.currentVertCount(), 65000);
    EXPECT_GT(many.currentVertCount(), 0);
}

TEST_F(ImageWidgetsTest, AlphaGreyAndRaycastSwitch) {
    auto* q = New<Quil>(10, 10);
    q->set_Alpha(1.5f);
    EXPECT_FLOAT_EQ(q->Alpha(), 1);
    q->set_Alpha(NAN);
    EXPECT_FLOAT_EQ(q->Alpha(), 0);
    q->set_color({0.3f, 0.4f, 0.5f, 0.2f});
    q->SetGray(true);
    EXPECT_TRUE(q->IsGray());
    q->SetGray(false);
    EXPECT_EQ(q->color(), (Color{1, 1, 1, 1}));
    EXPECT_FALSE(q->IsGray());
    q->CanRaycast = false;
    EXPECT_FALSE(q->IsRaycastLocationValid({5, 5}, nullptr));

    auto* raw = New<QuilRawImage>(10, 10);
    raw->grayColor = {0.5f, 0.5f, 0.5f, 1};
    GrayManager::SetGaryWithAllChildren(raw->transform(), true);
    EXPECT_TRUE(raw->IsGray());
    EXPECT_EQ(raw->color(), raw->grayColor);
    raw->SetGray(false);
    EXPECT_FALSE(raw->IsGray());
}

TEST_F(ImageWidgetsTest, FrameAnimationTiming) {
    auto* image = New<Image>(10, 10);
    auto* anim = image->gameObject()->AddComponent<ImageAnimator>();
    for (int i = 1; i <= 4; ++i) anim->SpriteFrames.push_back(NewSprite(static_cast<float>(i), 1));
    auto frameShown = [&] {
        for (size_t i = 0; i < anim->SpriteFrames.size(); ++i)
            if (image->sprite() == anim->SpriteFrames[i].get()) return static_cast<int>(i) + 1;
        return 0;
    };
    anim->DisableOnFinish = true;
    anim->Play();
    std::vector<int> shown;
    for (int step = 0; step < 12; ++step) {
        player.Step(0.15);
        shown.push_back(frameShown());
    }
    // A frame change needs more than 0.2 s: every second step of 0.15 s; the end stops on frame 1.
    EXPECT_EQ(shown, (std::vector<int>{0, 2, 2, 3, 3, 4, 4, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(anim->IsPlaying);
    EXPECT_FALSE(image->gameObject()->activeSelf());

    image->gameObject()->SetActive(true);
    anim->DisableOnFinish = false;
    anim->Loop = true;
    anim->PlayReverse();
    shown.clear();
    for (int step = 0; step < 4; ++step) {
        player.Step(0.25);
        shown.push_back(frameShown());
    }
    EXPECT_EQ(shown, (std::vector<int>{4, 3, 2, 1}));
    anim->FPS = 0;
    player.Step(0.25);
    anim->SpriteFrames.clear();
    anim->Rewind();
    player.Step(0.25);
}

TEST_F(ImageWidgetsTest, VideoWithoutAPlayableClipReportsFailure) {
    GameObject* go = uitest::NewRect("Video")->gameObject();
    auto* video = go->AddComponent<QuilVideo>();
    LogCapture log;
    video->PlayVideo();
    EXPECT_TRUE(log.Contains("视频播放错误"));

    // A clip that holds no video.
    GameObject* withPlayer = uitest::NewRect("Player")->gameObject();
    auto* vp = withPlayer->AddComponent<VideoPlayer>();
    auto clip = std::make_shared<VideoClip>("Intro", "not a video");
    vp->set_clip(clip.get());
    auto* bad = withPlayer->AddComponent<QuilVideo>();
    log.Clear();
    bad->PlayVideo();
    EXPECT_FALSE(vp->isPlaying());
    EXPECT_TRUE(log.Contains(LogType::Warning, "视频播放错误"));
}

}  // namespace
