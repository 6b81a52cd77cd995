/*
 * Draws one green image on a small screen and checks the size and first pixel of the texture that
 * CaptureCamera returns.
 */
#include <gtest/gtest.h>

#include "engine/asset_types.h"
#include "engine/game_object.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "boot/lua_common_function.h"

namespace {

TEST(CaptureCamera, TheTextureHoldsTheDrawnScreen) {
    engine::Application::settings().screenWidth = 32;
    engine::Application::settings().screenHeight = 16;
    engine::Player player;
    auto* root = engine::GameObject::Create<engine::RectTransform>("Canvas");
    root->AddComponent<engine::Canvas>();
    auto* go = engine::GameObject::Create<engine::RectTransform>("Fill");
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    rt->SetParent(root->transform(), false);
    // At 64 by 64 the fill is larger than the 32 by 16 screen, so the first pixel is covered.
    rt->set_sizeDelta({64, 64});
    go->AddComponent<engine::Image>()->set_color({0, 1, 0, 1});

    engine::Texture2D* shot = LuaCommonFunction::CaptureCamera();
    ASSERT_NE(shot, nullptr);
    // Four bytes a pixel give 32 * 16 * 4 = 2048. Colour 1 is stored as 255, so the green and
    // alpha bytes are full and red is 0.
    ASSERT_EQ(shot->pixels32().size(), 32u * 16u * 4u);
    EXPECT_EQ(shot->pixels32()[0], 0);
    EXPECT_EQ(shot->pixels32()[1], 255);
    EXPECT_EQ(shot->pixels32()[3], 255);
    engine::Object::DestroyImmediate(shot);
    engine::Application::Reset();
}

}  // namespace
