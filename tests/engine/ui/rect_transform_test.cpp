/*
 * Checks how a rectangle's size and position follow from its anchors, pivot, size delta and
 * anchored position, and what happens when its parent is resized, re-pivoted or replaced. The
 * expected numbers are hand arithmetic on a shared parent of 200 by 100 with its pivot at the
 * centre, so its edges lie at x -100 and 100 and y -50 and 50. Tests write through setters, size
 * helpers or named JSON fields and read back rectangles, local positions and corners. Others turn
 * screen points into local ones, with and without a camera.
 */
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/json_types.h"
#include "engine/type_info.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_behaviour.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::ExpectNear;
using uitest::NewRect;

namespace {

// Counts size changes from the moment it is attached and is never reset, so the tests add it after
// building the hierarchy to keep setup out of the count.
struct DimensionCounter : UIBehaviour {
    int changes = 0;
    void OnRectTransformDimensionsChange() override { ++changes; }
};

struct RectTransformTest : uitest::UITest {
    RectTransform* parent = nullptr;
    void SetUp() override {
        UITest::SetUp();
        parent = NewRect("Parent");
        parent->set_sizeDelta({200, 100});  // rect (-100, -50, 200, 100)
    }
};

// In each row the size is the anchor span times the parent's size plus sizeDelta, and the
// rectangle starts at minus pivot times size. offsetMin is anchoredPosition minus sizeDelta times
// pivot; offsetMax is anchoredPosition plus sizeDelta times (1 - pivot). In the stretched row the
// width is 200 - 20 = 180, the left edge is -90, and the x offsets are 0 + 10 and 0 - 10.
TEST_F(RectTransformTest, LayoutArithmetic) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect rect;
        Vector2 localPosition, offsetMin, offsetMax;
    } cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {50, 40}, {-25, -20, 50, 40}, {10, 20}, {-15, 0}, {35, 40}},
        {"stretched with insets", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -10}, {-90, -45, 180, 90}, {0, 0}, {10, 5}, {-10, -5}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}, {0, 0, 10, 10}, {-95, -45}, {5, 5}, {15, 15}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {30, 20}, {-30, -20, 30, 20}, {95, 45}, {-35, -25}, {-5, -5}},
        {"horizontal band", {0, .5f}, {1, .5f}, {0, .5f}, {0, 0}, {0, 30}, {0, -15, 200, 30}, {-100, 0}, {0, -15}, {0, 15}},
    };
    for (auto& c : cases) {
        RectTransform* rt = NewRect(c.what, parent);
        rt->set_anchorMin(c.anchorMin);
        rt->set_anchorMax(c.anchorMax);
        rt->set_pivot(c.pivot);
        rt->set_sizeDelta(c.sizeDelta);
        rt->set_anchoredPosition(c.anchoredPosition);
        EXPECT_EQ(rt->rect(), c.rect) << c.what;
        ExpectNear(Vector2{rt->localPosition().x, rt->localPosition().y}, c.localPosition, 1e-4f, c.what);
        ExpectNear(rt->anchoredPosition(), c.anchoredPosition, 1e-4f, c.what);
        ExpectNear(rt->offsetMin(), c.offsetMin, 1e-4f, c.what);
        ExpectNear(rt->offsetMax(), c.offsetMax, 1e-4f, c.what);

        // Writing the offsets back gives the same placement.
        RectTransform* copy = NewRect(std::string(c.what) + " copy", parent);
        copy->set_anchorMin(c.anchorMin);
        copy->set_anchorMax(c.anchorMax);
        copy->set_pivot(c.pivot);
        // Anchors and pivot are in place first, and the offsets alone then supply size and
        // position. The centred row gives a width of 35 + 15 = 50 and an anchored x of -15 + 0.5 *
        // 50 = 10.
        copy->set_offsetMin(c.offsetMin);
        copy->set_offsetMax(c.offsetMax);
        EXPECT_EQ(copy->rect(), c.rect) << c.what;
        ExpectNear(copy->anchoredPosition(), c.anchoredPosition, 1e-4f, c.what);
    }
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentsSize) {
    RectTransform* stretched = NewRect("Stretched", parent);
    stretched->set_anchorMin({0, 0});
    stretched->set_anchorMax({1, 1});
    stretched->set_sizeDelta({-20, -20});
    RectTransform* corner = NewRect("Corner", stretched);
    corner->set_anchorMin({1, 0});
    corner->set_anchorMax({1, 0});
    corner->set_anchoredPosition({-5, 5});
    auto* counter = corner->gameObject()->AddComponent<DimensionCounter>();
    auto* stretchedCounter = stretched->gameObject()->AddComponent<DimensionCounter>();

    parent->set_sizeDelta({400, 300});
    // The stretched rectangle is 400 - 20 by 300 - 20, so its bottom-right corner is at (190,
    // -140). The grandchild is anchored to that point and sits 5 units in from both sides.
    EXPECT_EQ(stretched->rect(), (Rect{-190, -140, 380, 280}));
    ExpectNear(corner->anchoredPosition(), {-5, 5});
    ExpectNear(Vector2{corner->localPosition().x, corner->localPosition().y}, {190 - 5, -140 + 5});
    EXPECT_EQ(stretchedCounter->changes, 1);
    EXPECT_EQ(counter->changes, 0);  // its own size did not change

    // A parent's pivot moves the children's reference points, not their anchored positions.
    stretched->set_pivot({0, 0});
    ExpectNear(corner->anchoredPosition(), {-5, 5});
    // With the pivot at the bottom left, the rectangle runs from (0, 0) to (380, 280), which puts
    // the anchor point at (380, 0).
    ExpectNear(Vector2{corner->localPosition().x, corner->localPosition().y}, {380 - 5, 5});

    // A new parent with worldPositionStays keeps the world position and the size delta.
    Vector3 world = corner->position();
    RectTransform* other = NewRect("Other");
    corner->SetParent(other, true);
    ExpectNear(corner->position(), world);
    EXPECT_EQ(corner->sizeDelta(), (Vector2{100, 100}));
}

