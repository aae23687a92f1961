/*
 * Reward sizes come from fixed rarity-by-grade tables and are then cut when the same reward also
 * raises a stat, so a larger gain leaves less beside it. The amount functions clamp rarity and
 * grade before they index a table, and they work in integers so that rounding is exact.
 * reduce_effect_resources_for_stat applies these sizes to a finished reward record, writing
 * through the Dict it is handed. inferred_reward_stat is separate and picks an attribute from
 * words, category or hash.
 */
#include "xunyuan_catalog/xunyuan_reward_amount_rules.h"

#include <algorithm>
#include <array>

#include "core/stable_hash.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

using AmountTable = std::array<std::array<int64_t, 3>, 6>;

// Rarity 1..6 by grade 0..2.
constexpr AmountTable FORMATION_STONE_AMOUNTS = {
    {{15, 25, 40}, {25, 40, 60}, {40, 65, 100}, {65, 100, 150}, {100, 160, 240}, {160, 250, 400}}};
constexpr AmountTable APTITUDE_JADE_AMOUNTS = {
    {{5, 10, 15}, {5, 10, 15}, {5, 10, 20}, {10, 15, 25}, {10, 20, 30}, {15, 25, 40}}};

constexpr std::array<std::array<const char*, 3>, 6> FUNDS_SCALES = {
    {{"tiny_reward", "tiny_reward", "small_reward"},
     {"tiny_reward", "small_reward", "medium_reward"},
     {"small_reward", "medium_reward", "large_reward"},
     {"small_reward", "medium_reward", "large_reward"},
     {"medium_reward", "large_reward", "large_reward"},
     {"medium_reward", "large_reward", "large_reward"}}};

// Fractions are kept exact so halves round the same on every machine.
struct Ratio {
    int64_t num;
    int64_t den;
};

// n / d rounded half away from zero, for n >= 0 and d > 0.
int64_t round_ratio(int64_t n, int64_t d) {
    return (2 * n + d) / (2 * d);
}

int64_t scaled(int64_t amount, Ratio r) {
    return round_ratio(amount * r.num, r.den);
}

// To the nearest multiple of 5 of amount x r (halves away from zero), at least 5.
int64_t to_fives(int64_t amount, Ratio r) {
    // The 5 is folded into the divisor, so the product is rounded once: 65 x 35/100 is 2275/500,
    // which rounds to 5 and gives 25.
    return std::max<int64_t>(5, round_ratio(amount * r.num, r.den * 5) * 5);
}

int clamp_rarity(int rarity) {
    return std::clamp(rarity, 1, 6);
}

int clamp_grade(int grade) {
    return std::clamp(grade, 0, 2);
}

}  // namespace

int64_t resource_amount_for_reward(std::string_view key, int rarity, int grade, int stat_gain) {
    const int r = clamp_rarity(rarity);
    const int g = clamp_grade(grade);
    if (key == "jade" || key == "recruit_jade") return g == 2 ? 20 : 10;
    // The companion function calls back here with a gain of 0, so the two functions call each
    // other one level deep and stop.
    if (key == "formation_stone" && stat_gain > 0)
        return formation_stone_companion_amount(r, g, stat_gain);
    const AmountTable& table =
        key == "formation_stone" ? FORMATION_STONE_AMOUNTS : APTITUDE_JADE_AMOUNTS;
    int64_t amount = table[r - 1][g];
    // Rounded twice, first to a whole number and then to fives: 25 at a gain of 2 gives 18.75,
    // then 19, then 20.
    if (stat_gain >= 4)
        amount = scaled(amount, {55, 100});
    else if (stat_gain >= 2)
        amount = scaled(amount, {75, 100});
    return to_fives(amount, {1, 1});
}

int64_t formation_stone_companion_amount(int rarity, int grade, int stat_gain) {
    const int64_t base = resource_amount_for_reward("formation_stone", rarity, grade, 0);
    const Ratio share = stat_gain >= 4   ? Ratio{30, 100}
                        : stat_gain >= 2 ? Ratio{35, 100}
                                         : Ratio{40, 100};
    return to_fives(base, share);
}

std::string funds_scale_for_reward(int rarity, int grade) {
    return FUNDS_SCALES[clamp_rarity(rarity) - 1][clamp_grade(grade)];
}

std::string exp_scale_for_reward(int rarity, int grade, int stat_gain) {
    int index = std::clamp(rarity - 2 + grade, 0, 4);
    // The sum is capped at 4 before the gain is taken off. Rarity 6, grade 2, gain 5 goes from 6
    // to 4 and then to 1; a single clamp at the end would give 3.
    index = std::clamp(index - std::max(0, stat_gain - 2), 0, 4);
    return std::string(EXP_SCALE_NAMES[index]);
}

void reduce_effect_resources_for_stat(Dict effects, int rarity, int grade, int stat_gain) {
    const int companion = clamp_grade(stat_gain >= 4 ? grade - 1 : grade);
    for (const char* key : {"jade", "recruit_jade", "formation_stone", "aptitude_jade"}) {
        if (!effects.has(key)) continue;
        const std::string_view sized_as = std::string_view(key) == "jade" ? "recruit_jade" : key;
        // The crystals keep the full grade. At grade 2 with a gain of 4 the companion grade is 1,
        // which would halve them from 20 to 10.
        const int g = sized_as == "recruit_jade" ? grade : companion;
        effects.set(key, resource_amount_for_reward(sized_as, rarity, g, stat_gain));
    }
    if (effects.has("funds")) effects.set("funds", funds_scale_for_reward(rarity, companion));
    if (effects.has("martial_exp"))
        effects.set("martial_exp", exp_scale_for_reward(rarity, companion, stat_gain));
}

bool has_positive_resource(const Dict& effects) {
    for (std::string_view key : RESOURCE_KEYS)
        if (effects.has(key)) return true;
    return false;
}

std::string inferred_reward_stat(const Dict& tpl, std::string_view text) {
    static constexpr std::array<std::string_view, 7> ATTACK = {"剑", "刀", "雷", "火",
                                                               "斗", "战", "破"};
    static constexpr std::array<std::string_view, 5> DEFENSE = {"阵", "守", "护", "封", "甲"};
    static constexpr std::array<std::string_view, 5> SPEED = {"风", "影", "追", "抢先", "身法"};
    static constexpr std::array<std::string_view, 6> COMPREHENSION = {"经", "悟", "参",
                                                                      "丹", "符", "灵纹"};
    // The first list that matches wins, so a text with 破阵 gives attack although 阵 is a defense
    // word.
    if (text_has_any(text, ATTACK)) return "attack";
    if (text_has_any(text, DEFENSE)) return "defense";
    if (text_has_any(text, SPEED)) return "speed";
    if (text_has_any(text, COMPREHENSION)) return "comprehension";
    const std::string category = tpl.get_string("category", "daily");
    if (category == "battle") return "attack";
    if (category == "calamity") return "defense";
    if (category == "trade") return "initiative";
    if (category == "cultivation" || category == "inheritance") return "comprehension";
    // Reached when no keyword matches and the category is missing or not named above.
    return std::string(PROFILE_STAT_KEYS[stable_hash(text) % 6]);
}

}  // namespace veltmar::xunyuan_catalog
