/*
 * Follows an encounter choice from its price and availability, through payment and outcome, to
 * what is remembered about it. Prices come from the host's reward table or from the equipment
 * price of the person's realm. resolve_choice settles a plain choice in one call, while a duel
 * takes two: begin_battle_choice builds a pending record and finish_battle_choice settles it.
 * Person and state are changed in place, and the returned result is the ledger of those changes,
 * which later steps such as the top-up read again.
 */
#include <gtest/gtest.h>

#include "people/attribute_rules.h"
#include "people/resource_rules.h"
#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_result_rules.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan/xunyuan_text_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::effect_choice;
using xunyuan_test::fixture_template;
using xunyuan_test::seeded_person;
using xunyuan_test::stat_choice;
using xunyuan_test::TestXunyuanHost;

// GoogleTest builds a new fixture for each test, so settings made on the host, such as the reward
// table or its hooks, do not leak into the next one.
class XunyuanChoiceTest : public ::testing::Test {
  protected:
    // The roll caches live outside the fixture and would survive from one test to the next, so
    // they are emptied by hand.
    void SetUp() override { clear_roll_caches(); }
    TestXunyuanHost host;

    // The flag and the amounts belong together: clearing has_progress_funds alone switches the
    // rules to their path without a table, which the top-up test uses.
    void progress_table(int64_t tiny, int64_t small, int64_t medium, int64_t large) {
        host.has_progress_funds = true;
        host.progress_funds = {{"tiny_reward", tiny},
                               {"small_reward", small},
                               {"medium_reward", medium},
                               {"large_reward", large}};
    }

    // Keeps only the funds rows of a result, in ledger order. An empty source accepts every
    // origin; a named one singles out, for example, just the top-up.
    static Array funds_rows(const Dict& result, const std::string& source = {}) {
        Array out;
        for (const Value& v : result.get_array("resource_changes")) {
            Dict row = v.as_dict();
            if (row.get_string("resource") != "funds") continue;
            if (!source.empty() && row.get_string("source") != source) continue;
            out.push_back(row);
        }
        return out;
    }

    // The win and loss arguments are effect records of the same form as a choice's effects. The
    // default name matters to the ally test, which gives the ally this very name.
    static Dict duel(Dict win, Dict loss, const std::string& name = "黑袍客") {
        return Dict{{"enemy_name", name},
                    {"enemy_role", "青霄宗外务执事"},
                    {"enemy_gender", "男"},
                    {"enemy_realm_index", 0},
                    {"enemy_sublevel_index", 3},
                    {"win", win},
                    {"loss", loss}};
    }
};

TEST_F(XunyuanChoiceTest, FundsPricesOfTheCostTiers) {
    Dict person{{"jianghu_level_index", 0}};
    // The high price shows that figures are cut and not rounded: 960000 × 0.85 × 1.3 is 1060800,
    // which becomes 1000000, while rounding to two digits would give 1100000. The tiers "none" and
    // "ad" skip the floor of 100 and cost nothing in funds.
    struct Case {
        int64_t small, large;
        int64_t rarity;
        const char* tier;
        int64_t cost;
    } cases[] = {
        {600, 2200, 1, "low", 160},         // 162 cut to two leading digits
        {600, 960000, 6, "high", 1000000},  // 960000 × 0.85 × 1.3
        {100, 2200, 1, "low", 100},         // the floor
        {600, 2200, 1, "none", 0},         {600, 2200, 1, "ad", 0},
    };
    for (const Case& c : cases) {
        // The table is set again for each case, as the small and large amounts differ between
        // them; the other two stay fixed.
        progress_table(300, c.small, 1200, c.large);
        Dict tpl = fixture_template("cost", c.rarity, Array());
        EXPECT_EQ(choice_funds_cost(host, person, tpl, Dict{{"cost", c.tier}}), c.cost)
            << c.tier << " at rarity " << c.rarity;
    }
}

