/*
 * Sets hand-computed results against ray queries on colliders, forces recorded by 3D bodies, and
 * the motion and trigger reports of 2D bodies. Ray queries and force calls answer at once, but 2D
 * movement and contact reports come only when Step on the fixture's Player runs a fixed step, so
 * those tests set up state first, step, and then look. The trigger tests begin and end contacts by
 * hand instead of overlapping shapes. Their callbacks append lines to one shared list, so a single
 * comparison checks both who was called and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/player.h"

using namespace engine;

namespace {

// As a maximum distance, infinity means no limit and is valid; as a direction, radius, torque or
// gravity scale it must be refused. NaN is refused in all these tests.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares each component within 1e-4, since rotated and scaled shapes give rounded results. The
// text names the failing case, which a loop over a table could not otherwise show.
void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The test framework builds a new fixture for each test, so no Player carries its settings or
// leftover frame time into the next one.
struct PhysicsTest : ::testing::Test {
    Player player;
};

enum class Shape { Box, Sphere, Capsule };

// One row of the ray table. Distance and normal are compared only when a hit is expected, so rows
// for misses fill them with zeros.
struct RayCase {
    const char* name;
    Shape shape;
    Vector3 position, euler, scale;
    Vector3 center;
    Vector3 size;     // box size; x is the radius, y the height, z the direction of the others
    Vector3 origin, direction;
    float maxDistance;
    bool hit;
    float distance;
    Vector3 normal;
};

// Builds a game object with one collider as the row describes. The caller must destroy the object
// through the returned collider; a shape outside the enum would give null.
Collider* MakeCollider(const RayCase& c) {
    GameObject* go = GameObject::Create(c.name);
    go->transform()->set_position(c.position);
    go->transform()->set_eulerAngles(c.euler);
    go->transform()->set_localScale(c.scale);
    switch (c.shape) {
        case Shape::Box: {
            auto* b = go->AddComponent<BoxCollider>();
            b->center = c.center;
            b->size = c.size;
            return b;
        }
        case Shape::Sphere: {
            auto* s = go->AddComponent<SphereCollider>();
            s->center = c.center;
            s->radius = c.size.x;
            return s;
        }
        case Shape::Capsule: {
            auto* k = go->AddComponent<CapsuleCollider>();
            k->center = c.center;
            k->radius = c.size.x;
            k->height = c.size.y;
            // The axis travels as a float in size.z: 0 is x, 1 is y and 2 is z. The value 3 is
            // passed on unchecked, because one row tests that the collider itself refuses it.
            k->direction = static_cast<int>(c.size.z);
            return k;
        }
    }
    return nullptr;
}

TEST_F(PhysicsTest, EachColliderAnswersRaysInItsWorldPlacement) {
    // Zero serves as "none" for several columns: no rotation, no centre offset, or an origin at
    // the world's zero. In the scale column it shrinks the shape to nothing, and in the direction
    // column it makes an unusable ray; both must miss.
    const Vector3 one{1, 1, 1}, none{}, z{0, 0, 1}, back{0, 0, -1};
    // Distances follow from the scaled shape. "box scaled" has half depth 0.5 * 4 = 2, so its face
    // is at 5 - 2 = 3. "box centre scaled" moves its centre to 5 + 1 * 2 = 7 and has half depth 1,
    // giving 6. A sphere takes the largest scale: 0.5 * 3 = 1.5, giving 3.5. A capsule along y
    // scales its radius by x here, 0.5 * 2 = 1, giving 4, and its half height by y, 1 * 3 = 3,
    // giving 10 - 3 = 7. A height below the diameter counts as a sphere, giving 10 - 0.5 = 9.5.
    const RayCase cases[] = {
        {"box hit", Shape::Box, {0, 0, 5}, none, one, none, one, none, z, kInf, true, 4.5f, back},
        {"box miss", Shape::Box, {0, 0, 5}, none, one, none, one, none, {1, 0, 0}, kInf, false, 0, none},
        {"box behind", Shape::Box, {0, 0, -5}, none, one, none, one, none, z, kInf, false, 0, none},
        {"box inside start", Shape::Box, {0, 0, 5}, none, one, none, one, {0, 0, 5}, z, kInf, false, 0, none},
        {"box beyond max distance", Shape::Box, {0, 0, 5}, none, one, none, one, none, z, 4.4f, false, 0, none},
        {"box scaled", Shape::Box, {0, 0, 5}, none, {2, 2, 4}, none, one, none, z, kInf, true, 3, back},
        {"box centre scaled", Shape::Box, {0, 0, 5}, none, {1, 1, 2}, {0, 0, 1}, one, none, z, kInf, true, 6, back},
        {"box rotated", Shape::Box, {0, 0, 10}, {90, 0, 0}, one, none, {1, 4, 1}, none, z, kInf, true, 8, back},
        {"box ray from the side", Shape::Box, {5, 0, 0}, none, one, none, one, none, {2, 0, 0}, kInf, true, 4.5f, {-1, 0, 0}},
        {"plane from above", Shape::Box, none, none, one, none, {10, 0, 10}, {1, 5, 1}, {0, -1, 0}, kInf, true, 5, {0, 1, 0}},
        {"plane from below", Shape::Box, none, none, one, none, {10, 0, 10}, {1, -2, 1}, {0, 1, 0}, kInf, true, 2, {0, -1, 0}},
        {"plane by zero scale", Shape::Box, none, none, {1, 0, 1}, none, one, {0, 3, 0}, {0, -1, 0}, kInf, true, 3, {0, 1, 0}},
        {"box of zero scale", Shape::Box, {0, 0, 5}, none, none, none, one, none, z, kInf, false, 0, none},
        {"sphere hit", Shape::Sphere, {0, 0, 5}, none, one, none, {0.5f, 0, 0}, none, z, kInf, true, 4.5f, back},
        {"sphere grazed", Shape::Sphere, {0, 0.5f, 5}, none, one, none, {0.5f, 0, 0}, none, z, kInf, true, 5, {0, -1, 0}},
        {"sphere miss", Shape::Sphere, {0, 0.6f, 5}, none, one, none, {0.5f, 0, 0}, none, z, kInf, false, 0, none},
        {"sphere inside start", Shape::Sphere, {0, 0, 5}, none, one, none, {0.5f, 0, 0}, {0, 0, 5.2f}, z, kInf, false, 0, none},
        {"sphere by largest scale", Shape::Sphere, {0, 0, 5}, none, {1, 3, 1}, none, {0.5f, 0, 0}, none, z, kInf, true, 3.5f, back},
        {"sphere centre scaled", Shape::Sphere, none, none, {2, 2, 2}, {0, 1, 5}, {0.5f, 0, 0}, {0, 2, 0}, z, kInf, true, 9, back},
        {"sphere of zero scale", Shape::Sphere, {0, 0, 5}, none, none, none, {0.5f, 0, 0}, none, z, kInf, false, 0, none},
        {"capsule body", Shape::Capsule, {0, 0, 5}, none, one, none, {0.5f, 2, 1}, {0, 0.5f, 0}, z, kInf, true, 4.5f, back},
        {"capsule cap", Shape::Capsule, {0, 0, 5}, none, one, none, {0.5f, 2, 1}, {0, 10, 5}, {0, -1, 0}, kInf, true, 9, {0, 1, 0}},
        {"capsule lower cap", Shape::Capsule, {0, 0, 5}, none, one, none, {0.5f, 2, 1}, {0, -10, 5}, {0, 1, 0}, kInf, true, 9, {0, -1, 0}},
        {"capsule along x", Shape::Capsule, {0, 0, 5}, none, one, none, {0.5f, 2, 0}, {10, 0, 5}, {-1, 0, 0}, kInf, true, 9, {1, 0, 0}},
        {"capsule rotated", Shape::Capsule, {0, 0, 5}, {0, 0, 90}, one, none, {0.5f, 2, 1}, {10, 0, 5}, {-1, 0, 0}, kInf, true, 9, {1, 0, 0}},
        {"capsule scaled radius", Shape::Capsule, {0, 0, 5}, none, {2, 1, 1}, none, {0.5f, 2, 1}, none, z, kInf, true, 4, back},
        {"capsule scaled height", Shape::Capsule, {0, 0, 5}, none, {1, 3, 1}, none, {0.5f, 2, 1}, {0, 10, 5}, {0, -1, 0}, kInf, true, 7, {0, 1, 0}},
        {"capsule short of a sphere", Shape::Capsule, {0, 0, 5}, none, one, none, {0.5f, 0.5f, 1}, {0, 10, 5}, {0, -1, 0}, kInf, true, 9.5f, {0, 1, 0}},
        {"capsule miss", Shape::Capsule, {0, 0, 5}, none, one, none, {0.5f, 2, 1}, {0, 1.2f, 0}, z, kInf, false, 0, none},
        {"capsule inside start", Shape::Capsule, {0, 0, 5}, none, one, none, {0.5f, 2, 1}, {0, 0.7f, 5}, z, kInf, false, 0, none},
        {"capsule bad direction", Shape::Capsule, {0, 0, 5}, none, one, none, {0.5f, 2, 3}, none, z, kInf, false, 0, none},
        {"NaN origin", Shape::Box, {0, 0, 5}, none, one, none, one, {kNaN, 0, 0}, z, kInf, false, 0, none},
        {"infinite direction", Shape::Box, {0, 0, 5}, none, one, none, one, none, {0, 0, kInf}, kInf, false, 0, none},
        {"zero direction", Shape::Sphere, {0, 0, 5}, none, one, none, {0.5f, 0, 0}, none, none, kInf, false, 0, none},
        {"NaN distance", Shape::Sphere, {0, 0, 5}, none, one, none, {0.5f, 0, 0}, none, z, kNaN, false, 0, none},
        {"negative distance", Shape::Sphere, {0, 0, 5}, none, one, none, {0.5f, 0, 0}, none, z, -1, false, 0, none},
        {"NaN size", Shape::Box, {0, 0, 5}, none, one, none, {1, kNaN, 1}, none, z, kInf, false, 0, none},
        {"NaN scale", Shape::Sphere, {0, 0, 5}, none, {kNaN, 1, 1}, none, {0.5f, 0, 0}, none, z, kInf, false, 0, none},
        {"infinite radius", Shape::Capsule, {0, 0, 5}, none, one, none, {kInf, 2, 1}, none, z, kInf, false, 0, none},
    };
    for (const RayCase& c : cases) {
        Collider* col = MakeCollider(c);
        RaycastHit hit;
        // A stale value is planted so that the miss branch can tell whether Raycast clears the hit
        // or merely leaves it alone.
        hit.distance = 123;
        bool got = col->Raycast(Ray{c.origin, c.direction}, hit, c.maxDistance);
        EXPECT_EQ(got, c.hit) << c.name;
        // Both must be true: an unexpected hit has no expected values to compare with and goes to
        // the other branch.
        if (got && c.hit) {
            // Distance is in world units and not in multiples of the direction: the row with
            // direction {2, 0, 0} still expects 4.5.
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
            ExpectNear(hit.normal, c.normal, c.name);
            ExpectNear(hit.point, Ray(c.origin, c.direction).GetPoint(c.distance), c.name);
            EXPECT_EQ(hit.collider(), col) << c.name;
            EXPECT_EQ(hit.transform(), col->transform()) << c.name;
        } else {
            EXPECT_EQ(hit, RaycastHit{}) << c.name;  // a miss leaves nothing of an earlier hit
        }
        Object::DestroyImmediate(col->gameObject());
    }
}

TEST_F(PhysicsTest, ParentScaleAndRotationCarryOverToTheChild) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->set_position({0, 0, 10});
    parent->transform()->set_eulerAngles({0, 90, 0});  // local +x looks along world -z
    parent->transform()->set_localScale({3, 1, 1});
    GameObject* child = GameObject::Create("child");
    // With false the child keeps its local values and so lands on the parent at z = 10. Keeping
    // its world placement instead would leave the box around the ray's origin, where a ray does
    // not hit.
    child->transform()->SetParent(parent->transform(), false);
    auto* box = child->AddComponent<BoxCollider>();
    RaycastHit hit;
    // The box is 1 deep along its local x, which the scale makes 3, so its near face is at 10 -
    // 1.5 = 8.5.
    ASSERT_TRUE(box->Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, kInf));
    EXPECT_NEAR(hit.distance, 8.5f, 1e-4f);  // the parent's x scale of 3 stretches the box along world z
    ExpectNear(hit.normal, {0, 0, -1}, "normal");
}

TEST_F(PhysicsTest, QueriesSkipDisabledAndInactiveCollidersAndSortByDistanceThenCreation) {
    auto box = [](const char* name, float z) {
        GameObject* go = GameObject::Create(name);
        go->transform()->set_position({0, 0, z});
        return go->AddComponent<BoxCollider>();
    };
    // Created out of distance order, so returning colliders in creation order would fail the
    // comparison below.
    BoxCollider* far = box("far", 9);
    BoxCollider* nearFirst = box("near first", 3);
    BoxCollider* middle = box("middle", 6);
    // Shares z = 3 with an earlier box, so both hit at 2.5 and only creation order can decide
    // between them.
    BoxCollider* nearSecond = box("near second", 3);
    BoxCollider* disabled = box("disabled", 2);
    // This box and the inactive one below are the two nearest on the ray, so failing to skip
    // either would put it first in the results.
    disabled->set_enabled(false);
    box("inactive", 1)->gameObject()->SetActive(false);
    box("off the ray", 4)->gameObject()->transform()->set_position({5, 0, 4});

    Ray ray({0, 0, 0}, {0, 0, 1});
    std::vector<Collider*> order;
    for (const RaycastHit& h : Physics::RaycastAll(ray)) order.push_back(h.collider());
    EXPECT_EQ(order, (std::vector<Collider*>{nearFirst, nearSecond, middle, far}));

    order.clear();
    // The limit applies to the point hit, not to the centre: the middle box is hit at 5.5 and
    // stays in, the far one at 8.5 drops out.
    for (const RaycastHit& h : Physics::RaycastAll(ray, 6)) order.push_back(h.collider());
    EXPECT_EQ(order, (std::vector<Collider*>{nearFirst, nearSecond, middle}));

    RaycastHit hit;
    EXPECT_FALSE(disabled->Raycast(ray, hit, kInf));  // also when asked directly
    // The direction is 5 long, yet the distance expected below is 3 - 0.5 = 2.5.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 5}, hit));
    EXPECT_EQ(hit.collider(), nearFirst);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);

    // A collider destroyed at the end of the frame stays out of later queries.
    Object::Destroy(nearFirst->gameObject());
    // Destroy only marks the object; the step carries the frame to its end, where the object goes.
    // The second box at the same distance then comes first.
    player.Step(0.02);
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider(), nearSecond);
    // The hit still holds the previous answer here, so this also checks that a miss through
    // Physics clears it.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), hit));
    EXPECT_EQ(hit.collider(), nullptr);
}

TEST_F(PhysicsTest, LayerMasksChooseTheLayersHit) {
    // One sphere per layer, each at its own depth, so the order of the hits shows which layers got
    // through.
    auto onLayer = [](int layer, float z) {
        GameObject* go = GameObject::Create("layer " + std::to_string(layer));
        go->set_layer(layer);
        go->transform()->set_position({0, 0, z});
        return go->AddComponent<SphereCollider>();
    };
    SphereCollider* l0 = onLayer(0, 2);
    SphereCollider* ignored = onLayer(2, 3);
    SphereCollider* l8 = onLayer(8, 4);
    SphereCollider* l31 = onLayer(31, 5);
    onLayer(40, 6);  // outside the 32 layers: never in a mask
    onLayer(-1, 7);

    Ray ray({0, 0, 0}, {0, 0, 1});
    // Bit n of the mask lets layer n through; for example 1 << 8 is 256 and selects layer 8 alone.
    auto hits = [&](int mask) {
        std::vector<Collider*> out;
        for (const RaycastHit& h : Physics::RaycastAll(ray, kInf, mask)) out.push_back(h.collider());
        return out;
    };
    EXPECT_EQ(hits(Physics::DefaultRaycastLayers), (std::vector<Collider*>{l0, l8, l31}));
    EXPECT_EQ(hits(Physics::AllLayers), (std::vector<Collider*>{l0, ignored, l8, l31}));
    EXPECT_EQ(hits(1 << 8), (std::vector<Collider*>{l8}));
    // Bit 31 is the sign bit, so this mask is a negative int; it must still select layer 31.
    EXPECT_EQ(hits(1 << 31), (std::vector<Collider*>{l31}));
    EXPECT_TRUE(hits(0).empty());
    RaycastHit hit;
    // Used as a mask, this constant selects the layer that the default mask leaves out, so only
    // the sphere on layer 2 is hit.
    ASSERT_TRUE(Physics::Raycast(ray, hit, kInf, Physics::IgnoreRaycastLayer));
    EXPECT_EQ(hit.collider(), ignored);
}

TEST_F(PhysicsTest, RigidbodyRecordsForcesTorquesAndExplosions) {
    GameObject* dice = GameObject::Create("dice");
    auto* body = dice->AddComponent<Rigidbody>();
    using F = Rigidbody::AppliedForce;
    body->AddForce({1, 2, 3}, ForceMode::Impulse);
    body->AddTorque({0, 4, 0}, ForceMode::Impulse);
    // Half a radius below the body: half strength, straight up.
    body->AddExplosionForce(10, {0, -0.5f, 0}, 1, 0, ForceMode::Impulse);
    // Lifted by the modifier: the push leans upwards.
    body->AddExplosionForce(8, {-1, 0, 0}, 0, 1);
    body->AddExplosionForce(10, {0, -2, 0}, 1, 0, ForceMode::Impulse);  // out of reach
    // Five calls leave four entries: a blast out of reach adds nothing, not even a zero force. The
    // indexes below rely on call order.
    ASSERT_EQ(body->appliedForces().size(), 4u);
    EXPECT_EQ(body->appliedForces()[0], (F{F::Kind::Force, {1, 2, 3}, ForceMode::Impulse}));
    EXPECT_EQ(body->appliedForces()[1], (F{F::Kind::Torque, {0, 4, 0}, ForceMode::Impulse}));
    // Strength falls off linearly with distance: 10 * (1 - 0.5 / 1) = 5, directed from the blast
    // point to the body at the origin.
    ExpectNear(body->appliedForces()[2].value, {0, 5, 0}, "explosion below");
    EXPECT_EQ(body->appliedForces()[2].mode, ForceMode::Impulse);
    // The modifier lowers the blast point by 1, from (-1, 0, 0) to (-1, -1, 0), so the push runs
    // along (1, 1, 0). A radius of 0 means no falloff, so the full 8 is split into about 5.66 on
    // each axis.
    float s = 8 / std::sqrt(2.0f);
    ExpectNear(body->appliedForces()[3].value, {s, s, 0}, "lifted explosion");
    // That call named no mode, so this pins down the default.
    EXPECT_EQ(body->appliedForces()[3].mode, ForceMode::Force);

    LogCapture log;
    // One bad component is enough to refuse a call. Nothing is recorded, and the velocity keeps
    // its earlier value of zero.
    body->AddForce({kNaN, 0, 0});
    body->AddTorque({0, kInf, 0});
    body->AddExplosionForce(kNaN, {}, 1);
    body->set_velocity({kNaN, 0, 0});
    EXPECT_EQ(body->appliedForces().size(), 4u);
    EXPECT_EQ(body->velocity(), Vector3{});
    EXPECT_TRUE(log.Contains(LogType::Error, "not finite"));

    dice->SetActive(false);
    body->AddForce({1, 0, 0});
    EXPECT_EQ(body->appliedForces().size(), 4u);  // an inactive body takes no force
}

// Samples a body's position twice in each fixed step: FixedUpdate runs before the physics move and
// the coroutine resumes after it. The body must be set before the first step, as neither method
// checks for null.
class FixedProbe : public Component {
public:
    Rigidbody2D* body = nullptr;
    std::vector<Vector2> beforePhysics, afterPhysics;
    void FixedUpdate() override { beforePhysics.push_back(body->position()); }
    // Never finishes by itself; each pass waits for one fixed step and adds one sample, so the
    // number of samples equals the number of steps run.
    Routine Watch() {
        for (;;) {
            co_await WaitForFixedUpdate{};
            afterPhysics.push_back(body->position());
        }
    }
};

TEST_F(PhysicsTest, Rigidbody2DMovesOnEachFixedStepInThePhysicsPhase) {
    player.set_fixedDeltaTime(0.02f);
    GameObject* go = GameObject::Create("falling");
    auto* body = go->AddComponent<Rigidbody2D>();
    body->set_velocity({1, 0});
    auto* probe = go->AddComponent<FixedProbe>();
    probe->body = body;
    probe->StartCoroutine(probe->Watch());

    // 0.05 holds two steps of 0.02, with 0.01 left over.
    player.Step(0.05);  // two fixed steps are due
    const float g = 9.81f, dt = 0.02f;
    ASSERT_EQ(probe->afterPhysics.size(), 2u);
    // Velocity first takes gravity, then moves the body.
    EXPECT_NEAR(probe->afterPhysics[0].x, 0.02f, 1e-6f);
    EXPECT_NEAR(probe->afterPhysics[0].y, -g * dt * dt, 1e-6f);
    // The first step falls at speed g * dt and the second at 2 * g * dt, so together they cover 3
    // * g * dt * dt, about 0.01177. Moving before adding gravity would give only a third of that.
    EXPECT_NEAR(probe->afterPhysics[1].y, -3 * g * dt * dt, 1e-6f);
    EXPECT_NEAR(body->velocity().y, -2 * g * dt, 1e-5f);
    // Fixed-step calls see the body before the step moves it.
    ASSERT_EQ(probe->beforePhysics.size(), 2u);
    EXPECT_EQ(probe->beforePhysics[0], (Vector2{0, 0}));
    // Compared exactly, because nothing touches the body between the two samples.
    EXPECT_EQ(probe->beforePhysics[1], probe->afterPhysics[0]);
}

TEST_F(PhysicsTest, Rigidbody2DBodyTypesScaleAndSwitches) {
    player.set_fixedDeltaTime(0.02f);
    struct Case {
        const char* name;
        RigidbodyType2D type;
        float gravityScale;
        bool enabled;
        Vector2 expected;  // after one fixed step from (0, 0) with velocity (1, 1)
    };
    // The drop in one step at gravity scale 1 is 9.81 * 0.02 * 0.02 = 0.003924. The dynamic body
    // thus ends at y = 0.02 - 0.003924 = 0.016076, and the one with double gravity at 0.012152.
    const float dt = 0.02f, fall = 9.81f * dt * dt;
    const Case cases[] = {
        {"dynamic", RigidbodyType2D::Dynamic, 1, true, {dt, dt - fall}},
        {"no gravity", RigidbodyType2D::Dynamic, 0, true, {dt, dt}},
        {"double gravity", RigidbodyType2D::Dynamic, 2, true, {dt, dt - 2 * fall}},
        {"kinematic", RigidbodyType2D::Kinematic, 1, true, {dt, dt}},
        {"static", RigidbodyType2D::Static, 1, true, {0, 0}},
        {"disabled", RigidbodyType2D::Dynamic, 1, false, {0, 0}},
    };
    std::vector<Rigidbody2D*> bodies;
    for (const Case& c : cases) {
        auto* b = GameObject::Create(c.name)->AddComponent<Rigidbody2D>();
        // The type is set before the velocity, so the static body is already static when it is
        // given one.
        b->set_bodyType(c.type);
        b->set_gravityScale(c.gravityScale);
        b->set_velocity({1, 1});
        b->set_enabled(c.enabled);
        // Kept in table order, since the checks below pair bodies and cases by index.
        bodies.push_back(b);
    }
    player.Step(0.02);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_NEAR(bodies[i]->position().x, cases[i].expected.x, 1e-6f) << cases[i].name;
        EXPECT_NEAR(bodies[i]->position().y, cases[i].expected.y, 1e-6f) << cases[i].name;
    }
    EXPECT_EQ(bodies[4]->velocity(), (Vector2{0, 0}));  // a static body keeps no velocity

    LogCapture log;
    // This body has gravity scale 0, so its velocity is still exactly (1, 1) after the step and
    // any change by the refused calls would show.
    Rigidbody2D* b = bodies[1];
    b->set_velocity({kNaN, 0});
    b->set_gravityScale(kInf);
    b->set_position({0, kNaN});
    // 7 matches no body type; the cast compiles, so the setter has to refuse it at run time.
    b->set_bodyType(static_cast<RigidbodyType2D>(7));
    EXPECT_EQ(b->velocity(), (Vector2{1, 1}));
    EXPECT_EQ(b->gravityScale(), 0);
    EXPECT_EQ(b->bodyType(), RigidbodyType2D::Dynamic);
    // Each of the four refused setters logs one message naming the object.
    EXPECT_EQ(log.Count("Rigidbody2D 'no gravity'"), 4u);

    // A gravity written as NaN stops the body rather than poisoning its position.
    Physics2D::gravity = {kNaN, 0};
    player.Step(0.02);
    // Gravity is static and shared by all tests in the process, so it has to be put back.
    Physics2D::gravity = {0, -9.81f};
    Vector2 p = bodies[0]->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// Collects what all handlers hear, in call order. It lives outside the components because tests
// destroy some of them before reading it.
std::vector<std::string> g_heard;

// Records each trigger callback as tag, event and the other object's name, for example "coin enter
// zone".
class TriggerEar : public Component, public TriggerHandler2D {
public:
    std::string tag;
    void OnTriggerEnter2D(Collider2D* other) override { Hear("enter", other); }
    void OnTriggerStay2D(Collider2D* other) override { Hear("stay", other); }
    void OnTriggerExit2D(Collider2D* other) override { Hear("exit", other); }

private:
    void Hear(const char* what, Collider2D* other) {
        // The other side is null once its collider has been destroyed, which happens when a
        // contact ends that way.
        g_heard.push_back(tag + " " + what + " " + (other ? other->gameObject()->name() : std::string("null")));
    }
};

struct TriggerTest : PhysicsTest {
    void SetUp() override {
        g_heard.clear();
        // Matches the 0.02 passed to Step, so each such call runs exactly one fixed step and
        // reports once.
        player.set_fixedDeltaTime(0.02f);
    }
    // Makes an object with a collider and one TriggerEar per tag. Ears are added in list order,
    // which is also the order in which they hear a contact.
    Collider2D* Make(const char* name, bool trigger, std::vector<const char*> ears) {
        GameObject* go = GameObject::Create(name);
        // The two branches have unrelated pointer types, so one is cast to the shared base to give
        // the expression a type.
        Collider2D* c = trigger ? static_cast<Collider2D*>(go->AddComponent<CircleCollider2D>())
                                : go->AddComponent<BoxCollider2D>();
        c->isTrigger = trigger;
        for (const char* e : ears) go->AddComponent<TriggerEar>()->tag = e;
        return c;
    }
    using Heard = std::vector<std::string>;
};

TEST_F(TriggerTest, ContactsReportEnterStayExitToBothSidesInOrder) {
    Collider2D* zone = Make("zone", true, {"zone.1", "zone.2"});
    Collider2D* coin = Make("coin", false, {"coin"});
    Collider2D* gem = Make("gem", false, {"gem"});
    zone->gameObject()->GetComponents<TriggerEar>()[1]->set_enabled(false);  // disabled handlers still hear

    ASSERT_TRUE(Physics2D::BeginTriggerContact(zone, coin));
    // The gem is named first here, unlike in the call above. Contacts are reported in the order
    // they began, and within each the side named first hears first, so the gem comes before both
    // zone ears.
    ASSERT_TRUE(Physics2D::BeginTriggerContact(gem, zone));
    EXPECT_TRUE(g_heard.empty());  // reported in the physics step
    player.Step(0.02);
    EXPECT_EQ(g_heard, (Heard{"zone.1 enter coin", "zone.2 enter coin", "coin enter zone", "gem enter zone",
                              "zone.1 enter gem", "zone.2 enter gem"}));
    g_heard.clear();
    EXPECT_TRUE(Physics2D::BeginTriggerContact(coin, zone));  // already on: no second enter
    // Sides may be given in either order. The exit below still goes to the zone first, as in the
    // call that began the contact.
    EXPECT_TRUE(Physics2D::EndTriggerContact(coin, zone));
    player.Step(0.02);
    EXPECT_EQ(g_heard, (Heard{"zone.1 exit coin", "zone.2 exit coin", "coin exit zone", "gem stay zone",
                              "zone.1 stay gem", "zone.2 stay gem"}));
    g_heard.clear();
    // The contact ended in the last step, so there is nothing left to end.
    EXPECT_FALSE(Physics2D::EndTriggerContact(coin, zone));
    player.Step(0.0);  // no fixed step is due: nothing is reported
    EXPECT_TRUE(g_heard.empty());

    // Begun and ended between two steps: never reported.
    Physics2D::BeginTriggerContact(zone, coin);
    Physics2D::EndTriggerContact(zone, coin);
    // Unlike the coin's contact, this one was reported before, so its exit is due.
    Physics2D::EndTriggerContact(zone, gem);
    player.Step(0.02);
    EXPECT_EQ(g_heard, (Heard{"gem exit zone", "zone.1 exit gem", "zone.2 exit gem"}));
    g_heard.clear();
    // An exit is reported once; another step must stay silent.
    player.Step(0.02);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(TriggerTest, AContactEndsWhenASideGoesAwayAndOnlyLiveSidesHear) {
    Collider2D* zone = Make("zone", true, {"zone"});
    Collider2D* coin = Make("coin", false, {"coin"});
    Collider2D* gem = Make("gem", false, {"gem"});
    Collider2D* orb = Make("orb", false, {"orb"});
    Physics2D::BeginTriggerContact(zone, coin);
    Physics2D::BeginTriggerContact(zone, gem);
    Physics2D::BeginTriggerContact(zone, orb);
    player.Step(0.02);
    g_heard.clear();

    // Three ways for a side to go away: destroyed at once, collider disabled, and whole object
    // inactive.
    Object::DestroyImmediate(coin->gameObject());
    gem->set_enabled(false);
    orb->gameObject()->SetActive(false);
    player.Step(0.02);
    // The coin's ear died with it, so only the zone hears, and is given null. The gem's object is
    // still active, so both sides hear. The orb's object is inactive, so its ear does not, though
    // the zone still gets its name.
    EXPECT_EQ(g_heard, (Heard{"zone exit null", "zone exit gem", "gem exit zone", "zone exit orb"}));
    g_heard.clear();
    player.Step(0.02);
    EXPECT_TRUE(g_heard.empty());
}

// Ends the contact and destroys the handler after it when it enters; begins the contact again when it exits.
class Meddler : public Component, public TriggerHandler2D {
public:
    // Must be set before the first report, because both callbacks pass it on as this object's side
    // of the contact.
    Collider2D* own = nullptr;
    bool rejoin = true;
    void OnTriggerEnter2D(Collider2D* other) override {
        g_heard.push_back("meddler enter");
        Physics2D::EndTriggerContact(other, own);
        // Takes the last ear left on the object, so each enter needs at least one: the first
        // removes "late", the second "coin".
        Object::DestroyImmediate(gameObject()->GetComponents<TriggerEar>().back());
    }
    void OnTriggerExit2D(Collider2D* other) override {
        g_heard.push_back("meddler exit");
        // Reading and clearing the flag in one go lets only the first exit begin a new contact;
        // otherwise the test would cycle through enters and exits.
        if (std::exchange(rejoin, false)) Physics2D::BeginTriggerContact(own, other);
    }
};

TEST_F(TriggerTest, HandlersMayEndBeginAndDestroyDuringReports) {
    Collider2D* zone = Make("zone", true, {});
    Collider2D* coin = Make("coin", false, {"coin"});
    auto* meddler = coin->gameObject()->AddComponent<Meddler>();
    meddler->own = coin;
    // Added after the meddler, so its turn comes later and it can be destroyed before it hears.
    // The zone has no ears, which leaves only the coin's side in the list.
    coin->gameObject()->AddComponent<TriggerEar>()->tag = "late";
    Physics2D::BeginTriggerContact(zone, coin);
    player.Step(0.02);
    EXPECT_EQ(g_heard, (Heard{"coin enter zone", "meddler enter"}));  // the late ear died before its turn
    g_heard.clear();
    // The contact was ended from inside its own enter report, and the exit follows in this next
    // step instead of in the same one.
    player.Step(0.02);
    EXPECT_EQ(g_heard, (Heard{"coin exit zone", "meddler exit"}));
    g_heard.clear();
    player.Step(0.02);  // begun again while it was ending: a new contact
    EXPECT_EQ(g_heard, (Heard{"coin enter zone", "meddler enter"}));
    g_heard.clear();
    player.Step(0.02);  // the coin's ear went the way of the late one
    player.Step(0.02);
    EXPECT_EQ(g_heard, (Heard{"meddler exit"}));
}

TEST_F(TriggerTest, BadContactsAreRefused) {
    Collider2D* a = Make("a", false, {});
    Collider2D* b = Make("b", false, {});
    Collider2D* t = Make("t", true, {});
    LogCapture log;
    // At least one of the two sides must be a trigger, and neither is here.
    EXPECT_FALSE(Physics2D::BeginTriggerContact(a, b));
    EXPECT_TRUE(log.Contains(LogType::Error, "is a trigger"));
    // Refused in turn: a collider against itself, a null side and, below, a disabled collider.
    EXPECT_FALSE(Physics2D::BeginTriggerContact(t, t));
    EXPECT_FALSE(Physics2D::BeginTriggerContact(t, nullptr));
    b->set_enabled(false);
    EXPECT_FALSE(Physics2D::BeginTriggerContact(t, b));
    // These two never began a contact, so ending it reports false.
    EXPECT_FALSE(Physics2D::EndTriggerContact(t, a));
}

}  // namespace
