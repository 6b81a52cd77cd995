// Music channels, fades, effects, stop events and the 3D player, frame by frame (0.1 s frames).
#include "audio_fixture.h"

using namespace audiotest;

TEST_F(AudioTest, AnIdleChannelFadesInAfterTheClipStartsSilent) {
    Boot({{"bgm1", 30}});
    auto au = AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 1, 0, "f");
    ASSERT_TRUE(au);
    // Fade-out of nothing, the delay stage, then a rise over half the fade time.
    ExpectCurve(Volumes(au, 5), {0, 0, 0.4f, 0.8f, 1});
    EXPECT_EQ(ClipOf(au), "bgm1");
    EXPECT_EQ(au->flag, "f");
    EXPECT_EQ(au->playState, AudioPlayState::Playing);
    EXPECT_TRUE(au->audioSource->loop());
    EXPECT_EQ(au->audioSource->spatialBlend(), 0);
    // One more frame before counting, as the record of a fade may outlast the step that brings it
    // to full volume.
    Frame();
    EXPECT_EQ(AudioPlayManager::a2DPlayer->FadeCount(), 0u);
}

TEST_F(AudioTest, TheSameClipOnlyChangesLoopWhilePlayingAndFadesInWhenStopped) {
    Boot({{"bgm1", 30}});
    auto au = AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 1, 0, "");
    // Six frames take the starting fade to its end, so a fade counted further down would have to
    // come from the second call.
    Volumes(au, 6);
    // Asking for the clip that is already playing changes the loop flag at once and starts no
    // fade, so the listener hears no dip.
    AudioPlayManager::PlayMusic2D("bgm1", 0, 1, false, 1, 0, "");
    EXPECT_FALSE(au->audioSource->loop());
    EXPECT_EQ(AudioPlayManager::a2DPlayer->FadeCount(), 0u);
    EXPECT_FLOAT_EQ(au->Volume(), 1);

    AudioPlayManager::StopMusic2D(0, 0);  // a zero fade ends within one frame
    Frame();
    EXPECT_EQ(au->playState, AudioPlayState::Stop);
    EXPECT_FALSE(au->IsPlay());
    EXPECT_EQ(AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 1, 0, ""), au) << "a channel keeps its asset";
    // The volume drops to 0 in the call itself. The clip is already on the source, so there is no
    // silent switching frame and the rise starts with the next frame, 0.2 a step over half of the
    // 1 s.
    EXPECT_EQ(au->Volume(), 0);
    ExpectCurve(Volumes(au, 5), {0.2f, 0.4f, 0.6f, 0.8f, 1});
}

TEST_F(AudioTest, CrossFadeOutDelayAndIn) {
    Boot({{"bgm1", 30}, {"bgm2", 30}});
    auto au = AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 1, 0, "");
    Volumes(au, 6);
    AudioPlayManager::PlayMusic2D("bgm2", 0, 1, true, 2, 0.25f, "");
    // The old clip falls over the full 2 s, 0.05 a frame, and reaches silence in frame 20.
    // Sampling stops one frame short so that the frame of the switch can be looked at alone.
    std::vector<float> out = Volumes(au, 19);
    for (int i = 0; i < 19; ++i) EXPECT_NEAR(out[i], 1 - 0.05f * (i + 1), 1e-4);
    EXPECT_EQ(ClipOf(au), "bgm1");
    Frame();  // the old clip reaches silence; the new one is set, silent, waiting its delay
    EXPECT_EQ(ClipOf(au), "bgm2");
    EXPECT_EQ(au->Volume(), 0);
    EXPECT_TRUE(au->IsPlay());
    // Three frames of delay, then a rise of 0.1 per frame (full volume in half of the 2 s).
    ExpectCurve(Volumes(au, 13), {0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1});
    // The position has moved along with the rise, so the new clip is running and not merely set on
    // the source.
    EXPECT_GT(au->audioSource->time(), 0.9f);
}

