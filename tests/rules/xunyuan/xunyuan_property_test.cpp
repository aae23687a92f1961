// Property runs of the encounter rules: every terminal choice of the enabled catalogue, and
// of a fixture catalogue written with the catalogue's constructors and graded by its reward
// policy, resolved for seeded persons of realm 0 and realm 7.

#include <gtest/gtest.h>

#include "core/record_io.h"
#include "people/attribute_rules.h"
#include "people/person_rules.h"
#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_enemy_rules.h"
#include "xunyuan/xunyuan_result_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_reward_policy_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
namespace cat = veltmar::xunyuan_catalog;
using xunyuan_test::seeded_person;
using xunyuan_test::TestXunyuanHost;

// State counters that check_result requires to be 0 or more after a resolved choice. The
// prop_plain template grants the last three, so their gain paths run as well.
constexpr const char* COUNTERS[] = {"funds", "recruit_jade", "formation_stone", "aptitude_jade"};

// Templates that between them hold every kind of effect the rules apply.
Array fixture_catalogue() {
    Array out;
    // Rarity is normalised before the rewards are balanced, so the balancing works on a template
    // whose rarity is already settled. Both steps edit tpl in place, and it is stored only
    // afterwards.
    auto add = [&](Dict tpl) {
        cat::normalize_template_event_rarity(tpl);
        cat::balance_template_rewards(tpl);
        out.push_back(tpl);
    };
    Dict battle = cat::make_battle("黑风客", "青霄宗外务执事", "男", 1, 4, "冷笑", "流云诀",
                                   "分水刺", "attack", "defense");
    // A Dict copy shares its record, so the nested fight is written onto a deep copy. Without
    // duplicate(true), battle would gain the win outcome too, and the plain duel below would no
    // longer be a case of its own.
    Dict nested = battle.duplicate(true);
    nested.set("win", Dict{{"battle", cat::make_battle("山魈", "山中精怪", "男", 0, 2, "", "", "",
                                                       "speed", "speed")}});
    add(cat::make_template(
        "prop_plain", "山门小事", 2, "daily", Dict(), "{actor}路过山门。",
        Array{cat::stat_choice("静坐", "comprehension", "{actor}静坐片刻。", "none", "tiny_reward",
                               "small_exp"),
              cat::stat_choice("劳作", "vitality", "{actor}挑水劈柴。", "low", "small_penalty"),
              cat::effect_choice(
                  "取晶", "{actor}拾得玄晶。",
                  Dict{{"recruit_jade", 7}, {"formation_stone", 12}, {"aptitude_jade", 3}},
                  "medium")}));
    // Three paths through a duel: a battle without a further one, a battle whose victory holds a
    // second battle, and a way out that grants martial_exp as months with a multiplier.
    add(cat::make_template(
        "prop_duel", "问剑", 4, "battle", Dict(), "{actor}遇一剑客。",
        Array{cat::battle_choice("应战", "{actor}拔剑。", battle, "high"),
              cat::battle_choice("试招", "{actor}试招。", nested),
              cat::effect_choice(
                  "避让", "{actor}绕道而行。",
                  Dict{{"martial_exp", Dict{{"months", 2.0}, {"multiplier", 1.5}}}})}));
    const char* kinds[] = {"artifact",     "martial_art", "armor", "crown",
                           "heart_mirror", "talisman",    "boots", "accessory"};
    // The bound of 8 has to follow the length of kinds. Each kind gets three choices with
    // different number pairs, which makes 24 gear choices in the fixture.
    for (int i = 0; i < 8; ++i)
        add(cat::make_template(
            std::string("prop_gear_") + kinds[i], "得宝", 3, "daily", Dict(), "{actor}得一件宝物。",
            Array{cat::equipment_choice("收下", "{actor}收下。", kinds[i], 1, 1),
                  cat::equipment_choice("细看", "{actor}细看。", kinds[i], 0, 2),
                  cat::equipment_choice("认主", "{actor}滴血认主。", kinds[i], 2, 3)}));
    // The lifespan and jade costs are set by hand on ordinary stat choices.
    // ABlockedLifespanChoiceChangesNothing finds its case by this lifespan_cost flag, so removing
    // it would leave that test with nothing to check.
    Dict life = cat::stat_choice("献寿", "attack", "{actor}献出寿元。");
    life.set("lifespan_cost", true);
    Dict jade = cat::stat_choice("换", "speed", "{actor}以玄晶换得机缘。");
    jade.set("jade_cost", 30);
    add(cat::make_template("prop_life", "寿元", 6, "daily", Dict(), "{actor}遇一老者。",
                           Array{life, jade,
                                 cat::stat_choice("拒", "defense", "{actor}婉拒。", "none",
                                                  "large_penalty", "", -1.0)}));
    return out;
}

