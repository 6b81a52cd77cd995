// The framework's buttons driven through the event system at a fixed 0.03 s frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "sound/audio_play_manager.h"
#include "support/ui_scene.h"
#include "widgets/quil_button.h"
#include "widgets/quil_image.h"

using namespace engine;
using testui::Panel;

namespace {

// The middle of the 800 x 600 screen. A rectangle placed at (x, y) by Rect has its centre at
// screen point (400 + x, 300 + y).
const Vector2 kCentre{400, 300};

struct Buttons : ::testing::Test, testui::UiScene {
    std::vector<std::string> heard;
    int frame = 0;  // frames since the press

    // The scene's constructor has already stepped one frame at its own default; the frames a test
    // runs all take 0.03 s.
    Buttons() { dt = 0.03; }
    void SetUp() override {
        // The time of the last click is static, so without this a click from an earlier test could
        // make the first one here fall within the interval.
        QuilButton::lastClickTime = -1;
        AudioPlayManager::a2DPlayer = std::make_shared<Audio2DPlayer>(GameObject::Create("audio")->AddComponent<Panel>());
    }
    void TearDown() override { AudioPlayManager::a2DPlayer.reset(); }

    QuilButton* Make(const std::string& name, Vector2 size = {200, 100}, Vector2 pos = {}) {
        RectTransform* rt = Rect(name, size, pos);
        rt->gameObject()->AddComponent<QuilImage>();
        auto* b = rt->gameObject()->AddComponent<QuilButton>();
        // The frame number is read when the event fires, not when the listener is added, so
        // "b.long@16" means the 16th frame after the press. The name is copied into the listener,
        // while `what` points to a literal that outlives it.
        auto note = [this, name](const char* what) { return [this, name, what] { heard.push_back(name + "." + what + "@" + std::to_string(frame)); }; };
        b->onClick()->AddListener(note("click"));
        b->onLongClick->AddListener(note("long"));
        b->onLongLoopClick->AddListener(note("loop"));
        b->onLongQuitClick->AddListener(note("quit"));
        return b;
    }
    // Presses for `frames` frames, then releases (the release frame is `frames`).
    void PressFor(Vector2 at, int frames) {
        frame = 0;
        Press(at);
        // For 20 frames this is the press at 0, holds at 1 to 19 and the release at 20. For 1
        // frame the body never runs, but `frame` is already 1 when the release comes, hence the
        // many "@1" below.
        for (frame = 1; frame < frames; ++frame) Hold(at);
        Release(at);
    }
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (const auto& au : AudioPlayManager::a2DPlayer->sfxList) names.push_back(au->assetName);
        return names;
    }
};

}  // namespace

TEST_F(Buttons, PressLengthsGiveClickOrLongPressWithRepeats) {
    struct Case {
        const char* name;
        int frames;  // at 0.03 s
        std::vector<std::string> heard;
    };
    // The long press comes at frame 16, 0.48 s in, together with the first repeat. Later repeats
    // are 6, 7 and 7 frames apart because 0.2 s is 6.67 frames of 0.03 s. A press that became long
    // ends in a quit instead of a click.
    const Case cases[] = {
        {"0.39 s: a click", 13, {"b.click@13"}},
        {"0.6 s: long, one repeat, quit, no click", 20, {"b.long@16", "b.loop@16", "b.quit@20"}},
        {"1.2 s: repeats every 0.2 s", 40, {"b.long@16", "b.loop@16", "b.loop@22", "b.loop@29", "b.loop@36", "b.quit@40"}},
    };
    QuilButton* b = Make("b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        // One button serves all the cases, so the click of one must not hold back the next.
        QuilButton::lastClickTime = -1;
        PressFor(kCentre, c.frames);
        EXPECT_EQ(heard, c.heard);
        EXPECT_FALSE(b->bDown());
        EXPECT_FALSE(b->isLong());
    }
}

TEST_F(Buttons, TheClickIntervalIsSharedByAllButtons) {
    Make("a", {100, 100}, {-200, 0});
    QuilButton* b = Make("b", {100, 100}, {200, 0});
    // The centres of the two buttons: 400 - 200 and 400 + 200 across, 300 up.
    const Vector2 atA{200, 300}, atB{600, 300};
    PressFor(atA, 1);
    // Five idle frames, the press and the release put 7 frames, 0.21 s, between the two clicks.
    Idle(5);  // the second click comes 0.2 s after the first
    PressFor(atB, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"a.click@1"}));
    b->IgnoreClickInterval = true;
    Idle(5);
    PressFor(atB, 1);
    EXPECT_EQ(heard.back(), "b.click@1") << "a button that ignores the interval";
    // It still starts the interval: 0.2 s later a is refused, 0.3 s later accepted.
    heard.clear();
    Idle(5);
    PressFor(atA, 1);
    EXPECT_TRUE(heard.empty());
    // This click comes 10 frames, 0.3 s, after the refused one and 17 frames, 0.51 s, after b's.
    Idle(8);
    PressFor(atA, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"a.click@1"}));
    // Three sounds for the three accepted clicks; those refused by the interval are silent.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"UI/normal_click", "UI/normal_click", "UI/normal_click"}));
}

