/*
 * Checks how a candidate gets a portrait, how candidates are kept between lookups and how saved
 * portrait data is repaired. Portrait picks weigh the paths in use on the roster against
 * recent_recruit_portraits in its state, and each pick is added to that list. Lookups go through a
 * cache keyed by seat, where the tests damage a stored candidate on purpose and look it up again.
 * Repair runs over the roster and state as if they had just been loaded.
 */
#include <gtest/gtest.h>

#include "people/cultivation_rules.h"
#include "recruit_fixture.h"

using namespace veltmar;
using namespace veltmar::recruit;
using veltmar::recruit::testing::RecruitSect;

namespace {

Array paths(const std::string& gender, const std::vector<int>& numbers) {
    Array out;
    for (int n : numbers) out.push_back(RecruitSect::portrait(gender, n));
    return out;
}

}  // namespace

TEST(RecruitPortrait, PicksAgainstUsedAndRecent) {
    struct Case {
        const char* what;
        int pool;
        std::vector<int> used;
        std::vector<int> recent;
        std::set<int> allowed;
    };
    // Columns are the pool size, the numbers worn by members, the recent numbers from oldest to
    // newest, and the picks that are acceptable. In the second row everything is used and recent,
    // so only 2, the newest, is ruled out.
    const std::vector<Case> cases = {
        {"nine paths, eight recent: the ninth", 9, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {9}},
        {"every path used and recent: any but the most recent", 3, {1, 2, 3}, {1, 3, 2}, {1, 3}},
        {"one path: that path, used and recent", 1, {1}, {1}, {1}},
        {"used beats recent", 3, {1, 2}, {3}, {3}},
    };
    for (const Case& c : cases) {
        // The pick is random, so several seeds are tried; one lucky draw could hide a wrong rule.
        for (int trial = 0; trial < 12; ++trial) {
            // Zero portraits per gender leaves the pool to the loop below. The leader's picture is
            // a male one, so it does not touch these female cases.
            RecruitSect s(30, 0);
            for (int i = 1; i <= c.pool; ++i) s.packaged.insert(RecruitSect::portrait("女", i));
            s.rng.seed(static_cast<uint64_t>(trial));
            for (int n : c.used)
                s.roster.members.push_back(
                    Dict{{"registry_no", int64_t{100 + n}},
                         {"gender", "女"},
                         {"portrait_card_path", RecruitSect::portrait("女", n)}});
            s.roster.state.set("recent_recruit_portraits", paths("女", c.recent));
            const std::string pick = unique_recruit_portrait(s.candidates, "女");
            bool ok = false;
            for (int n : c.allowed) ok |= pick == RecruitSect::portrait("女", n);
            EXPECT_TRUE(ok) << c.what << ": picked " << pick;
        }
    }
}

TEST(RecruitPortrait, TheRecentListKeepsEightAndOnlyPackagedPaths) {
    RecruitSect s;
    Array recent = paths("男", {1, 2, 3, 4, 5, 6, 7, 8});
    // The two inserts make ten entries: a path outside the pool, and a number among the strings.
    // Both are dropped, leaving 1 to 8; the pick makes nine, so 1 goes and the list runs from 2 to
    // 8 plus the pick.
    recent.insert(0, "../../../etc/passwd");
    recent.insert(3, Value(int64_t{5}));
    s.roster.state.set("recent_recruit_portraits", recent);
    const std::string pick = unique_recruit_portrait(s.candidates, "男");
    Array after = s.roster.state.get_array("recent_recruit_portraits");
    ASSERT_EQ(after.size(), 8u);
    EXPECT_EQ(after.get_string(7), pick);
    EXPECT_EQ(after.get_string(0), RecruitSect::portrait("男", 2)) << "the oldest dropped";
    for (const Value& v : after) EXPECT_TRUE(s.packaged.count(v.str())) << v.str();
}

TEST(RecruitPortrait, AnEmptyPoolGivesTheStandIn) {
    RecruitSect s(30, 0);
    EXPECT_EQ(unique_recruit_portrait(s.candidates, "女"),
              people::fallback_portrait_card_path("女"));
    // A gender that is neither of the two known ones falls back to the male picture.
    EXPECT_EQ(unique_recruit_portrait(s.candidates, "其他"),
              people::fallback_portrait_card_path("男"));
}

