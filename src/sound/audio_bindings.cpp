// What Lua reaches of the audio facade, its players and assets.
#include "sound/audio_play_manager.h"
#include "engine/type_registry.h"

using engine::GameObject;

// Scripts look values up by the quoted names, so these have to stay the same even if a C++
// enumerator is renamed.
ENGINE_REGISTER_ENUM(AudioSourceType, "AudioSourceType") {
    type.Value("Music", AudioSourceType::Music).Value("SFX", AudioSourceType::SFX);
}
// Scripts read these from PlayState and hand them to SetPlayState. AudioAsset's own methods set
// Playing, Pause and Stop.
ENGINE_REGISTER_ENUM(AudioPlayState, "AudioPlayState") {
    type.Value("Playing", AudioPlayState::Playing)
        .Value("Pause", AudioPlayState::Pause)
        .Value("Stoping", AudioPlayState::Stoping)
        .Value("Stop", AudioPlayState::Stop);
}
// FadeOut2In exists here but not in VolumeFadeStateType, while Delay and Complete exist only
// there, so a value of one enum cannot stand in for a value of the other.
ENGINE_REGISTER_ENUM(VolumeFadeType, "VolumeFadeType") {
    type.Value("FadeIn", VolumeFadeType::FadeIn)
        .Value("FadeOut", VolumeFadeType::FadeOut)
        .Value("FadeOut2In", VolumeFadeType::FadeOut2In);
}
ENGINE_REGISTER_ENUM(VolumeFadeStateType, "VolumeFadeStateType") {
    type.Value("FadeIn", VolumeFadeStateType::FadeIn)
        .Value("FadeOut", VolumeFadeStateType::FadeOut)
        .Value("Delay", VolumeFadeStateType::Delay)
        .Value("Complete", VolumeFadeStateType::Complete);
}

// Scripts may construct an asset themselves. Neither stopped nor owner is exposed, so such an
// asset has an empty stopped and its reports go to AudioAsset::unownedStopped.
ENGINE_REGISTER_TYPE(AudioAsset, "AudioAsset") {
    // Names that differ only in the first letter are two routes to one member. The lower-case
    // volume fields store the bare number, while TotleVolume and VolumeScale run the setters,
    // which reject non-finite values and push the product to the source. After a script writes 0.5
    // to volumeScale, the source keeps its old volume until ResetVolume or a setter runs. Likewise
    // AssetName falls back to the clip's name where assetName is just empty, and SetPlayState
    // changes the stored state without touching the source.
    type.Constructor<>()
        .Field("audioSource", &AudioAsset::audioSource)
        .Field("sourceType", &AudioAsset::sourceType)
        .Field("flag", &AudioAsset::flag)
        .Field("assetName", &AudioAsset::assetName)
        .Field("musicChannel", &AudioAsset::musicChannel)
        .Field("totleVolume", &AudioAsset::totleVolume)
        .Field("volumeScale", &AudioAsset::volumeScale)
        .Field("playState", &AudioAsset::playState)
        .Field("isCallPreStop", &AudioAsset::isCallPreStop)
        .Method("Play", &AudioAsset::Play)
        .Method("Pause", &AudioAsset::Pause)
        .Method("Stop", &AudioAsset::Stop)
        .Method("CheckState", &AudioAsset::CheckState)
        .Property("Volume", &AudioAsset::Volume, &AudioAsset::SetVolume)
        .Property("TotleVolume", [](AudioAsset* a) { return a->totleVolume; }, &AudioAsset::SetTotleVolume)
        .Property("VolumeScale", [](AudioAsset* a) { return a->volumeScale; }, &AudioAsset::SetVolumeScale)
        .Method("ResetVolume", &AudioAsset::ResetVolume)
        .Method("GetMaxRealVolume", &AudioAsset::GetMaxRealVolume)
        .Property("IsPlay", &AudioAsset::IsPlay)
        .Property("PlayState", &AudioAsset::PlayState)
        .Method("SetPlayState", &AudioAsset::SetPlayState)
        .Property("AssetName", &AudioAsset::AssetName, &AudioAsset::SetAssetName)
        .Method("ResetData", &AudioAsset::ResetData);
}

// Scripts cannot create a player; they get the existing ones from AudioPlayManager's a2DPlayer and
// a3DPlayer.
ENGINE_REGISTER_TYPE(AudioPlayerBase, "AudioPlayerBase") {
    // The two fields reach the stored volumes directly and do not run SetMusicVolume or
    // SetSFXVolume, so a script that needs the setter's work has to call the method.
    type.NoConstructor()
        .Field("musicVolume", &AudioPlayerBase::musicVolume)
        .Field("sfxVolume", &AudioPlayerBase::sfxVolume)
        .Method("SetMusicVolume", &AudioPlayerBase::SetMusicVolume)
        .Method("SetSFXVolume", &AudioPlayerBase::SetSFXVolume)
        .Method("UpdateFade", &AudioPlayerBase::UpdateFade);
}

