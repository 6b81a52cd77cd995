// Flying reward items, the sampled flight path and the 2D Bezier curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "battle/bezier.h"
#include "battle/draw_render.h"
#include "battle/fly_item.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/player.h"
#include "engine/random.h"
#include "boot/lua_manager.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// Launches flying items in a stepped player and checks where physics carries them, then compares
// two curve classes with points worked out by hand and a numerical integral. The FlyItemTest
// fixture builds items switched off, so that a test can set the target before activation starts
// the flight; arrivals come back through one callback into a shared vector. The event for the Lua
// teardown is static and outlives a test, so its listener count is taken beforehand as a baseline.
// The curve tests need neither player nor scene.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Arguments are start value, end value, elapsed time and duration. OutQuart half way from 25 to 0
// leaves 25 * 0.5^4 = 1.5625; InQuint half way from 0 to 8 has covered 8 * 0.5^5 = 0.25.
TEST(FlyItemCurves, EasingEndsAndMiddles) {
    struct Case {
        float got, expected;
    };
    const Case cases[] = {
        {FlyItem::OutQuart(25, 0, 0, 3), 25},      {FlyItem::OutQuart(25, 0, 3, 3), 0},
        {FlyItem::OutQuart(25, 0, 1.5f, 3), 1.5625f}, {FlyItem::InQuint(0, 8, 1, 1), 8},
        {FlyItem::InQuint(0, 8, 0, 1), 0},         {FlyItem::InQuint(0, 8, 0.5f, 1), 0.25f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected);
}

// Records the body's velocity as each fixed step begins, before the physics step moves it.
class VelocityProbe : public engine::Component {
public:
    std::vector<Vector2> seen;
    // The body is dereferenced unchecked, so the probe must sit on an object that has a
    // Rigidbody2D. One entry is added per fixed step, which makes the index in seen a step number.
    void FixedUpdate() override { seen.push_back(GetComponent<engine::Rigidbody2D>()->velocity()); }
};

class FlyItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random bursts the same on every run.
        engine::Random::InitState(7);
        // Matches the 0.02 s frames most flights are stepped with, so frames and fixed steps keep
        // pace.
        player.set_fixedDeltaTime(0.02f);
        // Tests compare with this baseline instead of zero, because other listeners may already be
        // bound to the static event.
        disposeBefore = LuaManager::OnLuaEvnDispose().targetCount();
    }
    // An inactive item at `at` with a weightless body: activate it to launch.
    FlyItem* Item(Vector2 at) {
        GameObject* go = GameObject::Create("item");
        // Switched off before FlyItem is added, so it wakes at the first SetActive(true), when the
        // body is in place and the test has set the target.
        go->SetActive(false);
        go->transform()->set_position({at.x, at.y, 0});
        // Without gravity the velocity stays exactly what the item sets, which the step-by-step
        // comparison of velocities depends on.
        go->AddComponent<engine::Rigidbody2D>()->set_gravityScale(0);
        return go->AddComponent<FlyItem>();
    }
    // Stores the transform it is handed, so a test can check both how often an arrival is reported
    // and for which item. It captures the fixture, so it must not be called after the test ends.
    FlyItem::ArriveCallback Counter() {
        return FlyItem::ArriveCallback([this](engine::Transform* t) {
            arrivals.push_back(t);
        });
    }
    engine::Player player;
    std::vector<engine::Transform*> arrivals;
    std::size_t disposeBefore = 0;
};

TEST_F(FlyItemTest, TheBurstNeverPointsUpwards) {
    FlyItem* item = Item({0, 0});
    item->gameObject()->SetActive(true);
    // Each pass reseeds and calls Init again on the same item, which draws a new boom_V2. The
    // ASSERTs stop at the first bad seed and print it.
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        engine::Random::InitState(seed);
        item->Init();
        ASSERT_LE(item->boom_V2.y, 0) << seed;
        float length = item->boom_V2.magnitude();
        // The length lies between 0.7 and 1.3; the 1e-5 margin allows for float rounding in the
        // square root.
        ASSERT_TRUE(length >= 0.7f - 1e-5f && length <= 1.3f + 1e-5f) << seed << " " << length;
    }
}

