/*
 * Tests the seeded random generator by pinned numbers, by replay and by statistics. Pinned states
 * and draws fail if the seeding or the algorithm changes, while replay tests bring two generators
 * to one state and expect equal results from them. The spread tests count many draws and allow a
 * margin, but their seeds are fixed, so a given build gives the same outcome on each run. The
 * draws advance one 64-bit state, so adding, removing or reordering a draw shifts the later ones
 * from that generator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "core/random.h"
#include "core/record_io.h"

using namespace veltmar;

namespace {

// A mixed run of every kind of draw, as the rules make them.
std::vector<double> draw_mixed(SeededRandom& rng) {
    std::vector<double> out;
    for (int i = 0; i < 20; ++i) {
        // A double holds any 32-bit integer exactly, so comparing two of these lists misses no
        // difference.
        out.push_back(static_cast<double>(rng.next_u32()));
        out.push_back(static_cast<double>(rng.randi_range(1, 100)));
        out.push_back(rng.randf());
        out.push_back(rng.randfn(5.0, 2.0));
        out.push_back(static_cast<double>(rng.weighted_index({1.0, 0.0, 3.0})));
        Array a{1, 2, 3, 4, 5};
        rng.shuffle(a);
        // Packs both ends of the shuffled array into one number: 3,1,2,5,4 gives 3 * 10 + 4 = 34.
        out.push_back(static_cast<double>(a.get_int(0) * 10 + a.get_int(4)));
    }
    return out;
}

}  // namespace

TEST(SeededRandom, PinnedSequenceOfTheReferenceAlgorithm) {
    // PCG32 XSH-RR with the fixed increment, seeded the reference way.
    SeededRandom rng(42);
    // The state is checked before any draw, which tells a change in seeding from a change in the
    // output step.
    EXPECT_EQ(rng.state(), 10915315373440060052ULL);
    const uint32_t expected[] = {3270867926u, 1795671209u, 1924641435u, 1143034755u, 4121910957u};
    for (uint32_t e : expected) EXPECT_EQ(rng.next_u32(), e);

    SeededRandom zero;
    EXPECT_EQ(zero.state(), 1876011003808476466ULL);
    EXPECT_EQ(zero.next_u32(), 3894649422u);

    // Seeding again must leave no trace of the first seed.
    SeededRandom reseeded(1);
    reseeded.seed(42);
    EXPECT_EQ(reseeded.state(), 10915315373440060052ULL);
}

TEST(SeededRandom, RestoredStateContinuesTheSameSequence) {
    SeededRandom rng(20240601);
    for (int i = 0; i < 37; ++i) rng.next_u32();
    // Must be read before the mixed draws, as the restored generator replays them from this point.
    const uint64_t saved = rng.state();
    const std::vector<double> first = draw_mixed(rng);

    // The state travels in the save as the int64 of the same bits, through CBOR.
    const Dict payload{{"rng_state", static_cast<int64_t>(saved)}};
    RecordResult back = decode_cbor(encode_cbor(payload));
    ASSERT_TRUE(back.ok);
    SeededRandom restored(999);
    // A state of 2^63 or more is stored as a negative number, and this cast brings the same bits
    // back: 10915315373440060052 travels as -7531428700269491564.
    restored.set_state(static_cast<uint64_t>(back.value.as_dict().get_int("rng_state")));
    EXPECT_EQ(restored.state(), saved);
    EXPECT_EQ(draw_mixed(restored), first);
    // Equal end states show that both runs also advanced the generator equally far, which equal
    // values alone would not prove.
    EXPECT_EQ(restored.state(), rng.state());
}

TEST(SeededRandom, RandiRangeStaysWithinBothEnds) {
    struct Case {
        int64_t from, to, low, high;
    };
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 6, 1, 6},
        {6, 1, 1, 6},  // swapped
        {-3, 3, -3, 3},
        {0, 4294967295LL, 0, 4294967295LL},  // exactly 2^32 values
        {0, 4294967296LL, 0, 4294967296LL},
        {-5000000000LL, 5000000000LL, -5000000000LL, 5000000000LL},
        {MIN, MIN + 1, MIN, MIN + 1},
        {MAX - 2, MAX, MAX - 2, MAX},
        {MIN, MAX, MIN, MAX},
    };
    SeededRandom rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        std::map<int64_t, int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int64_t v = rng.randi_range(c.from, c.to);
            ASSERT_GE(v, c.low);
            ASSERT_LE(v, c.high);
            ++seen[v];
        }
        // Unsigned: the widest span does not fit a signed difference.
        const uint64_t span = static_cast<uint64_t>(c.high) - static_cast<uint64_t>(c.low);
        // Only narrow ranges can be covered in 2000 draws: -3..3 has span 6 and must show 7
        // values. The limit also keeps span + 1 from wrapping to 0 for MIN..MAX.
        if (span < 10) {
            EXPECT_EQ(seen.size(), span + 1);  // every value hit
        }
    }
}

TEST(SeededRandom, DrawsAreEvenlySpread) {
    SeededRandom rng(11);
    std::vector<int> die(6, 0);
    for (int i = 0; i < 60000; ++i) ++die[static_cast<size_t>(rng.randi_range(1, 6) - 1)];
    // 60000 rolls over six faces average 10000 each with a standard deviation near 91, so 400
    // leaves ample room.
    for (int count : die) EXPECT_NEAR(count, 10000, 400);

    double sum = 0.0, low = 1.0, high = 0.0;
    for (int i = 0; i < 50000; ++i) {
        const double r = rng.randf();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        sum += r;
        low = std::min(low, r);
        high = std::max(high, r);
        const double ranged = rng.randf_range(-2.0, 3.0);
        ASSERT_GE(ranged, -2.0);
        // The upper end itself is accepted here, whereas randf must stay below 1.
        ASSERT_LE(ranged, 3.0);
    }
    EXPECT_NEAR(sum / 50000, 0.5, 0.01);
    EXPECT_LT(low, 0.001);
    EXPECT_GT(high, 0.999);

    double total = 0.0, squares = 0.0;
    const int n = 50000;
    for (int i = 0; i < n; ++i) {
        const double z = rng.randfn(10.0, 2.0);
        // A single infinity or NaN would spoil both running sums, so the test stops at once.
        ASSERT_TRUE(std::isfinite(z));
        total += z;
        squares += z * z;
    }
    const double mean = total / n;
    EXPECT_NEAR(mean, 10.0, 0.05);
    // Variance is the mean of the squares less the square of the mean: about 104 - 100 = 4, whose
    // root is 2.
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 2.0, 0.05);
}

TEST(SeededRandom, ShuffleIsAPermutationAndRepeatable) {
    Array items;
    for (int i = 0; i < 20; ++i) items.push_back(i);
    // An Array is a shared handle, so shuffling a plain copy would reorder items as well.
    Array a = items.duplicate();
    Array b = items.duplicate();
    SeededRandom first(5), second(5);
    first.shuffle(a);
    second.shuffle(b);
    EXPECT_EQ(a, b);
    // Without this, a shuffle that does nothing would pass the other checks.
    EXPECT_NE(a, items);
    std::vector<int64_t> sorted;
    for (const Value& v : a) sorted.push_back(v.as_int());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);

    // The vector form deals the same order as the record form.
    std::vector<int> v(20);
    for (int i = 0; i < 20; ++i) v[static_cast<size_t>(i)] = i;
    // Needs a fresh generator, because first and second have already moved past their starting
    // state.
    SeededRandom third(5);
    third.shuffle(v);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], a.get_int(static_cast<int64_t>(i)));

    Array one{7};
    first.shuffle(one);
    EXPECT_EQ(one, (Array{7}));
}

TEST(SeededRandom, WeightedIndex) {
    SeededRandom rng(8);
    const uint64_t before = rng.state();
    // None of these lists has a weight above zero; NaN fails every such comparison.
    for (const std::vector<double>& none : std::vector<std::vector<double>>{
             {}, {0.0}, {0.0, -1.0}, {std::numeric_limits<double>::quiet_NaN()}}) {
        EXPECT_EQ(rng.weighted_index(none), -1);
    }
    EXPECT_EQ(rng.state(), before);  // no draw without a positive weight

    std::vector<int> counts(4, 0);
    for (int i = 0; i < 40000; ++i)
        ++counts[static_cast<size_t>(rng.weighted_index({0.0, 1.0, -2.0, 3.0}))];
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[2], 0);
    // Zero and negative weights add nothing to the total, which is 1 + 3 = 4, so index 1 gets a
    // quarter of the 40000 draws and index 3 the rest.
    EXPECT_NEAR(counts[1], 10000, 400);
    EXPECT_NEAR(counts[3], 30000, 400);
}

TEST(SeededRandom, TextSeedsAreStable) {
    SeededRandom a = SeededRandom::from_text("personality/v2/12/沈清玄");
    SeededRandom b = SeededRandom::from_text("personality/v2/12/沈清玄");
    SeededRandom c = SeededRandom::from_text("personality/v2/13/沈清玄");
    EXPECT_EQ(a.state(), b.state());
    EXPECT_NE(a.state(), c.state());
    // FNV-1a of "" is its offset basis: pinned so the seeding never drifts.
    EXPECT_EQ(SeededRandom::from_text("").state(), SeededRandom(14695981039346656037ULL).state());
}

TEST(SeededRandom, DerivedStreamsAreStableAndApart) {
    const uint64_t chatter = SeededRandom::derive_seed(42, "chatter");
    EXPECT_EQ(chatter, SeededRandom::derive_seed(42, "chatter"));
    EXPECT_NE(chatter, SeededRandom::derive_seed(42, "flying_riders"));
    // The root and the name must each change the derived seed on their own.
    EXPECT_NE(chatter, SeededRandom::derive_seed(43, "chatter"));
    EXPECT_NE(SeededRandom::derive_seed(0, ""), 0u) << "a zero root still gives a live stream";
    // Derived streams do not start where the root's own sequence does.
    SeededRandom root(42), derived(chatter);
    EXPECT_NE(root.next_u32(), derived.next_u32());
}

TEST(SeededRandom, PortableLogMatchesTheLibrary) {
    SeededRandom rng(1);
    for (int i = 0; i < 10000; ++i) {
        // A factor in [1, 2) times a power of two covers positive finite values from subnormals,
        // below 2^-1022, to nearly 2^1021.
        const double x =
            std::ldexp(1.0 + rng.randf(), static_cast<int>(rng.randi_range(-1060, 1020)));
        // The margin is absolute while the logarithm is within 1 of zero and relative beyond: a
        // logarithm of 700 allows 2.8e-13.
        ASSERT_NEAR(portable_log(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x))))
            << x;
    }
    EXPECT_EQ(portable_log(1.0), 0.0);
    EXPECT_EQ(portable_log(0.0), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(portable_log(-1.0)));
    EXPECT_EQ(portable_log(std::numeric_limits<double>::infinity()),
              std::numeric_limits<double>::infinity());
}
