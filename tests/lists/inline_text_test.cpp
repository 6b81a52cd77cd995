/*
 * Tests inline label markup from parsing through to drawn images, link boxes and taps. Parsing is
 * checked directly on strings, while the scene tests build a canvas, three atlases and an emoji
 * service, then step a player so that mesh rebuilds, image placement and animation run in frame
 * order. The label, the service and the checks are tied together by vertex indices: a drawn
 * character takes four vertices, and emoji and links are located by their index in that sequence.
 * A label's text has to be set before frames are stepped, and its mesh, boxes and images are read
 * only afterwards. Scene tests skip when no default font exists.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/color_utility.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "lists/inline_text.h"
#include "services/game_log.h"

using namespace engine;

namespace {

// Expected link record. Both bounds are vertex indices and the end is inclusive, so three letters
// from the start of the text span 0 to 11. An absent value differs from an empty one.
struct Link {
    int start, end;
    std::string html;
    LineType line;
    std::optional<std::string> value;
};
// Expected emoji record: the index of its quad's first vertex, the number before the hash and the
// text after it.
struct Emoji {
    int vertex, id;
    std::string tag;
};

// One label converts every case in turn, so the record lists must be rebuilt by each conversion;
// leftovers from the previous case would break the size checks.
TEST(InlineMarkup, ConvertsToEngineRichTextWithRecordIndices) {
    struct Case {
        std::string markup, output;
        std::vector<Emoji> emoji;
        std::vector<Link> links;
    };
    // Indices count four vertices per drawn character: in "Hi <0#smile>" the two letters use 0 to
    // 7, so the emoji starts at 8. A link also closes at the next link's start or at the end of
    // the text, and a stray end mark just vanishes. Numbers outside the int range leave the markup
    // as plain text. Only a missing colour falls back to 002AFF; "Under" with a capital gives no
    // line, and "value=k=v" splits at its first equals sign.
    const std::vector<Case> cases = {
        {"Hi <0#smile> there", "Hi <quad size=24 width=1 /> there", {{8, 0, "smile"}}, {}},
        {"<-1#color=FF0000&line=under&value=shop>Buy<-1#end> now", "<color=#FF0000>Buy</color> now", {},
         {{0, 11, "FF0000", LineType::under, "shop"}}},
        {"<-3#line=mid>x", "<color=#002AFF>x</color>", {}, {{0, 3, "002AFF", LineType::mid, std::nullopt}}},
        {"<-1#value=a>one<-1#value=b>two", "<color=#002AFF>one</color><color=#002AFF>two</color>", {},
         {{0, 11, "002AFF", LineType::none, "a"}, {12, 23, "002AFF", LineType::none, "b"}}},
        {"abc<-1#end>def", "abcdef", {}, {}},
        {"<#x> <-#x>", "<#x> <-#x>", {}, {}},
        {"<4294967296#a><-2147483649#b>", "<4294967296#a><-2147483649#b>", {}, {}},
        {"<-0#zero>", "<quad size=24 width=1 />", {{0, 0, "zero"}}, {}},
        {"<7#a\nb>", "<quad size=24 width=1 />", {{0, 7, "a\nb"}}, {}},  // the payload may span lines
        {"x<0#unterminated", "x<0#unterminated", {}, {}},
        {"<0#>>", "<quad size=24 width=1 />", {{0, 0, ">"}}, {}},
        // Tags and spaces draw nothing; a wide character is one quad.
        {"<b>中 文</b><0#e>", "<b>中 文</b><quad size=24 width=1 />", {{8, 0, "e"}}, {}},
        // An empty link closes before its first character.
        {"a<-1#value=v><-1#end>b", "a<color=#002AFF></color>b", {}, {{4, 3, "002AFF", LineType::none, "v"}}},
        {"<-1#color=F00&line=Under&value=k=v>z", "<color=#F00>z</color>", {}, {{0, 3, "F00", LineType::none, "k=v"}}},
        {"", "", {}, {}},
    };
    Player player;
    auto* label = GameObject::Create<RectTransform>("label")->AddComponent<InlineText>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(label->GetOutputText(c.markup), c.output);
        // The size is asserted, not just expected, because the loop below indexes the list by the
        // expected count.
        ASSERT_EQ(label->spriteInfoList.size(), c.emoji.size());
        for (size_t i = 0; i < c.emoji.size(); ++i) {
            EXPECT_EQ(label->spriteInfoList[i]->VertexIndex, c.emoji[i].vertex);
            EXPECT_EQ(label->spriteInfoList[i]->Id, c.emoji[i].id);
            EXPECT_EQ(label->spriteInfoList[i]->Tag, c.emoji[i].tag);
        }
        ASSERT_EQ(label->_listHrefInfos.size(), c.links.size());
        for (size_t i = 0; i < c.links.size(); ++i) {
            const HrefInfo& h = *label->_listHrefInfos[i];
            EXPECT_EQ(h.StartIndex, c.links[i].start);
            EXPECT_EQ(h.EndIndex, c.links[i].end);
            EXPECT_EQ(h.htmlString, c.links[i].html);
            EXPECT_EQ(h.lineType, c.links[i].line);
            EXPECT_EQ(h.HrefValue, c.links[i].value);
        }
    }
}

// Feeds arguments straight to a link record, without a label, and reads the outcome from both the
// record and the captured log.
TEST(InlineMarkup, LinkArgumentsWarnOnRepeatsAndBadColours) {
    LogCapture log;
    HrefInfo h;
    // The first value wins over the repeat, the piece without an equals sign does no harm, and
    // GG0000 is rejected because G is no hex digit.
    h.Parse("value=first&junk&value=second&color=GG0000");
    EXPECT_EQ(h.HrefValue, "first");
    EXPECT_TRUE(log.Contains(LogType::Warning, "重复的keyvalue"));
    EXPECT_TRUE(log.Contains(LogType::Error, "颜色参数错误"));
    EXPECT_EQ(h.htmlString, "002AFF");
    EXPECT_EQ(h.color, (Color{0, 0, 1, 1}));
    // The record is cleared before it is parsed again. The eight-digit form carries alpha last: 80
    // in hex is 128, hence 128/255.
    h.Reset();
    h.Parse("color=FF000080");
    EXPECT_EQ(h.color, (Color{1, 0, 0, 128 / 255.0f}));

    struct Hex {
        const char* text;
        bool ok;
        Color c;
    };
    // Short forms double each digit, so the 8 in "#F008" becomes 88 in hex, which is 136. Hex
    // needs the hash and three, four, six or eight digits, while a name such as "red" goes without
    // it.
    for (const Hex& x : std::vector<Hex>{{"#F00", true, {1, 0, 0, 1}}, {"#F008", true, {1, 0, 0, 136 / 255.0f}},
                                         {"#00FF00", true, {0, 1, 0, 1}}, {"#0000FF33", true, {0, 0, 1, 51 / 255.0f}},
                                         {"#12345", false, {}}, {"#", false, {}}, {"F00", false, {}}, {"#GGG", false, {}},
                                         {"red", true, {1, 0, 0, 1}}}) {
        // Starts from a value no parse yields, so the check after a failure proves that the output
        // was left untouched.
        Color c{9, 9, 9, 9};
        EXPECT_EQ(ColorUtility::TryParseHtmlString(x.text, c), x.ok) << x.text;
        EXPECT_EQ(c, (x.ok ? x.c : Color{9, 9, 9, 9})) << x.text;
    }
}

// A label on an overlay canvas, an emoji service with a static atlas (0: "smile"), an animated one
// (1: "fire1".."fire8") and a short animated one (2: "fire1".."fire4").
struct InlineTextScene : ::testing::Test {
    // Builds the surroundings in dependency order: screen size and log, canvas, atlases, then the
    // service that uses them.
    void SetUp() override {
        Application::settings().screenWidth = 800;
        Application::settings().screenHeight = 600;
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
        canvas = GameObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
        // Builds an atlas with one named sprite per entry and wraps it in a map entry. The atlas
        // is also stored in the fixture, which keeps it alive for the whole test.
        auto atlasOf = [this](const std::string& name, std::vector<std::string> sprites) {
            auto a = std::make_shared<SpriteAtlas>();
            a->set_name(name);
            for (auto& s : sprites) {
                auto sp = std::make_shared<Sprite>();
                sp->set_name(s);
                a->AddSprite(sp);
            }
            keep.push_back(a);
            auto m = std::make_shared<AtlasMap>();
            m->atlas = a;
            return m;
        };
        assets = std::make_shared<InlineSpriteAtlasAssets>();
        assets->map = {atlasOf("static", {"smile"}), atlasOf("fire", {"fire1", "fire2", "fire3", "fire4", "fire5", "fire6", "fire7", "fire8"}),
                       atlasOf("short", {"fire1", "fire2", "fire3", "fire4"})};
        // The id equals the position in the list, so the number in markup such as <1#fire> picks
        // the atlas at index 1.
        for (int i = 0; i < 3; ++i) assets->map[i]->id = i;
        assets->map[1]->isStatic = assets->map[2]->isStatic = false;
        GameObject* service = GameObject::Create("service");
        GameObject* pool = GameObject::Create("pool");
        pool->transform()->SetParent(service->transform(), false);
        GameObject::Create<RectTransform>("emoji")->transform()->SetParent(pool->transform(), false);
        // The service stays inactive until its component has been added and given its assets; only
        // then is it switched on.
        service->SetActive(false);
        manager = service->AddComponent<InlineManager>();
        manager->assets = assets;
        service->SetActive(true);
    }
    void TearDown() override {
        // The service pointer is static and would otherwise outlive this test and point at its
        // manager.
        InlineManager::Instance = nullptr;
        GameLog::Reset();
        Application::Reset();
    }
    // Adds a label under the canvas. Font size 20 matters to callers: the line offset of 2 units
    // checked further down is a tenth of it.
    InlineText* Label(const std::string& markup, Vector2 size = {400, 100}) {
        auto* rt = static_cast<RectTransform*>(GameObject::Create<RectTransform>("label")->transform());
        rt->SetParent(canvas->transform(), false);
        rt->set_sizeDelta(size);
        auto* t = rt->gameObject()->AddComponent<InlineText>();
        t->set_fontSize(20);
        t->set_text(markup);
        return t;
    }
    void Frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) player.Step(dt);
    }
    // Searches the label's whole subtree, so an image added by hand is listed beside those the
    // service placed.
    std::vector<QuilImage*> Images(InlineText* t) { return t->gameObject()->GetComponentsInChildren<QuilImage>(false); }
    static Vector2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    // Taps a point given in the label's own space and returns the value reported, or nothing if no
    // link was hit. Earlier listeners are removed first, so only this call's listener hears the
    // click.
    std::optional<std::string> TapValue(InlineText* t, Vector2 local) {
        std::optional<std::string> heard;
        t->OnHrefClick->RemoveAllListeners();
        t->OnHrefClick->AddListener([&heard](std::string v) { heard = v; });
        PointerEventData e;
        Vector3 world = t->transform()->TransformPoint({local.x, local.y, 0});
        e.position = {world.x, world.y};
        t->OnPointerClick(e);
        return heard;
    }

    Player player;
    Canvas* canvas = nullptr;
    InlineManager* manager = nullptr;
    std::shared_ptr<InlineSpriteAtlasAssets> assets;
    std::vector<std::shared_ptr<SpriteAtlas>> keep;
};

TEST_F(InlineTextScene, EmojiQuadsAreBlankedAndImagesPlacedOnceAStepLater) {
    if (!Font::Default()) GTEST_SKIP() << "no system font";
    InlineText* t = Label("Hi <0#smile> there");
    EXPECT_EQ(t->text(), "Hi <quad size=24 width=1 /> there");
    Frames(1);
    const auto& verts = t->mesh().vertices;
    // Two letters and the emoji quad need twelve vertices; the space adds none.
    ASSERT_GE(verts.size(), 12u);
    const EmojiInfo& e = *t->spriteInfoList[0];
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(verts[8 + k].uv0, (Vector4{0, 0, 0, 0}));
        // The stored corners are the quad's own, lowered by 2 units, and the first one later
        // becomes the image's anchored position.
        EXPECT_EQ(e.LocalPos[k], (verts[8 + k].position + Vector3{0, -2, 0}));
    }
    EXPECT_TRUE(Images(t).empty());  // placed on the step after the rebuild
    Frames(1);
    auto images = Images(t);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->gameObject()->name(), "smile");
    ASSERT_TRUE(images[0]->sprite());
    EXPECT_EQ(images[0]->sprite()->name(), "smile(Clone)");
    auto* rt = static_cast<RectTransform*>(images[0]->transform());
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{e.LocalPos[0].x, e.LocalPos[0].y}));
    EXPECT_EQ(rt->sizeDelta(), (Vector2{24, 24}));

    // The same markup again places nothing anew; a different one recycles first.
    t->set_text("Hi <0#smile> there");
    Frames(2);
    // The pointers are compared, so recycling and replacing the image with an equal one would also
    // fail here.
    EXPECT_EQ(Images(t), images);
    t->set_text("<0#smile><0#smile>");
    Frames(2);
    auto again = Images(t);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], images[0]);  // the pooled image came back first

    // An image the label owns itself is not the service's to take.
    auto* own = GameObject::Create<RectTransform>("own")->AddComponent<QuilImage>();
    own->transform()->SetParent(t->transform(), false);
    manager->RecycleAllEmoji(t->transform());
    EXPECT_EQ(Images(t), std::vector<QuilImage*>{own});
    // Both images the label had in use are back in the pool, and the hand-made one is not counted.
    EXPECT_EQ(manager->poolImage.size(), 2u);

    // A destroyed label hands its images back; they survive in the pool.
    t->set_text("<0#smile>");
    Frames(2);
    // The hand-made image is still a child, so whichever entry is not that one is the service's.
    // The reference tests false once its object is destroyed, which makes the survival check below
    // possible.
    Ref<QuilImage> placed(Images(t).at(0) == own ? Images(t).at(1) : Images(t).at(0));
    Object::DestroyImmediate(t->gameObject());
    ASSERT_TRUE(placed);
    EXPECT_FALSE(placed->gameObject()->activeSelf());
    EXPECT_EQ(manager->poolImage.size(), 2u);
}

TEST_F(InlineTextScene, AnimatedEmojiCycleEightFramesAndEndWithTheirLabel) {
    if (!Font::Default()) GTEST_SKIP() << "no system font";
    LogCapture log;
    InlineText* t = Label("<1#fire><2#fire>");
    // Two very short steps rebuild and place the images while the animation is still on its first
    // frame.
    Frames(2, 0.01);
    auto images = Images(t);
    ASSERT_EQ(images.size(), 2u);
    Ref<QuilImage> full(images[0]), part(images[1]);
    std::vector<std::string> seen{full->sprite()->name()};
    // Nine steps after fire1 reach fire8 on the seventh, wrap to fire1 on the eighth and end on
    // fire2.
    for (int step = 0; step < 9; ++step) {
        Frames(4, 0.125);  // 0.5 s at speed 2
        seen.push_back(full->sprite() ? full->sprite()->name() : "");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"fire1(Clone)", "fire2(Clone)", "fire3(Clone)", "fire4(Clone)", "fire5(Clone)",
                                              "fire6(Clone)", "fire7(Clone)", "fire8(Clone)", "fire1(Clone)", "fire2(Clone)"}));
    // The short atlas holds four sprites but is still cycled through eight frames. The nine steps
    // pass frames 5 to 8 once, giving one message for each.
    for (int frame = 5; frame <= 8; ++frame) EXPECT_EQ(log.Count("图集[short]中没有精灵：fire" + std::to_string(frame)), 1u);
    EXPECT_EQ(manager->routineDic.size(), 2u);

    // The label goes without recycling (no service at that moment): the routines end on their own.
    InlineManager::Instance = nullptr;
    Object::DestroyImmediate(t->gameObject());
    EXPECT_FALSE(full);
    // Six steps of 0.1 s outlast one 0.5 s animation interval, so each routine gets to run again
    // and finds its image gone.
    Frames(6);
    EXPECT_TRUE(manager->routineDic.empty());

    Label("<9#nothing><1#none>");
    // The service is put back before any frame runs, because placement happens during the frames
    // and must find it there.
    InlineManager::Instance = manager;
    Frames(2, 0.01);
    EXPECT_TRUE(log.Contains(LogType::Warning, "已配置的表情图集中没有该ID-9"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "没有对应的图集ID:9"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "动图文本标识对应的动图不存在-ID:1  TAG:none"));
}

TEST_F(InlineTextScene, LinksGetABoxPerLineAndTapsReportTheFirstLinkHit) {
    if (!Font::Default()) GTEST_SKIP() << "no system font";
    // Narrow enough that the link wraps once.
    InlineText* t = Label("<-1#value=wrap&line=under>aaaa bbbb<-1#end>", {80, 200});
    Frames(1);
    ASSERT_EQ(t->_listHrefInfos.size(), 1u);
    // A copy, so the boxes stay usable whatever later happens to the link's own list.
    const auto boxes = t->_listHrefInfos[0]->Boxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_GT(boxes[0].y, boxes[1].y);  // the second line is below
    EXPECT_EQ(TapValue(t, Centre(boxes[0])), "wrap");
    EXPECT_EQ(TapValue(t, Centre(boxes[1])), "wrap");
    EXPECT_EQ(TapValue(t, {boxes[0].x - 30, boxes[0].y - 100}), std::nullopt);

    // Overlapping boxes: the link first in the text wins.
    t->_listHrefInfos.push_back(std::make_shared<HrefInfo>());
    // The extra link is added by hand and no frame is stepped, so the tap is tested against
    // exactly these two records.
    t->_listHrefInfos[1]->Boxes = {boxes[0]};
    t->_listHrefInfos[1]->HrefValue = "second";
    EXPECT_EQ(TapValue(t, Centre(boxes[0])), "wrap");
    t->_listHrefInfos.pop_back();

    // An empty link has no box, so the character after it does not report it.
    InlineText* empty = Label("<-1#value=ghost><-1#end>x");
    Frames(1);
    EXPECT_TRUE(empty->_listHrefInfos[0]->Boxes.empty());
}

TEST_F(InlineTextScene, LinkLinesAreOneQuadUpToFiveDashesAndThreeAbove) {
    if (!Font::Default()) GTEST_SKIP() << "no system font";
    InlineText* shortLink = Label("<-1#line=under&color=FF0000>i<-1#end>");
    InlineText* longLink = Label("<-1#line=mid>wwwwwwwwwwwwwwww<-1#end>");
    InlineText* plain = Label("<-1#value=x>i<-1#end>");
    Frames(1);
    // One glyph quad plus one line quad. The long link has 16 glyph quads and three line quads, 76
    // vertices in total, and the plain link gets no line.
    EXPECT_EQ(shortLink->mesh().vertices.size(), 4u + 4u);
    EXPECT_EQ(longLink->mesh().vertices.size(), 16u * 4 + 12u);
    EXPECT_EQ(plain->mesh().vertices.size(), 4u);
    // Line quads follow the glyphs, so the first line vertex is 4 here and 64 in the long link.
    const UIVertex& line = shortLink->mesh().vertices[4];
    EXPECT_EQ(line.color, (Color32{255, 0, 0, 255}));
    // The under line's top sits 0.1 x font size above the box's bottom.
    const Rect box = shortLink->_listHrefInfos[0]->Boxes.at(0);
    EXPECT_FLOAT_EQ(line.position.y, box.y + 2);
    const Rect midBox = longLink->_listHrefInfos[0]->Boxes.at(0);
    // A middle line uses the same 2-unit offset, raised by half the height of the box.
    EXPECT_FLOAT_EQ(longLink->mesh().vertices[64].position.y, midBox.y + 2 + midBox.height / 2);
}

}  // namespace

namespace {

// A label filled once before its first start (its canvas rebuilt at once) places its emoji over the
// blank quad, between the glyphs around it, not at the label's origin.
TEST_F(InlineTextScene, EmojiImageSitsOnItsQuadWhenTheLabelFillsBeforeItStarts) {
    if (!Font::Default()) GTEST_SKIP() << "no system font";
    for (const std::string markup : {"<-1#color=FF0000&line=under&value=shop>Buy<-1#end> a <0#smile> now", "Buy a <0#smile> now"}) {
        SCOPED_TRACE(markup);
        InlineText* t = Label(markup, {600, 60});
        // Doubles the font size set by the helper. The emoji quad stays 24 wide and its offset
        // stays 2, so neither follows the font.
        t->set_fontSize(40);
        // Forces the mesh to be built before the first frame is stepped, which is the order this
        // test is about.
        Canvas::ForceUpdateCanvases();
        Frames(3);
        const auto& verts = t->mesh().vertices;
        ASSERT_GE(verts.size(), 32u);
        ASSERT_EQ(t->spriteInfoList.size(), 1u);
        // Four glyphs, B, u, y and a, come before the emoji in both markups, giving 4 x 4 = 16.
        // The link's underline does not shift this, as its vertices come after all the glyphs.
        ASSERT_EQ(t->spriteInfoList[0]->VertexIndex, 16);
        auto images = Images(t);
        ASSERT_EQ(images.size(), 1u);
        const Vector2 at = static_cast<RectTransform*>(images[0]->transform())->anchoredPosition();
        // The image's top-left corner is the blank quad's, lowered by the emoji offset.
        EXPECT_FLOAT_EQ(at.x, verts[16].position.x);
        EXPECT_FLOAT_EQ(at.y, verts[16].position.y - 2);
        EXPECT_GE(at.x, verts[13].position.x);  // right of 'a'
        EXPECT_LE(at.x + 24, verts[20].position.x + 0.5f);  // left of 'n'
        EXPECT_GT(at.y, verts[23].position.y);  // its top above the line's baseline
        Object::DestroyImmediate(t->gameObject());
    }
}

}  // namespace
