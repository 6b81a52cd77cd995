// Small display components that Lua drives: a raw image and a world sprite that load through the
// resource manager, a frame-by-frame animation out of a sprite atlas, and a video starter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "services/delegate.h"
#include "engine/component.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/sprite_renderer.h"
#include "engine/video/video_player.h"
#include "widgets/gray_manager.h"

namespace EngineBridge::Resource {
class ResourceRef;
}

class QuilRawImage : public engine::RawImage, public IGrayMember {
public:
    using Callback = Delegate<void(QuilRawImage*)>;
    void LoadImage(const std::string& path, const Callback& call);
    void LoadImageImmediate(const std::string& path);
    float Alpha() const { return color().a; }
    void set_Alpha(float a);
    bool IsGray() const override { return color() == grayColor; }
    void SetGray(bool isGray) override { set_color(isGray ? grayColor : engine::Color{1, 1, 1, 1}); }

    std::shared_ptr<EngineBridge::Resource::ResourceRef> textureRef;
    engine::Color grayColor{0, 0, 0, 1};

private:
    void Show(const std::shared_ptr<EngineBridge::Resource::ResourceRef>& ref);
};

class QuilSprite : public engine::Component {
public:
    using Callback = Delegate<void(QuilSprite*)>;
    void Awake() override;
    void LoadSprite(const std::string& spName, const Callback& call);
    void LoadImageImmediate(const std::string& texturePath, const std::string& spName);
    bool applySrite(const std::shared_ptr<engine::Sprite>& sprite);
    void SetDefault();
    void SetGray(bool isGray);
    bool IsGray() const;

    std::shared_ptr<EngineBridge::Resource::ResourceRef> textureRef;
    engine::Ref<engine::SpriteRenderer> spr;
    engine::Color awakeColor{1, 1, 1, 1};

private:
    std::shared_ptr<engine::Sprite> shown_;  // the renderer holds its sprite weakly
};

class ImageAnimator : public engine::Component {
public:
    static constexpr const char* spPathStr = "Sprite/";
    // More frames than any atlas holds; a wider range is cut here rather than looping for ever.
    static constexpr long long kMostFrames = 10000;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void LoadSprites(const std::string& path, int frist, int end);
    void Play();
    void PlayReverse();
    void Pause() { IsPlaying = false; }
    void Resume() { IsPlaying = true; }
    void Stop();
    void Rewind();
    int FrameCount() const { return static_cast<int>(SpriteFrames.size()); }

    engine::Ref<engine::Image> ImageSource;
    int mCurFrame = 0;
    float mDelta = 0;
    float FPS = 5;
    std::vector<std::shared_ptr<engine::Sprite>> SpriteFrames;
    bool IsPlaying = false;
    bool Foward = true;
    bool AutoPlay = false;
    bool Loop = false;
    bool ReplayActived = false;
    bool DisableOnFinish = false;

private:
    void Show(int frame);
    // The atlas stays loaded while its frames may be shown.
    std::shared_ptr<EngineBridge::Resource::ResourceRef> atlasRef_;
};

class QuilVideo : public engine::Component {
public:
    void Awake() override;
    void PlayVideo();
    engine::Ref<engine::VideoPlayer> video;
};
