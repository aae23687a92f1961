/*
 * Checks the policy that grades choices and sizes their rewards, from single effect records up to
 * whole templates. Small hand-made templates with one node go through the same calls as the
 * catalogue: a choice gets a grade from its content, nodes with three or more terminal choices
 * spread the grades by rank, and grade and rarity then set the amounts. Random-looking decisions
 * come from a stable hash of a seed, so equal seeds must give equal rewards. Template functions
 * edit their argument in place, which is why many tests keep a deep copy to compare with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/stable_hash.h"
#include "xunyuan_catalog/xunyuan_reward_amount_rules.h"
#include "xunyuan_catalog/xunyuan_reward_policy_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;

namespace {

// The entry and the category hold no word that points to an attribute, so a test controls that
// through its own texts. The id matters where it becomes part of a hash seed.
Dict tpl_of(int rarity, Array choices, std::string id = "policy_case") {
    return Dict{{"id", id},
                {"rarity", rarity},
                {"entry", "{actor}路过山脚"},
                {"category", "daily"},
                {"nodes", Dict{{"start", Dict{{"choices", choices}}}}}};
}

// With an empty result text and no cost, a choice is graded by its text and place unless a test
// says otherwise.
Dict plain(const char* text, Dict effects = Dict(), const char* cost = "none") {
    return Dict{{"text", text}, {"cost", cost}, {"result_text", ""}, {"effects", effects}};
}

Array start_choices(const Dict& tpl) {
    return tpl.get_dict("nodes").get_dict("start").get_array("choices");
}

// Turning the list into a set drops the order, so tests compare which kinds are present and not
// how they were listed.
std::set<std::string> kinds(const Dict& effects) {
    std::vector<std::string> k = positive_resource_keys(effects);
    return {k.begin(), k.end()};
}

// A seed whose stable hash gives `remainder` modulo `mod`.
std::string seed_with(int64_t mod, int64_t remainder, const std::string& prefix = "seed") {
    // Tries numbered seeds until one fits. The remainder must lie in 0 to mod - 1, as the loop has
    // no other way to end.
    for (int i = 0;; ++i) {
        std::string s = prefix + std::to_string(i);
        if (stable_hash(s) % mod == remainder) return s;
    }
}

}  // namespace

TEST(RewardPolicy, Tables) {
    const int gains[6][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {2, 2, 3}, {2, 3, 4}, {2, 3, 5}};
    // The experience scale with the grade's own gain, and the kinds the enrichment wants.
    const char* exp_with_gain[6][3] = {
        {"tiny_exp", "tiny_exp", "small_exp"},    {"tiny_exp", "small_exp", "medium_exp"},
        {"small_exp", "medium_exp", "large_exp"}, {"medium_exp", "large_exp", "large_exp"},
        {"large_exp", "large_exp", "medium_exp"}, {"huge_exp", "large_exp", "small_exp"}};
    // At rarity 5 and 6 a reward is filled up with further kinds, and a bigger attribute gain
    // leaves room for fewer: rarity 6 wants 4 kinds at gain 2, 3 at gain 3 and 2 at gain 5.
    const size_t wanted[6][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {3, 2, 2}, {4, 3, 2}};
    Dict empty_tpl = tpl_of(1, Array());
    for (int r = 1; r <= 6; ++r) {
        for (int g = 0; g <= 2; ++g) {
            EXPECT_EQ(attribute_gain_for_reward(r, g), gains[r - 1][g]) << r << "/" << g;
            // The template has rarity 1 throughout, so the results show that the rarity argument
            // decides here and not the template's own.
            Dict with_exp = balance_effect_rewards(
                empty_tpl,
                Value(Dict{{"stats", Dict{{"attack", 1.0}}}, {"martial_exp", "tiny_exp"}}), r, g,
                "table");
            // The authored 1.0 marks which attribute is meant; its size is replaced by the gain
            // from the table.
            EXPECT_EQ(with_exp.get_dict("stats"),
                      (Dict{{"attack", static_cast<double>(gains[r - 1][g])}}));
            // More attribute means less experience. At rarity 6 the scale falls from huge to large
            // to small as the gain goes 2, 3, 5.
            EXPECT_EQ(with_exp.get_string("martial_exp"), exp_with_gain[r - 1][g]) << r << g;
            if (r >= 5) {
                Dict bare =
                    balance_effect_rewards(empty_tpl, Value(Dict{{"stats", Dict{{"attack", 1.0}}}}),
                                           r, g, "table" + std::to_string(g));
                EXPECT_EQ(kinds(bare).size(), wanted[r - 1][g]) << r << "/" << g;
            }
        }
        // Outcomes without an override: a win at grade 2, a loss at grade 0, both gaining.
        Dict tpl = tpl_of(r, Array());
        Dict win = battle_outcome_reward(tpl, Value(Dict{{"stats", Dict{{"speed", 1.0}}}}), true,
                                         "outcome");
        // The loss starts from -1 and still ends as a gain, because the sign of the authored value
        // is not kept.
        Dict loss = battle_outcome_reward(tpl, Value(Dict{{"stats", Dict{{"speed", -1.0}}}}), false,
                                          "outcome");
        EXPECT_EQ(win.get_dict("stats").get_float("speed"), gains[r - 1][2]) << r;
        EXPECT_EQ(loss.get_dict("stats").get_float("speed"), gains[r - 1][0]) << r;
    }
}

TEST(RewardPolicy, BalanceCases) {
    Dict red = tpl_of(6, Array());
    // Rarity 6, grade 2, with an attribute: gain 5, small exp, large funds at grade 1, and
    // two kinds after the enrichment.
    Dict high = balance_effect_rewards(red,
                                       Value(Dict{{"stats", Dict{{"attack", 1.0}}},
                                                  {"funds", "tiny_reward"},
                                                  {"martial_exp", "tiny_exp"}}),
                                       6, 2, "red|high");
    EXPECT_EQ(high.get_dict("stats"), (Dict{{"attack", 5.0}}));
    EXPECT_EQ(high.get_string("martial_exp"), "small_exp");
    EXPECT_EQ(high.get_string("funds"), "large_reward");
    // Funds and experience are already two kinds, the number wanted at this gain, so the
    // enrichment has nothing to add.
    EXPECT_EQ(kinds(high).size(), 2u);

    // Rarity 5 with nothing at all: four kinds, no attribute.
    Dict gold = balance_effect_rewards(tpl_of(5, Array()), Value(Dict()), 5, 1, "gold|none");
    EXPECT_EQ(kinds(gold).size(), 4u);
    EXPECT_FALSE(gold.has("stats"));

    // Rarity 4 with funds only: an attribute for rolls 0..2, then the funds are resized.
    for (int64_t roll = 0; roll < 6; ++roll) {
        // Searching for a seed for each remainder of 6 covers both branches without depending on
        // the hash of one fixed text.
        const std::string seed = seed_with(6, roll);
        Dict out = balance_effect_rewards(tpl_of(4, Array()), Value(Dict{{"funds", "tiny_reward"}}),
                                          4, 2, seed);
        if (roll < 3) {
            ASSERT_TRUE(out.has("stats")) << roll;
            // Whichever attribute was chosen, its amount is the gain for rarity 4, grade 2. The
            // key is left open because it depends on the seed.
            EXPECT_EQ(out.get_dict("stats").values().get_float(0), 3.0);
            EXPECT_EQ(out.get_string("funds"), funds_scale_for_reward(4, 2));
        } else {
            EXPECT_FALSE(out.has("stats")) << roll;
            EXPECT_EQ(out.get_string("funds"), funds_scale_for_reward(4, 2));
        }
    }

    // Equipment keeps its authored tier; only a missing tier comes from the grade.
    Dict kept = balance_effect_rewards(
        red, Value(Dict{{"armor", Dict{{"choice_tier", 7}, {"match_actor_realm", true}}}}), 6, 0,
        "eq");
    EXPECT_EQ(kept.get_dict("armor"),
              (Dict{{"choice_tier", 3}, {"current_realm_cap_exp", "medium_exp"}}));
    // A plain number in place of a record holds no tier, so the tier becomes 2 from grade 1.
    Dict filled = balance_effect_rewards(red, Value(Dict{{"boots", 1}}), 6, 1, "eq");
    EXPECT_EQ(filled.get_dict("boots"),
              (Dict{{"choice_tier", 2}, {"current_realm_cap_exp", "large_exp"}}));

    Dict recruit{{"recruit", Dict{{"roll_mode", "any"}}}, {"funds", "tiny_reward"}};
    // A recruit reward passes through as a whole, so even the funds beside it keep their authored
    // scale.
    EXPECT_EQ(balance_effect_rewards(red, Value(recruit), 6, 2, "r"), recruit);
    // A value that is no record yields an empty reward instead of an error.
    EXPECT_TRUE(balance_effect_rewards(red, Value(3), 6, 2, "r").empty());

    // Only the first attribute key of the record counts, in its own order.
    Dict two = balance_effect_rewards(
        tpl_of(2, Array()),
        Value(Dict{{"stats", Dict{{"luck", 3.0}, {"defense", 1.0}, {"attack", 2.0}}}}), 2, 1,
        "two");
    EXPECT_EQ(two.get_dict("stats"), (Dict{{"defense", 1.0}}));

    // The input is never changed.
    Dict input{{"stats", Dict{{"attack", 1.0}}}, {"funds", "tiny_reward"}};
    Dict before = input.duplicate(true);
    // The return value is ignored on purpose; what matters is that the nested stats and the funds
    // of the input are still the authored ones.
    balance_effect_rewards(red, Value(input), 6, 2, "x");
    EXPECT_EQ(input, before);
}

TEST(RewardPolicy, BattleOutcomes) {
    Dict red = tpl_of(6, Array());
    // The version stamp marks a finished reward, which is returned as it is. Neither the grade of
    // 0 in the first call nor the loss in the second may resize the 3.
    Dict stamped{{"stats", Dict{{"attack", 3.0}}}, {"xunyuan_attribute_amount_version", 1}};
    EXPECT_EQ(battle_outcome_reward(red, Value(stamped), true, "s", 0), stamped);
    EXPECT_EQ(battle_outcome_reward(red, Value(stamped), false, "s"), stamped);

    // A lost battle at rarity 6 gains 2 of its attribute, not -1.
    Dict lost = battle_outcome_reward(red, Value(Dict{{"stats", Dict{{"vitality", -1.0}}}}), false,
                                      "red|lost");
    EXPECT_EQ(lost.get_dict("stats"), (Dict{{"vitality", 2.0}}));

    // Without a stat the outcome takes the inferred one of the entry and seed.
    Dict sword = tpl_of(2, Array());
    // The drawn sword in the entry points to attack, and rarity 2 gains 1 even on a win. The seed
    // "x" contributes no such word.
    sword.set("entry", "{actor}拔剑相迎");
    EXPECT_EQ(battle_outcome_reward(sword, Value(Dict()), true, "x").get_dict("stats"),
              (Dict{{"attack", 1.0}}));

    // Win and loss of one choice share a seed: the same companion kind, at their grades.
    Dict purple = tpl_of(4, Array());
    for (const char* seed : {"purple|a|runtime_battle", "purple|b|runtime_battle", "p|c"}) {
        Dict win = battle_outcome_reward(purple, Value(Dict{{"stats", Dict{{"attack", 1.0}}}}),
                                         true, seed);
        Dict loss = battle_outcome_reward(purple, Value(Dict{{"stats", Dict{{"attack", -1.0}}}}),
                                          false, seed);
        EXPECT_EQ(kinds(win), kinds(loss)) << seed;
        EXPECT_EQ(win.has("martial_exp"), loss.has("martial_exp")) << seed;
        // Rarity 4 gains 3 at the win's grade 2 and 2 at the loss's grade 0, so the pair differs
        // in amount and not in kind.
        EXPECT_EQ(win.get_dict("stats"), (Dict{{"attack", 3.0}}));
        EXPECT_EQ(loss.get_dict("stats"), (Dict{{"attack", 2.0}}));
        EXPECT_EQ(win, battle_outcome_reward(purple, Value(Dict{{"stats", Dict{{"attack", 1.0}}}}),
                                             true, seed));
    }

    // A duel choice balances both outcomes; its route grade sets win and loss a grade apart.
    Dict duel{{"battle", Dict{{"enemy_name", "贺岩"},
                              {"route_reward_grade", 1},
                              {"win", Dict{{"stats", Dict{{"attack", 1.0}}}}},
                              {"loss", Dict{{"stats", Dict{{"speed", -1.0}}}}}}}};
    // The grade passed in is 2, which would give a win 5 at rarity 6. The route grade of 1
    // replaces it: the win is balanced at grade 1 for 3, the loss at grade 0 for 2.
    Dict balanced = balance_effect_rewards(red, Value(duel), 6, 2, "duel");
    Dict battle = balanced.get_dict("battle");
    // The route grade is used up by the balancing and must not remain in the record, while
    // unrelated fields such as the enemy's name stay.
    EXPECT_FALSE(battle.has("route_reward_grade"));
    EXPECT_EQ(battle.get_string("enemy_name"), "贺岩");
    EXPECT_EQ(battle.get_dict("win").get_dict("stats"), (Dict{{"attack", 3.0}}));
    EXPECT_EQ(battle.get_dict("loss").get_dict("stats"), (Dict{{"speed", 2.0}}));
}

// The rules are tried in order and the first that applies decides. An override beats everything
// and is clamped, so 5 reads as 2; a penalty beats a high cost. Recruits are graded by jade price,
// with 12 as high, 3 as medium and -4 as low. When content and words say nothing, the place
// decides: with two choices the index is the grade, with more the index modulo 3 maps 0, 1, 2 to
// medium, low, high.
TEST(RewardGrading, SemanticGradeRules) {
    Dict tpl = tpl_of(3, Array());
    struct Case {
        const char* what;
        Dict choice;
        int index, count, grade;
    } cases[] = {
        {"override wins", Dict{{"xunyuan_reward_grade_override", 5}, {"cost", "none"}}, 0, 3, 2},
        {"penalty", Dict{{"effects", Dict{{"stats", Dict{{"attack", -1.0}}}}}, {"cost", "high"}}, 0,
         3, 0},
        {"battle", Dict{{"effects", Dict{{"battle", Dict()}}}}, 1, 3, 2},
        {"equipment tier", Dict{{"effects", Dict{{"crown", Dict{{"choice_tier", 2}}}}}}, 2, 3, 1},
        {"equipment tier 0 falls through", Dict{{"effects", Dict{{"crown", 5}}}, {"cost", "high"}},
         1, 3, 2},
        {"recruit 10", Dict{{"effects", Dict{{"recruit", Dict()}}}, {"jade_cost", 12}}, 1, 3, 2},
        {"recruit 3", Dict{{"effects", Dict{{"recruit", Dict()}}}, {"jade_cost", 3}}, 1, 3, 1},
        {"recruit free", Dict{{"effects", Dict{{"recruit", Dict()}}}, {"jade_cost", -4}}, 2, 3, 0},
        {"ad", Dict{{"ad", true}}, 1, 3, 2},
        {"high", Dict{{"cost", "high"}}, 1, 3, 2},
        {"low", Dict{{"cost", "low"}}, 1, 3, 1},
        {"bold words", Dict{{"text", "硬闯石门"}}, 1, 3, 2},
        {"careful words", Dict{{"text", "看看"}, {"result_text", "先稳住心神"}}, 1, 3, 1},
        {"place 0 of 3", Dict{{"text", "闲坐"}}, 3, 4, 1},
        {"place 1 of 3", Dict{{"text", "闲坐"}}, 1, 3, 0},
        {"place 2 of 3", Dict{{"text", "闲坐"}}, 5, 6, 2},
        {"two listed, first", Dict{{"text", "闲坐"}}, 0, 2, 0},
        {"two listed, second", Dict{{"text", "闲坐"}}, 1, 2, 1},
    };
    // The label names the rule in the failure output, as the grades alone would not tell which
    // case broke.
    for (const Case& c : cases)
        EXPECT_EQ(choice_reward_grade(tpl, c.choice, c.index, c.count), c.grade) << c.what;
}

TEST(RewardGrading, ReSpreadByRank) {
    // Row n - 3 lists the grades from the lowest score to the highest. Five terminals, for
    // example, give one low, two medium and two high.
    const std::vector<std::vector<int>> table = {
        {0, 1, 2},          {0, 1, 1, 2},          {0, 1, 1, 2, 2},
        {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1, 1, 2, 2}, {0, 0, 1, 1, 1, 1, 2, 2}};
    const char* costs[] = {"none", "low", "medium", "high", "none", "high", "low", "medium"};
    for (size_t n = 3; n <= 8; ++n) {
        Array choices;
        for (size_t i = 0; i < n; ++i)
            choices.push_back(plain(("闲坐" + std::to_string(i)).c_str(), Dict(), costs[i]));
        // This choice leads on to another node, so it takes no part in the ranking, though it
        // still counts in the length of the list.
        choices.push_back(
            Dict{{"text", "入洞"}, {"next", "deep"}, {"effects", Dict{{"funds", 5}}}});
        Dict tpl = tpl_of(2, choices, "spread_" + std::to_string(n));
        // The scores must be computed from the template before balancing, because that step writes
        // new effects and grades into it.
        Dict original = tpl.duplicate(true);
        balance_template_rewards(tpl);
        EXPECT_EQ(tpl.get_int("reward_policy_version"), 7);
        // Order the terminals by their scores as the policy saw them.
        Array before = start_choices(original);
        std::vector<std::pair<int64_t, std::string>> ranked;
        for (size_t i = 0; i < n; ++i) {
            Dict c = before.get_dict(i);
            // The count is n + 1 as the route is listed too; passing n could change the grades
            // that depend on place, and with them the scores.
            int g = choice_reward_grade(original, c, static_cast<int>(i), static_cast<int>(n + 1));
            ranked.emplace_back(choice_reward_score(original, c, g, static_cast<int>(i)),
                                start_choices(tpl).get_dict(i).get_string("reward_grade"));
        }
        // Pairs sort by score first, so after this the position in the list is the rank and the
        // second half is the grade the policy gave.
        std::sort(ranked.begin(), ranked.end());
        for (size_t p = 0; p < n; ++p)
            EXPECT_EQ(ranked[p].second, REWARD_GRADE_NAMES[table[n - 3][p]]) << n << " at " << p;
        Dict route = start_choices(tpl).get_dict(n);
        // A route gets a name of its own instead of a grade, and its effects stay as authored,
        // down to the plain number 5.
        EXPECT_EQ(route.get_string("reward_grade"), "route");
        EXPECT_EQ(route.get_dict("effects"), (Dict{{"funds", 5}}));
    }
}

TEST(RewardGrading, NodesAndStamps) {
    // Three terminals: one of each grade, whatever the costs; two high costs cannot both be high.
    Dict three = tpl_of(3, Array{plain("甲", Dict(), "high"), plain("乙", Dict(), "high"),
                                 plain("丙", Dict(), "none")});
    balance_template_rewards(three);
    std::multiset<std::string> grades;
    for (const Value& c : start_choices(three))
        grades.insert(c.as_dict().get_string("reward_grade"));
    EXPECT_EQ(grades, (std::multiset<std::string>{"low", "medium", "high"}));

    // Two terminals keep their semantic grades: both high here.
    Dict two = tpl_of(3, Array{plain("甲", Dict(), "high"), plain("乙", Dict(), "high")});
    balance_template_rewards(two);
    for (const Value& c : start_choices(two))
        EXPECT_EQ(c.as_dict().get_string("reward_grade"), "high");

    // A stamped template keeps its grades and effects; unkeyed entries and absent fields
    // are left alone.
    Dict stamped = tpl_of(3, Array{plain("甲", Dict{{"funds", "huge"}})});
    // Version 7 is the stamp that balancing itself leaves, so this stands for a second pass over a
    // finished template.
    stamped.set("reward_policy_version", 7);
    Dict kept = stamped.duplicate(true);
    balance_template_rewards(stamped);
    EXPECT_EQ(stamped, kept);
    // A choice that is a bare number and a node without choices must both be passed over without
    // stopping the work on the rest.
    Dict odd{{"id", "odd"},
             {"nodes", Dict{{"start", Dict{{"choices", Array{7, Dict{{"text", "走"}}}}}},
                            {"empty", Dict()}}}};
    balance_template_rewards(odd);
    Array odd_choices = start_choices(odd);
    EXPECT_EQ(odd_choices[0], Value(7));
    // Its place counts in the whole list: second of two reads as medium.
    EXPECT_EQ(odd_choices.get_dict(1).get_string("reward_grade"), "medium");
    // The choice had no effects, and balancing adds the field.
    EXPECT_TRUE(odd_choices.get_dict(1).has("effects"));
    EXPECT_EQ(odd.get_int("reward_policy_version"), 7);
}

TEST(RewardGrading, MinimumRewardsOfRareTemplates) {
    Dict setback = plain("退", Dict{{"stats", Dict{{"attack", -1.0}}}});
    Dict duel = plain(
        "战",
        Dict{{"battle", Dict{{"win", Dict()}, {"loss", Dict{{"stats", Dict{{"speed", -1.0}}}}}}}});
    Dict purple = tpl_of(4, Array{setback.duplicate(true), duel.duplicate(true)}, "min_case");
    // From rarity 4 a terminal choice may not end without a gain. The penalty is replaced by a
    // gain of 1, not merely reduced.
    ensure_high_rarity_terminal_rewards(purple);
    Dict gained = start_choices(purple).get_dict(0).get_dict("effects");
    // The attribute is picked by the hash of id, node and index, so a renamed template or a moved
    // choice can get another one.
    const std::string_view key = PROFILE_STAT_KEYS[stable_hash("min_case|start|0") % 6];
    EXPECT_EQ(gained.get_dict("stats"), (Dict{{std::string(key), 1.0}}));
    Dict battle = start_choices(purple).get_dict(1).get_dict("effects").get_dict("battle");
    for (const char* outcome : {"win", "loss"}) {
        // Win and loss add their own name to the seed, so the two sides of a duel can receive
        // different attributes.
        const std::string_view k =
            PROFILE_STAT_KEYS[stable_hash(std::string("min_case|start|1|") + outcome) % 6];
        EXPECT_EQ(battle.get_dict(outcome).get_dict("stats"), (Dict{{std::string(k), 1.0}}))
            << outcome;
    }

    // Rarity 3 lies below the limit, so the setback keeps its loss.
    Dict blue = tpl_of(3, Array{setback.duplicate(true)});
    ensure_high_rarity_terminal_rewards(blue);
    EXPECT_EQ(start_choices(blue).get_dict(0).get_dict("effects"), setback.get_dict("effects"));

    // One recruit choice exempts the whole template: the setback beside it stays a loss even at
    // rarity 6.
    Dict recruiting = tpl_of(6, Array{setback.duplicate(true),
                                      plain("收", Dict{{"recruit", Dict{{"roll_mode", "any"}}}})});
    ensure_high_rarity_terminal_rewards(recruiting);
    EXPECT_EQ(start_choices(recruiting).get_dict(0).get_dict("effects"),
              setback.get_dict("effects"));

    Dict red = tpl_of(6, Array{plain("退", Dict{{"stats", Dict{{"attack", -1.0}}}})});
    ensure_high_rarity_terminal_rewards(red);
    EXPECT_EQ(
        start_choices(red).get_dict(0).get_dict("effects").get_dict("stats").values().get_float(0),
        3.0);

    // Here the value counts, unlike in has_positive_resource: a zero, a negative stat, the scale
    // "none" and the unknown name "tiny" are no reward. Equipment counts by its key alone, even
    // with an empty record.
    EXPECT_FALSE(
        effects_have_positive_reward(Dict{{"stats", Dict{{"attack", -1.0}}}, {"funds", 0}}));
    EXPECT_FALSE(effects_have_positive_reward(Dict{{"martial_exp", "none"}, {"funds", "tiny"}}));
    EXPECT_TRUE(effects_have_positive_reward(Dict{{"funds", "tiny_reward"}}));
    EXPECT_TRUE(effects_have_positive_reward(Dict{{"martial_exp", 3}}));
    EXPECT_TRUE(effects_have_positive_reward(Dict{{"talisman", Dict()}}));
}

TEST(RewardGrading, GeneratedMultiroundFunds) {
    Dict marked = tpl_of(
        2, Array{plain("甲", Dict{{"funds", "tiny_reward"}, {"stats", Dict{{"attack", 1.0}}}})});
    // The mark has to be set before balancing. It makes the policy drop the funds from a reward
    // that also has an attribute.
    marked.set("xunyuan_generated_multiround", true);
    balance_template_rewards(marked);
    EXPECT_FALSE(start_choices(marked).get_dict(0).get_dict("effects").has("funds"));

    Array choices;
    // The overrides run 0, 1, 2, 0, which fixes the grades so that the funds below can be traced
    // to the scale table.
    for (int i = 0; i < 4; ++i)
        choices.push_back(Dict{{"text", "选" + std::to_string(i)},
                               {"xunyuan_reward_grade_override", i % 3},
                               {"effects", Dict{{"stats", Dict{{"attack", 1.0}}}}}});
    choices.push_back(Dict{{"text", "斗"},
                           {"effects", Dict{{"battle", Dict{{"win", Dict()}, {"loss", Dict()}}}}}});
    Dict restored = tpl_of(2, choices);
    restored.set("xunyuan_original_has_funds", true);
    restore_original_funds_routes(restored);
    Array after = start_choices(restored);
    // Rarity 2 gives tiny funds at grade 0 and medium at grade 2. The choice between them gets
    // none, so the funds return on some routes and not on all.
    EXPECT_EQ(after.get_dict(0).get_dict("effects").get_string("funds"), "tiny_reward");
    EXPECT_FALSE(after.get_dict(1).get_dict("effects").has("funds"));
    EXPECT_EQ(after.get_dict(2).get_dict("effects").get_string("funds"), "medium_reward");
    Dict fight = after.get_dict(4).get_dict("effects").get_dict("battle");
    // A duel receives its funds inside both outcomes and not beside them, so either result pays.
    EXPECT_EQ(fight.get_dict("win").get_string("funds"), "tiny_reward");
    EXPECT_EQ(fight.get_dict("loss").get_string("funds"), "tiny_reward");

    // The built catalogue never marks a template, and then nothing changes.
    Dict unmarked = tpl_of(2, Array{plain("甲", Dict{{"stats", Dict{{"attack", 1.0}}}})});
    Dict copy = unmarked.duplicate(true);
    restore_original_funds_routes(unmarked);
    EXPECT_EQ(unmarked, copy);
}