TEST_F(FlyItemTest, AnItemAtItsTargetReportsAfterTheFirstPhysicsStep) {
    // At a burst speed of 25 a step of 0.005 s moves the item 0.125, inside the 0.2 these tests
    // accept as arrived. The fixture's 0.02 s would carry it 0.5 away and hide the immediate
    // arrival.
    player.set_fixedDeltaTime(0.005f);  // the burst moves it at most 0.125 in one step
    FlyItem* item = Item({3, 4});
    item->SetTarget({3, 4}, Counter(), 1);
    item->gameObject()->SetActive(true);
    // Activation alone reports nothing, even at distance zero; the report needs a physics step.
    EXPECT_TRUE(arrivals.empty());
    player.Step(0.005);
    ASSERT_EQ(arrivals, (std::vector<engine::Transform*>{item->transform()}));
    for (int i = 0; i < 20; ++i) player.Step(0.005);
    EXPECT_EQ(arrivals.size(), 1u);  // the flight has ended
}

TEST_F(FlyItemTest, AFlightBurstsThenHomesInWithVelocityRenewedEverySecondStep) {
    FlyItem* item = Item({6, 2});
    // Added while the item is still inactive, so it records from the first fixed step of the
    // flight.
    auto* probe = item->gameObject()->AddComponent<VelocityProbe>();
    item->SetTarget({0, 0}, Counter(), 2);
    item->gameObject()->SetActive(true);  // wakes and draws a burst, then launches
    item->gameObject()->SetActive(false);
    // Read between the two activations: this is the vector the next flight uses, as a launch
    // replaces boom_V2 with a new draw straight away.
    Vector2 burst = item->boom_V2;
    item->gameObject()->SetActive(true);
    EXPECT_NE(item->boom_V2, burst);  // drawn again for the next activation
    EXPECT_EQ(item->transform()->localScale(), (Vector3{2, 2, 2}));  // scale 2 at full size

    int frames = 0;
    // The limit of 1000 frames turns a flight that misses its target into a failed assertion below
    // instead of an endless loop.
    while (arrivals.empty() && frames < 1000) {
        player.Step(0.02);
        ++frames;
    }
    ASSERT_EQ(arrivals.size(), 1u);
    Vector3 at = item->transform()->position();
    EXPECT_LE(Vector2(at.x, at.y).magnitude(), 0.2f);
    // The first cycle ran with the frame's zero time step: the burst alone, 25 along the old burst.
    ASSERT_GE(probe->seen.size(), 4u);
    // Only the direction of the burst sets the velocity; its random length of 0.7 to 1.3 drops out
    // in normalized().
    Vector2 expected = burst.normalized() * 25;
    EXPECT_NEAR(probe->seen[0].x, expected.x, 1e-4f);
    EXPECT_NEAR(probe->seen[0].y, expected.y, 1e-4f);
    // Compares steps 0 and 1, 2 and 3, and so on. Exact equality holds because nothing touches the
    // velocity between two renewals; i + 1 < size skips an unpaired last step.
    for (std::size_t i = 0; i + 1 < probe->seen.size(); i += 2) EXPECT_EQ(probe->seen[i], probe->seen[i + 1]) << i;
    // While the burst fades the velocity changes from one cycle to the next.
    for (std::size_t i = 1; i + 1 < probe->seen.size() && i < 30; i += 2) EXPECT_NE(probe->seen[i], probe->seen[i + 1]) << i;
    // It shrinks only after i = 6 (progress 0.2 per cycle), never below half of its scale.
    Vector3 s = item->transform()->localScale();
    EXPECT_GE(s.x, 1 - 1e-5f);
    EXPECT_LE(s.x, 2 + 1e-5f);

    // Each activation starts over at full size.
    item->gameObject()->SetActive(false);
    // A scale the item does not set itself, so reading 2 afterwards proves that activation rewrote
    // it. SetTarget is not called again: the scale from the first call is kept.
    item->transform()->set_localScale({5, 5, 5});
    item->gameObject()->SetActive(true);
    EXPECT_EQ(item->transform()->localScale(), (Vector3{2, 2, 2}));
}

