#include <gtest/gtest.h>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_npc_growth_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::TestXunyuanHost;

class XunyuanGrowthTest : public ::testing::Test {
  protected:
    TestXunyuanHost host;
    void at_month(int64_t month) { host.set_game_month(month); }
    // An identity whose schedule has this phase and whose rate is `rate`.
    static std::string identity_with(int64_t phase, int64_t rate_step) {
        for (int i = 0; i < 200000; ++i) {
            std::string id = "行者" + std::to_string(i);
            if (npc_growth::stable_hash(id + "|foundation-phase") % 40 == phase &&
                npc_growth::stable_hash(id + "|rate") % 16 == rate_step)
                return id;
        }
        return {};
    }
};

TEST_F(XunyuanGrowthTest, HashMonthAndCalendar) {
    EXPECT_EQ(npc_growth::stable_hash(""), 5381);
    EXPECT_EQ(npc_growth::stable_hash("abc"), 193485963);
    EXPECT_EQ(npc_growth::month_of(Dict{{"year", 0}, {"month", 1}}), 0);
    EXPECT_EQ(npc_growth::month_of(Dict{{"year", 3}, {"month", 14}}), 47);
    EXPECT_EQ(npc_growth::month_of(Dict{{"year", -2}, {"month", 1}}), 0);
    EXPECT_DOUBLE_EQ(npc_growth::reference_year(0), 0.0);
    EXPECT_DOUBLE_EQ(npc_growth::reference_year(9), 12.0);
    EXPECT_NEAR(npc_growth::reference_year(49), 103.3333333, 1e-6);
    EXPECT_DOUBLE_EQ(npc_growth::reference_year(219), 3800.0);
    EXPECT_DOUBLE_EQ(npc_growth::reference_year(400), 3800.0);
    // At month 0 every checkpoint is 0; the checkpoint moves only in steps of 40.
    for (const char* id : {"甲", "乙", "丙"}) {
        EXPECT_EQ(npc_growth::schedule(id, 2, 0).get_int("checkpoint"), 0);
        int64_t last = 0;
        for (int64_t m = 0; m < 400; ++m) {
            int64_t c = npc_growth::schedule(id, 2, m).get_int("checkpoint");
            EXPECT_LE(c, m);
            if (c != last) {
                EXPECT_EQ(
                    (c + npc_growth::stable_hash(std::string(id) + "|foundation-phase") % 40) % 40,
                    0);
            }
            last = c;
        }
    }
}

// Origin realm 2, sublevel 10 (step 49, reference year 103.33) at 0.2 reference years a
// game year: the first sublevel once a checkpoint of 140 months is reached (105.67), the
// second at 280 (108). Checkpoints fall at a phase of each identity, so two identities show
// the two thresholds.
TEST_F(XunyuanGrowthTest, OrdinaryPersonGainsSublevelsAtItsCheckpoints) {
    struct Case {
        int64_t phase, month, checkpoint, sublevel;
    } cases[] = {{20, 0, 0, 10},    {20, 139, 100, 10}, {20, 140, 140, 11}, {20, 299, 260, 11},
                 {0, 279, 240, 11}, {0, 280, 280, 12},  {0, 319, 280, 12}};
    for (const Case& c : cases) {
        std::string id = identity_with(c.phase, 5);
        ASSERT_FALSE(id.empty());
        Dict person{{"name", "行路人"}, {"jianghu_level_index", 2}, {"jianghu_sublevel_index", 10}};
        Dict pot = npc_growth::potential(person, id);
        ASSERT_NEAR(pot.get_float("rate"), 0.2, 1e-12);
        ASSERT_EQ(npc_growth::schedule(id, 2, c.month).get_int("checkpoint"), c.checkpoint);
        at_month(c.month);
        npc_growth::prepare(&host.people, person, id);
        int64_t expected = std::min(c.sublevel, pot.get_int("sub"));
        EXPECT_EQ(person.get_int("jianghu_sublevel_index"), expected) << "month " << c.month;
        EXPECT_EQ(person.get_int("jianghu_level_index"), 2);
        EXPECT_EQ(person.get_string("jianghu_level"), people::jianghu_full_label(2, expected));
        // Preparing again in the same month, or a record showing another realm, keeps the
        // first origin.
        Dict again = person.duplicate(true);
        again.set("jianghu_level_index", 5);
        npc_growth::prepare(&host.people, again, id);
        EXPECT_EQ(again.get_int("jianghu_sublevel_index"), expected);
        EXPECT_EQ(again.get_dict("xunyuan_growth_origin"),
                  (Dict{{"realm", 2}, {"sub", 10}, {"seed", id}}));
    }
}

