#pragma once

// The instruments: each renders one note into a mono buffer that starts at the note's
// onset. All of them are plain synthesis (string loops, additive partials, filtered noise).

#include <cstdint>
#include <vector>

#include "synth_score.h"

namespace veltmar::synth {

// A small seeded generator, so a score always renders to the same samples.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [-1, 1).
    double bipolar() { return (next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
    double unit() { return (next() >> 11) * (1.0 / 9007199254740992.0); }

  private:
    uint64_t state_;
};

// `seconds` is the note's written length; instruments that ring on past it do so.
std::vector<float> render_voice(const std::string& type, const Params& params, double frequency,
                                double seconds, int rate, Rng& rng);

}  // namespace veltmar::synth
