#include <gtest/gtest.h>

#include "main_screen/navigation_cache_rules.h"

using namespace veltmar;
using namespace veltmar::main_screen;

TEST(NavigationCache, SignatureFollowsContentNotIdentity) {
    sect::SectRoster a;
    a.state = Dict{{"year", 1}, {"month", 2}, {"day", 3}, {"funds", 10}};
    a.leader = Dict{{"registry_no", 1}, {"name", "掌门"}};
    a.members.push_back(Dict{{"registry_no", 2}});
    uint64_t sig = main_map_content_signature(a);

    sect::SectRoster copy = a;
    copy.state = a.state.duplicate(true);
    copy.leader = a.leader.duplicate(true);
    copy.members = a.members.duplicate(true);
    EXPECT_EQ(main_map_content_signature(copy), sig);

    Dict reordered{{"funds", 10}, {"day", 3}, {"month", 2}, {"year", 1}};
    copy.state = reordered;
    EXPECT_EQ(main_map_content_signature(copy), sig);

    copy.state.set("day", 4);  // the calendar day alone changes it
    EXPECT_NE(main_map_content_signature(copy), sig);
    copy.state.set("day", 3);
    copy.members.get_dict(0).set("name", "新人");
    EXPECT_NE(main_map_content_signature(copy), sig);
    copy.members = a.members.duplicate(true);
    copy.inner_hall_unlocked = true;
    EXPECT_NE(main_map_content_signature(copy), sig);
    // Types count: 1 and 1.0 differ.
    EXPECT_NE(value_content_hash(Value(1)), value_content_hash(Value(1.0)));
}

TEST(NavigationCache, ParkAndRestoreDecisions) {
    EXPECT_TRUE(may_park_main_screen(true, 0, true));
    EXPECT_FALSE(may_park_main_screen(true, 1, true));
    EXPECT_FALSE(may_park_main_screen(false, 0, true));
    EXPECT_FALSE(may_park_main_screen(true, 0, false));
    EXPECT_EQ(restore_decision(false, 1, 1), RestoreDecision::NothingParked);
    EXPECT_EQ(restore_decision(true, 1, 1), RestoreDecision::Reuse);
    EXPECT_EQ(restore_decision(true, 1, 2), RestoreDecision::Discard);
}
