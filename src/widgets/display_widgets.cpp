/*
 * Widgets that show textures, sprites, frame animations and video, mostly loaded through the
 * resource manager. Asynchronous loads capture a handle to the widget and check it when the asset
 * arrives, since the widget may be gone by then; immediate loads apply the result before
 * returning. Widgets store the resource reference along with what they show. ImageAnimator steps
 * through its loaded frames in Update.
 */
#include "widgets/display_widgets.h"

#include <algorithm>

#include "engine/asset_types.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "resources/resources_manager.h"

using namespace engine;
using EngineBridge::Resource::AssetCallBack;
using EngineBridge::Resource::ResourceRef;
using EngineBridge::Resource::ResourcesManager;

ENGINE_REGISTER_TYPE(QuilRawImage, "QuilRawImage") {
    type.Base<RawImage>()
        .Field("textureRef", &QuilRawImage::textureRef)
        .Field("grayColor", &QuilRawImage::grayColor)
        .Property("Alpha", &QuilRawImage::Alpha, &QuilRawImage::set_Alpha)
        .Method("LoadImage", &QuilRawImage::LoadImage)
        .Method("LoadImageImmediate", &QuilRawImage::LoadImageImmediate)
        .Method("SetGray", &QuilRawImage::SetGray)
        .Property("IsGray", &QuilRawImage::IsGray);
}

ENGINE_REGISTER_TYPE(QuilSprite, "QuilSprite") {
    type.Base<Component>()
        .Field("textureRef", &QuilSprite::textureRef)
        .Field("spr", &QuilSprite::spr)
        .Field("awakeColor", &QuilSprite::awakeColor)
        .Method("applySrite", &QuilSprite::applySrite)
        .Method("LoadSprite", &QuilSprite::LoadSprite)
        .Method("LoadImageImmediate", &QuilSprite::LoadImageImmediate)
        .Method("SetDefault", &QuilSprite::SetDefault)
        .Method("SetGray", &QuilSprite::SetGray)
        .Property("IsGray", &QuilSprite::IsGray);
}

ENGINE_REGISTER_TYPE(ImageAnimator, "ImageAnimator") {
    using A = ImageAnimator;
    type.Base<Component>()
        .StaticProperty("spPathStr", [] { return std::string(A::spPathStr); })
        .Field("ImageSource", &A::ImageSource)
        .Field("mCurFrame", &A::mCurFrame)
        .Field("mDelta", &A::mDelta)
        .Field("FPS", &A::FPS)
        .Field("SpriteFrames", &A::SpriteFrames)
        .Field("IsPlaying", &A::IsPlaying)
        .Field("Foward", &A::Foward)
        .Field("AutoPlay", &A::AutoPlay)
        .Field("Loop", &A::Loop)
        .Field("ReplayActived", &A::ReplayActived)
        .Field("DisableOnFinish", &A::DisableOnFinish)
        .Property("FrameCount", &A::FrameCount)
        .Method("LoadSprites", &A::LoadSprites)
        .Method("Play", &A::Play)
        .Method("PlayReverse", &A::PlayReverse)
        .Method("Pause", &A::Pause)
        .Method("Resume", &A::Resume)
        .Method("Stop", &A::Stop)
        .Method("Rewind", &A::Rewind);
}

ENGINE_REGISTER_TYPE(QuilVideo, "QuilVideo") {
    type.Base<Component>().Field("video", &QuilVideo::video).Method("PlayVideo", &QuilVideo::PlayVideo);
}

namespace {

// Warns with the name of what was to be loaded. Callers return on null, so without a manager a
// load changes no picture and its callback doesn't run.
ResourcesManager* Manager(const std::string& what) {
    ResourcesManager* m = ResourcesManager::Instance().get();
    if (!m) Debug::LogWarning("no resource manager to load \"" + what + "\"");
    return m;
}

}  // namespace

void QuilRawImage::set_Alpha(float a) {
    Color c = color();
    // Written so that NaN fails the first test and gives 0.
    c.a = a >= 0 ? (a <= 1 ? a : 1) : 0;
    set_color(c);
}