// The volume members and UpdateFade come from the AudioPlayerBase registration through Base and
// are not repeated here.
ENGINE_REGISTER_TYPE(Audio2DPlayer, "Audio2DPlayer") {
    // The PlaySFX lambda takes all five arguments and returns nothing, so a script gets no result
    // to hold on to.
    type.Base<AudioPlayerBase>()
        .NoConstructor()
        .Field("bgMusicDic", &Audio2DPlayer::bgMusicDic)
        .Field("sfxList", &Audio2DPlayer::sfxList)
        .Method("PlayMusic", &Audio2DPlayer::PlayMusic)
        .Method("PauseMusic", &Audio2DPlayer::PauseMusic)
        .Method("StopMusic", &Audio2DPlayer::StopMusic)
        .Method("PauseMusicAll", &Audio2DPlayer::PauseMusicAll)
        .Method("StopMusicAll", &Audio2DPlayer::StopMusicAll)
        .Method("PlaySFX", [](Audio2DPlayer* p, const std::string& name, float volumeScale, float delay, float pitch,
                              const std::string& flag) { p->PlaySFX(name, volumeScale, delay, pitch, flag); })
        .Method("PauseSFXAll", &Audio2DPlayer::PauseSFXAll)
        .Method("ClearMoreAudioAsset", &Audio2DPlayer::ClearMoreAudioAsset);
}

// PlaySFX takes volumeScale before delay, whereas AudioPlayManager.PlaySFX3D takes delay first.
// Both are floats, so nothing catches a swap: a trailing 1, 0 means scale 1 without delay here,
// but a delay of 1 at scale 0 there.
ENGINE_REGISTER_TYPE(Audio3DPlayer, "Audio3DPlayer") {
    type.Base<AudioPlayerBase>()
        .NoConstructor()
        .Method("PlayMusic", &Audio3DPlayer::PlayMusic)
        .Method("PauseMusic", &Audio3DPlayer::PauseMusic)
        .Method("StopMusic", &Audio3DPlayer::StopMusic)
        .Method("PauseMusicAll", &Audio3DPlayer::PauseMusicAll)
        .Method("StopMusicOneAll", &Audio3DPlayer::StopMusicOneAll)
        .Method("StopMusicAll", &Audio3DPlayer::StopMusicAll)
        .Method("ReleaseMusic", &Audio3DPlayer::ReleaseMusic)
        .Method("ReleaseMusicAll", &Audio3DPlayer::ReleaseMusicAll)
        .Method("PlaySFX", [](Audio3DPlayer* p, GameObject* owner, const std::string& name, float volumeScale,
                              float delay) { p->PlaySFX(owner, name, volumeScale, delay); })
        .Method("PauseSFXAll", &Audio3DPlayer::PauseSFXAll)
        .Method("ReleaseSFX", &Audio3DPlayer::ReleaseSFX)
        .Method("ReleaseSFXAll", &Audio3DPlayer::ReleaseSFXAll)
        .Method("ClearDestroyObjectData", &Audio3DPlayer::ClearDestroyObjectData);
}