TEST_F(AudioTest, StoppingDuringTheCrossFadeSwitchesTheClipThenStops) {
    Boot({{"bgm1", 30}, {"bgm2", 30}});
    std::vector<std::string> stops;
    AudioPlayManager::OnMusicStopCallBack = [&](std::string n, int c, std::string f) {
        stops.push_back(n + "/" + std::to_string(c) + "/" + f);
    };
    auto au = AudioPlayManager::PlayMusic2D("bgm1", 3, 1, true, 1, 0, "");
    Volumes(au, 6);
    AudioPlayManager::PlayMusic2D("bgm2", 3, 1, true, 2, 0, "x");
    // Five frames of the 2 s fade-out bring bgm1 down to 0.75, with the switch to bgm2 still
    // pending.
    Volumes(au, 5);
    AudioPlayManager::StopMusic2D(3, 0.5f);
    EXPECT_EQ(ClipOf(au), "bgm2") << "the pending switch ran at once";
    EXPECT_EQ(au->playState, AudioPlayState::Stoping);
    // The stop falls from full volume, not from the 0.75 the old clip had reached: 0.5 s is five
    // frames, 0.2 each.
    ExpectCurve(Volumes(au, 5), {0.8f, 0.6f, 0.4f, 0.2f, 0});
    Frame();  // the last step may land a rounding error above zero
    EXPECT_EQ(au->playState, AudioPlayState::Stop);
    // One stop is reported, under the name and flag of the clip switched to; the replaced bgm1
    // reports none.
    EXPECT_EQ(stops, std::vector<std::string>{"bgm2/3/x"});
}

TEST_F(AudioTest, PauseFadesOutThenHoldsAndResumeRestartsTheClip) {
    Boot({{"bgm1", 30}});
    auto au = AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 1, 0, "");
    Volumes(au, 10);
    AudioPlayManager::PauseMusic2D(0, true, 1);
    // The state says Pause from the call on, although the source keeps sounding until the fade has
    // run out. Code that needs to know whether it is audible has to ask IsPlay.
    EXPECT_EQ(au->playState, AudioPlayState::Pause);
    std::vector<float> out = Volumes(au, 10);
    // The fade-out uses the whole second, 0.1 a frame, so the fifth frame is halfway.
    EXPECT_NEAR(out[4], 0.5f, 1e-4);
    EXPECT_NEAR(out[9], 0, 1e-4);
    EXPECT_FALSE(au->IsPlay()) << "paused once silent";
    float held = au->audioSource->time();
    // Twenty frames have passed, less the silent ones at the start. Had the source been paused at
    // the call, the position would be below 1 s.
    EXPECT_GT(held, 1.5f) << "audible while it faded";
    Volumes(au, 5);
    EXPECT_FLOAT_EQ(au->audioSource->time(), held);
    EXPECT_EQ(au->playState, AudioPlayState::Pause) << "the state check keeps a paused asset";

    AudioPlayManager::PauseMusic2D(0, false, 1);
    EXPECT_EQ(au->audioSource->time(), 0) << "resuming starts from the beginning";
    // Pausing used the full time given, resuming uses half of it: 0.5 s, or 0.2 a frame.
    ExpectCurve(Volumes(au, 5), {0.2f, 0.4f, 0.6f, 0.8f, 1});
    EXPECT_EQ(au->playState, AudioPlayState::Playing);
    // Pausing a stopped channel, resuming a playing one, or a channel that has nothing: nothing.
    AudioPlayManager::PauseMusic2D(0, false, 1);
    AudioPlayManager::PauseMusic2D(7, true, 1);
    // Neither call leaves a fade behind: one channel is already playing and the other has no
    // asset.
    EXPECT_EQ(AudioPlayManager::a2DPlayer->FadeCount(), 0u);
}

TEST_F(AudioTest, MusicPreStopOnceInTheLastSecondThenStop) {
    Boot({{"long", 3}, {"short", 0.8f}});
    std::vector<std::string> events;
    AudioPlayManager::OnMusicPreStopCallBack = [&](std::string n, int c, std::string) {
        // With frames of 0.1 s, unscaled time times ten is the frame number; adding 0.5 keeps a
        // sum such as 2.0999 from being cut down to 20.
        events.push_back("pre " + n + " " + std::to_string(c) + " @" + std::to_string(int(engine::Time::unscaledTime() * 10 + 0.5)));
    };
    AudioPlayManager::OnMusicStopCallBack = [&](std::string n, int c, std::string) { events.push_back("stop " + n); };
    AudioPlayManager::PlayMusic2D("long", 1, 1, false, 0, 0, "");
    for (int i = 0; i < 40; ++i) Frame();
    // The clip spends about ten frames in its last second, and two events in total show that the
    // warning is given in just one of them.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "stop long");
    // Started in frame 1 (after the zero-length fade-out); 2 s of play are seen in frame 21 or 22.
    EXPECT_TRUE(events[0] == "pre long 1 @21" || events[0] == "pre long 1 @22") << events[0];

    events.clear();
    // At 0.8 s the whole clip lies within the last second, so the warning is due from the start.
    // It still comes once, and ahead of the stop.
    AudioPlayManager::PlayMusic2D("short", 2, 1, false, 0, 0, "");
    for (int i = 0; i < 15; ++i) Frame();
    ASSERT_EQ(events.size(), 2u);
    // The first 12 characters cover event, name and channel; the frame number after them is left
    // open.
    EXPECT_EQ(events[0].substr(0, 12), "pre short 2 ");
    EXPECT_EQ(events[1], "stop short");
}

