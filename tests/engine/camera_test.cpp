/*
 * Checks the camera's mapping between world, viewport and screen against points worked out by hand
 * and by going there and back. The tests share a screen of 200 by 100 pixels, so a full-screen
 * view has its centre at (100, 50) and an aspect of 2. Screen points carry pixels from the lower
 * left corner in x and y, and depth along the view in z. Further tests cover partial viewports, a
 * projection or aspect set by hand, settings with no volume, and which camera counts as the main
 * one.
 */
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/screen_fixture.h"

using namespace engine;
using enginetest::ExpectNear;

namespace {

struct CameraTest : enginetest::ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        SetScreen(200, 100);
    }
    // The new object has no MainCamera tag, so a camera made here is not the main one until a test
    // tags it.
    Camera* MakeCamera(Vector3 position, Vector3 euler = {}) {
        GameObject* go = GameObject::Create("Camera");
        go->transform()->set_position(position);
        go->transform()->set_eulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, PerspectiveProjectsKnownPoints) {
    Camera* cam = MakeCamera({});
    cam->fieldOfView = 90;  // tan(45) = 1: at depth 10 the view is 20 high and 40 wide
    // For (10, 0, 10) the half width at depth 10 is 20, so the point lies half way to the right
    // edge: 100 + 50 = 150. At depth 5 the half height is 5, so y = 5 reaches the top at 100.
    struct Case {
        Vector3 world, screen;
    } cases[] = {
        {{0, 0, 10}, {100, 50, 10}},
        {{10, 0, 10}, {150, 50, 10}},
        {{-20, -10, 10}, {0, 0, 10}},
        {{0, 5, 5}, {100, 100, 5}},
    };
    for (auto& c : cases) ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 1e-3f, "projected");
    // A point behind the camera has negative depth.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -4}).z, 0);
}

TEST_F(CameraTest, OrthographicProjectsKnownPoints) {
    Camera* cam = MakeCamera({1, 1, -5});
    cam->orthographic = true;
    cam->orthographicSize = 5;  // 10 high, 20 wide
    ExpectNear(cam->WorldToScreenPoint({1, 1, 0}), {100, 50, 5});
    // From the camera the point is 5 right of a half width of 10, 2.5 up of a half height of 5,
    // and 3 + 5 = 8 deep, which gives (150, 75, 8).
    ExpectNear(cam->WorldToScreenPoint({6, 3.5f, 3}), {150, 75, 8});
    Ray ray = cam->ScreenPointToRay({150, 75, 0});
    ExpectNear(ray.direction, {0, 0, 1});
    // The ray starts on the near plane and not at the camera's position.
    ExpectNear(ray.origin, {6, 3.5f, -5 + cam->nearClipPlane});
}

TEST_F(CameraTest, ScreenAndWorldRoundTripUnderRotation) {
    struct Case {
        bool ortho;
        Vector3 position, euler;
    } cameras[] = {
        {false, {3, -2, -10}, {10, 30, 5}},
        {false, {0, 0, 0}, {0, 180, 0}},
        {true, {-4, 8, 2}, {45, -60, 0}},
    };
    // The second camera looks along negative z, so two of these points lie behind it and the round
    // trip must also hold for negative depth.
    Vector3 points[] = {{0, 0, 20}, {12, 3, -1}, {-7, 5, 40}};
    for (auto& c : cameras) {
        Camera* cam = MakeCamera(c.position, c.euler);
        cam->orthographic = c.ortho;
        for (Vector3 p : points) {
            Vector3 s = cam->WorldToScreenPoint(p);
            ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-2f, "screen round trip");
            ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p, 2e-2f, "viewport round trip");
            // Rays begin at the near plane, so only points beyond it can lie on one.
            if (s.z > cam->nearClipPlane) {
                // The ray through the point's screen position passes through the point.
                Ray ray = cam->ScreenPointToRay(s);
                // The dot product with the unit direction gives the distance to the spot on the
                // ray nearest to p. That spot equals p only if the ray really passes through it.
                Vector3 along = ray.GetPoint(Vector3::Dot(p - ray.origin, ray.direction));
                ExpectNear(along, p, 2e-2f, "ray");
            }
        }
        Object::DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, ViewportRectAndSettableProjection) {
    Camera* cam = MakeCamera({});
    // The rect is in fractions of the screen: the right half is 100 by 100 pixels, so the aspect
    // falls to 1 and the centre moves to x = 150.
    cam->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(cam->pixelRect(), (Rect{100, 0, 100, 100}));
    EXPECT_FLOAT_EQ(cam->aspect(), 1);
    ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {150, 50, 10});

    Matrix4x4 custom = Matrix4x4::Perspective(90, 1, 1, 100);
    cam->set_projectionMatrix(custom);
    cam->fieldOfView = 20;  // ignored while a projection is set
    // With 90 degrees and aspect 1 the half width at depth 10 is 10, so x = 10 lands on the right
    // edge, 150 + 50 = 200.
    ExpectNear(cam->WorldToScreenPoint({10, 0, 10}), {200, 50, 10});
    cam->ResetProjectionMatrix();
    // The field of view of 20 set earlier now applies. The half width at depth 10 is only about
    // 1.8, so the point falls far outside.
    EXPECT_GT(cam->WorldToScreenPoint({10, 0, 10}).x, 200);

    cam->set_aspect(4);
    EXPECT_FLOAT_EQ(cam->aspect(), 4);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 1);
}

TEST_F(CameraTest, DegenerateSettingsGiveFiniteAnswers) {
    Camera* cam = MakeCamera({});
    // No depth range, no opening angle and no pixels: the plain formulas would divide by zero in
    // each case. Only finite results are asked for, not particular values.
    cam->nearClipPlane = cam->farClipPlane = 5;
    cam->fieldOfView = 0;
    SetScreen(0, 0);
    Vector3 s = cam->WorldToScreenPoint({1, 2, 3});
    Vector3 w = cam->ScreenToWorldPoint({1, 2, 3});
    Ray r = cam->ScreenPointToRay({1, 2, 0});
    for (float v : {s.x, s.y, s.z, w.x, w.y, w.z, r.direction.x, r.direction.y, r.direction.z}) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    Camera* plain = MakeCamera({});
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera({});
    a->gameObject()->set_tag("MainCamera");
    Camera* b = MakeCamera({});
    b->gameObject()->set_tag("MainCamera");
    EXPECT_EQ(Camera::main(), a);
    // A disabled component and an inactive object both take a camera out of the running, and the
    // next tagged one takes over.
    a->set_enabled(false);
    EXPECT_EQ(Camera::main(), b);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{plain}));
    // Destroying at once must also take the camera off the list at once, with no frame step
    // between.
    Object::DestroyImmediate(plain->gameObject());
    EXPECT_TRUE(Camera::allCameras().empty());
}

}  // namespace
