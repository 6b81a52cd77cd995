/*
 * Makes four components known to the type registry and gives three of them their test actions. The
 * scripted attack sequence works on the first child's animator, while the direct cross-fade and
 * the position probe use the references set on the component itself.
 */
#include "devtools/test_components.h"

#include <cstdio>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(Test2, "Test2") {
    type.Base<engine::Component>().Method("Log", &Test2::Log);
}
ENGINE_REGISTER_TYPE(Test1, "Test1") {
    type.Base<Test2>().Method("Log", &Test1::Log);
}
// The DOAnimation entry starts the routine on the component, so a caller by name need not step it.
ENGINE_REGISTER_TYPE(Test, "Test") {
    type.Base<Test1>()
        .Field("isUpdate", &Test::isUpdate)
        .Field("btnStart", &Test::btnStart)
        .Field("animator", &Test::animator)
        .Field("spriteRenderer", &Test::spriteRenderer)
        .Field("image", &Test::image)
        .Method("TestAnchoredPosition", &Test::TestAnchoredPosition)
        .Method("DOAnimation", +[](Test* t) { t->StartCoroutine(t->DOAnimation()); })
        .Method("AA", &Test::AA);
}
ENGINE_REGISTER_TYPE(ChangeUITest, "ChangeUITest") { type.Base<engine::Component>(); }

void Test2::Log() { engine::Debug::Log("Test2"); }

// The base logs first, so one call prints Test2 and then Test1.
void Test1::Log() {
    Test2::Log();
    engine::Debug::Log("Test1");
}

void Test::TestAnchoredPosition() {
    engine::Component* button = btnStart.get();
    if (!button) {
        engine::Debug::LogError("Test.TestAnchoredPosition: btnStart is not set");
        return;
    }
    engine::Vector3 p = button->transform()->localPosition();
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    engine::Debug::Log(std::string("位置:") + text);
}

engine::Routine Test::DOAnimation() {
    for (int i = 0; i <= 3; ++i) {
        co_await engine::WaitForSeconds(2);
        // Looked up again in each pass, after the wait, so a child swapped in the meantime is the
        // one animated.
        engine::Transform* child = transform()->childCount() > 0 ? transform()->GetChild(0) : nullptr;
        engine::Animator* anim = child ? child->gameObject()->GetComponent<engine::Animator>() : nullptr;
        if (anim) {
            // The number is set before the trigger, so a transition fired by attackTree already
            // sees this pass's skillType.
            anim->SetInteger("skillType", i + 1);
            anim->SetTrigger("attackTree");
        }
        co_await engine::WaitForSeconds(0.65f);
        if (anim) anim->SetTrigger("idle");
    }
}

void Test::AA() {
    // Without an animator nothing happens; otherwise the fade lasts 0.1 seconds.
    if (engine::Animator* anim = animator.get()) anim->CrossFade("attack", 0.1f);
}
