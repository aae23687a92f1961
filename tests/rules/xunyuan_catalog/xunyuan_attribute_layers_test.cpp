/*
 * Tests three passes over a catalogue of templates: one spreads single attributes evenly, one
 * regrades their amounts at high rarities, and one trades many attributes for other resources.
 * Small builders make the templates, a pass runs over an Array of them, and the assertions read
 * the same templates afterwards. This works because copies of a Dict or Array share their
 * contents, so a pass that edits the list also edits the local variables. Where a test needs the
 * state from before a pass, it must take a deep copy with duplicate(true) first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/stable_hash.h"
#include "xunyuan_catalog/xunyuan_attribute_amounts_rules.h"
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"
#include "xunyuan_catalog/xunyuan_reward_diversification_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;
namespace balance = veltmar::xunyuan_catalog::xunyuan_attribute_balance;
namespace amounts = veltmar::xunyuan_catalog::xunyuan_attribute_amounts;
namespace diversify = veltmar::xunyuan_catalog::xunyuan_reward_diversification;

namespace {

// The smallest reward the passes act on: one attribute with one amount. Negative and zero amounts
// are built with it too, to show what is left alone.
Dict gain(const char* stat, double amount) {
    return Dict{{"stats", Dict{{stat, amount}}}};
}

// The effects are stored as a shared handle, so a caller that keeps its own Dict sees what
// normalize does to it. The text matters as well, because its words steer both the attribute and
// the resource chosen.
Dict choice(const std::string& text, Dict effects, const char* cost = "none") {
    return Dict{{"text", text}, {"cost", cost}, {"result_text", ""}, {"effects", effects}};
}

// Win and loss are two separate rewards inside one choice. Passing next makes the duel lead on to
// another node, which stops its win from being a reward slot; without it the key is absent
// altogether.
Dict duel(const std::string& text, Dict win, Dict loss, const char* next = nullptr) {
    Dict c = choice(text, Dict{{"battle", Dict{{"win", win}, {"loss", loss}}}});
    if (next) c.set("next", next);
    return c;
}

// The single node is named start, so slot ids take the form id/start/index/outcome, for example
// gold_case/start/0/win.
Dict tpl(const std::string& id, int rarity, Array choices, const char* type = "daily") {
    return Dict{{"id", id},
                {"enabled", true},
                {"rarity", rarity},
                {"type_id", type},
                {"nodes", Dict{{"start", Dict{{"choices", choices}}}}}};
}

// Reads through to the live record, so calling it before and after a pass can give different
// contents; compare against a deep copy.
Dict effects_at(const Dict& t, size_t i) {
    return t.get_dict("nodes").get_dict("start").get_array("choices").get_dict(i).get_dict(
        "effects");
}

// Looks at the first key only, so it is meant for rewards of one attribute; a reward without stats
// gives an empty string.
std::string stat_of(const Dict& reward) {
    Dict stats = reward.get_dict("stats");
    return stats.empty() ? std::string() : stats.keys().front();
}

}  // namespace

// Six equal rewards must end on six different attributes. The four choices added after them, with
// two attributes, a negative amount, a zero amount and luck, are not candidates and must come out
// as they went in.
TEST(AttributeBalance, SpreadsABucketAndLeavesOthersAlone) {
    Array six;
    for (int i = 0; i < 6; ++i)
        six.push_back(choice("闲坐" + std::to_string(i), gain("vitality", 2.0)));
    six.push_back(choice("双修", Dict{{"stats", Dict{{"attack", 1.0}, {"speed", 1.0}}}}));
    six.push_back(choice("受挫", gain("attack", -1.0)));
    six.push_back(choice("无得", gain("attack", 0.0)));
    six.push_back(choice("运气", Dict{{"stats", Dict{{"luck", 3.0}}}}));
    Dict t = tpl("bucket_case", 2, six);
    // Taken before the pass, since list shares t and a plain copy would change along with it.
    Dict untouched = t.duplicate(true);
    Array list{t, tpl("disabled_case", 2, Array{choice("甲", gain("attack", 1.0))})};
    // get_dict returns the stored record, so this switches off the template inside the list; its
    // reward would otherwise be eligible.
    list.get_dict(1).set("enabled", false);
    balance::apply_all(list);

    std::set<std::string> seen;
    for (size_t i = 0; i < 6; ++i) {
        Dict r = effects_at(t, i);
        EXPECT_EQ(r.get_dict("stats").size(), 1u);
        EXPECT_EQ(r.get_dict("stats").values().get_float(0), 2.0);  // the amount stays
        seen.insert(stat_of(r));
    }
    EXPECT_EQ(seen.size(), 6u);
    // The first entry (by slot id) keeps its own attribute: every tally is zero then.
    EXPECT_EQ(stat_of(effects_at(t, 0)), "vitality");
    for (size_t i = 6; i < 10; ++i) EXPECT_EQ(effects_at(t, i), effects_at(untouched, i)) << i;
    EXPECT_EQ(effects_at(list.get_dict(1), 0), gain("attack", 1.0));

    // Its own output again: nothing moves.
    Dict once = t.duplicate(true);
    // A second pass has to see the attributes it assigned itself as already balanced, or the
    // catalogue would shift on every run.
    Array again{t};
    balance::apply_all(again);
    EXPECT_EQ(t, once);
}

// Follows rewards from slot to bucket: visit_reward_slots decides which rewards count, collect
// files each under a key, and the words of the text then settle the attribute.
TEST(AttributeBalance, BucketsKeysAndWords) {
    // A duel that leads on pays no win: only its loss is a slot.
    Dict t = tpl(
        "slots_case", 3,
        Array{duel("斗", gain("attack", 1.0), gain("speed", 1.0), "deep"),
              choice("甲", gain("attack", 1.0), "low"), choice("乙", gain("attack", 1.0), "none")});
    std::vector<std::string> ids;
    visit_reward_slots(Array{t}, [&](const RewardSlot& s) { ids.push_back(s.id); });
    EXPECT_EQ(ids, (std::vector<std::string>{"slots_case/start/0/loss", "slots_case/start/1/direct",
                                             "slots_case/start/2/direct"}));
    balance::Buckets buckets;
    visit_reward_slots(Array{t}, [&](const RewardSlot& s) {
        balance::collect(buckets, s.tpl, s.choice, s.reward, s.node_id, s.index, s.outcome);
    });
    // The vector is compared in iteration order, so this also fixes the order of the buckets:
    // "low" before "none", and "direct" before "loss".
    std::vector<std::string> keys;
    for (const auto& [k, e] : buckets) keys.push_back(k);
    // Entries that differ only in cost sit apart.
    EXPECT_EQ(keys, (std::vector<std::string>{"3|1.0|daily|direct|false|low",
                                              "3|1.0|daily|direct|false|none",
                                              "3|1.0|daily|loss|false|none"}));
    EXPECT_EQ(real_text(2.0), "2.0");
    EXPECT_EQ(real_text(1.5), "1.5");

    // A word counts once however often it occurs: 剑 thrice (2) loses to 追 and 赶 (4).
    Dict words = tpl("words_case", 1, Array{choice("剑剑剑 追赶", gain("vitality", 1.0))});
    // The list shares words, so the result can be read from words after the pass.
    Array list{words};
    balance::apply_all(list);
    EXPECT_EQ(stat_of(effects_at(words, 0)), "speed");
}

// The three counts are the small, middle and large grades, shared 6:3:1. Rewards left over after
// rounding down go to the largest remainders, the smaller grade winning a tie: 4 splits into 2.4,
// 1.2 and 0.4, so the spare one goes to the small grade and gives 3, 1, 0.
TEST(AttributeAmounts, QuotaCounts) {
    const std::map<int64_t, std::array<int64_t, 3>> table = {
        {1, {1, 0, 0}}, {2, {1, 1, 0}},  {3, {2, 1, 0}},   {4, {3, 1, 0}},
        {5, {3, 2, 0}}, {6, {4, 2, 0}},  {7, {4, 2, 1}},   {8, {5, 2, 1}},
        {9, {5, 3, 1}}, {10, {6, 3, 1}}, {17, {10, 5, 2}}, {20, {12, 6, 2}}};
    for (const auto& [n, counts] : table) EXPECT_EQ(amounts::quota_counts(n), counts) << n;
    // Every reward needs exactly one grade, so the counts must add up to n for any group size, the
    // empty group included.
    for (int64_t n = 0; n <= 200; ++n) {
        auto c = amounts::quota_counts(n);
        EXPECT_EQ(c[0] + c[1] + c[2], n) << n;
    }
}

TEST(AttributeAmounts, RegradesRareRewardsByRank) {
    // A rarity 5 battle group of ten: 2,2,2,3,3,3,3,4,4,4 becomes six 2, three 3, one 4.
    const double given[10] = {2, 2, 2, 3, 3, 3, 3, 4, 4, 4};
    Array fights;
    // Duel i takes the amounts at 2i and 2i+1 as its win and loss, giving the pairs 2/2, 2/3, 3/3,
    // 3/4 and 4/4. The ten rewards are graded together, not duel by duel.
    for (int i = 0; i < 5; ++i)
        fights.push_back(duel("斗" + std::to_string(i), gain("attack", given[2 * i]),
                              gain("speed", given[2 * i + 1])));
    Dict gold = tpl("gold_case", 5, fights);
    Dict blue = tpl("blue_case", 3, Array{choice("甲", gain("attack", 3.0))});
    Dict red = tpl("red_case", 6,
                   Array{choice("甲", gain("attack", 5.0)),
                         choice("乙", Dict{{"stats", Dict{{"attack", 2.0}, {"speed", 1.0}}}}),
                         duel("斗", gain("speed", 4.0), gain("defense", 2.0))});
    Array list{gold, blue, red};
    amounts::apply_all(list);

    std::map<double, int> tally;
    std::vector<std::pair<double, std::string>> rank;  // given amount, slot id -> new amount
    for (size_t i = 0; i < 5; ++i) {
        Dict battle = effects_at(gold, i).get_dict("battle");
        // Grading a reward also stamps it with a version, even when its amount stays the same.
        for (const char* o : {"win", "loss"}) {
            Dict r = battle.get_dict(o);
            EXPECT_EQ(r.get_int("xunyuan_attribute_amount_version"), 1);
            ++tally[r.get_dict("stats").values().get_float(0)];
        }
        EXPECT_EQ(stat_of(battle.get_dict("win")), "attack");  // the attribute stays
    }
    EXPECT_EQ(tally, (std::map<double, int>{{2.0, 6}, {3.0, 3}, {4.0, 1}}));
    // Among the four 3s, the one ranked first by the hash of its slot id falls to the small
    // amount: the six smallest are the three 2s and the first three 3s.
    std::vector<std::pair<uint32_t, std::string>> threes;
    // Rebuilds the slot ids of the four rewards given as 3 and hashes them as the pass does:
    // 1/loss, 2/win, 2/loss and 3/win. The label beside each hash leads back to the reward.
    for (size_t i = 0; i < 5; ++i)
        for (int k = 0; k < 2; ++k)
            if (given[2 * i + k] == 3)
                threes.emplace_back(text_hash32("gold_case/start/" + std::to_string(i) + "/" +
                                                (k == 0 ? "win" : "loss")),
                                    std::to_string(i) + (k == 0 ? "win" : "loss"));
    std::sort(threes.begin(), threes.end());
    // A label such as "2win" is the choice index in its first character and the outcome in the
    // rest. The reward with the highest hash is seventh of ten, the first place of the middle
    // grade, so it keeps 3.
    const std::string last = threes.back().second;
    Dict kept = effects_at(gold, static_cast<size_t>(last[0] - '0'))
                    .get_dict("battle")
                    .get_dict(last.substr(1));
    EXPECT_EQ(kept.get_dict("stats").values().get_float(0), 3.0);

    EXPECT_EQ(effects_at(blue, 0), gain("attack", 3.0));  // rarity 3 is left alone
    // Rarity 6: the direct reward is a group of one (small), the duel's win and loss share
    // another group of two (0 and 1); two attributes are never touched.
    EXPECT_EQ(effects_at(red, 0).get_dict("stats"), (Dict{{"attack", 3.0}}));
    EXPECT_FALSE(effects_at(red, 1).has("xunyuan_attribute_amount_version"));
    Dict rb = effects_at(red, 2).get_dict("battle");
    // A group of two gets one small and one middle grade. The multiset accepts either order, while
    // reading speed and defense by name still requires both attributes to have stayed.
    std::multiset<double> red_battle = {rb.get_dict("win").get_dict("stats").get_float("speed"),
                                        rb.get_dict("loss").get_dict("stats").get_float("defense")};
    EXPECT_EQ(red_battle, (std::multiset<double>{3.0, 4.0}));
}

// First the choices that lead on, which lose their reward, then the share of templates that keep
// attributes.
TEST(RewardDiversification, ClearsRoutesAndKeepsSevenInTen) {
    Dict route = choice("入洞", Dict{{"funds", "small_reward"}, {"stats", Dict{{"attack", 1.0}}}});
    route.set("next", "deep");
    Dict t = tpl("route_case", 3,
                 Array{route, duel("斗", gain("attack", 1.0), gain("speed", -1.0), "deep")});
    Array one{t};
    diversify::apply_all(one);
    EXPECT_TRUE(effects_at(t, 0).empty());
    // The win of a duel that leads on is emptied down to its two stamps, unlike the plain route
    // above, whose effects end up with nothing in them.
    Dict win = effects_at(t, 1).get_dict("battle").get_dict("win");
    EXPECT_EQ(win, (Dict{{"xunyuan_attribute_amount_version", 1},
                         {"xunyuan_reward_diversification_version", 2}}));
    // The loss is still paid although the duel leads on: its penalty goes and a little experience
    // takes its place.
    Dict loss = effects_at(t, 1).get_dict("battle").get_dict("loss");
    EXPECT_FALSE(loss.has("stats"));
    EXPECT_EQ(loss.get_string("martial_exp"), "tiny_exp");

    Array ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(
            tpl("seven_case_" + std::to_string(i), 3,
                Array{choice("闲坐", gain("defense", 1.0)), choice("闲坐二", gain("speed", 1.0))}));
    diversify::apply_all(ten);
    int kept = 0;
    for (const Value& v : ten) {
        // The seven in ten are counted by template, not by reward: a template counts once if
        // either of its two choices still has an attribute.
        bool any = false;
        for (size_t i = 0; i < 2; ++i) {
            Dict r = effects_at(v.as_dict(), i);
            EXPECT_EQ(r.get_int("xunyuan_reward_diversification_version"), 2);
            if (r.has("stats")) {
                any = true;
                EXPECT_EQ(r.get_dict("stats").values().get_float(0), 1.0);
                EXPECT_EQ(r.size(), 3u);  // the attribute and the two stamps
            } else {
                // A reward that gives up its attribute must get exactly one resource in return,
                // neither none nor several.
                size_t resources = 0;
                for (std::string_view k : diversify::RESOURCE_KEYS) resources += r.has(k);
                EXPECT_EQ(resources, 1u);
            }
        }
        kept += any;
    }
    EXPECT_EQ(kept, 7);
}

// Calls normalize on single rewards, so the final flag, which says whether the attribute may stay,
// is set by hand instead of by the seven-in-ten draw.
TEST(RewardDiversification, NormaliseCases) {
    auto row_of = [](Dict t, Dict c, Dict effects, const char* outcome) {
        return diversify::entry(t, c, effects, "start", 0, outcome);
    };
    Dict red = tpl("red_case", 6, Array());
    Dict gold = tpl("gold_case", 5, Array());
    Dict green = tpl("green_case", 2, Array());

    // With the flag set the attribute survives but is regraded to the small amount of its rarity,
    // here 5 to 3.
    Dict r6 = gain("attack", 5.0);
    diversify::normalize(row_of(red, choice("甲", r6), r6, "direct"), true);
    EXPECT_EQ(r6.get_dict("stats"), (Dict{{"attack", 3.0}}));
    size_t kinds = 0;
    for (std::string_view k : diversify::RESOURCE_KEYS) kinds += r6.has(k);
    EXPECT_EQ(kinds, 1u);  // a kept attribute at rarity 6 gains one resource

    // Resources already present survive next to a kept attribute, and the old key jade is moved to
    // recruit_jade with its amount of 20.
    Dict r5{{"stats", Dict{{"speed", 4.0}}}, {"funds", "large_reward"}, {"jade", 20}};
    diversify::normalize(row_of(gold, choice("甲", r5), r5, "direct"), true);
    EXPECT_EQ(r5.get_dict("stats"), (Dict{{"speed", 2.0}}));
    EXPECT_EQ(r5.get_string("funds"), "large_reward");
    EXPECT_EQ(r5.get_int("recruit_jade"), 20);
    EXPECT_FALSE(r5.has("jade"));

    // The text names 阵法石, so the lost attribute turns into formation stones, 20 at rarity 2.
    // Comparing the whole Dict shows that nothing else was added.
    Dict stones = gain("attack", 1.0);
    diversify::normalize(row_of(green, choice("换阵法石", stones), stones, "direct"), false);
    EXPECT_EQ(stones, (Dict{{"formation_stone", 20},
                            {"xunyuan_attribute_amount_version", 1},
                            {"xunyuan_reward_diversification_version", 2}}));
    // Selling points to funds, and a reward without its attribute keeps a single kind, so the jade
    // and the experience already there are dropped.
    Dict funds{{"stats", Dict{{"attack", 1.0}}}, {"recruit_jade", 10}, {"martial_exp", "tiny_exp"}};
    diversify::normalize(row_of(green, choice("卖出灵石", funds), funds, "direct"), false);
    EXPECT_EQ(funds.get_string("funds"), "small_reward");
    EXPECT_FALSE(funds.has("recruit_jade"));
    EXPECT_FALSE(funds.has("martial_exp"));

    // Lost battles pay martial experience alone, their penalty gone.
    struct LossCase {
        Dict tpl;
        Dict reward;
        const char* exp;
    } losses[] = {
        {green, Dict{{"stats", Dict{{"attack", -1.0}}}, {"martial_exp", "small_exp"}}, "small_exp"},
        {green, gain("attack", -1.0), "tiny_exp"},
        {gold, Dict{{"stats", Dict{{"attack", 2.0}}}, {"funds", "large_reward"}}, "medium_exp"},
        {red, gain("attack", 2.0), "large_exp"}};
    for (LossCase& c : losses) {
        // Experience already on the loss is kept, as small_exp in the first case; otherwise the
        // rarity sets it, from tiny_exp at 2 to large_exp at 6. The size of 3 is that experience
        // plus the two stamps.
        diversify::normalize(row_of(c.tpl, choice("斗", Dict()), c.reward, "loss"), false);
        EXPECT_FALSE(c.reward.has("stats")) << c.tpl.get_string("id");
        EXPECT_EQ(c.reward.get_string("martial_exp"), c.exp) << c.tpl.get_string("id");
        EXPECT_EQ(c.reward.size(), 3u) << c.tpl.get_string("id");
    }

    // Items and recruits stay as they are; a stamped record is not normalised again.
    Dict armor{{"armor", Dict{{"choice_tier", 2}}}, {"stats", Dict{{"attack", 3.0}}}};
    // A deep copy, because armor itself is handed to normalize and a shared one would compare
    // equal whatever happened.
    Dict armor_before = armor.duplicate(true);
    diversify::normalize(row_of(red, choice("甲", armor), armor, "direct"), false);
    EXPECT_EQ(armor, armor_before);
    Dict again = r5.duplicate(true);
    // The flag is now false, which would take the attribute from an unstamped reward; the stamp
    // from the first call is what protects it.
    diversify::normalize(row_of(gold, choice("甲", r5), r5, "direct"), false);
    EXPECT_EQ(r5, again);

    // A reward that lost its attribute says so in its result text.
    Dict lost = choice("修炼", gain("attack", 1.0));
    lost.set("result_text", "{actor}实力有所提升，也提升了实力。");
    // The reward is taken from lost itself, so the changed effects and the rewritten text can both
    // be read from the same choice.
    diversify::normalize(row_of(green, lost, lost.get_dict("effects"), "direct"), false);
    EXPECT_EQ(lost.get_string("result_text"), "{actor}有所收获，也获得了奖励。");
    EXPECT_EQ(lost.get_dict("effects").get_string("martial_exp"), "tiny_exp");  // a training word
}

// Words in the text come first, then a kind the reward already has, and only then a draw by id.
// Selling outranks the items named: 售出 gives funds although 阵法石 is in the same text.
TEST(RewardDiversification, ResourceKinds) {
    EXPECT_EQ(diversify::reward_kind("售出灵药 阵法石", "x", {}), "funds");
    EXPECT_EQ(diversify::reward_kind("取阵法石和玄晶", "x", {}), "formation_stone");
    EXPECT_EQ(diversify::reward_kind("领宗门令", "x", {"funds"}), "aptitude_jade");
    EXPECT_EQ(diversify::reward_kind("静坐", "x", {"funds"}), "martial_exp");
    EXPECT_EQ(diversify::reward_kind("看看", "x", {"formation_stone"}), "formation_stone");
    // Text and present kinds are the same for all thousand calls, so the id alone makes the
    // difference. The kinds are weighted, with experience ahead of funds and funds ahead of
    // recruit jade.
    std::map<std::string, int> spread;
    for (int i = 0; i < 1000; ++i)
        ++spread[diversify::reward_kind("看看", "id" + std::to_string(i), {})];
    // The size is checked before the lookups below, because operator[] on a map would insert a
    // missing kind and hide its absence.
    EXPECT_EQ(spread.size(), 5u);
    EXPECT_GT(spread["martial_exp"], spread["funds"]);
    EXPECT_GT(spread["funds"], spread["recruit_jade"]);

    // Rows are rarities 1 to 6 and columns grades 0 to 2. Rarity 2 with grade 1, for example, pays
    // small_reward.
    const char* funds[6][3] = {{"tiny_reward", "tiny_reward", "small_reward"},
                               {"tiny_reward", "small_reward", "medium_reward"},
                               {"small_reward", "medium_reward", "large_reward"},
                               {"medium_reward", "large_reward", "large_reward"},
                               {"large_reward", "large_reward", "large_reward"},
                               {"large_reward", "large_reward", "large_reward"}};
    const char* exp[6][3] = {
        {"tiny_exp", "tiny_exp", "tiny_exp"},     {"tiny_exp", "tiny_exp", "small_exp"},
        {"tiny_exp", "small_exp", "medium_exp"},  {"small_exp", "medium_exp", "large_exp"},
        {"medium_exp", "large_exp", "large_exp"}, {"large_exp", "large_exp", "large_exp"}};
    const int64_t stones[6][3] = {{10, 10, 10}, {20, 20, 30},   {20, 30, 40},
                                  {40, 50, 60}, {80, 100, 130}, {150, 200, 250}};
    for (int r = 1; r <= 6; ++r)
        for (int g = 0; g <= 2; ++g) {
            Dict out;
            // All five kinds go into one Dict, which also shows that setting one kind leaves the
            // others in place.
            for (const char* k :
                 {"funds", "martial_exp", "formation_stone", "recruit_jade", "aptitude_jade"})
                diversify::set_reward(out, k, r, g, Dict());
            EXPECT_EQ(out.get_string("funds"), funds[r - 1][g]) << r << g;
            EXPECT_EQ(out.get_string("martial_exp"), exp[r - 1][g]) << r << g;
            EXPECT_EQ(out.get_int("formation_stone"), stones[r - 1][g]) << r << g;
            EXPECT_EQ(out.get_int("recruit_jade"), r <= 4 ? 10 : 20);
            EXPECT_EQ(out.get_int("aptitude_jade"), 10);
        }
    Dict kept;
    // An amount the reward already had wins over the table: rarity 1 and grade 0 would give
    // tiny_reward.
    diversify::set_reward(kept, "funds", 1, 0, Dict{{"funds", "large_reward"}});
    EXPECT_EQ(kept.get_string("funds"), "large_reward");
}

// The pairs are applied in order, so if a phrase came before a longer one containing it, the
// longer phrase would be broken up before its turn. The search also rejects a duplicate, since a
// phrase contains itself.
TEST(RewardDiversification, PhrasePairsKeepTheirForm) {
    const auto& pairs = diversify::phrase_pairs();
    ASSERT_EQ(pairs.size(), 50u);
    int empty = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_FALSE(pairs[i].first.empty()) << i;
        EXPECT_NE(pairs[i].first, pairs[i].second) << i;
        empty += pairs[i].second.empty();
        // A longer phrase is rewritten before any shorter one inside it.
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ(pairs[i].first.find(pairs[j].first), std::string::npos)
                << pairs[j].first << " stands inside the later " << pairs[i].first;
    }
    // One pair alone may have an empty replacement, which deletes its phrase; a second would fail
    // here.
    EXPECT_EQ(empty, 1);
}

TEST(RewardDiversification, GiftClausesFollowTheReward) {
    const auto& [gift, retold] = diversify::phrase_pairs().front();
    // The leading :: is required: within its own initialiser the name tpl already means the new
    // Dict and hides the helper.
    Dict tpl = ::tpl("gift_case", 2, Array());
    // Only experience left: the story stops promising the gift.
    Dict plain = choice("修炼", gain("attack", 1.0));
    plain.set("result_text", "{actor}出手相助，" + gift + "。");
    diversify::normalize(
        diversify::entry(tpl, plain, plain.get_dict("effects"), "start", 0, "direct"), false);
    EXPECT_EQ(plain.get_string("result_text"), "{actor}出手相助，" + retold + "。");
    // A reward that still pays stones keeps its words.
    Dict paid = choice("售出", Dict{{"funds", "tiny_reward"}});
    // Same sentence as before, so the different outcome comes from the reward, which has funds and
    // keeps them.
    paid.set("result_text", "{actor}出手相助，" + gift + "。");
    diversify::normalize(
        diversify::entry(tpl, paid, paid.get_dict("effects"), "start", 0, "direct"), false);
    EXPECT_EQ(paid.get_string("result_text"), "{actor}出手相助，" + gift + "。");
    // A duel's story follows its outcome's reward.
    Dict fight = duel("斗", gain("attack", 1.0), gain("speed", -1.0));
    Dict battle = fight.get_dict("effects").get_dict("battle");
    // battle is shared with fight, so the text set here is seen by normalize, and the rewrite is
    // visible here again. For a loss the story lives in story_loss_text, not in the choice's
    // result_text.
    battle.set("story_loss_text", gift);
    diversify::normalize(diversify::entry(tpl, fight, battle.get_dict("loss"), "start", 0, "loss"),
                         false);
    EXPECT_EQ(battle.get_string("story_loss_text"), retold);
}