class XunyuanPropertyTest : public ::testing::Test {
  protected:
    // Roll caches outlive a single test, so a pool built by an earlier one must not reach the
    // next.
    void SetUp() override { clear_roll_caches(); }

    // Every terminal choice (a duel both won and lost) as the callers hand it over.
    template <class Visit>
    static void each_terminal(const Dict& tpl, Visit&& visit) {
        for (const auto& [node_id, node] : tpl.get_dict("nodes"))
            for (const Value& v : node.as_dict().get_array("choices")) {
                Dict choice = v.as_dict();
                // A choice with a next node and no battle only leads on to another node, so there
                // is no result to check. A battle choice is visited even when it has a next node,
                // because the fight itself has an outcome.
                if (choice.has("next") && !choice_has_battle(choice)) continue;
                visit(choice);
            }
    }

    // Checks what must hold after any resolved choice. State and person are read after the run:
    // play takes its person by value, but the Dict shares its record with the caller's, so the
    // changes show here.
    static void check_result(const Dict& state, const Dict& person, const Dict& result,
                             const std::string& where) {
        for (const char* key : COUNTERS) EXPECT_GE(state.get_int(key, 0), 0) << where << " " << key;
        int attribute_rows = 0;
        for (const Value& v : result.get_array("stat_changes"))
            if (v.as_dict().get_string("kind") == "stat") ++attribute_rows;
        // One attribute per effects record: a duel nested in an outcome (decided at once,
        // its short record replacing the battle's) may add its own.
        Dict battle = result.get_dict("battle");
        // A battle record with the pending key is the staged fight's own, and one attribute row is
        // the limit. A battle record without it comes from a duel decided inside the outcome, and
        // the limit rises to 2.
        bool nested = !battle.empty() && !battle.has("pending");
        EXPECT_LE(attribute_rows, nested ? 2 : 1) << where;
        // An absent attribute reads as 1 and passes. The check is for penalties that push a stored
        // attribute below 1.
        for (const char* key : STAT_KEYS)
            EXPECT_GE(person.get_int(key, 1), 1) << where << " " << key;
        EXPECT_FALSE(result.get_string("summary").empty()) << where;
    }

    // Resolves a choice on fresh copies under the given attribute, funds and exp multiplier.
    static Dict play(TestXunyuanHost& host, Dict person, const Dict& tpl, const Dict& choice,
                     int64_t multiplier, bool won, uint64_t seed) {
        host.funds_multiplier = host.exp_multiplier = host.attribute_multiplier = multiplier;
        // Reseeding just before the choice gives the ×1 and ×10 runs the same random sequence, so
        // their rows can be compared one by one.
        host.rng_.seed(seed);
        Dict state = host.state();
        // A battle is resolved in two calls: begin_battle_choice returns the pending record, and
        // finish_battle_choice takes it with the outcome the caller wants. For other choices won
        // has no effect.
        if (choice_has_battle(choice)) {
            Dict pending = begin_battle_choice(host, state, person, tpl, choice);
            return finish_battle_choice(host, state, person, tpl, choice, pending, won);
        }
        return resolve_choice(host, state, person, tpl, choice);
    }

