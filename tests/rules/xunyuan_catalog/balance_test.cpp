// The attribute balance's spread, worked out by hand on small catalogues: the order a bucket
// takes the attributes in, what words and tallies weigh, and that a story never overrides it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;
namespace balance = veltmar::xunyuan_catalog::xunyuan_attribute_balance;

namespace attribute_balance_test {

Dict stats_of(Dict stats) {
    return Dict{{"stats", std::move(stats)}};
}

Dict paying(std::string_view attribute, double amount = 1.0, std::string_view text = "") {
    return Dict{{"text", std::string(text)},
                {"effects", stats_of(Dict{{std::string(attribute), amount}})}};
}

Dict one_node(std::string_view id, int64_t rarity, const Array& choices) {
    return Dict{{"id", std::string(id)},
                {"enabled", true},
                {"rarity", rarity},
                {"nodes", Dict{{"start", Dict{{"choices", choices}}}}}};
}

// The attribute each choice of the template's start node pays, in order.
std::vector<std::string> paid(const Dict& tpl) {
    std::vector<std::string> out;
    for (const Value& c : tpl.get_dict("nodes").get_dict("start").get_array("choices"))
        out.push_back(single_positive_attribute(c.as_dict().get_dict("effects")));
    return out;
}

}  // namespace attribute_balance_test

using namespace attribute_balance_test;

// A battle that leads on has no win of its own to balance; its loss is balanced.
TEST(AttributeBalance, CollectsTheLossButNotTheWinOfABattleThatLeadsOn) {
    auto battle = [](Dict extra) {
        Dict battle{{"win", stats_of(Dict{{"attack", 1.0}})},
                    {"loss", stats_of(Dict{{"attack", 1.0}})}};
        extra.set("effects", Dict{{"battle", battle}});
        return extra;
    };
    Array choices{battle(Dict{{"next", "end"}}), battle(Dict())};
    Array list{Dict{{"id", "t"},
                    {"enabled", true},
                    {"rarity", 1},
                    {"nodes", Dict{{"start", Dict{{"choices", choices}}},
                                   {"end", Dict{{"choices", Array()}}}}}}};
    std::vector<std::string> ids;
    visit_reward_slots(list, [&](const RewardSlot& slot) { ids.push_back(slot.id); });
    EXPECT_EQ(ids, (std::vector<std::string>{"t/start/0/loss", "t/start/1/win", "t/start/1/loss"}));
    // The loss bucket sorts first: its two take attack and vitality; the win then takes
    // defense, the template having used both. The win that leads on keeps its attack.
    balance::apply_all(list);
    auto outcome = [&](int64_t i, const char* o) {
        return single_positive_attribute(
            choices.get_dict(i).get_dict("effects").get_dict("battle").get_dict(o));
    };
    EXPECT_EQ(outcome(0, "loss"), "attack");
    EXPECT_EQ(outcome(1, "loss"), "vitality");
    EXPECT_EQ(outcome(1, "win"), "defense");
    EXPECT_EQ(outcome(0, "win"), "attack");
}

// The bucket key: rarity, amount written as a real, kind, outcome, opposite-gender flag and
// cost. Choices that differ only in cost fall in different buckets.
TEST(AttributeBalance, BucketsByRarityAmountKindOutcomeGenderAndCost) {
    Dict tpl = one_node("t", 2, {});
    tpl.set("category", "cultivation");
    const Dict reward = stats_of(Dict{{"defense", 3.0}});
    balance::Buckets buckets;
    balance::collect(buckets, tpl, Dict(), reward, "start", 0, "direct");
    balance::collect(buckets, tpl, Dict(), reward, "start", 1, "direct");
    balance::collect(buckets, tpl, Dict{{"cost", "low"}}, reward, "start", 2, "direct");
    balance::collect(buckets, tpl, Dict{{"requires_opposite_gender", true}}, reward, "start", 3,
                     "loss");
    tpl.set("type_id", "duel");
    balance::collect(buckets, tpl, Dict(), reward, "start", 4, "win");
    Dict plain = one_node("p", 1, {});
    balance::collect(buckets, plain, Dict(), stats_of(Dict{{"speed", 1.5}}), "start", 0, "direct");
    std::map<std::string, size_t> sizes;
    for (const auto& [key, entries] : buckets) sizes[key] = entries.size();
    EXPECT_EQ(sizes, (std::map<std::string, size_t>{{"2|3.0|cultivation|direct|false|none", 2},
                                                    {"2|3.0|cultivation|direct|false|low", 1},
                                                    {"2|3.0|cultivation|loss|true|none", 1},
                                                    {"2|3.0|duel|win|false|none", 1},
                                                    {"1|1.5|daily|direct|false|none", 1}}));
    const balance::Entry& first = buckets["2|3.0|cultivation|direct|false|none"][0];
    EXPECT_EQ(first.id, "t/start/0/direct");
    EXPECT_EQ(first.event, "t");
    EXPECT_EQ(first.old, "defense");
    EXPECT_EQ(first.amount, 3.0);
}

