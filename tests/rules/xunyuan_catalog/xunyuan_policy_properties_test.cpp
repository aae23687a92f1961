/*
 * Checks rules that the whole built reward catalogue must obey, where hand-written cases would
 * cover single calls. A shared fixture builds the templates twice, once in full and once layer by
 * layer up to the last step, and keeps both results for the life of the process. The tests walk
 * templates, nodes and choices, or visit reward slots, and either compare the two builds or run a
 * layer again. Since the fixture is shared and constant, a test that runs a layer works on a deep
 * copy.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "people/realm_text_rules.h"
#include "xunyuan_catalog/xunyuan_attribute_amounts_rules.h"
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_reward_diversification_rules.h"
#include "xunyuan_catalog/xunyuan_reward_policy_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;
namespace diversify = veltmar::xunyuan_catalog::xunyuan_reward_diversification;

namespace {

// Templates with an attribute reward in a direct or win slot, by rarity.
std::map<int64_t, std::set<std::string>> attribute_templates(const Array& templates) {
    std::map<int64_t, std::set<std::string>> out;
    // Loss slots are skipped, and the set counts a template with several attribute slots once. A
    // template without a rarity is filed under 1.
    visit_reward_slots(templates, [&](const RewardSlot& s) {
        if (s.outcome != "loss" && diversify::has_positive_stat(s.reward))
            out[s.tpl.get_int("rarity", 1)].insert(s.tpl.get_string("id"));
    });
    return out;
}

// Every text a gift clause may stand in: result texts and the stories after a duel.
std::string story_copy(const Array& templates) {
    std::string out;
    for (const Value& t : templates)
        for (const auto& [id, node] : t.as_dict().get_dict("nodes"))
            for (const Value& c : node.as_dict().get_array("choices")) {
                Dict choice = c.as_dict();
                // The line break after each text keeps the end of one and the start of the next
                // from joining into a clause that no single text holds.
                out += choice.get_string("result_text") + "\n";
                Dict battle = choice.get_dict("effects").get_dict("battle");
                out += battle.get_string("story_win_text") + "\n" +
                       battle.get_string("story_loss_text") + "\n";
            }
    return out;
}

struct Built {
    Array templates;  // the whole build
    Array before_diversification;
};

const Built& built() {
    // Built on first use and then reused, so the two costly builds run once however many tests ask
    // for them.
    static const Built b = [] {
        // The hooks must be in place before either build, because they can change the style a
        // designed name gets; installing them between the builds could make the two differ.
        xunyuan_battle_roster::install_identity_hooks();
        Built out;
        out.templates = build_templates();
        // The same build up to the diversification, its last step, by hand.
        Array list = build_templates({.with_storybook = true, .with_attribute_balance = false});
        // Outcomes are balanced first, then attributes, then amounts. Each layer rewrites the list
        // the one before it left, so this order has to match the full build or the comparison in
        // TheLastLayerFinishesTheBuild fails.
        apply_battle_outcome_rewards(
            list, [](const Dict& tpl, const Dict& outcome, bool won, std::string_view seed) {
                return battle_outcome_reward(tpl, Value(outcome), won, seed);
            });
        xunyuan_attribute_balance::apply_all(list);
        xunyuan_attribute_amounts::apply_all(list);
        out.before_diversification = list.duplicate(true);
        return out;
    }();
    return b;
}

}  // namespace

TEST(RewardPolicyProperties, EveryBattleFightsOpenAndReadsItsRealm) {
    size_t battles = 0;
    for (const Value& t : built().templates) {
        for (const auto& [node_id, node] : t.as_dict().get_dict("nodes")) {
            for (const Value& c : node.as_dict().get_array("choices")) {
                Dict battle = c.as_dict().get_dict("effects").get_dict("battle");
                if (battle.empty()) continue;
                ++battles;
                const std::string where = t.as_dict().get_string("id") + "/" + node_id;
                // The default is true, so a duel that lacks the flag fails here instead of passing
                // unnoticed.
                EXPECT_FALSE(battle.get_bool("player_uses_formation", true)) << where;
                EXPECT_FALSE(battle.get_bool("enemy_uses_formation", true)) << where;
                // The stored realm text must equal the one derived from the two indices, so
                // changing an index without the text is caught.
                EXPECT_EQ(
                    battle.get_string("enemy_realm"),
                    people::realm_summary_from_indices(battle.get_int("enemy_realm_index", 0),
                                                       battle.get_int("enemy_sublevel_index", 0)))
                    << where;
            }
        }
    }
    // Without this count the test would also pass on a catalogue with no duels, as the checks
    // above would not run.
    EXPECT_GT(battles, 0u);
}

TEST(RewardPolicyProperties, TheLastLayerFinishesTheBuild) {
    // The layer edits the list in place, so it gets a copy and the shared fixture stays as it was.
    Array list = built().before_diversification.duplicate(true);
    diversify::apply_all(list);
    EXPECT_EQ(list, built().templates);
}

TEST(RewardPolicyProperties, SevenInTenTemplatesOfARarityKeepTheirAttributes) {
    const auto before = attribute_templates(built().before_diversification);
    const auto after = attribute_templates(built().templates);
    ASSERT_FALSE(before.empty());
    for (const auto& [rarity, ids] : before) {
        auto it = after.find(rarity);
        // A rarity that lost all its attribute templates has no entry afterwards and counts as 0.
        // That fails, since the expected number is at least 1 for a non-empty set.
        const size_t kept = it == after.end() ? 0 : it->second.size();
        // This is seven tenths rounded up in whole numbers: 1 template keeps 1, 4 keep 37 / 10 =
        // 3, 10 keep 7 and 11 keep 86 / 10 = 8.
        EXPECT_EQ(kept, (ids.size() * 7 + 9) / 10) << "rarity " << rarity << " of " << ids.size();
    }
}

TEST(RewardPolicyProperties, EverySlotIsGradedAndStampedOrAnItem) {
    for (const Value& t : built().templates)
        for (const auto& [node_id, node] : t.as_dict().get_dict("nodes"))
            for (const Value& c : node.as_dict().get_array("choices"))
                EXPECT_TRUE(c.as_dict().has("reward_grade"))
                    << t.as_dict().get_string("id") << "/" << node_id << " "
                    << c.as_dict().get_string("text");
    size_t slots = 0;
    visit_reward_slots(built().templates, [&](const RewardSlot& s) {
        if (s.reward.empty()) return;
        ++slots;
        bool item = false;
        // One equipment key is enough to excuse a reward from the version stamps; any other
        // non-empty reward needs both of them.
        for (std::string_view key : diversify::EQUIPMENT) item = item || s.reward.has(key);
        EXPECT_TRUE(item || (s.reward.get_int("xunyuan_attribute_amount_version") == 1 &&
                             s.reward.get_int("xunyuan_reward_diversification_version") == 2))
            << s.id;
    });
    EXPECT_GT(slots, 0u);
}

TEST(RewardPolicyProperties, PlayTimeOutcomesAreTheBuiltOnes) {
    size_t outcomes = 0;
    for (const Value& t : built().templates) {
        Dict tpl = t.as_dict();
        for (const auto& [node_id, node] : tpl.get_dict("nodes"))
            for (const Value& c : node.as_dict().get_array("choices")) {
                Dict choice = c.as_dict();
                Dict battle = choice.get_dict("effects").get_dict("battle");
                if (battle.empty()) continue;
                // The seed comes from the template and the choice, so a reward worked out later
                // draws on the same seed as the build did.
                const std::string seed = battle_outcome_seed_text(tpl, choice);
                for (const char* outcome : {"win", "loss"}) {
                    // A win that leads on to another node is left out; its loss is still compared.
                    if (std::string_view(outcome) == "win" && choice.has("next")) continue;
                    Dict stored = battle.get_dict(outcome);
                    ++outcomes;
                    // Feeding the stored reward back in must return it unchanged. A second pass
                    // that scaled or enriched it again would show up here.
                    EXPECT_EQ(battle_outcome_reward(tpl, Value(stored), outcome[0] == 'w', seed),
                              stored)
                        << tpl.get_string("id") << "/" << node_id << " " << outcome;
                }
            }
    }
    EXPECT_GT(outcomes, 0u);
}

TEST(RewardPolicyProperties, BalancingAndNormalisingAgainChangeNothing) {
    Array again = built().templates.duplicate(true);
    xunyuan_attribute_balance::apply_all(again);
    EXPECT_EQ(again, built().templates);
    // This runs on the list that was just balanced again, so it covers both layers in sequence.
    diversify::apply_all(again);
    EXPECT_EQ(again, built().templates);
}

TEST(RewardPolicyProperties, EveryGiftClauseStandsInTheStoryCopy) {
    // The text is taken before diversification, the state in which that layer meets it. A gift
    // clause found nowhere would be a pair that can never match.
    const std::string copy = story_copy(built().before_diversification);
    for (const auto& [gift, retold] : diversify::phrase_pairs())
        EXPECT_NE(copy.find(gift), std::string::npos) << gift;
}
