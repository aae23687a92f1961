/*
 * Pins the balance data and arithmetic behind sect facilities: the definition rows, the hall
 * table, upgrade prices, monthly experience and the upgrade action. The expected figures are
 * written out by hand, so an edit to the packaged table or a formula shows up as a mismatch on a
 * named row. State travels as a Dict whose "facilities" entry maps a facility id to its level. The
 * tests fill it with ensure_facilities, overwrite chosen levels and hand it to the rules. Hall
 * names tie the parts together: they group the definitions, set the member count that unlocks a
 * hall and select the facilities whose experience is summed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "facilities/facility_rules.h"
#include "platform/packaged_data.h"
#include "sect/department_hall_catalog.h"

using namespace veltmar;
using namespace veltmar::facilities;

namespace {

// The level is written after ensure_facilities, which supplies the "facilities" entry being
// edited. get_dict hands back a shared handle, so set changes the state itself and not a copy. The
// level is stored as given, with no range check here.
Dict with_level(const char* id, int level) {
    Dict state{{"funds", 0}};
    ensure_facilities(state);
    state.get_dict("facilities").set(id, level);
    return state;
}

}  // namespace

TEST(FacilityRules, EveryDefinitionRow) {
    const auto& all = facility_definitions();
    // A new sect holds every definition at level 0, in the same order.
    const Dict levels = default_facility_levels();
    // Stops the test on a size mismatch, since the loop below indexes both containers with the
    // same i.
    ASSERT_EQ(levels.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(levels.keys()[i], all[i].get_string("id")) << i;
        // The fallback of -1 tells a missing id apart from a stored level of 0.
        EXPECT_EQ(levels.get_int(all[i].get_string("id"), -1), 0);
    }
    // The forty facilities in hall and position order, as the game lists them.
    struct Row {
        const char *id, *name, *desc;
        // Two price ladders run through these rows. In 掌门峰 and 长老殿 the cost base starts at 74 and
        // rises by 8 per position; in the other six halls it starts at 42 and rises by 5. Cost
        // growth rises by 0.015 per position in both, and the fifth facility of a hall has a base
        // gain one higher than its neighbours.
        int64_t base_gain, growth, cost_base;
        double cost_growth;
    } rows[] = {
        {"leader_01", "宗主大殿", "宗主大殿统御中枢。", 5, 4, 74, 1.61},
        {"leader_02", "问道静室", "问道静室镇压气运。", 5, 4, 82, 1.625},
        {"leader_03", "护山阵台", "护山阵台传令诸峰。", 5, 4, 90, 1.64},
        {"leader_04", "传令云台", "传令云台议定宗策。", 5, 4, 98, 1.655},
        {"leader_05", "祖师祠", "祖师祠护持山门。", 6, 4, 106, 1.67},
        {"discipline_01", "明律殿", "明律殿校验宗规。", 2, 2, 42, 1.56},
        {"discipline_02", "巡山司", "巡山司巡照山门。", 2, 2, 47, 1.575},
        {"discipline_03", "问罪台", "问罪台审断过失。", 2, 2, 52, 1.59},
        {"discipline_04", "戒册阁", "戒册阁封存戒册。", 2, 2, 57, 1.605},
        {"discipline_05", "悔过崖", "悔过崖悬镜明律。", 3, 2, 62, 1.62},
        {"teaching_01", "启蒙斋", "启蒙斋启蒙新徒。", 2, 2, 42, 1.56},
        {"teaching_02", "讲法台", "讲法台讲演心法。", 2, 2, 47, 1.575},
        {"teaching_03", "演武场", "演武场试炼剑招。", 2, 2, 52, 1.59},
        {"teaching_04", "悟道室", "悟道室参悟吐纳。", 2, 2, 57, 1.605},
        {"teaching_05", "传薪阁", "传薪阁推演阵理。", 3, 2, 62, 1.62},
        {"steward_01", "执事院", "执事院调拨庶务。", 2, 2, 42, 1.56},
        {"steward_02", "功德阁", "功德阁分派差遣。", 2, 2, 47, 1.575},
        {"steward_03", "差遣房", "差遣房核定功德。", 2, 2, 52, 1.59},
        {"steward_04", "名册室", "名册室收录名册。", 2, 2, 57, 1.605},
        {"steward_05", "庶务库", "庶务库筹办供给。", 3, 2, 62, 1.62},
        {"outer_01", "迎客亭", "迎客亭接引来客。", 2, 2, 42, 1.56},
        {"outer_02", "会盟厅", "会盟厅整备行装。", 2, 2, 47, 1.575},
        {"outer_03", "商路驿", "商路驿联络商盟。", 2, 2, 52, 1.59},
        {"outer_04", "灵讯台", "灵讯台放飞灵讯。", 2, 2, 57, 1.605},
        {"outer_05", "暗桩司", "暗桩司听风探讯。", 3, 2, 62, 1.62},
        {"inner_01", "丹膳房", "丹膳房调养身息。", 2, 2, 42, 1.56},
        {"inner_02", "法衣坊", "法衣坊分配丹膳。", 2, 2, 47, 1.575},
        {"inner_03", "静修院", "静修院修补法衣。", 2, 2, 52, 1.59},
        {"inner_04", "香药圃", "香药圃清整洞府。", 2, 2, 57, 1.605},
        {"inner_05", "内库", "内库熬制汤药。", 3, 2, 62, 1.62},
        {"library_01", "典藏楼", "典藏楼收录残卷。", 2, 2, 42, 1.56},
        {"library_02", "秘法阁", "秘法阁校勘旧典。", 2, 2, 47, 1.575},
        {"library_03", "抄经院", "抄经院封存秘本。", 2, 2, 52, 1.59},
        {"library_04", "悟道台", "悟道台点检经架。", 2, 2, 57, 1.605},
        {"library_05", "封禁室", "封禁室拓印法页。", 3, 2, 62, 1.62},
        {"elder_01", "议道院", "议道院会商大道。", 5, 4, 74, 1.61},
        {"elder_02", "护宗院", "护宗院护持道统。", 5, 4, 82, 1.625},
        {"elder_03", "供奉堂", "供奉堂指点瓶颈。", 5, 4, 90, 1.64},
        {"elder_04", "闭关洞", "闭关洞推演宗策。", 5, 4, 98, 1.655},
        {"elder_05", "太上阁", "太上阁坐镇殿堂。", 6, 4, 106, 1.67},
    };
    // Has to be an ASSERT: with more definitions than rows, the loop would read past the end of
    // the array.
    ASSERT_EQ(all.size(), std::size(rows));
    const char* halls[] = {"掌门峰", "执法堂", "传法堂", "事务堂",
                           "外务堂", "内务堂", "藏经阁", "长老殿"};
    for (size_t i = 0; i < all.size(); ++i) {
        const Row& r = rows[i];
        const Dict& f = all[i];
        EXPECT_EQ(f.get_string("id"), r.id) << i;
        // Five facilities per hall in hall order make the integer division pick the hall: i = 7
        // gives 1, 执法堂, for discipline_03.
        EXPECT_EQ(f.get_string("department"), halls[i / 5]) << r.id;
        EXPECT_EQ(f.get_string("name"), r.name) << r.id;
        EXPECT_EQ(f.get_string("raw_name"), r.name) << r.id;
        EXPECT_EQ(f.get_string("desc"), r.desc) << r.id;
        EXPECT_EQ(f.get_int("base_gain"), r.base_gain) << r.id;
        EXPECT_EQ(f.get_int("growth"), r.growth) << r.id;
        EXPECT_EQ(f.get_int("cost_base"), r.cost_base) << r.id;
        // Factors such as 1.575 have no exact binary form, so they are compared within a
        // tolerance.
        EXPECT_NEAR(f.get_float("cost_growth"), r.cost_growth, 1e-9) << r.id;
        // The lookup by id must land on the same row as the walk by position.
        EXPECT_EQ(facility_by_id(r.id).get_string("name"), r.name) << r.id;
    }
}

TEST(FacilityRules, EveryHallRow) {
    struct Hall {
        const char *name, *id;
        // Members the sect needs before the hall opens. 掌门峰 needs 0, so it is open from the start.
        // The last row, 别处, is no hall: it pins the fallbacks, the id "facility" and a requirement
        // of 1.
        int members;
    } halls[] = {{"掌门峰", "leader", 0},   {"执法堂", "discipline", 8}, {"传法堂", "teaching", 13},
                 {"事务堂", "steward", 24}, {"外务堂", "outer", 3},      {"内务堂", "inner", 42},
                 {"藏经阁", "library", 72}, {"长老殿", "elder", 120},    {"别处", "facility", 1}};
    for (const Hall& h : halls) {
        EXPECT_EQ(sect::department_to_id(h.name), h.id) << h.name;
        EXPECT_EQ(sect::facility_department_required_members(h.name), h.members) << h.name;
    }
    // Table order, which the org chart and the facility ids follow.
    const auto& order = sect::facility_departments();
    ASSERT_EQ(order.size(), 8u);
    // Runs over the eight real halls only, which leaves the 别处 row at the end of the array out of
    // the order check.
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], halls[i].name) << i;
        EXPECT_TRUE(sect::is_facility_department(halls[i].name)) << i;
        EXPECT_EQ(sect::facility_names_by_department(halls[i].name).size(), 5u) << i;
    }
    // Although an unknown name gets a fallback id and member count, it must not pass as a facility
    // hall or list facilities.
    EXPECT_FALSE(sect::is_facility_department("别处"));
    EXPECT_TRUE(sect::facility_names_by_department("别处").empty());
}

// A bad edit of the hall table is refused whole, naming the row, instead of leaving a
// sect with a hall short of facilities or a facility without a price.
TEST(FacilityRules, MalformedHallTableIsRefused) {
    const Value packaged = platform::packaged_data_table(sect::DEPARTMENT_FACILITY_TABLE_PATH);
    // The intact table has to read without an error first; otherwise the refusals below could come
    // from the packaged data and not from the edit under test.
    const sect::HallTable good = sect::read_hall_table(packaged);
    EXPECT_EQ(good.error, "");
    ASSERT_EQ(good.halls.size(), 8u);

    // Indexes count from 0 while the error texts count from 1, so facility(t, 4, 1) is reported as
    // "hall 5 facility 2". The Dict is passed by value but shares its contents, so a set on the
    // result reaches the caller's table.
    const auto facility = [](Dict t, int hall, int at) {
        return t.get_array("halls").get_dict(hall).get_array("facilities").get_dict(at);
    };
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no halls", [](Dict& t) { t.erase("halls"); }, "no \"halls\" list"},
        {"hall without a member count",
         [](Dict& t) { t.get_array("halls").get_dict(2).erase("required_members"); },
         "hall 3 lacks \"required_members\""},
        {"four facilities",
         [](Dict& t) { t.get_array("halls").get_dict(0).get_array("facilities").pop_back(); },
         "hall 1 does not hold five facilities"},
        {"price as text", [&](Dict& t) { facility(t, 4, 1).set("cost_base", "47"); },
         "hall 5 facility 2 \"cost_base\" is not a whole number of 0 or more"},
        {"growth of zero", [&](Dict& t) { facility(t, 7, 4).set("cost_growth", 0); },
         "hall 8 facility 5 \"cost_growth\" is not a number above 0"},
        {"empty phrase", [&](Dict& t) { facility(t, 1, 0).set("phrase", ""); },
         "hall 2 facility 1 \"phrase\" is not a text"},
        {"repeated id", [&](Dict& t) { facility(t, 6, 3).set("id", "library_01"); },
         "hall 7 facility 4 repeats its id"},
        {"repeated hall", [](Dict& t) { t.get_array("halls").get_dict(5).set("name", "掌门峰"); },
         "hall 6 repeats a hall"},
    };
    for (const Case& c : cases) {
        // The copy must be deep. The edits reach into nested halls and facilities, and with those
        // shared, one case's damage would carry over into the next and into the packaged table.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const sect::HallTable t = sect::read_hall_table(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // Halls read before the bad row are dropped too: "growth of zero" spoils the very last
        // facility, yet the seven good halls ahead of it must not come back.
        EXPECT_TRUE(t.halls.empty()) << c.what;
    }
}

// The level is the one held now, so the cost is for reaching the next: level 99 prices the last
// step and level 100 costs 0 because nothing is left to buy. Expected prices carry at most two
// significant digits, and different cost bases can share a price: discipline_01 and discipline_02
// both cost 320 at level 0 with bases of 42 and 47.
TEST(FacilityRules, UpgradeCosts) {
    struct {
        const char* id;
        int level;
        int64_t cost;
    } cases[] = {
        {"discipline_01", 0, 320},   {"discipline_02", 0, 320},      {"discipline_03", 0, 340},
        {"discipline_04", 0, 380},   {"discipline_05", 0, 410},      {"leader_01", 0, 490},
        {"elder_01", 0, 490},        {"leader_02", 0, 520},          {"elder_05", 0, 520},
        {"discipline_01", 12, 1900}, {"discipline_01", 99, 6300000}, {"leader_01", 99, 9900000},
        {"leader_02", 99, 10000000}, {"discipline_01", 40, 80000},   {"discipline_01", 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(facility_upgrade_cost(facility_by_id(c.id), c.level), c.cost)
            << c.id << " " << c.level;
    EXPECT_EQ(facility_upgrade_reference_step(41), 76);
    EXPECT_EQ(facility_upgrade_expected_member_count(41), 32);
}

// Level 0 yields nothing and level 1 yields the base gain, 2 for discipline_01. A level does not
// have to raise the gain: 12 and 13 both give 8.
TEST(FacilityRules, MonthlyExperience) {
    EXPECT_TRUE(facility_by_id("leader_06").empty()) << "an id not in the list";
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 0), 0);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 1), 2);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 12), 8);
    EXPECT_EQ(facility_exp_gain(facility_by_id("leader_01"), 12), 9);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 13), 8);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 41), 47);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_01"), 100), 369);
    EXPECT_EQ(facility_exp_gain(facility_by_id("discipline_05"), 100), 382);
    EXPECT_EQ(facility_exp_gain(facility_by_id("leader_01"), 100), 428);
    EXPECT_EQ(facility_exp_gain(facility_by_id("leader_05"), 100), 441);

    Dict state{{"funds", 0}};
    ensure_facilities(state);
    for (int i = 1; i <= 5; ++i) {
        state.get_dict("facilities").set("library_0" + std::to_string(i), 100);
        state.get_dict("facilities").set("elder_0" + std::to_string(i), 100);
    }
    // One cache answers for three halls over the same state, so a stored total must stay tied to
    // its own hall.
    FacilityExpCache cache;
    // A department below a hall gets that hall's sum. At level 100 the first four library
    // facilities give 369 each and the fifth 382: 4 * 369 + 382 = 1858. For 长老殿 it is 4 * 428 +
    // 441 = 2153.
    EXPECT_EQ(cache.department_exp_bonus(state, "经卷室"), 1858);  // deep below 藏经阁
    EXPECT_EQ(cache.department_exp_bonus(state, "长老殿"), 2153);
    EXPECT_EQ(cache.department_exp_bonus(state, "外务堂"), 0);
}

TEST(FacilityRules, UpgradeThrottleAndFunds) {
    Dict state = with_level("discipline_01", 0);
    state.set("funds", 700);
    // Far enough in the past that the first upgrade, at time 0, falls outside the throttle window.
    int64_t last = -1000;
    FacilityUpgradeResult first = upgrade_facility(state, "discipline_01", 0, last);
    EXPECT_EQ(first.outcome, FacilityUpgradeOutcome::Upgraded);
    EXPECT_EQ(first.tip, "明律殿已激活");
    EXPECT_EQ(upgrade_facility(state, "discipline_01", 150, last).outcome,
              FacilityUpgradeOutcome::Throttled);
    // The refused try at 150 must not restart the window. If it did, only 100 would have passed by
    // 250, less than the 150 that was just throttled.
    FacilityUpgradeResult third = upgrade_facility(state, "discipline_01", 250, last);
    EXPECT_EQ(third.outcome, FacilityUpgradeOutcome::Upgraded);
    EXPECT_EQ(third.tip, "明律殿已升级至2级");
    EXPECT_EQ(first.cost, 320);
    EXPECT_EQ(state.get_int("funds"), 700 - first.cost - third.cost);
    // Counts completed upgrades: the throttled try adds nothing.
    EXPECT_EQ(state.get_dict("task_metrics").get_int("facility_upgrades"), 2);
    // Short of funds opens the supply even inside the throttle window.
    state.set("funds", 0);
    EXPECT_EQ(upgrade_facility(state, "discipline_01", 260, last).outcome,
              FacilityUpgradeOutcome::NeedsFunds);
    // Funds are still 0 here, so Ignored rather than NeedsFunds shows that an unknown id is turned
    // away before the price is looked at.
    EXPECT_EQ(upgrade_facility(state, "no_such", 999, last).outcome,
              FacilityUpgradeOutcome::Ignored);
}

TEST(FacilityRules, ActionAvailableOnlyForUnlockedHalls) {
    sect::SectRoster roster;
    // 489 would cover discipline_01 at 320, but that hall needs 8 members and the roster has none.
    // The false result below therefore also proves that locked halls are skipped. No facility
    // levels are stored, which counts as level 0.
    roster.state = Dict{{"funds", 489}};
    roster.leader = Dict{{"registry_no", 1}};
    EXPECT_FALSE(has_facility_action_available(roster));  // 掌门峰 needs 490
    roster.state.set("funds", 490);
    EXPECT_TRUE(has_facility_action_available(roster));
    EXPECT_FALSE(facility_department_unlocked(roster, "外务堂"));
    // Three members meet the requirement of 外务堂 exactly, so the limit is inclusive.
    for (int i = 0; i < 3; ++i) roster.members.push_back(Dict{{"registry_no", 10 + i}});
    EXPECT_TRUE(facility_department_unlocked(roster, "外务堂"));
}
