// A player with a screen of a chosen size, set through the scene core's screen hooks so that tests
// of the core and its wings need no platform wing. The device has no mouse, like the phones the
// platform wing answers for by default.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/math.h"
#include "engine/player.h"
#include "engine/screen_size.h"

namespace enginetest {

// While it lives, the device answers that it has no mouse.
class PhoneDevice {
public:
    PhoneDevice() : previous_(engine::DeviceTraits::mouseProvider()) {
        engine::DeviceTraits::SetMouseProvider([] { return false; });
    }
    ~PhoneDevice() { engine::DeviceTraits::SetMouseProvider(previous_); }
    PhoneDevice(const PhoneDevice&) = delete;
    PhoneDevice& operator=(const PhoneDevice&) = delete;

private:
    engine::DeviceTraits::Provider previous_;
};

struct ScreenTest : ::testing::Test {
    void SetUp() override {
        previousScreen_ = engine::ScreenSize::provider();
        engine::ScreenSize::SetProvider([](int& w, int& h) {
            w = width_;
            h = height_;
        });
        SetScreen(800, 600);
    }
    void TearDown() override {
        engine::ScreenSize::SetProvider(previousScreen_);
    }
    static void SetScreen(int w, int h) {
        width_ = w;
        height_ = h;
    }
    PhoneDevice phone;
    engine::Player player;

private:
    static inline int width_ = 800, height_ = 600;
    engine::ScreenSize::Provider previousScreen_ = nullptr;
};

inline void ExpectNear(engine::Vector3 a, engine::Vector3 b, float tol = 1e-3f, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

inline void ExpectNear(engine::Vector2 a, engine::Vector2 b, float tol = 1e-3f, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

}  // namespace enginetest