// Six rewards of one bucket take the six attributes, each once, and keep their amount: without
// words, the first keeps its own, being among the least used, and the rest go in key order;
// a story telling 悟性 grown only wins 悟性 the first pick, the spread holding.
TEST(AttributeBalance, SixRewardsOfABucketTakeSixAttributesAndKeepTheirAmount) {
    const struct {
        const char* result;
        std::vector<std::string> gets;
    } cases[] = {
        {"", {"defense", "vitality", "attack", "speed", "initiative", "comprehension"}},
        {"{actor}悟性见长。",
         {"comprehension", "defense", "vitality", "attack", "speed", "initiative"}},
    };
    for (const auto& c : cases) {
        Array choices;
        for (int i = 0; i < 6; ++i) {
            Dict choice = paying("defense", 3.0);
            choice.set("result_text", c.result);
            choices.push_back(choice);
        }
        Array list{one_node("t", 1, choices)};
        balance::apply_all(list);
        EXPECT_EQ(paid(list[0].as_dict()), c.gets) << c.result;
        for (const Value& choice : choices)
            EXPECT_EQ(
                choice.as_dict().get_dict("effects").get_dict("stats").begin()->second.as_float(),
                3.0);
    }
}

// Between equal tallies the words decide, each word once however often it occurs, then the
// reward's own attribute, then the earlier key.
TEST(AttributeBalance, WordsDecideBetweenEqualTalliesEachWordOnce) {
    const struct {
        const char* text;
        const char* old;
        const char* gets;
    } cases[] = {
        {"", "comprehension", "comprehension"},  // its own wins the tie
        {"", "vitality", "vitality"},
        {"剑剑剑 护守", "vitality", "defense"},  // 剑 counts 2, not 6: 护守 (4) wins
        {"剑 护", "initiative", "attack"},       // 2 against 2: the earlier key
        {"剑 护", "defense", "defense"},         // and its own 1 on top wins
    };
    for (const auto& c : cases) {
        // Six rewards of rarity 1 give every attribute one use; the probe is of rarity 2, a
        // later bucket, and another template, so only the totals and the words count.
        Array six;
        for (int i = 0; i < 6; ++i) six.push_back(paying("attack"));
        Array list{one_node("a", 1, six),
                   one_node("b", 2,
                            {Dict{{"text", c.text},
                                  {"result_text", ""},
                                  {"effects", stats_of(Dict{{c.old, 1.0}})}}})};
        balance::apply_all(list);
        EXPECT_EQ(paid(list[1].as_dict()), std::vector<std::string>{c.gets}) << c.text;
    }
}

// One more use over the catalogue (10) against the words of the attribute used more and its
// own (1): four words (8) lose to an attribute unused, five win.
TEST(AttributeBalance, OneMoreUseOutweighsFourWords) {
    const struct {
        int words;
        const char* gets;
    } cases[] = {{0, "vitality"}, {4, "vitality"}, {5, "speed"}, {6, "speed"}};
    const char* speed_words[] = {"身法", "追", "赶", "步", "绕", "跃"};
    for (const auto& c : cases) {
        std::string text;
        for (int i = 0; i < c.words; ++i) text += speed_words[i];
        // Speed used once in an earlier bucket of another template.
        Array list{one_node("a", 1, {paying("speed")}),
                   one_node("b", 2, {paying("speed", 1.0, text)})};
        balance::apply_all(list);
        EXPECT_EQ(paid(list[1].as_dict()), std::vector<std::string>{c.gets}) << c.words;
    }
}

// In one template the attribute it has given less wins over the catalogue's totals.
TEST(AttributeBalance, ATemplateSpreadsItsOwnAttributesAcrossBuckets) {
    // Bucket "1|1.0": vitality; bucket "1|2.0", same template: vitality used there once, so
    // attack, though the probe's own is vitality and its text names 体魄.
    Array list{one_node("t", 1, {paying("vitality", 1.0), paying("vitality", 2.0, "体魄")})};
    balance::apply_all(list);
    EXPECT_EQ(paid(list[0].as_dict()), (std::vector<std::string>{"vitality", "attack"}));
}

// The pass over its own output changes nothing.
TEST(AttributeBalance, ASecondRunOverItsOwnOutputChangesNothing) {
    Array first, second;
    const char* texts[] = {"拔剑", "护阵", "", "听经", "身法 追", "心", "药", "", "等风"};
    for (int i = 0; i < 9; ++i) {
        first.push_back(paying(PROFILE_STAT_KEYS[i % 6], 1.0 + i % 2, texts[i]));
        second.push_back(paying(PROFILE_STAT_KEYS[(i + 2) % 6], 1.0, texts[8 - i]));
    }
    Array list{one_node("a", 1, first), one_node("b", 1, second),
               one_node("c", 3, first.duplicate(true))};
    balance::apply_all(list);
    const Array once = list.duplicate(true);
    balance::apply_all(list);
    EXPECT_EQ(list, once);
}