TEST(RecruitCandidateCache, LookupsRerollOrCopy) {
    RecruitSect s;
    Dict first = cached_recruit_candidate(s.candidates, "外门弟子", -1, "", true);
    // The key joins post, member index and department chain with bars; the chain is empty here, so
    // it ends in a bar.
    EXPECT_EQ(first.get_string("recruit_cache_key"), "外门弟子|-1|");
    EXPECT_TRUE(s.cache.has("外门弟子|-1|"));

    // Without a reroll the same candidate comes back, as a fresh copy.
    Dict again = cached_recruit_candidate(s.candidates, "外门弟子", -1, "", false);
    EXPECT_EQ(again.get_string("name"), first.get_string("name"));
    // Editing the returned candidate must not reach the cache. The edits further down go through
    // s.cache.get_dict, which does give access to the stored entry.
    again.set("name", "改过");
    EXPECT_EQ(s.cache.get_dict("外门弟子|-1|").get_string("name"), first.get_string("name"));

    // A stored candidate with an unknown roll mode is replaced.
    s.cache.get_dict("外门弟子|-1|").set("recruit_roll_mode", "legacy");
    // The name serves as a marker: if it is gone from the next result, the stored candidate was
    // replaced and not reused.
    s.cache.get_dict("外门弟子|-1|").set("name", "旧人");
    EXPECT_NE(cached_recruit_candidate(s.candidates, "外门弟子", -1, "", false).get_string("name"),
              "旧人");

    // One whose step is above the slot's cap is replaced.
    Dict stored = s.cache.get_dict("外门弟子|-1|");
    stored.set("name", "高人");
    // Experience worth step 120 puts the candidate above what this outer post may have.
    stored.set("martial_exp", people::cultivation_exp_for_step(120));
    EXPECT_NE(cached_recruit_candidate(s.candidates, "外门弟子", -1, "", false).get_string("name"),
              "高人");

    // One without its starting equipment gets it, with its rows rebuilt.
    stored = s.cache.get_dict("外门弟子|-1|");
    // stored was fetched again because the lookup above replaced the entry; the earlier handle
    // would no longer edit the cached candidate.
    stored.set("starting_equipment_version", int64_t{0});
    stored.set("stats", Array());
    Dict equipped = cached_recruit_candidate(s.candidates, "外门弟子", -1, "", false);
    EXPECT_GE(equipped.get_int("starting_equipment_version"), 1);
    // The rows were emptied above, so they can only be back if they were rebuilt.
    EXPECT_FALSE(equipped.get_array("stats").empty());
}

TEST(RecruitCandidateCache, ARerollReplacesTheSlotsCandidate) {
    RecruitSect s(30, 2);
    Dict a = cached_recruit_candidate(s.candidates, "外门弟子", -1, "", true);
    Dict b = cached_recruit_candidate(s.candidates, "外门弟子", -1, "", true);
    ASSERT_EQ(s.cache.size(), 1u);
    EXPECT_EQ(s.cache.get_dict("外门弟子|-1|").get_string("portrait_card_path"),
              b.get_string("portrait_card_path"));
    EXPECT_EQ(s.cache.get_dict("外门弟子|-1|").get_string("name"), b.get_string("name"));
    // The cache holds one candidate for the slot, yet both draws stay in the recent list.
    EXPECT_EQ(s.roster.state.get_array("recent_recruit_portraits").size(), 2u);
}

TEST(RecruitLegacyRepair, RepeatsAreDealtNewPortraitsOnce) {
    RecruitSect s;
    // The leader wears number 1, so number 3 is repeated only among the three members added below.
    const std::string shared = RecruitSect::portrait("男", 3);
    s.roster.leader.set("portrait_card_path", RecruitSect::portrait("男", 1));
    for (int i = 0; i < 3; ++i)
        s.roster.members.push_back(Dict{{"registry_no", int64_t{10 + i}},
                                        {"gender", "男"},
                                        {"xunyuan_encounter", i == 1},
                                        {"portrait_card_path", shared}});
    repair_legacy_recruit_portraits(s.candidates);
    // The first wearer keeps the shared picture; only the later, non-encounter one is dealt
    // another.
    EXPECT_EQ(s.roster.members.get_dict(0).get_string("portrait_card_path"), shared);
    EXPECT_EQ(s.roster.members.get_dict(1).get_string("portrait_card_path"), shared)
        << "an encounter person keeps its picture";
    const std::string third = s.roster.members.get_dict(2).get_string("portrait_card_path");
    EXPECT_NE(third, shared);
    EXPECT_TRUE(s.roster.state.get_bool("recruit_portrait_export_v2"));

    // A second load changes nothing.
    s.roster.members.get_dict(2).set("portrait_card_path", shared);
    // The repeat was put back just above and survives, since recruit_portrait_export_v2 is now
    // set.
    repair_legacy_recruit_portraits(s.candidates);
    EXPECT_EQ(s.roster.members.get_dict(2).get_string("portrait_card_path"), shared);
}

TEST(RecruitLegacyRepair, SavedPathsPassThePackagedArtGate) {
    RecruitSect s;
    // With the flag already set, repeats are no longer dealt out, so the changes below come from
    // the path check, which runs on each repair.
    s.roster.state.set("recruit_portrait_export_v2", true);
    s.roster.members.push_back(Dict{
        {"registry_no", int64_t{10}}, {"gender", "女"}, {"portrait_card_path", "/etc/shadow"}});
    s.roster.members.push_back(Dict{
        {"vacant", true}, {"expelled_vacancy", true}, {"background_path", "../../secret.png"}});
    s.roster.state.set("expelled_slots",
                       Array{Dict{{"kind", "leader"}, {"background_path", "C:/x.png"}}});
    s.roster.state.set("recent_recruit_portraits", Array{"http://x/y.png"});
    repair_legacy_recruit_portraits(s.candidates);
    // Which picture is dealt depends on the generator, so only its presence in the packaged set is
    // checked.
    const std::string dealt = s.roster.members.get_dict(0).get_string("portrait_card_path");
    EXPECT_TRUE(s.packaged.count(dealt)) << dealt;
    // Backgrounds are not dealt from the deck: a refused path becomes the normal background, both
    // in a vacancy and in an expelled slot.
    EXPECT_EQ(s.roster.members.get_dict(1).get_string("background_path"),
              people::ROLE_TEMPLATE_BACKGROUND_NORMAL_PATH);
    EXPECT_EQ(s.roster.state.get_array("expelled_slots").get_dict(0).get_string("background_path"),
              people::ROLE_TEMPLATE_BACKGROUND_NORMAL_PATH);
    for (const Value& v : s.roster.state.get_array("recent_recruit_portraits"))
        EXPECT_TRUE(s.packaged.count(v.str())) << v.str();
}