TEST_F(XunyuanChoiceTest, EquipmentPrices) {
    Dict realm0{{"jianghu_level_index", 0}};
    // The prices follow the order of equipment_kind_type_ids(), with i advancing in step. A kind
    // added to or moved within that list needs the same change here.
    const int64_t expected[] = {2400, 2600, 2900, 3100, 3400, 3600, 3800, 4100};
    int i = 0;
    for (const EquipmentKindType& k : equipment_kind_type_ids())
        EXPECT_EQ(equipment_encounter_price(realm0, k.kind), expected[i++]) << k.kind;
    EXPECT_EQ(equipment_encounter_price(Dict{{"jianghu_level_index", 9}}, "accessory"), 1360000);

    // Rarity 3 is of no weight to the equipment prices below, but it decides the price for tier 1,
    // which is compared with funds_cost_amount for that rarity.
    Dict tpl =
        fixture_template("eq", 3, Array(), "martial_art", Dict{{"type_id", "scripture_scroll"}});
    // Only choice_tier varies; the cost tier stays "medium" so that it is plain when the equipment
    // price replaces it.
    auto tiered = [](int tier) {
        return Dict{{"cost", "medium"},
                    {"effects", Dict{{"martial_art", Dict{{"family", 0}, {"choice_tier", tier}}}}}};
    };
    // Tier 3 costs four times tier 2: 4 × 2600 = 10400. The text counts in units of 10000, hence
    // 1.04.
    EXPECT_EQ(choice_funds_cost(host, realm0, tpl, tiered(3)), 10400);
    EXPECT_EQ(choice_cost_text(host, realm0, tpl, tiered(3)), "灵石 1.04万");
    EXPECT_EQ(choice_funds_cost(host, realm0, tpl, tiered(2)), 2600);
    // Tier 1 has no equipment price: its `cost` tier decides.
    progress_table(300, 600, 1200, 2200);
    EXPECT_EQ(choice_funds_cost(host, realm0, tpl, tiered(1)),
              funds_cost_amount(host, realm0, 3, "medium"));
    // The number in equipment_fixed_cost works as a switch and not as an amount: 1 gives 2400
    // here, and 5 gives 2600 in the next choice. Without an equipment effect the artifact price
    // applies.
    EXPECT_EQ(choice_funds_cost(host, realm0, tpl,
                                Dict{{"equipment_fixed_cost", 1}, {"effects", Dict()}}),
              2400);
    // Funds and jade are listed together, funds first. The cost tier "none" does not cancel the
    // equipment price.
    Dict both{{"cost", "none"},
              {"jade_cost", 10},
              {"equipment_fixed_cost", 5},
              {"effects", Dict{{"martial_art", Dict()}}}};
    EXPECT_EQ(choice_cost_text(host, realm0, tpl, both), "灵石 2600 / 玄晶 10");
    EXPECT_EQ(choice_cost_text(host, realm0, tpl, Dict{{"lifespan_cost", true}}), "消耗寿命");
    EXPECT_EQ(choice_cost_text(host, realm0, tpl, Dict{{"cost", "none"}}), "");
    // A negative jade cost reads as 0, so a choice can never pay jade out through its price.
    EXPECT_EQ(choice_jade_cost(Dict{{"jade_cost", -4}}), 0);
}

TEST_F(XunyuanChoiceTest, LifespanChoiceKeepsOneYear) {
    // 348 months are 29 years, leaving 100 - 29 = 71. After giving 70, exactly one year remains,
    // which is just enough.
    Dict person{{"name", "甲"}, {"jianghu_level_index", 3}, {"lifespan", 100}, {"age_months", 348}};
    Dict choice{{"text", "献寿"},
                {"cost", "none"},
                {"lifespan_cost", true},
                {"effects", Dict{{"stats", Dict{{"attack", 1.0}}}}}};
    Dict tpl = fixture_template("life", 3, Array{choice});
    Dict state = host.state();
    EXPECT_TRUE(choice_available(host, state, person, tpl, choice));
    EXPECT_EQ(choice_unavailable_reason(host, state, person, tpl, choice), "");
    // A single month more leaves less than the full year, so the choice is refused.
    person.set("age_months", 349);
    EXPECT_FALSE(choice_available(host, state, person, tpl, choice));
    EXPECT_EQ(choice_unavailable_reason(host, state, person, tpl, choice),
              "剩余寿元不足，献出70年后需至少保留1年寿元");
    // The person is copied and the funds are noted before the call, because resolve_choice works
    // directly on both records.
    Dict before = person.duplicate(true);
    int64_t funds = state.get_int("funds");
    Dict blocked = resolve_choice(host, state, person, tpl, choice);
    EXPECT_TRUE(blocked.get_bool("blocked"));
    EXPECT_EQ(blocked.get_string("summary"), "剩余寿元不足，献出70年后需至少保留1年寿元");
    EXPECT_TRUE(blocked.get_array("stat_changes").empty());
    EXPECT_TRUE(blocked.get_array("resource_changes").empty());
    // A blocked result carries no before_snapshot, so code that reads a result has to look at
    // blocked first.
    EXPECT_FALSE(blocked.has("before_snapshot"));
    EXPECT_EQ(person, before) << "a refused offering changes nothing";
    EXPECT_EQ(state.get_int("funds"), funds);
    // Being deceased refuses the offering however much lifespan the record still shows.
    EXPECT_FALSE(
        lifespan_choice_available(host, Dict{{"deceased", true}, {"lifespan", 900}}, choice));
}

