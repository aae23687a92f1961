/*
 * Rolls the contents of a container into a grid of cells, then reveals the items one at a time on
 * a timer, with all lasting state held in the run record. ensure_loot_box plans the title, grid
 * and roll context, advances the pity counters, rolls the items and stores the box under its key.
 * The search half works on loot_items, the open box's items, which sync_active_loot_box writes
 * back. A search goes through start, finish and release in that order, and a serial number ties a
 * finish to its start. Random draws come from the caller's generator, so adding or reordering one
 * changes later results.
 */
#include "xuhai_gear/xuhai_loot_box_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "facilities/sect_facility_catalog.h"
#include "items/fangshi_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "people/immortal_blessing_rules.h"
#include "xuhai_gear/xuhai_loot_pity_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"

namespace veltmar::xuhai_gear {

namespace {

// Gear placed by append_enemy_equipment_loot carries a definition_id, while a rolled item may have
// just its id. Reading either one lets the duplicate check count both kinds under one identity.
std::string id_of(const Dict& item) {
    std::string id = item.get_string("definition_id");
    return id.empty() ? item.get_string("id") : id;
}

// Run and node records are loosely typed, so a flag such as rare_loot may arrive as a bool, a
// number or text. Zero and empty containers count as false, as does a value of any type not tested
// here.
bool truthy(const Value& v) {
    if (v.is_bool()) return v.as_bool();
    if (v.is_string()) return !v.str().empty();
    if (v.is_number()) return v.as_float() != 0.0;
    if (v.is_dict()) return !v.as_dict().empty();
    if (v.is_array()) return !v.as_array().empty();
    return false;
}

// Looks at the first six tiers alone. The two top tiers that follow, pools 6 and 7, are reached
// through the top_tier flag instead, see pool_of_quality.
bool is_quality_word(const std::string& q) {
    const auto& t = loot_tier_order();
    return std::find(t.begin(), t.begin() + 6, q) != t.begin() + 6;
}

// Scales each channel by 1 - f and rounds it: "#ffffff" with f = 0.28 gives 255 x 0.72 = 183.6, so
// "#b8b8b8". A string that is not seven characters long is treated as white. The buffer holds
// exactly '#', six digits and the terminator, so f has to stay within 0 to 1.
std::string darkened_hex(const std::string& hex, double f) {
    unsigned r = 255, g = 255, b = 255;
    if (hex.size() == 7) std::sscanf(hex.c_str() + 1, "%02x%02x%02x", &r, &g, &b);
    auto c = [f](unsigned v) { return static_cast<unsigned>(std::lround(v * (1.0 - f))); };
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", c(r), c(g), c(b));
    return out;
}

// A missing, zero or negative side becomes 1, so area sums and slot searches never see an empty
// footprint.
std::pair<int, int> size_of(const Dict& t) {
    return {static_cast<int>(std::max<int64_t>(1, t.get_int("w", 1))),
            static_cast<int>(std::max<int64_t>(1, t.get_int("h", 1)))};
}

// A quarter turn counts as the same shape: 2x1 matches 1x2, but 2x2 does not match 4x1.
bool same_shape(const Dict& a, const Dict& b) {
    auto x = size_of(a), y = size_of(b);
    return x == y || x == std::make_pair(y.second, y.first);
}

// Tries the footprint as given and then turned, the same two attempts append_rolled_loot makes, so
// an item accepted here can be placed while the grid is unchanged. A square skips the second
// attempt because turning it alters nothing.
bool fits_somewhere(const Cells& occupied, std::pair<int, int> grid, std::pair<int, int> fp) {
    if (find_free_slot(occupied, grid.first, grid.second, fp.first, fp.second).first >= 0)
        return true;
    return fp.first != fp.second &&
           find_free_slot(occupied, grid.first, grid.second, fp.second, fp.first).first >= 0;
}

// The pool an item's replacement may come from, which keeps the rolled tier intact. Without
// top_tier, "rainbow" uses its normal index; with it, pool 7. An unknown quality word gives an
// empty pool, and callers treat that as having no replacement.
Array pool_of_quality(const Dict& tpl) {
    std::string q = tpl.get_string("quality");
    if (tpl.get_bool("top_tier")) return tier_pool(q == "rainbow" ? 7 : 6);
    if (!is_quality_word(q)) return Array();
    return tier_pool(quality_index(q));
}

// Keys in from win over those already in into, so the order of merges decides priority. The deep
// copy keeps later edits of a roll context out of the shared gear table.
void merge_over(Dict& into, const Dict& from) {
    for (const auto& [k, v] : from) into.set(k, v.duplicate(true));
}

}  // namespace

// ---------------------------------------------------------------- contexts and plans

Dict boss_loot_context(bool large) {
    return gear_table()
        .get_dict("loot_contexts")
        .get_dict(large ? "large_boss" : "small_boss")
        .duplicate(true);
}

// A sealed vault starts from the large boss values and lays its own on top; rare has no effect
// there. An unsealed one starts empty or from rare_node, and its own values again go last and win.
Dict vault_loot_context(bool sealed, bool rare) {
    Dict contexts = gear_table().get_dict("loot_contexts");
    if (sealed) {
        Dict ctx = boss_loot_context(true);
        merge_over(ctx, contexts.get_dict("sealed_vault"));
        return ctx;
    }
    Dict ctx;
    if (rare) merge_over(ctx, contexts.get_dict("rare_node"));
    merge_over(ctx, contexts.get_dict("unsealed_vault"));
    return ctx;
}

// The answer can cover a whole node: if it is locked, or if one of its loot actions has a vault
// name, every source on it counts as a vault, whatever that source is called.
bool is_vault_container(const Dict& node, const std::string& source) {
    if (node.get_string("t") == "locked") return true;
    auto vaultish = [](const std::string& s) {
        return s.find("宝库") != std::string::npos || s.find("秘库") != std::string::npos ||
               s.find("藏库") != std::string::npos;
    };
    if (vaultish(source)) return true;
    for (const Value& v : node.get_array("loot_actions"))
        if (v.is_string() && vaultish(v.str())) return true;
    return false;
}

// A locked node reports no boss even when the route names it as one. The route's ids are checked
// before the node's own encounter data, and the test for an empty id stops a node without one from
// matching an unset route field.
std::string loot_node_boss_size(const Dict& run, const Dict& node) {
    if (node.get_string("t") == "locked") return {};
    Dict route = run.get_dict("route");
    std::string id = node.get_string("id");
    if (!id.empty() && id == route.get_string("small_boss_node")) return "small";
    if (!id.empty() && id == route.get_string("large_boss_node")) return "large";
    if (node.get_string("encounter") == "boss") {
        std::string size = node.get_string("boss_size");
        if (size == "small" || size == "large") return size;
    }
    return {};
}

// Nodes without an id share the "direct" prefix, so two of them with the same source name lead to
// the same stored box.
std::string loot_box_key(const Dict& node, const std::string& source) {
    std::string id = node.get_string("id");
    return (id.empty() ? std::string("direct") : id) + "::" + source;
}

Dict defeated_enemy_for_source(const Dict& run, const std::string& node_id,
                               const std::string& source, const std::string& boss_source) {
    for (const Value& v : run.get_dict("defeated_encounters").get_array(node_id)) {
        Dict e = v.as_dict();
        bool boss = e.get_string("enemy_kind") == "boss";
        // A wreck with a name of its own is searched by that name only: the node's own
        // "修士遗物" container stays a container of its own.
        bool named = !e.get_string("wreck_source").empty();
        if ((named && e.get_string("wreck_source") == source) ||
            (!boss && !named && source == RAIDER_SOURCE) || (boss && source == boss_source))
            return e;
    }
    return Dict();
}

// Decides everything about a box short of rolling it, and draws no random numbers. Priority runs
// from a beaten enemy that left this source, to a vault, to a rare node; a container matching none
// of them keeps the 10 by 6 grid and an empty context.
Dict loot_box_plan(const Dict& run, const Dict& node, const std::string& source) {
    std::string title = source;
    std::pair<int, int> grid{10, 6};
    Dict ctx;
    std::string boss_source = node.get_string("battle_loot");
    if (boss_source.empty()) boss_source = DEFAULT_BOSS_SOURCE;
    Dict enemy = defeated_enemy_for_source(run, node.get_string("id"), source, boss_source);
    if (!enemy.empty()) {
        bool boss = enemy.get_string("enemy_kind") == "boss";
        if (boss) {
            bool large = enemy.get_string("boss_size") == "large";
            std::string name = enemy.get_string("name");
            title = (name.empty() ? std::string("沧溟兽王") : name) + " · 兽王秘藏";
            // The width stays 10 and the height carries the difference: a small boss below realm
            // index 4 gets 10 by 7, a large one at index 4 or above gets 10 by 9.
            grid = {10, (large ? 8 : 7) + (enemy.get_int("realm_index", 0) >= 4 ? 1 : 0)};
            ctx = boss_loot_context(large);
        } else {
            int64_t level = enemy.get_int("level", 1);
            Dict equipment = enemy.get_dict("equipment");
            Dict hold = equipment.get_dict("cargo");
            if (hold.empty()) hold = enemy_cargo_for_level(level);
            std::string name = enemy.get_string("name");
            title = (name.empty() ? std::string("敌对宗门") : name) + " · 修士遗物";
            grid = enemy_search_grid_size(level, hold);
            // Level 1 gives a lift of 0 and level 16 a lift of 1, which means a quality bonus of
            // 0.75 and an extra 0.01 chance of a full box. Nothing caps the lift here, so higher
            // levels go past those figures.
            double lift = static_cast<double>(level - 1) / 15.0;
            ctx.set("quality_bonus", lift * 0.75);
            // Both divisions are integer ones: level 8 with a cargo load of 3 gives 1 + 1 = 2,
            // while level 7 with a load of 2 gives 0. The sum stops at 2.
            ctx.set("count_bonus",
                    std::min<int64_t>(2, level / 8 + enemy.get_int("cargo_load", 0) / 3));
            ctx.set("full_chance_bonus", lift * 0.01);
            ctx.set("equipment_drop_chance", enemy.get_float("equipment_drop_chance", 0.06));
            // Empty slots are left out, so a successful drop roll later picks among pieces the
            // enemy really had.
            Array gear;
            for (const char* slot : {"ship", "screen", "banner", "cargo"})
                if (!equipment.get_dict(slot).empty()) gear.push_back(equipment.get_dict(slot));
            ctx.set("equipment_drop_candidates", gear);
        }
        ctx.set("utility_drop_chance", enemy_utility_drop_chance(boss));
    } else if (is_vault_container(node, source)) {
        ctx = vault_loot_context(node.get_string("t") == "locked", truthy(node.get("rare_loot")));
    } else if (truthy(node.get("rare_loot"))) {
        ctx = gear_table().get_dict("loot_contexts").get_dict("rare_node").duplicate(true);
    }
    // Every container on a boss node rolls with that boss's values, its own grid and title
    // (and a wreck's gear drop) kept.
    std::string boss_size = loot_node_boss_size(run, node);
    // This merge comes last so that the boss's values replace those of a vault, a rare node or a
    // raider wherever the keys meet. Keys the boss context does not name, such as the gear
    // candidates, survive unless it sets them.
    if (!boss_size.empty()) merge_over(ctx, boss_loot_context(boss_size == "large"));
    return Dict{
        {"title", title}, {"grid_size", Array{grid.first, grid.second}}, {"roll_context", ctx}};
}

// Repeat calls for the same key return the stored box before any draw, so reopening a container
// neither rerolls it nor advances pity. For a new box the draws run in a fixed order: pity,
// contents, then the extra material.
Dict ensure_loot_box(Dict& run, const Dict& node, const std::string& box_key,
                     const std::string& source, SeededRandom& rng) {
    // Has to come before boxes is fetched: the new box is added through that handle at the end,
    // and boxes itself is not written back to run.
    if (!run.get("loot_boxes").is_dict()) run.set("loot_boxes", Dict());
    Dict boxes = run.get_dict("loot_boxes");
    if (boxes.has(box_key)) return boxes.get_dict(box_key);
    Dict plan = loot_box_plan(run, node, source);
    std::string route_q = run.get_dict("route").get_string("quality");
    if (route_q.empty()) route_q = "green";
    std::pair<int, int> grid = loot_grid_size(plan.get("grid_size"));
    Dict ctx = plan.get_dict("roll_context").duplicate(true);
    pity::Advance adv = pity::advance(run.get("quality_pity"), quality_index(route_q),
                                      ctx.get_float("pity_progress", 1.0), rng);
    run.set("quality_pity", adv.state);
    // The relic bonus is cut down to whole items, so 1.7 adds 1. A negative bonus adds nothing and
    // cannot shrink the box.
    int64_t relic_bonus = static_cast<int64_t>(
        std::floor(run.get_dict("relic_effects").get_float("loot_count_bonus", 0.0)));
    ctx.set("count_bonus", ctx.get_int("count_bonus", 0) + std::max<int64_t>(0, relic_bonus));
    Array forced;
    bool relic_forced = false;
    for (const std::string& k : adv.forced) {
        forced.push_back(k);
        if (k == "true_red" || k == "true_rainbow") relic_forced = true;
    }
    ctx.set("quality_pity_forced", forced);
    // The roll needs the advanced counters to choose guaranteed relics, and it may replace this
    // state in ctx when one is placed. That is why quality_pity is read back from ctx after the
    // roll.
    ctx.set("quality_pity_state", adv.state);
    // Counted before this box is stored, so the first box gets serial 1 and the next 2. The serial
    // becomes part of each instance id.
    int64_t serial = static_cast<int64_t>(boxes.size()) + 1;
    Array items = roll_loot_box_items(node, route_q, -1, grid, ctx, rng, serial);
    run.set("quality_pity", ctx.get_dict("quality_pity_state"));
    std::string reward = ctx.get_string("reward_profile");
    Dict box{{"source", source},
             {"title", plan.get_string("title").empty() ? source : plan.get_string("title")},
             {"grid_size", Array{grid.first, grid.second}},
             {"items", items},
             {"reward_profile", reward.empty() ? std::string("ordinary") : reward},
             {"pity_guaranteed", !forced.empty()},
             {"relic_pity_guaranteed", relic_forced}};
    std::string boss_source = node.get_string("battle_loot");
    if (boss_source.empty()) boss_source = DEFAULT_BOSS_SOURCE;
    // Extra facility material is limited to containers that no beaten enemy left behind. Both
    // draws are made up front, whether or not a material comes out of them.
    if (defeated_enemy_for_source(run, node.get_string("id"), source, boss_source).empty()) {
        double roll = rng.randf(), variant = rng.randf();
        Dict material = facilities::roll_material(quality_index(route_q), roll, variant);
        if (!material.empty()) {
            // The roll keeps its own occupancy map and does not return it, so the map is rebuilt
            // here from the placed items.
            Cells occupied = occupied_slots_except(items, "");
            if (!append_rolled_loot(items, occupied, material, grid, serial)) {
                // A material that finds no room makes the box two rows taller.
                grid.second += 2;
                box.set("grid_size", Array{grid.first, grid.second});
                append_rolled_loot(items, occupied, material, grid, serial);
            }
        }
    }
    boxes.set(box_key, box);
    return box;
}

// ---------------------------------------------------------------- the roll

Array roll_loot_box_items(const Dict& node, const std::string& route_quality, int full_override,
                          std::pair<int, int> grid, Dict& ctx, SeededRandom& rng,
                          int64_t box_serial) {
    Array items;
    Cells occupied;
    double hv = ctx.get_float("high_value_bonus", 0.0);
    int capacity = std::max(1, grid.first * grid.second);

    // Forced pity items: the true keys first, each group in key order.
    std::vector<std::string> forced;
    Array stated = ctx.get_array("quality_pity_forced");
    for (const std::string& k : pity::keys()) {
        bool is_true = k.rfind("true_", 0) == 0;
        if (!is_true) continue;
        for (const Value& v : stated)
            if (v.str() == k) forced.push_back(k);
    }
    for (const std::string& k : pity::keys()) {
        if (k.rfind("true_", 0) == 0) continue;
        for (const Value& v : stated)
            if (v.str() == k) forced.push_back(k);
    }
    // Guarantees go in while the grid is still empty, which gives large pieces the best chance of
    // a place. One without a suitable candidate is skipped, and its counter stays up because
    // counters are reset on reveal, not here.
    for (size_t i = 0; i < forced.size(); ++i) {
        const std::string& key = forced[i];
        bool is_true = key.rfind("true_", 0) == 0;
        std::string quality = is_true ? key.substr(5) : key;
        const Array& pool =
            tier_pool(is_true ? (quality == "rainbow" ? 7 : 6) : quality_index(quality));
        // Leaves at least one cell for each guarantee still to come. With 4 cells and three
        // guarantees, the first may cover 2 cells, leaving 2 for the others; a 3-cell item would
        // leave 1 and is passed over.
        int64_t needed_after = static_cast<int64_t>(forced.size() - i - 1);
        Array candidates;
        for (const Value& v : pool) {
            Dict c = v.as_dict();
            if (c.get_string("quality") != quality) continue;
            auto fp = size_of(c);
            if (!fits_somewhere(occupied, grid, fp)) continue;
            int64_t free_after =
                capacity - static_cast<int64_t>(occupied.size()) - fp.first * fp.second;
            if (free_after < needed_after) continue;
            candidates.push_back(c);
        }
        if (candidates.empty()) continue;
        if (is_true) {
            pity::RelicPick pick =
                pity::roll_relic_guarantee(ctx.get("quality_pity_state"), key, candidates, rng);
            if (pick.item.empty()) continue;
            Dict stamped = items::calibrate_loot_value(pick.item, route_quality);
            // The relic cycle moves on only if the relic was really placed; otherwise the old
            // state stays and the relic is not recorded as given.
            if (append_rolled_loot(items, occupied, stamped, grid, box_serial))
                ctx.set("quality_pity_state", pick.state);
        } else {
            Dict pick = roll_map_weighted_loot(rng, candidates, route_quality, hv);
            append_rolled_loot(items, occupied, items::calibrate_loot_value(pick, route_quality),
                               grid, box_serial);
        }
    }

    // A beaten raider's gear, and a utility item.
    Array gear = ctx.get_array("equipment_drop_candidates");
    // The draw is made only when there is gear to drop, so boxes without candidates use one random
    // number fewer. Gear that finds no room is simply left out.
    if (!gear.empty() && rng.randf() < ctx.get_float("equipment_drop_chance", 0.0)) {
        Dict pick = gear.get_dict(rng.randi_range(0, static_cast<int64_t>(gear.size()) - 1))
                        .duplicate(true);
        append_enemy_equipment_loot(items, occupied, pick, grid, box_serial);
    }
    double utility_chance = ctx.get_float("utility_drop_chance", 0.0);
    if (utility_chance > 0 && rng.randf() < utility_chance) {
        // A second draw picks which utility, separate from the one that decided whether there is
        // any. The option's own fields then override those of the catalogue item.
        Dict option = roll_enemy_utility(rng.randf());
        Dict item = items::item_by_id(option.get_string("id")).duplicate(true);
        merge_over(item, option);
        append_enemy_equipment_loot(items, occupied, item, grid, box_serial);
    }

    // How many.
    std::string node_quality = node.get_string("q");
    if (node_quality.empty()) node_quality = node.get_string("t");
    if (node_quality.empty()) node_quality = "green";
    if (!is_quality_word(node_quality)) node_quality = route_quality;
    auto [lo, hi] = loot_count_bounds(route_quality, node_quality);
    // Whatever bonuses the context adds, the chance of a full box stays between 0 and 5 percent.
    double full_chance = std::clamp(
        full_box_chance(route_quality, node_quality) + ctx.get_float("full_chance_bonus", 0.0), 0.0,
        0.05);
    bool full = ctx.get_bool("force_full") || full_override == 1;
    if (!full && full_override < 0) full = rng.randf() < full_chance;
    int64_t count_bonus = ctx.get_int("count_bonus", 0);
    // The bonus shifts both bounds. For 3 to 6 items with a bonus of 2, the target is 5 to 8; in a
    // grid of 4 cells both bounds fall to 4. Keeping maximum at or above minimum gives randi_range
    // a valid range.
    int64_t minimum = std::min<int64_t>(capacity, lo + count_bonus);
    int64_t maximum = std::min<int64_t>(capacity, std::max<int64_t>(minimum, hi + count_bonus));
    int64_t target = full ? capacity : rng.randi_range(minimum, maximum);

    double quality_bonus = ctx.get_float("quality_bonus", 0.0);
    auto item_count = [&] { return static_cast<int64_t>(items.size()); };
    auto filled = [&] { return static_cast<int64_t>(occupied.size()); };
    // The attempt limit, 1080 for a 60-cell grid, ends the loop when draws keep failing to fit.
    // Whatever is still owed is left to the one-cell pass below.
    for (int64_t attempt = 0;
         attempt < capacity * 18 && item_count() < target && filled() < capacity; ++attempt) {
        Dict tpl = roll_loot_template(rng, route_quality, node_quality, quality_bonus, hv);
        tpl = avoid_consecutive_loot_duplicate(tpl, items, false, hv, rng);
        auto fp = size_of(tpl);
        // Keeps one cell free for each item still owed. With 10 cells free, 5 items placed and a
        // target of 12, six cells are reserved: a 2x2 item passes and a 2x3 one is drawn again. A
        // full box skips this, since its aim is to cover cells.
        if (!full && fp.first * fp.second > capacity - filled() - (target - item_count() - 1))
            continue;
        if (append_rolled_loot(items, occupied, tpl, grid, box_serial)) continue;
        if (full) {
            // In a full box a draw that does not fit is swapped for one of the same tier that
            // does, so lack of space does not lower the rolled quality.
            Dict repl = fitting_loot_for_quality(tpl, route_quality, occupied, grid, hv, rng);
            if (!repl.empty()) append_rolled_loot(items, occupied, repl, grid, box_serial);
        }
    }
    // Tops up with one-cell items, until no cell is free for a full box or until the target count
    // otherwise. It gives up when the rolled tier has no such item, so a box can end short of its
    // target.
    while (filled() < capacity && (full || item_count() < target)) {
        Dict drawn = roll_loot_template(rng, route_quality, node_quality, quality_bonus, hv);
        Dict one = one_cell_for_rolled_quality(drawn, route_quality, rng);
        if (one.empty()) break;
        one = avoid_consecutive_loot_duplicate(one, items, true, hv, rng);
        if (!append_rolled_loot(items, occupied, one, grid, box_serial)) break;
    }
    return items;
}

// Finds a slot, turning the item if it fits only that way, and records position and final size on
// a copy. items and occupied change together on success, and neither changes on failure.
bool append_rolled_loot(Array& items, Cells& occupied, const Dict& tpl, std::pair<int, int> grid,
                        int64_t box_serial) {
    auto [w, h] = size_of(tpl);
    Cell slot = find_free_slot(occupied, grid.first, grid.second, w, h);
    if (slot.first < 0 && w != h) {
        std::swap(w, h);
        slot = find_free_slot(occupied, grid.first, grid.second, w, h);
    }
    if (slot.first < 0) return false;
    // A shallow copy is enough because only top-level keys are set below, and it leaves the pool's
    // template unmarked.
    Dict placed = tpl.duplicate(false);
    char id[192];
    // The last part is the item's index in the box: template "a", placed fifth in box 3, becomes
    // "a_3_4". It must be built before push_back changes the size.
    std::snprintf(id, sizeof id, "%s_%lld_%zu", tpl.get_string("id").c_str(),
                  static_cast<long long>(box_serial), items.size());
    placed.set("instance_id", std::string(id));
    placed.set("display_color", darkened_hex(quality_color(tpl.get_string("quality")), 0.28));
    placed.set("searched", false);
    placed.set("w", w);
    placed.set("h", h);
    // Items with a storage footprint of their own must have it follow the turn, or it would
    // disagree with the cells marked below.
    if (tpl.has("storage_w") || tpl.has("storage_h")) {
        placed.set("storage_w", w);
        placed.set("storage_h", h);
    }
    placed.set("gx", slot.first);
    placed.set("gy", slot.second);
    items.push_back(placed);
    mark_slots(occupied, slot, w, h);
    return true;
}

// Unlike rolled loot, gear is placed in its storage footprint as it stands and is never turned. A
// definition_id is filled in from id when missing, since the instance id no longer names the piece
// by itself.
bool append_enemy_equipment_loot(Array& items, Cells& occupied, const Dict& item,
                                 std::pair<int, int> grid, int64_t box_serial) {
    auto fp = xuhai_storage_footprint(item);
    Cell slot = find_free_slot(occupied, grid.first, grid.second, fp.first, fp.second);
    if (slot.first < 0) return false;
    Dict placed = item.duplicate(true);
    std::string base = item.get_string("id");
    char id[192];
    std::snprintf(id, sizeof id, "%s_enemy_%lld_%zu",
                  (base.empty() ? std::string("equipment") : base).c_str(),
                  static_cast<long long>(box_serial), items.size());
    placed.set("instance_id", std::string(id));
    if (placed.get_string("definition_id").empty()) placed.set("definition_id", base);
    placed.set("searched", false);
    placed.set("gx", slot.first);
    placed.set("gy", slot.second);
    placed.set("storage_w", fp.first);
    placed.set("storage_h", fp.second);
    items.push_back(placed);
    mark_slots(occupied, slot, fp.first, fp.second);
    return true;
}

// Replaces a draw already present in the box with another from the same tier. Unused items come
// first, those of the same shape before others, so the replacement tends to fit where the draw
// would have. If no alternative exists, the repeat is returned as it is.
Dict avoid_consecutive_loot_duplicate(const Dict& tpl, const Array& items, bool one_cell,
                                      double high_value_bonus, SeededRandom& rng) {
    if (tpl.empty() || items.empty()) return tpl;
    std::map<std::string, int> uses;
    for (const Value& v : items) ++uses[id_of(v.as_dict())];
    if (!uses.count(tpl.get_string("id"))) return tpl;
    auto one_by_one = [](const Dict& c) { return size_of(c) == std::make_pair(1, 1); };
    Array pool = pool_of_quality(tpl);
    Array alternatives, same_shape_alts;
    for (const Value& v : pool) {
        Dict c = v.as_dict();
        if (uses.count(c.get_string("id")) || (one_cell && !one_by_one(c))) continue;
        alternatives.push_back(c);
        if (same_shape(c, tpl)) same_shape_alts.push_back(c);
    }
    if (!same_shape_alts.empty()) alternatives = same_shape_alts;
    if (alternatives.empty()) {
        // Once the whole pool has been used, the item placed last is barred and the least used of
        // the rest compete. With a used twice, b once and c once, and c placed last, only b
        // remains.
        std::string last = id_of(items.get_dict(static_cast<int64_t>(items.size()) - 1));
        int fewest = 1 << 30;
        for (const Value& v : pool) {
            Dict c = v.as_dict();
            if (c.get_string("id") == last || (one_cell && !one_by_one(c))) continue;
            fewest = std::min(fewest, uses[c.get_string("id")]);
        }
        for (const Value& v : pool) {
            Dict c = v.as_dict();
            if (c.get_string("id") == last || (one_cell && !one_by_one(c))) continue;
            if (uses[c.get_string("id")] == fewest) alternatives.push_back(c);
        }
        if (alternatives.empty()) return tpl;
    }
    std::string route_q = tpl.get_string("xuhai_route_quality");
    if (route_q.empty()) route_q = "green";
    return items::calibrate_loot_value(
        roll_map_weighted_loot(rng, alternatives, route_q, high_value_bonus), route_q);
}

// Returns an empty Dict when nothing of the tier fits, which the caller takes as a skipped
// attempt. The choice is weighted by value, unlike the even draw in one_cell_for_rolled_quality.
Dict fitting_loot_for_quality(const Dict& tpl, const std::string& route_quality,
                              const Cells& occupied, std::pair<int, int> grid,
                              double high_value_bonus, SeededRandom& rng) {
    Array fitting;
    for (const Value& v : pool_of_quality(tpl))
        if (fits_somewhere(occupied, grid, size_of(v.as_dict()))) fitting.push_back(v);
    if (fitting.empty()) return Dict();
    return items::calibrate_loot_value(
        roll_map_weighted_loot(rng, fitting, route_quality, high_value_bonus), route_quality);
}

Dict one_cell_for_rolled_quality(const Dict& tpl, const std::string& route_quality,
                                 SeededRandom& rng) {
    Array ones;
    for (const Value& v : pool_of_quality(tpl))
        if (size_of(v.as_dict()) == std::make_pair(1, 1)) ones.push_back(v);
    if (ones.empty()) return Dict();
    Dict pick = ones.get_dict(rng.randi_range(0, static_cast<int64_t>(ones.size()) - 1));
    return items::calibrate_loot_value(pick, route_quality);
}

// Does nothing without an active box or when its key is unknown, so no stray entry is created. The
// write goes through a chain of returned handles and relies on them sharing storage with run.
void sync_active_loot_box(Dict& run) {
    std::string key = run.get_string("active_loot_box_key");
    if (key.empty() || !run.get_dict("loot_boxes").has(key)) return;
    run.get_dict("loot_boxes").get_dict(key).set("items", run.get_array("loot_items"));
}

// ---------------------------------------------------------------- the timed search

double search_duration(const std::string& quality) {
    Dict d = gear_table().get_dict("search_durations");
    double base = d.has(quality) ? d.get_float(quality)
                                 : gear_table().get_float("search_duration_default", 0.2);
    return (base + 0.3) * 2.0;
}

double loot_search_seconds(const Dict& run, const Dict& item, const Dict& state, int64_t now) {
    std::string q = item.get_string("quality");
    double s = search_duration(q.empty() ? std::string("green") : q);
    // Speed divides the time: 0.25 turns 1 second into 0.8. A negative value is read as 0 and
    // cannot slow the search. The blessing is applied afterwards, to the shortened time.
    s /= 1.0 + std::max(0.0, run.get_dict("relic_effects").get_float("search_speed", 0.0));
    return people::immortal_blessing::search_duration(state, s, now);
}

std::string reward_kind(const std::string& q) {
    if (q == "green" || q == "blue") return "ordinary";
    if (q == "purple" || q == "orange") return "rare";
    if (q == "red" || q == "rainbow" || q == "true_red" || q == "true_rainbow") return "supreme";
    return {};
}

double clip_volume_db(const std::string& kind, double percent) {
    if (percent <= 0) return -80.0;
    double m = kind == "ordinary" ? 2.0 * 0.7 : 0.7;
    return 20.0 * std::log10(percent / 100.0 * m);
}

std::string clip_file(const std::string& kind) {
    Dict clips = gear_table().get_dict("search_clips");
    return clips.has(kind) ? "音频/" + clips.get_string(kind) + ".mp3" : std::string();
}

// One search runs at a time: while the queue is marked running, the call returns with started
// false and changes nothing. The caller keeps the returned serial and box key and passes both to
// finish_loot_search_item.
SearchStart start_next_loot_search(Dict& run, const Dict& state, int64_t now) {
    SearchStart out;
    if (run.get_bool("search_queue_running")) return out;
    Dict next;
    for (const Value& v : run.get_array("loot_items")) {
        Dict d = v.as_dict();
        // An item counts as hidden only if it carries an explicit searched = false; one without
        // the key is passed over.
        if (d.has("searched") && !d.get_bool("searched")) {
            next = d;
            break;
        }
    }
    if (next.empty()) {
        run.set("searching_item_id", std::string());
        sync_active_loot_box(run);
        return out;
    }
    out.started = true;
    out.serial = run.get_int("search_queue_serial", 0) + 1;
    out.item_id = next.get_string("instance_id");
    out.box_key = run.get_string("active_loot_box_key");
    out.seconds = loot_search_seconds(run, next, state, now);
    run.set("search_queue_serial", out.serial);
    run.set("search_queue_running", true);
    run.set("searching_item_id", out.item_id);
    return out;
}

SearchFinish finish_loot_search_item(Dict& run, const std::string& box_key,
                                     const std::string& item_id, int64_t serial,
                                     SeededRandom& rng) {
    SearchFinish out;
    // A finish whose search was cancelled or replaced, or whose box is no longer the open one,
    // leaves the run untouched, the running flag included.
    if (run.get_int("search_queue_serial", 0) != serial ||
        run.get_string("active_loot_box_key") != box_key)
        return out;
    out.done = true;
    out.item_id = item_id;
    for (const Value& v : run.get_array("loot_items")) {
        Dict d = v.as_dict();
        if (d.get_string("instance_id") != item_id) continue;
        out.found = true;
        out.quality = d.get_string("quality", "green");
        if (out.quality.empty()) out.quality = "green";
        if (d.get_bool("top_tier")) out.quality = "true_" + out.quality;
        // Must come before searched is set, because the helper ignores items already marked as
        // searched.
        reset_pity_for_reveal(run, d, rng);
        d.set("searched", true);
        break;
    }
    // Set even when the item is gone from the box, so the caller has to release the queue whenever
    // done is true, not just when found is.
    run.set("search_queue_running", true);
    run.set("searching_item_id", std::string());
    sync_active_loot_box(run);
    return out;
}

void release_loot_search(Dict& run) {
    run.set("search_queue_running", false);
}

// Raising the serial is what disarms a timer already under way: a search started as 7 finds 8 when
// it finishes and is dropped as stale.
void cancel_loot_search(Dict& run) {
    run.set("search_queue_serial", run.get_int("search_queue_serial", 0) + 1);
    run.set("search_queue_running", false);
    run.set("searching_item_id", std::string());
}

// The mark left on the item makes this a one-time step, so a second reveal cannot clear a counter
// that has begun to climb again.
void reset_pity_for_reveal(Dict& run, Dict& item, SeededRandom& rng) {
    if (item.get_bool("searched") || item.get_bool("quality_pity_reset_done")) return;
    run.set("quality_pity", pity::reveal(run.get("quality_pity"), item, rng));
    item.set("quality_pity_reset_done", true);
}

}  // namespace veltmar::xuhai_gear
