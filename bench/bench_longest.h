// The longest iteration of a benchmark, by the main thread's CPU: a frame's figure is read by
// its worst frame, not only by the mean the library prints.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"

namespace veltmar::bench {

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
    void report(benchmark::State& state) const {
        state.counters["longest_ms"] = static_cast<double>(longest_usec_) / 1000.0;
    }

  private:
    int64_t began_ = 0;
    int64_t longest_usec_ = 0;
};

}  // namespace veltmar::bench
