/*
 * Computes the numbers of personal items and keeps their stored entries consistent with them. Flat
 * stats follow a growth curve over major tier and minor stage: the stage gives a power budget, and
 * dividing a share of it by a stat's power weight gives the stat value. Rate stats run between
 * fixed endpoints along overall progress instead. make_personal_item builds an entry from these,
 * normalize_personal_equipment_entry recomputes the derived fields of a stored one, and the power
 * sum multiplies the bonuses by the same weights. The rolls take a generator pointer, where null
 * gives a fixed result, while spelling variants come from one shared generator that has to be
 * seeded before items are made.
 */
#include "people/equipment_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <unordered_map>

#include "core/random.h"

namespace veltmar::people {

namespace {

// Curve value at minor stage 1 of each major tier. With the budget, share and weight used below,
// these are also the main artifact_damage values: 90 * (100 / 50) * 2/3 / 1.2 = 100 at the first
// stage.
constexpr std::array<double, 8> EQUIPMENT_DAMAGE_STARTS = {100,   360,   2800,   8500,
                                                           32000, 65000, 105000, 150000};
// End point of the last major tier, which has no following start to aim for.
constexpr double EQUIPMENT_FINAL_DAMAGE = 210000.0;
// A tier's last minor stage stops at the next start divided by this, so moving up a major tier is
// a jump of a fifth: tier 1 ends at 360 / 1.2 = 300, and tier 2 opens at 360.
constexpr double EQUIPMENT_MAJOR_UPGRADE_MULTIPLIER = 1.2;
constexpr double EQUIPMENT_BUDGET_REFERENCE_DAMAGE = 50.0;
constexpr double EQUIPMENT_BASE_BUDGET = 90.0;
constexpr double ARTIFACT_MAIN_POWER_SHARE = 2.0 / 3.0;
// Rate substat ranges are the reference rate scaled by the tier's share of this total.
constexpr double RATE_SHARE_REFERENCE = 0.34;
// Widens both ends of a special item's substat range, before the rate caps are applied.
constexpr double SPECIAL_RANGE_MULTIPLIER = 1.18;
// Floor for both ends of a range, so that a cap used up by the main value still leaves a positive
// substat.
constexpr double MIN_SUBSTAT_BOUND = 0.0001;

// One row per facility cap 1 to 8, one column per substat tier 1 to 6. Each row adds up to 100, so
// the entries read as percentages, though the roll sums the row itself.
constexpr std::array<std::array<double, 6>, 8> EQUIPMENT_SUBSTAT_TIER_WEIGHTS = {{
    {72, 20, 7, 1, 0, 0},
    {58, 26, 12, 3, 1, 0},
    {44, 28, 17, 7, 3, 1},
    {34, 28, 21, 10, 5, 2},
    {26, 25, 23, 14, 8, 4},
    {20, 23, 24, 16, 10, 7},
    {14, 19, 23, 19, 14, 11},
    {9, 13, 18, 19, 20, 21},
}};

constexpr std::array<const char*, 8> TIER_NAMES = {"残品", "凡品", "良品", "上品",
                                                   "珍品", "灵品", "仙品", "道品"};
constexpr std::array<const char*, 8> TIER_COLORS = {"#8B9098", "#F2F2E8", "#2b8f4c", "#186bae",
                                                    "#49158c", "#e16211", "#c4233e", "#e16211"};
constexpr std::array<const char*, 6> SUBSTAT_TIER_NAMES = {"凡品", "良品", "上品",
                                                           "珍品", "灵品", "仙品"};
constexpr std::array<const char*, 6> SUBSTAT_TIER_COLORS = {"#FFFFFF", "#2b8f4c", "#186bae",
                                                            "#49158c", "#e16211", "#c4233e"};
constexpr std::array<const char*, 3> ARTIFACT_TYPES = {"sword", "banner", "wheel_mirror"};

// low and high are the reference rates at the first and last stage, before the substat tier's
// share is taken.
struct RateEndpoints {
    double low;
    double high;
    double substat_cap;
    double item_cap;  // cap of main + substat when the substat is also the main stat
};

RateEndpoints substat_rate_endpoints(std::string_view key) {
    if (key == "armor_penetration") return {0.005, 0.08, 0.10, 0.10};
    if (key == "damage_reduction") return {0.003, 0.05, 0.06, 0.06};
    if (key == "crit_chance") return {0.009, 0.06, 0.08, 0.2};
    if (key == "artifact_speed_percent") return {0.008, 0.18, 0.25, 3.0};
    if (key == "crit_damage_percent") return {0.02, 0.32, 0.40, 2.0};
    if (key == "lifesteal_percent") return {0.01, 0.14, 0.18, 0.2};
    if (key == "dodge_chance") return {0.006, 0.10, 0.18, 0.2};
    return {0.008, 0.14, 0.25, 0.25};
}

// Main-stat rates at the first and last stage. armor_penetration, damage_reduction and
// lifesteal_percent have no line of their own and take the last one.
std::pair<double, double> main_rate_endpoints(std::string_view key) {
    if (key == "crit_chance") return {0.01, 0.18};
    if (key == "crit_damage_percent") return {0.05, 1.2};
    if (key == "dodge_chance") return {0.008, 0.16};
    if (key == "artifact_speed_percent") return {0.03, 1.2};
    return {0.01, 0.15};
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
int clamp_major(int major) {
    return std::clamp(major, 1, EQUIPMENT_MAJOR_TIERS);
}
int clamp_minor(int minor) {
    return std::clamp(minor, 1, EQUIPMENT_MINOR_STAGES);
}
int clamp_substat_tier(int tier) {
    return std::clamp(tier, 1, EQUIPMENT_SUBSTAT_TIERS);
}

// One generator shared by all newly made items, so the variant an item gets depends on how many
// were made before it.
SeededRandom& item_name_generator() {
    // Seeded from the host's seed at start-up.
    static SeededRandom rng(0);
    return rng;
}

// Returns a pointer into the static table, so it stays valid; null means an unknown kind.
const EquipmentSlotDef* find_slot_def(std::string_view kind) {
    for (const EquipmentSlotDef& def : equipment_slot_defs()) {
        if (def.kind == kind) return &def;
    }
    return nullptr;
}

// The family is written 1-based in the last part: an artifact of major 3 and family 1 gives
// "personal_artifact_03_02". personal_item_family reads that part back, so the two must change
// together.
std::string catalog_id_for(std::string_view kind, int major, int family) {
    char buf[96];
    if (kind == "artifact") {
        std::snprintf(buf, sizeof buf, "personal_artifact_%02d_%02d", major, family + 1);
    } else if (kind == "martial_art") {
        std::snprintf(buf, sizeof buf, "personal_art_%02d_%02d", major, family + 1);
    } else {
        std::snprintf(buf, sizeof buf, "personal_%s_%02d_%02d", std::string(kind).c_str(), major,
                      family + 1);
    }
    return buf;
}

}  // namespace

// The last column is the main stat each kind carries. A kind added here also needs an allowed
// substat list and a name table, whose number of kinds is checked against this one.
const std::vector<EquipmentSlotDef>& equipment_slot_defs() {
    static const std::vector<EquipmentSlotDef> defs = {
        {"artifact", "法器", 0, "artifact_damage"},
        {"martial_art", "功法", 0, "health_value"},
        {"armor", "道基", 2, "battle_defense"},
        {"crown", "命魂", 3, "crit_chance"},
        {"heart_mirror", "道种", 4, "crit_damage_percent"},
        {"talisman", "异火", 5, "dodge_chance"},
        {"boots", "仙骨", 6, "artifact_speed_percent"},
        {"accessory", "灵源", 7, "health_value"},
    };
    return defs;
}

// An unknown kind still gets a usable definition, with a generic slot word and artifact_damage as
// main stat, so callers need no failure path.
EquipmentSlotDef equipment_slot_def(std::string_view kind) {
    const EquipmentSlotDef* def = find_slot_def(kind);
    if (def != nullptr) return *def;
    return {std::string(kind), "装备", 0, "artifact_damage"};
}

// Artifacts have families 0 to 2, the other kinds 0 and 1. The name lookup clamps to 1, so
// artifact family 2 is given the words of family 1.
int equipment_family_max(std::string_view kind) {
    return kind == "artifact" ? 2 : 1;
}

std::string personal_item_list_key(std::string_view kind) {
    return kind == "martial_art" ? "martial_arts" : "equipment";
}

std::string personal_item_kind(const Dict& entry) {
    std::string kind = entry.get_string("kind");
    return kind.empty() ? entry.get_string("category") : kind;
}

// major_tier is 1-based and tier 0-based, so a tier of 2 gives major 3. An entry with neither
// counts as major 1.
int personal_item_major(const Dict& entry) {
    if (entry.has("major_tier")) return clamp_major(static_cast<int>(entry.get_int("major_tier")));
    return clamp_major(static_cast<int>(entry.get_int("tier", 0)) + 1);
}

int personal_item_minor(const Dict& entry) {
    return clamp_minor(static_cast<int>(entry.get_int("minor_stage", 1)));
}

// Puts both steps on one scale from 1 to 80: major 3, minor 4 gives 24. best_personal_item ranks
// by it.
int personal_item_level(const Dict& entry) {
    return (personal_item_major(entry) - 1) * 10 + personal_item_minor(entry);
}

// Tries four sources in order: the visible name, the stored family, the catalog id, and finally 0.
// The name is compared with the words of the entry's own tier, so words of another tier do not
// decide.
int personal_item_family(const Dict& entry) {
    std::string kind = personal_item_kind(entry);
    int family_max = equipment_family_max(kind);
    if (equipment_kind_has_names(kind)) {
        std::string name = entry.get_string("name");
        int tier_index = personal_item_major(entry) - 1;
        for (int index = 0; index <= 1; ++index) {
            if (equipment_name_matches(name, kind, tier_index, index)) return index;
        }
    }
    if (entry.has("family")) {
        return std::clamp(static_cast<int>(entry.get_int("family")), 0, family_max);
    }
    std::string id = entry.get_string("catalog_id");
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = id.find('_', start);
        parts.push_back(id.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    // Ids built by catalog_id_for have at least four parts. The last one is used instead of a
    // fixed position because heart_mirror contains an underscore itself and gives five.
    if (parts.size() >= 4) {
        int last = 0;
        // std::stoi throws on text that is no number or is too large; that is read as 1, which
        // becomes family 0.
        try {
            last = std::stoi(parts.back());
        } catch (...) {
            last = 1;
        }
        return std::clamp(last - 1, 0, family_max);
    }
    return 0;
}

std::string equipment_tier_name(int tier_index) {
    return TIER_NAMES[static_cast<size_t>(std::clamp(tier_index, 0, 7))];
}
std::string equipment_tier_color(int tier_index) {
    return TIER_COLORS[static_cast<size_t>(std::clamp(tier_index, 0, 7))];
}
// Substat tiers are 1-based here, unlike the 0-based index of equipment_tier_name.
std::string equipment_substat_tier_name(int substat_tier) {
    return SUBSTAT_TIER_NAMES[static_cast<size_t>(clamp_substat_tier(substat_tier) - 1)];
}
std::string equipment_substat_tier_color(int substat_tier) {
    return SUBSTAT_TIER_COLORS[static_cast<size_t>(clamp_substat_tier(substat_tier) - 1)];
}

// Call this before the first make_personal_item; until then the generator runs from seed 0 and
// gives the same picks each time.
void seed_item_name_generator(uint64_t seed) {
    item_name_generator().seed(seed);
}

// ---- values ----

const std::vector<std::string>& equipment_substat_keys() {
    // The complete set of stats that count: the power sum walks this list, and a substat key
    // outside it is replaced.
    static const std::vector<std::string> keys = {
        "armor_penetration",      "damage_reduction",   "health_value",    "crit_chance",
        "artifact_speed_percent", "dodge_chance",       "artifact_damage", "battle_defense",
        "lifesteal_percent",      "crit_damage_percent"};
    return keys;
}

// The order inside each list matters. The family indexes into it for the fallback, so an artifact
// of family 0, 1 or 2 falls back to health_value, crit_chance or battle_defense, and a roll
// without a generator takes the first element.
const std::vector<std::string>& equipment_allowed_substats(std::string_view kind) {
    static const std::unordered_map<std::string_view, std::vector<std::string>> allowed = {
        {"artifact",
         {"health_value", "crit_chance", "battle_defense", "artifact_damage",
          "artifact_speed_percent", "armor_penetration"}},
        {"martial_art",
         {"artifact_damage", "crit_chance", "battle_defense", "health_value", "lifesteal_percent",
          "armor_penetration"}},
        {"armor",
         {"health_value", "artifact_damage", "crit_chance", "battle_defense", "crit_damage_percent",
          "damage_reduction"}},
        {"crown",
         {"health_value", "artifact_damage", "battle_defense", "crit_chance", "crit_damage_percent",
          "damage_reduction"}},
        {"heart_mirror",
         {"health_value", "artifact_damage", "battle_defense", "crit_damage_percent",
          "artifact_speed_percent"}},
        {"talisman",
         {"health_value", "artifact_damage", "battle_defense", "crit_chance",
          "artifact_speed_percent"}},
        {"boots",
         {"health_value", "artifact_damage", "battle_defense", "artifact_speed_percent",
          "dodge_chance"}},
        {"accessory",
         {"lifesteal_percent", "artifact_damage", "battle_defense", "health_value",
          "crit_damage_percent"}},
    };
    static const std::vector<std::string> none;
    auto it = allowed.find(kind);
    return it == allowed.end() ? none : it->second;
}

// Rates are stored as fractions, so 0.05 means five percent; other keys, unknown ones included,
// are treated as flat points. The choice decides formula, rounding and display together.
bool equipment_stat_is_rate(std::string_view stat_key) {
    return stat_key == "crit_chance" || stat_key == "artifact_speed_percent" ||
           stat_key == "dodge_chance" || stat_key == "lifesteal_percent" ||
           stat_key == "crit_damage_percent" || stat_key == "armor_penetration" ||
           stat_key == "damage_reduction";
}

// Maps the 80 stages onto 0 to 1: major 1 minor 1 is 0 / 79, major 8 minor 10 is 79 / 79.
double equipment_stage_progress(int major, int minor) {
    return ((clamp_major(major) - 1) * 10 + clamp_minor(minor) - 1) / 79.0;
}

// Interpolates geometrically, so each minor stage multiplies by the same factor within a tier.
// Major 1 runs from 100 / 50 = 2 to 300 / 50 = 6, and major 2 opens at 360 / 50 = 7.2.
double equipment_stage_growth(int major, int minor) {
    size_t t = static_cast<size_t>(clamp_major(major) - 1);
    double start = EQUIPMENT_DAMAGE_STARTS[t];
    double finish = t < 7 ? EQUIPMENT_DAMAGE_STARTS[t + 1] / EQUIPMENT_MAJOR_UPGRADE_MULTIPLIER
                          : EQUIPMENT_FINAL_DAMAGE;
    double p = (clamp_minor(minor) - 1) / 9.0;
    return start * std::pow(finish / start, p) / EQUIPMENT_BUDGET_REFERENCE_DAMAGE;
}

// The whole-number power budget of a stage: 90 * 2 = 180 at the first stage and 90 * 6 = 540 at
// major 1 minor 10.
int64_t equipment_combat_budget_for_stage(int major, int minor) {
    return static_cast<int64_t>(
        std::round(EQUIPMENT_BASE_BUDGET * equipment_stage_growth(major, minor)));
}

double equipment_main_value(std::string_view stat_key, int major, int minor, bool /*special*/) {
    if (equipment_stat_is_rate(stat_key)) {
        auto [base, top] = main_rate_endpoints(stat_key);
        // The exponent above 1 keeps rates low in the early stages and lets them rise faster
        // towards the end; both endpoints are still met exactly.
        return lerp(base, top, std::pow(equipment_stage_progress(major, minor), 1.25));
    }
    double raw = EQUIPMENT_BASE_BUDGET * equipment_stage_growth(major, minor) *
                 ARTIFACT_MAIN_POWER_SHARE / equipment_power_weight(stat_key);
    // The small margin keeps an exact stage value (300.0000001) from jumping up one.
    return std::max(1.0, std::ceil(raw - 1e-7));
}

// The bands touch without overlapping: tier 1 is 0.10 to 0.14, tier 2 is 0.14 to 0.18, tier 6 is
// 0.30 to 0.34. That last edge equals RATE_SHARE_REFERENCE, so the best tier can reach the full
// reference rate.
SubstatRange equipment_substat_power_ratio_range(int substat_tier) {
    double centre = 0.12 + 0.04 * (clamp_substat_tier(substat_tier) - 1);
    return {centre - 0.02, centre + 0.02};
}

SubstatRange equipment_substat_value_range(std::string_view stat_key, int substat_tier,
                                           bool special, int major, int minor,
                                           std::string_view main_stat) {
    int tier = clamp_substat_tier(substat_tier);
    // Without a major tier, one is inferred from the substat tier: tier 1 stands for major 1, tier
    // 3 for major 4, tier 6 for major 7.
    int ref_major = major > 0 ? clamp_major(major) : (tier == 1 ? 1 : clamp_major(tier + 1));
    int ref_minor = clamp_minor(minor);
    SubstatRange share = equipment_substat_power_ratio_range(tier);
    double special_scale = special ? SPECIAL_RANGE_MULTIPLIER : 1.0;
    SubstatRange out;
    if (!equipment_stat_is_rate(stat_key)) {
        // The share is taken from the main stat's part of the budget. For artifact_damage of tier
        // 1 at the first stage that is 180 * 2/3 = 120, its 0.10 to 0.14 is 12 to 16.8 power, and
        // dividing by 1.2 gives 10 to 14.
        double main_power =
            static_cast<double>(equipment_combat_budget_for_stage(ref_major, ref_minor)) *
            ARTIFACT_MAIN_POWER_SHARE;
        double weight = equipment_power_weight(stat_key);
        out.min = main_power * share.min / weight * special_scale;
        out.max = main_power * share.max / weight * special_scale;
    } else {
        RateEndpoints ends = substat_rate_endpoints(stat_key);
        double progress = equipment_stage_progress(ref_major, ref_minor);
        double reference = lerp(ends.low, ends.high, std::pow(progress, 1.1));
        // Lifts early critical chance by a fifth and fades the lift out by progress 30 / 79, which
        // is major 4 minor 1; min keeps it from dropping below 1.0 later.
        if (stat_key == "crit_chance")
            reference *= lerp(1.2, 1.0, std::min(1.0, progress * 79.0 / 30.0));
        out.min = reference * share.min / RATE_SHARE_REFERENCE * special_scale;
        out.max = reference * share.max / RATE_SHARE_REFERENCE * special_scale;
        double cap = ends.substat_cap;
        // On the main stat the substat may use just what the main value leaves under the item cap.
        // Critical chance at major 8 minor 10 has a main value of 0.18, so 0.2 leaves 0.02 instead
        // of the usual 0.08.
        if (stat_key == main_stat) {
            double main_value = equipment_main_value(main_stat, ref_major, ref_minor);
            cap = std::min(ends.substat_cap, std::max(0.0, ends.item_cap - main_value));
        }
        if (out.max > cap) {
            // Shrinks the lower end by the same factor, so the range keeps its proportions: with a
            // cap of 0.02, a range of 0.053 to 0.06 becomes about 0.0176 to 0.02. It has to run
            // before max is overwritten.
            out.min = out.max > 0.0 ? out.min * cap / out.max : cap;
            out.max = cap;
        }
    }
    out.min = std::max(MIN_SUBSTAT_BOUND, out.min);
    out.max = std::max(MIN_SUBSTAT_BOUND, out.max);
    return out;
}

// The fixed middle value, used where nothing is rolled: a range of 10 to 14 gives 12. Flat stats
// are rounded to whole points, rates are not.
double equipment_substat_value(std::string_view stat_key, int substat_tier, bool special, int major,
                               int minor, std::string_view main_stat) {
    SubstatRange r =
        equipment_substat_value_range(stat_key, substat_tier, special, major, minor, main_stat);
    double mid = (r.min + r.max) / 2.0;
    return equipment_stat_is_rate(stat_key) ? mid : std::round(mid);
}

double roll_equipment_substat_value(SeededRandom* rng, std::string_view stat_key, int substat_tier,
                                    bool special, int major, int minor,
                                    std::string_view main_stat) {
    if (rng == nullptr) {
        return equipment_substat_value(stat_key, substat_tier, special, major, minor, main_stat);
    }
    SubstatRange r =
        equipment_substat_value_range(stat_key, substat_tier, special, major, minor, main_stat);
    if (equipment_stat_is_rate(stat_key)) return rng->randf_range(r.min, r.max);
    // Flat rolls use whole numbers inside the range. If it holds none, as with 10.2 to 10.8, low
    // becomes 11 and high is raised to match, so the generator never gets reversed bounds.
    int64_t low = static_cast<int64_t>(std::ceil(r.min));
    int64_t high = std::max(low, static_cast<int64_t>(std::floor(r.max)));
    return static_cast<double>(rng->randi_range(low, high));
}

std::string normalized_equipment_substat_key(std::string_view key) {
    for (const std::string& k : equipment_substat_keys()) {
        if (k == key) return k;
    }
    return "crit_chance";
}

std::string fallback_equipment_substat_key(std::string_view kind, int family) {
    const auto& allowed = equipment_allowed_substats(kind);
    if (allowed.empty()) return "crit_chance";
    return allowed[static_cast<size_t>(
        std::clamp(family, 0, static_cast<int>(allowed.size()) - 1))];
}

// Checks twice: the key must be known, then allowed for the kind. An unknown key first becomes
// crit_chance and stays so where the kind allows it; a known but disallowed key, such as
// lifesteal_percent on an artifact, takes the family's fallback.
std::string resolved_equipment_substat_key(std::string_view kind, int family,
                                           std::string_view key) {
    std::string resolved =
        key.empty() ? fallback_equipment_substat_key(kind, family) : std::string(key);
    resolved = normalized_equipment_substat_key(resolved);
    const auto& allowed = equipment_allowed_substats(kind);
    if (std::find(allowed.begin(), allowed.end(), resolved) == allowed.end()) {
        return fallback_equipment_substat_key(kind, family);
    }
    return resolved;
}

std::string roll_equipment_substat_key(SeededRandom* rng, std::string_view kind) {
    const auto& allowed = equipment_allowed_substats(kind);
    if (allowed.empty()) return "crit_chance";
    if (rng == nullptr) return allowed.front();
    return allowed[static_cast<size_t>(
        rng->randi_range(0, static_cast<int64_t>(allowed.size()) - 1))];
}

// Walks the weights of the facility's row until the running sum reaches the roll. At cap 1 a roll
// of 80 passes 72 and stops at 92, giving tier 2. Without a generator the roll is half the total,
// which gives tier 1 at cap 1 and tier 4 at cap 8.
int roll_equipment_substat_tier(SeededRandom* rng, const Dict& state) {
    const auto& row =
        EQUIPMENT_SUBSTAT_TIER_WEIGHTS[static_cast<size_t>(artifact_facility_cap(state) - 1)];
    double total = 0.0;
    for (double w : row) total += w;
    double roll = rng != nullptr ? rng->randf() * total : total * 0.5;
    double sum = 0.0;
    for (size_t i = 0; i < row.size(); ++i) {
        sum += row[i];
        if (roll <= sum) return static_cast<int>(i) + 1;
    }
    return 1;
}

int roll_equipment_substat_tier_near_major(SeededRandom* rng, int major, int choice_tier) {
    // The window is two tiers either side of major - 1, cut to 1 to 6: major 5 gives 2 to 6, major
    // 1 gives 1 to 3.
    int centre = std::clamp(major - 1, 1, 6);
    int low = std::max(1, centre - 2);
    int high = std::min(6, centre + 2);
    int tier = rng != nullptr ? static_cast<int>(rng->randi_range(low, high))
                              : static_cast<int>(std::round((low + high) / 2.0));
    // A choice tier of 1, 2 or 3 shifts the result by -1, 0 or +1; the second clamp holds it
    // inside the same window.
    tier += std::clamp(choice_tier, 1, 3) - 2;
    return std::clamp(tier, low, high);
}

// ---- bonuses and power ----

void normalize_equipment_combat_bonuses(Dict bonuses, std::string_view main_stat, int major,
                                        int minor, std::string_view substat_key,
                                        double substat_value) {
    // The main value is recomputed from the stage and overwrites what the bonuses held, so a stale
    // main value cannot survive.
    double main_value = equipment_main_value(main_stat, major, minor);
    if (substat_key == main_stat) {
        // A negative substat_value means unknown: the part of the stored sum above the main value
        // is then taken as the substat, and a missing sum gives none.
        double extra = substat_value >= 0.0 ? substat_value
                                            : bonuses.get_float(main_stat, main_value) - main_value;
        bonuses.set(main_stat, main_value + std::max(0.0, extra));
    } else {
        bonuses.set(main_stat, main_value);
    }
}

Dict equipment_combat_bonuses(std::string_view main_stat, int major, int minor,
                              std::string_view substat_key, int substat_tier, bool special,
                              double substat_value) {
    Dict bonuses;
    bonuses.set(main_stat, equipment_main_value(main_stat, major, minor));
    SubstatRange r =
        equipment_substat_value_range(substat_key, substat_tier, special, major, minor, main_stat);
    double value = substat_value >= 0.0 ? substat_value
                                        : equipment_substat_value(substat_key, substat_tier,
                                                                  special, major, minor, main_stat);
    // A given value is forced into the range of its tier and stage, so the result can be lower or
    // higher than what the caller passed.
    value = std::clamp(value, r.min, r.max);
    // Adds instead of setting, because the substat may share its key with the main stat: 100 main
    // and 12 extra artifact_damage end up as one entry of 112.
    bonuses.set(substat_key, bonuses.get_float(substat_key, 0.0) + value);
    normalize_equipment_combat_bonuses(bonuses, main_stat, major, minor, substat_key, value);
    return bonuses;
}

// Power per unit of a stat. Values are divided by it and power is multiplied by it, so changing a
// weight moves flat stat values as well as ratings. Rates need large weights as they are
// fractions: 0.01 critical chance is worth 53. An unknown key weighs 1, which keeps the division
// defined.
double equipment_power_weight(std::string_view stat_key) {
    static const std::unordered_map<std::string_view, double> weights = {
        {"health_value", 0.15},         {"artifact_damage", 1.2},
        {"battle_defense", 0.9},        {"crit_chance", 5300},
        {"crit_damage_percent", 21200}, {"artifact_speed_percent", 35300},
        {"dodge_chance", 66200},        {"lifesteal_percent", 26500},
        {"armor_penetration", 12000},   {"damage_reduction", 66200},
    };
    auto it = weights.find(stat_key);
    return it == weights.end() ? 1.0 : it->second;
}

double equipment_combat_effect_power(const Dict& entry) {
    Dict bonuses = entry.get_dict("combat_bonuses");
    double power = 0.0;
    for (const std::string& key : equipment_substat_keys()) {
        power += bonuses.get_float(key, 0.0) * equipment_power_weight(key);
    }
    return power;
}

// Normalizes first, so the power reflects the current rules and not outdated bonuses; this writes
// to the entry where it differs.
double personal_item_bonus_power(Dict entry) {
    normalize_personal_equipment_entry(entry);
    return equipment_combat_effect_power(entry);
}

// ---- items ----

Dict make_personal_item(std::string_view kind, int major, int minor, int family, bool special,
                        std::string_view substat_key, int substat_tier, double substat_value) {
    int major_tier = clamp_major(major);
    int tier_index = major_tier - 1;
    int fam = std::clamp(family, 0, equipment_family_max(kind));
    EquipmentSlotDef def = equipment_slot_def(kind);
    std::string key = resolved_equipment_substat_key(kind, fam, substat_key);
    // Without a substat tier, the one below the major is used, held to 1 to 6: major 1 gives 1 and
    // major 8 gives 6.
    int sub_tier = clamp_substat_tier(substat_tier > 0 ? substat_tier : major_tier - 1);
    if (substat_value < 0.0) {
        substat_value =
            equipment_substat_value(key, sub_tier, special, major, minor, def.main_stat);
    }
    Dict bonuses = equipment_combat_bonuses(def.main_stat, major, minor, key, sub_tier, special,
                                            substat_value);
    double main_value = equipment_main_value(def.main_stat, major, minor);
    // Keeps the substat's own part as it came out of the clamp; on a shared key the main value has
    // to be taken off the sum.
    double stored = bonuses.get_float(key) - (key == def.main_stat ? main_value : 0.0);
    SubstatRange range =
        equipment_substat_value_range(key, sub_tier, special, major, minor, def.main_stat);

    Dict item;
    item.set("equipment_balance_version", EQUIPMENT_BALANCE_VERSION);
    item.set("kind", std::string(kind));
    item.set("category", std::string(kind));
    item.set("slot", def.slot);
    item.set("major_tier", major);
    item.set("minor_stage", minor);
    item.set("family", fam);
    item.set("tier", tier_index);
    item.set("tier_level_index", tier_index);
    item.set("tier_name", equipment_tier_name(tier_index));
    item.set("color", equipment_tier_color(tier_index));
    item.set("main_combat_stat", def.main_stat);
    item.set("main_stat_color", "#FFFFFF");
    item.set("substat_key", key);
    item.set("substat_tier", sub_tier);
    item.set("substat_tier_name", equipment_substat_tier_name(sub_tier));
    item.set("substat_color", equipment_substat_tier_color(sub_tier));
    item.set("substat_value", stored);
    item.set("substat_value_min", range.min);
    item.set("substat_value_max", range.max);
    item.set("special", special);
    item.set("combat_bonuses", bonuses);
    item.set("bonuses", Dict());
    item.set("source", "xunyuan");
    // A first name in the base spelling. It has to be there before the refresh below, which finds
    // the family from it.
    item.set("name",
             equipment_item_name(major_tier, equipment_kind_name(kind, tier_index, fam, def.slot),
                                 clamp_minor(minor)));
    // Set before the refresh, which would otherwise settle on the base spelling, as no owner seed
    // is passed. Each item uses up one draw.
    item.set("name_variant", item_name_generator().randi_range(0, 2));
    item.set("catalog_id", catalog_id_for(kind, major_tier, fam));
    // The family was clamped to 0 to 2 for artifacts above, which matches the three types.
    if (kind == "artifact") item.set("artifact_type", ARTIFACT_TYPES[static_cast<size_t>(fam)]);
    item.set("desc", combat_bonus_desc(bonuses, key, sub_tier, def.main_stat, stored));
    refresh_equipment_name(item);
    return item;
}

void normalize_personal_equipment_entry(Dict entry) {
    if (entry.empty()) return;
    // Written only where they differ: each write counts as a change of the entry, and every
    // person's power is worked out through here (the save's copy and the power cache then
    // hold for an entry already in shape).
    const Dict& read = entry;
    auto put = [&](std::string_view key, Value v) {
        const Value* now = read.find(key);
        if (!now || !(*now == v)) entry.set(key, std::move(v));
    };
    std::string kind = personal_item_kind(entry);
    // Without a kind or any tier there is nothing to compute from, so such an entry is left as it
    // is.
    if (kind.empty() || (!entry.has("major_tier") && !entry.has("tier"))) return;
    int major = personal_item_major(entry);
    int minor = personal_item_minor(entry);
    // Read before the name is rewritten below, because the family may be recognisable from the old
    // name alone.
    int family = personal_item_family(entry);
    if (equipment_kind_has_names(kind)) {
        put("slot", equipment_slot_def(kind).slot);
        refresh_equipment_name(entry);
    }
    std::string main_stat = equipment_slot_def(kind).main_stat;
    std::string key = entry.get_string("substat_key");
    if (key.empty()) {
        key = fallback_equipment_substat_key(kind, family);
        put("substat_key", key);
    }
    key = resolved_equipment_substat_key(kind, family, key);
    // A missing substat tier defaults to the major tier, held to 6 for the two highest majors.
    int sub_tier = clamp_substat_tier(static_cast<int>(entry.get_int("substat_tier", major)));
    bool special = entry.get_bool("special", false);
    SubstatRange bounds =
        equipment_substat_value_range(key, sub_tier, special, major, minor, main_stat);
    double stored = entry.get_float("substat_value", -1.0);

    // An entry from an older balance keeps its relative place in the range, not its number: 15 in
    // an old range of 10 to 20 lands in the middle of the new one. Missing or equal old bounds
    // also give the middle. A missing version counts as old, and writing the current one keeps
    // this from running again.
    if (entry.get_int("equipment_balance_version", EQUIPMENT_LEGACY_BALANCE_VERSION) <
        EQUIPMENT_BALANCE_VERSION) {
        double old_min = entry.get_float("substat_value_min", stored);
        double old_max = entry.get_float("substat_value_max", stored);
        double ratio = old_max > old_min
                           ? std::clamp((stored - old_min) / (old_max - old_min), 0.0, 1.0)
                           : 0.5;
        stored = lerp(bounds.min, bounds.max, ratio);
        put("equipment_balance_version", EQUIPMENT_BALANCE_VERSION);
    }
    if (stored < 0.0) {
        // A substat on the main stat shares its bonus entry with the main value: only the
        // part above the main value is the substat's.
        const Dict held_bonuses = entry.get_dict("combat_bonuses");
        const Value* held = held_bonuses.find(key);
        if (held != nullptr && held->is_number()) {
            stored = held->as_float() -
                     (key == main_stat ? equipment_main_value(main_stat, major, minor) : 0.0);
        }
    }
    // Still negative means neither the field nor the bonuses gave a usable value, so the middle of
    // the range stands in.
    if (stored < 0.0) {
        stored = equipment_substat_value(key, sub_tier, special, major, minor, main_stat);
    }
    stored = std::clamp(stored, bounds.min, bounds.max);
    bool flat = !equipment_stat_is_rate(key);
    if (flat) stored = std::round(stored);

    Dict bonuses =
        equipment_combat_bonuses(main_stat, major, minor, key, sub_tier, special, stored);
    // Rounding can step just past a fractional bound, and the bonuses are clamped again. With
    // bounds of 13.33 to 18.67, a value of 18.67 rounds to 19 and is cut back to 18.67; max
    // restores the 19. On a shared key the sum is already larger and stays.
    if (flat) bonuses.set(key, std::max(bonuses.get_float(key), stored));
    entry.erase("upgrade_main_value_floor");
    entry.erase("upgrade_substat_value_floor");

    double main_value = equipment_main_value(main_stat, major, minor);
    // Taken back from the final bonuses, so the stored field, the bonuses and the description
    // agree.
    double substat_value = bonuses.get_float(key) - (key == main_stat ? main_value : 0.0);
    put("combat_bonuses", bonuses);
    put("main_combat_stat", main_stat);
    put("major_tier", major);
    put("minor_stage", minor);
    put("family", family);
    put("substat_key", key);
    put("substat_tier", sub_tier);
    put("substat_value", substat_value);
    put("substat_value_min", bounds.min);
    put("substat_value_max", bounds.max);
    put("desc", combat_bonus_desc(bonuses, key, sub_tier, main_stat, substat_value));
}

// Brings both entries into the current form, the old one first; no level or value passes from one
// to the other.
void ensure_personal_item_upgrade(Dict new_entry, Dict old_entry) {
    normalize_personal_equipment_entry(old_entry);
    normalize_personal_equipment_entry(new_entry);
}

void normalize_personal_artifact_entry(Dict entry) {
    if (personal_item_kind(entry) == "artifact") normalize_personal_equipment_entry(entry);
}

// Picks the highest level; on a tie the earlier entry stays. An empty kind accepts every kind, and
// elements that are no dictionaries are skipped. The entry returned is a duplicate, so use index
// to reach the one in the list; -1 means nothing matched.
Dict best_personal_item(const Array& entries, std::string_view kind) {
    int64_t best_index = -1;
    int best_level = 0;
    Dict best;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].is_dict()) continue;
        Dict e = entries[i].as_dict();
        if (!kind.empty() && personal_item_kind(e) != kind) continue;
        int level = personal_item_level(e);
        if (best_index < 0 || level > best_level) {
            best_index = static_cast<int64_t>(i);
            best_level = level;
            best = e;
        }
    }
    if (best_index < 0) {
        return Dict{{"index", -1}, {"level", 0}, {"entry", Dict()}, {"family", 0}};
    }
    return Dict{{"index", best_index},
                {"level", best_level},
                {"entry", best.duplicate(true)},
                {"family", personal_item_family(best)}};
}