TEST_F(XunyuanChoiceTest, LifespanPaymentRowComesFirst) {
    Dict person = seeded_person(host, 3, 75);
    Dict choice{{"text", "献寿"},
                {"cost", "none"},
                {"lifespan_cost", true},
                {"effects", Dict{{"stats", Dict{{"attack", 1.0}}}}}};
    Dict tpl = fixture_template("life_paid", 4, Array{choice});
    // A long lifespan makes sure the offering is affordable, so the test reaches the payment.
    person.set("lifespan", 900);
    // The total must be read before the choice is resolved, since the payment changes the person.
    int64_t total = remaining_lifespan_total(host, person);
    Dict result = resolve_choice(host, host.state(), person, tpl, choice);
    ASSERT_FALSE(result.get_bool("blocked"));
    Array stats = result.get_array("stat_changes");
    ASSERT_GE(stats.size(), 1u);
    // The payment is entered before the effects are applied, so it stands at index 0, ahead of the
    // attack gain. Its before value is therefore the total without any influence from the reward.
    Dict row = stats[0].as_dict();
    EXPECT_EQ(row.get_string("kind"), "lifespan");
    EXPECT_EQ(row.get_string("label"), "寿元（年）");
    EXPECT_EQ(row.get_int("before"), total);
    EXPECT_EQ(row.get_int("delta"), -70);
    EXPECT_EQ(row.get_string("source"), "choice_cost");
    EXPECT_EQ(result.get_int("lifespan_cost"), 70);
    // The payment is kept as a running sum on the person, and the remaining total follows from it:
    // 70 more sacrificed means 70 fewer left.
    EXPECT_EQ(person.get_int("lifespan_sacrificed"), 70);
    EXPECT_EQ(remaining_lifespan_total(host, person), total - 70);
}

TEST_F(XunyuanChoiceTest, AvailabilityReasonsInOrder) {
    Dict state = host.state();
    state.set("funds", 1000);
    state.set("recruit_jade", 5);
    Dict person{{"gender", "男"}, {"jianghu_level_index", 0}};
    Dict tpl = fixture_template("avail", 1, Array());
    // The template has no encounter yet, so there is nobody to compare genders with and the choice
    // is refused.
    Dict gendered{{"requires_opposite_gender", true}, {"cost", "none"}};
    EXPECT_EQ(choice_unavailable_reason(host, state, person, tpl, gendered), "仅限异性合参");
    Dict met = tpl.duplicate(true);
    met.set("encounter", Dict{{"name", "乙"}, {"gender", "女"}});
    EXPECT_TRUE(choice_available(host, state, person, met, gendered));
    // The single encounter is emptied first, so that only the list can satisfy the rule. One match
    // is enough, an empty entry before it does no harm, and "female" is understood as well as the
    // Chinese word.
    met.set("encounter", Dict());
    met.set("encounters", Array{Dict(), Dict{{"gender", "female"}}});
    EXPECT_TRUE(choice_available(host, state, person, met, gendered));
    // Funds of 1000 against 2400 and jade of 5 against 9 both fall short, but only the first
    // failing check is reported, and funds come before jade.
    Dict pricey{{"equipment_fixed_cost", 1}, {"jade_cost", 9}};
    EXPECT_EQ(choice_unavailable_reason(host, state, person, tpl, pricey), "灵石不足");
    // Having exactly the price is enough; the same holds for the 9 jade below.
    state.set("funds", 2400);
    EXPECT_EQ(choice_unavailable_reason(host, state, person, tpl, pricey), "玄晶不足");
    state.set("recruit_jade", 9);
    EXPECT_EQ(choice_unavailable_reason(host, state, person, tpl, pricey), "");
    EXPECT_TRUE(choice_visible(host, state, person, tpl, pricey));
}

