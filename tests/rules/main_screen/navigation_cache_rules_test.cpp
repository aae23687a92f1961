/*
 * Checks the rules that decide whether a kept main screen can be shown again. The first test takes
 * a content stamp of a roster, makes one change at a time to a detached copy, and expects the
 * stamp to differ and the unchanged check to fail. It repeats this for a list that something else
 * is watching too. The second test covers the plain decisions on parking and restoring.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "main_screen/navigation_cache_rules.h"

using namespace veltmar;
using namespace veltmar::main_screen;

// Any change the map could show moves the stamp, however deep; reading does not.
TEST(NavigationCache, StampMovesWithEveryChangeAndOnlyThen) {
    sect::SectRoster a;
    a.state = Dict{{"year", 1}, {"month", 2}, {"day", 3}, {"funds", 10}};
    a.leader = Dict{{"registry_no", 1}, {"name", "掌门"}};
    a.members.push_back(Dict{{"registry_no", 2}, {"skills", Array{Dict{{"level", 1}}}}});
    a.department_members = Dict{{"丹房", Array{a.members.get_dict(0)}}};
    const MapContentStamp stamp = main_map_content_stamp(a);
    // Reads a name the record does not hold, between two stamps. It gives "" and must not add the
    // key, or the next stamp would differ from the first.
    EXPECT_EQ(a.members.get_dict(0).get_string("name"), "");
    EXPECT_EQ(main_map_content_stamp(a), stamp);
    EXPECT_TRUE(map_content_unchanged(stamp, a));

    struct Case {
        const char* change;
        std::function<void(sect::SectRoster&)> make;
    };
    const std::vector<Case> cases = {
        {"the calendar day", [](sect::SectRoster& r) { r.state.set("day", 4); }},
        {"a person's name", [](sect::SectRoster& r) { r.members.get_dict(0).set("name", "新人"); }},
        {"a nested record",
         [](sect::SectRoster& r) {
             r.members.get_dict(0).get_array("skills").get_dict(0).set("level", 2);
         }},
        {"a person recruited", [](sect::SectRoster& r) { r.members.push_back(Dict{}); }},
        {"the members replaced by a copy",
         [](sect::SectRoster& r) { r.members = r.members.duplicate(true); }},
        {"a hall unlocked", [](sect::SectRoster& r) { r.inner_hall_unlocked = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        sect::SectRoster copy = a;
        // Copying the roster alone leaves its lists shared with `a`, so a case's edit would leak
        // into later cases.
        copy.state = a.state.duplicate(true);
        copy.members = a.members.duplicate(true);
        // The department must hold the copy's own record, as `a` does; otherwise it would still
        // point at the record of `a`.
        copy.department_members = Dict{{"丹房", Array{copy.members.get_dict(0)}}};
        const MapContentStamp before = main_map_content_stamp(copy);
        EXPECT_TRUE(map_content_unchanged(before, copy));
        c.make(copy);
        EXPECT_NE(main_map_content_stamp(copy), before);
        EXPECT_FALSE(map_content_unchanged(before, copy));
    }

    // Beside another cache's watch: a nested list it watched before the stamp, and one it
    // takes from the stamp's watch after; each changed then.
    for (bool watched_first : {true, false}) {
        SCOPED_TRACE(watched_first ? "watched first" : "watched after");
        sect::SectRoster copy = a;
        copy.members = a.members.duplicate(true);
        Array skills = copy.members.get_dict(0).get_array("skills");
        if (watched_first) skills.watch(4321);
        const MapContentStamp before = main_map_content_stamp(copy);
        if (!watched_first) skills.watch(4321);
        EXPECT_TRUE(map_content_unchanged(before, copy));
        skills.push_back(Dict{{"level", 3}});
        EXPECT_FALSE(map_content_unchanged(before, copy));
    }
}

TEST(NavigationCache, ParkAndRestoreDecisions) {
    EXPECT_TRUE(may_park_main_screen(true, 0, true));
    EXPECT_FALSE(may_park_main_screen(true, 1, true));
    EXPECT_FALSE(may_park_main_screen(false, 0, true));
    EXPECT_FALSE(may_park_main_screen(true, 0, false));
    // With nothing parked the second flag is ignored, even when it is true.
    EXPECT_EQ(restore_decision(false, true), RestoreDecision::NothingParked);
    EXPECT_EQ(restore_decision(true, true), RestoreDecision::Reuse);
    EXPECT_EQ(restore_decision(true, false), RestoreDecision::Discard);
}