    // Plays each terminal choice twice from equal starts, once with multipliers of 1 and once with
    // 10, and compares the resource rows. The resolved count takes in only cases that were
    // available and compared to the end, which lets callers detect a run that checked next to
    // nothing.
    static void run_over(const std::vector<Dict>& templates, int& resolved) {
        for (int step : {3, 200}) {
            for (const Dict& tpl : templates) {
                each_terminal(tpl, [&](const Dict& raw) {
                    for (bool won : {true, false}) {
                        // Only a battle can be lost, so other choices run once per step.
                        if (!won && !choice_has_battle(raw)) continue;
                        TestXunyuanHost one, ten;
                        // Lack of funds is not among the refusals accepted below, so both hosts
                        // start with plenty.
                        for (TestXunyuanHost* h : {&one, &ten})
                            h->state().set("funds", int64_t{2000000000});
                        // The payable form of the choice is built once and used in both runs, so
                        // that a difference between them comes from the multiplier and not from
                        // the price.
                        Dict choice = paid_equipment_choice(
                            one, tpl, cat::paid_legacy_story_choice(tpl, raw));
                        Dict p1 = seeded_person(one, 77 + step, step);
                        // The deep copy is taken before the first run, which changes p1. Taken
                        // later, the ×10 run would start from a person already rewarded or
                        // penalised.
                        Dict p10 = p1.duplicate(true);
                        std::string where = tpl.get_string("id") + "/" + choice.get_string("text") +
                                            (won ? " won" : " lost") + " step " +
                                            std::to_string(step);
                        // Availability is asked for p1 alone, since p10 is still an identical
                        // copy. A refusal passes only for a lifespan cost, a gender condition or a
                        // jade cost above 100; any other reason fails the test.
                        if (!choice_available(one, one.state(), p1, tpl, choice)) {
                            EXPECT_TRUE(choice.get_bool("lifespan_cost") ||
                                        choice.get_bool("requires_opposite_gender") ||
                                        choice_jade_cost(choice) > 100)
                                << where << ": "
                                << choice_unavailable_reason(one, one.state(), p1, tpl, choice);
                            continue;
                        }
                        Dict r1 = play(one, p1, tpl, choice, 1, won, 5);
                        Dict r10 = play(ten, p10, tpl, choice, 10, won, 5);
                        check_result(one.state(), p1, r1, where);
                        check_result(ten.state(), p10, r10, where + " x10");
                        // Penalties and costs are never multiplied; plain spirit-stone gains are.
                        // (The paid-funds return tops up only a poor return, so it may come in
                        // one run and not the other.)
                        auto rows = [](const Dict& r) {
                            std::vector<Dict> out;
                            for (const Value& v : r.get_array("resource_changes"))
                                if (v.as_dict().get_string("source") != "balanced_return")
                                    out.push_back(v.as_dict());
                            return out;
                        };
                        std::vector<Dict> a = rows(r1), b = rows(r10);
                        // The assertion returns from the visiting lambda only, so a mismatch ends
                        // this choice and the remaining choices still run. It also keeps b[i]
                        // below within bounds.
                        ASSERT_EQ(a.size(), b.size()) << where;
                        for (size_t i = 0; i < a.size(); ++i) {
                            // Rows are paired by position. A funds gain of 120 must become 1200
                            // and a cost of 120 must stay 120, while a jade gain of 7 stays 7 in
                            // both runs.
                            int64_t dx = a[i].get_int("delta"), dy = b[i].get_int("delta");
                            if (dx < 0) {
                                EXPECT_EQ(dx, dy) << where;
                            }
                            if (dx > 0 && a[i].get_string("resource") == "funds") {
                                EXPECT_EQ(dy, 10 * dx) << where;
                            }
                            if (a[i].get_string("resource") != "funds") {
                                EXPECT_EQ(dx, dy) << where;
                            }
                        }
                        ++resolved;
                    }
                });
            }
        }
    }
};

TEST_F(XunyuanPropertyTest, EveryTerminalChoiceOfTheFixtureCatalogue) {
    Array fixtures = fixture_catalogue();
    std::vector<Dict> templates;
    for (const Value& v : fixtures) templates.push_back(v.as_dict());
    int resolved = 0;
    run_over(templates, resolved);
    // The fixtures give 35 cases per step: 3 plain, 5 from the duel template (two battles won and
    // lost, one way out), 24 gear and 3 in the last template. Over two steps that is 70, so at
    // most 9 may be refused.
    EXPECT_GT(resolved, 60);
}