TEST_F(AudioTest, EffectsReportPreStopAndStopAndReturnToThePool) {
    Boot({{"hit", 2}});
    std::vector<std::string> events;
    // Effects announce their coming end through the music callback and not through one of their
    // own. They have no channel, and 0 is passed for it, so a handler cannot tell them from
    // channel 0 by number.
    AudioPlayManager::OnMusicPreStopCallBack = [&](std::string n, int c, std::string f) {
        events.push_back("pre " + n + " " + std::to_string(c) + " " + f);
    };
    AudioPlayManager::OnSFXStopCallBack = [&](std::string n, std::string f) { events.push_back("stop " + n + " " + f); };
    auto* p = AudioPlayManager::a2DPlayer.get();
    auto au = p->PlaySFX("hit", 0.5f, 0, 1.5f, "tag");
    EXPECT_FLOAT_EQ(au->Volume(), 0.5f);
    EXPECT_FLOAT_EQ(au->audioSource->pitch(), 1.5f);
    EXPECT_FALSE(au->audioSource->loop());
    for (int i = 0; i < 20; ++i) Frame();  // 2 s at pitch 1.5 lasts about 1.33 s
    EXPECT_EQ(events, (std::vector<std::string>{"pre hit 0 tag", "stop hit tag"}));
    EXPECT_TRUE(p->sfxList.empty());
    ASSERT_EQ(p->audioAssetsPool.size(), 1u);
    // The asset can still be asked here because this test shares it with the pool.
    EXPECT_FALSE(au->audioSource->clip()) << "its clip is unloaded in the pool";
    auto again = p->PlaySFX("hit", 1, 0, 1, "");
    EXPECT_EQ(again, au) << "the pooled asset is reused";
    // The first use had set "tag"; a reused asset has to take the new flag even when that is
    // empty, or the old one would turn up in its stop event.
    EXPECT_EQ(again->flag, "");
    EXPECT_TRUE(p->audioAssetsPool.empty());
}

TEST_F(AudioTest, PausingEffectsHoldsThemAndResumingRestarts) {
    Boot({{"hit", 5}});
    auto* p = AudioPlayManager::a2DPlayer.get();
    auto au = p->PlaySFX("hit", 1, 0, 1, "");
    for (int i = 0; i < 10; ++i) Frame();
    AudioPlayManager::PauseSFXAll2D(true);
    // Effects pause without a fade, so the position read right after the call has to hold for the
    // next five frames. Music would go on sounding while it fades.
    float t = au->audioSource->time();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FLOAT_EQ(au->audioSource->time(), t);
    EXPECT_EQ(au->playState, AudioPlayState::Pause);
    AudioPlayManager::PauseSFXAll2D(false);
    EXPECT_EQ(au->audioSource->time(), 0);
    EXPECT_TRUE(au->IsPlay());
}

