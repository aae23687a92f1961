/*
 * Checks how encounter draws are steered by counters in the game state, which force equipment, a
 * recruit or a high rarity once their interval runs out. A test writes the counters, rolls, and
 * reads back both the template drawn and the counters the roll left behind. Every roll moves the
 * counters and the random generator on, so the order of rolls within a test is part of what it
 * checks. A pity is due when its counter plus one reaches its interval.
 */
#include <gtest/gtest.h>

#include "rules/xunyuan/xunyuan_flow_test_host.h"
#include "xunyuan/xunyuan_pity_rules.h"
#include "xunyuan/xunyuan_roll_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::fixture_template;
using xunyuan_test::stat_choice;
using xunyuan_test::TestFlowHost;

class XunyuanPityTest : public ::testing::Test {
  protected:
    // Runs before each test to give it the same pool, the same seed and counters that leave every
    // pity some draws away. The roll caches are cleared first, because they could still describe
    // the templates of an earlier test.
    void SetUp() override {
        clear_roll_caches();
        // Ordinary stories of every rarity, equipment up to rarity 5 only, recruits, and
        // a line of heaven at rarity 6.
        int n = 0;
        for (int64_t rarity = 1; rarity <= 6; ++rarity)
            for (const char* type : {"gate_tales", "market_chance", "practice_insight"})
                add("o" + std::to_string(++n), type, rarity);
        // Stopping at rarity 5 means no equipment can satisfy a red draw of rarity 6, which forces
        // the two pities into conflict when both are due.
        for (int64_t rarity = 1; rarity <= 5; ++rarity)
            add("eq" + std::to_string(rarity), "artifact_seed", rarity);
        add("guest1", "gate_guest", 2);
        add("guest2", "gate_guest", 3);
        add("heaven", "heaven_line", 6);
        f.host.rng_.seed(7);
        f.add_member(2, "林青");
        f.add_member(3, "苏晚");
        // Far from every pity unless a test says otherwise.
        set_counters({{"xunyuan_since_equipment", 0},
                      {"xunyuan_next_equipment_interval", 5},
                      {"xunyuan_since_recruit", 0},
                      {"xunyuan_next_recruit_interval", 10},
                      {"xunyuan_since_orange_rarity", 0},
                      {"xunyuan_next_orange_interval", 10},
                      {"xunyuan_since_red_rarity", 0},
                      {"xunyuan_next_red_interval", 30}});
        // With no free seat a recruit cannot be drawn, so tests that are not about recruits need
        // not allow for one.
        f.seat_free = false;
    }
    void TearDown() override { clear_roll_caches(); }

    void add(const std::string& id, const std::string& type, int64_t rarity) {
        f.host.templates.push_back(fixture_template(id, rarity,
                                                    Array{stat_choice("静坐", "vitality", 1)},
                                                    "daily", Dict{{"type_id", type}}));
    }
    // Returned by value, yet writes through it reach the host's state, because Dict copies share
    // their contents.
    Dict state() { return f.host.state(); }
    // Changes only the keys it is given; the rest keep their values from SetUp or from earlier
    // rolls.
    void set_counters(std::initializer_list<std::pair<const char*, int64_t>> values) {
        for (const auto& [k, v] : values) state().set(k, v);
    }
    Dict roll() { return roll_xunyuan_template(f, actor); }

    TestFlowHost f;
    Dict actor{{"registry_no", 99}, {"name", "试者"}, {"jianghu_level_index", 0}};
};

// The intro count goes from 0 up to 3 and waits there while the sect is full. The first draw with
// a free seat brings the recruit and sets the count to -1, which marks the intro as over.
TEST_F(XunyuanPityTest, IntroRecruitComesFirstAndEndsTheIntro) {
    state().set("xunyuan_intro_draw_count", 0);
    f.seat_free = false;
    for (int64_t expected : {1, 2, 3, 3}) {
        EXPECT_NE(template_type_id(roll()), RECRUIT_TYPE_ID) << "no recruit while full";
        EXPECT_EQ(state().get_int("xunyuan_intro_draw_count"), expected) << "capped at 3";
    }
    f.seat_free = true;
    // The intro recruit outranks a due equipment pity and the rarity pities.
    set_counters({{"xunyuan_since_equipment", 9}, {"xunyuan_since_red_rarity", 40}});
    Dict tpl = roll();
    EXPECT_EQ(template_type_id(tpl), RECRUIT_TYPE_ID);
    EXPECT_EQ(state().get_int("xunyuan_intro_draw_count"), -1);
    EXPECT_EQ(state().get_int("xunyuan_since_red_rarity"), 40)
        << "a recruit leaves the rarity pity";
    // A state without the key has no intro at all.
    state().erase("xunyuan_intro_draw_count");
    // The seat is still free here, so a full sect is not what keeps the recruit away; a state
    // without the key gets no intro, and the roll must not create the key.
    set_counters({{"xunyuan_since_equipment", 0}, {"xunyuan_since_red_rarity", 0}});
    EXPECT_NE(template_type_id(roll()), RECRUIT_TYPE_ID);
    EXPECT_FALSE(state().has("xunyuan_intro_draw_count"));
}

