// The framework's image widget: the UI image with sprite loading through the resource manager (by
// atlas and sprite name, by "atlas@sprite", by icon name, by localized name, or at once), a load-in
// animation each time a new sprite arrives, grey state, alpha and fade, a switch that turns pointer
// hits down, and meshes that mirror a half or a quarter sprite into a whole picture.
#pragma once

#include <memory>
#include <string>

#include "services/delegate.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "widgets/gray_manager.h"

namespace EngineBridge::Resource {
class ResourceRef;
}

class QuilImage : public engine::Image, public IGrayMember {
public:
    enum class LoadAnimType { Alpha = 0, Scale = 1, None = 2 };
    enum class MirrorType { None = 0, Horizontal = 1, Vertical = 2, Quarter = 3, Reverse = 4 };
    using Callback = Delegate<void(QuilImage*)>;

    static constexpr const char* CLONE = "(Clone)";
    static constexpr const char* separator = "@";

    void Awake() override;
    void OnDestroy() override;

    void LoadImage(const std::string& texturePath, const std::string& spName, const Callback& call);
    void LoadImage(const std::string& fullPath, const Callback& call);
    void LoadIcon(const std::string& spName, const Callback& call);
    void LoadImageImmediate(const std::string& texturePath, const std::string& spName);
    void LocalImage(const std::string& imgName, bool isSetNativeSize);
    void SetDefault();

    MirrorType mirrorType() const { return m_mirrorType; }
    void set_mirrorType(MirrorType t);
    float Alpha() const { return color().a; }
    void set_Alpha(float a);
    void FadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    bool IsGray() const override;
    void SetGray(bool isGray) override;
    void SetPivot();
    void SetNativeSize() override;
    bool IsRaycastLocationValid(engine::Vector2 screenPoint, engine::Camera* eventCamera) override;

    LoadAnimType LoadedAnimType = LoadAnimType::Alpha;
    bool IsDynamicLoadImage = false;
    MirrorType m_mirrorType = MirrorType::None;
    std::string sprite_Name;
    bool CanRaycast = true;
    std::shared_ptr<EngineBridge::Resource::ResourceRef> textureRef;
    float _alpha = 1;
    engine::Vector3 _scale{1, 1, 1};
    std::shared_ptr<engine::Tween> dt;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    bool applySprite(const std::shared_ptr<engine::Sprite>& sprite);
    void PrepareAnim();
    void DoAnim();
    void finishAnim();
    void StopTween();
    void Arrived(const std::shared_ptr<EngineBridge::Resource::ResourceRef>& ref,
                 const std::shared_ptr<engine::Sprite>& sprite);

    void SimpleMesh(engine::VertexHelper& vh);
    void SlicedMesh(engine::VertexHelper& vh);
    void TiledMesh(engine::VertexHelper& vh);
    engine::Vector4 MirrorBorders(engine::Vector4 border, engine::Rect adjusted) const;

    // Keeps the shown sprite alive: the image holds it only weakly.
    std::shared_ptr<engine::Sprite> shown_;
};
