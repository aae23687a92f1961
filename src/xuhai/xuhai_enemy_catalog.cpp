/*
 * Turns the packaged enemy and route tables into enemy records. Raiders are built whole, one per
 * level, while bosses are cached as partial records that boss_data completes for a route. Both
 * caches fill on first use, and level_data and boss_data copy from them before route fields are
 * written. A boss is scaled from the strongest raider of its route, so a change to raider figures
 * moves the bosses too. Level draws use the caller's generator; gear substats use a private fixed
 * stream.
 */
#include "xuhai/xuhai_enemy_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/battle_run_factory_rules.h"
#include "core/utf8.h"
#include "items/formation_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "people/sect_identity_rules.h"
#include "platform/packaged_data.h"

namespace veltmar::xuhai::enemies {

namespace {

const Dict& table() {
    static const Dict t = [] {
        Value v = platform::packaged_data_table("data/xuhai_enemies.json");
        // Anything but a dictionary becomes an empty one, which is then kept for the rest of the
        // process.
        return v.is_dict() ? v.as_dict() : Dict();
    }();
    return t;
}

// The route rows of the item table, in tier order (enemy realm, boss realm and formation).
Dict route_row(int64_t tier) {
    static const Array rows = [] {
        Value v = platform::packaged_data_table("data/xuhai_items.json");
        return v.is_dict() ? v.as_dict().get_array("routes") : Array();
    }();
    // A tier without a row gives an empty record, so the callers' own defaults apply: level_range
    // falls back to t, boss_data to t + 1 and t + 2.
    if (tier < 0 || tier >= static_cast<int64_t>(rows.size())) return Dict();
    return rows.get(static_cast<size_t>(tier)).as_dict();
}

// Callers cast int64_t to long long because %lld needs exactly that type, and int64_t is plain
// long on some platforms.
std::string fmt(const char* f, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

int64_t clamp_tier(int64_t t) {
    return std::clamp<int64_t>(t, 0, 5);
}

int64_t table_int(const char* key, int64_t index, int64_t fallback = 0) {
    Array a = table().get_array(key);
    // The fallback covers only an index outside the array; an entry that is present is returned as
    // read.
    if (index < 0 || index >= static_cast<int64_t>(a.size())) return fallback;
    return a.get_int(static_cast<size_t>(index));
}

struct RealmInfo {
    int64_t realm = 0;
    int64_t sublevel = 0;
    std::string label;
};

// Two levels make one realm, the odd one early and the even one further on. Level 5 gives realm 2,
// phase 0: 结丹前期五重. Sublevels count from 0 across the realm, so the fifth early step is 4 and the
// tenth middle step is 19. Realm 0 has its own labels without phases.
RealmInfo realm_info(int64_t level) {
    RealmInfo r;
    r.realm = std::clamp<int64_t>((level - 1) / 2, 0, 7);
    int64_t phase = (level - 1) % 2;
    if (r.realm == 0) {
        r.sublevel = phase == 0 ? 2 : 5;
        r.label = phase == 0 ? "炼气三重" : "炼气六重";
    } else {
        r.sublevel = phase == 0 ? 4 : 19;
        r.label = realm_names()[r.realm] + (phase == 0 ? "前期五重" : "中期十重");
    }
    return r;
}

Array support_items(int64_t level) {
    // Every level carries a repair charm, and from level 3 a second item whose kind cycles with
    // level % 3: level 3 stealth, 4 escape, 5 assault. At level 16 the use chances reach 0.412 and
    // 0.404, still below their caps.
    int64_t tier = (level - 1) / 2;
    Array out;
    out.push_back(Dict{{"id", fmt("enemy_repair_%02lld", static_cast<long long>(level))},
                       {"name", fmt("补阵符·%lld阶", static_cast<long long>(tier + 1))},
                       {"kind", "repair"},
                       {"charges", 1 + level / 6},
                       {"use_chance", std::min(0.48, 0.22 + 0.012 * level)},
                       {"power_bonus", 0.12 + 0.025 * tier}});
    if (level >= 3) {
        static const char* kinds[3] = {"stealth", "escape", "assault"};
        static const char* names[3] = {"匿息灯", "遁空符", "破阵雷"};
        int k = static_cast<int>(level % 3);
        out.push_back(Dict{{"id", fmt("enemy_%s_%02lld", kinds[k], static_cast<long long>(level))},
                           {"name", fmt("%s·%lld阶", names[k], static_cast<long long>(tier + 1))},
                           {"kind", kinds[k]},
                           {"charges", 1 + level / 8},
                           {"use_chance", std::min(0.46, 0.18 + 0.014 * level)},
                           {"power_bonus", 0.1 + 0.03 * tier}});
    }
    return out;
}

// One fixed stream: a crew's substats are the same for every crew of its level, and the
// same from one start of the game to the next.
SeededRandom& substat_rng() {
    static SeededRandom rng(SeededRandom::derive_seed(0, "xuhai_raider_substats"));
    return rng;
}

// Builds the four slots for one level. A slot with no options is left out of the result, so
// readers can't count on all four keys.
Dict equipment_loadout(int64_t level) {
    int64_t tier = (level - 1) / 2;
    Dict out;
    for (const char* slot : {"ship", "screen", "banner", "cargo"}) {
        Array options = items::equipment_options(slot);
        if (options.empty()) continue;
        // Levels past the end of the list share its last piece: with 8 options, levels 8 to 16 all
        // take index 7.
        size_t index = std::min<size_t>(static_cast<size_t>(level - 1), options.size() - 1);
        // The deep copy keeps the writes below out of the item catalogue's own record.
        Dict piece = options.get(index).as_dict().duplicate(true);
        piece.set("definition_id", piece.get_string("id"));
        piece.set("xuhai_slot", std::string(slot));
        piece.set("storage_w", std::max<int64_t>(1, piece.get_int("storage_w", 3)));
        piece.set("storage_h", std::max<int64_t>(1, piece.get_int("storage_h", 3)));
        std::string s = slot;
        if (s == "ship") {
            // A ship's durability comes from the enemy table by tier, replacing the piece's own,
            // while a screen keeps its piece's maximum. Both start full.
            int64_t d = table_int("ship_durability", tier, 160);
            piece.set("durability_original_max", d);
            piece.set("durability_max", d);
            piece.set("durability_current", d);
        } else if (s == "screen" || s == "banner") {
            if (s == "screen") {
                int64_t d = piece.get_int("durability_original_max", 1);
                piece.set("durability_max", d);
                piece.set("durability_current", d);
            }
            // All crews draw from the one stream, so the results depend on raiders() building
            // levels in ascending order and on screen coming before banner here. Changing either
            // order, or adding a roll, changes the substats of the crews after it.
            Dict sub = items::roll_equipment_substat(static_cast<int>(tier), substat_rng());
            for (const auto& e : sub) piece.set(e.first, e.second);
        }
        out.set(s, piece);
    }
    return out;
}

// Expects a level in 1..16. The level directly drives power, scales, sailing time and supports;
// the formation tier follows from the full team size, and the equipment tier and bonus follow from
// that formation tier.
Dict build_raider(int64_t level) {
    const auto& sects = people::expedition_sects();
    // An empty list means a malformed sect file, reported when it was read.
    std::string name =
        sects.empty() ? std::string() : sects[static_cast<size_t>(level - 1) % sects.size()];
    Dict row = table().get_array("raiders").get(static_cast<size_t>(level - 1)).as_dict();
    int64_t team = battle::EnemyTeamProgression::members(level);
    int64_t ftier = battle::EnemyTeamProgression::formation_tier_for_count(team);
    // ftier counts from 1, as in the formation ids; etier is the same tier counted from 0.
    int64_t etier = ftier - 1;
    // Only level 16 fields the full team; the others bring 80% rounded up, at least 2. A team of 6
    // gives 4.8, so 5. The 1e-9 keeps a product a hair above a whole number from rounding up to
    // one more member.
    int64_t members =
        level == 16 ? team
                    : std::max<int64_t>(2, static_cast<int64_t>(std::ceil(team * 0.8 - 1e-9)));
    // Each level is 1.48 times as strong as the one before: 100, 148, 219 and so on. The shield is
    // 8 times the rounded figure.
    int64_t power = std::llround(100.0 * std::pow(1.48, static_cast<double>(level - 1)));
    RealmInfo realm = realm_info(level);
    int64_t sailing = 8 + level + level / 4;
    // The drop chance climbs from 0.06 at level 1 to 0.18 at level 16, just meeting its clamp. The
    // route tier stored here is the first one whose band holds the level; normal_data replaces it
    // with the actual route's.
    Dict e{{"id", fmt("xuhai_raider_%02lld", static_cast<long long>(level))},
           {"level", level},
           {"enemy_kind", "raider"},
           {"is_boss", false},
           {"boss_size", ""},
           {"name", name},
           {"sect_name", name},
           {"motive", row.get_string("motive")},
           {"realm_index", realm.realm},
           {"sublevel_index", realm.sublevel},
           {"realm_label", realm.label},
           {"uses_formation", true},
           {"uses_equipment", true},
           {"formation_id", fmt("formation_%02lld", static_cast<long long>(ftier))},
           {"formation_name",
            std::string(battle::SectBattleRunFactory::FORMATION_NAMES_BY_TIER[ftier - 1])},
           {"formation_level", table_int("raider_formation_levels", level - 1, 1)},
           {"member_count", members},
           {"outstanding_count", table_int("raider_outstanding_counts", level - 1)},
           {"prodigy_count", table_int("raider_prodigy_counts", level - 1)},
           {"equipment_tier", etier},
           {"equipment_bonus", 0.04 + 0.035 * static_cast<double>(etier)},
           {"equipment", equipment_loadout(level)},
           {"equipment_drop_chance", std::clamp(0.06 + 0.008 * (level - 1), 0.06, 0.18)},
           {"support_items", support_items(level)},
           {"sailing_time_max", sailing},
           {"sailing_time", sailing},
           {"loot_limit", 1 + level / 5},
           {"combat_power", power},
           {"shield_max", 8 * power},
           {"shield_current", 8 * power},
           {"difficulty", 0.82 + 0.075 * level},
           {"vitality_scale", 0.8 + 0.03 * level},
           {"attack_scale", 0.72 + 0.025 * level},
           {"defense_scale", 0.78 + 0.025 * level},
           {"speed_scale", 0.94 + 0.032 * level},
           {"route_tier", route_tier_for_level(level)}};
    return e;
}

// Built on the first call. build_raider must not call level_data or raiders(), as that would
// re-enter this static's initialiser while it runs.
const std::vector<Dict>& raiders() {
    static const std::vector<Dict> v = [] {
        std::vector<Dict> out;
        for (int64_t level = 1; level <= RAIDER_LEVELS; ++level) out.push_back(build_raider(level));
        return out;
    }();
    return v;
}

// These records have no level, realm, scales or power until boss_data adds them. boss_data picks a
// record by position, not by its number, so the table must list the bosses small then large, tier
// by tier.
const std::vector<Dict>& bosses() {
    static const std::vector<Dict> v = [] {
        std::vector<Dict> out;
        for (const Value& rv : table().get_array("bosses")) {
            Dict row = rv.as_dict();
            int64_t n = row.get_int("number", 1);
            out.push_back(Dict{{"id", fmt("xuhai_boss_%02lld", static_cast<long long>(n))},
                               {"enemy_kind", "boss"},
                               {"is_boss", true},
                               {"boss_size", row.get_string("size")},
                               {"name", row.get_string("name")},
                               {"boss_art_index", n - 1},
                               {"uses_formation", false},
                               {"uses_equipment", false},
                               {"formation_id", ""},
                               {"formation_name", "无阵法"},
                               {"member_count", 1},
                               {"equipment_tier", -1},
                               {"equipment_bonus", 0.0},
                               {"threat", row.get_string("threat")},
                               {"lore", row.get_string("lore")},
                               {"combat_profile", table().get_string("boss_combat_profile")}});
        }
        return out;
    }();
    return v;
}

}  // namespace

// The position doubles as the route tier: encounter_data turns a route's quality into its tier
// through quality_index.
const std::vector<std::string>& quality_order() {
    static const std::vector<std::string> v = {"green",  "blue", "purple",
                                               "orange", "red",  "rainbow"};
    return v;
}

const std::vector<std::string>& realm_names() {
    static const std::vector<std::string> v = {"炼气", "筑基", "结丹", "元婴",
                                               "化神", "炼虚", "合体", "大乘"};
    return v;
}

const std::vector<std::string>& strategies() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> out;
        for (const Value& s : table().get_array("strategies")) out.push_back(s.as_string());
        return out;
    }();
    return v;
}

