#pragma once

// The seeded generator of the game rules. Its whole state is one 64-bit number, saved with
// the game as `rng_state` (the same bits stored as an int64), so a restored game continues
// the very same sequence.
//
// Algorithm: PCG32 (XSH-RR output, 64-bit LCG state, the fixed increment 1442695040888963407).
// Every draw is our own arithmetic on integers and IEEE doubles, never a std:: distribution,
// so the same seed gives the same sequence on every machine and library version.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar {

class SeededRandom {
  public:
    explicit SeededRandom(uint64_t seed = 0);
    void seed(uint64_t seed);
    // A generator for a text (a name, an identity): seeded with the text's 64-bit FNV-1a hash.
    static SeededRandom from_text(std::string_view text);
    // The seed of a named stream derived from a root seed: the same root and name give the
    // same stream, different names independent ones. Screens and rules that need a
    // generator of their own take one of these from the host's seed.
    static uint64_t derive_seed(uint64_t root_seed, std::string_view stream);

    uint64_t state() const { return state_; }
    void set_state(uint64_t state) { state_ = state; }

    uint32_t next_u32();
    uint64_t next_u64();  // two 32-bit draws, the first in the high half
    double randf();       // [0, 1), 53 random bits

    // Uniform in [from, to], both ends included; the ends are swapped when from > to.
    // Unbiased (rejection). A range of at most 2^32 values takes 32-bit draws.
    int64_t randi_range(int64_t from, int64_t to);
    double randf_range(double from, double to);  // from + (to - from) * randf()
    // Normal draw by the polar method. Uses only +, *, / and sqrt (exact by IEEE) and a
    // logarithm of our own, so it too is the same everywhere. Draws at least two reals.
    double randfn(double mean = 0.0, double deviation = 1.0);

    // Fisher-Yates from the last index down: element i swaps with j uniform in 0..i.
    void shuffle(Array& a);
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i-- > 1;) {
            auto j = static_cast<size_t>(randi_range(0, static_cast<int64_t>(i)));
            if (i != j) std::swap(v[i], v[j]);
        }
    }

    // Index picked with chance proportional to its weight; weights that are not positive
    // (and NaN) are never picked. -1, without a draw, when no weight is positive.
    // Takes one randf() otherwise.
    int64_t weighted_index(const std::vector<double>& weights);

  private:
    uint64_t state_ = 0;
};

// Natural logarithm, written out so it gives the same bits on every machine. x <= 0 gives
// -infinity (0) or NaN (negative), like std::log.
double portable_log(double x);

}  // namespace veltmar
