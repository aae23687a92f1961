// The longest iteration of a benchmark, by the main thread's CPU: a frame's figure is read by
// its worst frame, not only by the mean the library prints.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"

namespace veltmar::bench {

// The frame's budget at 60 frames a second, as the frame table states it.
inline constexpr double WHOLE_FRAME_BUDGET_MS = 16.7;

// A row of the frame table (docs/performance.md): the longest whole frame (step, draw list,
// rendering) by the main thread's CPU beside the budget. scripts/bench judges every result
// that reports these two counters: over budget when the first reaches the second.
inline void report_whole_frame(benchmark::State& state, double longest_ms) {
    state.counters["longest_frame_cpu_ms"] = longest_ms;
    state.counters["frame_ms"] = WHOLE_FRAME_BUDGET_MS;
}

class LongestIteration {
  public:
    void begin() { began_ = platform::thread_cpu_usec(); }
    void end() { longest_usec_ = std::max(longest_usec_, platform::thread_cpu_usec() - began_); }
    // Times one call of `work`.
    template <typename Work>
    void time(Work&& work) {
        begin();
        work();
        end();
    }
    double longest_ms() const { return static_cast<double>(longest_usec_) / 1000.0; }
    // A part of a frame's work (a rebuild, a step): its longest alone.
    void report(benchmark::State& state) const { state.counters["longest_ms"] = longest_ms(); }
    // A whole frame: a row of the frame table.
    void report_frame(benchmark::State& state) const { report_whole_frame(state, longest_ms()); }

  private:
    int64_t began_ = 0;
    int64_t longest_usec_ = 0;
};

}  // namespace veltmar::bench