TEST_F(RectTransformTest, SizeHelpersKeepAnchors) {
    RectTransform* rt = NewRect("Child", parent);
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({1, 1});
    // The anchors span the whole parent, so the requested size is stored as a difference: 50 - 200
    // = -150 and 30 - 100 = -70.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 50);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 30);
    EXPECT_EQ(rt->rect().width, 50);
    EXPECT_EQ(rt->rect().height, 30);
    EXPECT_EQ(rt->sizeDelta(), (Vector2{-150, -70}));
    EXPECT_EQ(rt->anchorMax(), (Vector2{1, 1}));

    struct Case {
        RectTransform::Edge edge;
        float inset, size;
        // Zeros fill the axis that is not compared. Right starts at 100 - 10 - 40 = 50 and Top at
        // 50 - 5 - 20 = 25.
        Rect worldSpan;  // the child's rectangle in the parent's space
    } cases[] = {
        {RectTransform::Edge::Left, 10, 40, {-90, 0, 40, 0}},
        {RectTransform::Edge::Right, 10, 40, {50, 0, 40, 0}},
        {RectTransform::Edge::Bottom, 5, 20, {0, -45, 0, 20}},
        {RectTransform::Edge::Top, 5, 20, {0, 25, 0, 20}},
    };
    for (auto& c : cases) {
        RectTransform* e = NewRect("Edge", parent);
        e->SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size);
        Rect r = e->rect();
        Vector3 lp = e->localPosition();
        bool vertical = c.edge == RectTransform::Edge::Top || c.edge == RectTransform::Edge::Bottom;
        if (vertical) {
            // rect() is relative to the child's own pivot, so the local position is added to get
            // the edge in the parent's space.
            EXPECT_FLOAT_EQ(lp.y + r.y, c.worldSpan.y);
            EXPECT_FLOAT_EQ(r.height, c.worldSpan.height);
        } else {
            EXPECT_FLOAT_EQ(lp.x + r.x, c.worldSpan.x);
            EXPECT_FLOAT_EQ(r.width, c.worldSpan.width);
        }
    }
}

TEST_F(RectTransformTest, WorldCornersUnderScaledRotatedParent) {
    parent->set_position({100, 50, 0});
    parent->set_localEulerAngles({0, 0, 90});
    parent->set_localScale({2, 2, 2});
    RectTransform* rt = NewRect("Child", parent);
    rt->set_sizeDelta({10, 20});
    rt->set_anchoredPosition({3, 0});
    // Corners run bottom-left, top-left, top-right, bottom-right. The first is (3 - 5, -10) = (-2,
    // -10) in the parent, (10, -2) after the turn, (20, -4) after scaling and (120, 46) in the
    // world.
    auto local = rt->GetLocalCorners();
    EXPECT_EQ(local[0], (Vector3{-5, -10, 0}));
    EXPECT_EQ(local[2], (Vector3{5, 10, 0}));
    // Rotating 90 degrees about z maps (x, y) to (-y, x); the parent doubles every length.
    Vector3 expected[4] = {{100 + 20, 50 + 2 * (3 - 5), 0},
                           {100 - 20, 50 + 2 * (3 - 5), 0},
                           {100 - 20, 50 + 2 * (3 + 5), 0},
                           {100 + 20, 50 + 2 * (3 + 5), 0}};
    auto world = rt->GetWorldCorners();
    for (int i = 0; i < 4; ++i) ExpectNear(world[i], expected[i], 1e-3f, "corner " + std::to_string(i));
}

