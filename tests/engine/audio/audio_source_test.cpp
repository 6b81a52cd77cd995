// Sources advance together once per frame; enabling, disabling and destroying some of them must not
// disturb the others' steps, and a new player steps its own sources.
#include <gtest/gtest.h>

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

}  // namespace
