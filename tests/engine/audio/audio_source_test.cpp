// Sources advance together once per frame; enabling, disabling and destroying some of them must not
// disturb the others' steps, and a new player steps its own sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/asset_types.h"
#include "engine/audio/audio_source.h"
#include "engine/player.h"

namespace {

using engine::AudioSource;
using engine::GameObject;

struct Sources {
    std::shared_ptr<engine::AudioClip> clip = std::make_shared<engine::AudioClip>();
    std::vector<AudioSource*> src;
    explicit Sources(int n) {
        clip->Set(10, 44100, 2, 0);
        for (int i = 0; i < n; ++i) {
            auto* s = GameObject::Create("source")->AddComponent<AudioSource>();
            s->set_clip(clip.get());
            s->set_pitch(1.0f + i);
            s->Play();
            src.push_back(s);
        }
    }
};

TEST(AudioSourceStep, EnableDisableAndDestroyKeepTheOthersStepping) {
    engine::Player player;
    Sources s(4);
    player.Step(0.5);  // starts, then the first advance in the same frame
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.src[i]->time(), 0.5f * (1 + i)) << i;

    s.src[1]->set_enabled(false);
    engine::Object::Destroy(s.src[2]->gameObject());
    player.Step(0.5);
    EXPECT_FLOAT_EQ(s.src[0]->time(), 1.0f);
    EXPECT_FLOAT_EQ(s.src[1]->time(), 1.0f);  // disabled: holds its position
    EXPECT_FLOAT_EQ(s.src[3]->time(), 4.0f);

    s.src[1]->set_enabled(true);
    player.Step(0.5);
    EXPECT_FLOAT_EQ(s.src[0]->time(), 1.5f);
    EXPECT_FLOAT_EQ(s.src[1]->time(), 2.0f);
    EXPECT_FLOAT_EQ(s.src[3]->time(), 6.0f);

    s.src[3]->Pause();
    player.Step(5);  // the second stops at the clip's end; the paused one keeps its time
    EXPECT_FLOAT_EQ(s.src[0]->time(), 6.5f);
    EXPECT_FALSE(s.src[1]->isPlaying());
    EXPECT_FLOAT_EQ(s.src[1]->time(), 0.0f);
    EXPECT_FLOAT_EQ(s.src[3]->time(), 6.0f);
}

TEST(AudioSourceStep, ASecondPlayerStepsItsOwnSources) {
    for (int round = 0; round < 2; ++round) {
        engine::Player player;
        Sources s(1);
        s.src[0]->PlayDelayed(0.25f);
        player.Step(0.5);
        EXPECT_FLOAT_EQ(s.src[0]->time(), 0.25f) << "round " << round;
    }
}