TEST_F(Buttons, ANonInteractableClickPlaysTheSoundAndStartsTheIntervalWithoutAnEvent) {
    QuilButton* b = Make("b");
    b->set_interactable(false);
    b->SetClickSoundPath("UI/other");
    b->SetClickSoundPath("");
    // The second call did not replace the path set by the first.
    EXPECT_EQ(b->Click_SoundPath, "UI/other");
    PressFor(kCentre, 1);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"UI/other"}));
    EXPECT_GT(QuilButton::lastClickTime, 0);
    b->set_interactable(true);
    // This release comes only 2 frames, 0.06 s, after the refused click.
    PressFor(kCentre, 1);
    EXPECT_TRUE(heard.empty()) << "within the interval of the refused click";
    b->EnableClickSound = false;
    // With the press and release this makes 12 frames, 0.36 s, since the click before, enough for
    // the next to be accepted.
    Idle(10);
    PressFor(kCentre, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"b.click@1"}));
    EXPECT_EQ(Sounds().size(), 1u) << "the refused click and the silenced one play nothing";
}

TEST_F(Buttons, GreyGoesThroughTheTargetGraphicAndTheSubtree) {
    QuilButton* b = Make("b");
    auto* icon = Rect("icon", {20, 20}, {}, b->transform())->gameObject()->AddComponent<QuilImage>();
    EXPECT_FALSE(b->IsGray());
    b->SetGray(true);
    EXPECT_TRUE(b->IsGray());
    EXPECT_TRUE(icon->IsGray());
    b->SetGray(false);
    EXPECT_FALSE(b->IsGray());
    EXPECT_FALSE(icon->IsGray());
    // Without a grey-capable target graphic there is nothing to read.
    b->set_targetGraphic(nullptr);
    b->SetGray(true);
    // SetGray still reaches the icon, but IsGray reads the target graphic alone, so the two
    // disagree once that is null.
    EXPECT_FALSE(b->IsGray());
    EXPECT_TRUE(icon->IsGray());
}

namespace {

// A button under a full-screen mask whose hole is the button's rectangle.
struct Masked : Buttons {
    QuilButton* button = nullptr;
    QuilButton* other = nullptr;
    ButtonMask* mask = nullptr;
    int actions = 0;

    void SetUp() override {
        Buttons::SetUp();
        // Its centre is at screen point (450, 280), and from the canvas centre it spans x 0 to 100
        // and y -45 to 5, the numbers of the hole below.
        button = Make("b", {100, 50}, {50, -20});
        button->IgnoreClickInterval = true;
        other = Make("o", {100, 50}, {-250, 0});
        other->IgnoreClickInterval = true;
        // Made last, so it lies above both buttons and takes the hits first wherever it has no
        // hole.
        mask = Rect("mask", {800, 600})->gameObject()->AddComponent<ButtonMask>();
    }
    void Target() { mask->SetTarget(static_cast<RectTransform*>(button->transform()), button, Delegate<void()>([this] { ++actions; })); }
};

}  // namespace

TEST_F(Masked, TheHoleMeshIsEightVerticesAndEightTriangles) {
    Idle();
    EXPECT_EQ(mask->mesh().vertices.size(), 4u) << "no target: the plain quad";
    EXPECT_EQ(mask->mesh().indices.size(), 6u);
    mask->set_color({0, 0, 0, 0.5f});
    Target();
    Idle();
    const Mesh& m = mask->mesh();
    // The outer corners run clockwise from the top left, then the hole's corners in the same
    // order, so vertex i + 4 is the inner partner of vertex i.
    const std::vector<Vector3> expected = {{-400, 300, 0}, {400, 300, 0}, {400, -300, 0}, {-400, -300, 0},
                                           {0, 5, 0},      {100, 5, 0},   {100, -45, 0},  {0, -45, 0}};
    ASSERT_EQ(m.vertices.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.vertices[i].position, expected[i]) << i;
        EXPECT_EQ(m.vertices[i].color, Color32::From({0, 0, 0, 0.5f}));
    }
    // Two triangles for each side of the frame, in the order top, right, bottom, left. The top is
    // 4-0-1 and 4-1-5. None joins three inner corners, which is what leaves the hole open.
    EXPECT_EQ(m.indices, (std::vector<int>{4, 0, 1, 4, 1, 5, 5, 1, 2, 5, 2, 6, 6, 2, 3, 6, 3, 7, 7, 3, 0, 7, 0, 4}));
    // The hole stays where SetTarget put it.
    static_cast<RectTransform*>(button->transform())->set_anchoredPosition({-100, 0});
    Idle();
    // A hole that followed the button would now have its top left corner at (-150, 25).
    EXPECT_EQ(mask->mesh().vertices[4].position, (Vector3{0, 5, 0}));
}