// Draws one and two raise the counter to 1 and 2; on the third, 2 + 1 reaches the interval of 3
// and equipment is forced. That draw resets the counter and erases the interval.
TEST_F(XunyuanPityTest, EquipmentIntervalThreeMakesTheThirdDrawEquipment) {
    set_counters({{"xunyuan_since_equipment", 0}, {"xunyuan_next_equipment_interval", 3}});
    EXPECT_FALSE(template_is_equipment(roll()));
    EXPECT_FALSE(template_is_equipment(roll()));
    Dict third = roll();
    EXPECT_TRUE(template_is_equipment(third));
    EXPECT_EQ(state().get_int("xunyuan_since_equipment"), 0);
    EXPECT_FALSE(state().has("xunyuan_next_equipment_interval")) << "drawn again next roll";
    EXPECT_EQ(state().get_int("xunyuan_equipment_streak"), 1);
}

TEST_F(XunyuanPityTest, RarityPitiesInTurn) {
    struct Case {
        const char* name;
        int64_t since_orange, orange, since_red, red;
        int64_t first, second;
    } cases[] = {
        // Both would fall due on the next draw: orange is brought forward, red follows.
        {"orange 8/6, red 20/18", 6, 8, 18, 20, 5, 6},
        // Both due: red first; its draw counts for orange, which stays due.
        {"both due", 9, 10, 29, 30, 6, 5},
    };
    // In the first case both pities would come due on the second draw, as 7 + 1 = 8 and 19 + 1 =
    // 20, so the orange is given one draw early. The four rolls of the loop stay short of the
    // equipment interval of 5 from SetUp.
    for (const Case& c : cases) {
        set_counters({{"xunyuan_since_orange_rarity", c.since_orange},
                      {"xunyuan_next_orange_interval", c.orange},
                      {"xunyuan_since_red_rarity", c.since_red},
                      {"xunyuan_next_red_interval", c.red}});
        EXPECT_EQ(roll().get_int("rarity"), c.first) << c.name;
        EXPECT_EQ(roll().get_int("rarity"), c.second) << c.name;
    }
}

// Equipment is due at 4 + 1 = 5 and red at 29 + 1 = 30, but the pool holds no red equipment. The
// equipment wins, and the returned template is flagged so that the draw leaves the rarity counters
// alone; the red stays due.
TEST_F(XunyuanPityTest, EquipmentDueWithRedTakesAnyEquipmentAndKeepsTheCounters) {
    set_counters({{"xunyuan_since_equipment", 4},
                  {"xunyuan_next_equipment_interval", 5},
                  {"xunyuan_since_orange_rarity", 3},
                  {"xunyuan_since_red_rarity", 29}});
    Dict tpl = roll();
    EXPECT_TRUE(template_is_equipment(tpl));
    EXPECT_TRUE(tpl.get_bool("defer_rarity_pity"));
    EXPECT_EQ(state().get_int("xunyuan_since_orange_rarity"), 3);
    EXPECT_EQ(state().get_int("xunyuan_since_red_rarity"), 29);
}

// A counter of 9 out of 10 would force a recruit, but a full sect puts it back to 0, so no overdue
// recruit is saved up for the moment a seat opens.
TEST_F(XunyuanPityTest, RecruitPityWaitsForASeat) {
    state().set("xunyuan_intro_draw_count", -1);
    set_counters({{"xunyuan_since_recruit", 9}, {"xunyuan_next_recruit_interval", 10}});
    f.seat_free = false;
    EXPECT_NE(template_type_id(roll()), RECRUIT_TYPE_ID);
    EXPECT_EQ(state().get_int("xunyuan_since_recruit"), 0) << "held at 0 while full";
    f.seat_free = true;
    roll();
    EXPECT_EQ(state().get_int("xunyuan_since_recruit"), 1) << "counting again";
    // Due while the equipment pity is due too: the equipment first, the recruit next.
    set_counters({{"xunyuan_since_recruit", 9},
                  {"xunyuan_next_recruit_interval", 10},
                  {"xunyuan_since_equipment", 2},
                  {"xunyuan_next_equipment_interval", 3}});
    // The upkeep keeps the two pities apart: the equipment interval is drawn again.
    roll();
    // Both pities had one draw left before the roll, 3 - 2 and 10 - 9, and must not have the same
    // number left after it. The default of 0 covers an interval erased by an equipment draw.
    EXPECT_NE(state().get_int("xunyuan_next_equipment_interval", 0) -
                  state().get_int("xunyuan_since_equipment"),
              state().get_int("xunyuan_next_recruit_interval") -
                  state().get_int("xunyuan_since_recruit"));
}

