// The ranking world's tables as assets/data/tianji_catalog.json holds them: every row walked
// against the values the world is defined by.

#include "tianji/tianji_catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "battle/battle_catalog.h"

namespace veltmar::tianji {
namespace {

// Pins the loaded ranking-world catalog to literal values and then checks the lookups built on it.
// The first test compares the table fields with constants written here, so a change to the data
// fails until the matching literal changes too. The second calls sect_id, sect_name and rewards,
// whose results follow from the same tables: the sect order, the closing ranks and the reward
// columns. Both tests read the shared catalog that catalog() returns by reference. Sizes are
// asserted before loops that index into vectors of rows, because a fatal ASSERT stops the test
// while EXPECT lets it go on.
TEST(TianjiCatalog, EveryTableRowIsTheWorldsDefinition) {
    const TianjiCatalog& c = catalog();
    // Fatal on purpose: with nothing loaded, each comparison below would fail too and bury the
    // real cause.
    ASSERT_TRUE(c.loaded);
    EXPECT_EQ(c.version, 11);
    // The settlement months used in the reward test, 120, 240 and 1200, are whole multiples of
    // this period.
    EXPECT_EQ(c.period, 120);

    // Names: the player's sect, then 49 sects; the first 26 are the rival sects in order.
    const std::vector<std::string> names = {
        "玩家宗门", "飞剑宗",   "玄甲宗",   "丹霞宗", "青木宗", "烈阳宗", "灵泉宗", "玄雷宗",
        "金焰宗",   "月华宗",   "沧澜宗",   "紫霄宗", "天罗宗", "冥河宗", "炽焱宗", "无量宗",
        "星罗宗",   "太乙宗",   "古玄宗",   "昊日宗", "玉衡宗", "玄冥宗", "太虚宗", "归墟宗",
        "道源宗",   "太初仙庭", "归一道庭", "问剑宗", "昆吾宗", "伏龙宗", "九华宗", "清微宗",
        "天衍宗",   "天璇宗",   "明镜宗",   "百草宗", "金鼎宗", "天工宗", "长生宗", "碧落宗",
        "灵犀宗",   "云水宗",   "听雨宗",   "栖霞宗", "落星宗", "寒月宗", "赤霄宗", "玄冰宗",
        "万兽宗",   "照夜宗"};
    // Position matters as much as spelling, since sect_name looks names up by this index: 0 is the
    // player and 49 the last sect.
    EXPECT_EQ(c.names, names);
    // The battle catalog counts rivals from 0 while the names here start them at 1, hence the i -
    // 1 below. Both catalogs must list the 26 rivals in the same order, or a sect would carry one
    // name here and another in battle.
    const Array rivals = battle::SectBattleCatalog::rivals();
    for (int i = 1; i <= 26; ++i)
        EXPECT_EQ(rivals.get_dict(i - 1).get_string("name"), names[i]) << i;

    // Groups by index, then the 23 sects ranked by their tier rolls.
    const std::vector<std::array<int, 3>> fixed = {
        {1, 13, 4}, {14, 19, 3}, {20, 21, 2}, {22, 23, 1}, {24, 26, 0}};
    // Each triple is first index, last index, group, with both ends included. The five ranges run
    // from 1 to 26 without a gap, so each rival has exactly one group, and sect 20, for example,
    // falls in group 2.
    EXPECT_EQ(c.fixed_groups, fixed);
    EXPECT_EQ(c.ranked_first, 27);
    EXPECT_EQ(c.ranked_last, 49);
    EXPECT_EQ(c.ranked_roll.event, "tier");
    // This is the largest signed 32-bit value; so wide a range makes equal rolls, and so ties in
    // the ranking, rare.
    EXPECT_EQ(c.ranked_roll.limit, 2147483647);
    const std::vector<std::array<int, 2>> shares = {{3, 2}, {7, 3}, {13, 4}};
    // Each pair is a count and a group. The counts 3 + 7 + 13 make 23, exactly the sects from 27
    // to 49, so moving ranked_first or ranked_last means changing these as well.
    EXPECT_EQ(c.ranked_shares, shares);
    // The columns follow the order of the members, and the row number is the group number. Groups
    // 0 and 1 have a span of 0 and their own limits, 61 and 81, while groups 2 to 4 pair a span
    // with the limit 1001.
    struct Group {
        int64_t founding, grade, base, span, limit;
        int first, last;
    } groups[5] = {{48, 7, 480, 0, 61, 0, 0},
                   {36, 6, 325, 0, 81, 0, 0},
                   {24, 4, 150, 105, 1001, 0, 0},
                   {16, 2, 35, 140, 1001, 14, 19},
                   {8, 0, 12, 48, 1001, 1, 13}};
    for (int g = 0; g < 5; ++g) {
        const GroupRow& row = c.groups[static_cast<size_t>(g)];
        // The stored group number must equal the row's position, because rows are picked by index.
        EXPECT_EQ(row.group, g);
        EXPECT_EQ(row.founding, groups[g].founding) << g;
        EXPECT_EQ(row.grade, groups[g].grade) << g;
        EXPECT_EQ(row.population_base, groups[g].base) << g;
        EXPECT_EQ(row.population_span, groups[g].span) << g;
        EXPECT_EQ(row.population_limit, groups[g].limit) << g;
        // For groups 3 and 4 these repeat the ranges in fixed_groups, 14 to 19 and 1 to 13, so the
        // two places have to change together.
        EXPECT_EQ(row.fixed_share_first, groups[g].first) << g;
        EXPECT_EQ(row.fixed_share_last, groups[g].last) << g;
    }
    EXPECT_EQ(c.free_count, 64);
    EXPECT_EQ(c.free_leading_slots, 6);
    EXPECT_EQ(c.free_leading_group, 3);
    EXPECT_EQ(c.free_other_group, 4);

    // The calendar's marks.
    EXPECT_EQ(c.calendar_steps, (std::vector<int>{0, 9, 39, 69, 99, 129, 159, 189, 219}));
    // Read in step with calendar_steps: both lists have nine entries, so step 39 stands beside
    // year 80 and step 219 beside year 3800.
    EXPECT_EQ(c.calendar_years, (std::vector<int64_t>{0, 12, 80, 150, 250, 520, 1100, 2200, 3800}));
    EXPECT_EQ(c.reference_root, 3);

    // Boards and rewards (six tiers by five columns).
    EXPECT_EQ(c.internal_boards,
              (std::vector<std::string>{"战力", "境界", "六维", "修行", "产出"}));
    EXPECT_EQ(c.world_boards, (std::vector<std::string>{"宗门", "人物", "境界"}));
    EXPECT_EQ(c.world_keys, (std::vector<std::string>{"sect", "person", "realm"}));
    // Each number is the last rank of its tier, and the same index picks the amount in the four
    // lists below. Rank 4 is past 3 but within 5, so it uses index 2, which is 180 tokens.
    EXPECT_EQ(c.reward_tiers, (std::vector<int64_t>{1, 3, 5, 10, 20, 30}));
    EXPECT_EQ(c.tokens, (std::vector<int64_t>{300, 240, 180, 120, 80, 50}));
    EXPECT_EQ(c.funds, (std::vector<int64_t>{30000, 24000, 18000, 12000, 8000, 5000}));
    EXPECT_EQ(c.crystals, (std::vector<int64_t>{100, 80, 60, 40, 25, 10}));
    EXPECT_EQ(c.stones, (std::vector<int64_t>{200, 160, 120, 80, 50, 30}));
    // Divides the settlement month when the sect board's funds grow; the second test works through
    // the results.
    EXPECT_EQ(c.funds_month_divisor, 300);

    // Names of people, cohorts and talents.
    std::string surnames;
    for (const std::string& s : c.surnames) surnames += s;
    EXPECT_EQ(surnames, "沈陆顾林苏叶秦江白柳唐楚谢萧洛云孟许宋温季韩莫宁方");
    // The joined string proves the characters and their order but not where one entry ends and the
    // next begins, so the count is checked as well. It also equals the limit of the "surname" roll
    // below.
    EXPECT_EQ(c.surnames.size(), 25u);
    const std::vector<std::string> given = {
        "青岚", "清玄", "云舟", "长歌", "知秋", "听澜", "照夜", "玄微", "怀瑾", "星河",
        "问川", "疏影", "无尘", "若水", "明霄", "凌霜", "千山", "松月", "修竹", "归鸿",
        "景行", "朝雨", "映雪", "承渊", "闻溪", "南烛", "若棠", "北辰", "清和", "归远",
        "晚照", "见山", "怀音", "如晦", "望舒", "予安", "苍梧", "云起", "墨池", "听松"};
    // Forty entries, the same number as the limits of the "given" and "second_given" rolls; adding
    // a name here without raising those would put the two out of step.
    EXPECT_EQ(c.given, given);
    EXPECT_EQ(c.cohort_names, (std::vector<std::string>{"新生代", "中年骨干", "宗门老祖"}));
    EXPECT_EQ(c.talent_names, (std::vector<std::string>{"寻常", "翘楚", "妖孽", "绝世"}));
    EXPECT_EQ(c.rarity_roll.event, "rare_aptitude_v10");
    EXPECT_EQ(c.rarity_roll.limit, 10000);
    EXPECT_EQ(c.rarity_below, (std::vector<int64_t>{322, 22, 2}));
    // Five positions map onto class numbers 0 to 3, as many classes as there are talent names;
    // positions 1 and 2 share class 1.
    EXPECT_EQ(c.grade_talent_class, (std::vector<int>{0, 1, 1, 2, 3}));
    EXPECT_EQ(c.pace_factors, (std::vector<double>{0.55, 0.8, 1.0, 1.2, 1.6}));
    EXPECT_EQ(c.front_runner_stars, (std::vector<std::array<int, 2>>{{5, 8}, {5, 6}, {10, 4}}));

    // Every roll's event name and limit.
    const std::map<std::string, std::pair<std::string, int64_t>> rolls = {
        {"size", {"size", 5}},
        {"recruit", {"recruit", 55}},
        {"population", {"population_v7", 0}},
        {"minor_potential", {"minor_potential", 1001}},
        {"age", {"age", 23}},
        {"provisional_age", {"age", 18}},
        {"senior_realm", {"senior_realm", 5}},
        {"senior_peak", {"senior_peak", 6}},
        {"senior_age", {"senior_age", 301}},
        {"regional_core", {"regional_core", 26}},
        {"core_realm", {"core_realm", 9}},
        {"core_peak", {"core_peak", 18}},
        {"minor_realm", {"minor_realm", 7}},
        {"core_seniority", {"core_seniority_v5", 5}},
        {"core_successor", {"core_successor", 6}},
        {"regional_peak", {"regional_peak_v5", 12}},
        {"free_seniority", {"free_seniority_v5", 5}},
        {"core_age", {"core_age", 321}},
        {"minor_age", {"minor_age", 31}},
        {"young_realm_gifted", {"young_realm", 19}},
        {"young_realm", {"young_realm", 9}},
        {"young_peak", {"young_peak", 15}},
        {"member_start", {"member_start_v7", 27}},
        {"member_peak", {"member_peak_v7", 15}},
        {"member_age", {"member_age_v7", 101}},
        {"growth", {"growth_v3", 101}},
        {"sect_training", {"sect_training_v7", 31}},
        {"history", {"history", 201}},
        {"arrival", {"arrival", 26}},
        {"first_phase", {"first_phase", 48}},
        {"surname", {"surname", 25}},
        {"given", {"given", 40}},
        {"second_given", {"second_given_v7", 40}},
        {"root", {"root", 5}},
        {"member_office", {"member_office_v7", 10}},
        {"lifespan", {"lifespan", 13}},
        {"phase", {"phase", 5}},
        {"duration", {"duration", 49}},
        {"equipment", {"equipment", 100}},
        {"breakthrough", {"breakthrough", 11}},
        {"sect_event", {"sect_event", 61}},
        {"membership", {"membership", 100}},
        {"peerless_home", {"peerless_home_v7", 4}},
        {"peerless_slot", {"peerless_slot_v7", 3}},
        {"slot_aptitude", {"aptitude_v3", 1000}},
        {"peerless_presence", {"peerless_presence_v10", 4}},
        {"gifted_slot", {"gifted_slot_v7", 3}},
        {"independent_prodigy", {"independent_prodigy_v10", 2}},
        {"specialty", {"specialty_v7|", 100003}},
        {"innate_variance", {"innate_v7|", 51}},
        {"gift", {"gift_v7|", 0}},
        {"support", {"support_v7|", 0}},
        {"foundation_phase", {"foundation_phase_v7", 40}},
        {"reserve_period", {"reserve_period_v8", 121}},
        {"reserve_phase", {"reserve_phase_v8", 13}},
        {"talent_mix", {"talent_mix_v8", 0}},
        {"talent_order", {"talent_order_v8", 4}},
        {"talent_candidate", {"", 100003}},
        {"priority", {"priority|", 10001}},
        {"loadout", {"loadout|", 10001}},
        {"refinement", {"refinement|", 29}},
    };
    // The loop below walks only the catalog's rolls, so a roll missing from the catalog shows up
    // here and nowhere else. The check is not fatal, so the loop can still name an unexpected one.
    EXPECT_EQ(c.rolls.size(), rolls.size());
    for (const auto& [use, def] : c.rolls) {
        auto it = rolls.find(use);
        // Fatal because the next lines dereference the iterator, which must not happen at end().
        ASSERT_NE(it, rolls.end()) << use;
        EXPECT_EQ(def.event, it->second.first) << use;
        EXPECT_EQ(def.limit, it->second.second) << use;
    }

    // Innate profiles: four base cases, six special peaks, three special windows.
    ASSERT_EQ(c.innate_bases.size(), 4u);
    const InnateBaseRow& reserve = c.innate_base("reserve");
    EXPECT_EQ(reserve.base_event, "foundation_start_v7");
    EXPECT_EQ(reserve.base, 8);
    EXPECT_EQ(reserve.base_limit, 6);
    EXPECT_EQ(reserve.peak_event, "foundation_peak_v7");
    EXPECT_EQ(reserve.peak, 90);
    EXPECT_EQ(reserve.peak_limit, 91);
    const InnateBaseRow& senior = c.innate_base("cohort2");
    // The senior row holds a list of seven bases where the reserve and young rows are checked on a
    // single one. Its peak is given relative to the base, with a cap of 560.
    EXPECT_EQ(senior.bases, (std::vector<int64_t>{55, 70, 90, 100, 125, 150, 170}));
    EXPECT_EQ(senior.peak_over_base, 240);
    EXPECT_EQ(senior.peak_limit, 321);
    EXPECT_EQ(senior.peak_cap, 560);
    EXPECT_EQ(c.innate_base("cohort1").peak, 100);
    EXPECT_EQ(c.innate_base("cohort1").peak_limit, 101);
    const InnateBaseRow& young = c.innate_base("cohort0");
    EXPECT_EQ(young.base, 9);
    EXPECT_EQ(young.base_limit, 9);
    EXPECT_EQ(young.peak, 70);
    EXPECT_EQ(young.peak_limit, 111);
    EXPECT_EQ(c.core_base.get_int("start"), 8);
    EXPECT_EQ(c.core_base.get_int("slot_reach"), 4);
    EXPECT_EQ(c.core_base.get_int("group_reach"), 6);
    EXPECT_EQ(c.core_base.get_float("group_floor"), 1.5);
    EXPECT_EQ(c.core_base.get_int("regional_leader"), 32);
    EXPECT_EQ(c.core_base.get_int("minor_leader"), 14);
    EXPECT_EQ(c.core_base.get_int("minor_member"), 9);
    EXPECT_EQ(c.core_base.get_float("factor"), 0.75);
    // Six values, one for each of the free_leading_slots checked above.
    EXPECT_EQ(c.core_base.get_array("free_leading"), (Array{60, 48, 38, 28, 18, 12}));
    EXPECT_EQ(c.window_delay.event, "awakening_v7");
    EXPECT_EQ(c.window_delay.limit, 601);
    EXPECT_EQ(c.window_duration.event, "foundation_duration_v7");
    EXPECT_EQ(c.window_duration_base, 11000);
    EXPECT_EQ(c.window_duration.limit, 7001);
    EXPECT_EQ(c.variance_low, 0.75);
    // The same limit as the "innate_variance" roll in the map above, so the two must stay equal.
    EXPECT_EQ(c.variance_limit, 51);
    struct Peak {
        int grade;
        const char* talent;
        const char* home;
        int64_t strong, strong_limit, other, other_limit;
    } peaks[] = {{1, "", "", 320, 41, 75, 81},       {2, "", "", 580, 41, 280, 81},
                 {3, "none", "sect", 870, 30, 0, 1}, {3, "none", "free", 880, 20, 0, 1},
                 {3, "gifted", "", 790, 40, 0, 1},   {4, "", "", 920, 41, 0, 1}};
    // Fatal, since the loop indexes the catalog's rows by the length of the local table. Row order
    // is part of the check: grade 3 takes three rows, told apart by talent and home, and the other
    // grades one each.
    ASSERT_EQ(c.special_peaks.size(), std::size(peaks));
    for (size_t i = 0; i < std::size(peaks); ++i) {
        const SpecialPeakRow& r = c.special_peaks[i];
        EXPECT_EQ(r.grade, peaks[i].grade) << i;
        EXPECT_EQ(r.talent, peaks[i].talent) << i;
        EXPECT_EQ(r.home, peaks[i].home) << i;
        EXPECT_EQ(r.strong, peaks[i].strong) << i;
        EXPECT_EQ(r.strong_limit, peaks[i].strong_limit) << i;
        EXPECT_EQ(r.other, peaks[i].other) << i;
        EXPECT_EQ(r.other_limit, peaks[i].other_limit) << i;
    }
    EXPECT_EQ(c.special_initial,
              (std::vector<std::pair<int, double>>{{1, 0.2}, {2, 0.2}, {3, 0.2}, {4, 0.32}}));
    ASSERT_EQ(c.special_windows.size(), 3u);
    // Between them the three rows cover grades 1 to 4 once each, the same grades that
    // special_initial lists.
    const std::vector<std::vector<int>> window_grades = {{1, 2}, {3}, {4}};
    // Columns are delay, delay limit, duration, duration limit.
    const int64_t windows[3][4] = {{12, 241, 480, 1201}, {12, 121, 840, 241}, {12, 241, 1800, 241}};
    for (size_t i = 0; i < 3; ++i) {
        const SpecialWindowRow& w = c.special_windows[i];
        EXPECT_EQ(w.grades, window_grades[i]) << i;
        EXPECT_EQ(w.delay, windows[i][0]) << i;
        EXPECT_EQ(w.delay_limit, windows[i][1]) << i;
        EXPECT_EQ(w.duration, windows[i][2]) << i;
        EXPECT_EQ(w.duration_limit, windows[i][3]) << i;
    }
    // Four entries, matching the limit of 4 on the "peerless_home" roll.
    EXPECT_EQ(c.peerless_homes, (std::vector<int>{-1, 4, 8, 12}));

    // Reserves: six support points by five groups, and the strength multipliers.
    EXPECT_EQ(c.reserve_years, (std::vector<double>{0, 100, 300, 600, 1000, 2000}));
    // Rows follow reserve_years and columns follow the group index. Values rise down each column
    // and fall along each row, so group 0 is the strongest at every point; a swapped pair of rows
    // or columns would break that order.
    const double power[6][5] = {
        {4069, 3703, 3330, 2969, 2645},          {6677, 5551, 4909, 4196, 3570},
        {23493, 18604, 15592, 12258, 9522},      {86988, 70734, 60586, 48507, 37882},
        {219310, 176187, 146333, 121694, 99194}, {534276, 350504, 280357, 230966, 183211}};
    ASSERT_EQ(c.reserve_power.size(), 6u);
    for (size_t y = 0; y < 6; ++y)
        for (size_t g = 0; g < 5; ++g)
            EXPECT_EQ(c.reserve_power[y][g], power[y][g]) << y << " " << g;
    // Row 0 is 1.0 twice and so changes nothing when multiplied. The second column climbs much
    // faster, reaching 6.5 where the first reaches 1.75.
    const double multipliers[5][2] = {
        {1.0, 1.0}, {1.04, 1.12}, {1.15, 1.65}, {1.4, 3.8}, {1.75, 6.5}};
    for (size_t g = 0; g < 5; ++g) {
        EXPECT_EQ(c.strength_multipliers[g][0], multipliers[g][0]) << g;
        EXPECT_EQ(c.strength_multipliers[g][1], multipliers[g][1]) << g;
    }

    // Talent mixes by grade, and the gear lags by actor kind.
    const std::vector<std::vector<std::array<int, 4>>> mixes = {
        {{3, 2, 2, 2}, {3, 3, 2, 2}},
        {{4, 3, 3, 2}, {4, 4, 3, 3}},
        {{5, 4, 4, 3}, {4, 4, 4, 3}, {5, 4, 3, 3}},
        {{5, 4, 4, 3}, {5, 5, 4, 4}, {5, 4, 4, 4}}};
    // The inner lists hold 2, 2, 3 and 3 mixes, so no single limit would fit them all; the
    // "talent_mix" roll carries 0.
    EXPECT_EQ(c.mixes, mixes);
    const std::array<std::array<int, 8>, 4> lags = {{{0, 19, 33, 49, 63, 76, 42, 65},
                                                     {0, 15, 30, 46, 61, 72, 38, 55},
                                                     {2, 12, 25, 38, 52, 67, 34, 56},
                                                     {0, 6, 19, 31, 45, 58, 28, 48}}};
    // Four actor kinds by eight lags. The lags do not simply rise along a row, since the seventh
    // drops back below the sixth, so the data must not be sorted.
    EXPECT_EQ(c.lags, lags);
}

// Checks the lookups at their edges: the player, the first rival, the first sect after the rivals,
// and an index past the last name. Rewards are then tried on both sides of each tier boundary, for
// ranks and boards that pay nothing, and for months that scale the funds.
TEST(TianjiCatalog, SectIdsAndRewardsOfPlaces) {
    EXPECT_EQ(sect_id(0), "player");
    // Rivals keep the id the battle catalog gives them; sect 27, the first after the 26 rivals,
    // gets one made from its index.
    EXPECT_EQ(sect_id(1), battle::SectBattleCatalog::rivals().get_dict(0).get_string("id"));
    EXPECT_EQ(sect_id(27), "tianji_sect_27");
    EXPECT_EQ(sect_name(49), "照夜宗");
    // One past the last of the 50 names gives an empty string instead of reading out of range.
    EXPECT_EQ(sect_name(50), "");

    // Ranks 1, 3, 5, 10, 20 and 30 each close a tier; 0 and 31 pay nothing.
    const int64_t closing[] = {1, 3, 5, 10, 20, 30};
    const int64_t tokens[] = {300, 240, 180, 120, 80, 50};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rewards("person", closing[i]).get_int("aptitude_jade"), tokens[i]) << closing[i];
        // A closing rank and the rank after it must land in different tiers: rank 3 pays 240 and
        // rank 4 pays 180. The last tier is left out because rank 31 pays nothing and tokens has
        // no seventh entry.
        if (i < 5) {
            EXPECT_EQ(rewards("person", closing[i] + 1).get_int("aptitude_jade"), tokens[i + 1])
                << closing[i] + 1;
        }
    }
    EXPECT_TRUE(rewards("person", 0).empty());
    EXPECT_TRUE(rewards("sect", 31).empty());
    // An unknown board gives an empty result even at rank 1, as an unpaid rank does on a known
    // board.
    EXPECT_TRUE(rewards("tower", 1).empty());
    // Comparing the whole Dict also proves that no other key is paid. Rank 2 falls in the tier
    // closing at 3, index 1, giving 240 tokens and 80 crystals; the realm board pays from the
    // stones list instead.
    EXPECT_EQ(rewards("person", 2), (Dict{{"aptitude_jade", 240}, {"recruit_jade", 80}}));
    EXPECT_EQ(rewards("realm", 6), (Dict{{"aptitude_jade", 120}, {"formation_stone", 80}}));
    // The sect board's spirit stones grow with the settlement month.
    EXPECT_EQ(rewards("sect", 1, 120).get_int("funds"), 42000);
    EXPECT_EQ(rewards("sect", 1, 240).get_int("funds"), 54000);
    EXPECT_EQ(rewards("sect", 1, 1200).get_int("funds"), 150000);
    // A negative month counts as 0, so rank 25, in the tier closing at 30, gets its plain 5000;
    // without that floor the formula would give about 4333.
    EXPECT_EQ(rewards("sect", 25, -40).get_int("funds"), 5000);
}

}  // namespace
}  // namespace veltmar::tianji
