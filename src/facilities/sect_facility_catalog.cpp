/*
 * Holds the name tables for caves, refinement and pills, and works out prices, chances, values and
 * loot from them and from the number tables in the header. Nothing here keeps state, so a result
 * depends on the arguments and the constant tables alone. Stars are grouped in bands of five:
 * price, sand tier and value all start from (star - 1) / 5. Loot rolls end in material(), which
 * asks the item catalogue for the definition.
 */
#include "facilities/sect_facility_catalog.h"

#include <algorithm>
#include <cmath>

#include "items/fangshi_catalog.h"
#include "people/equipment_rules.h"

namespace veltmar::facilities {

// A const at namespace scope would be private to this file; the extern declarations in the
// included header give these arrays external linkage.
const std::array<const char*, 8> REALMS{"炼气", "筑基", "结丹", "元婴",
                                        "化神", "炼虚", "合体", "大乘"};
const std::array<const char*, 8> CAVES{"云岫洞天", "碧落洞天", "栖月洞天", "琅嬛洞天",
                                       "紫霄洞天", "星河洞天", "无相洞天", "鸿蒙洞天"};
const std::array<const char*, 8> SMITHS{"灰炭小炉", "赤铁锻台", "百炼火窑",   "玄铁熔膛",
                                        "地火铸鼎", "天工炼池", "九曜神铸坛", "太初铸界"};
const std::array<const char*, 8> FURNACES{"破旧丹炉", "青铜丹炉", "赤纹丹炉", "灵火药鼎",
                                          "地脉丹炉", "百草玄鼎", "丹王宝鼎", "太上仙鼎"};
const std::array<const char*, 8> PILLS{"聚元丹", "启悟丹", "定心丹", "淬体丹",
                                       "破军丹", "玄甲丹", "御风丹", "延寿丹"};
// Shares its index with PILLS and STAT_LABELS, so a pill kind must keep the same position in all
// three.
const std::array<const char*, 8> PILL_STATS{"martial_exp", "comprehension", "initiative",
                                            "vitality",    "attack",        "defense",
                                            "speed",       "lifespan"};
const std::array<const char*, 8> STAT_LABELS{"修行值",   "先天悟性", "先天道心", "先天体魄",
                                             "先天攻击", "先天守御", "先天身法", "寿元（年）"};
const std::array<const char*, 8> KINDS{"artifact",     "martial_art", "armor", "crown",
                                       "heart_mirror", "talisman",    "boots", "accessory"};
const std::array<const char*, 8> SLOT_NAMES{"法器", "功法", "道基", "命魂",
                                            "道种", "异火", "仙骨", "灵源"};
// Runs parallel to KINDS and SLOT_NAMES. Two slots share health_value, so a stat name does not
// identify a slot.
const std::array<const char*, 8> SLOT_STATS{
    "artifact_damage",     "health_value", "battle_defense",         "crit_chance",
    "crit_damage_percent", "dodge_chance", "artifact_speed_percent", "health_value"};

namespace {

int64_t round_half_away(double v) {
    return static_cast<int64_t>(std::llround(v));
}

}  // namespace

int refine_kind_index(std::string_view kind) {
    for (int i = 0; i < 8; ++i)
        if (kind == KINDS[i]) return i;
    return -1;
}

double cave_multiplier(int index, int level) {
    if (level < 1) return 1.0;
    // A cave below level 1 gives no bonus; above that each level adds 0.2. Index 2 at level 4
    // gives 2.4 + 0.6 = 3.0.
    return CAVE_BASE[std::clamp(index, 0, 7)] + 0.2 * (level - 1);
}

int64_t refine_gold(int star) {
    if (star < 1 || star > REFINE_MAX_STARS) return 0;
    static constexpr int64_t FIRST[5] = {100, 250, 450, 700, 1000};
    if (star <= 5) return FIRST[star - 1];
    static constexpr int64_t BASE[8] = {0, 2000, 10000, 50000, 200000, 800000, 2500000, 7000000};
    const int band = (star - 1) / 5;
    // The first star of a band costs the base and each further one adds a quarter of it. Star 7 is
    // in band 1 with remainder 1, so 2000 * 1.25 = 2500. Band 0 never gets here, since stars 1 to
    // 5 return earlier.
    return round_half_away(static_cast<double>(BASE[band]) * (1.0 + 0.25 * ((star - 1) % 5)));
}

int sand_tier(int star) {
    static constexpr int BY_BAND[8] = {1, 1, 2, 2, 3, 4, 5, 6};
    return BY_BAND[std::clamp((star - 1) / 5, 0, 7)];
}

// Finds the star range by scanning sand_tier() rather than from a second table, so the text
// follows that table. Tier 2 covers bands 2 and 3 and reads as stars 11 to 20; a tier no star uses
// gets the general text.
std::string sand_description(int tier) {
    int first = 0, last = 0;
    for (int star = 1; star <= REFINE_MAX_STARS; ++star) {
        if (sand_tier(star) != tier) continue;
        if (!first) first = star;
        last = star;
    }
    if (!first) return "淬灵所用灵砂。";
    return "用于淬灵" + std::to_string(first) + "星-" + std::to_string(last) +
           "星，可叠加，最多200个一组";
}

int refine_chance(int target, int smith) {
    if (target <= 5) return 100;
    int base = target <= 10   ? 80
               : target <= 15 ? 60
               : target <= 20 ? 40
               : target <= 25 ? 25
               : target <= 30 ? 15
               : target <= 34 ? 10
                              : 5;
    // Target 12 with smith 3 gives 60 + 6 = 66. Smith 0 or less adds nothing.
    if (smith > 0) base += SMITH_SUCCESS[std::clamp(smith, 1, 8) - 1];
    return std::min(base, 100);
}

double refine_drop_chance(int target) {
    if (target <= 15) return 0.0;
    // Rises in a straight line from 10 at target 16 to 30 at target 40; target 28 gives 20.
    return 10.0 + 20.0 * (std::clamp(target, 16, 40) - 16) / 24.0;
}

double refine_value(std::string_view kind, int star) {
    const int slot = refine_kind_index(kind);
    if (slot < 0 || star <= 0) return 0.0;
    star = std::min(star, REFINE_MAX_STARS);
    const std::string_view stat = SLOT_STATS[slot];
    auto main = [&](int major) { return people::equipment_main_value(stat, major, 10); };
    const int band = (star - 1) / 5;
    const double after = main(band + 1) * REFINE_SHARES[band];
    double value;
    if (band == 0) {
        const double first = people::equipment_main_value(stat, 1, 1);
        // The first band has no earlier band to start from, so it runs from the stat's own first
        // value over four steps: star 1 gives first, star 3 the midpoint, star 5 exactly after.
        value = first + (after - first) * (star - 1) / 4.0;
    } else {
        const double before = main(band) * REFINE_SHARES[band - 1];
        // Later bands take five steps from the end of the previous one, so the value does not jump
        // at a border. Star 8 stands three fifths of the way, star 10 reaches after.
        value = before + (after - before) * (((star - 1) % 5) + 1) / 5.0;
    }
    const bool whole = slot == 0 || slot == 1 || slot == 2 || slot == 7;
    return whole ? static_cast<double>(round_half_away(value)) : value;
}

std::string pill_key(int kind, int tier) {
    return std::to_string(kind) + ":" + std::to_string(tier);
}

PillRecipe pill(int kind, int tier) {
    PillRecipe r;
    r.key = pill_key(kind, tier);
    r.kind = kind;
    r.tier = tier;
    const int t = std::clamp(tier, 1, 8) - 1;
    const int k = std::clamp(kind, 0, 7);
    // Table lookups use the clamped indexes, while key, kind and tier keep the arguments as
    // passed.
    r.name = kind == 0 ? std::string(REALMS[t]) + PILLS[0] : std::string(PILLS[k]);
    r.stat = PILL_STATS[k];
    r.effect = kind == 0 ? PILL_EXP[t] : kind == 7 ? PILL_LIFE[t] : PILL_INNATE[t];
    const double factor = kind == 0 ? 1.0 : kind == 7 ? 2.0 : 1.5;
    r.gold = round_half_away(static_cast<double>(PILL_GOLD[t]) * factor);
    r.herbs = kind == 7 ? 2 : 1;
    r.seconds = PILL_SECONDS[t];
    return r;
}

Dict material(std::string_view category, int tier) {
    return items::facility_material(std::string(category), tier);
}

// One roll picks the category: below 0.2 herb, below 0.45 sand, then a narrow crystal band,
// otherwise nothing. On map 0 crystals end at 0.53. The separate variant roll only decides whether
// the tier goes up by one.
Dict roll_material(int map_index, double roll, double variant) {
    const int m = std::clamp(map_index, 0, 5);
    if (roll < 0.2) {
        static constexpr int LOW[6] = {3, 3, 4, 5, 6, 7};
        static constexpr double UP[6] = {0.9, 0.6, 0.4, 0.4, 0.4, 0.4};
        return material("herb", LOW[m] + (variant >= UP[m] ? 1 : 0));
    }
    static constexpr double CRYSTAL_BAND[6] = {0.08, 0.08, 0.07, 0.06, 0.05, 0.05};
    if (roll >= 0.45 + CRYSTAL_BAND[m]) return Dict();
    // Maps 4 and 5 both start at tier 5, and the last map differs by its lower threshold of 0.3,
    // so the highest tier is 6.
    const int low = std::min(m + 1, 5);
    const int tier = low + (variant >= (m == 5 ? 0.3 : 0.8) ? 1 : 0);
    return material(roll < 0.45 ? "sand" : "crystal", tier);
}

}  // namespace veltmar::facilities