TEST_F(AudioTest, VolumeLevelsMultiplyThroughAndClamp) {
    Boot({{"bgm1", 30}, {"hit", 30}});
    auto music = AudioPlayManager::PlayMusic2D("bgm1", 0, 0.8f, true, 0, 0, "");
    auto sfx = AudioPlayManager::a2DPlayer->PlaySFX("hit", 0.5f, 0, 1, "");
    Volumes(music, 4);
    EXPECT_FLOAT_EQ(music->Volume(), 0.8f);

    AudioPlayManager::SetTotleVolume(0.5f);
    AudioPlayManager::SetMusicVolume(0.5f);
    // The levels multiply: 0.8 of its own, times 0.5 overall, times 0.5 for music, makes 0.2. The
    // effect is outside the music level and comes to 0.25.
    EXPECT_FLOAT_EQ(music->Volume(), 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(sfx->Volume(), 0.5f * 0.5f);
    // A player keeps the product of the overall and music levels, not the two apart, so a change
    // to either has to be passed on to both players.
    EXPECT_FLOAT_EQ(AudioPlayManager::a3DPlayer->musicVolume, 0.25f);

    AudioPlayManager::SetTotleVolume(1.5f);
    EXPECT_EQ(AudioPlayManager::TotleVolume(), 1);
    EXPECT_FLOAT_EQ(music->Volume(), 0.8f * 0.5f) << "music then plays at the music level";
    AudioPlayManager::SetMusicVolume(0);
    EXPECT_EQ(music->Volume(), 0);
    // Silencing music leaves the effect at its own 0.5, now that the overall level is back at 1.
    EXPECT_FLOAT_EQ(sfx->Volume(), 0.5f);
    AudioPlayManager::SetSFXVolume(-2);
    EXPECT_EQ(AudioPlayManager::SFXVolume(), 0);
    // New assets take the levels too.
    AudioPlayManager::SetMusicVolume(1);
    // The effect level is still 0 from the call above, so a new effect asked for at full volume
    // starts silent.
    auto other = AudioPlayManager::a2DPlayer->PlaySFX("hit", 1, 0, 1, "");
    EXPECT_EQ(other->Volume(), 0);
}

TEST_F(AudioTest, StopMusicAllFadesEveryChannelOverHalfASecond) {
    Boot({{"bgm1", 30}, {"bgm2", 30}});
    auto a = AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 0, 0, "");
    auto b = AudioPlayManager::PlayMusic2D("bgm2", 1, 1, true, 0, 0, "");
    Volumes(a, 4);
    AudioPlayManager::StopMusicAll2D();
    // Volumes steps the whole player, so both channels fade in the same frames though only b is
    // sampled. The call takes no fade time: 0.2 a frame is half a second.
    ExpectCurve(Volumes(b, 5), {0.8f, 0.6f, 0.4f, 0.2f, 0});
    Frame();
    EXPECT_EQ(a->playState, AudioPlayState::Stop);
    EXPECT_EQ(b->playState, AudioPlayState::Stop);
}

TEST_F(AudioTest, AMissingClipIsReportedAndStopsItsAsset) {
    Boot({{"bgm1", 30}});
    int stops = 0;
    AudioPlayManager::OnSFXStopCallBack = [&](std::string, std::string) { ++stops; };
    // The caller still gets an asset for a missing clip, already stopped, and not null.
    auto au = AudioPlayManager::a2DPlayer->PlaySFX("nope", 1, 0, 1, "");
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "音效nope找不到"));
    EXPECT_EQ(au->playState, AudioPlayState::Stop);
    EXPECT_FALSE(au->IsPlay());
    // A path that climbs out of the audio folder, a name with a NUL inside and an empty name. The
    // length 6 is needed: without it the string would end at the NUL and become "bgm1", a clip
    // that exists.
    for (std::string bad : {std::string("../bgm1"), std::string("bgm1\0x", 6), std::string()})
        AudioPlayManager::PlaySFX2D(bad, 1, 0, 1, "");
    Frame();
    EXPECT_EQ(stops, 0) << "no callback reports a clip that never played";
    EXPECT_EQ(AudioPlayManager::a2DPlayer->sfxList.size(), 0u);
}

TEST_F(AudioTest, AStopCallbackThatStartsNewMusicOnTheSameChannel) {
    Boot({{"bgm1", 30}, {"bgm2", 30}});
    AudioPlayManager::OnMusicStopCallBack = [&](std::string n, int c, std::string) {
        // The callback runs from within the frame's state check, so the channel is started anew
        // while the player is still handling its stop.
        if (n == "bgm1") AudioPlayManager::PlayMusic2D("bgm2", c, 1, true, 1, 0, "");
    };
    auto au = AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 0, 0, "");
    Volumes(au, 4);
    AudioPlayManager::StopMusic2D(0, 0);
    Frame();
    // The stopped channel switches over half the fade time: a fade-out of 0.5 s, then the rise.
    std::vector<float> out = Volumes(au, 12);
    EXPECT_EQ(ClipOf(au), "bgm2");
    EXPECT_NEAR(out.back(), 1, 1e-4);
    EXPECT_EQ(au->playState, AudioPlayState::Playing);
}