TEST_F(FlyItemTest, WithoutATargetItFliesToTheOrigin) {
    FlyItem* item = Item({-3, 1});
    item->gameObject()->SetActive(true);
    // Gives the flight 600 frames, 12 s, and also ends if the item switches itself off.
    for (int i = 0; i < 600 && item->gameObject()->activeSelf(); ++i) {
        player.Step(0.02);
        Vector3 p = item->transform()->position();
        if (Vector2(p.x, p.y).magnitude() <= 0.2f) break;
    }
    Vector3 p = item->transform()->position();
    EXPECT_LE(Vector2(p.x, p.y).magnitude(), 0.2f);
    EXPECT_TRUE(arrivals.empty());
}

TEST_F(FlyItemTest, DestroyedOrSwitchedOffMidFlightItStopsQuietly) {
    FlyItem* gone = Item({8, 0});
    gone->SetTarget({0, 0}, Counter(), 1);
    gone->gameObject()->SetActive(true);
    FlyItem* paused = Item({-8, 0});
    paused->SetTarget({0, 0}, Counter(), 1);
    paused->gameObject()->SetActive(true);
    // Five frames are 0.1 s, too short to cover the 8 units to the target, so both items are
    // stopped in mid-flight.
    for (int i = 0; i < 5; ++i) player.Step(0.02);
    engine::Object::Destroy(gone->gameObject());
    paused->gameObject()->SetActive(false);
    // Taken after switching off. The 300 frames that follow must leave it exactly unchanged, so
    // neither the item nor its body may go on moving.
    Vector3 held = paused->transform()->position();
    for (int i = 0; i < 300; ++i) player.Step(0.02);
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(paused->transform()->position(), held);
    // The destroyed item no longer listens for the Lua teardown; the paused one still does.
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), disposeBefore + 1);
}

TEST_F(FlyItemTest, TheLuaTeardownDropsTheCallback) {
    FlyItem* item = Item({2, 0});
    item->SetTarget({0, 0}, Counter(), 1);
    item->SetTarget({0, 0}, Counter(), 1);  // subscribes once however often it is set
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), disposeBefore + 1);
    item->gameObject()->SetActive(true);
    LuaManager* host = LuaManager::CreateInstance();
    // Destroying the host raises the teardown event while the item is in flight; the item stays
    // alive but loses its callback.
    engine::Object::DestroyImmediate(host->gameObject());  // the Lua host's teardown
    EXPECT_FALSE(item->callback);
    // 12 s is ample for 2 units, so a callback that had survived would show up in arrivals.
    for (int i = 0; i < 600; ++i) player.Step(0.02);
    EXPECT_TRUE(arrivals.empty());
    // The teardown emptied the event: bound again, the item listens again.
    item->SetTarget({0, 0}, Counter(), 1);
    // Compared with 1 and not with disposeBefore + 1, because the teardown also removed the
    // listeners counted in the baseline.
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), 1u);
    engine::Object::DestroyImmediate(item->gameObject());
    // The event tests false once its last listener has gone, so destroying the item must have
    // unsubscribed it.
    EXPECT_FALSE(LuaManager::OnLuaEvnDispose());
}

TEST_F(FlyItemTest, AnArrivalThatDestroysTheItemEndsCleanly) {
    FlyItem* item = Item({1, 1});
    int calls = 0;
    item->SetTarget({1, 1}, FlyItem::ArriveCallback([&](engine::Transform* t) {
                        ++calls;
                        // The item is destroyed inside its own arrival report, so whatever runs
                        // after the callback must not touch the item again. The further steps
                        // would expose a second report.
                        engine::Object::DestroyImmediate(t->gameObject());
                    }),
                    1);
    player.set_fixedDeltaTime(0.005f);
    item->gameObject()->SetActive(true);
    for (int i = 0; i < 10; ++i) player.Step(0.005);
    EXPECT_EQ(calls, 1);
}

TEST_F(FlyItemTest, AnItemWithoutABodyIsReported) {
    engine::LogCapture log;
    GameObject* go = GameObject::Create("bodiless");
    go->transform()->set_position({5, 0, 0});
    // The object is active, so FlyItem wakes inside AddComponent and the error is logged there;
    // the capture has to exist before this line.
    auto* item = go->AddComponent<FlyItem>();
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "no Rigidbody2D"));
    item->SetTarget({0, 0}, Counter(), 1);
    for (int i = 0; i < 5; ++i) player.Step(0.02);  // no body to move: nothing breaks
    EXPECT_TRUE(arrivals.empty());
}