// Registered as a component, yet everything added here is static, so scripts use it on the type
// and need no instance.
ENGINE_REGISTER_TYPE(AudioPlayManager, "AudioPlayManager") {
    using M = AudioPlayManager;
    // Unlike AudioAsset's fields, the lower-case totleVolume, musicVolume and sfxVolume can only
    // be read; writes go through TotleVolume, MusicVolume and SFXVolume, which call the setters.
    // The lambdas write out full parameter lists: a C++ default argument is not part of a
    // function's type, so the registry cannot learn of one.
    type.Base<engine::Component>()
        .StaticField("a2DPlayer", &M::a2DPlayer)
        .StaticField("a3DPlayer", &M::a3DPlayer)
        .StaticField("OnMusicStopCallBack", &M::OnMusicStopCallBack)
        .StaticField("OnMusicPreStopCallBack", &M::OnMusicPreStopCallBack)
        .StaticField("OnSFXStopCallBack", &M::OnSFXStopCallBack)
        .StaticProperty("ConfigName", [] { return std::string(M::ConfigName); })
        .StaticField("audioGroupDataDic", &M::audioGroupDataDic)
        .StaticField("fixedMusicDatas", &M::fixedMusicDatas)
        .StaticField("fixedSFXDatas", &M::fixedSFXDatas)
        .StaticProperty("totleVolume", [] { return M::totleVolume; })
        .StaticProperty("musicVolume", [] { return M::musicVolume; })
        .StaticProperty("sfxVolume", [] { return M::sfxVolume; })
        .StaticMethod("Init", [] { return M::Init(); })
        .StaticMethod("Load", [] { M::Load(); })
        .StaticProperty("TotleVolume", [] { return M::TotleVolume(); }, [](float v) { M::SetTotleVolume(v); })
        .StaticProperty("MusicVolume", [] { return M::MusicVolume(); }, [](float v) { M::SetMusicVolume(v); })
        .StaticProperty("SFXVolume", [] { return M::SFXVolume(); }, [](float v) { M::SetSFXVolume(v); })
        .StaticMethod("SaveVolume", [] { M::SaveVolume(); })
        .StaticMethod("PlayMusic2D", [](std::string name, int channel, float volumeScale, bool isLoop, float fadeTime,
                                        float delay, const std::string& flag) {
            // The facade's result goes back to the script, unlike PlaySFX2D below, whose lambda
            // returns nothing.
            return M::PlayMusic2D(std::move(name), channel, volumeScale, isLoop, fadeTime, delay, flag);
        })
        .StaticMethod("PlaySFX2D", [](std::string name, float volumeScale, float delay, float pitch,
                                      const std::string& flag) {
            // Pitch and flag are offered for 2D effects only; PlaySFX3D has neither.
            M::PlaySFX2D(std::move(name), volumeScale, delay, pitch, flag);
        })
        .StaticMethod("PauseMusic2D", [](int channel, bool isPause, float fadeTime) { M::PauseMusic2D(channel, isPause, fadeTime); })
        .StaticMethod("PauseMusicAll2D", [](bool isPause, float fadeTime) { M::PauseMusicAll2D(isPause, fadeTime); })
        .StaticMethod("StopMusic2D", [](int channel, float fadeTime) { M::StopMusic2D(channel, fadeTime); })
        .StaticMethod("StopMusicAll2D", [] { M::StopMusicAll2D(); })
        .StaticMethod("PauseSFXAll2D", [](bool isPause) { M::PauseSFXAll2D(isPause); })
        .StaticMethod("PlayMusic3D", [](GameObject* owner, const std::string& audioName, int channel, float volumeScale,
                                        bool isLoop, float fadeTime, float delay, const std::string& flag) {
            // The arguments after the owner follow the order of PlayMusic2D, so the two calls
            // differ only by that leading object.
            return M::PlayMusic3D(owner, audioName, channel, volumeScale, isLoop, fadeTime, delay, flag);
        })
        .StaticMethod("PauseMusic3D", [](GameObject* owner, int channel, bool isPause, float fadeTime) {
            // Owner and channel together pick the music here, where the 2D call takes the channel
            // alone. Of the calls that act on all music, the pausing ones take a fade time and the
            // stopping ones do not.
            M::PauseMusic3D(owner, channel, isPause, fadeTime);
        })
        .StaticMethod("PauseMusicAll3D", [](bool isPause, float fadeTime) { M::PauseMusicAll3D(isPause, fadeTime); })
        .StaticMethod("StopMusic3D", [](GameObject* owner, int channel, float fadeTime) { M::StopMusic3D(owner, channel, fadeTime); })
        .StaticMethod("StopMusicOneAll3D", [](GameObject* owner) { M::StopMusicOneAll3D(owner); })
        .StaticMethod("StopMusicAll3D", [] { M::StopMusicAll3D(); })
        .StaticMethod("ReleaseMusic3D", [](GameObject* owner) { M::ReleaseMusic3D(owner); })
        .StaticMethod("ReleaseMusicAll3D", [] { M::ReleaseMusicAll3D(); })
        .StaticMethod("PlaySFX3D", [](GameObject* owner, const std::string& name, float delay, float volumeScale) {
            // Passed on in the order received, delay before volumeScale; changing it in one place
            // only would swap the two without a compile error.
            M::PlaySFX3D(owner, name, delay, volumeScale);
        })
        .StaticMethod("PauseSFXAll3D", [](bool isPause) { M::PauseSFXAll3D(isPause); })
        .StaticMethod("ReleaseSFX3D", [](GameObject* owner) { M::ReleaseSFX3D(owner); })
        .StaticMethod("ReleaseSFXAll3D", [] { M::ReleaseSFXAll3D(); });
}
