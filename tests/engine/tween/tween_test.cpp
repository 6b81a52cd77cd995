/*
 * Drives the tween library through a Player stepped by hand, so that time is exact and results can
 * be computed on paper. Ease curves are compared with separate formulas; the other tests create
 * tweens on local values or transforms, step frames and check values, callbacks and lifetimes. The
 * library keeps its tweens and default ease in static state, which the fixture clears around each
 * of its tests. Later tests cover changes made from inside callbacks and setters, and compare the
 * manager's fast path with its generic one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/transform.h"
#include "engine/tween/dotween.h"

using namespace engine;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct TweenTest : ::testing::Test {
    void SetUp() override {
        DOTween::Clear();
        // One test changes the default ease, which is static and would carry over into the next.
        DOTween::set_defaultEaseType(Ease::OutQuad);
    }
    // Tweens hold references to locals of the test body, which are gone by now, so no tween may be
    // left for a later step.
    void TearDown() override { DOTween::Clear(); }
    void Steps(int n, double dt) {
        for (int i = 0; i < n; ++i) player.Step(dt);
    }
    Player player;
};

// A float value with a linear tween towards `end` over `duration`.
struct Value {
    // The tween's getter and setter capture this, so a Value must stay at its address and outlive
    // its tweens.
    float v = 0;
    // Counts writes, which shows whether a tween has touched the value at all, even when it wrote
    // the same number.
    int sets = 0;
    std::shared_ptr<Tweener> To(float end, float duration) {
        auto t = DOTween::To([this] { return v; }, [this](float x) { v = x, ++sets; }, end, duration);
        t->SetEase(Ease::Linear);
        return t;
    }
};

// Closed forms of the standard curves, written independently of the tween code.
double Pow(double b, double e) { return std::pow(b, e); }
// Four parabolas joined at height 1. At t = 1 / 2.75 the first gives 7.5625 / 7.5625 = 1, the
// second dips to 0.75 at 1.5 / 2.75 and is back at 1 at 2 / 2.75, and the last ends on 0.015625 +
// 0.984375 = 1.
double OutBounce(double t) {
    const double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return n * (t - 1.5 / d) * (t - 1.5 / d) + 0.75;
    if (t < 2.5 / d) return n * (t - 2.25 / d) * (t - 2.25 / d) + 0.9375;
    return n * (t - 2.625 / d) * (t - 2.625 / d) + 0.984375;
}
double ElasticIn(double t, double a, double p) {
    // The formula leaves a remainder in the order of 2 to the -10th at t = 0, so the ends are
    // returned as they are.
    if (t == 0 || t == 1) return t;
    // Shifts the sine so that the curve meets 1 at the end: there the product is a * sin(asin(1 /
    // a)) = 1. The amplitude a must be at least 1 for asin to be defined.
    double s = p / (2 * kPi) * std::asin(1 / a);
    return -a * Pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * kPi / p);
}
double ElasticOut(double t, double a, double p) {
    if (t == 0 || t == 1) return t;
    double s = p / (2 * kPi) * std::asin(1 / a);
    // The same shift makes the start meet 0: at t = 0 the product is a * -1 / a = -1, and adding 1
    // cancels it.
    return a * Pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
}

// A plain function pointer is enough because the lambdas in the table capture nothing; they reach
// the constants at namespace scope.
struct EaseCase {
    Ease ease;
    double (*f)(double);
};

// c3 - c1 = 1 makes InBack end on 1, and c1 sets how far it swings below 0, about -0.1 near t =
// 0.42. c1 also serves as the amplitude of the elastic rows.
const double c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1;
// The flash eases are missing here because they depend on a flash count; they have their own test.
const EaseCase kCases[] = {
    {Ease::Linear, [](double t) { return t; }},
    {Ease::InSine, [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {Ease::OutSine, [](double t) { return std::sin(t * kPi / 2); }},
    {Ease::InOutSine, [](double t) { return -(std::cos(kPi * t) - 1) / 2; }},
    {Ease::InQuad, [](double t) { return t * t; }},
    {Ease::OutQuad, [](double t) { return 1 - (1 - t) * (1 - t); }},
    {Ease::InOutQuad, [](double t) { return t < 0.5 ? 2 * t * t : 1 - Pow(-2 * t + 2, 2) / 2; }},
    {Ease::InCubic, [](double t) { return t * t * t; }},
    {Ease::OutCubic, [](double t) { return 1 - Pow(1 - t, 3); }},
    {Ease::InOutCubic, [](double t) { return t < 0.5 ? 4 * t * t * t : 1 - Pow(-2 * t + 2, 3) / 2; }},
    {Ease::InQuart, [](double t) { return Pow(t, 4); }},
    {Ease::OutQuart, [](double t) { return 1 - Pow(1 - t, 4); }},
    {Ease::InOutQuart, [](double t) { return t < 0.5 ? 8 * Pow(t, 4) : 1 - Pow(-2 * t + 2, 4) / 2; }},
    {Ease::InQuint, [](double t) { return Pow(t, 5); }},
    {Ease::OutQuint, [](double t) { return 1 - Pow(1 - t, 5); }},
    {Ease::InOutQuint, [](double t) { return t < 0.5 ? 16 * Pow(t, 5) : 1 - Pow(-2 * t + 2, 5) / 2; }},
    {Ease::InExpo, [](double t) { return t == 0 ? 0 : Pow(2, 10 * t - 10); }},
    {Ease::OutExpo, [](double t) { return t == 1 ? 1 : 1 - Pow(2, -10 * t); }},
    {Ease::InOutExpo,
     [](double t) {
         // The ends are picked out first, since the formula would give 2 to the -10th / 2, about
         // 0.0005, at t = 0, well above the tolerance of the comparison.
         return t == 0 ? 0 : t == 1 ? 1 : t < 0.5 ? Pow(2, 20 * t - 10) / 2 : (2 - Pow(2, -20 * t + 10)) / 2;
     }},
    {Ease::InCirc, [](double t) { return 1 - std::sqrt(1 - t * t); }},
    {Ease::OutCirc, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
    {Ease::InOutCirc,
     [](double t) {
         return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - Pow(-2 * t + 2, 2)) + 1) / 2;
     }},
    {Ease::InElastic, [](double t) { return ElasticIn(t, c1, 0.3); }},
    {Ease::OutElastic, [](double t) { return ElasticOut(t, c1, 0.3); }},
    {Ease::InOutElastic,
     [](double t) {
         // Each half is the in/out curve at double speed; the period stays that of the whole (0.45).
         if (t == 0 || t == 1) return t;
         // h runs from -1 to 1 with 0 at the middle, so t = 0.25 gives h = -0.5; its sign selects
         // the half.
         double s = 0.45 / (2 * kPi) * std::asin(1 / c1), h = 2 * t - 1;
         if (h < 0) return -0.5 * c1 * Pow(2, 10 * h) * std::sin((h - s) * 2 * kPi / 0.45);
         return 0.5 * c1 * Pow(2, -10 * h) * std::sin((h - s) * 2 * kPi / 0.45) + 1;
     }},
    {Ease::InBack, [](double t) { return c3 * t * t * t - c1 * t * t; }},
    {Ease::OutBack, [](double t) { return 1 + c3 * Pow(t - 1, 3) + c1 * Pow(t - 1, 2); }},
    {Ease::InOutBack,
     [](double t) {
         // At t = 0.25 this is 0.25 * (1.797 - 2.595) / 2, about -0.1, so the curve goes below the
         // start before rising.
         return t < 0.5 ? (Pow(2 * t, 2) * ((c2 + 1) * 2 * t - c2)) / 2
                        : (Pow(2 * t - 2, 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
     }},
    {Ease::InBounce, [](double t) { return 1 - OutBounce(1 - t); }},
    {Ease::OutBounce, [](double t) { return OutBounce(t); }},
    {Ease::InOutBounce,
     [](double t) { return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2; }},
};

}  // namespace

TEST(EaseTest, CurvesMatchTheirClosedFormsAtSamplePoints) {
    // The sample points include both ends and the middle, where the two-part curves change
    // formula. The tolerance allows for the tested code working in float while the formulas use
    // double.
    for (const EaseCase& c : kCases)
        for (double t : {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1.0})
            EXPECT_NEAR(EvaluateEase(c.ease, static_cast<float>(t)), c.f(t), 2e-5)
                << EaseName(c.ease) << " at " << t;
}

TEST(EaseTest, FlashAlternatesBetweenEndsOncePerFlash) {
    // Two flashes: up to the end value, back to the start.
    struct {
        Ease ease;
        float t, expected;
    } rows[] = {{Ease::Flash, 0.25f, 0.5f},   {Ease::Flash, 0.5f, 1},      {Ease::Flash, 0.75f, 0.5f},
                {Ease::Flash, 1, 0},          {Ease::InFlash, 0.25f, 0.25f}, {Ease::OutFlash, 0.25f, 0.75f},
                {Ease::InOutFlash, 0.5f, 1},  {Ease::InFlash, 0.75f, 0.25f}};
    // With two flashes, t = 0.25 is half way through the first leg: Flash gives 0.5, InFlash 0.5 *
    // 0.5 = 0.25 and OutFlash 1 - 0.25 = 0.75. At 0.75 the way back mirrors the way up.
    for (auto& r : rows) EXPECT_NEAR(EvaluateEase(r.ease, r.t, 2, 0), r.expected, 1e-5) << EaseName(r.ease) << r.t;
    // Three flashes end on the end value.
    EXPECT_NEAR(EvaluateEase(Ease::Flash, 1, 3, 0), 1, 1e-5);
}

TEST(EaseTest, NumbersTruncateAndOutOfRangeFallsBackWithWarning) {
    LogCapture log;
    // 6.9 is cut to 6 and -0.5 to 0, so both count as valid; 35 is the last number in range.
    EXPECT_EQ(EaseFromNumber(6.9, Ease::Linear), Ease::OutQuad);
    EXPECT_EQ(EaseFromNumber(35, Ease::Linear), Ease::InOutFlash);
    EXPECT_EQ(EaseFromNumber(-0.5, Ease::Linear), Ease::Unset);
    EXPECT_FALSE(log.Contains(LogType::Warning, "ease"));
    // 36 and -1 are the first values outside on either side. The others cannot be converted to an
    // integer with a defined result, so the range has to be checked before the cast.
    for (double bad : {36.0, -1.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
        log.Clear();
        EXPECT_EQ(EaseFromNumber(bad, Ease::InBack), Ease::InBack) << bad;
        EXPECT_TRUE(log.Contains(LogType::Warning, "ease")) << bad;
    }
    EXPECT_EQ(EaseFromName("OutBack"), Ease::OutBack);
    EXPECT_EQ(EaseFromName("InOutFlash"), Ease::InOutFlash);
    EXPECT_FALSE(EaseFromName("outback"));
    EXPECT_FALSE(EaseFromName("OutBack "));
    // The explicit length of 8 keeps the NUL and the x in the name; a comparison that stopped at
    // the NUL would take it for Linear.
    EXPECT_FALSE(EaseFromName(std::string("Linear\0x", 8)));
}

TEST_F(TweenTest, ValueTweenAdvancesPerFrameAndCompletesOnce) {
    Value x;
    int completes = 0, kills = 0;
    auto t = x.To(10, 1);
    t->OnComplete([&] { ++completes; })->OnKill([&] { ++kills; });
    EXPECT_EQ(DOTween::TotalPlayingTweens(), 1);
    std::vector<float> seen;
    // Four steps of 0.25 finish the tween; the fifth shows that a finished tween neither moves the
    // value nor calls back again.
    for (int i = 0; i < 5; ++i) {
        player.Step(0.25);
        seen.push_back(x.v);
    }
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 5, 7.5f, 10, 10}));
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(DOTween::TotalPlayingTweens(), 0);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndUnsetTakesIt) {
    float v = 0;
    auto t = DOTween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1);
    EXPECT_EQ(t->ease(), Ease::OutQuad);
    player.Step(0.5);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75.
    EXPECT_NEAR(v, 0.75f, 1e-6);
    DOTween::set_defaultEaseType(Ease::InQuad);
    // Unset is replaced by the default in force at this call, which is now InQuad, not by the one
    // the tween was created with.
    EXPECT_EQ(t->SetEase(Ease::Unset)->ease(), Ease::InQuad);
    LogCapture log;
    // Neither Unset nor a number outside the enum may become the default, or tweens relying on it
    // would have no curve. Both are refused with a log entry and InQuad stays.
    DOTween::set_defaultEaseType(Ease::Unset);
    DOTween::set_defaultEaseType(static_cast<Ease>(99));
    EXPECT_EQ(DOTween::defaultEaseType(), Ease::InQuad);
    EXPECT_EQ(log.Count("defaultEaseType"), 2u);
    // A bad number or name also falls back to the default ease and keeps the tween usable.
    EXPECT_EQ(t->SetEaseNumber(1e9)->ease(), Ease::InQuad);
    EXPECT_EQ(t->SetEaseName("Nope")->ease(), Ease::InQuad);
    EXPECT_EQ(t->SetEaseName("InOutBounce")->ease(), Ease::InOutBounce);
}

TEST_F(TweenTest, DelayWaitsThenReadsTheStartAndStartsOnce) {
    Value x;
    int starts = 0;
    x.To(1, 1)->SetDelay(0.5f)->OnStart([&] { ++starts; });
    player.Step(0.25);
    x.v = 4;  // moved during the delay: the tween starts from here
    // The delay ends exactly here with no time left over, so the tween starts at position 0: it
    // reads 4 and writes 4 back, which is the single set counted below.
    player.Step(0.25);
    EXPECT_EQ(x.sets, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_FLOAT_EQ(x.v, 4);
    player.Step(0.5);
    // Half way from 4 to 1.
    EXPECT_FLOAT_EQ(x.v, 2.5f);
    player.Step(0.75);  // a step past the end lands on the end
    EXPECT_FLOAT_EQ(x.v, 1);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, StartIsCapturedAtTheFirstUpdateNotAtCreation) {
    GameObject* go = GameObject::Create("mover");
    Transform* tr = go->transform();
    auto t = TransformTweens::DOMove(tr, {10, 0, 0}, 1);
    t->SetEase(Ease::Linear);
    // Moved after creation and before the first step. Half way from (6, 2, 0) to (10, 0, 0) is (8,
    // 1, 0), whereas a start read at creation would give x = 5.
    tr->set_position({6, 2, 0});
    player.Step(0.5);
    EXPECT_FLOAT_EQ(tr->position().x, 8);
    EXPECT_FLOAT_EQ(tr->position().y, 1);
    player.Step(0.5);
    EXPECT_FLOAT_EQ(tr->position().x, 10);
    EXPECT_FLOAT_EQ(tr->position().y, 0);
}

TEST_F(TweenTest, RelativeEndIsAddedToTheStart) {
    Value x;
    x.v = 3;
    x.To(2, 1)->SetRelative();
    player.Step(1);
    // 3 + 2; an absolute end would give 2.
    EXPECT_FLOAT_EQ(x.v, 5);
}

TEST_F(TweenTest, LoopsRestartYoyoIncrementalAndForever) {
    struct {
        LoopType type;
        int loops;
        std::vector<float> expected;  // at 0.75, 1.25, 1.75, 2.0 s
        bool activeAtEnd;
        // Loops finished by 2.0 s, which is two in every row.
        int stepCompletes;
    } rows[] = {
        {LoopType::Restart, 2, {0.75f, 0.25f, 0.75f, 1}, false, 2},
        {LoopType::Yoyo, 2, {0.75f, 0.75f, 0.25f, 0}, false, 2},
        {LoopType::Incremental, 2, {0.75f, 1.25f, 1.75f, 2}, false, 2},
        {LoopType::Yoyo, -1, {0.75f, 0.75f, 0.25f, 0}, true, 2},
        {LoopType::Restart, -1, {0.75f, 0.25f, 0.75f, 0}, true, 2},
    };
    for (auto& r : rows) {
        DOTween::Clear();
        Value x;
        int steps = 0, completes = 0;
        auto t = x.To(1, 1);
        t->SetLoops(r.loops, r.type)->OnStepComplete([&] { ++steps; })->OnComplete([&] { ++completes; });
        std::vector<float> seen;
        // These steps and their sums are exact in binary, so the values can be compared without a
        // tolerance.
        for (double dt : {0.75, 0.5, 0.5, 0.25}) {
            player.Step(dt);
            seen.push_back(x.v);
        }
        // At 1.25 s the second loop is a quarter done: Restart shows 0.25, Yoyo 1 - 0.25 = 0.75
        // and Incremental 1 + 0.25 = 1.25. At 2.0 s a finite Restart rests on its end 1, while an
        // endless one has already begun its next loop at 0.
        EXPECT_EQ(seen, r.expected) << static_cast<int>(r.type) << " x" << r.loops;
        EXPECT_EQ(t->IsActive(), r.activeAtEnd);
        EXPECT_EQ(steps, r.stepCompletes);
        EXPECT_EQ(completes, r.activeAtEnd ? 0 : 1);
    }
}

TEST_F(TweenTest, EndlessLoopsOverAThousandFramesStayOnCourse) {
    Value x;
    auto t = x.To(1, 0.5f);
    t->SetLoops(-1, LoopType::Yoyo);
    // 0.0625 is exact in binary, so the 160 steps add up to 10 s without drift and the check falls
    // right on a turning point.
    Steps(160, 0.0625);  // 10 s: 20 legs, ending on an even one
    EXPECT_NEAR(x.v, 0, 1e-3);
    EXPECT_EQ(t->CompletedLoops(), 20);
    EXPECT_TRUE(t->IsPlaying());
}

TEST_F(TweenTest, SequenceAppendJoinInsertIntervalAndCallbacks) {
    Value a, b, c, d;
    std::vector<std::string> calls;
    auto seq = DOTween::Sequence();
    // Append goes to the end of the timeline, Join starts together with the last appended tween,
    // and Insert takes a time counted from the sequence's start. Only what reaches past the end
    // lengthens the sequence, so the total is 1 + 1 + 0.5 = 2.5.
    seq->Append(a.To(1, 1))                                   // 0 .. 1
        ->Append(b.To(1, 1))                                  // 1 .. 2
        ->Join(c.To(1, 0.5f))                                 // 1 .. 1.5
        ->Insert(0.25f, d.To(1, 0.5f))                        // 0.25 .. 0.75
        ->AppendInterval(0.5f)                                // .. 2.5
        ->AppendCallback([&] { calls.push_back("end"); })     // 2.5
        ->InsertCallback(1.2f, [&] { calls.push_back("mid"); });
    seq->OnComplete([&] { calls.push_back("complete"); });
    EXPECT_FLOAT_EQ(seq->Duration(), 2.5f);
    EXPECT_EQ(DOTween::TotalPlayingTweens(), 1);  // the nested ones are the sequence's
    player.Step(0.5);
    EXPECT_FLOAT_EQ(a.v, 0.5f);
    // d runs from 0.25 to 0.75, so at 0.5 it is half done.
    EXPECT_FLOAT_EQ(d.v, 0.5f);
    EXPECT_EQ(b.sets, 0);  // not reached yet: nothing read or written
    player.Step(0.75);     // 1.25
    EXPECT_FLOAT_EQ(a.v, 1);
    EXPECT_FLOAT_EQ(d.v, 1);
    EXPECT_FLOAT_EQ(b.v, 0.25f);
    EXPECT_FLOAT_EQ(c.v, 0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"mid"}));
    player.Step(1);  // 2.25
    EXPECT_FLOAT_EQ(b.v, 1);
    EXPECT_FLOAT_EQ(c.v, 1);
    EXPECT_TRUE(seq->IsActive());
    player.Step(0.25);
    // A callback placed at the very end still fires, and does so before the sequence's own
    // completion.
    EXPECT_EQ(calls, (std::vector<std::string>{"mid", "end", "complete"}));
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, SequenceChildReadsItsStartWhenReached) {
    GameObject* go = GameObject::Create("card");
    Transform* tr = go->transform();
    // Created while y is 0 and nested after a tween that raises y to 100. A start read now would
    // make it run from 0 to 0.
    auto fall = TransformTweens::DOLocalMoveY(tr, 0, 0.8f);
    fall->SetEase(Ease::Linear);
    auto seq = DOTween::Sequence();
    seq->Append(TransformTweens::DOLocalMoveY(tr, 100, 0.2f))->Append(fall);
    player.Step(0.2);
    EXPECT_FLOAT_EQ(tr->localPosition().y, 100);
    player.Step(0.4);
    // 0.4 s into the 0.8 s fall, so half of the 100 is left.
    EXPECT_NEAR(tr->localPosition().y, 50, 1e-3);
    // A step over a whole child still runs it to its end.
    DOTween::Clear();
    Value p, q;
    auto s2 = DOTween::Sequence();
    s2->Append(p.To(1, 0.1f))->Append(q.To(1, 0.1f))->AppendInterval(1);
    // This step jumps past both 0.1 s children, yet each must land on its end value.
    player.Step(0.5);
    EXPECT_FLOAT_EQ(p.v, 1);
    EXPECT_FLOAT_EQ(q.v, 1);
}

TEST_F(TweenTest, SequenceLoopsRewindOrReverseTheirChildren) {
    Value a, b;
    int mids = 0;
    auto seq = DOTween::Sequence();
    seq->Append(a.To(1, 1))->Append(b.To(1, 1))->InsertCallback(0.5f, [&] { ++mids; });
    seq->SetLoops(2, LoopType::Restart);
    player.Step(2.5);  // second loop, 0.5 in: b rewound to its start
    EXPECT_FLOAT_EQ(a.v, 0.5f);
    EXPECT_FLOAT_EQ(b.v, 0);
    // The callback sits at 0.5 in a loop of 2 s, so it fires at 0.5 and again at 2.5, the time
    // just reached.
    EXPECT_EQ(mids, 2);

    DOTween::Clear();
    Value c, e;
    auto yoyo = DOTween::Sequence();
    yoyo->Append(c.To(1, 1))->Append(e.To(1, 1));
    yoyo->SetLoops(2, LoopType::Yoyo);
    // The second loop runs backwards from 2 s, so 0.5 s into it the position is 1.5: half of e
    // undone and c still at its end.
    player.Step(2.5);  // back half way through e
    EXPECT_FLOAT_EQ(c.v, 1);
    EXPECT_FLOAT_EQ(e.v, 0.5f);
    player.Step(1.5);
    EXPECT_FLOAT_EQ(c.v, 0);
    EXPECT_FALSE(yoyo->IsActive());
}

TEST_F(TweenTest, OneLongStepPlaysTheTimelineInTimeOrder) {
    std::vector<std::string> calls;
    Value a;
    auto mid = a.To(1, 0.25f);
    mid->OnComplete([&] { calls.push_back("tween"); });
    auto seq = DOTween::Sequence();
    // Entries are added out of time order on purpose: late at 1, early at 0.1, and the tween from
    // 0.5 to 0.75. A single step over them must sort by time and not by insertion.
    seq->AppendInterval(1)
        ->AppendCallback([&] { calls.push_back("late"); })
        ->InsertCallback(0.1f, [&] { calls.push_back("early"); })
        ->Insert(0.5f, mid);
    seq->OnComplete([&] { calls.push_back("done"); });
    player.Step(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "tween", "late", "done"}));
    EXPECT_FLOAT_EQ(a.v, 1);
}

TEST_F(TweenTest, SequenceRefusesTweensItCannotOwn) {
    LogCapture log;
    Value a, b;
    auto first = a.To(1, 1);
    auto seq = DOTween::Sequence();
    seq->Append(first);
    auto other = DOTween::Sequence();
    // A tween belongs to one sequence at most; in two it would be stepped from both. A null and
    // the sequence itself are refused as well, so the duration stays 0.
    other->Append(first);  // already nested
    other->Append(nullptr);
    other->Append(other);
    EXPECT_FLOAT_EQ(other->Duration(), 0);
    player.Step(0.5);
    // The timeline is fixed once the sequence has begun to play, so this append is dropped and the
    // duration stays 1.
    seq->Append(b.To(1, 1));  // started: locked
    EXPECT_FLOAT_EQ(seq->Duration(), 1);
    // One message for each of the four refused appends.
    EXPECT_GE(log.Count("Sequence"), 4u);
}

TEST_F(TweenTest, SnappingRoundsEveryValue) {
    Value x;
    x.To(10, 1)->SetSnapping(true);
    Vector3 v{};
    DOTween::To([&] { return v; }, [&](Vector3 n) { v = n; }, Vector3{10, -10, 5}, 1)
        ->SetEase(Ease::Linear)
        ->SetSnapping(true);
    int n = 0;
    DOTween::To([&] { return n; }, [&](int k) { n = k; }, 10, 1)->SetEase(Ease::Linear);
    player.Step(0.33);
    EXPECT_EQ(x.v, 3);
    // Before rounding the vector is (3.3, -3.3, 1.65), so z goes up to 2.
    EXPECT_EQ(v, (Vector3{3, -3, 2}));
    EXPECT_EQ(n, 3);
    player.Step(0.04);  // 0.37
    EXPECT_EQ(x.v, 4);
    // The int tween holds 3.7 here and gives 4: it rounds without being asked to snap, where
    // cutting off would leave 3.
    EXPECT_EQ(n, 4);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTimeScaleIsZero) {
    Value scaled, unscaled;
    scaled.To(1, 1);
    // Passing true makes the tween follow unscaled time, so it moves on while the player's time
    // scale is 0.
    unscaled.To(1, 1)->SetUpdate(true);
    player.set_timeScale(0);
    player.Step(0.5);
    EXPECT_EQ(scaled.v, 0);
    EXPECT_FLOAT_EQ(unscaled.v, 0.5f);
    player.set_timeScale(2);
    player.Step(0.25);
    // 0.25 s at scale 2 counts as 0.5 for the scaled tween, while the other adds the plain 0.25 to
    // its 0.5.
    EXPECT_FLOAT_EQ(scaled.v, 0.5f);
    EXPECT_FLOAT_EQ(unscaled.v, 0.75f);
}

TEST_F(TweenTest, KillWithoutCompletingNeverCallsOnComplete) {
    struct {
        bool complete;
        float value;
        int completes;
    } rows[] = {{false, 0.25f, 0}, {true, 1, 1}};
    for (auto& r : rows) {
        DOTween::Clear();
        Value x;
        int completes = 0, kills = 0;
        auto t = x.To(1, 1);
        t->OnComplete([&] { ++completes; })->OnKill([&] { ++kills; });
        player.Step(0.25);
        t->Kill(r.complete);
        t->Kill(r.complete);  // a second kill does nothing
        player.Step(1);
        EXPECT_FLOAT_EQ(x.v, r.value);
        EXPECT_EQ(completes, r.completes);
        EXPECT_EQ(kills, 1);
        EXPECT_FALSE(t->IsActive());
    }
}

TEST_F(TweenTest, CompleteKeepsAnUnkilledTweenForRestart) {
    Value x;
    int completes = 0;
    auto t = x.To(1, 1);
    // Without auto-kill a finished tween stays active but no longer plays, which is what allows
    // the Restart below.
    t->SetAutoKill(false)->OnComplete([&] { ++completes; });
    player.Step(0.5);
    t->Complete();
    EXPECT_FLOAT_EQ(x.v, 1);
    EXPECT_TRUE(t->IsActive());
    EXPECT_TRUE(t->IsComplete());
    EXPECT_FALSE(t->IsPlaying());
    // Already complete, so OnComplete must not be called a second time.
    t->Complete();
    EXPECT_EQ(completes, 1);
    t->Restart();
    // Restart writes the start value at once, without waiting for the next step.
    EXPECT_FLOAT_EQ(x.v, 0);
    player.Step(0.25);
    EXPECT_FLOAT_EQ(x.v, 0.25f);
    t->Pause();
    player.Step(0.25);
    EXPECT_FLOAT_EQ(x.v, 0.25f);
    t->Play();
    // 0.25 before the pause plus 0.75 now reaches the end again; the paused step did not count.
    player.Step(0.75);
    EXPECT_EQ(completes, 2);
}

TEST_F(TweenTest, KillAllTargetAndId) {
    GameObject* go = GameObject::Create("t");
    Value a, b, c;
    int completes = 0;
    a.To(1, 1)->SetTarget(go)->OnComplete([&] { ++completes; });
    b.To(1, 1)->SetId(Variant(std::string("fx")));
    c.To(1, 1)->SetId(Variant(std::int64_t{7}));
    EXPECT_EQ(DOTween::Kill(Variant(Ref<Object>(go))), 1);
    EXPECT_EQ(DOTween::Kill(Variant(std::string("fx")), true), 1);
    EXPECT_FLOAT_EQ(b.v, 1);
    // The id was stored as the integer 7 and is matched by the floating-point 7.0, so numeric ids
    // compare by value and not by type.
    EXPECT_EQ(DOTween::Kill(Variant(7.0)), 1);
    EXPECT_EQ(DOTween::Kill(Variant()), 0);
    // The one callback belongs to the tween killed by its target, which was killed without
    // completing.
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(DOTween::TotalPlayingTweens(), 0);

    Value d, e;
    d.To(1, 1)->OnComplete([&] { ++completes; });
    e.To(1, 1);
    // The return value is the number of tweens ended, here d and e.
    EXPECT_EQ(DOTween::KillAll(), 2);
    EXPECT_EQ(completes, 0);
    d.To(1, 1)->OnComplete([&] { ++completes; });
    EXPECT_EQ(DOTween::KillAll(true), 1);
    EXPECT_EQ(completes, 1);
    EXPECT_FLOAT_EQ(d.v, 1);
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweenQuietly) {
    GameObject* go = GameObject::Create("doomed");
    Transform* tr = go->transform();
    int callbacks = 0;
    auto t = TransformTweens::DOMove(tr, {5, 0, 0}, 1);
    t->OnComplete([&] { ++callbacks; })->OnKill([&] { ++callbacks; })->OnUpdate([&] { ++callbacks; });
    // Also nested: the sequence goes on with its other tween.
    GameObject* go2 = GameObject::Create("doomed too");
    Value other;
    auto seq = DOTween::Sequence();
    seq->Join(TransformTweens::DOScale(go2->transform(), 3, 1))->Join(other.To(1, 1));
    player.Step(0.25);
    // The single call is OnUpdate from the step above; the same count after the target is gone
    // shows that not even OnKill is called for it.
    EXPECT_EQ(callbacks, 1);
    Object::DestroyImmediate(go);
    Object::DestroyImmediate(go2);
    Steps(5, 0.25);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(callbacks, 1);
    EXPECT_FLOAT_EQ(other.v, 1);
    EXPECT_EQ(DOTween::TotalPlayingTweens(), 0);
    EXPECT_EQ(TransformTweens::DOMove(nullptr, {}, 1), nullptr);
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
    Value a, b, c, made;
    std::shared_ptr<Tweener> tb, self;
    a.To(1, 1)->OnUpdate([&] {
        // tb is still null while this callback is being set up and is assigned before the first
        // step, so b's tween is killed in that step.
        if (tb) tb->Kill();
        // self keeps the tween from being created twice: on the next frame this runs before the
        // new tween has written, so sets is still 0.
        if (made.sets == 0 && !self) self = made.To(1, 0.5f);
    });
    tb = b.To(1, 1);
    c.To(1, 1)->OnUpdate([&] { throw std::runtime_error("bad callback"); });
    LogCapture log;
    player.Step(0.25);
    EXPECT_TRUE(log.Contains(LogType::Exception, "bad callback"));
    EXPECT_FALSE(tb->IsActive());
    EXPECT_FLOAT_EQ(c.v, 0.25f);  // its own update still happened; the manager went on
    EXPECT_EQ(made.sets, 0);      // created tweens start next frame
    player.Step(0.25);
    // Made in the first frame and first stepped in the second: 0.25 of its 0.5 s.
    EXPECT_FLOAT_EQ(made.v, 0.5f);
    EXPECT_FLOAT_EQ(a.v, 0.5f);

    // A callback that clears everything, one that kills its own tween, one that restarts it.
    DOTween::Clear();
    Value k, l;
    std::shared_ptr<Tweener> tk;
    tk = k.To(1, 1);
    tk->OnUpdate([&] { tk->Kill(); });
    l.To(1, 0.25f)->OnComplete([&] {
        DOTween::KillAll();
        DOTween::Clear();
        // Created after the clearing, so this tween must survive even though the callback belongs
        // to a tween that was just removed. It runs from 1 to 5, giving 3 after half its time.
        l.To(5, 1);
    });
    player.Step(0.25);
    EXPECT_FALSE(tk->IsActive());
    player.Step(0.5);
    EXPECT_FLOAT_EQ(l.v, 1 + 4 * 0.5f);
    EXPECT_EQ(DOTween::TotalPlayingTweens(), 1);
}

TEST_F(TweenTest, ThrowingSetterEndsOnlyItsTween) {
    LogCapture log;
    Value ok;
    // The exception is logged and ends this tween alone; the one created after it is still stepped
    // in the same frame.
    auto bad = DOTween::To([] { return 0.0f; }, [](float) { throw std::runtime_error("setter failed"); }, 1, 1);
    ok.To(1, 1);
    player.Step(0.5);
    EXPECT_TRUE(log.Contains("setter failed"));
    EXPECT_FALSE(bad->IsActive());
    EXPECT_FLOAT_EQ(ok.v, 0.5f);

    // A completing kill-all goes past a setter that throws.
    log.Clear();
    auto bad2 = DOTween::To([] { return 0.0f; }, [](float) { throw std::runtime_error("setter failed"); }, 1, 1);
    Value later;
    later.To(1, 1);
    // Counts ok, bad2 and later; the first bad tween has already ended. bad2 throws when it is
    // moved to its end, yet the ones after it are completed too.
    EXPECT_EQ(DOTween::KillAll(true), 3);
    EXPECT_TRUE(log.Contains("setter failed"));
    EXPECT_FALSE(bad2->IsActive());
    EXPECT_FLOAT_EQ(ok.v, 1);
    EXPECT_FLOAT_EQ(later.v, 1);
}

TEST_F(TweenTest, HostileTimingsNeitherHangNorCrash) {
    LogCapture log;
    Value nanDuration, zeroForever, hugeLoops, nanDelay;
    int steps = 0;
    // A NaN duration is warned about and then acts as zero, so the value is at its end after the
    // first step.
    nanDuration.To(3, std::nanf(""));
    // Endless loops of zero length would never use up a step's time; the tween has to finish one
    // loop per frame, which gives 2 after two steps.
    zeroForever.To(1, 0)->SetLoops(-1)->OnStepComplete([&] { ++steps; });
    // One step of 0.5 s crosses about 500,000 of these loops, out of 2000 s in total.
    hugeLoops.To(1, 1e-6f)->SetLoops(2000000000)->SetEase(Ease::Linear);
    auto d = nanDelay.To(1, 1);
    d->SetDelay(std::nanf(""));
    EXPECT_TRUE(log.Contains(LogType::Warning, "duration"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "delay"));
    auto t = DOTween::To([] { return 0.0f; }, [](float) {}, 1, std::numeric_limits<float>::infinity());
    player.Step(0.5);
    // A NaN step must add no time, or it would spread into every running tween's position;
    // nanDelay stays at the 0.5 from the step before.
    player.Step(std::nan(""));
    EXPECT_FLOAT_EQ(nanDuration.v, 3);
    EXPECT_EQ(zeroForever.v, 1);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(std::isfinite(hugeLoops.v));
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_FLOAT_EQ(nanDelay.v, 0.5f);  // no delay
}

TEST_F(TweenTest, PathsMoveThroughTheirPointsAtConstantSpeed) {
    GameObject* go = GameObject::Create("walker");
    Transform* tr = go->transform();
    // The path starts at the current position, the origin, so it is 2 + 2 = 4 units long and takes
    // 4 s: one unit per second. After 2.5 s the object is 0.5 up the second leg.
    auto t = TransformTweens::DOPath(tr, {{2, 0, 0}, {2, 2, 0}}, 4);
    t->SetEase(Ease::Linear);
    player.Step(1);
    EXPECT_NEAR(tr->position().x, 1, 1e-4);
    player.Step(1.5);
    EXPECT_NEAR(tr->position().x, 2, 1e-4);
    EXPECT_NEAR(tr->position().y, 0.5f, 1e-4);

    // Catmull-Rom: through every waypoint, in full 3D, ending on the last.
    DOTween::Clear();
    tr->set_position({0, 0, 0});
    std::vector<Vector3> points{{1, 1, 1}, {2, 0, 3}, {4, 2, -1}};
    // The tween comes back as its base type, and PointAt is needed to sample the curve itself.
    auto curved = std::dynamic_pointer_cast<PathTweener>(
        TransformTweens::DOPath(tr, points, 1, PathType::CatmullRom, 10));
    ASSERT_TRUE(curved);
    // The start position is read in the first step, so a tiny step is taken before the curve is
    // sampled.
    player.Step(0.001);
    for (const Vector3& w : points) {
        float best = 1e9f;
        // Searches 2001 evenly spaced points for the one nearest to the waypoint, since the time
        // at which the curve passes it is not known here.
        for (int i = 0; i <= 2000; ++i) best = std::min(best, (curved->PointAt(i / 2000.0f) - w).magnitude());
        EXPECT_LT(best, 0.01f) << w.x << "," << w.y << "," << w.z;
    }
    player.Step(1);
    EXPECT_NEAR((tr->position() - points.back()).magnitude(), 0, 1e-4);

    // Closed: back where it began.
    DOTween::Clear();
    tr->set_position({0, 0, 0});
    // The last argument closes the path, adding a stretch from the final waypoint back to the
    // start.
    TransformTweens::DOPath(tr, {{1, 0, 0}, {1, 1, 0}}, 1, PathType::CatmullRom, 10, true);
    player.Step(0.5);
    EXPECT_GT(tr->position().magnitude(), 0.5f);
    player.Step(0.5);
    EXPECT_NEAR(tr->position().magnitude(), 0, 1e-4);
}

TEST_F(TweenTest, RotationsTakeTheShortestWayOrGoBeyond) {
    GameObject* go = GameObject::Create("spinner");
    Transform* tr = go->transform();
    // From 350 to 10 the short way is 20 degrees through 0, while blending the plain numbers would
    // pass through 180.
    tr->set_localEulerAngles({0, 350, 0});
    TransformTweens::DOLocalRotate(tr, {0, 10, 0}, 1)->SetEase(Ease::Linear);
    player.Step(0.5);
    // Half way the short way is 0 degrees (not 180).
    Vector3 f = tr->localRotation() * Vector3::forward();
    EXPECT_NEAR(f.x, 0, 1e-4);
    EXPECT_NEAR(f.z, 1, 1e-4);

    DOTween::Clear();
    tr->set_localEulerAngles({0, 0, 0});
    // Taken the shortest way, 360 degrees would be no turn at all; this mode keeps the full angle,
    // so 0.25 s gives 90 degrees and 0.5 s gives 180.
    TransformTweens::DOLocalRotate(tr, {0, 360, 0}, 1, RotateMode::FastBeyond360)->SetEase(Ease::Linear);
    player.Step(0.25);
    f = tr->localRotation() * Vector3::forward();
    EXPECT_NEAR(f.x, 1, 1e-4);  // a quarter turn about y
    player.Step(0.25);
    f = tr->localRotation() * Vector3::forward();
    EXPECT_NEAR(f.z, -1, 1e-4);

    DOTween::Clear();
    tr->set_rotation(Quaternion::identity());
    Quaternion q = Quaternion::identity();
    DOTween::To([&] { return q; }, [&](Quaternion n) { q = n; }, Quaternion::Euler(0, 0, 90), 1)
        ->SetEase(Ease::Linear);
    player.Step(0.5);
    Vector3 r = q * Vector3::right();
    // Half of 90 degrees about z turns the right vector by 45, so x and y are both the square root
    // of 0.5.
    EXPECT_NEAR(r.x, std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(r.y, std::sqrt(0.5f), 1e-4);
}

// A float tween past its first frame runs on the manager's fast path; every change made while it
// runs there (from outside or from its own setter) must act exactly as on any other tween.
TEST_F(TweenTest, RunningFloatTweenObeysChangesMadeWhileItRuns) {
    Value x;
    auto t = x.To(8, 1);
    // 8 units in 1 s make each 0.125 s step worth exactly 1.
    Steps(2, 0.125);
    EXPECT_FLOAT_EQ(x.v, 2);
    EXPECT_FLOAT_EQ(t->Elapsed(), 0.25f);
    t->Pause();
    Steps(2, 0.125);
    EXPECT_FLOAT_EQ(x.v, 2);
    EXPECT_FLOAT_EQ(t->Elapsed(false), 0.25f);
    t->Play();
    player.Step(0.125);
    EXPECT_FLOAT_EQ(x.v, 3);
    // The elapsed time is kept and the new curve applies from the next step, so the value drops
    // from 3 to 2.
    t->SetEase(Ease::InQuad);
    player.Step(0.125);
    EXPECT_FLOAT_EQ(x.v, 8 * 0.25f);  // InQuad at half the duration
    t->SetEase(Ease::Linear)->SetSnapping(true);
    player.Step(0.0625);
    // A half goes up here; rounding to the even neighbour would give 4.
    EXPECT_FLOAT_EQ(x.v, 5);  // 4.5 rounded
    int updates = 0;
    // Added while the tween is running, and must be called from the very next step on.
    t->OnUpdate([&] { ++updates; });
    player.Step(0.0625);
    EXPECT_EQ(updates, 1);
    t->Restart();
    EXPECT_FLOAT_EQ(x.v, 0);
    EXPECT_FLOAT_EQ(t->Elapsed(), 0);
    player.Step(0.25);
    EXPECT_FLOAT_EQ(x.v, 2);
    t->Kill(true);
    EXPECT_FLOAT_EQ(x.v, 8);
    EXPECT_FALSE(t->IsActive());

    DOTween::Clear();
}

// The same frames played with every tween kept off the fast path (a no-op update callback does
// that) and on it give the same values, also when setters pause, restart or kill their own tween,
// start new ones, or change eases every frame; and for snapping, unscaled time, eases with their own
// parameters and a single incremental loop.
TEST_F(TweenTest, FastPathMatchesTheGenericPathFrameByFrame) {
    // Plays one fixed script and returns all values seen, so that two runs can be compared number
    // by number.
    auto play = [this](bool generic) {
        DOTween::Clear();
        Value p, r, k, m, s, u, e;
        std::shared_ptr<Tweener> tp, tr, tk;
        int restarts = 0;
        auto mark = [generic](const std::shared_ptr<Tweener>& t) {
            if (generic) t->OnUpdate([] {});
            return t;
        };
        // tp is captured by reference and assigned after this call returns, which works because
        // the setter does not run before the first step. On the default OutQuad it passes 0.5 in
        // the third step, at 0.61, and pauses itself.
        tp = mark(DOTween::To([&] { return p.v; }, [&](float v) { p.v = v; if (v >= 0.5f) tp->Pause(); }, 1, 1));
        tr = mark(DOTween::To([&] { return r.v; }, [&](float v) {
            r.v = v;
            // The counter limits this to one restart, or the tween would begin again each time it
            // reached 0.5.
            if (v >= 0.5f && restarts++ == 0) tr->Restart();
        }, 1, 1));
        tk = mark(DOTween::To([&] { return k.v; }, [&](float v) {
            k.v = v;
            if (v >= 0.5f) tk->Kill();
            // Runs on every write, even the one that has just killed this tween, so several tweens
            // end up driving m at once.
            mark(m.To(1, 1));
        }, 1, 1));
        mark(s.To(10, 1))->SetSnapping(true)->SetEase(Ease::OutQuad);
        mark(u.To(1, 1))->SetUpdate(true)->SetEase(Ease::InOutElastic, 1.5f, 0.2f);
        mark(e.To(-1, 1))->SetLoops(1, LoopType::Incremental)->SetEase(Ease::InFlash, 3, 0.5f);
        std::vector<float> seen;
        for (int i = 0; i < 8; ++i) {
            // Frames 1, 4 and 7 swap the curve of a running tween: InQuad, OutBack, then InQuad
            // again.
            if (i % 3 == 1) tr->SetEase(i % 2 ? Ease::InQuad : Ease::OutBack);
            // Resumes the paused tween; its next value is above 0.5 too, so it pauses itself
            // again.
            if (i == 5) tp->Play();
            player.set_timeScale(i >= 6 ? 0.5f : 1);  // scaled and unscaled steps part
            player.Step(0.125);
            seen.insert(seen.end(), {p.v, r.v, k.v, m.v, s.v, u.v, e.v, tp->Elapsed(), tr->Elapsed()});
        }
        player.set_timeScale(1);
        seen.push_back(static_cast<float>(DOTween::TotalPlayingTweens()));
        DOTween::Clear();
        return seen;
    };
    std::vector<float> generic = play(true), fast = play(false);
    // Exact equality: both paths must do the same float arithmetic, not merely come close.
    EXPECT_EQ(fast, generic);
    // At the end only r, s and e still play among the tweens made up front: p is paused, k killed
    // and u finished after 8 * 0.125 = 1 s. More than 3 therefore needs those started for m.
    EXPECT_GT(generic.back(), 3);  // the tweens made by the setter run
}

// A setter that runs a whole tween pass of its own and starts many tweens while a pass is stepping
// it: the outer pass goes on over a list that stays whole (run under the address sanitizer).
TEST_F(TweenTest, SetterThatStepsTweensAgainLeavesTheOuterPassWhole) {
    // Sized up front for three batches of 100, because the tweens keep pointers to the elements
    // and growing the vector would move them.
    std::vector<Value> made(300);
    Value x, y;
    int depth = 0, nested = 0;
    x.To(10, 1);
    DOTween::To([&] { return y.v; },
                [&](float v) {
                    y.v = v;
                    // The inner update steps this same tween and calls this setter again; depth
                    // stops that from recursing, and nested limits the whole game to three rounds.
                    if (depth > 0 || nested >= 3) return;
                    ++depth;
                    ++nested;
                    // The second round, with nested at 2, fills elements 100 to 199.
                    for (int i = 0; i < 100; ++i) made[static_cast<size_t>((nested - 1) * 100 + i)].To(1, 1);
                    // Called on the manager directly, so a second pass starts while the player's
                    // own is still in the middle of its list.
                    TweenManager::Get().Update(0.1f, 0.1f);
                    --depth;
                },
                10, 1)
        ->SetEase(Ease::Linear);
    Steps(5, 0.1);
    EXPECT_EQ(nested, 3);
    EXPECT_GT(x.v, 0);
    EXPECT_GT(made[0].v, 0);
    // Five frames and three inner passes of 0.1 s make at most 0.8 s, so none of the 1 s tweens
    // has finished: 300 made ones plus x and y.
    EXPECT_EQ(DOTween::TotalPlayingTweens(), 302);
}
