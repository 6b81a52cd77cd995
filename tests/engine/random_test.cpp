/*
 * Checks the engine's random helpers: reseeding with the same number replays the same floats,
 * 20000 rounds of draws stay within their bounds, and empty or reversed ranges still give a
 * defined result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/random.h"

using namespace engine;

TEST(RandomTest, RangesHoldTheirBoundsAndSeedsRepeat) {
    Random::InitState(42);
    std::vector<float> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random::value());
    Random::InitState(42);
    for (float f : first) EXPECT_EQ(Random::value(), f);

    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 20000; ++i) {
        float f = Random::Range(0.7f, 1.3f);
        ASSERT_TRUE(f >= 0.7f && f <= 1.3f) << f;
        int n = Random::Range(-2, 3);
        ASSERT_TRUE(n >= -2 && n < 3) << n;
        // The integer range leaves out its upper end, so 2 is the largest draw from Range(-2, 3);
        // both ends must turn up.
        sawLow |= n == -2;
        sawHigh |= n == 2;
        Vector2 c = Random::insideUnitCircle();
        ASSERT_LE(c.magnitude(), 1 + 1e-6f);
        ASSERT_NEAR(Random::onUnitSphere().magnitude(), 1, 1e-5f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(Random::Range(5, 5), 5);   // an empty range gives its start
    EXPECT_EQ(Random::Range(5, -1), 5);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
    float reversed = Random::Range(3.0f, 1.0f);
    EXPECT_TRUE(reversed >= 1 && reversed <= 3);
}