TEST_F(XunyuanChoiceTest, JadeSpendIsCountedForTasksAndFundsAreNot) {
    Dict person = seeded_person(host, 5, 20);
    Dict choice{{"text", "换"},
                {"cost", "none"},
                {"jade_cost", 12},
                {"equipment_fixed_cost", 1},
                {"effects", Dict{{"stats", Dict{{"speed", 1.0}}}}}};
    Dict tpl = fixture_template("spend", 2, Array{choice});
    Dict state = host.state();
    // The jade is noted first and compared by difference, so the test does not depend on the
    // host's starting amount.
    int64_t jade = state.get_int("recruit_jade");
    Dict result = resolve_choice(host, state, person, tpl, choice);
    EXPECT_EQ(state.get_int("recruit_jade"), jade - 12);
    EXPECT_EQ(state.get_dict("task_metrics").get_int("recruit_jade_spent"), 12);
    // The key must be missing altogether, not merely zero: paying funds leaves no trace in the
    // task metrics.
    EXPECT_FALSE(state.get_dict("task_metrics").has("funds_spent"));
    Array rows = result.get_array("resource_changes");
    // At least two rows are required and not exactly two, as the order of the payments is the
    // point: funds first, then jade.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].as_dict().get_string("resource"), "funds");
    EXPECT_EQ(rows[0].as_dict().get_string("source"), "choice_cost");
    EXPECT_EQ(rows[1].as_dict().get_string("resource"), "recruit_jade");
}

TEST_F(XunyuanChoiceTest, PaidFundsReturnIsToppedUp) {
    Dict person{{"jianghu_level_index", 0}};
    // The return has to reach 65% of what was paid: 1000 gives 650. With the table the target is
    // the first tier not below that, so 300 and 600 are passed over and 1200 - 500 = 700 is added.
    // Without it the target is 650 itself, adding 150.
    struct Case {
        bool table;
        int64_t paid, rewarded, expected_top_up;
    } cases[] = {
        {true, 1000, 500, 700},   // the first tier of at least 650 is 1200
        {false, 1000, 500, 150},  // without the table: ceil(650) − 500
        {true, 1000, 0, 0},       // nothing given: nothing topped up
        {true, 1000, 650, 0},     // already enough
    };
    for (const Case& c : cases) {
        // The host is shared by all cases in the loop, so the flag is cleared before each and set
        // again only where the case wants the table.
        host.has_progress_funds = false;
        if (c.table) progress_table(300, 600, 1200, 2200);
        Dict state = Dict{{"funds", 5000}};
        // The rebalancing is not told what was paid. It reads the rows that adjust_resource writes
        // into this result, where "choice_cost" marks the payment, so the payment must be booked
        // before the reward and both before the top-up.
        Dict result = empty_result(Dict(), Dict());
        people::adjust_resource(state, "funds", -c.paid, result, "choice_cost");
        // No row is written for a reward of zero, which makes this case a choice that gives no
        // funds at all.
        if (c.rewarded) people::adjust_resource(state, "funds", c.rewarded, result, "effect");
        rebalance_paid_funds_return(host, state, result);
        Array topped = funds_rows(result, "balanced_return");
        if (c.expected_top_up == 0) {
            EXPECT_TRUE(topped.empty());
        } else {
            ASSERT_EQ(topped.size(), 1u);
            EXPECT_EQ(topped[0].as_dict().get_int("delta"), c.expected_top_up);
        }
    }
    // The multiplier raises the tiers: 300 × 3 = 900 is the first of at least 650.
    progress_table(300, 600, 1200, 2200);
    host.funds_multiplier = 3;
    Dict state{{"funds", 5000}};
    Dict result = empty_result(Dict(), Dict());
    people::adjust_resource(state, "funds", -1000, result, "choice_cost");
    people::adjust_resource(state, "funds", 100, result, "effect");
    rebalance_paid_funds_return(host, state, result);
    // The target is 900 and 100 was already given, so 800 is added.
    EXPECT_EQ(funds_rows(result, "balanced_return")[0].as_dict().get_int("delta"), 800);
}