void ExpectPoints(const std::vector<Vector3>& got, const std::vector<Vector3>& expected) {
    // A fatal assertion leaves only this helper, not the calling test. It still protects the loop
    // from indexing past the shorter list.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(got[i].z, expected[i].z, 1e-5f) << i;
    }
}

TEST(DrawRenderTest, SamplesTheBulgingCurve) {
    // The control point is the middle (5, 0, 0) moved by 5 along the direction, giving (5, 5, 0).
    // Two segments yield three points; the middle one is 0.25 * start + 0.5 * control + 0.25 * end
    // = (5, 2.5, 0).
    DrawRender d({0, 0, 0}, {10, 0, 0}, {0, 1, 0}, 5, 2);
    ExpectPoints({d.control}, {{5, 5, 0}});
    ExpectPoints(d.GetBeizerList(), {{0, 0, 0}, {5, 2.5f, 0}, {10, 0, 0}});
    ExpectPoints(d.DrawWire(), d.GetBeizerList());
    // The other side, and a bulge along z.
    ExpectPoints({DrawRender({0, 0, 0}, {10, 0, 0}, {0, -3, 0}, 5, 1).control}, {{5, -5, 0}});
    // Only the part of the direction at right angles to the line counts: (0, 1, 2) loses its y
    // part, and the rest, scaled to length 1, moves the middle (0, 2, 0) to (0, 2, 1).
    ExpectPoints({DrawRender({0, 0, 0}, {0, 4, 0}, {0, 1, 2}, 1, 1).control}, {{0, 2, 1}});
    // The curve is quadratic, with three points. At t = 0.25 the weights are 0.5625, 0.375 and
    // 0.0625, so x = 1.5 + 0.5 = 2 and y = 1.5.
    ExpectPoints({DrawRender::CalculateCubicBezierPoint(0.25f, {0, 0, 0}, {4, 4, 0}, {8, 0, 0})}, {{2, 1.5f, 0}});
}

TEST(DrawRenderTest, DegenerateCurvesAreStraightOrSinglePoints) {
    DrawRender none;
    EXPECT_EQ(none.direction, (Vector3{0, 1, 0}));
    EXPECT_EQ(none.control, Vector3{});
    ExpectPoints(none.GetBeizerList(), {{0, 0, 0}});

    ExpectPoints({DrawRender({1, 1, 1}, {1, 1, 1}, {0, 1, 0}, 5, 3).control}, {{1, 1, 1}});  // coincident ends
    // Nothing is left of the direction at right angles to the line, so there is no bulge and the
    // control point stays in the middle.
    ExpectPoints({DrawRender({0, 0, 0}, {0, 6, 0}, {0, 1, 0}, 5, 3).control}, {{0, 3, 0}});  // direction along the line
    ExpectPoints({DrawRender({0, 0, 0}, {4, 0, 0}, {0, 0, 0}, 5, 3).control}, {{2, 0, 0}});  // no direction
    // Zero segments give the start point alone, not start and end. The negative count below gives
    // the same list but also logs an error.
    ExpectPoints(DrawRender({2, 0, 0}, {4, 0, 0}, {0, 1, 0}, 1, 0).GetBeizerList(), {{2, 0, 0}});

    engine::LogCapture log;
    ExpectPoints(DrawRender({2, 0, 0}, {4, 0, 0}, {0, 1, 0}, 1, -4).GetBeizerList(), {{2, 0, 0}});
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "negative"));
}

