// Test components that developer scenes carry: a button-position probe, an animation driver, and a
// small logging hierarchy.
#pragma once

#include "engine/animation/animator.h"
#include "engine/component.h"
#include "engine/routine.h"

class Test2 : public engine::Component {
public:
    void Log();
};

class Test1 : public Test2 {
public:
    void Log();
};

class Test : public Test1 {
public:
    bool isUpdate = false;
    engine::Ref<engine::Component> btnStart;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Component> spriteRenderer;
    engine::Ref<engine::Component> image;

    void Start() override {}
    void Update() override {}
    void TestAnchoredPosition();
    // Four passes: wait 2 s, fire the first child's attack with skillType 1 to 4, wait 0.65 s, idle.
    engine::Routine DOAnimation();
    void AA();
};

class ChangeUITest : public engine::Component {};