// Shared end of both image loads. Alpha goes back to 1 on each load, and a null reference or an
// asset that isn't a texture clears the picture.
void QuilRawImage::Show(const std::shared_ptr<ResourceRef>& ref) {
    textureRef = ref;
    set_Alpha(1);
    set_texture(ref ? dynamic_cast<Texture*>(ref->Asset()) : nullptr);
    SetAllDirty();
}

void QuilRawImage::LoadImage(const std::string& path, const Callback& call) {
    ResourcesManager* m = Manager(path);
    if (!m) return;
    Ref<QuilRawImage> self(this);
    m->LoadAsset(path, TypeOf<Texture2D>(), AssetCallBack([self, call](std::shared_ptr<ResourceRef> ref) {
                     QuilRawImage* me = self.get();
                     if (!me) return;
                     me->Show(ref);
                     // Runs even when the load gave no texture, so a caller can't take it as a
                     // sign of success.
                     if (call) call(me);
                 }));
}

void QuilRawImage::LoadImageImmediate(const std::string& path) {
    ResourcesManager* m = Manager(path);
    if (!m) return;
    Show(m->LoadImmediate(path, TypeOf<Texture2D>()).ref);
}

void QuilSprite::Awake() {
    spr = Ref<SpriteRenderer>(GetComponent<SpriteRenderer>());
    // SetGray(false) restores this colour, so a tint set on the renderer after Awake is lost once
    // gray is switched off.
    if (spr) awakeColor = spr->color;
}

bool QuilSprite::applySrite(const std::shared_ptr<Sprite>& sprite) {
    // False means only that the same sprite is already shown. With no sprite or no renderer
    // nothing changes, yet the result is true.
    if (!sprite || !spr) return true;
    Sprite* current = spr->sprite();
    // Compares texture and name instead of pointers, so a second sprite object for the same
    // picture counts as the same.
    if (current && current->texture() == sprite->texture() && current->name() == sprite->name()) return false;
    // The renderer is given a raw pointer, so this member shares ownership of the sprite on show.
    shown_ = sprite;
    spr->set_sprite(sprite.get());
    return true;
}

void QuilSprite::LoadSprite(const std::string& spName, const Callback& call) {
    if (!spr) return;
    ResourcesManager* m = Manager(spName);
    if (!m) return;
    Ref<QuilSprite> self(this);
    m->GetSpritePath(spName, ResourcesManager::SpriteCallBack([self, call, spName](std::shared_ptr<ResourceRef> ref,
                                                                                 std::shared_ptr<Sprite> sp) {
                         QuilSprite* me = self.get();
                         // The renderer is checked again as well as the widget, as either may have
                         // been destroyed during the load.
                         if (!me || !me->spr) return;
                         me->textureRef = ref;
                         if (!sp) Debug::LogWarning("QuilSprite: sprite \"" + spName + "\" not found");
                         // A sprite that wasn't found is ignored by applySrite: the old picture
                         // stays, and the callback still runs.
                         me->applySrite(sp);
                         if (call) call(me);
                     }));
}

void QuilSprite::LoadImageImmediate(const std::string& texturePath, const std::string& spName) {
    if (!spr) return;
    ResourcesManager* m = Manager(texturePath);
    if (!m) return;
    auto [ref, sp] = m->LoadSpriteImmediate(texturePath, spName);
    textureRef = ref;
    applySrite(sp);
}

void QuilSprite::SetDefault() {
    // Detached from the renderer before shown_ gives up its share of the sprite.
    if (spr) spr->set_sprite(nullptr);
    shown_.reset();
}

void QuilSprite::SetGray(bool isGray) {
    // Gray here means opaque black as the renderer's colour. IsGray keeps no flag of its own and
    // compares the renderer's colour with that same value.
    if (spr) spr->color = isGray ? Color{0, 0, 0, 1} : awakeColor;
}

bool QuilSprite::IsGray() const { return spr && spr->color == Color{0, 0, 0, 1}; }

void ImageAnimator::Awake() { ImageSource = Ref<Image>(GetComponent<Image>()); }