TEST_F(XunyuanGrowthTest, CeilingsAndSkippedPersons) {
    // A named character climbs to its ceiling, 执雷真官 to 7/29.
    Dict thunder{{"name", "执雷真官"}, {"jianghu_level_index", 5}, {"jianghu_sublevel_index", 0}};
    at_month(12 * 100000);
    npc_growth::prepare(&host.people, thunder, "执雷真官|seed");
    EXPECT_EQ(thunder.get_int("jianghu_level_index"), 7);
    EXPECT_EQ(thunder.get_int("jianghu_sublevel_index"), 29);
    // A designed profile is looked up by its profile, not its name.
    Dict profiled{{"name", "执雷真官"}, {"xunyuan_combat_profile", "别人"}};
    EXPECT_EQ(npc_growth::potential(profiled, "x").get_int("ceiling"), 0);
    // A ceiling below the origin never lowers anyone.
    Dict low{{"name", "柳清弦"}, {"jianghu_level_index", 4}, {"jianghu_sublevel_index", 3}};
    npc_growth::prepare(&host.people, low, "柳清弦|x");
    EXPECT_EQ(low.get_int("jianghu_level_index"), 4);
    EXPECT_EQ(low.get_int("jianghu_sublevel_index"), 3);
    for (Dict skipped :
         {Dict{{"name", ""}}, Dict{{"name", "有缘人"}}, Dict{{"name", "甲"}, {"tianji_id", 3}}}) {
        Dict before = skipped.duplicate(true);
        npc_growth::prepare(&host.people, skipped, "x");
        npc_growth::apply(&host.people, skipped, "x");
        EXPECT_EQ(skipped, before);
    }
}

TEST_F(XunyuanGrowthTest, AttributesGrowTowardAPeakBelowTheCap) {
    Dict person{{"name", "行路人"}, {"jianghu_level_index", 0}, {"dharma_level", 0}};
    for (const char* key : npc_growth::KEYS) person.set(key, 295);
    at_month(12 * 5000);
    npc_growth::apply(&host.people, person, "行路人|seed");
    Dict growth = person.get_dict("xunyuan_growth");
    EXPECT_EQ(growth.get_int("version"), 2);
    EXPECT_EQ(growth.get_int("month"), 12 * 5000);
    for (const char* key : npc_growth::KEYS) {
        EXPECT_EQ(growth.get_dict("initial").get_int(key), 295);
        EXPECT_EQ(growth.get_dict("targets").get_int(key), 299) << key;
        EXPECT_EQ(people::base_attribute_value(person, key, &host.people), 299);
    }
    // At month 0 nothing grows, and the same month gives the same values.
    Dict young{{"name", "行路人"}, {"vitality", 50}};
    at_month(0);
    npc_growth::apply(&host.people, young, "行路人|seed");
    EXPECT_EQ(young.get_int("vitality"), 50);
    at_month(3000);
    Dict a = young.duplicate(true), b = young.duplicate(true);
    npc_growth::apply(&host.people, a, "行路人|seed");
    npc_growth::apply(&host.people, b, "行路人|seed");
    EXPECT_EQ(a, b);
    EXPECT_GT(a.get_int("vitality"), 50);
}

}  // namespace
