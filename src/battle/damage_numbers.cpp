#include "battle/damage_numbers.h"

#include <functional>
#include <stdexcept>

#include "boot/lua_manager.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "widgets/ui_help.h"

using engine::Vector2;
using engine::Vector3;

void to_json(engine::Json& j, const DamageTextAnim::DamageText& d) {
    j = engine::Json{{"textSize", d.textSize},           {"duration", d.duration},
                     {"yMovingLocation", d.yMovingLocation}, {"movingCurve", d.movingCurve},
                     {"scalingCurve", d.scalingCurve}};
    if (!d.textPath.empty()) j["text"] = engine::Json{{"ref", d.textPath}};
}

void from_json(const engine::Json& j, DamageTextAnim::DamageText& d) {
    if (auto it = j.find("text"); it != j.end() && !it->is_null()) {
        if (!it->is_object() || !it->contains("ref") || !(*it)["ref"].is_string())
            throw std::runtime_error("a damage text's label is {\"ref\": path}");
        d.textPath = (*it)["ref"].get<std::string>();
    }
    d.textSize = j.value("textSize", 0);
    d.duration = j.value("duration", 0.0f);
    d.yMovingLocation = j.value("yMovingLocation", 0.0f);
    if (j.contains("movingCurve")) d.movingCurve = j["movingCurve"].get<engine::AnimationCurve>();
    if (j.contains("scalingCurve")) d.scalingCurve = j["scalingCurve"].get<engine::AnimationCurve>();
}

ENGINE_REGISTER_TYPE(DamageTextAnim::DamageText, "DamageTextAnim.DamageText") {
    type.Constructor<>()
        .Field("text", &DamageTextAnim::DamageText::text)
        .Field("textSize", &DamageTextAnim::DamageText::textSize)
        .Field("duration", &DamageTextAnim::DamageText::duration)
        .Field("yMovingLocation", &DamageTextAnim::DamageText::yMovingLocation)
        .Field("movingCurve", &DamageTextAnim::DamageText::movingCurve)
        .Field("scalingCurve", &DamageTextAnim::DamageText::scalingCurve);
}

ENGINE_REGISTER_TYPE(DamageTextAnim, "DamageTextAnim") {
    type.Base<engine::Component>()
        .Field("damageTexts", &DamageTextAnim::damageTexts)
        .Field("campsColor", &DamageTextAnim::campsColor)
        .Field("sequences", &DamageTextAnim::sequences)
        .Field("worldPos", &DamageTextAnim::worldPos)
        .Field("onComplete", &DamageTextAnim::onComplete)
        .Method("PlayDamageTextAnim", &DamageTextAnim::PlayDamageTextAnim)
        .Method("CreateTween", &DamageTextAnim::CreateTween)
        .Method("ClearSequences", &DamageTextAnim::ClearSequences)
        .Method("OnLuaDeleteDelegate", &DamageTextAnim::OnLuaDeleteDelegate);
}

ENGINE_REGISTER_ENUM(BattleNumEffect::eShowType, "BattleNumEffect.eShowType") {
    using E = BattleNumEffect::eShowType;
    type.Value("phyDamge", E::phyDamge)
        .Value("magicDamge", E::magicDamge)
        .Value("realDamge", E::realDamge)
        .Value("cirtDamge", E::cirtDamge)
        .Value("heal", E::heal)
        .Value("miss", E::miss);
}

ENGINE_REGISTER_TYPE(BattleNumEffect, "BattleNumEffect") {
    type.Base<engine::Component>()
        .Field("ShowType", &BattleNumEffect::ShowType)
        .Field("OnComplete1", &BattleNumEffect::OnComplete1)
        .Field("setPos", &BattleNumEffect::setPos)
        .Property("rt", &BattleNumEffect::rt)
        .Method("BindEvent", &BattleNumEffect::BindEvent)
        .Method("OnLuaDeleteDelegate", &BattleNumEffect::OnLuaDeleteDelegate);
}