// A handle reaches its source's play state only for the enabling it was taken in: a disabled,
// destroyed or re-enabled source never lends its old handle to another source's state, whichever
// source takes over its place in the dense list.
TEST(AudioSourceStep, HandlesNameOneEnablingAndSurviveTheOthersLeaving) {
    engine::Player player;
    Sources s(4);
    player.Step(0.5);
    std::vector<AudioSource::Handle> h;
    for (auto* src : s.src) h.push_back(src->handle());
    for (int i = 0; i < 4; ++i) {
        AudioSource::PlayState* st = AudioSource::StateOf(h[i]);
        ASSERT_NE(st, nullptr) << i;
        EXPECT_FLOAT_EQ(st->time, s.src[i]->time()) << i;
    }

    const std::uint64_t epoch = AudioSource::Epoch();
    AudioSource::PlayState* before = AudioSource::StateOf(h[3]);
    player.Step(0.5);
    s.src[3]->Pause();
    EXPECT_EQ(AudioSource::Epoch(), epoch) << "stepping and playing move no state";
    EXPECT_EQ(AudioSource::StateOf(h[3]), before);

    s.src[0]->set_enabled(false);  // the last one moves into its place
    EXPECT_NE(AudioSource::Epoch(), epoch);
    engine::Object::DestroyImmediate(s.src[1]);
    EXPECT_EQ(AudioSource::StateOf(h[0]), nullptr);
    EXPECT_EQ(AudioSource::StateOf(h[1]), nullptr);
    for (int i : {2, 3}) {
        AudioSource::PlayState* st = AudioSource::StateOf(h[i]);
        ASSERT_NE(st, nullptr) << i;
        st->SetVolume(0.25f * i);
        EXPECT_FLOAT_EQ(s.src[i]->volume(), 0.25f * i) << i;
    }

    // New sources reuse the freed slots under new generations.
    auto* fresh = GameObject::Create("fresh")->AddComponent<AudioSource>();
    s.src[0]->set_enabled(true);
    EXPECT_EQ(AudioSource::StateOf(h[0]), nullptr) << "a re-enabled source has a new handle";
    EXPECT_EQ(AudioSource::StateOf(h[1]), nullptr);
    ASSERT_NE(AudioSource::StateOf(s.src[0]->handle()), nullptr);
    EXPECT_FLOAT_EQ(AudioSource::StateOf(s.src[0]->handle())->time, 1.0f) << "the state came back with it";
    AudioSource::StateOf(fresh->handle())->SetVolume(std::nanf(""));
    EXPECT_EQ(fresh->volume(), 0) << "NaN reads as silence";
    EXPECT_EQ(AudioSource::StateOf(AudioSource::Handle{}), nullptr);
    EXPECT_EQ(AudioSource::StateOf({1u << 30, 1}), nullptr);
}

// A source's clip may end by being destroyed or by its last owner letting go, while other sources
// keep theirs; each way, the source whose clip ended reads it as none and stops at its next step,
// also when it was disabled at the time, and a clip given afterwards plays again.
TEST(AudioSourceStep, AClipThatEndsStopsOnlyItsOwnSources) {
    engine::Player player;
    Sources s(4);
    auto destroyed = std::make_shared<engine::AudioClip>(), released = std::make_shared<engine::AudioClip>();
    for (auto& c : {destroyed, released}) c->Set(10, 44100, 2, 0);
    s.src[1]->set_clip(destroyed.get());
    s.src[2]->set_clip(released.get());
    s.src[3]->set_clip(released.get());
    for (auto* src : s.src) src->Play();
    player.Step(0.5);
    for (auto* src : s.src) ASSERT_NE(src->clip(), nullptr);

    s.src[3]->set_enabled(false);
    engine::Object::DestroyImmediate(destroyed.get());
    released.reset();
    EXPECT_EQ(s.src[1]->clip(), nullptr);
    EXPECT_EQ(s.src[2]->clip(), nullptr);
    EXPECT_EQ(s.src[3]->clip(), nullptr) << "disabled";
    EXPECT_EQ(s.src[0]->clip(), s.clip.get());
    player.Step(0.5);
    EXPECT_TRUE(s.src[0]->isPlaying());
    EXPECT_FLOAT_EQ(s.src[0]->time(), 1.0f);
    for (int i : {1, 2}) EXPECT_FALSE(s.src[i]->isPlaying()) << i;
    s.src[3]->set_enabled(true);
    player.Step(0.5);
    EXPECT_FALSE(s.src[3]->isPlaying());

    auto fresh = std::make_shared<engine::AudioClip>();
    fresh->Set(10, 44100, 2, 0);
    s.src[1]->set_clip(fresh.get());
    s.src[1]->Play();
    player.Step(0.5);
    EXPECT_TRUE(s.src[1]->isPlaying());
    EXPECT_FLOAT_EQ(s.src[1]->time(), 1.0f);

    // A clip already destroyed when it is given is none from the start.
    auto dead = std::make_shared<engine::AudioClip>();
    engine::Object::DestroyImmediate(dead.get());
    s.src[0]->set_clip(dead.get());
    EXPECT_EQ(s.src[0]->clip(), nullptr);
    player.Step(0.5);
    EXPECT_FALSE(s.src[0]->isPlaying());
}

}  // namespace
