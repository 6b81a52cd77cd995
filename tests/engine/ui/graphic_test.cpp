/*
 * Tests how UI graphics build their meshes, answer raycasts, fade their tint and take part in
 * layout. Most tests put Quads below the fixture's canvas, change something and step the player
 * once, because changes only mark a graphic dirty and the rebuild happens in the frame. Counters
 * in the helper types show how often work was done, and g_trace shows in what order. Raycasts go
 * straight to the canvas's GraphicRaycaster through HitsAt, which needs no event system. Several
 * tests destroy or move objects from callbacks in the middle of a rebuild or raycast.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/layout/layout_element.h"
#include "engine/ui/layout/layout_rebuilder.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::NewRect;

namespace {

// Counts its rebuilds, then runs the test's hook, then lets the base class write the default quad.
// The hook runs inside the canvas's rebuild pass, which lets a test destroy other objects at that
// moment.
struct Quad : MaskableGraphic {
    int populated = 0;
    std::function<void()> onPopulate;
    void OnPopulateMesh(VertexHelper& vh) override {
        ++populated;
        if (onPopulate) onPopulate();
        Graphic::OnPopulateMesh(vh);
    }
};

std::vector<std::string> g_trace;

// Appends one marker vertex whose x is `mark`.
struct Marker : BaseMeshEffect {
    float mark = 0;
    void ModifyMesh(VertexHelper& vh) override {
        g_trace.push_back("mark " + std::to_string(static_cast<int>(mark)));
        vh.AddVert({mark, 0, 0}, Color32{}, Vector2{});
    }
};

// Turns down all points for the graphics at and below its object.
struct Reject : Component, ICanvasRaycastFilter {
    bool IsRaycastLocationValid(Vector2, Camera*) override { return false; }
};

struct GraphicTest : uitest::UITest {
    Canvas* canvas = nullptr;
    void SetUp() override {
        UITest::SetUp();
        canvas = NewRect("Canvas")->gameObject()->AddComponent<Canvas>();
        canvas->gameObject()->AddComponent<GraphicRaycaster>();
        g_trace.clear();
    }
    // Without a parent the quad goes directly below the canvas. Tests rely on it being centred on
    // its parent, so a 100 x 100 quad on the 800 x 600 screen covers x 350 to 450 and y 250 to
    // 350.
    Quad* MakeQuad(const std::string& name, Transform* parent = nullptr, Vector2 size = {100, 100}) {
        RectTransform* rt = NewRect(name, parent ? parent : canvas->transform());
        rt->set_sizeDelta(size);
        return rt->gameObject()->AddComponent<Quad>();
    }
    // Returns names from front to back in the raycaster's own order, with no sorting on top.
    std::vector<std::string> HitsAt(Vector2 p) {
        PointerEventData data;
        data.position = p;
        std::vector<RaycastResult> results;
        canvas->gameObject()->GetComponent<GraphicRaycaster>()->Raycast(data, results);
        std::vector<std::string> names;
        for (auto& r : results) names.push_back(r.gameObject->name());
        return names;
    }
};

TEST_F(GraphicTest, DefaultMeshIsOneQuadOverTheRect) {
    Quad* q = MakeQuad("Q", nullptr, {40, 20});
    q->set_color({1, 0.5f, 0, 0.2f});
    // The mesh is built during the frame, so it can be checked only after a step.
    player.Step(0.016);
    const Mesh& m = q->mesh();
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.indices, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    // A 40 x 20 rect around its centre reaches from -20 to 20 and from -10 to 10. The corners run
    // from the lower left up and round to the lower right, in step with the uvs and the two index
    // triples.
    Vector3 corners[] = {{-20, -10, 0}, {-20, 10, 0}, {20, 10, 0}, {20, -10, 0}};
    Vector4 uvs[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.vertices[i].position, corners[i]) << i;
        EXPECT_EQ(m.vertices[i].uv0, uvs[i]) << i;
        // Channels are rounded to the nearest byte: 0.5 x 255 = 127.5 becomes 128, and 0.2 x 255
        // becomes 51.
        EXPECT_EQ(m.vertices[i].color, (Color32{255, 128, 0, 51})) << i;
        EXPECT_EQ(m.vertices[i].normal, (Vector3{0, 0, -1}));
        EXPECT_EQ(m.vertices[i].tangent, (Vector4{1, 0, 0, -1}));
    }
    EXPECT_EQ(q->material(), Graphic::defaultMaterial());
    ASSERT_NE(Graphic::defaultMaterial(), nullptr);
}

// Values below 0 and above 1 are clamped, and not-a-number becomes 0. The smallest step, 1/255,
// must come out as 1, not be cut down to 0.
TEST_F(GraphicTest, Color32ConversionRule) {
    struct Case {
        float in;
        std::uint8_t out;
    } cases[] = {{0, 0}, {1, 255}, {0.5f, 128}, {0.2f, 51}, {-1, 0}, {2, 255}, {std::nanf(""), 0}, {1.0f / 255, 1}};
    for (auto& c : cases) EXPECT_EQ(Color32::From({c.in, c.in, c.in, c.in}), (Color32{c.out, c.out, c.out, c.out})) << c.in;
}

TEST_F(GraphicTest, RebuildsOnlyDirtyGraphicsOncePerFrame) {
    Quad* a = MakeQuad("A");
    Quad* b = MakeQuad("B");
    player.Step(0.016);
    EXPECT_EQ(a->populated, 1);
    EXPECT_EQ(b->populated, 1);

    player.Step(0.016);  // nothing changed
    EXPECT_EQ(a->populated, 1);

    // Four changes in one frame lead to one rebuild, which uses the last colour and the new size:
    // a width of 10 puts the first corner at -5. B was not touched and keeps its mesh.
    a->set_color(Color::red());
    a->set_color(Color::black());
    static_cast<RectTransform*>(a->transform())->set_sizeDelta({10, 10});
    a->SetVerticesDirty();
    player.Step(0.016);
    EXPECT_EQ(a->populated, 2);
    EXPECT_EQ(b->populated, 1);
    EXPECT_EQ(a->mesh().vertices[0].color, (Color32{0, 0, 0, 255}));
    EXPECT_EQ(a->mesh().vertices[0].position, (Vector3{-5, -5, 0}));

    // Setting the same colour marks nothing.
    a->set_color(Color::black());
    player.Step(0.016);
    EXPECT_EQ(a->populated, 2);
}

TEST_F(GraphicTest, DestroyedAndDisabledGraphicsAreSkipped) {
    Quad* a = MakeQuad("A");
    Quad* b = MakeQuad("B");
    Quad* c = MakeQuad("C");
    player.Step(0.016);
    // A's rebuild destroys B, queued after it, at once.
    a->onPopulate = [&] { Object::DestroyImmediate(b->gameObject()); };
    // The order of these calls is the order in the rebuild queue. A has to come first so that B is
    // destroyed while it is still waiting.
    a->SetVerticesDirty();
    b->SetVerticesDirty();
    c->SetVerticesDirty();
    // C is already queued when it is disabled. Its mesh is emptied at once and the queued rebuild
    // is passed over, so its count stays at 1 until it is enabled again.
    c->set_enabled(false);
    EXPECT_TRUE(c->mesh().vertices.empty());  // a disabled graphic draws nothing
    player.Step(0.016);
    EXPECT_EQ(a->populated, 2);
    EXPECT_EQ(c->populated, 1);
    c->set_enabled(true);
    player.Step(0.016);
    EXPECT_EQ(c->populated, 2);
}

// Each marker adds one vertex after the four of the quad, so vertices 4 and 5 show the order of
// the effects, and the disabled third marker leaves no trace. The markers add no triangles.
TEST_F(GraphicTest, ModifiersRunInComponentOrderAfterThePopulate) {
    Quad* q = MakeQuad("Q");
    auto* first = q->gameObject()->AddComponent<Marker>();
    first->mark = 1;
    auto* second = q->gameObject()->AddComponent<Marker>();
    second->mark = 2;
    auto* off = q->gameObject()->AddComponent<Marker>();
    off->mark = 3;
    off->set_enabled(false);
    player.Step(0.016);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"mark 1", "mark 2"}));
    ASSERT_EQ(q->mesh().vertices.size(), 6u);
    EXPECT_EQ(q->mesh().vertices[4].position.x, 1);
    EXPECT_EQ(q->mesh().vertices[5].position.x, 2);
    // Enabling a modifier marks its graphic dirty.
    g_trace.clear();
    off->set_enabled(true);
    player.Step(0.016);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"mark 1", "mark 2", "mark 3"}));
}

TEST_F(GraphicTest, VertexHelperStreams) {
    VertexHelper vh;
    UIVertex quad[4];
    for (int i = 0; i < 4; ++i) quad[i].position = {static_cast<float>(i), 0, 0};
    vh.AddUIVertexQuad(quad);
    vh.AddUIVertexQuad(quad);
    // The second quad's indices are shifted by the four vertices already there.
    EXPECT_EQ(vh.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    // The stream has one vertex per index, two quads of six. Entry 3 comes from index 2 and entry
    // 5 from index 0, which gives their x values.
    ASSERT_EQ(stream.size(), 12u);
    EXPECT_EQ(stream[3].position.x, 2);
    EXPECT_EQ(stream[5].position.x, 0);

    VertexHelper out;
    stream.push_back(UIVertex{});  // a trailing partial triangle is dropped
    // 13 vertices go in and 12 stay.
    out.AddUIVertexTriangleStream(stream);
    EXPECT_EQ(out.currentVertCount(), 12);
    EXPECT_EQ(out.currentIndexCount(), 12);

    UIVertex v;
    // Vertex 6 is the third one of the second quad, so its x is 2. There are eight vertices, so 8
    // and -1 are out of range; both calls return false.
    EXPECT_TRUE(vh.PopulateUIVertex(v, 6));
    EXPECT_EQ(v.position.x, 2);
    v.position.y = 9;
    EXPECT_TRUE(vh.SetUIVertex(v, 6));
    EXPECT_FALSE(vh.PopulateUIVertex(v, 8));
    EXPECT_FALSE(vh.SetUIVertex(v, -1));

    Mesh mesh;
    ASSERT_TRUE(vh.FillMesh(mesh));
    EXPECT_EQ(mesh.vertices[6].position.y, 9);
    LogCapture log;
    // A bad index is accepted here and refused when the mesh is filled. The refusal also empties
    // the target mesh, so a caller cannot go on drawing its former contents.
    vh.AddTriangle(0, 1, 99);
    EXPECT_FALSE(vh.FillMesh(mesh));
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(log.Contains(LogType::Error, "names vertex 99"));
}

TEST_F(GraphicTest, RaycastOrderAndFilters) {
    // Screen 800 x 600, canvas scale 1: the canvas centre is (400, 300).
    Quad* back = MakeQuad("Back", nullptr, {400, 400});
    RectTransform* panel = NewRect("Panel", canvas->transform());
    Quad* middle = MakeQuad("Middle", panel);
    Quad* front = MakeQuad("Front", nullptr, {50, 50});
    Quad* hidden = MakeQuad("Hidden");
    // Last among its siblings, it would be hit first if it were a raycast target.
    hidden->raycastTarget = false;
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Front", "Middle", "Back"}));
    // Depth counts graphics in drawing order. The panel has no graphic and takes no number, so
    // Back is 0, Middle 1 and Front 2.
    EXPECT_EQ(front->depth(), 2);
    EXPECT_EQ(back->depth(), 0);
    // 40 pixels right of the centre is outside Front, which reaches 25, but inside Middle, which
    // reaches 50.
    EXPECT_EQ(HitsAt({440, 300}), (std::vector<std::string>{"Middle", "Back"}));
    EXPECT_TRUE(HitsAt({10, 10}).empty());

    // Sibling order is drawing order.
    front->transform()->SetAsFirstSibling();
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Middle", "Back", "Front"}));

    // A filter on an ancestor and a non-blocking group turn hits down; a group that ignores its
    // parents is asked alone.
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    group->set_blocksRaycasts(false);
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Back", "Front"}));
    auto* own = middle->gameObject()->AddComponent<CanvasGroup>();
    own->set_ignoreParentGroups(true);
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Middle", "Back", "Front"}));
    // Ignoring parent groups does not shield Middle from other filters above it: the rejecting
    // component on the panel still turns it down.
    auto* reject = panel->gameObject()->AddComponent<Reject>();
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Back", "Front"}));
    reject->set_enabled(false);
    // The filter is switched off first, so it is the inactive panel alone that keeps Middle out. A
    // graphic that is not drawn has depth -1.
    panel->gameObject()->SetActive(false);
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Back", "Front"}));
    EXPECT_EQ(middle->depth(), -1);

    // Hits carry the canvas's sorting and their depth.
    canvas->set_sortingOrder(7);
    PointerEventData data;
    data.position = {400, 300};
    std::vector<RaycastResult> results;
    auto* raycaster = canvas->gameObject()->GetComponent<GraphicRaycaster>();
    raycaster->Raycast(data, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].sortingOrder, 7);
    // Compared with the live depth because Back moved up when Front became the first sibling.
    EXPECT_EQ(results[0].depth, back->depth());
    EXPECT_EQ(results[0].module, Ref<BaseRaycaster>(raycaster));
    EXPECT_EQ(results[1].index, 1);
    EXPECT_EQ(raycaster->sortOrderPriority(), 7);
    EXPECT_EQ(raycaster->eventCamera(), nullptr);
}

// The distance of a hit is measured from the camera's near plane, so a canvas 10 units away gives
// 10 minus the near clip distance. Turned half round, the quad shows its back and is skipped until
// the raycaster is told to accept reversed graphics.
TEST_F(GraphicTest, CameraCanvasHitsCarryDistanceAndSkipReversedGraphics) {
    GameObject* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<Camera>();
    canvas->set_renderMode(RenderMode::ScreenSpaceCamera);
    canvas->set_worldCamera(cam);
    canvas->set_planeDistance(10);
    Quad* q = MakeQuad("Q");
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Q"}));
    PointerEventData data;
    data.position = {400, 300};
    std::vector<RaycastResult> results;
    canvas->gameObject()->GetComponent<GraphicRaycaster>()->Raycast(data, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].distance, 10 - cam->nearClipPlane, 1e-3f);
    EXPECT_EQ(results[0].gameObject, Ref<GameObject>(q->gameObject()));
    q->transform()->set_localEulerAngles({0, 180, 0});
    EXPECT_TRUE(HitsAt({400, 300}).empty());
    canvas->gameObject()->GetComponent<GraphicRaycaster>()->ignoreReversedGraphics = false;
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Q"}));
}

// Allows a small error per channel, because fades interpolate in floating point.
void ExpectColor(Color got, Color want, const std::string& when) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << when;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << when;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << when;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << when;
}

// A fade moves the renderer's tint and leaves the graphic's own colour alone. After a quarter of a
// second, red has gone a quarter of the way from 1 to 0.2, which is 0.8; alpha stays at 1 because
// the last argument leaves it out.
TEST_F(GraphicTest, CrossFadesMoveTheRendererTintOverTheirDuration) {
    Quad* q = MakeQuad("Q");
    q->CrossFadeColor({0.2f, 0.4f, 0.6f, 0.8f}, 1, true, false);
    ExpectColor(q->canvasRenderer().GetColor(), Color::white(), "when started");
    player.Step(0.25);
    ExpectColor(q->canvasRenderer().GetColor(), {0.8f, 0.85f, 0.9f, 1}, "a quarter in (alpha untouched)");
    player.Step(0.5);
    // The steps add up to 1.25 seconds for a fade of one second, so the value must stop at the
    // target and not run past it.
    player.Step(0.5);  // past the end: exactly the target, and the fade is over
    ExpectColor(q->canvasRenderer().GetColor(), {0.2f, 0.4f, 0.6f, 1}, "at the end");
    player.Step(0.5);
    ExpectColor(q->canvasRenderer().GetColor(), {0.2f, 0.4f, 0.6f, 1}, "after the end");
    EXPECT_EQ(q->color(), Color::white());  // the graphic's own colour stays

    // Scaled time stops with a time scale of 0; real time does not.
    player.set_timeScale(0);
    // This fade follows scaled time, which stands still, so half a second leaves alpha at 1.
    q->CrossFadeAlpha(0.2f, 1, false);
    player.Step(0.5);
    EXPECT_NEAR(q->canvasRenderer().GetAlpha(), 1, 1e-4f);
    q->CrossFadeAlpha(0.2f, 1, true);  // replaces the stalled fade
    // On real time the same half second covers half of the way from 1 to 0.2, giving 0.6.
    player.Step(0.5);
    EXPECT_NEAR(q->canvasRenderer().GetAlpha(), 0.6f, 1e-4f);
    player.set_timeScale(1);
}

TEST_F(GraphicTest, CrossFadesWithoutADurationOrWhileInactiveAreInstant) {
    Quad* q = MakeQuad("Q");
    // Zero, negative, not-a-number and infinite durations all set the target at once, without a
    // frame.
    for (float d : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        q->CrossFadeAlpha(0.5f, d, false);
        EXPECT_NEAR(q->canvasRenderer().GetAlpha(), 0.5f, 1e-6f) << d;
        // Back to 1, so that the next row cannot pass on the value left by this one.
        q->CrossFadeAlpha(1, 0, false);
    }
    q->gameObject()->SetActive(false);
    // An inactive graphic takes the target at once in spite of the two seconds.
    q->CrossFadeColor({0, 0, 0, 0}, 2, false, true);
    ExpectColor(q->canvasRenderer().GetColor(), {0, 0, 0, 0}, "inactive");
    q->CrossFadeColor({1, 1, 1, 1}, 2, false, false, false);  // neither colour nor alpha: nothing
    ExpectColor(q->canvasRenderer().GetColor(), {0, 0, 0, 0}, "no channel");
    // A graphic destroyed mid-fade takes its fade with it.
    q->gameObject()->SetActive(true);
    q->CrossFadeAlpha(1, 1, false);
    // There is nothing to compare here. The first step runs with the object still present and the
    // second after it is gone; both have to get through.
    Object::Destroy(q->gameObject());
    player.Step(0.1);
    player.Step(0.1);
}

// A layout group that stretches its children to its width, and counts its passes.
struct StretchGroup : UIBehaviour, ILayoutGroup, ILayoutElement {
    int horizontal = 0, vertical = 0, inputs = 0;
    void SetLayoutHorizontal() override {
        ++horizontal;
        auto* rt = static_cast<RectTransform*>(transform());
        // The children must all be RectTransforms, as the cast does not check. A nested group gets
        // its width here before it lays out its own children.
        for (int i = 0; i < rt->childCount(); ++i)
            static_cast<RectTransform*>(rt->GetChild(i))->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rt->rect().width);
    }
    void SetLayoutVertical() override { ++vertical; }
    void CalculateLayoutInputHorizontal() override { ++inputs; }
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override { return 0; }
    float flexibleWidth() const override { return 0; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override { return 0; }
    float flexibleHeight() const override { return 0; }
    int layoutPriority() const override { return 0; }
};

// The width of 300 passes from Outer to Inner to Q in one pass, with each group run once. This
// works only if the outer group goes first and meshes are built after layout; vertex 2, the upper
// right corner, then lies at 150, half the new width.
TEST_F(GraphicTest, LayoutRunsBeforeMeshesFromTheTopmostGroup) {
    RectTransform* outer = NewRect("Outer", canvas->transform());
    auto* outerGroup = outer->gameObject()->AddComponent<StretchGroup>();
    RectTransform* inner = NewRect("Inner", outer);
    auto* innerGroup = inner->gameObject()->AddComponent<StretchGroup>();
    outer->set_sizeDelta({300, 50});
    Quad* q = MakeQuad("Q", inner);
    player.Step(0.016);
    EXPECT_EQ(outerGroup->horizontal, 1);
    EXPECT_EQ(innerGroup->horizontal, 1);
    EXPECT_EQ(innerGroup->inputs, 1);
    EXPECT_EQ(q->rectTransform()->rect().width, 300);
    // The mesh was built after the layout set the size.
    EXPECT_EQ(q->mesh().vertices[2].position.x, 150);

    // Marking the quad twice starts one pass at the outermost group, and a frame without marks
    // starts none.
    q->SetLayoutDirty();
    q->SetLayoutDirty();
    player.Step(0.016);
    EXPECT_EQ(outerGroup->horizontal, 2);
    player.Step(0.016);
    EXPECT_EQ(outerGroup->horizontal, 2);
}

// Rebuilding, raycasting, group lookup, layout marking, toggling the canvas, moving its pivot and
// destroying it each have to cope with 10000 levels. The plain rects between take no depth, so the
// leaf is still 0. The last steps have no expectations; they only have to complete.
TEST_F(GraphicTest, DeepCanvasTreesNeedNoDeepStack) {
    Transform* t = canvas->transform();
    for (int i = 0; i < 10000; ++i) t = NewRect("n", t);
    Quad* leaf = MakeQuad("Leaf", t);
    player.Step(0.016);
    EXPECT_EQ(leaf->populated, 1);
    EXPECT_EQ(leaf->depth(), 0);
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Leaf"}));
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->set_alpha(0.5f);
    EXPECT_FLOAT_EQ(CanvasGroup::Effective(leaf->gameObject()).alpha, 0.5f);
    LayoutRebuilder::MarkLayoutForRebuild(leaf->rectTransform());
    canvas->set_enabled(false);
    canvas->set_enabled(true);
    static_cast<RectTransform*>(canvas->transform())->set_pivot({0, 0});
    player.Step(0.016);
    Object::DestroyImmediate(canvas->gameObject());
    player.Step(0.016);
}

}  // namespace

namespace {
// Counts its questions; turns the point down while `reject`.
struct CountingFilter : Component, ICanvasRaycastFilter {
    int asked = 0;
    bool reject = false;
    std::function<void()> onAsk;
    bool IsRaycastLocationValid(Vector2, Camera*) override {
        ++asked;
        if (onAsk) onAsk();
        return !reject;
    }
};
}  // namespace

TEST_F(GraphicTest, NestedGraphicsShareTheirAncestorsVerdictsWithinOneRaycast) {
    RectTransform* panel = NewRect("Panel", canvas->transform());
    panel->set_sizeDelta({300, 300});
    auto* filter = panel->gameObject()->AddComponent<CountingFilter>();
    Transform* parent = panel;
    std::vector<std::string> chain;
    for (int i = 0; i < 5; ++i) {
        std::string name = "Q";
        name += std::to_string(i);  // appended: GCC 12 misreads a literal prefixed to a temporary
        parent = MakeQuad(name, parent)->transform();
        // Deeper quads are drawn later and hit first, so each name goes to the front: Q4 down to
        // Q0.
        chain.insert(chain.begin(), name);
    }
    EXPECT_EQ(HitsAt({400, 300}), chain);
    EXPECT_EQ(filter->asked, 1);  // once for the five graphics below it
    filter->reject = true;
    EXPECT_TRUE(HitsAt({400, 300}).empty());
    // A refusal is shared in the same way: one more question for the second raycast, not five.
    EXPECT_EQ(filter->asked, 2);
    filter->reject = false;

    // A group that ignores its parents, midway: graphics below it skip the blocking group above,
    // graphics above it do not; the verdicts are kept apart by that.
    auto* top = panel->gameObject()->AddComponent<CanvasGroup>();
    top->set_blocksRaycasts(false);
    auto* mid = canvas->transform()->Find("Panel/Q0/Q1/Q2")->gameObject()->AddComponent<CanvasGroup>();
    mid->set_ignoreParentGroups(true);
    // Q2 carries the group that ignores its parents, so Q2, Q3 and Q4 escape the non-blocking
    // group on the panel, while Q0 and Q1 do not.
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"Q4", "Q3", "Q2"}));

    // A filter that changes the tree while asked: later graphics are judged on the new tree.
    top->set_blocksRaycasts(true);
    Transform* q3 = canvas->transform()->Find("Panel/Q0/Q1/Q2/Q3");
    RectTransform* outside = NewRect("Outside", canvas->transform());
    outside->set_sizeDelta({300, 300});
    auto* blocker = outside->gameObject()->AddComponent<CountingFilter>();
    blocker->reject = true;
    bool moved = false;
    filter->onAsk = [&] {
        // Moves Q3, and Q4 with it, below the rejecting blocker during the first question of the
        // raycast. An answer kept from before the move must not be used for either of them.
        if (!moved) q3->SetParent(outside, false);
        moved = true;
    };
    std::vector<std::string> hits = HitsAt({400, 300});
    EXPECT_TRUE(moved);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), "Q3"), 0);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), "Q4"), 0);
}

// No frame passes between the changes, so canvas() has to follow an added or disabled canvas at
// once. With the nested one off, the search goes on up to the outer canvas.
TEST_F(GraphicTest, AGraphicFindsTheNearestCanvasThroughTheGraphicsAboveIt) {
    Quad* outer = MakeQuad("Outer");
    Quad* inner = MakeQuad("Inner", MakeQuad("Mid", outer->transform())->transform());
    EXPECT_EQ(outer->canvas(), canvas);
    EXPECT_EQ(inner->canvas(), canvas);
    // A canvas between them, enabled later, is nearer for the inner graphic only.
    auto* nested = inner->transform()->parent()->gameObject()->AddComponent<Canvas>();
    EXPECT_EQ(outer->canvas(), canvas);
    EXPECT_EQ(inner->canvas(), nested);
    nested->set_enabled(false);
    EXPECT_EQ(inner->canvas(), canvas);
}

// Indices are checked when the mesh is handed out, not when they are added, which is why a
// triangle may name vertices that follow later. Clear forgets an earlier bad index, and a helper
// made from a faulty mesh inherits its fault.
TEST_F(GraphicTest, AMeshIsRefusedExactlyWhenAnIndexNamesNoVertex) {
    LogCapture log;
    auto verts = [](VertexHelper& vh, int n) {
        for (int i = 0; i < n; ++i) vh.AddVert({static_cast<float>(i), 0, 0}, Color32{}, Vector2{});
    };
    struct Case {
        const char* what;
        std::function<void(VertexHelper&)> build;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"in range", [&](VertexHelper& vh) { verts(vh, 3); vh.AddTriangle(0, 1, 2); }, true},
        {"named before its vertex was added", [&](VertexHelper& vh) { vh.AddTriangle(0, 1, 2); verts(vh, 3); }, true},
        {"one past the end", [&](VertexHelper& vh) { verts(vh, 3); vh.AddTriangle(0, 1, 3); }, false},
        {"negative, through a stream", [&](VertexHelper& vh) { verts(vh, 3); vh.AddUIVertexStream({}, {0, -1, 2}); }, false},
        {"not whole triangles", [&](VertexHelper& vh) { verts(vh, 3); vh.AddUIVertexStream({}, {0, 1}); }, false},
        {"a bad index cleared away", [&](VertexHelper& vh) {
             verts(vh, 3);
             vh.AddTriangle(0, 1, 7);
             vh.Clear();
             verts(vh, 3);
             vh.AddTriangle(2, 1, 0);
         }, true},
        {"from a mesh with a bad index", [&](VertexHelper& vh) {
             Mesh m;
             m.vertices.resize(3);
             m.indices = {0, 1, 5};
             vh = VertexHelper(m);
         }, false},
    };
    for (const Case& c : cases) {
        VertexHelper vh;
        c.build(vh);
        Mesh mesh;
        EXPECT_EQ(vh.FillMesh(mesh), c.valid) << c.what;
        VertexHelper moved;
        // Built a second time, because MoveToMesh takes the buffers away and would leave nothing
        // for the other check.
        c.build(moved);
        EXPECT_EQ(moved.MoveToMesh(mesh), c.valid) << c.what;
        // A helper that handed its buffers over starts empty, with nothing to refuse; a refused one
        // keeps what it had.
        EXPECT_EQ(moved.FillMesh(mesh), c.valid) << c.what;
        EXPECT_EQ(moved.currentVertCount() == 0, c.valid) << c.what;
    }
}

// Three helpers receive the same two quads: vertex by vertex, through AddQuad, and through
// AppendQuads with SetQuad. The first one serves as the reference for the other two.
TEST_F(GraphicTest, QuadWritersMatchVerticesAddedOneByOne) {
    // The same quads through AddVert and AddTriangle: every field of every vertex, and the indices.
    auto byHand = [](VertexHelper& vh, Vector2 lo, Vector2 hi, Color32 c, Vector2 uvLo, Vector2 uvHi) {
        int s = vh.currentVertCount();
        vh.AddVert({lo.x, lo.y, 0}, c, Vector2{uvLo.x, uvLo.y});
        vh.AddVert({lo.x, hi.y, 0}, c, Vector2{uvLo.x, uvHi.y});
        vh.AddVert({hi.x, hi.y, 0}, c, Vector2{uvHi.x, uvHi.y});
        vh.AddVert({hi.x, lo.y, 0}, c, Vector2{uvHi.x, uvLo.y});
        vh.AddTriangle(s, s + 1, s + 2);
        vh.AddTriangle(s + 2, s + 3, s);
    };
    struct Span {
        Vector2 posMin, posMax, uvMin, uvMax;
    };
    const Span spans[] = {{{-1, -2}, {3, 4}, {0, 0}, {0.5f, 1}}, {{5, 6}, {7, 8}, {0.25f, 0.5f}, {1, 0.75f}}};
    const Color32 c{10, 20, 30, 40};
    VertexHelper expected, single, bulk;
    for (VertexHelper* vh : {&expected, &single, &bulk}) {
        // Writers start after what is there: a vertex carrying every field.
        UIVertex first;
        // With one vertex already there, the first quad's indices must start at 1, not 0.
        first.uv1 = first.uv2 = first.uv3 = {9, 9, 9, 9};
        vh->AddVert(first);
    }
    for (const auto& s : spans) {
        byHand(expected, s.posMin, s.posMax, c, s.uvMin, s.uvMax);
        single.AddQuad(s.posMin, s.posMax, c, s.uvMin, s.uvMax);
    }
    UIVertex* v = bulk.AppendQuads(2);
    // AppendQuads made room for eight vertices and returned the first; each quad fills four, so
    // the pointer moves on by four.
    for (const auto& s : spans) VertexHelper::SetQuad(v, s.posMin, s.posMax, c, s.uvMin, s.uvMax), v += 4;
    // A count of zero or less gives null and adds nothing, or the comparison below would fail.
    EXPECT_EQ(bulk.AppendQuads(0), nullptr);
    EXPECT_EQ(bulk.AppendQuads(-3), nullptr);
    for (VertexHelper* vh : {&single, &bulk}) {
        EXPECT_EQ(vh->vertices(), expected.vertices());
        EXPECT_EQ(vh->indices(), expected.indices());
        Mesh m;
        EXPECT_TRUE(vh->MoveToMesh(m));
    }
}

// Queued beside graphics, it records the steps it is given.
struct StepRecorder : ICanvasElement {
    Quad* owner = nullptr;
    void Rebuild(CanvasUpdate step) override { g_trace.push_back("element " + std::to_string(static_cast<int>(step))); }
    void GraphicUpdateComplete() override { g_trace.push_back("element done"); }
    Transform* elementTransform() const override { return owner->transform(); }
    const Object* elementOwner() const override { return owner; }
};

TEST_F(GraphicTest, OtherElementsInTheGraphicQueueGetEveryStepAfterAllPreRenders) {
    Quad* a = MakeQuad("A");
    Quad* b = MakeQuad("B");
    // Gets the quads' first rebuild out of the way before the hooks are set, so the trace holds
    // the marked changes alone.
    player.Step(0.016);
    StepRecorder element;
    element.owner = b;
    a->onPopulate = [] { g_trace.push_back("A"); };
    b->onPopulate = [] { g_trace.push_back("B"); };
    a->SetVerticesDirty();
    ASSERT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(&element));
    b->SetVerticesDirty();
    player.Step(0.016);
    // Queue order is A, element, B. The element gets its first step in its own place, and its
    // later step and completion call once B has been rebuilt too.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A", "element 3", "B", "element 4", "element done"}));
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphicRebuild(a));
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphicRebuild(&element));

    // A graphic that ends the element during its rebuild: the element gets no later step.
    g_trace.clear();
    // On the heap, so that the hook can delete it while it is still queued.
    auto* later = new StepRecorder;
    later->owner = b;
    // A was marked first, so this runs before the element's turn. The pointer is cleared for the
    // check below, and a second run would delete null, which does nothing.
    a->onPopulate = [&] { delete later; later = nullptr; };
    a->SetVerticesDirty();
    ASSERT_TRUE(CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(later));
    player.Step(0.016);
    EXPECT_TRUE(g_trace.empty());
    EXPECT_EQ(later, nullptr);
    EXPECT_EQ(a->populated, 3);
}

TEST_F(GraphicTest, AFilterThatRaycastsAgainOrDestroysAGraphicLeavesTheOuterRaycastWhole) {
    RectTransform* panel = NewRect("Panel", canvas->transform());
    panel->set_sizeDelta({300, 300});
    auto* filter = panel->gameObject()->AddComponent<CountingFilter>();
    Transform* parent = panel;
    for (const char* name : {"A", "B", "C", "D"}) parent = MakeQuad(name, parent)->transform();
    // Centred 200 pixels to the right, at (600, 300), and outside the panel, so neither of the two
    // points tested hits both Far and the chain.
    MakeQuad("Far", nullptr, {50, 50})->rectTransform()->set_anchoredPosition({200, 0});

    // A raycast inside the first question, at another point, hands back its own hits only.
    std::vector<std::string> inner;
    bool once = true;
    filter->onAsk = [&] {
        // The flag is flipped before the nested call, so a question asked during the inner raycast
        // would not start yet another one.
        if (std::exchange(once, false)) inner = HitsAt({600, 300});
    };
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"Far"}));

    // A graphic freed during the raycast is passed over, whether or not it was tested yet.
    once = true;
    filter->onAsk = [&] {
        // D is a child of C and goes with it, which leaves B and A for the rest of the raycast.
        if (std::exchange(once, false)) Object::DestroyImmediate(canvas->transform()->Find("Panel/A/B/C")->gameObject());
    };
    EXPECT_EQ(HitsAt({400, 300}), (std::vector<std::string>{"B", "A"}));
}
