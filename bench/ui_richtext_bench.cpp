// A 10 KB rich-text message with 200 emoji and 40 links set on an InlineText and laid out (markup
// conversion, the engine's fill, the emoji, box and line passes), beside a plain Text given the
// plain text of the same visible length and laid out. Goal: within 5x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "lists/inline_text.h"

using namespace engine;

namespace {

template <class Label>
struct Filler : Label {
    void Fill(VertexHelper& vh) { this->OnPopulateMesh(vh); }
};

// The message: words, every fortieth word an emoji, every two hundredth a five-word link.
std::string Markup() {
    std::string s;
    int word = 0, emoji = 0, links = 0;
    while (s.size() < 10 * 1024) {
        if (word % 40 == 20 && emoji < 200) {
            s += "<0#smile" + std::to_string(emoji++ % 8) + "> ";
        } else if (word % 200 == 100 && links < 40) {
            s += "<-1#color=FF8800&line=under&value=item" + std::to_string(links++) + ">open the shop now<-1#end> ";
        } else {
            s += "word" + std::to_string(word % 97) + " ";
        }
        ++word;
        if (word > 4000 && emoji >= 200 && links >= 40) break;
    }
    return s;
}

// The same visible characters without markup (an emoji stands for one character).
std::string PlainOf(InlineText* probe, const std::string& markup) {
    std::string out = probe->GetOutputText(markup), plain;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '<') {
            std::size_t gt = out.find('>', i);
            if (out.compare(i, 5, "<quad") == 0) plain += 'x';
            i = gt == std::string::npos ? out.size() : gt;
            continue;
        }
        plain += out[i];
    }
    return plain;
}

struct Scene {
    Player player;
    RectTransform* parent = nullptr;
    Scene() { parent = static_cast<RectTransform*>(GameObject::Create<RectTransform>("Canvas")->transform()); parent->gameObject()->AddComponent<Canvas>(); }
    template <class Label>
    Filler<Label>* Make() {
        GameObject* go = GameObject::Create<RectTransform>("label");
        go->transform()->SetParent(parent, false);
        static_cast<RectTransform*>(go->transform())->set_sizeDelta({1200, 20000});
        return go->AddComponent<Filler<Label>>();
    }
};

void BM_InlineTextMessage(benchmark::State& state) {
    Scene scene;
    auto* label = scene.Make<InlineText>();
    const std::string a = Markup(), b = a + " ";  // two texts, so each set converts anew
    VertexHelper vh;
    bool flip = false;
    for (auto _ : state) {
        label->set_text((flip = !flip) ? a : b);
        label->Fill(vh);
        benchmark::DoNotOptimize(vh.vertices().data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainTextMessage(benchmark::State& state) {
    Scene scene;
    auto* probe = scene.Make<InlineText>();
    auto* label = scene.Make<Text>();
    const std::string a = PlainOf(probe, Markup()), b = a + " ";
    VertexHelper vh;
    bool flip = false;
    for (auto _ : state) {
        label->set_text((flip = !flip) ? a : b);
        label->Fill(vh);
        benchmark::DoNotOptimize(vh.vertices().data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_InlineTextMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextMessage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime per message, ours / reference (medians of one run; reference: a plain Text of the same "
                "visible length; goal within 5x):\n");
    reporter.PrintTimeRatio("rich-text message / plain text", "BM_InlineTextMessage", "BM_PlainTextMessage");
    benchmark::Shutdown();
    return 0;
}
