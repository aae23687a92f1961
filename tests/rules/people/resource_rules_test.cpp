/*
 * Checks how a change to a sect counter is applied and reported, and how encounter people are
 * labelled. adjust_resource changes the state and appends a row to the result that tells what
 * really happened after clamping, which can be less than was asked. While an automatic encounter
 * is resolving, gains take another path: half goes to a pending store in the state and the counter
 * itself stays put. The label tests cover splitting a role text into affiliation and post.
 */
#include "people/resource_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace veltmar::people {
namespace {

// The row reports the effective change: taking 80 from 50 leaves 0 and records -50, not -80.
TEST(ResourceAdjustment, FundsNeverGoBelowZero) {
    Dict state{{"funds", 50}};
    Dict result;
    adjust_resource(state, "funds", -80, result, "choice_cost");
    EXPECT_EQ(state.get_int("funds"), 0);
    Array changes = result.get_array("resource_changes");
    ASSERT_EQ(changes.size(), 1u);
    Dict row = changes.get_dict(0);
    EXPECT_EQ(row.get_string("kind"), "resource");
    EXPECT_EQ(row.get_string("label"), "灵石");
    EXPECT_EQ(row.get_int("before"), 50);
    EXPECT_EQ(row.get_int("after"), 0);
    EXPECT_EQ(row.get_int("delta"), -50);
    EXPECT_EQ(row.get_string("source"), "choice_cost");
    // Nothing left to take: no change, no row.
    adjust_resource(state, "funds", -10, result);
    adjust_resource(state, "funds", 0, result);
    EXPECT_EQ(result.get_array("resource_changes").size(), 1u);
    // Reputation is the exception to the floor at zero. It is missing from the state here, counts
    // as 0 and goes down to -5.
    adjust_resource(state, "reputation", -5, result);
    EXPECT_EQ(state.get_int("reputation"), -5);
    // Other counters stop at 0 too instead of going into debt.
    state.set("recruit_jade", 3);
    adjust_resource(state, "recruit_jade", -10, result);
    EXPECT_EQ(state.get_int("recruit_jade"), 0);
    // Index -1 reads the last row, the one just appended. Only 3 were there to take, so the delta
    // is -3.
    EXPECT_EQ(result.get_array("resource_changes").get_dict(-1).get_int("delta"), -3);
}

// A save whose counters sit near the int64 limit keeps them whole: gains stop at the limit
// instead of wrapping negative (which every later save would refuse).
TEST(ResourceAdjustment, GainsStopAtTheInt64Limit) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    // Both counters start close enough to their limit that a plain addition would overflow: 5
    // below the maximum and 2 above the minimum. Adding 100 to the first therefore records a delta
    // of 5.
    Dict state{{"funds", MAX - 5}, {"reputation", std::numeric_limits<int64_t>::min() + 2}};
    Dict result;
    adjust_resource(state, "funds", 100, result);
    EXPECT_EQ(state.get_int("funds"), MAX);
    EXPECT_EQ(result.get_array("resource_changes").get_dict(-1).get_int("delta"), 5);
    adjust_resource(state, "reputation", -100, result);
    EXPECT_EQ(state.get_int("reputation"), std::numeric_limits<int64_t>::min());
    state.set("_auto_xunyuan_resolving", true);
    state.set("sect_auto_xunyuan", Dict{{"pending", Dict{{"funds", MAX - 1}}}});
    // Half of 10 is 5, and the pending store has room for only 1 more, so the pending path needs
    // the same clamp as the counter itself.
    adjust_resource(state, "funds", 10, result);
    EXPECT_EQ(state.get_dict("sect_auto_xunyuan").get_dict("pending").get_int("funds"), MAX);
}

TEST(ResourceAdjustment, AutomaticEncounterHoldsHalfOfTheGains) {
    Dict state{{"funds", 10}, {"_auto_xunyuan_resolving", true}};
    Dict result;
    // Half of 1 rounds down to 0, so nothing is held and no row is written, yet the full reward of
    // 1 is still tallied in the result.
    adjust_resource(state, "funds", 1, result);
    EXPECT_EQ(result.get_dict("_auto_normal_resource_rewards").get_int("funds"), 1);
    EXPECT_TRUE(result.get_array("resource_changes").empty());
    EXPECT_FALSE(state.get_dict("sect_auto_xunyuan").get_dict("pending").has("funds"));

    adjust_resource(state, "funds", 7, result);
    // Half of 7 rounds down to 3. The tally counts the whole gain, 1 + 7 = 8, while the funds
    // remain at 10.
    EXPECT_EQ(state.get_dict("sect_auto_xunyuan").get_dict("pending").get_int("funds"), 3);
    EXPECT_EQ(state.get_int("funds"), 10);
    EXPECT_EQ(result.get_dict("_auto_normal_resource_rewards").get_int("funds"), 8);
    Dict row = result.get_array("resource_changes").get_dict(0);
    EXPECT_TRUE(row.get_bool("pending_claim"));
    EXPECT_EQ(row.get_int("delta"), 3);
    // The counter has not moved yet, so the row carries no value before the change and is marked
    // as waiting to be claimed.
    EXPECT_FALSE(row.has("before"));

    adjust_resource(state, "funds", -4, result);  // costs apply at once
    EXPECT_EQ(state.get_int("funds"), 6);
}

// Surrounding blanks are trimmed, a role that is empty after that gets a general label, and
// wanderers are grouped by kind whatever place name comes first. A name without a post stays
// whole.
TEST(EncounterLabels, Affiliation) {
    const std::pair<const char*, const char*> cases[] = {
        {"天剑门宗主", "天剑门宗"}, {"青云门长老", "青云门"},  {"云游散修", "散修"},
        {"山门", "山门"},           {"  ", "寻缘来客"},        {"", "寻缘来客"},
        {"北海妖修", "妖修"},       {" 落霞宫宫主 ", "落霞宫"}};
    for (auto [role, affiliation] : cases)
        EXPECT_EQ(encounter_affiliation_label(role), affiliation) << role;
    EXPECT_EQ(resource_label("recruit_jade"), "玄晶");
    EXPECT_EQ(resource_label("other"), "other");
}

// For an encounter person the affiliation is cut from the front of the post; without that flag the
// stored post is shown as it is. Where role and affiliation are the same text, the label keeps it
// and does not end up empty.
TEST(EncounterLabels, Post) {
    EXPECT_EQ(
        encounter_post_label(Dict{{"xunyuan_encounter", true}, {"member_post", "青云门长老"}}),
        "长老");
    EXPECT_EQ(encounter_post_label(Dict{{"member_post", "青云门长老"}}), "青云门长老");
    EXPECT_EQ(encounter_post_label(Dict{{"xunyuan_encounter", true},
                                        {"xunyuan_original_role", "散修"},
                                        {"xunyuan_affiliation", "散修"}}),
              "散修");
}

}  // namespace
}  // namespace veltmar::people