void ImageAnimator::OnEnable() {
    if (!AutoPlay) return;
    // Without ReplayActived the animation goes on from the frame it had when it was disabled.
    if (ReplayActived) Rewind();
    Play();
}

void ImageAnimator::Show(int frame) {
    // Frames outside the list are ignored, which lets Stop and Rewind ask for frame 0 before
    // anything is loaded.
    if (SpriteFrames.empty() || !ImageSource || frame < 0 || frame >= FrameCount()) return;
    ImageSource->set_sprite(SpriteFrames[static_cast<size_t>(frame)].get());
}

void ImageAnimator::Update() {
    if (!IsPlaying || SpriteFrames.empty()) return;
    mDelta += Time::deltaTime();
    if (!(mDelta > 1 / FPS)) return;
    mCurFrame += Foward ? 1 : -1;
    // Time beyond the frame's length is dropped, not carried over, so an Update moves by one frame
    // at most: after a long pause the animation runs late but skips nothing.
    mDelta = 0;
    // With four frames, a looping animation goes from 3 to 0 forwards and from 0 to 3 backwards.
    // Without Loop, passing either end calls Stop, which shows frame 0.
    if (mCurFrame >= FrameCount()) {
        if (!Loop) return Stop();
        mCurFrame = 0;
    } else if (mCurFrame < 0) {
        if (!Loop) return Stop();
        mCurFrame = FrameCount() - 1;
    }
    Show(mCurFrame);
}

void ImageAnimator::LoadSprites(const std::string& path, int frist, int end) {
    // Cleared at once, so Update has nothing to step through until the atlas arrives.
    SpriteFrames.clear();
    ResourcesManager* m = Manager(spPathStr + path);
    if (!m) return;
    Ref<ImageAnimator> self(this);
    m->LoadAsset(spPathStr + path, TypeOf<SpriteAtlas>(),
                 AssetCallBack([self, path, frist, end](std::shared_ptr<ResourceRef> ref) {
                     ImageAnimator* me = self.get();
                     if (!me) return;
                     me->atlasRef_ = ref;
                     auto* atlas = ref ? dynamic_cast<SpriteAtlas*>(ref->Asset()) : nullptr;
                     if (!atlas) {
                         Debug::LogWarning("ImageAnimator: atlas \"" + std::string(spPathStr) + path + "\" not found");
                         return;
                     }
                     // The wider type keeps the count from overflowing for extreme bounds, and
                     // lets the loop below end when the last number is the largest int.
                     long long last = end;
                     if (last - frist + 1 > kMostFrames) {
                         Debug::LogWarning("ImageAnimator: frames " + std::to_string(frist) + ".." + std::to_string(end) +
                                           " cut to " + std::to_string(kMostFrames));
                         last = frist + kMostFrames - 1;
                     }
                     // Both ends are included: path "run" with 1 to 3 asks the atlas for run_1,
                     // run_2 and run_3. An end below the start adds no frames.
                     for (long long i = frist; i <= last; ++i)
                         me->SpriteFrames.push_back(atlas->GetSprite(path + "_" + std::to_string(i)));
                 }));
}

void ImageAnimator::Play() {
    IsPlaying = true;
    Foward = true;
}

void ImageAnimator::PlayReverse() {
    IsPlaying = true;
    Foward = false;
}

void ImageAnimator::Stop() {
    mCurFrame = 0;
    Show(0);
    // Cleared before the object is switched off, so the animation is already marked as stopped
    // when it is disabled.
    IsPlaying = false;
    if (DisableOnFinish && gameObject()) gameObject()->SetActive(false);
}

void ImageAnimator::Rewind() {
    mCurFrame = 0;
    mDelta = 0;
    Show(0);
    // Rewinding also starts playback, always forwards, even after PlayReverse.
    Play();
}

void QuilVideo::Awake() { video = Ref<VideoPlayer>(GetComponent<VideoPlayer>()); }

void QuilVideo::PlayVideo() {
    // The warning covers both a missing player and a Play call that returns false.
    if (!video || !video->Play()) Debug::LogWarning("视频播放错误");
}