TEST_F(XunyuanPityTest, HeavenLineCooldownAndRedSoftBoost) {
    // Cuts the pool to two templates so that a forced red can only be the heaven line. Drawing it
    // starts a cooldown of 80, and the next roll already counts that down to 79.
    f.host.templates = Array();
    add("heaven", "heaven_line", 6);
    add("plain", "gate_tales", 2);
    set_counters({{"xunyuan_since_red_rarity", 29}, {"xunyuan_next_red_interval", 30}});
    EXPECT_EQ(roll().get_string("id"), "heaven");
    EXPECT_EQ(state().get_int("xunyuan_heaven_line_cooldown"), 80);
    roll();
    EXPECT_EQ(state().get_int("xunyuan_heaven_line_cooldown"), 79);

    set_counters({{"xunyuan_since_red_rarity", 19}, {"xunyuan_next_red_interval", 30}});
    // Planning exposes the weights without drawing a template. At 19 of 30 the red is only made
    // likelier, by 1.35, and no exact rarity is set; nine draws later the factor is 1.35 + 9 *
    // 0.35 = 4.5.
    XunyuanRollPlan plan = plan_xunyuan_roll(f, Dict());
    EXPECT_DOUBLE_EQ(plan.context.get_dict("rarity_weight_multipliers").get_float("6"), 1.35);
    EXPECT_FALSE(plan.context.has("exact_rarity"));
    set_counters({{"xunyuan_since_red_rarity", 28}});
    plan = plan_xunyuan_roll(f, Dict());
    EXPECT_DOUBLE_EQ(plan.context.get_dict("rarity_weight_multipliers").get_float("6"), 4.5);
}

// A state that has only the older single counter passes its value on to both rarity counters; a
// negative, mistyped or absent one counts as 0. Intervals that are out of bounds or not numbers
// are drawn again within 6 to 10 and 15 to 30.
TEST_F(XunyuanPityTest, UpkeepSeedsFromTheLegacyCounterAndRepairsIntervals) {
    struct Case {
        Value legacy;
        int64_t expected;
    } cases[] = {{Value(7), 7}, {Value(-3), 0}, {Value("七"), 0}, {Value(), 0}};
    for (const Case& c : cases) {
        Dict s;
        // The null case leaves the key out altogether, so absence is tested and not a stored null.
        if (!c.legacy.is_null()) s.set("xunyuan_since_high_rarity", c.legacy);
        s.set("xunyuan_next_orange_interval", 40);     // out of bounds
        s.set("xunyuan_next_red_interval", "twenty");  // mistyped
        ensure_xunyuan_rarity_pity_state(s, f.host.rng_);
        EXPECT_EQ(s.get_int("xunyuan_since_orange_rarity"), c.expected);
        EXPECT_EQ(s.get_int("xunyuan_since_red_rarity"), c.expected);
        EXPECT_GE(s.get_int("xunyuan_next_orange_interval"), 6);
        EXPECT_LE(s.get_int("xunyuan_next_orange_interval"), 10);
        EXPECT_GE(s.get_int("xunyuan_next_red_interval"), 15);
        EXPECT_LE(s.get_int("xunyuan_next_red_interval"), 30);
    }
}