// Writing a field by name must recompute the layout as the setter does, so the rectangle and local
// position are checked, not just the stored values.
TEST_F(RectTransformTest, FieldsFromDataGoThroughTheSetters) {
    RectTransform* rt = NewRect("Child", parent);
    const TypeInfo* t = TypeOf<RectTransform>();
    ASSERT_NE(t, nullptr);
    t->FindField("anchorMin")->fromJson(*rt, Json::array({0, 0}));
    t->FindField("anchorMax")->fromJson(*rt, Json::array({1, 1}));
    t->FindField("sizeDelta")->fromJson(*rt, Json::array({-10, -10}));
    t->FindField("anchoredPosition")->fromJson(*rt, Json::array({4, 2}));
    EXPECT_EQ(rt->rect(), (Rect{-95, -45, 190, 90}));
    ExpectNear(Vector2{rt->localPosition().x, rt->localPosition().y}, {4, 2});
    EXPECT_EQ(t->FindField("sizeDelta")->toJson(*rt), Json::array({-10.0, -10.0}));
    EXPECT_ANY_THROW(t->FindField("pivot")->fromJson(*rt, Json("nope")));
}

TEST_F(RectTransformTest, ScreenPointsWithoutCameraAreOverlayPixels) {
    parent->set_position({400, 300, 0});
    parent->set_localScale({2, 2, 1});
    Vector2 local;
    // The point is shifted and unscaled: (420 - 400) / 2 = 10 and (290 - 300) / 2 = -5. The right
    // edge is at 400 + 2 * 100 = 600, so x = 599 is inside and x = 601 outside.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, {420, 290}, nullptr, local));
    ExpectNear(local, {10, -5});
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(parent, {599, 399}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(parent, {601, 300}, nullptr));
    EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(nullptr, {7, 8, 9}), (Vector2{7, 8}));
    // A rectangle seen edge-on has no point under the pointer.
    parent->set_localEulerAngles({0, 90, 0});
    // The quarter turn about y puts the viewing direction, along z, inside the rectangle's plane,
    // so there is no single hit point. A null rectangle reports failure the same way.
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, {400, 300}, nullptr, local));
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, {400, 300}, nullptr, local));
}

TEST_F(RectTransformTest, ScreenPointsThroughACamera) {
    GameObject* camGo = GameObject::Create("Camera");
    camGo->transform()->set_position({0, 0, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 300;  // one world unit per pixel on an 800 x 600 screen
    parent->set_position({0, 0, 0});
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, {450, 320}, cam, local));
    ExpectNear(local, {50, 20});
    EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(cam, {0, 0, 0}), (Vector2{400, 300}));
}

TEST_F(RectTransformTest, DeepChainsNeedNoDeepStack) {
    // Work that recursed once per level would nest 10000 calls here. Every link stretches over its
    // parent without inset, so the leaf must end up as large as the top, and the resize, the
    // corner query, the reparenting and the final destruction all face the whole chain.
    constexpr int kDepth = 10000;
    RectTransform* t = parent;
    for (int i = 0; i < kDepth; ++i) {
        RectTransform* child = NewRect("n", t);
        child->set_anchorMin({0, 0});
        child->set_anchorMax({1, 1});
        child->set_sizeDelta({0, 0});
        t = child;
    }
    RectTransform* leaf = t;
    leaf->gameObject()->AddComponent<DimensionCounter>();
    parent->set_sizeDelta({300, 120});
    EXPECT_EQ(leaf->rect(), (Rect{-150, -60, 300, 120}));
    EXPECT_EQ(leaf->gameObject()->GetComponent<DimensionCounter>()->changes, 1);
    ExpectNear(leaf->GetWorldCorners()[2], {150, 60, 0});
    Vector2 local;
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(leaf, {10, 10}, nullptr, local));
    RectTransform* other = NewRect("Other");
    other->set_sizeDelta({10, 10});
    parent->SetParent(other, false);
    EXPECT_EQ(leaf->rect(), (Rect{-150, -60, 300, 120}));
    Object::DestroyImmediate(other->gameObject());
}

}  // namespace
