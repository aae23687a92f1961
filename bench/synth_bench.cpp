// Rendering the longest score (the first calm track), beside its anchor: one sine per
// stereo sample of the same length. The build renders every score in a few seconds; this
// shows where a slower synthesiser would take that.

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "synth_render.h"

namespace {

using namespace veltmar::synth;

Score calm_track() {
    std::ifstream in(std::string(VELTMAR_SOURCE_ASSETS) + "/sound/music/bgm1.score");
    std::stringstream text;
    text << in.rdbuf();
    return parse_score(text.str()).score;
}

void BM_RenderCalmTrack(benchmark::State& state) {
    const Score score = calm_track();
    double seconds = 0.0;
    for (auto _ : state) {
        Audio a = render_score(score);
        seconds = a.seconds();
        benchmark::DoNotOptimize(a.left.data());
    }
    state.counters["audio_seconds"] = seconds;
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}

// The anchor: the same number of stereo samples, each one std::sin.
void BM_AnchorSinePerSample(benchmark::State& state) {
    const Score score = calm_track();
    const size_t frames =
        static_cast<size_t>(score.length_beats * score.seconds_per_beat() * score.rate);
    std::vector<float> left(frames), right(frames);
    for (auto _ : state) {
        for (size_t i = 0; i < frames; ++i) {
            const float s = static_cast<float>(std::sin(i * 0.0627));
            left[i] = s;
            right[i] = s;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["audio_seconds"] = frames / 44100.0;
}

BENCHMARK(BM_RenderCalmTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorSinePerSample)->Unit(benchmark::kMillisecond);

}  // namespace