TEST_F(AudioTest, ASecondInitReplacesTheManagerObject) {
    Boot({{"bgm1", 30}});
    engine::GameObject* first = engine::GameObject::Find("[AudioManager]");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->scene(), player_->dontDestroyScene());
    // Holding the old player keeps its address in use, so the comparison below cannot fail because
    // a new player was put in the same place.
    auto old2D = AudioPlayManager::a2DPlayer;
    AudioPlayManager* second = AudioPlayManager::Init();
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_NE(AudioPlayManager::a2DPlayer, old2D);
    EXPECT_EQ(AudioPlayManager::a2DPlayer->routineHost.get(), second);
    auto au = AudioPlayManager::PlayMusic2D("bgm1", 0, 1, true, 0, 0, "");
    Volumes(au, 3);
    // The sound sits on the second manager's object, so the facade has no tie left to the
    // destroyed one.
    EXPECT_EQ(au->audioSource->gameObject(), second->gameObject());
    EXPECT_FLOAT_EQ(au->Volume(), 1);
}

TEST_F(AudioTest, ThreeDMusicOnOwnersAndTheirDestruction) {
    Boot({{"bgm1", 30}});
    EXPECT_FALSE(AudioPlayManager::PlayMusic3D(nullptr, "bgm1", 0, 1, true, 1, 0, ""));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "can not play 3d player, owner is null"));
    AudioPlayManager::PauseMusic3D(nullptr, 0, true, 1);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "can not Pause , owner is null"));

    auto* owner = engine::GameObject::Create("unit");
    auto au = AudioPlayManager::PlayMusic3D(owner, "bgm1", 0, 1, true, 1, 0, "");
    ASSERT_TRUE(au);
    EXPECT_EQ(au->audioSource->gameObject(), owner);
    EXPECT_EQ(au->audioSource->spatialBlend(), 1);
    Volumes(au, 3);
    EXPECT_GT(au->Volume(), 0);
    engine::Object::Destroy(owner);  // while its music fades in
    // Two frames, because the destruction of the owner and the player's clearing of its entry need
    // not fall into the same one.
    Frame();
    Frame();
    EXPECT_TRUE(AudioPlayManager::a3DPlayer->bgMusicDic.empty());
    EXPECT_EQ(AudioPlayManager::a3DPlayer->FadeCount(), 0u) << "the fade of an inert asset ends at once";
    // The test still holds the asset, so what outlives the owner is an asset whose source handle
    // tests false.
    EXPECT_FALSE(au->audioSource);
}

TEST_F(AudioTest, ThreeDEffectsPoolPerOwnerAndPlayAtAPoint) {
    Boot({{"hit", 0.5f}});
    auto* a = engine::GameObject::Create("a");
    auto* b = engine::GameObject::Create("b");
    auto* p = AudioPlayManager::a3DPlayer.get();
    auto first = p->PlaySFX(a, "hit", 1, 0);
    // Ten frames are 1 s, enough for the 0.5 s clip to end and its asset to go back to the pool.
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_EQ(p->audioAssetsPool.size(), 1u);
    auto onB = p->PlaySFX(b, "hit", 1, 0);
    // A pooled asset keeps its source on the object it was made for, so giving it to b would play
    // the sound at a's position.
    EXPECT_NE(onB, first) << "another owner never takes a's pooled asset";
    EXPECT_EQ(onB->audioSource->gameObject(), b);
    auto onA = p->PlaySFX(a, "hit", 1, 0);
    EXPECT_EQ(onA, first);
    EXPECT_EQ(onA->audioSource->gameObject(), a);

    AudioPlayManager::ReleaseSFX3D(a);
    EXPECT_FALSE(onA->audioSource);
    AudioPlayManager::SetTotleVolume(0.5f);
    // Here the delay comes before the volume, the reverse of PlaySFX on an owner: a wait of 0.3 s,
    // then 0.5 times the overall 0.5, which gives the 0.25 below.
    AudioPlayManager::PlaySFX3D(engine::Vector3(1, 2, 3), "hit", 0.3f, 0.5f);
    Frame();
    EXPECT_TRUE(engine::AudioSource::PlayedAtPoint().empty()) << "waits its delay";
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_EQ(engine::AudioSource::PlayedAtPoint().size(), 1u);
    auto& played = engine::AudioSource::PlayedAtPoint()[0];
    EXPECT_EQ(played.position.y, 2);
    EXPECT_FLOAT_EQ(played.volume, 0.25f);
}
