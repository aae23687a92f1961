/*
 * Records what an encounter did to its actor and works out experience rewards. A caller takes an
 * actor_snapshot before it changes the person, fills the lists of an empty_result while the
 * changes happen, then passes both to finalize_result, which takes a second snapshot and stores
 * the difference in battle power. Experience gains pass through add_exp_with_row, which measures
 * the person around the change. The reward amount itself comes from the host's progress reward or
 * from months of cultivation scaled by rarity.
 */
#include "xunyuan/xunyuan_result_rules.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "core/int_math.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_text_rules.h"

namespace veltmar::xunyuan {

namespace {

// Indexed by rarity minus 1, so callers must first bring the rarity into 1..6.
constexpr std::array<double, 6> EXP_RARITY_MULTIPLIER = {0.55, 0.8, 1.1, 1.55, 2.2, 3.1};

// Months of cultivation behind a scale name; -1 marks a text that is not one, which the caller
// tells apart by its sign.
double scale_months(std::string_view scale) {
    if (scale == "tiny_exp") return 0.5;
    if (scale == "small_exp") return 1.0;
    if (scale == "medium_exp") return 3.0;
    if (scale == "large_exp") return 8.0;
    if (scale == "huge_exp") return 18.0;
    return -1.0;
}

}  // namespace

bool is_stat_key(std::string_view key) {
    return std::any_of(std::begin(STAT_KEYS), std::end(STAT_KEYS),
                       [&](const char* k) { return key == k; });
}

// A value of another type under the key is replaced by an empty list as well. The record is a
// shared handle, so the new list shows up in the caller's result.
Array result_list(Dict result, std::string_view key) {
    if (!result.get(key).is_array()) result.set(key, Array());
    return result.get_array(key);
}

Dict empty_result(const Dict& tpl, const Dict& choice) {
    return Dict{{"template", tpl},         {"choice", choice},
                {"summary", ""},           {"resource_changes", Array()},
                {"item_changes", Array()}, {"stat_changes", Array()},
                {"exp_changes", Array()},  {"capped_messages", Array()},
                {"battle", Dict()},        {"battle_power", Dict()}};
}

Dict actor_snapshot(XunyuanHost& host, const Dict& person) {
    people::PeopleHost* ph = host.people_host();
    Dict stats;
    for (const char* key : STAT_KEYS) stats.set(key, people::base_attribute_value(person, key, ph));
    int small_level = people::current_small_level(person);
    return Dict{{"stats", stats},
                {"battle_power", host.sect_battle_power(person)},
                {"martial_exp", person.get_int("martial_exp", 0)},
                {"effective_martial_exp", people::cultivation_effective_exp(person)},
                {"small_level", small_level},
                {"jianghu_level", people::jianghu_detailed_label_from_small_level(small_level)}};
}

// The `before` snapshot must predate the changes, because the after figures are read from the
// person here. Battle power 1200 then 1350 is stored with a delta of 150.
Dict finalize_result(XunyuanHost& host, const Dict& person, const Dict& tpl, const Dict& choice,
                     Dict result, const Dict& before) {
    Dict after = actor_snapshot(host, person);
    if (!result.get("stat_changes").is_array()) result.set("stat_changes", Array());
    int64_t b = before.get_int("battle_power", 0);
    int64_t a = after.get_int("battle_power", 0);
    result.set("battle_power", Dict{{"before", b}, {"after", a}, {"delta", a - b}});
    // Set after stat_changes and battle_power, since the summary is built from the result as it
    // stands at this point.
    result.set("summary", result_summary(host, person, tpl, choice, result));
    result.set("before_snapshot", before.duplicate(true));
    return result;
}

// The delta is the difference in stored experience rather than `amount`, as the people rules may
// add more or less than was asked. All three earlier figures must be read ahead of the add.
Dict add_exp_with_row(XunyuanHost& host, Dict person, int64_t amount) {
    int64_t before = person.get_int("martial_exp", 0);
    int64_t before_effective = people::cultivation_effective_exp(person);
    int before_step = people::current_small_level(person);
    people::add_martial_exp(person, amount, host.people_host());
    int64_t after = person.get_int("martial_exp", 0);
    return Dict{{"kind", "martial_exp"},
                {"label", "修行经验"},
                {"before", before},
                {"after", after},
                {"delta", after - before},
                {"before_effective", before_effective},
                {"after_effective", people::cultivation_effective_exp(person)},
                {"before_step", before_step},
                {"after_step", people::current_small_level(person)}};
}

// With a monthly cultivation of 200, "medium_exp" at rarity 3 gives 200 * 3 * 1.1 = 660 when the
// host offers no progress reward. A value of no handled type leaves months at 0 and yields 1.
int64_t martial_exp_amount(XunyuanHost& host, const Dict& person, int64_t rarity,
                           const Value& exp_value) {
    int64_t r = std::clamp<int64_t>(rarity, 1, 6);
    double months = 0.0;
    double multiplier = 1.0;
    if (exp_value.is_string()) {
        const std::string& scale = exp_value.str();
        double scaled = scale_months(scale);
        if (scaled >= 0.0) {
            int64_t progress = host.progress_exp_reward(person, r, scale);
            if (progress > 0) return progress;
            months = scaled;
        } else {
            // Other texts are read as a number of months; one without a leading number counts as 0
            // and ends at the minimum of 1.
            months = std::strtod(scale.c_str(), nullptr);
        }
    } else if (const Dict* record = exp_value.if_dict()) {
        months = record->get_float("months", 1.0);
        multiplier = record->get_float("multiplier", 1.0);
    } else if (exp_value.is_number()) {
        months = exp_value.as_float();
    }
    double base = static_cast<double>(std::max<int64_t>(1, host.monthly_cultivation(person)));
    double amount = base * months * EXP_RARITY_MULTIPLIER[static_cast<size_t>(r - 1)] * multiplier;
    return std::max<int64_t>(1, round_to_int(amount));
}

// The step is chosen before rounding: 1234 gives 1200, 9960 still uses steps of 100 and gives
// 10000, and 12600 gives 13000.
int64_t rounded_xunyuan_exp_reward(double raw) {
    double amount = std::max(raw, 100.0);
    double step = amount >= 10000.0 ? 1000.0 : 100.0;
    return std::max<int64_t>(100, round_to_int(amount / step) * static_cast<int64_t>(step));
}

}  // namespace veltmar::xunyuan
