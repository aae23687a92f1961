/*
 * Checks what happens when jade is paid to reshape a recruit candidate, and the pity count that
 * forces a red talent after a run without one. A press travels through a ReshapeRequest, which
 * ties together the roster, the candidate, the cache, the frame number and a save callback whose
 * answer decides whether the press stands or is undone. The pity test calls its function directly
 * on a bare state Dict, where the count is kept under reshape_red_trait_pity.
 */
#include <gtest/gtest.h>

#include "recruit/reshape_rules.h"
#include "recruit_fixture.h"

using namespace veltmar;
using namespace veltmar::recruit;
using veltmar::recruit::testing::RecruitSect;

namespace {

bool has_red(const Dict& c) {
    for (const Value& t : c.get_array("traits"))
        if (t.as_dict().get_int("tier") >= RED_TRAIT_TIER) return true;
    return false;
}

}  // namespace

TEST(RecruitReshape, OnePressPerFrameAndTheJadeItCosts) {
    RecruitSect s;
    s.roster.state.set("recruit_jade", int64_t{20});
    Dict candidate = cached_recruit_candidate(s.candidates, "外门弟子", -1, "", true);
    const std::string name = candidate.get_string("name");
    int64_t last = -1;
    int saves = 0;
    // The callback counts its calls and reports success, so the count shows that the ignored
    // second press does not save. last starts at -1 and so matches no frame used here.
    ReshapeRequest r{
        s.roster, s.people, s.cache, candidate, 5, last, [&] { return ++saves, true; }};
    EXPECT_EQ(request_recruit_foundation_reshape(r), ReshapeResult::RESHAPED);
    EXPECT_EQ(request_recruit_foundation_reshape(r), ReshapeResult::IGNORED) << "same frame";
    EXPECT_EQ(s.roster.state.get_int("recruit_jade"), 0);
    EXPECT_EQ(s.roster.state.get_dict("task_metrics").get_int("recruit_jade_spent"), 20);
    EXPECT_EQ(saves, 1);
    // A new frame gets past the same-frame check, so this press is refused for the balance of 0.
    r.frame = 6;
    EXPECT_EQ(request_recruit_foundation_reshape(r), ReshapeResult::NEEDS_JADE);
    // Who the candidate is stays; the mode becomes the top one; the cache has the copy.
    EXPECT_EQ(candidate.get_string("name"), name);
    EXPECT_EQ(candidate.get_string("recruit_roll_mode"), "xunyuan_special");
    EXPECT_EQ(candidate.get_string("source"), "xunyuan");
    EXPECT_EQ(s.cache.get_dict(candidate.get_string("recruit_cache_key")), candidate);
    EXPECT_FALSE(candidate.get_array("stats").empty());
}

TEST(RecruitReshape, AFailedSaveReturnsEverything) {
    RecruitSect s;
    Dict candidate = cached_recruit_candidate(s.candidates, "外门弟子", -1, "", true);
    // Warm the pity records so their values before the press are known.
    load_reshape_red_trait_pity(s.roster.state, s.rng);
    // Deep copies are needed here: Dict copies share their contents, so a plain copy would change
    // along with the live one and the later comparisons would prove nothing.
    const Dict state_before = s.roster.state.duplicate(true);
    const Dict candidate_before = candidate.duplicate(true);
    const Dict cache_before = s.cache.duplicate(true);
    const uint64_t rng_before = s.rng.state();
    // A plain copy on purpose. It shares its contents with the live state, so it shows whether the
    // rollback refilled that same Dict or put a new one in its place, which would leave earlier
    // holders with stale data.
    Dict held_state = s.roster.state;
    int64_t last = -1;
    ReshapeRequest r{s.roster, s.people, s.cache, candidate, 1, last, [] { return false; }};
    EXPECT_EQ(request_recruit_foundation_reshape(r), ReshapeResult::SAVE_FAILED);
    EXPECT_EQ(s.roster.state, state_before);
    EXPECT_TRUE(same(Value(held_state), Value(s.roster.state))) << "restored in place";
    EXPECT_EQ(candidate, candidate_before);
    EXPECT_EQ(s.cache, cache_before);
    EXPECT_EQ(s.rng.state(), rng_before);
}

TEST(RecruitReshape, RedTalentPity) {
    SeededRandom rng(3);
    for (int run = 0; run < 20; ++run) {
        Dict state;
        int count = 0;
        int forced_at = -1;
        for (int press = 1; press <= 15 && forced_at < 0; ++press) {
            // A fresh candidate for each press. The test counts on tiers 0 and 2 both being below
            // RED_TRAIT_TIER, so a red talent seen after the call was put there by the pity.
            Dict c{{"traits", Array{Dict{{"name", "甲"}, {"tier", 0}, {"bonuses", Dict()}},
                                    Dict{{"name", "乙"}, {"tier", 2}, {"bonuses", Dict()}}}}};
            apply_reshape_red_trait_pity(state, c, rng);
            ++count;
            if (has_red(c)) {
                forced_at = press;
                EXPECT_EQ(c.get_array("traits").get_dict(0).get_int("tier"), RED_TRAIT_TIER)
                    << "the lowest talent is replaced";
            }
        }
        // forced_at is still -1 when 15 presses bring no red talent, so the lower bound also
        // catches a pity that does not fire.
        ASSERT_GE(forced_at, RED_TRAIT_PITY_MIN);
        ASSERT_LE(forced_at, RED_TRAIT_PITY_MAX);
        EXPECT_EQ(state.get_dict("reshape_red_trait_pity").get_int("count"), 0);
    }
    // A candidate that rolled red restarts the count without a forced talent.
    Dict state{{"reshape_red_trait_pity", Dict{{"count", 3}, {"target", 9}}}};
    Dict c{{"traits", Array{Dict{{"name", "丙"}, {"tier", 5}, {"bonuses", Dict()}}}}};
    // The count stands at 3 of 9, so nothing is due; it drops to 0 because the candidate already
    // holds a red talent.
    apply_reshape_red_trait_pity(state, c, rng);
    EXPECT_EQ(c.get_array("traits").size(), 1u);
    EXPECT_EQ(state.get_dict("reshape_red_trait_pity").get_int("count"), 0);
    // A stored target out of range is clamped.
    Dict clamped{{"reshape_red_trait_pity", Dict{{"count", 5}, {"target", 1}}}};
    Dict d{{"traits", Array()}};
    apply_reshape_red_trait_pity(clamped, d, rng);
    EXPECT_TRUE(has_red(d)) << "count 6 reaches the target clamped up to 6";
    EXPECT_EQ(d.get_array("traits").size(), 1u) << "added when there is none";
}
