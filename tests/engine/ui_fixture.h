// A player with a known screen, and helpers to build UI trees, for the UI toolkit's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/rect_transform.h"

namespace uitest {

// Derive from this and call its SetUp first, since canvas positions follow from the screen size.
// The settings are static and outlive a test, so TearDown resets them; player is a member, so each
// test gets a new one, still alive while TearDown runs.
struct UITest : ::testing::Test {
    void SetUp() override { SetScreen(800, 600); }
    void TearDown() override { engine::Application::Reset(); }
    static void SetScreen(int w, int h) {
        engine::Application::settings().screenWidth = w;
        engine::Application::settings().screenHeight = h;
    }
    engine::Player player;
};

// The cast holds because Create is given RectTransform as the object's transform type. Without a
// parent the rectangle stays a root.
inline engine::RectTransform* NewRect(const std::string& name, engine::Transform* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create<engine::RectTransform>(name);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    if (parent) rt->SetParent(parent, false);
    return rt;
}

// The tolerance applies to each axis separately, and a failing axis does not stop the others from
// being checked.
inline void ExpectNear(engine::Vector3 a, engine::Vector3 b, float tol = 1e-3f, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

inline void ExpectNear(engine::Vector2 a, engine::Vector2 b, float tol = 1e-3f, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

}  // namespace uitest
