/*
 * Checks the itemised account of where a person's monthly spirit stones and cultivation experience
 * come from. Each breakdown is a list of labelled rows whose total must equal what the income
 * rules pay, and the displayed lines group those rows into categories. The fixture turns on many
 * sources at once so that their categories appear together, and single tests then take a source
 * away through the person's role or state. The last tests feed the row and category helpers
 * directly.
 */
#include "people/economy_breakdown_rules.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;
using Lines = std::vector<std::string>;

// rfind with position 0 can match only at the start, so a category name further along in a line
// does not count.
bool has_line_starting(const Lines& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Each trait and the martial art carries a name and a bonus, so the breakdown has separate sources
// to list. The initiative, comprehension and root are the same for everyone, so results differ
// only through step, post and place in the sect.
Dict member(int64_t registry_no, const char* name, const char* post, int step) {
    Dict p{
        {"registry_no", registry_no},
        {"name", name},
        {"member_post", post},
        {"initiative", 60},
        {"comprehension", 70},
        {"mentorship_index", 4},
        {"facility_innate", Dict{{"comprehension", 5}, {"initiative", 3}}},
        {"traits",
         Array{Dict{{"name", "灵台初明"}, {"bonuses", Dict{{"comprehension", 10}}}},
               Dict{{"name", "聚砂成财"}, {"bonuses", Dict{{"spirit_stone_income_percent", 0.05}}}},
               Dict{{"name", "吐纳初通"}, {"bonuses", Dict{{"cultivation_speed_percent", 0.05}}}}}},
        {"martial_arts",
         Array{Dict{{"name", "太虚剑经"}, {"exp_bonus", 0.1}, {"point_bonus", 0.2}}}}};
    // Nothing is banked, so the person stands at the very start of the given step.
    start_cultivation_bank_segment(p, step, 0);
    return p;
}

// A sect with a leader, a hall and its parent, and every host service switched on.
struct BreakdownFixture : ::testing::Test {
    PersonRulesHost host;
    Dict leader = member(1, "掌门人", "掌门", 60);
    Dict head = member(2, "堂主", "青木堂主", 40);
    Dict parent = member(3, "殿主", "天枢殿主", 50);
    Dict disciple = member(4, "弟子", "外门弟子", 20);

    void SetUp() override {
        host.leader_record = leader;
        host.leader_posts = {{"青木堂主", "青木堂"}, {"天枢殿主", "天枢殿"}};
        // The keys are the registry numbers given to the members above. The disciple shares 青木堂
        // with its head, and that hall reports to 天枢殿, so the disciple has leaders on two levels.
        host.departments = {{2, "青木堂"}, {3, "天枢殿"}, {4, "青木堂"}};
        host.parents = {{"青木堂", "天枢殿"}};
        host.department_leaders = {{"青木堂", head}, {"天枢殿", parent}};
        host.department_bonuses = {{"青木堂", 6}};
        host.warehouse_bonus = 4;
        host.relic_members = true;
        host.relic_effects = Dict{{"passive_exp", 0.1}};
        host.blessing = true;
        host.cave = 1.3;
        host.cave_seat_record = Dict{{"name", "紫府洞天"}, {"level", 3}};
    }
};

TEST_F(BreakdownFixture, TotalsMatchTheIncomeRules) {
    // These four cover the different places in the sect: its leader, the leader of a hall, the
    // leader of the parent hall and a plain member.
    for (const Dict& p : {leader, head, parent, disciple}) {
        SCOPED_TRACE(p.get_string("name"));
        Dict income = economy_breakdown(&host, p, false);
        EXPECT_EQ(income.get_int("total"), effective_martial_points(p, &host));
        Dict exp = economy_breakdown(&host, p, true);
        EXPECT_EQ(exp.get_int("total"), effective_martial_exp_daily(p, &host));
        int64_t sum = 0;
        for (const Value& row : exp.get_array("rows")) sum += row.as_dict().get_int("amount");
        // The rows must account for the whole amount. A source that is paid but not listed, or
        // rounding lost between rows, would break this sum.
        EXPECT_EQ(sum, exp.get_int("total"));
        // The amount from the income rules is for one month, whatever the function's name says,
        // and the experience line shows a year: 500 a month would be displayed as 6000.
        Lines lines = economy_breakdown_lines(&host, p, "exp");
        EXPECT_EQ(
            lines.back(),
            "每年修行合计：" + std::to_string(12 * effective_martial_exp_daily(p, &host)) + "经验");
    }
}

TEST_F(BreakdownFixture, LinesByCategory) {
    // The disciple is the one to use here, since guidance needs someone above the person.
    Lines exp = economy_breakdown_lines(&host, disciple, "exp");
    EXPECT_EQ(exp.front(), "修行经验来源（每年）");
    for (const char* category :
         {"自身基础：", "丹药加成：", "宗门设施加成：", "天赋加成：", "灵根加成：", "功法加成：",
          "宗门指点加成：", "藏珍录加成：", "仙门赐福加成：", "洞天加成："})
        EXPECT_TRUE(has_line_starting(exp, category)) << category;
    Lines leader_exp = economy_breakdown_lines(&host, leader, "exp");
    EXPECT_FALSE(has_line_starting(leader_exp, "宗门指点加成："));
    Lines income = economy_breakdown_lines(&host, head, "income");
    EXPECT_EQ(income.front(), "灵石赚取来源（每月）");
    EXPECT_TRUE(has_line_starting(income, "司职加成："));
    // Spirit stones are shown per month, so unlike the experience line this total is not
    // multiplied by twelve.
    EXPECT_EQ(income.back(),
              "每月赚取合计：" + std::to_string(effective_martial_points(head, &host)) + "灵石");

    // The deep copy keeps the shared disciple record free of the visitor mark, so the dead person
    // made from it below is not a visitor too.
    Dict visitor = disciple.duplicate(true);
    visitor.set("xunyuan_encounter", true);
    Lines visitor_exp = economy_breakdown_lines(&host, visitor, "exp");
    EXPECT_FALSE(has_line_starting(visitor_exp, "宗门指点加成："));
    // The plus sign belongs to the prefix: a visitor may have a facility line, but not one that
    // shows a gain.
    EXPECT_FALSE(has_line_starting(visitor_exp, "宗门设施加成：+"));
    Dict dead = disciple.duplicate(true);
    dead.set("deceased", true);
    // The notice replaces the whole list, header and total included.
    EXPECT_EQ(economy_breakdown_lines(&host, dead, "exp"), Lines{"角色已故，当前收益为0"});
}

TEST_F(BreakdownFixture, DaoHeartStageSignFollowsTheExpectation) {
    PersonRulesHost bare;
    int step = 100;
    // The root index 4 must match the one given to the person in dao_row, or the initiative would
    // be measured against somebody else's expectation.
    int64_t expected = expected_mental_stat_for_level(step, 4, false);
    auto dao_row = [&](int64_t initiative) {
        Dict p{{"registry_no", 9}, {"initiative", initiative}, {"mentorship_index", 4}};
        start_cultivation_bank_segment(p, step, 0);
        Array rows = economy_breakdown(&bare, p, false).get_array("rows");
        // The adjustment is the second row, right after the realm's base. It is positive when
        // initiative beats the expectation and negative when it falls short, hence the double and
        // the half.
        return rows.get_dict(1);
    };
    Dict high = dao_row(expected * 2);
    Dict low = dao_row(expected / 2);
    EXPECT_EQ(high.get_string("label"), "道心基础调整");
    EXPECT_GT(high.get_int("amount"), 0);
    EXPECT_LT(low.get_int("amount"), 0);
    EXPECT_EQ(source_category("道心基础调整"), "自身基础");
    EXPECT_EQ(source_category("境界基础"), "自身基础");
}

// Category comes from the label's wording, with names after the dot ignored. Changing a label
// elsewhere can therefore move its amount to another category.
TEST(EconomyBreakdown, Categories) {
    const std::pair<const char*, const char*> cases[] = {{"天赋·灵台初明（悟性）", "天赋加成"},
                                                         {"丹药·悟性", "丹药加成"},
                                                         {"功法·太虚剑经", "功法加成"},
                                                         {"灵根·玄灵根", "灵根加成"},
                                                         {"宝库·悟性", "宗门设施加成"},
                                                         {"青木堂设施", "宗门设施加成"},
                                                         {"掌门带动", "宗门指点加成"},
                                                         {"领导岗位指点", "宗门指点加成"},
                                                         {"直属上级·林青", "宗门指点加成"},
                                                         {"上级堂主·林青", "宗门指点加成"},
                                                         {"门内司职", "司职加成"},
                                                         {"紫府洞天（3级）", "洞天加成"},
                                                         {"藏珍录", "藏珍录加成"},
                                                         {"仙门赐福", "仙门赐福加成"},
                                                         {"基础修行保障", "自身基础"},
                                                         {"自身修行", "自身基础"}};
    for (auto [label, category] : cases) EXPECT_EQ(source_category(label), category) << label;

    Dict data;
    // add_total takes the running total, not the gain, and the row gets the difference. The totals
    // 10, 12, 12 and 15 give rows of 10, 2, 0 and 3, and the first and last fall into one
    // category: 10 + 3 = 13.
    add_total(data, "悟性基础", 10);
    add_total(data, "丹药·悟性", 12);
    add_total(data, "天赋·甲", 12);
    add_total(data, "境界基础", 15);
    Array groups = grouped_rows(data);
    ASSERT_EQ(groups.size(), 2u);  // 天赋 adds 0 and is dropped
    EXPECT_EQ(groups.get_dict(0).get_string("label"), "自身基础");
    EXPECT_EQ(groups.get_dict(0).get_int("amount"), 13);
    EXPECT_EQ(groups.get_dict(1).get_int("amount"), 2);
}

TEST(EconomyBreakdown, TianjiPersonRows) {
    Dict p{{"tianji_id", 3},
           {"tianji_monthly_exp", 500},
           {"tianji_exp_basis", 400.0},
           {"tianji_exp_rate", 1.1}};
    // Such a person carries a fixed monthly amount and needs no host. The rate on a basis of 400
    // gives 400 * 0.1 = 40 for the second row, and the total stays the stored 500.
    Dict data = economy_breakdown(nullptr, p, true);
    Array rows = data.get_array("rows");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.get_dict(1).get_int("amount"), 40);
    EXPECT_EQ(data.get_int("total"), 500);
    // Without a stored basis the amount cannot be split that way, so the first row takes the plain
    // label for the person's own cultivation.
    p.erase("tianji_exp_basis");
    EXPECT_EQ(economy_breakdown(nullptr, p, true).get_array("rows").get_dict(0).get_string("label"),
              "自身修行");
}

}  // namespace
}  // namespace veltmar::people
