// The numbers that pop out of fighters in battle. DamageTextAnim shows a number over a world point
// with a preset chosen by the damage state and a colour chosen by camp, and reports its end to Lua.
// BattleNumEffect is the pooled pop-up: a critical hit starts six times too large and shrinks while it
// rises 80 units, any other kind rises 60; at the end it reports to Lua and switches itself off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "services/callback.h"

class DamageTextAnim : public engine::Component {
public:
    // One preset, set on the template. The label is named by its path under the component's object
    // ({"ref": "Label"}) and found when the component wakes.
    struct DamageText {
        engine::Ref<engine::Text> text;
        std::string textPath;
        int textSize = 0;
        float duration = 0;
        float yMovingLocation = 0;
        engine::AnimationCurve movingCurve;
        engine::AnimationCurve scalingCurve;
    };

    std::vector<DamageText> damageTexts;
    std::vector<engine::Color> campsColor;
    std::vector<std::shared_ptr<engine::Sequence>> sequences;
    engine::Vector3 worldPos{};
    services::CallBack<engine::GameObject*> onComplete;

    // Throws (a Lua error) for a state outside the presets before anything changes, and for a camp
    // beyond the colours once the label shows the number.
    void PlayDamageTextAnim(engine::Vector3 worldPos, int number, int damageState, int camp);
    std::shared_ptr<engine::Sequence> CreateTween(const DamageText& preset);
    void ClearSequences();
    void OnLuaDeleteDelegate();

    void Awake() override;
    void OnDestroy() override;

private:
    Delegate<void()> disposeHandler_;
};

void to_json(engine::Json& j, const DamageTextAnim::DamageText& d);
void from_json(const engine::Json& j, DamageTextAnim::DamageText& d);

class BattleNumEffect : public engine::Component {
public:
    enum class eShowType { phyDamge = 0, magicDamge = 1, realDamge = 2, cirtDamge = 3, heal = 4, miss = 5 };
    using BattleNumDelegate = services::CallBack<engine::GameObject*>;

    eShowType ShowType = eShowType::phyDamge;
    BattleNumDelegate OnComplete1;
    engine::Vector3 setPos{};

    // The transform as a UI rectangle, taken on first use; null when it is not one.
    engine::RectTransform* rt();
    // Stops this pop-up's own running tweens (without completing them), then plays anew.
    void BindEvent(BattleNumDelegate onComplete, engine::Vector3 pos);
    void OnLuaDeleteDelegate();
    // Tweens started by the last binding that still run.
    int RunningTweens() const;

    void OnDestroy() override;

private:
    void BigBan();
    void Normal();
    void KillOwnTweens();
    void Finish(bool resetPosition);
    engine::Ref<engine::RectTransform> _rt;
    bool rtTaken_ = false;
    std::vector<std::weak_ptr<engine::Tween>> tweens_;
    Delegate<void()> disposeHandler_;
    bool subscribed_ = false;
    std::uint64_t subscribedGeneration_ = 0;
};