void prepare_catalog() {
    // Calling the getters is enough, since each fills its static on first use. The results aren't
    // needed here.
    raiders();
    bosses();
}

Dict level_data(int64_t level) {
    return raiders()[static_cast<size_t>(std::clamp<int64_t>(level, 1, RAIDER_LEVELS) - 1)]
        .duplicate(true);
}

int quality_index(const std::string& quality) {
    const auto& q = quality_order();
    auto it = std::find(q.begin(), q.end(), quality);
    return it == q.end() ? 0 : static_cast<int>(it - q.begin());
}

int64_t group_count(int64_t route_tier) {
    return table_int("route_group_counts", clamp_tier(route_tier), 6);
}

// Tier t starts at the odd level of realm t and ends at the even level of its highest enemy realm.
// Tier 2 with enemy_realm_max 3 gives 5..8, and without a row 5..6. The max with t keeps the band
// from being empty.
std::pair<int64_t, int64_t> level_range(int64_t route_tier) {
    int64_t t = clamp_tier(route_tier);
    int64_t realm_max = route_row(t).get_int("enemy_realm_max", t);
    return {2 * t + 1, 2 * std::max(t, realm_max) + 2};
}

// Bands may overlap and the lowest tier wins: if tier 0 reaches level 4, level 3 belongs to it
// although tier 1 also starts at 3.
int64_t route_tier_for_level(int64_t level) {
    for (int64_t t = 0; t <= 5; ++t) {
        auto [low, high] = level_range(t);
        if (level >= low && level <= high) return t;
    }
    return 5;
}