TEST_F(XunyuanPityTest, ActorStreakAndDesignee) {
    // These handles share their contents with the records in the roster, which is why marking one
    // deceased further down is seen by the target choice.
    Dict a = f.members.get_dict(0), b = f.members.get_dict(1);
    f.members = Array{Value(a), Value(b)};
    state().set("xunyuan_selected_registry_no", -1);
    state().set("xunyuan_last_actor_registry_no", 2);
    state().set("xunyuan_actor_streak", 2);
    // Leader, 林青 and 苏晚 are candidates; 林青 acted twice and sits out.
    for (int i = 0; i < 30; ++i) EXPECT_NE(xunyuan_target_person(f).get_int("registry_no"), 2);
    // A different actor starts a new streak at 1, and the same one again raises it to 2, the
    // length at which a person sits out.
    remember_xunyuan_actor(state(), b);
    EXPECT_EQ(state().get_int("xunyuan_last_actor_registry_no"), 3);
    EXPECT_EQ(state().get_int("xunyuan_actor_streak"), 1);
    remember_xunyuan_actor(state(), b);
    EXPECT_EQ(state().get_int("xunyuan_actor_streak"), 2);
    remember_xunyuan_actor(state(), Dict{{"name", "无籍"}});
    EXPECT_EQ(state().get_int("xunyuan_actor_streak"), 2) << "no registry number: ignored";

    // A single candidate acts whatever the streak.
    f.members = Array();
    // With the members gone the leader is the only candidate, so even a streak of 5 must not leave
    // the draw without an actor.
    state().set("xunyuan_last_actor_registry_no", 1);
    state().set("xunyuan_actor_streak", 5);
    EXPECT_EQ(xunyuan_target_person(f).get_int("registry_no"), 1);

    // The designee, while alive; the leader mode otherwise.
    f.members = Array{Value(a), Value(b)};
    state().set("xunyuan_selected_registry_no", 3);
    EXPECT_EQ(xunyuan_target_person(f).get_int("registry_no"), 3);
    // The selection still names number 3 at this point, so the next call has to notice the death,
    // fall back to the leader mode and reset the selection to -1.
    b.set("deceased", true);
    state().set("xunyuan_actor_mode", "leader");
    EXPECT_EQ(xunyuan_target_person(f).get_int("registry_no"), 1);
    EXPECT_EQ(state().get_int("xunyuan_selected_registry_no"), -1) << "a dead designee is cleared";
}

// An empty record gives the neutral factor 1.0, while extreme initiative values land exactly on
// the lower and upper limits.
TEST_F(XunyuanPityTest, DaoHeartFactorIsClamped) {
    EXPECT_EQ(xunyuan_dao_heart_factor(Dict(), nullptr), 1.0);
    Dict calm{{"martial_exp", 0}, {"initiative", 1}};
    EXPECT_EQ(xunyuan_dao_heart_factor(calm, nullptr), XUNYUAN_DAO_HEART_FACTOR_MIN);
    Dict firm{{"martial_exp", 0}, {"initiative", 5000}};
    EXPECT_EQ(xunyuan_dao_heart_factor(firm, nullptr), XUNYUAN_DAO_HEART_FACTOR_MAX);
}

// Over many seeded taps with the seat opening and closing, an equipment or recruit draw
// happens only when its pity forced it, and a forced draw always brings its kind.
TEST_F(XunyuanPityTest, SeededTapsDrawEquipmentAndRecruitsOnlyByPity) {
    state().set("xunyuan_intro_draw_count", 0);
    // The shadow host plans each tap ahead of the real roll, so that the plan's forced flags can
    // be compared with what is then drawn.
    TestFlowHost shadow;
    shadow.host.templates = f.host.templates;
    shadow.members = f.members;
    int equipment = 0, recruits = 0;
    for (int tap = 0; tap < 2000; ++tap) {
        // The seat changes in blocks of 37 taps, one closed and then two open: closed for taps 0
        // to 36, open for 37 to 110, closed again from 111.
        f.seat_free = (tap / 37) % 3 != 0;
        shadow.seat_free = f.seat_free;
        // State and generator are copied before the real roll moves them, so both hosts start the
        // tap alike. The state copy is deep, because planning may write to it and must not touch
        // the real counters.
        shadow.host.people.state_ = state().duplicate(true);
        shadow.host.rng_.set_state(f.host.rng_.state());
        XunyuanRollPlan plan = plan_xunyuan_roll(shadow, Dict());
        Dict tpl = roll_xunyuan_template(f, Dict());
        ASSERT_FALSE(tpl.empty()) << "tap " << tap;
        const bool is_equipment = template_is_equipment(tpl);
        const bool is_recruit = template_type_id(tpl) == RECRUIT_TYPE_ID;
        // Equality checks both directions: a forced draw brings its kind, and an unforced one
        // never does.
        EXPECT_EQ(is_equipment, plan.equipment_forced) << "tap " << tap;
        EXPECT_EQ(is_recruit, plan.recruit_forced) << "tap " << tap;
        equipment += is_equipment;
        recruits += is_recruit;
    }
    // Lower bounds on the totals make sure that both kinds came up often enough for the
    // comparisons above to mean something.
    EXPECT_GT(equipment, 300);
    EXPECT_GT(recruits, 50);
}

}  // namespace