namespace {
// A handler that reaches the component only while it lives.
template <class C>
Delegate<void()> DisposeHandlerOf(C* c) {
    engine::Ref<C> self(c);
    return Delegate<void()>([self] {
        if (C* live = self.get()) live->OnLuaDeleteDelegate();
    });
}


// The pop-up's own tweens of its transform, targeted at it: a tween never reads or writes once its
// target is gone, so the accessors hold the bare transform and fit inside std::function itself
// (no closure elsewhere on the heap to fetch at every frame).
std::shared_ptr<engine::Tweener> PopScale(engine::Transform* t, Vector3 end, float duration) {
    auto tw = engine::DOTween::To(std::function<Vector3()>([t] { return t->localScale(); }),
                                  std::function<void(Vector3)>([t](Vector3 v) { t->set_localScale(v); }), end, duration);
    tw->SetTarget(t);
    return tw;
}
std::shared_ptr<engine::Tweener> PopLocalMoveY(engine::Transform* t, float end, float duration) {
    auto tw = engine::DOTween::To(std::function<float()>([t] { return t->localPosition().y; }),
                                  std::function<void(float)>([t](float y) {
                                      Vector3 p = t->localPosition();
                                      p.y = y;
                                      t->set_localPosition(p);
                                  }),
                                  end, duration);
    tw->SetTarget(t);
    return tw;
}
}  // namespace

// ---- DamageTextAnim ----

void DamageTextAnim::Awake() {
    for (auto& d : damageTexts) {
        if (d.text || d.textPath.empty()) continue;
        engine::Transform* t = transform()->Find(d.textPath);
        d.text = engine::Ref<engine::Text>(t ? t->gameObject()->GetComponent<engine::Text>() : nullptr);
        if (!d.text) engine::Debug::LogError("DamageTextAnim '" + name() + "': no text label at '" + d.textPath + "'");
    }
    disposeHandler_ = DisposeHandlerOf(this);
    LuaManager::AddLuaEvnDispose(disposeHandler_);
}

void DamageTextAnim::OnDestroy() {
    OnLuaDeleteDelegate();
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    disposeHandler_ = nullptr;
}

void DamageTextAnim::OnLuaDeleteDelegate() { onComplete = nullptr; }

void DamageTextAnim::PlayDamageTextAnim(Vector3 pos, int number, int damageState, int camp) {
    if (damageState < 1 || damageState > static_cast<int>(damageTexts.size()))
        throw std::out_of_range("DamageTextAnim.PlayDamageTextAnim: damage state " + std::to_string(damageState) +
                                " is outside 1.." + std::to_string(damageTexts.size()));
    const DamageText& preset = damageTexts[static_cast<std::size_t>(damageState - 1)];
    engine::Text* label = preset.text.get();
    if (!label)
        throw std::runtime_error("DamageTextAnim.PlayDamageTextAnim: preset " + std::to_string(damageState - 1) +
                                 " has no text label");
    label->set_text((damageState == 4 ? "+" : "") + std::to_string(number));
    if (camp > 0) {
        if (camp > static_cast<int>(campsColor.size()))
            throw std::out_of_range("DamageTextAnim.PlayDamageTextAnim: camp " + std::to_string(camp) + " has no colour (" +
                                    std::to_string(campsColor.size()) + " colours)");
        label->set_color(campsColor[static_cast<std::size_t>(camp - 1)]);
    }
    label->set_fontSize(preset.textSize);
    worldPos = pos;
    transform()->SetAsLastSibling();
    label->transform()->set_localPosition({0, 0, 0});
    label->transform()->set_localScale({1, 1, 1});
    CreateTween(preset);
}