std::vector<double> starter_level_weights(int64_t exploration_index) {
    if (exploration_index <= 0 || exploration_index >= 6) return {25, 25, 25, 25};
    static const double from[4] = {90, 10, 0, 0};
    // Slides from 90/10/0/0 at exploration 1 towards an even split at 6. At 3 the blend is 0.4,
    // giving 64, 16, 10 and 10. Both ends sum to 100, so every blend does too, which the 0..100
    // roll relies on.
    double blend = static_cast<double>(exploration_index - 1) / 5.0;
    std::vector<double> out;
    for (double f : from) out.push_back(f + (25.0 - f) * blend);
    return out;
}

int64_t random_level_for_route(int64_t route_tier, int64_t exploration_index, SeededRandom& rng) {
    auto [low, high] = level_range(route_tier);
    if (route_tier == 0 && exploration_index >= 1 && exploration_index <= 5) {
        std::vector<double> weights = starter_level_weights(exploration_index);
        // Walks the weights until the roll drops below zero. With 90/10/0/0 a roll of 95 leaves 5,
        // then -5, so the result is low + 1.
        double roll = rng.randf_range(0.0, 100.0);
        for (size_t i = 0; i < weights.size(); ++i) {
            roll -= weights[i];
            if (roll < 0) return low + static_cast<int64_t>(i);
        }
        // Reached when the roll is 100 or rounding leaves a remainder. The last level with a
        // positive weight is taken, so a level of weight 0 is never chosen.
        for (size_t i = weights.size(); i-- > 0;)
            if (weights[i] > 0) return low + static_cast<int64_t>(i);
        return low;
    }
    return rng.randi_range(low, high);
}

