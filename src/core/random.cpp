#include "core/random.h"

#include <cmath>
#include <limits>
#include <utility>

namespace veltmar {

namespace {

constexpr uint64_t PCG_MULTIPLIER = 6364136223846793005ULL;
constexpr uint64_t PCG_INCREMENT = 1442695040888963407ULL;

uint64_t fnv1a64(std::string_view text) {
    uint64_t h = 14695981039346656037ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace

SeededRandom::SeededRandom(uint64_t seed_value) {
    seed(seed_value);
}

void SeededRandom::seed(uint64_t seed_value) {
    // The reference PCG seeding: one step from zero, add the seed, one more step.
    state_ = 0;
    next_u32();
    state_ += seed_value;
    next_u32();
}

SeededRandom SeededRandom::from_text(std::string_view text) {
    return SeededRandom(fnv1a64(text));
}

uint64_t SeededRandom::derive_seed(uint64_t root_seed, std::string_view stream) {
    // splitmix64 over the root and the name's hash.
    uint64_t z = root_seed ^ (fnv1a64(stream) + 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint32_t SeededRandom::next_u32() {
    const uint64_t old = state_;
    state_ = old * PCG_MULTIPLIER + PCG_INCREMENT;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rot = static_cast<uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

uint64_t SeededRandom::next_u64() {
    const uint64_t high = next_u32();
    return (high << 32) | next_u32();
}

double SeededRandom::randf() {
    return static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
}

int64_t SeededRandom::randi_range(int64_t from, int64_t to) {
    if (from > to) std::swap(from, to);
    // Unsigned arithmetic: the span of the full int64 range wraps to 0.
    const uint64_t span = static_cast<uint64_t>(to) - static_cast<uint64_t>(from) + 1;
    uint64_t offset;
    if (span == 0) {
        offset = next_u64();
    } else if (span <= (uint64_t{1} << 32)) {
        if (span == (uint64_t{1} << 32)) {
            offset = next_u32();
        } else {
            const auto s = static_cast<uint32_t>(span);
            const uint32_t threshold = static_cast<uint32_t>(-s) % s;  // 2^32 mod s
            uint32_t r;
            do r = next_u32();
            while (r < threshold);
            offset = r % s;
        }
    } else {
        const uint64_t threshold = (0 - span) % span;  // 2^64 mod span
        uint64_t r;
        do r = next_u64();
        while (r < threshold);
        offset = r % span;
    }
    return static_cast<int64_t>(static_cast<uint64_t>(from) + offset);
}

// Products stay in statements of their own: compilers that fuse a multiply and an add of one
// expression into an FMA (clang's default, on ARM) would otherwise change the last bit.
double SeededRandom::randf_range(double from, double to) {
    const double scaled = (to - from) * randf();
    return from + scaled;
}

double SeededRandom::randfn(double mean, double deviation) {
    // The second normal of each pair is dropped: keeping it would add state beyond the
    // 64 bits that a save restores.
    double u, v, s;
    do {
        u = randf() * 2.0 - 1.0;
        v = randf() * 2.0 - 1.0;
        const double uu = u * u;
        const double vv = v * v;
        s = uu + vv;
    } while (s >= 1.0 || s == 0.0);
    const double z = u * std::sqrt(-2.0 * portable_log(s) / s);
    const double scaled = deviation * z;
    return mean + scaled;
}

void SeededRandom::shuffle(Array& a) {
    for (size_t i = a.size(); i-- > 1;) {
        auto j = static_cast<size_t>(randi_range(0, static_cast<int64_t>(i)));
        if (i != j) std::swap(a[i], a[j]);
    }
}

int64_t SeededRandom::weighted_index(const std::vector<double>& weights) {
    double total = 0.0;
    int64_t last_positive = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] > 0.0) {
            total += weights[i];
            last_positive = static_cast<int64_t>(i);
        }
    }
    if (last_positive < 0) return -1;
    const double roll = randf() * total;
    double running = 0.0;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (!(weights[i] > 0.0)) continue;
        running += weights[i];
        if (roll < running) return static_cast<int64_t>(i);
    }
    // Rounding of the running sum can leave the roll just above it.
    return last_positive;
}

double portable_log(double x) {
    if (std::isnan(x) || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return x;
    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)); log m = 2 atanh((m - 1) / (m + 1)).
    int e = 0;
    double m = std::frexp(x, &e);  // exact: m in [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double t = (m - 1.0) / (m + 1.0);  // |t| <= 0.1716
    const double t2 = t * t;
    double term = t;
    double sum = 0.0;
    for (int k = 0; k < 14; ++k) {
        sum += term / static_cast<double>(2 * k + 1);
        term *= t2;
    }
    constexpr double LN2_HI = 6.93147180369123816490e-01;
    constexpr double LN2_LO = 1.90821492927058770002e-10;
    const double de = static_cast<double>(e);
    const double high = de * LN2_HI;
    const double low = de * LN2_LO;
    const double twice = 2.0 * sum;
    return high + (twice + low);
}

}  // namespace veltmar
