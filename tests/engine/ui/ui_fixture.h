// A player with a known screen, and helpers to build UI trees, for the UI toolkit's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "engine/screen_fixture.h"
#include "engine/ui/rect_transform.h"

namespace uitest {

struct UITest : enginetest::ScreenTest {};

inline engine::RectTransform* NewRect(const std::string& name, engine::Transform* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create<engine::RectTransform>(name);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    if (parent) rt->SetParent(parent, false);
    return rt;
}

using enginetest::ExpectNear;

}  // namespace uitest