std::vector<int64_t> levels_for_route(int64_t route_tier, int64_t exploration_index,
                                      SeededRandom& rng) {
    size_t count = static_cast<size_t>(group_count(route_tier));
    std::vector<int64_t> out;
    // The starter route draws each group on its own, so its levels follow the weights and may
    // repeat freely.
    if (route_tier == 0) {
        while (out.size() < count) out.push_back(random_level_for_route(0, exploration_index, rng));
        return out;
    }
    auto [low, high] = level_range(route_tier);
    // Other routes deal whole shuffled passes over the band, so level counts differ by at most
    // one: 6 groups over 4 levels give each level once and two of them twice. Shuffling before the
    // cut makes it random which levels repeat.
    while (out.size() < count) {
        std::vector<int64_t> cycle;
        for (int64_t l = low; l <= high; ++l) cycle.push_back(l);
        rng.shuffle(cycle);
        for (int64_t l : cycle) {
            if (out.size() >= count) break;
            out.push_back(l);
        }
    }
    // Mixes the passes together; otherwise the first groups would always cover the whole band
    // before any repeat.
    rng.shuffle(out);
    return out;
}

double encounter_chance(const std::string& /*node_quality*/) {
    return 0.0;
}

Dict normal_data(int64_t route_tier, const std::string& node_quality, const std::string& route_id,
                 int64_t forced_level, int64_t exploration_index, SeededRandom& rng) {
    auto [low, high] = level_range(route_tier);
    // A forced level of 0 or less means a random draw. A positive one is kept within the route's
    // band and takes nothing from the generator.
    int64_t level = forced_level <= 0 ? random_level_for_route(route_tier, exploration_index, rng)
                                      : std::clamp(forced_level, low, high);
    Dict e = level_data(level);
    e.set("route_id", route_id);
    e.set("route_tier", clamp_tier(route_tier));
    e.set("node_quality", node_quality);
    return e;
}

