/*
 * Turns an encounter's template, choice and result into amounts and story text. Amounts come from
 * named scales or plain numbers, with rarity and the person's monthly income feeding the funds.
 * Stories are picked by falling through sources from the most specific to a generic sentence, so a
 * template with missing text still yields a line. The summary builds on the result story and may
 * add a closing remark about rewards. Nothing is stored here; the host supplies income, progress
 * rewards and equipment texts.
 */
#include "xunyuan/xunyuan_text_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/number_formatter.h"
#include "core/spirit_stone.h"
#include "people/equipment_rules.h"
#include "xunyuan/xunyuan_host.h"

namespace veltmar::xunyuan {

namespace {

constexpr std::array<double, 6> MONEY_MULTIPLIER = {0.4, 0.65, 0.95, 1.35, 1.9, 2.6};
// The cost tables hold months of income by rarity 1 to 6, so a rarity 4 `medium_cost` is 12
// months.
constexpr std::array<double, 6> LOW_COST_MONTHS = {1, 2, 3, 4, 6, 8};
constexpr std::array<double, 6> MEDIUM_COST_MONTHS = {3, 6, 9, 12, 18, 24};
constexpr std::array<double, 6> HIGH_COST_MONTHS = {12, 18, 24, 36, 48, 72};
constexpr std::array<const char*, 8> EQUIPMENT_KINDS = {
    "artifact", "martial_art", "armor", "crown", "heart_mirror", "talisman", "boots", "accessory"};

// Clamping happens before the cast to an unsigned type, so rarity 0 or a negative one uses the
// first column and 9 uses the last, never an index outside the tables.
size_t rarity_index(int64_t rarity) {
    return static_cast<size_t>(std::clamp<int64_t>(rarity, 1, 6) - 1);
}

// Zero means the scale is not a reward. Reward, penalty and cost names do not overlap, so at most
// one of the three lookups is positive for a given scale, and funds_amount relies on this to tell
// them apart.
double reward_months(std::string_view scale) {
    if (scale == "tiny_reward") return 0.25;
    if (scale == "small_reward") return 0.5;
    if (scale == "medium_reward") return 1.5;
    if (scale == "large_reward") return 3.5;
    return 0.0;
}

double penalty_months(std::string_view scale) {
    if (scale == "tiny_penalty") return 0.1;
    if (scale == "small_penalty") return 0.2;
    if (scale == "medium_penalty") return 0.6;
    if (scale == "large_penalty") return 1.4;
    return 0.0;
}

int64_t whole_number(const Value& value) {
    if (value.is_number()) return value.as_int();
    // Reads leading digits only: "12abc" gives 12, and text without a leading number gives 0.
    if (value.is_string()) return std::strtoll(value.str().c_str(), nullptr, 10);
    return 0;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a name that itself contains the placeholder
    // cannot cause an endless loop.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

bool is_equipment_kind(std::string_view kind) {
    return std::any_of(EQUIPMENT_KINDS.begin(), EQUIPMENT_KINDS.end(),
                       [&](const char* k) { return kind == k; });
}

std::string fill_actor(std::string_view text, const Dict& person) {
    std::string name = person.get_string("name");
    // A person without a name, or an empty record, is still given a readable noun in the sentence.
    if (name.empty()) name = "门人";
    std::string out(text);
    replace_all(out, "{actor}", name);
    return out;
}

double money_multiplier(int64_t rarity) {
    return MONEY_MULTIPLIER[rarity_index(rarity)];
}

double cost_months(int64_t rarity, std::string_view scale) {
    size_t i = rarity_index(rarity);
    if (scale == "low_cost") return LOW_COST_MONTHS[i];
    if (scale == "medium_cost") return MEDIUM_COST_MONTHS[i];
    if (scale == "high_cost") return HIGH_COST_MONTHS[i];
    return 0.0;
}

// Rewards and costs come back positive and penalties negative, so a caller must subtract a cost
// itself. An unknown scale gives 0, while a known one is at least 1 in size. With income 1000 and
// rarity 3, `medium_reward` works out as 1000 × 1.5 × 0.95 = 1425 before the conversion to a
// spirit stone value.
int64_t funds_amount(XunyuanHost& host, const Dict& person, int64_t rarity,
                     std::string_view scale) {
    double reward = reward_months(scale);
    double penalty = penalty_months(scale);
    double cost = cost_months(rarity, scale);
    if (reward <= 0.0 && penalty <= 0.0 && cost <= 0.0) return 0;
    if (reward > 0.0) {
        // A positive progress reward from the host replaces the income formula entirely, rarity
        // included. No value, or one of zero or less, falls through to the formula.
        std::optional<int64_t> progress = host.progress_funds_reward(scale);
        if (progress && *progress > 0) return *progress;
    }
    // The floor of 10 keeps a person with little or no income from reducing the amounts to
    // nothing.
    double income = static_cast<double>(std::max<int64_t>(10, host.monthly_income(person)));
    double m = money_multiplier(rarity);
    if (reward > 0.0) return std::max<int64_t>(1, spirit_stone_value(income * reward * m));
    if (penalty > 0.0)
        return -std::max<int64_t>(
            1, spirit_stone_value(income * penalty * m * SPIRIT_ECONOMY_COST_MULTIPLIER));
    // The rarity multiplier is left out here because the months of a cost already depend on
    // rarity.
    return std::max<int64_t>(1, spirit_stone_value(income * cost * SPIRIT_ECONOMY_COST_MULTIPLIER));
}

// Without exact units the count goes to the nearest multiple of 5, but never below 5: 12 gives 10,
// 13 gives 15, and 1 gives 5 where rounding alone would give 0. Exact units keep 12 as 12, and
// negatives become 0 either way.
int64_t resource_reward_amount(const Value& value, bool exact_units) {
    int64_t count = whole_number(value);
    if (exact_units) return std::max<int64_t>(0, count);
    if (count <= 0) return 0;
    return std::max<int64_t>(
        5, static_cast<int64_t>(std::round(static_cast<double>(count) / 5.0)) * 5);
}

int64_t jade_amount(const Value& value, bool exact_units) {
    // Named scales have fixed amounts whatever the unit mode. Other strings go on to be read as
    // numbers, so an unknown name gives 0.
    if (value.is_string()) {
        const std::string& s = value.str();
        if (s == "tiny_reward" || s == "small_reward" || s == "medium_reward") return 10;
        if (s == "large_reward") return 20;
    }
    return std::min<int64_t>(20, resource_reward_amount(value, exact_units));
}

int64_t jade_effect_amount(const Dict& effects) {
    bool exact = effects.get_int("xunyuan_reward_diversification_version", 0) >= 1;
    // Each part is capped at 20 and the sum again, so a `large_reward` in one field and 10 in the
    // other give 20, not 30.
    return std::min<int64_t>(20, jade_amount(effects.get("jade"), exact) +
                                     jade_amount(effects.get("recruit_jade"), exact));
}

// Picks the opening by how the person's best item compares with their current level. Placeholders
// such as {actor} are not filled here, unlike in the result story.
std::string equipment_choice_story(XunyuanHost& host, const Dict& person, const Dict& tpl) {
    std::string entry = tpl.get_string("entry");
    std::string kind = tpl.get_string("equipment_kind");
    if (!is_equipment_kind(kind)) return entry;
    Array list = person.get_array(people::personal_item_list_key(kind));
    Dict best = people::best_personal_item(list, kind);
    // A negative index means no item of this kind was found, so the ordinary entry applies.
    if (best.get_int("index", -1) < 0) return entry;
    Dict item = best.get_dict("entry");
    // The stored index counts from 0 and majors from 1: index 2 gives major 3, and an item of
    // level 30 or more is then capped.
    int current_major =
        std::clamp(static_cast<int>(person.get_int("jianghu_level_index", 0)) + 1, 1, 8);
    std::string text;
    // The capped test comes first, since a capped item whose major also reaches the current one
    // would otherwise get the `minor_only` text.
    if (people::personal_item_level(item) >= current_major * 10) {
        text = tpl.get_string("equipment_capped_entry");
        if (text.empty()) text = host.equipment_slot_text(kind, "capped");
    } else if (people::personal_item_major(item) >= current_major) {
        text = host.equipment_slot_text(kind, "minor_only");
    } else {
        text = tpl.get_string("equipment_repeat_entry");
        if (text.empty()) text = host.equipment_repeat_opening(tpl.get_string("id"));
    }
    return text.empty() ? entry : text;
}

// An empty answer means there is no item afterwards, and the caller skips such a change. Minor
// levels count only when the majors are equal, so a lower major reads as unchanged even if its
// minor is higher.
std::string equipment_result_state(const Dict& change) {
    Dict after = change.get_dict("after");
    if (after.empty()) return {};
    Dict before = change.get_dict("before");
    if (before.empty()) return "first";
    int major_after = people::personal_item_major(after);
    int major_before = people::personal_item_major(before);
    if (major_after > major_before) return "major";
    if (major_after == major_before &&
        people::personal_item_minor(after) > people::personal_item_minor(before))
        return "minor";
    return "unchanged";
}

// Sources are tried in order: equipment text, battle text, the choice's own result text, then a
// built sentence. Each is used only when it is not empty.
std::string result_story(XunyuanHost& host, const Dict& person, const Dict& tpl, const Dict& choice,
                         const Dict& result) {
    std::string kind = tpl.get_string("equipment_kind");
    if (is_equipment_kind(kind)) {
        for (const Value& v : result.get_array("item_changes")) {
            Dict change = v.as_dict();
            if (change.get_string("kind") != kind) continue;
            std::string state = equipment_result_state(change);
            if (state.empty()) continue;
            std::string text = host.equipment_slot_text(kind, state);
            if (!text.empty()) return fill_actor(text, person);
            // The first change of this kind with a state decides. If the host has no text for it,
            // later changes are not tried and the story moves on to the battle.
            break;
        }
    }
    Dict battle = result.get_dict("battle");
    if (!battle.empty()) {
        bool won = battle.get_bool("won", false);
        // The winner comes from the result, but the authored sentences come from the choice that
        // led to the fight.
        Dict authored = choice.get_dict("effects").get_dict("battle");
        std::string text = authored.get_string(won ? "story_win_text" : "story_loss_text");
        if (!text.empty()) return fill_actor(text, person);
        std::string enemy = battle.get_string("enemy_name");
        if (enemy.empty()) enemy = "对手";
        std::string actor = fill_actor("{actor}", person);
        return won ? actor + "胜过" + enemy + "，结束了这场斗法。"
                   : actor + "与" + enemy + "斗法未捷，退回安全处休整。";
    }
    std::string text = choice.get_string("result_text");
    if (!text.empty()) return fill_actor(text, person);
    std::string label = choice.get_string("text");
    if (label.empty()) label = "选择";
    std::string name = tpl.get_string("name");
    if (name.empty()) name = "寻缘";
    return fill_actor("{actor}", person) + "按“" + label + "”行事，" + name + "已了。";
}

std::string result_summary(XunyuanHost& host, const Dict& person, const Dict& tpl,
                           const Dict& choice, const Dict& result) {
    std::string story = result_story(host, person, tpl, choice, result);
    // Equipment stories stand alone, without the reward remark.
    if (is_equipment_kind(tpl.get_string("equipment_kind"))) return story;
    for (const Value& v : result.get_array("resource_changes")) {
        Dict row = v.as_dict();
        // A positive row marked as the choice's cost does not count as a gain. One real gain is
        // enough, and returning at once keeps the remark from being repeated.
        if (row.get_int("delta", 0) > 0 && row.get_string("source") != "choice_cost")
            return story + "获得了大量奖励。";
    }
    return story;
}

std::string stat_label(std::string_view stat_key) {
    if (stat_key == "vitality") return "体魄";
    if (stat_key == "attack") return "攻击";
    if (stat_key == "defense") return "守御";
    if (stat_key == "speed") return "身法";
    if (stat_key == "initiative") return "道心";
    if (stat_key == "comprehension") return "悟性";
    // An unknown key is shown as it is, so a new stat appears under its raw key until it gets a
    // label here.
    return std::string(stat_key);
}

std::string formatted_resource_value(int64_t value) {
    return NumberFormatter::compact(value);
}

}  // namespace veltmar::xunyuan