// Turns the 0-based level index into a 1-based major tier: index 2 allows major 3, and a missing
// index allows major 1.
int item_major_cap(const Dict& person) {
    return std::clamp(static_cast<int>(person.get_int("jianghu_level_index", 0)) + 1, 1, 8);
}

int artifact_facility_cap(const Dict& state) {
    // A furnace may be stored as a dictionary with a level or as a plain number; both default to
    // level 1.
    auto furnace_level = [](const Value& v) -> int64_t {
        if (v.is_dict()) return v.as_dict().get_int("level", 1);
        return v.as_int(1);
    };
    // Takes the highest level among all the keys, not a sum: a pavilion of 3 with furnaces of 5
    // and 2 gives 5. Starting from 1 covers a state with none of them.
    int64_t cap = 1;
    for (const char* key :
         {"refining_pavilion_level", "refining_furnace_level", "artifact_furnace_level"}) {
        const Value* v = state.find(key);
        if (v != nullptr) cap = std::max(cap, v->as_int(1));
    }
    for (const char* key : {"refining_furnaces", "owned_furnaces", "artifact_furnaces"}) {
        const Value* v = state.find(key);
        if (v == nullptr) continue;
        if (v->is_array()) {
            for (const Value& f : v->as_array()) cap = std::max(cap, furnace_level(f));
        } else if (v->is_dict()) {
            for (const auto& [name, f] : v->as_dict()) cap = std::max(cap, furnace_level(f));
        }
    }
    // The range 1 to 8 is relied on by roll_equipment_substat_tier, which uses the cap minus one
    // as a row index.
    return static_cast<int>(std::clamp<int64_t>(cap, 1, 8));
}

}  // namespace veltmar::people