// Completes a cached boss for its route. Any size other than "large" counts as small.
Dict boss_data(int64_t route_tier, const std::string& boss_size, const std::string& node_quality,
               const std::string& route_id) {
    int64_t t = clamp_tier(route_tier);
    bool large = boss_size == "large";
    // Numbers run 1 and 2 for tier 0 up to 11 and 12 for tier 5. If the table has fewer bosses,
    // the record starts empty and holds only the fields set below.
    size_t number = static_cast<size_t>(2 * t + (large ? 2 : 1));
    Dict e = number <= bosses().size() ? bosses()[number - 1].duplicate(true) : Dict();
    Dict strongest = level_data(level_range(t).second);
    Dict route = route_row(t);
    int64_t realm = std::clamp<int64_t>(route.get_int("boss_realm", t + 1), 0, 7);
    int64_t ftier = std::clamp<int64_t>(route.get_int("boss_formation_tier", t + 2), 1, 8);
    // The small boss of tier 1 has a fixed realm and formation tier, whatever its route row says.
    if (t == 1 && !large) {
        realm = 2;
        ftier = 3;
    }
    int64_t members = table_int("formation_members", ftier - 1, 3);
    // The boss stands alone against a team, so it grows with the advised member count, never below
    // 1. For 12 members the factor is 2: health and power double, while attack takes the square
    // root, about 1.41.
    double roster = std::max(1.0, static_cast<double>(members) / 6.0);
    Dict m = table().get_dict("boss_multipliers").get_dict(large ? "large" : "small");
    const char* size_key = large ? "large" : "small";
    double health_rev = table()
                            .get_dict("boss_health_revision")
                            .get_array(size_key)
                            .get_float(static_cast<size_t>(t));
    double attack_rev = table()
                            .get_dict("boss_attack_revision")
                            .get_array(size_key)
                            .get_float(static_cast<size_t>(t));
    // Uses the raiders' numbering of two levels per realm: realm 2 gives 5 for a small boss and 6
    // for a large one. The cap keeps it within the sixteen levels.
    e.set("level", std::min<int64_t>(16, 2 * realm + (large ? 2 : 1)));
    e.set("realm_index", realm);
    // Must match the label set next: 4 is the fifth early step, 19 the tenth middle step and 29
    // the tenth late step. Only the large boss of tier 0 stays in the middle phase.
    e.set("sublevel_index", !large ? 4 : (t == 0 ? 19 : 29));
    e.set("realm_label",
          realm_names()[realm] + (!large ? "前期五重" : (t == 0 ? "中期十重" : "后期十重")));
    e.set("difficulty", strongest.get_float("difficulty") * m.get_float("difficulty"));
    e.set("vitality_scale",
          strongest.get_float("vitality_scale") * m.get_float("vitality") * roster * health_rev);
    e.set("attack_scale", strongest.get_float("attack_scale") * m.get_float("attack") *
                              std::sqrt(roster) * attack_rev);
    e.set("defense_scale", strongest.get_float("defense_scale") * m.get_float("defense"));
    e.set("speed_scale", strongest.get_float("speed_scale") * m.get_float("speed"));
    e.set("single_health_multiplier", m.get_float("single_health"));
    e.set("combat_power", std::llround(static_cast<double>(strongest.get_int("combat_power")) *
                                       m.get_float("power") * roster));
    e.set("recommended_realm_index", realm);
    e.set("recommended_realm_label", realm_names()[realm]);
    e.set("recommended_formation_tier", ftier);
    e.set("recommended_formation_id", fmt("formation_%02lld", static_cast<long long>(ftier)));
    e.set("recommended_formation_name",
          std::string(battle::SectBattleRunFactory::FORMATION_NAMES_BY_TIER[ftier - 1]));
    e.set("recommended_member_count", members);
    int64_t sailing = strongest.get_int("sailing_time_max", 10) + m.get_int("sailing_extra");
    e.set("sailing_time_max", sailing);
    e.set("sailing_time", sailing);
    e.set("route_id", route_id);
    e.set("route_tier", t);
    e.set("node_quality", node_quality);
    return e;
}

