/*
 * Builds a hop from three tweens, a sideways slide with a rise and a fall, and runs them in one
 * sequence. The vertical moves are measured from orgLocalPosition, which PlayAnim reads but does
 * not set, so it must hold the resting position beforehand.
 */
#include "battle/drop_line_animation.h"

#include "engine/transform.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(DropLineAnimation, "DropLineAnimation") {
    type.Base<engine::Component>()
        .Field("Distance", &DropLineAnimation::Distance)
        .Field("Height", &DropLineAnimation::Height)
        .Field("Duration", &DropLineAnimation::Duration)
        .Field("downTime", &DropLineAnimation::downTime)
        .Field("AutoClose", &DropLineAnimation::AutoClose)
        .Field("orgLocalPosition", &DropLineAnimation::orgLocalPosition)
        .Method("PlayAnim", &DropLineAnimation::PlayAnim);
}

void DropLineAnimation::PlayAnim() {
    using engine::TransformTweens;
    engine::Transform* t = transform();
    if (engine::IsNull(t)) return;
    // With the defaults the rise takes 0.2 and the fall the remaining 0.8, so the fall ends
    // together with the slide.
    const float rise = Duration * downTime;
    auto slide = TransformTweens::DOLocalMoveX(t, Distance, Duration);
    slide->SetEase(engine::Ease::OutCubic);
    auto up = TransformTweens::DOLocalMoveY(t, orgLocalPosition.y + Height, rise);
    up->SetEase(engine::Ease::OutCubic);
    auto down = TransformTweens::DOLocalMoveY(t, orgLocalPosition.y, Duration - rise);
    down->SetEase(engine::Ease::OutBounce);
    engine::Ref<DropLineAnimation> self(this);
    // The handle covers a component destroyed before the fall ends. AutoClose true switches the
    // component off at that point.
    down->OnComplete([self] {
        if (DropLineAnimation* d = self.get()) d->set_enabled(!d->AutoClose);
    });
    seq = engine::DOTween::Sequence();
    seq->Insert(0, slide)->Insert(0, up)->Insert(rise, down);
}

void DropLineAnimation::OnDisable() {
    // There is no sequence if PlayAnim has not run yet.
    if (seq) seq->Kill(false);
}