TEST_F(Masked, ClicksInTheHoleReachTheButtonAndTheActionOthersAreSwallowed) {
    PressFor({450, 280}, 1);
    EXPECT_TRUE(heard.empty()) << "no target: every click is swallowed";
    Target();
    PressFor({450, 280}, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"b.click@1"}));
    EXPECT_EQ(actions, 1);
    PressFor({150, 300}, 1);  // over the other button, outside the hole
    PressFor({700, 500}, 1);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(actions, 1);

    // The press shows on the button's graphic.
    Press({450, 280});
    EXPECT_EQ(button->targetGraphic()->color(), button->colors().pressedColor);
    // This completes a click in the hole, so it runs the action a second time.
    Release({450, 280});
    EXPECT_EQ(button->targetGraphic()->color(), button->colors().normalColor);

    // After the mask is shown again the action is gone; the button still hears the hole.
    mask->set_enabled(false);
    mask->set_enabled(true);
    heard.clear();
    PressFor({450, 280}, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"b.click@1"}));
    // One from the first tap in the hole and one from the press and release that checked the
    // colours; the tap after the re-enable adds none.
    EXPECT_EQ(actions, 2) << "only the tap before the re-enable";

    // A target destroyed under the mask: clicks are swallowed, nothing breaks.
    Object::DestroyImmediate(button->gameObject());
    // `button` dangles from here on and must not be used. No expectation follows; the test is that
    // these frames run through.
    PressFor({450, 280}, 1);
    Idle();
}

TEST_F(Buttons, AnIrregularButtonTakesHitsOnlyOnVisiblePixels) {
    auto texture = std::make_shared<Texture2D>("half", 64, 64);
    // Four bytes a pixel with alpha last, at offset 3. The loop clears it for x below 32, so the
    // left half is transparent and the right half opaque.
    std::vector<std::uint8_t> px(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) px[(y * 64 + x) * 4 + 3] = 0;
    texture->SetPixels32(std::move(px));
    auto sprite = std::make_shared<Sprite>();
    sprite->set_texture(texture);
    sprite->set_rect({0, 0, 64, 64});
    sprite->set_textureRect({0, 0, 64, 64});

    QuilButton* b = Make("b", {200, 200});
    b->IgnoreClickInterval = true;
    // The image gets a raw pointer, so the local shared_ptr has to live until the last press.
    static_cast<QuilImage*>(b->targetGraphic())->set_sprite(sprite.get());
    b->gameObject()->AddComponent<IrregularBtn>();
    EXPECT_FLOAT_EQ(static_cast<QuilImage*>(b->targetGraphic())->alphaHitTestMinimumThreshold, 0.1f);
    Idle();
    // The button spans x 300 to 500 on screen. 350 is a quarter of the way across, texel 16, which
    // is transparent; 450 is texel 48, which is opaque.
    PressFor({350, 300}, 1);
    EXPECT_TRUE(heard.empty()) << "a transparent pixel";
    PressFor({450, 300}, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"b.click@1"}));

    // Without a QuilButton or with another target graphic nothing changes.
    RectTransform* plain = Rect("plain", {10, 10});
    auto* image = plain->gameObject()->AddComponent<QuilImage>();
    plain->gameObject()->AddComponent<IrregularBtn>();
    EXPECT_EQ(image->alphaHitTestMinimumThreshold, 0);
}

TEST_F(Buttons, AListenerMayDestroyTheButtonInsideItsOwnEvents) {
    QuilButton* b = Make("b");
    // Added after the listener from Make, which has therefore noted "b.long@16" before the button
    // goes.
    b->onLongClick->AddListener([b] { Object::DestroyImmediate(b->gameObject()); });
    QuilButton* c = Make("c", {100, 100}, {-300, 0});
    c->IgnoreClickInterval = true;
    c->onClick()->AddListener([c] { Object::DestroyImmediate(c->gameObject()); });
    PressFor(kCentre, 20);
    PressFor({100, 300}, 1);
    // The press on b goes on to frame 20, yet neither "b.loop@16" nor "b.quit@20" is heard:
    // nothing more may fire once the object is gone.
    EXPECT_EQ(heard, (std::vector<std::string>{"b.long@16", "c.click@1"}));
}