Dict encounter_data(const std::string& route_quality, const std::string& node_quality,
                    const std::string& route_id, bool is_boss, const std::string& boss_size,
                    SeededRandom& rng) {
    int64_t tier = quality_index(route_quality);
    if (is_boss) return boss_data(tier, boss_size, node_quality, route_id);
    // The first 0 asks for a random level. The second is outside the starter range of 1 to 5, so
    // even tier 0 draws evenly over its band here.
    return normal_data(tier, node_quality, route_id, 0, 0, rng);
}

Array route_ids() {
    Array out;
    for (const Value& r : items::xuhai_routes()) out.push_back(r.as_dict().get_string("id"));
    return out;
}

std::string wreck_source_name(const std::string& sect_name) {
    // An empty name becomes 敌宗, which then loses its 宗 below and ends as 敌残骸.
    std::string name = sect_name.empty() ? "敌宗" : sect_name;
    static const std::u32string drop = U"宗门阁宫殿观盟";
    std::u32string kept;
    // Works on whole characters, so the cut to three can't split a UTF-8 sequence. Listed
    // characters go wherever they stand in the name, and before the cut, so they don't use up any
    // of the three places.
    for (char32_t c : utf8_decode(name))
        if (drop.find(c) == std::u32string::npos) kept.push_back(c);
    std::string out = utf8_encode(kept.substr(0, 3));
    return out + "残骸";
}

}  // namespace veltmar::xuhai::enemies