TEST_F(XunyuanChoiceTest, AttributeMemoryAndNote) {
    Dict choice = stat_choice("参悟", "comprehension", 2.0);
    // A choice that carries its story_source uses it as the rest of its key, behind the template
    // id.
    choice.set("story_source", "mem/start/0");
    Dict tpl = fixture_template("mem", 5, Array{choice});
    EXPECT_EQ(attribute_choice_key(tpl, choice), "mem/mem/start/0") << "the template id twice";
    // Without a story_source the key is made from the choice's place in the template: the second
    // choice of the start gets index 1. A choice that the template does not contain has no place
    // and gets an empty key.
    Dict plain = stat_choice("静坐", "vitality", 1.0);
    Dict tpl2 = fixture_template("mem2", 1, Array{stat_choice("走", "speed", 1.0), plain});
    EXPECT_EQ(attribute_choice_key(tpl2, plain), "mem2/start/1");
    EXPECT_EQ(attribute_choice_key(tpl2, stat_choice("无", "speed", 3.0)), "");

    Dict state = host.state();
    // Nothing is shown until the choice has been taken once.
    EXPECT_EQ(known_attribute_note(state, tpl, choice, 1), "");
    remember_attribute_choice(state, tpl, choice, "direct");
    EXPECT_EQ(known_attribute_note(state, tpl, choice, 1), "(悟性+2)");
    // The last argument multiplies the amount, and 0 counts as 1: 2 × 5 gives +10, while 0 still
    // shows +2.
    EXPECT_EQ(known_attribute_note(state, tpl, choice, 0), "(悟性+2)");
    EXPECT_EQ(known_attribute_note(state, tpl, choice, 5), "(悟性+10)");
    // A route choice is remembered only for a lost fight; a duel never shows a note.
    Dict route{{"text", "前行"}, {"next", "deep"}, {"story_source", "mem/start/1"}};
    remember_attribute_choice(state, tpl, route, "win");
    EXPECT_FALSE(state.get_dict("xunyuan_known_attribute_choices").has("mem/mem/start/1"));
    remember_attribute_choice(state, tpl, route, "loss");
    EXPECT_TRUE(state.get_dict("xunyuan_known_attribute_choices").has("mem/mem/start/1"));
    // The deep copy keeps the battle out of the original choice. The copy has the same key, which
    // is already remembered, so the missing note is due to the battle alone.
    Dict fight = choice.duplicate(true);
    fight.get_dict("effects").set("battle", Dict{{"enemy_name", "甲"}});
    EXPECT_EQ(known_attribute_note(state, tpl, fight, 1), "");
}

TEST_F(XunyuanChoiceTest, LostDuelCostsNothingAndAppliesTheLoss) {
    Dict person = seeded_person(host, 11, 30);
    // The choice has a price, a win and a loss, so the test can tell which of them were used.
    // reward_seed_text differs from the visible text to show which one feeds the seed.
    Dict choice{{"text", "应战"},
                {"cost", "none"},
                {"equipment_fixed_cost", 1},
                {"reward_seed_text", "旧标签"},
                {"effects", Dict{{"battle", duel(Dict{{"stats", Dict{{"attack", 2.0}}}},
                                                 Dict{{"martial_exp", "tiny_exp"}})}}}};
    Dict tpl = fixture_template("duel", 5, Array{choice});
    Dict state = host.state();
    int64_t funds = state.get_int("funds");
    Dict pending = begin_battle_choice(host, state, person, tpl, choice);
    Dict battle = pending.get_dict("battle");
    EXPECT_TRUE(battle.get_bool("pending"));
    // The default of true makes a missing won field fail the check; the field must be there and
    // false. The pending check after the fight uses the same device.
    EXPECT_FALSE(battle.get_bool("won", true));
    // The enemy is a generated person outside the registry, marked by the number -1.
    EXPECT_EQ(battle.get_dict("enemy_person").get_int("registry_no"), -1);
    EXPECT_EQ(battle.get_string("enemy_name"), "黑袍客");
    EXPECT_GT(battle.get_int("enemy_power"), 0);
    EXPECT_GT(battle.get_int("player_power"), 0);
    // The stored power must match the stored person, so that the figure shown before the duel is
    // the strength that the enemy really has.
    EXPECT_EQ(battle.get_int("enemy_power"),
              host.sect_battle_power(battle.get_dict("enemy_person")));
    EXPECT_EQ(pending.get_string("summary"), "");
    EXPECT_TRUE(pending.get_dict("battle_power").empty());
    EXPECT_EQ(state.get_int("funds"), funds) << "nothing is paid at the start";

    // The caller supplies the result of the fight as the last argument, together with the pending
    // record from the start.
    Dict lost = finish_battle_choice(host, state, person, tpl, choice, pending, false);
    EXPECT_EQ(state.get_int("funds"), funds) << "a lost duel costs nothing";
    EXPECT_FALSE(lost.get_dict("battle").get_bool("pending", true));
    EXPECT_EQ(lost.get_array("exp_changes").size(), 1u);
    // The seed consists of the template id, the reward_seed_text and a fixed suffix. With the old
    // label in the seed, changing the visible text does not change the roll.
    EXPECT_EQ(host.outcome_seeds.back(), "duel|旧标签|runtime_battle");
    // A lost duel is remembered under the choice's key with its own flag for the loss.
    EXPECT_TRUE(state.get_dict("xunyuan_known_attribute_choices")
                    .get_dict("duel/start/0")
                    .get_bool("loss"));
    EXPECT_NE(lost.get_string("summary").find("斗法未捷"), std::string::npos);
    EXPECT_FALSE(pending.get_dict("battle").get_bool("won")) << "the pending record is copied";
}