std::shared_ptr<engine::Sequence> DamageTextAnim::CreateTween(const DamageText& preset) {
    engine::Text* label = preset.text.get();
    if (!label) throw std::runtime_error("DamageTextAnim.CreateTween: the preset has no text label");
    engine::Ref<DamageTextAnim> self(this);
    engine::Ref<engine::Transform> labelT(label->transform());
    const float duration = preset.duration;
    auto follow = engine::DOTween::To([] { return 1.0f; },
                                      [self](float) {
                                          DamageTextAnim* me = self.get();
                                          if (!me) return;
                                          auto* parent = dynamic_cast<engine::RectTransform*>(me->transform()->parent());
                                          auto* own = dynamic_cast<engine::RectTransform*>(me->transform());
                                          Vector2 local;
                                          if (parent && own && UIHelp::WorldPointToLocalPoint(parent, me->worldPos, local))
                                              own->set_anchoredPosition(local);
                                      },
                                      1.0f, duration);
    follow->SetTarget(this);
    auto rise = engine::TransformTweens::DOLocalMoveY(labelT.get(), preset.yMovingLocation, duration);
    rise->SetEase(preset.movingCurve);
    auto grow = engine::TransformTweens::DOScale(labelT.get(), Vector3{2, 2, 2}, duration);
    grow->SetEase(preset.scalingCurve);
    auto seq = engine::DOTween::Sequence();
    seq->Append(follow)->Join(rise)->Join(grow);
    seq->SetTarget(this);
    seq->OnComplete([self] {
        DamageTextAnim* me = self.get();
        if (!me || !me->onComplete) return;
        auto report = me->onComplete;
        report(me->gameObject());
    });
    return seq;
}

void DamageTextAnim::ClearSequences() {
    for (auto it = sequences.rbegin(); it != sequences.rend(); ++it)
        if (*it) (*it)->Kill(false);
    sequences.clear();
}

// ---- BattleNumEffect ----

engine::RectTransform* BattleNumEffect::rt() {
    if (!rtTaken_) {
        _rt = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
        rtTaken_ = true;
    }
    return _rt.get();
}

void BattleNumEffect::BindEvent(BattleNumDelegate onComplete, Vector3 pos) {
    if (!disposeHandler_) disposeHandler_ = DisposeHandlerOf(this);
    // A teardown empties the event, so a pop-up bound again under a new VM subscribes again.
    const std::uint64_t generation = LuaManager::LuaEvnDisposeGeneration();
    if (!subscribed_ || subscribedGeneration_ != generation) {
        LuaManager::AddLuaEvnDispose(disposeHandler_);
        subscribed_ = true;
        subscribedGeneration_ = generation;
    }
    setPos = pos;
    OnComplete1 = std::move(onComplete);
    KillOwnTweens();
    if (ShowType == eShowType::cirtDamge)
        BigBan();
    else
        Normal();
}

void BattleNumEffect::KillOwnTweens() {
    for (auto& w : tweens_)
        if (auto t = w.lock()) t->Kill(false);
    tweens_.clear();
}

int BattleNumEffect::RunningTweens() const {
    int n = 0;
    for (auto& w : tweens_)
        if (auto t = w.lock(); t && t->IsActive()) ++n;
    return n;
}

void BattleNumEffect::Finish(bool resetPosition) {
    if (OnComplete1) {
        auto report = OnComplete1;
        report(gameObject());
    }
    // The report may have destroyed the pop-up.
    if (IsDestroyed() || !gameObject() || gameObject()->IsDestroyed()) return;
    gameObject()->SetActive(false);
    if (resetPosition) transform()->set_position({0, 0, 0});
}

void BattleNumEffect::BigBan() {
    engine::Transform* t = transform();
    t->set_localScale({6, 6, 6});
    tweens_.push_back(PopScale(t, Vector3{1, 1, 1}, 0.3f));
    t->set_position(setPos);
    engine::Ref<BattleNumEffect> self(this);
    auto rise = PopLocalMoveY(t, t->localPosition().y + 80, 0.5f);
    rise->OnComplete([self] {
        if (BattleNumEffect* me = self.get()) me->Finish(true);
    });
    tweens_.push_back(rise);
}

void BattleNumEffect::Normal() {
    engine::Transform* t = transform();
    t->set_localScale({1, 1, 1});
    t->set_position(setPos);
    engine::Ref<BattleNumEffect> self(this);
    auto rise = PopLocalMoveY(t, t->localPosition().y + 60, 0.6f);
    rise->OnComplete([self] {
        if (BattleNumEffect* me = self.get()) me->Finish(false);
    });
    tweens_.push_back(rise);
}

void BattleNumEffect::OnLuaDeleteDelegate() { OnComplete1 = nullptr; }

void BattleNumEffect::OnDestroy() {
    OnLuaDeleteDelegate();
    if (disposeHandler_ && subscribed_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    subscribed_ = false;
    disposeHandler_ = nullptr;
}