TEST_F(XunyuanPropertyTest, EveryTerminalChoiceOfTheEnabledCatalogue) {
    const cat::TemplateCatalog& catalogue = cat::enabled_templates();
    std::vector<Dict> templates(catalogue.begin(), catalogue.end());
    Array all;
    for (const Dict& t : templates) all.push_back(t);
    // The list shares its records with the catalogue, so encoding it again after the run shows a
    // write made through any copy. The encodings are compared inside EXPECT_TRUE, which keeps a
    // failure from printing both binary strings.
    const std::string before = encode_cbor(Value(all));
    int resolved = 0;
    run_over(templates, resolved);
    // An empty enabled catalogue is allowed; only one with templates must yield resolved choices.
    if (!catalogue.empty()) {
        EXPECT_GT(resolved, 0);
    }
    // The rules read the catalogue's records and never write through them.
    EXPECT_TRUE(encode_cbor(Value(all)) == before);
}

TEST_F(XunyuanPropertyTest, ABlockedLifespanChoiceChangesNothing) {
    for (const Value& v : fixture_catalogue()) {
        Dict tpl = v.as_dict();
        each_terminal(tpl, [&](const Dict& choice) {
            if (!choice.get_bool("lifespan_cost")) return;
            for (int step : {3, 200}) {
                TestXunyuanHost host;
                Dict person = seeded_person(host, 5, step);
                // Puts the person at the end of life before the snapshots are taken. The total is
                // in years and the age in months: a total of 80 gives an age of 960 months, with
                // nothing left to pay.
                person.set("age_months", remaining_lifespan_total(host, person) * 12);
                // Both snapshots are deep copies, because resolve_choice works on the same records
                // and a shared copy would change along with them.
                Dict before = person.duplicate(true);
                Dict state_before = host.state().duplicate(true);
                Dict result = resolve_choice(host, host.state(), person, tpl, choice);
                EXPECT_TRUE(result.get_bool("blocked"));
                EXPECT_EQ(person, before) << Value(person).debug_string();
                EXPECT_EQ(host.state(), state_before) << Value(host.state()).debug_string();
            }
        });
    }
}

TEST_F(XunyuanPropertyTest, PeopleNormalisedTwiceInAMonthAreIdentical) {
    std::vector<Dict> templates;
    for (const Value& v : fixture_catalogue()) templates.push_back(v.as_dict());
    for (const Dict& t : cat::enabled_templates()) templates.push_back(t);
    TestXunyuanHost host;
    // The date is fixed for the whole test, since people are only expected to come out identical
    // within one month.
    host.state().set("year", 37);
    host.state().set("month", 5);
    Dict actor = seeded_person(host, 9, 60);
    int people_seen = 0;
    for (const Dict& tpl : templates) {
        if (!tpl.get_dict("encounter").empty()) {
            // Two properties are checked: building the person twice from one template gives the
            // same record, and passing a finished person through the detail rules again changes
            // nothing.
            Dict once = xunyuan_encounter_person(host, tpl);
            EXPECT_EQ(xunyuan_encounter_person(host, tpl), once) << tpl.get_string("id");
            EXPECT_EQ(xunyuan_detail_person(host, once), once) << tpl.get_string("id");
            ++people_seen;
        }
        each_terminal(tpl, [&](const Dict& choice) {
            if (!choice_has_battle(choice)) return;
            Dict enemy = make_battle_enemy_person(host, actor, tpl.get_int("rarity", 1),
                                                  choice.get_dict("effects").get_dict("battle"));
            EXPECT_EQ(xunyuan_detail_person(host, enemy), enemy) << tpl.get_string("id");
            ++people_seen;
        });
    }
    // Guards against a run that met nobody. The two fixture battles alone bring the count to 2.
    EXPECT_GT(people_seen, 0);
}

}  // namespace