TEST_F(XunyuanChoiceTest, WonDuelPaysTheCostAndExactlyTheStoredOutcome) {
    Dict person = seeded_person(host, 12, 30);
    // The win carries an amount version, and its 3.0 arrives unchanged as a gain of 3.
    Dict win{{"stats", Dict{{"defense", 3.0}}}, {"xunyuan_attribute_amount_version", 1}};
    Dict choice{{"text", "应战"},
                {"cost", "none"},
                {"equipment_fixed_cost", 1},
                {"effects", Dict{{"battle", duel(win, Dict{{"martial_exp", "tiny_exp"}})}}}};
    Dict tpl = fixture_template("won", 6, Array{choice});
    Dict state = host.state();
    int64_t funds = state.get_int("funds");
    // The base value is read before the fight, so that the reward is checked on the person as well
    // as in the result.
    int64_t defense = people::base_attribute_value(person, "defense", &host.people);
    // The choice names no equipment kind, so its fixed price is that of an artifact. It is worked
    // out before the fight, while the person is unchanged.
    const int64_t price = equipment_encounter_price(person, "artifact");
    Dict pending = begin_battle_choice(host, state, person, tpl, choice);
    Dict won = finish_battle_choice(host, state, person, tpl, choice, pending, true);
    EXPECT_EQ(state.get_int("funds"), funds - price);
    ASSERT_EQ(won.get_array("stat_changes").size(), 1u);
    EXPECT_EQ(won.get_array("stat_changes")[0].as_dict().get_int("delta"), 3);
    EXPECT_EQ(people::base_attribute_value(person, "defense", &host.people), defense + 3);
    EXPECT_TRUE(won.get_dict("battle").get_bool("won"));
    // Without a reward_seed_text the visible text takes its place in the seed.
    EXPECT_EQ(host.outcome_seeds.back(), "won|应战|runtime_battle");

    // A won route pays and continues: no reward, no memory.
    Dict route = choice.duplicate(true);
    // A next field turns the choice into a route that leads on to another part of the story.
    route.set("next", "deep");
    Dict tpl2 = fixture_template("route", 6, Array{route});
    // An unchanged number of seeds shows that no outcome was rolled at all, which is stronger than
    // finding an empty one.
    size_t seeds = host.outcome_seeds.size();
    Dict continued =
        finish_battle_choice(host, state, person, tpl2, route,
                             begin_battle_choice(host, state, person, tpl2, route), true);
    // Two won fights have been paid on the same state by now, hence twice the price.
    EXPECT_EQ(state.get_int("funds"), funds - 2 * price);
    EXPECT_TRUE(continued.get_array("stat_changes").empty());
    EXPECT_EQ(host.outcome_seeds.size(), seeds);
    EXPECT_FALSE(state.get_dict("xunyuan_known_attribute_choices").has("route/start/0"));
}