// Simpson's rule over the curve's speed, the reference for the closed form.
double NumericLength(const Bezier& b, double t) {
    // Simpson's rule needs an even number of intervals.
    const int n = 2000;
    auto speed = [&](double s) {
        // The derivative of the curve is 2 * (a + b * s), with a = control - start and b = end - 2
        // * control + start. For the arch at s = 0 that is (2, 4). Doubles keep rounding well
        // below the 1e-4 tolerance.
        double ax = b.control.x - b.start.x, ay = b.control.y - b.start.y;
        double bx = b.end.x - 2.0 * b.control.x + b.start.x, by = b.end.y - 2.0 * b.control.y + b.start.y;
        double dx = 2 * (ax + bx * s), dy = 2 * (ay + by * s);
        return std::sqrt(dx * dx + dy * dy);
    };
    double h = t / n, sum = speed(0) + speed(t);
    // Inner samples weigh 4 at odd and 2 at even positions, the two ends 1. For t = 0 the step h
    // is zero and so is the result.
    for (int i = 1; i < n; ++i) sum += speed(i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3;
}

TEST(BezierTest, LengthsAndTimesByDistance) {
    // With the control point exactly in the middle the speed is constant, so half the distance
    // falls at t = 0.5. Off-centre control points break that, which is why the curves below need a
    // real search by distance.
    Bezier line({0, 0}, {1, 0}, {2, 0});
    EXPECT_FLOAT_EQ(line.length, 2);
    EXPECT_FLOAT_EQ(line.getTimeByDistance(1), 0.5f);
    EXPECT_FLOAT_EQ(line.getTangentAngle(0.3f), 0);

    struct Case {
        Vector2 start, control, end;
    };
    const Case curves[] = {
        {{0, 0}, {1, 2}, {2, 0}},    // an arch
        {{0, 0}, {0, 0}, {2, 0}},    // control on the start
        {{0, 0}, {1, 0}, {0, 0}},    // coincident ends: out and back
        {{-3, 1}, {5, 7}, {2, -4}},  // lopsided
    };
    for (const Case& c : curves) {
        Bezier b(c.start, c.control, c.end);
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            float got = b.getSegmentLength(t);
            ASSERT_FALSE(std::isnan(got));
            EXPECT_NEAR(got, NumericLength(b, t), 1e-4) << t;
        }
        EXPECT_FLOAT_EQ(b.length, b.getLength());
        for (float share : {0.1f, 0.5f, 0.8f}) {
            float t = b.getTimeByDistance(b.length * share);
            // Checked as a round trip: the time found for a distance is turned back into a length,
            // so no expected time has to be known.
            EXPECT_NEAR(b.getSegmentLength(t), b.length * share, 1e-4f) << share;
        }
        // Distances outside the curve are clamped to exactly 0 or 1, and NaN counts as 0, so
        // callers get a usable time for such input.
        EXPECT_EQ(b.getTimeByDistance(0), 0);
        EXPECT_EQ(b.getTimeByDistance(-1), 0);
        EXPECT_EQ(b.getTimeByDistance(kNaN), 0);
        EXPECT_EQ(b.getTimeByDistance(b.length), 1);
        EXPECT_EQ(b.getTimeByDistance(b.length + 5), 1);
    }
    // Out and back: the curve turns at t = 0.5, where x = 2 * 0.25 * 1 = 0.5, so the way is 0.5
    // twice.
    EXPECT_NEAR(Bezier({0, 0}, {1, 0}, {0, 0}).length, 1, 1e-6f);
    // At the start the tangent points at the control point; the angle is in radians, about 1.107
    // here.
    EXPECT_NEAR(Bezier({0, 0}, {1, 2}, {2, 0}).getTangentAngle(0), std::atan2(2.0f, 1.0f), 1e-6f);
    ExpectPoints({Vector3{Bezier({0, 0}, {1, 2}, {2, 0}).getPoint(0.5f).x, Bezier({0, 0}, {1, 2}, {2, 0}).getPoint(0.5f).y, 0}},
                 {{1, 1, 0}});
}

TEST(BezierTest, APointCurveHasNoLengthAndNoNaN) {
    Bezier dot({3, 3}, {3, 3}, {3, 3});
    EXPECT_EQ(dot.length, 0);
    EXPECT_EQ(dot.getSegmentLength(0.5f), 0);
    // Any positive distance lies beyond a curve of length zero, so the time is its end. The
    // tangent has no direction here, and only NaN is ruled out.
    EXPECT_EQ(dot.getTimeByDistance(1), 1);
    EXPECT_FALSE(std::isnan(dot.getTangentAngle(0.5f)));
    Bezier none;
    EXPECT_EQ(none.length, 0);
    EXPECT_EQ(none.getPoint(0.5f), Vector2{});
}

}  // namespace
