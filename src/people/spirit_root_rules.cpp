/*
 * Turns a spirit root tier into multipliers, bonuses, names and explanatory lines, and applies the
 * pity rule to recruit rolls. Table lookups go through clamp_spirit_root_tier, so stored indexes
 * outside the range still land on a valid entry. The pity counters live in the caller's state and
 * move forward with each call of roll_spirit_root_pity.
 */
#include "people/spirit_root_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "people/people_host.h"

namespace veltmar::people {

int clamp_spirit_root_tier(int64_t tier) {
    // Clamps while still 64 bits wide, so a huge stored number cannot wrap when narrowed: -3 gives
    // 0 and 12 gives 7.
    return static_cast<int>(std::clamp<int64_t>(tier, 0, SPIRIT_ROOT_TIER_COUNT - 1));
}

double spirit_root_cultivation_multiplier(int64_t tier) {
    return SPIRIT_ROOT_CULTIVATION_MULTIPLIERS[clamp_spirit_root_tier(tier)];
}

double spirit_root_growth_multiplier(int64_t tier) {
    return SPIRIT_ROOT_GROWTH_MULTIPLIERS[clamp_spirit_root_tier(tier)];
}

int spirit_root_mental_bonus(int64_t tier) {
    return SPIRIT_ROOT_MENTAL_BONUSES[clamp_spirit_root_tier(tier)];
}

double spirit_root_income_multiplier(int64_t tier) {
    return SPIRIT_ROOT_INCOME_MULTIPLIERS[clamp_spirit_root_tier(tier)];
}

std::string mentorship_tier_name(int64_t tier) {
    return std::string(MENTORSHIP_TIERS[clamp_spirit_root_tier(tier)]);
}

int person_spirit_root_tier(const Dict& person) {
    return clamp_spirit_root_tier(person.get_int("mentorship_index", 0));
}

namespace {

bool near_zero(double v) {
    return std::fabs(v) < 1e-6;
}

std::string percent_line(const char* label, double percent) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %+.0f%%", label, percent);
    return buf;
}

}  // namespace

// Effects that change nothing get no line. Tier 2 yields its name, growth -6% and the mental bonus
// +8, while its cultivation and income multipliers of 1.0 are left out.
std::vector<std::string> spirit_root_bonus_lines(int64_t tier) {
    std::vector<std::string> lines;
    lines.push_back(mentorship_tier_name(tier));
    double cultivation = (spirit_root_cultivation_multiplier(tier) - 1.0) * 100.0;
    if (!near_zero(cultivation)) lines.push_back(percent_line("修行经验", cultivation));
    double growth = (spirit_root_growth_multiplier(tier) - 1.0) * 100.0;
    if (!near_zero(growth)) lines.push_back(percent_line("四维成长", growth));
    int mental = spirit_root_mental_bonus(tier);
    if (mental != 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "悟性、道心 %+d", mental);
        lines.push_back(buf);
    }
    double income = (spirit_root_income_multiplier(tier) - 1.0) * 100.0;
    if (!near_zero(income)) lines.push_back(percent_line("灵石产出", income));
    return lines;
}

std::string mentorship_display_name(const Dict& person) {
    // The default of -1 lies outside the tiers, so a person without an index falls through to the
    // stored name instead of showing tier 0.
    int64_t index = person.get_int("mentorship_index", -1);
    if (index >= 0 && index < SPIRIT_ROOT_TIER_COUNT) return mentorship_tier_name(index);
    std::string name = person.get_string("mentorship", "无");
    if (name == RETIRED_MENTORSHIP_NAME) return std::string(RETIRED_MENTORSHIP_REPLACEMENT);
    return name;
}

int roll_spirit_root_pity(Dict state, SeededRandom* rng, int natural_tier) {
    Dict counters = state.get_dict("recruit_spirit_root_pity");
    // A stored non-record is replaced rather than trusted.
    if (!state.has("recruit_spirit_root_pity") ||
        !state.get("recruit_spirit_root_pity").is_dict()) {
        counters = Dict();
    }
    auto fresh = [&](const PityRange& range) {
        return Dict{{"count", int64_t{0}}, {"target", randi_or_mid(rng, range.low, range.high)}};
    };
    int result = natural_tier;
    // All counters advance before any is reset. If several are due at once, the maximum picks the
    // highest tier; with a target of 5, the fifth roll in a row below tier 4 is raised to 4.
    for (const PityRange& range : SPIRIT_ROOT_PITY_RANGES) {
        std::string key = std::to_string(range.tier);
        Dict counter = counters.get_dict(key);
        if (!counters.get(key).is_dict() || counter.empty()) counter = fresh(range);
        int64_t count = std::max<int64_t>(0, counter.get_int("count", 0)) + 1;
        // A stored target outside the current range is pulled back into it.
        int64_t target = std::clamp(counter.get_int("target", range.high), range.low, range.high);
        if (count >= target) result = std::max(result, range.tier);
        counters.set(key, Dict{{"count", count}, {"target", target}});
    }
    for (const PityRange& range : SPIRIT_ROOT_PITY_RANGES) {
        // A result also satisfies the lower tiers: a 6 restarts the counters of 4, 5 and 6, while
        // that of 7 keeps its count.
        if (result >= range.tier) counters.set(std::to_string(range.tier), fresh(range));
    }
    state.set("recruit_spirit_root_pity", counters);
    return result;
}

}  // namespace veltmar::people
