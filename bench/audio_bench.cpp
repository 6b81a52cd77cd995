// Playing audio sources with running volume fades, advanced by whole frame steps (the facade's fade
// and state step plus the sources' batched advance in the audio phase), beside a bare loop doing the
// same volume and play position arithmetic over plain arrays, at three sizes; ratios from medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/audio_play_manager.h"
#include "bench_ratio.h"
#include "engine/player.h"

namespace {

// Gives n music sources a long fade-in each and times whole player.Step calls, then times a loop
// over plain structs that does the same sums. The real side goes through the static
// AudioPlayManager, so it is set up once the engine::Player exists and torn down before that
// player leaves scope. MedianRateReporter keeps the rates by run name, and main rebuilds those
// names as strings, so a renamed benchmark or a changed size silently loses its line in the table.
constexpr double kDt = 1.0 / 60;
// At the highest pitch, 1.3, a source gains about 0.022 s per frame, so reaching 1e6 s takes some
// 46 million frames and the wrap at the clip's end stays out of the timing.
constexpr float kClipLength = 1e6f;
constexpr float kFadeTime = 1e7f;  // long enough never to end while measured

void BM_AudioFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Player player;
    AudioPlayManager::Init();
    auto clip = std::make_shared<engine::AudioClip>();
    clip->set_name("loop");
    clip->Set(kClipLength, 44100, 2, 0);
    Audio2DPlayer& p = *AudioPlayManager::a2DPlayer;
    engine::GameObject* obj = p.routineHost->gameObject();
    for (int i = 0; i < n; ++i) {
        auto au = p.CreateAudioAssetByPool(obj, false, AudioSourceType::Music);
        au->audioSource->set_clip(clip.get());
        au->audioSource->set_loop(true);
        // Seven pitches from 1 to 1.3; the bare loop uses the same formula so both sides advance
        // alike.
        au->audioSource->set_pitch(1 + (i % 7) * 0.05f);
        au->Play(0);
        au->musicChannel = i;
        p.bgMusicDic[i] = au;
        p.AddFade(au, VolumeFadeType::FadeIn, kFadeTime);
    }
    // One untimed frame takes the first-step work out of the measurement.
    player.Step(kDt);
    for (auto _ : state) player.Step(kDt);
    if (p.FadeCount() != static_cast<size_t>(n)) state.SkipWithError("a fade ended while measured");
    state.SetItemsProcessed(state.iterations() * n);
    // p refers into this object, so it must not be used after the reset.
    AudioPlayManager::a2DPlayer.reset();
    AudioPlayManager::a3DPlayer.reset();
}

struct BareSource {
    float volume = 0, tempVolume = 0, maxVolume = 1, fadeTime = kFadeTime;
    float time = 0, pitch = 1, length = kClipLength;
    bool playing = true, preStop = false;
};

void BM_BareFadeLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<BareSource> sources(n);
    for (int i = 0; i < n; ++i) sources[i].pitch = 1 + (i % 7) * 0.05f;
    float dt = static_cast<float>(kDt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dt);
        for (auto& s : sources) {  // the state check
            if (s.length > 1 && s.time >= s.length - 1 && !s.preStop) s.preStop = true;
        }
        for (auto& s : sources) {  // the fade-in step
            // With maxVolume 1 the first step is (1/60) * 2 / 1e7, about 3.3e-9, so a full fade
            // needs at least 300 million frames.
            float v = s.tempVolume + dt * 2 * s.maxVolume / s.fadeTime;
            s.volume = v < 0 ? 0 : v > 1 ? 1 : v;
            s.tempVolume = v;
            if (v >= s.maxVolume) s.volume = s.maxVolume;
        }
        for (auto& s : sources) {  // the source's advance
            if (!s.playing) continue;
            s.time += dt * s.pitch;
            if (s.time >= s.length) s.time = std::fmod(s.time, s.length);
        }
        benchmark::DoNotOptimize(sources.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_AudioFrame)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BareFadeLoop)->Arg(100)->Arg(1000)->Arg(10000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper playing source and frame, frame step / bare loop (medians, same run):\n");
    for (const char* n : {"100", "1000", "10000"})
        reporter.PrintTimeRatio(std::string("sources ") + n, std::string("BM_AudioFrame/") + n,
                            std::string("BM_BareFadeLoop/") + n);
    benchmark::Shutdown();
    return 0;
}