TEST_F(XunyuanChoiceTest, AllyJoinsUnlessItIsTheEnemy) {
    Dict person = seeded_person(host, 13, 15);
    Dict battle = duel(Dict(), Dict());
    // The flag asks for an ally, but who it is comes from the template's encounter, not from the
    // duel record.
    battle.set("ally_encounter", true);
    Dict choice{{"text", "并肩"}, {"effects", Dict{{"battle", battle}}}};
    Dict tpl = fixture_template("ally", 3, Array{choice});
    tpl.set("encounter", Dict{{"name", "白衣人"},
                              {"role", "散修"},
                              {"gender", "女"},
                              {"jianghu_level_index", 0},
                              {"jianghu_sublevel_index", 4}});
    Dict pending = begin_battle_choice(host, host.state(), person, tpl, choice);
    Array allies = pending.get_dict("battle").get_array("allies");
    ASSERT_EQ(allies.size(), 1u);
    // The ally has a negative number of its own, distinct from the enemy's -1.
    EXPECT_EQ(allies[0].as_dict().get_int("registry_no"), -920001);
    // The player's side is the person's power from the snapshot plus the ally's. The snapshot is
    // used because it holds the person alone.
    EXPECT_EQ(pending.get_dict("battle").get_int("player_power"),
              pending.get_dict("before_snapshot").get_int("battle_power") +
                  host.sect_battle_power(allies[0].as_dict()));
    // Now the encounter bears the enemy's name, so the same figure would stand on both sides and
    // is left out as an ally. The change reaches the template because get_dict gives access to the
    // nested record itself.
    tpl.get_dict("encounter").set("name", "黑袍客");
    EXPECT_TRUE(begin_battle_choice(host, host.state(), person, tpl, choice)
                    .get_dict("battle")
                    .get_array("allies")
                    .empty());
}

TEST_F(XunyuanChoiceTest, PaidEquipmentChoiceOnlyOnEquipmentTemplates) {
    // The host's hook supplies the paid version. It works on a copy so that the choice it was
    // given stays as it is.
    host.paid = [](const Dict&, const Dict& choice) {
        Dict copy = choice.duplicate(true);
        copy.set("cost", "equipment_premium");
        return copy;
    };
    Dict choice{
        {"cost", "ad"}, {"ad", true}, {"effects", Dict{{"artifact", Dict{{"choice_tier", 3}}}}}};
    Dict eq = fixture_template("peq", 3, Array{choice});
    EXPECT_EQ(paid_equipment_choice(host, eq, choice).get_string("cost"), "equipment_premium");
    // The same equipment choice is passed again, but this template offers only a stat choice. The
    // choice comes back without the hook's new cost, so the template decides whether a paid
    // version exists.
    Dict plain = fixture_template("pplain", 3, Array{stat_choice("坐", "speed", 1)});
    EXPECT_TRUE(paid_equipment_choice(host, plain, choice).same(choice));
}

}  // namespace

namespace {

TEST_F(XunyuanChoiceTest, PremiumCopyWithoutTheCopyLayer) {
    // The hook is not set here, so the rules have to build the paid version on their own. They
    // change the cost and drop the ad mark but keep the text.
    Dict top{{"text", "认主"},
             {"cost", "ad"},
             {"ad", true},
             {"effects", Dict{{"armor", Dict{{"family", 0}, {"choice_tier", 3}}}}}};
    Dict tpl = fixture_template("prem", 4, Array{top}, "armor", Dict{{"equipment_kind", "armor"}});
    Dict paid = paid_equipment_choice(host, tpl, top);
    EXPECT_EQ(paid.get_string("cost"), "equipment_premium");
    // The ad field has to be removed as well as the cost replaced; otherwise the paid choice could
    // still be taken for a video choice.
    EXPECT_FALSE(paid.has("ad"));
    EXPECT_FALSE(is_video_choice(paid));
    EXPECT_EQ(paid.get_string("text"), "认主");
    EXPECT_TRUE(top.get_bool("ad")) << "the catalogue's choice is not changed";
    // The premium is four times the kind's price: 4 × 2900 = 11600 at realm 0, the same factor as
    // for tier 3 above.
    EXPECT_EQ(choice_funds_cost(host, Dict{{"jianghu_level_index", 0}}, tpl, paid), 4 * 2900);
    // Only the top tier has a paid version. With tier 2 the choice comes back as it was, still
    // with its ad; the deep copy keeps this change out of the first choice.
    Dict lower = top.duplicate(true);
    lower.get_dict("effects").get_dict("armor").set("choice_tier", 2);
    EXPECT_TRUE(paid_equipment_choice(host, tpl, lower).same(lower));
}

}  // namespace
