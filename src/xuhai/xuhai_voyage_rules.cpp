/*
 * Turns a voyage's steps into changes on the run record: arrivals, encounters, escapes, battle
 * results, supports, vaults and searches. A trigger parks an enemy in the run's pending keys;
 * opening confirms it, and a bypass, escape, victory or battle revive clears it. Where a charge or
 * time cost must not be lost to a failed write, the code copies the records, changes them, saves
 * in the background and restores the same records in place if the save fails. Random choices draw
 * on the host's seeded generator, so the order of draws is part of the behaviour.
 */
#include "xuhai/xuhai_voyage_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/number_formatter.h"
#include "items/xuhai_item_catalog.h"
#include "xuhai/xuhai_enemy_catalog.h"
#include "xuhai/xuhai_rival_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_start_rules.h"
#include "xuhai_gear/xuhai_gear_host.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"

namespace veltmar::xuhai::voyage {

using rivals::is_extract;

namespace {

// Puts `live` back to `copy` in place, so every holder of the record sees it: keys added
// since go, every other key takes its copy's value.
void restore_in_place(Dict live, const Dict& copy) {
    // The extra keys are gathered first and erased afterwards, because erasing while the loop
    // walks the same Dict would disturb the iteration.
    std::vector<std::string> added;
    for (const auto& [key, value] : live)
        if (!copy.has(key)) added.push_back(key);
    for (const std::string& key : added) live.erase(key);
    // Values go in as deep copies, so later changes to the live record cannot reach back into the
    // kept copy.
    for (const auto& [key, value] : copy) live.set(key, value.duplicate(true));
}

// The run back to `copy`, touching only what changed since: the route and the rest keep
// their records.
void restore_run_in_place(Dict run, const Dict& copy) {
    std::vector<std::string> added;
    for (const auto& [key, value] : run)
        if (!copy.has(key)) added.push_back(key);
    for (const std::string& key : added) run.erase(key);
    // An equal value is left alone, so holders of an unchanged nested record, such as the route,
    // still point at the one inside the run.
    for (const auto& [key, value] : copy)
        if (!(run.get(key) == value)) run.set(key, value.duplicate(true));
}

// The text is cut at 511 bytes by snprintf, so this suits short tips only; arguments must match
// the format exactly, for instance a long long for %lld.
std::string fmt(const char* f, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

bool is_locked(const Dict& node) {
    return node.get_string("t") == "locked";
}

// The loot source for a defeated boss: the node's own when it names one, else the shared default.
// Button names and searches both go through here, so a boss wreck is recognised by the same name
// in both.
std::string boss_source_of(const Dict& node) {
    std::string s = node.get_string("battle_loot");
    return s.empty() ? xuhai_gear::DEFAULT_BOSS_SOURCE : s;
}

bool has_box(const Dict& run, const std::string& key) {
    return run.get_dict("loot_boxes").has(key);
}

// Remaining time stops at zero and never goes negative: 1 left with a cost of 2 gives 0. The
// amount really taken can therefore be less than the cost, which matters to whoever wants to undo
// it.
void spend_time(Dict& run, int64_t cost) {
    run.set("time_remaining", std::max<int64_t>(0, run.get_int("time_remaining") - cost));
}

Dict slot_item(const Dict& run, const std::string& slot) {
    return run.get_dict(slot + "_item");
}

// Writes one support slot everywhere it is kept: item and charges in the run, a deep copy in the
// state's loadout, and another in the active supports list when the state has one. An empty item
// clears the slot.
void write_slot(Dict& state, Dict& run, const std::string& slot, const Dict& item,
                int64_t charges) {
    run.set(slot + "_item", item);
    run.set(slot + "_charges", charges);
    state.set("xuhai_" + slot + "_loadout", item.duplicate(true));
    if (state.get("xuhai_active_supports").is_array()) {
        Array list = state.get_array("xuhai_active_supports");
        // The slot's place in the list is fixed, 0 for support_1 and 1 for support_2; a shorter
        // list is padded with empty items first so the index exists.
        size_t at = slot == "support_1" ? 0 : 1;
        while (list.size() <= at) list.push_back(Dict());
        list[at] = Value(item.duplicate(true));
    }
}

// The identity used to match an item across lists. The inventory's id wins over the plain one, and
// integers become text so that 7 and "7" compare equal. An item with neither gives an empty
// string, which callers must not treat as a match.
std::string instance_of(const Dict& item) {
    Value v = item.get("inventory_instance_id");
    if (v.is_null()) v = item.get("instance_id");
    if (v.is_string()) return v.as_string();
    if (v.is_int()) return std::to_string(v.as_int());
    return "";
}

// Rounds to the nearest whole percent, so 0.356 becomes "36"; the sign is left to the caller.
std::string percent(double fraction) {
    return std::to_string(static_cast<int64_t>(std::llround(fraction * 100.0)));
}

}  // namespace

// ---------------------------------------------------------------- containers

std::string sealed_vault_source(const Dict& node) {
    // The vault's hoard is the last of the node's loot actions, or the default source when it
    // lists none.
    Array a = node.get_array("loot_actions");
    return a.empty() ? DEFAULT_VAULT_SOURCE : a.get_string(static_cast<int64_t>(a.size()) - 1);
}

// Which sources a node offers before taken ones are removed. A sealed vault has a single action;
// other nodes use the run's rolled list, then the node's own list, then a pair chosen by the
// node's quality.
Array treasure_actions(const Dict& node, const Dict& run) {
    Array loot = node.get_array("loot_actions");
    if (is_locked(node)) {
        std::string hoard = sealed_vault_source(node);
        // The existence of the hoard's box is what marks a vault as opened. With actions A, B, C
        // the button shows A while sealed and C once the box for C exists.
        bool opened = has_box(run, xuhai_gear::loot_box_key(node, hoard));
        return Array{Value(opened || loot.empty() ? hoard : loot.get_string(0))};
    }
    // A rolled entry wins by its presence alone, so an empty rolled list means nothing to search
    // rather than a fall back to the node's own actions.
    Dict rolled = run.get_dict("node_loot_actions");
    if (rolled.has(node.get_string("id")))
        return rolled.get_array(node.get_string("id")).duplicate(true);
    if (!loot.empty()) return loot.duplicate(true);
    // The first generic entry is used, not a random one, so repeated draws of the map show the
    // same two actions.
    const auto& first = generic_node_content(node_visual_quality(node)).front();
    return Array{Value(first[1]), Value(first[2])};
}

// The sources still open to a search: nothing on a node whose loot was given up by a bypass,
// otherwise the offered ones less those recorded as looted by enemies.
Array available_treasure_actions(const Dict& run, const Dict& node) {
    std::string id = node.get_string("id");
    if (run.get_array("bypassed_loot_nodes").has(Value(id))) return Array();
    // An extraction point without a rolled entry offers its one extraction source instead of the
    // generic pair.
    Array all = is_extract(node) && !run.get_dict("node_loot_actions").has(id)
                    ? Array{Value(extract_loot_source(node))}
                    : treasure_actions(node, run);
    Array taken = run.get_dict("enemy_looted_sources").get_array(id);
    Array out;
    for (const Value& v : all)
        if (!taken.has(v)) out.push_back(v);
    return out;
}

// Builds the buttons in display order: wrecks of defeated enemies, then treasure, then extraction
// at the end.
std::vector<std::string> node_action_names(const Dict& run, const Dict& node) {
    std::vector<std::string> out;
    // Names are kept unique because a button stands for a source, and two defeated enemies may
    // share one wreck source.
    auto add = [&](const std::string& s) {
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    };
    // Wrecks are not offered at an extraction point, even if enemies were defeated there.
    if (!is_extract(node))
        for (const Value& v : rivals::defeated_enemies_for_node(run, node.get_string("id"))) {
            Dict e = v.as_dict();
            if (e.get_string("enemy_kind") == "boss")
                add(boss_source_of(node));
            else
                add(e.get_string("wreck_source").empty() ? DEFAULT_WRECK_SOURCE
                                                         : e.get_string("wreck_source"));
        }
    for (const Value& v : available_treasure_actions(run, node)) add(v.as_string());
    if (is_extract(node)) out.push_back(EXTRACT_ACTION);
    return out;
}

// Lays buttons out in rows of three, each row centred on a width of 750 and further rows stacked
// upwards. With 5 buttons, index 4 falls in row 1 with 2 buttons: the row is 450 wide, starts at
// 150, and the button lands at x 387, y -72.
Rect search_action_button_rect(int64_t index, int64_t count) {
    // Clamping keeps the arithmetic valid for a zero count or an index past the end, which then
    // gets the last button's place.
    count = std::max<int64_t>(1, count);
    index = std::clamp<int64_t>(index, 0, count - 1);
    const double w = 213, h = 67, gap = 24;
    int64_t row = index / 3;
    int64_t in_row = std::min<int64_t>(3, count - row * 3);
    double row_width = in_row * w + (in_row - 1) * gap;
    double left = (750 - row_width) / 2;
    return {left + static_cast<double>(index % 3) * (w + gap), -72.0 * static_cast<double>(row), w,
            h};
}

// ---------------------------------------------------------------- moves and time

std::string move_refusal(const Dict& run, const std::string& target) {
    // Only a direct neighbour of the current node is a legal target. An empty string means the
    // move is allowed; callers show any other text as the reason.
    Dict here = route_node(run.get_dict("route"), run.get_string("current"));
    if (!here.get_array("n").has(Value(target))) return "飞舟只能前往相邻航线节点";
    return "";
}

bool time_exhausted(const Dict& run) {
    return run.get_int("time_remaining") <= 0;
}

// The revive can be used once, so a run that has spent it and has no time left cannot go on.
// Without a used revive, reaching zero does not end the run here; the next action that costs time
// is what gets refused.
bool exhausted_after_revive(const Dict& run) {
    return run.get_bool("revive_used") && time_exhausted(run);
}

// Travel time grows with distance between two limits: 470 units take 1 second, anything under
// about 197 takes 0.42, and anything over about 493 takes 1.05.
double travel_seconds(double distance) {
    return std::clamp(distance / 470.0, 0.42, 1.05);
}

// Settles an arrival in a fixed order: position, groups already waiting, stealth step, time, then
// the rivals' turn. It does not start an encounter itself; the returned Arrival is passed on to
// arrival_encounter.
Arrival complete_node_arrival(VoyageHost& host, Dict& run, const std::string& node_id) {
    Arrival a;
    run.set("current", node_id);
    run.set("moving", false);
    // The groups are looked up before the rivals move, so walking into a waiting enemy can be told
    // apart from a rival arriving afterwards.
    std::vector<Dict> here = rivals::enemy_groups_at_node(run, node_id);
    if (!here.empty()) {
        a.walked_into = true;
        bool lying = false;
        // One ambushing or hidden group among those present is enough to make the whole meeting
        // passive.
        for (const Dict& g : here) lying |= g.get_bool("ambush_ready") || g.get_bool("hidden");
        a.walked_mode = lying ? "passive" : "active";
    }
    // The lamp's multiplier is fixed for this arrival before its step is used up, so the last
    // remaining step still protects. With 1 step left, this arrival is covered and the next is
    // back at 1.0.
    int64_t steps = run.get_int("stealth_steps_remaining");
    if (steps > 0) {
        run.set("arrival_encounter_multiplier", STEALTH_FACTOR);
        run.set("stealth_steps_remaining", steps - 1);
    } else {
        run.set("arrival_encounter_multiplier", 1.0);
    }
    spend_time(run, 1);
    // The run is over, so the rivals get no turn and the low-time pulse is not set.
    if (exhausted_after_revive(run)) {
        a.time_failure = true;
        return a;
    }
    if (run.get_int("time_remaining") <= LOW_TIME) {
        a.pulse_low_time = true;
        // Kept in the run as well as in the result, so the next map draw can find it.
        run.set("pulse_low_time_on_next_draw", true);
    }
    rivals::advance_enemy_turns(host, run, true);
    return a;
}

// Decides which encounter, if any, follows an arrival and returns its mode, "active", "passive" or
// empty for none. It relies on the multiplier that complete_node_arrival stored and must run after
// it.
std::string arrival_encounter(VoyageHost& host, Dict& run, const Arrival& arrival) {
    std::string node = run.get_string("current");
    // Under a stealth lamp the groups are met only at the lamp's rate; one draw an arrival.
    double factor = run.get_float("arrival_encounter_multiplier", 1.0);
    // The draw is skipped when the multiplier is 1.0 or more, so an arrival without stealth leaves
    // the generator's sequence untouched at this point.
    bool meet_groups = factor >= 1.0 || host.rng().randf() < factor;
    // An arrival into a waiting group is settled here either way: if the group is not met, the
    // node's own encounter is not tried in its place.
    if (arrival.walked_into)
        return meet_groups && maybe_trigger_roaming_encounter(host, run, node, arrival.walked_mode)
                   ? arrival.walked_mode
                   : "";
    if (meet_groups && maybe_trigger_roaming_encounter(host, run, node, "passive"))
        return "passive";
    return maybe_trigger_encounter(host, run, node, "passive") ? "passive" : "";
}

// ---------------------------------------------------------------- encounters

bool protected_run(VoyageHost& host, const Dict& run) {
    // The route's exploration index is taken from the run when recorded there, otherwise from the
    // host's count, and raised to at least 1 so that a first run without any record still counts
    // as the first.
    std::string route = run.get_dict("route").get_string("id");
    int64_t index = run.has("route_exploration_index") ? run.get_int("route_exploration_index")
                                                       : host.exploration_count(route);
    return rivals::first_extraction_protected(host, route, std::max<int64_t>(1, index));
}

namespace {

// The lowest enemy level for the route's quality. A protected run meets no ordinary enemy above
// it.
int64_t route_low_level(const Dict& run) {
    int tier = enemies::quality_index(run.get_dict("route").get_string("quality", "green"));
    return enemies::level_range(tier).first;
}

}  // namespace

// Picks a roaming group standing on the node and parks it as the pending encounter. Returns false
// and leaves the run unchanged when no group is there or none is weak enough for a protected run.
bool maybe_trigger_roaming_encounter(VoyageHost& host, Dict& run, const std::string& node_id,
                                     const std::string& /*mode*/) {
    std::vector<Dict> here = rivals::enemy_groups_at_node(run, node_id);
    if (protected_run(host, run)) {
        int64_t low = route_low_level(run);
        std::erase_if(here, [&](const Dict& g) { return g.get_int("level", 1) > low; });
    }
    if (here.empty()) return false;
    // The strongest group is met; the strict comparison keeps the earlier one on a tie, so levels
    // 3, 5, 5 choose the second group.
    Dict best = here.front();
    for (const Dict& g : here)
        if (g.get_int("level", 1) > best.get_int("level", 1)) best = g;
    run.set("pending_encounter_node", node_id);
    run.set("pending_enemy_group_id", best.get_string("group_id"));
    // The pending enemy is a deep copy, so calibrating it for the battle does not alter the group
    // on the map. The group id stored beside it is the link back.
    run.set("pending_enemy", best.duplicate(true));
    return true;
}

// Tries roaming groups first, then the node's fixed encounter, which happens only while the node
// is unresolved and is never rolled at an extraction point.
bool maybe_trigger_encounter(VoyageHost& host, Dict& run, const std::string& node_id,
                             const std::string& mode) {
    if (maybe_trigger_roaming_encounter(host, run, node_id, mode)) return true;
    Dict route = run.get_dict("route");
    Dict node = route_node(route, node_id);
    if (node.empty() || is_extract(node) || run.get_array("encounter_resolved").has(Value(node_id)))
        return false;
    std::string kind = node.get_string("encounter");
    if (kind != "normal" && kind != "boss") return false;
    std::string q = node_visual_quality(node);
    // Only normal encounters are rolled; a boss is always met, whatever the stealth. A chance of
    // 0.4 under a multiplier of 0.5 becomes 0.2, so a draw of 0.3 meets nobody.
    if (kind == "normal" &&
        host.rng().randf() >
            enemies::encounter_chance(q) * run.get_float("arrival_encounter_multiplier", 1.0))
        return false;
    std::string route_q = route.get_string("quality", "green");
    std::string route_id = route.get_string("id");
    Dict enemy;
    if (kind == "boss") {
        std::string size = node.get_string("boss_size");
        enemy = enemies::boss_data(enemies::quality_index(route_q), size.empty() ? "large" : size,
                                   q, route_id);
    } else {
        bool prot = protected_run(host, run);
        enemy = enemies::normal_data(enemies::quality_index(route_q), q, route_id, prot ? 1 : 0,
                                     run.get_int("route_exploration_index"), host.rng());
    }
    host.calibrate_enemy(enemy);
    run.set("pending_encounter_node", node_id);
    // An empty group id marks this as the node's own enemy. Bypass, escape and victory read that
    // to choose between resolving the node and dealing with a map group.
    run.set("pending_enemy_group_id", "");
    run.set("pending_enemy", enemy);
    return true;
}

// Readies the pending enemy for the popup. False means the encounter was dropped and no popup
// should open.
bool open_encounter(VoyageHost& host, Dict& run, const std::string& mode) {
    Dict enemy = run.get_dict("pending_enemy");
    host.calibrate_enemy(enemy);
    // The level is checked again here because calibration has just run and may have changed it; an
    // ordinary enemy now too strong for a protected run is removed from the pending keys.
    if (protected_run(host, run) && !enemy.get_bool("is_boss") &&
        enemy.get_int("level", 1) > route_low_level(run)) {
        run.set("pending_enemy", Dict());
        run.set("pending_enemy_group_id", "");
        run.set("pending_encounter_node", "");
        return false;
    }
    run.set("pending_encounter_mode", mode == "passive" ? "passive" : "active");
    return true;
}

// The pending time cost and the mode are not cleared here; a caller that also ends the cost, as a
// victory does, must set it to zero itself.
void clear_pending_encounter(Dict& run) {
    run.set("pending_enemy", Dict());
    run.set("pending_encounter_node", "");
    run.set("pending_enemy_group_id", "");
}

// Resolved nodes no longer roll their own encounter, but roaming groups can still be met there. An
// empty id is ignored and a repeated one is not added twice.
void mark_encounter_resolved(Dict& run, const std::string& node_id) {
    if (node_id.empty()) return;
    Array list = run.get_array("encounter_resolved");
    if (!list.has(Value(node_id))) list.push_back(node_id);
    run.set("encounter_resolved", list);
}

// Holds one roaming group in place for a number of steps and lifts its interception of the player,
// so it does not catch the ship again at once. An empty or unknown id changes nothing.
void set_enemy_bypass_move_delay(Dict& run, const std::string& group_id, int64_t steps) {
    if (group_id.empty()) return;
    for (const Value& v : run.get_array("enemy_groups")) {
        // The Dict shares its record with the one in the run's list, so these writes need no step
        // to store it back.
        Dict g = v.as_dict();
        if (g.get_string("group_id") != group_id) continue;
        g.set("bypass_move_delay", std::max<int64_t>(0, steps));
        g.set("player_intercepted", false);
        return;
    }
}

// Charges the pending time cost for an encounter choice and applies the choice. Without a cost, or
// with an escape tool, it answers at once; otherwise the answer comes from the save, possibly in a
// later frame, so callers must continue in done.
void confirm_encounter_choice(VoyageHost& host, Dict& run, bool save_with_escape_tool,
                              ChoiceDone done, const ChoiceMade& choose) {
    ChoiceResult r;
    int64_t cost = std::max<int64_t>(0, run.get_int("pending_encounter_time_cost"));
    if (cost > 0) {
        // Only a run with no time at all is turned away. With 1 left and a cost of 2 the choice is
        // accepted and time drops to 0.
        if (time_exhausted(run)) {
            r.time_failure = true;
            if (done) done(r);
            return;
        }
        // Copied before the time is taken, so a failed save gives back both the time and the
        // pending cost.
        const Dict kept_run = run.duplicate(true);
        int64_t before = run.get_int("time_remaining");
        spend_time(run, cost);
        run.set("pending_encounter_time_cost", 0);
        if (save_with_escape_tool) {
            // With an escape tool the save is left to the charge's own use, so the time is taken
            // in memory only and the figures needed to undo it are noted in the run.
            run.set("deferred_encounter_time", Dict{{"before", before}, {"cost", cost}});
        } else {
            Dict live = host.state();
            const Dict kept = live.duplicate(true);
            // The choice is applied before the run is written, so the time and what it paid for
            // share one save and are undone together.
            if (choose) choose(host, run);
            Dict run_record = run;
            host.write_active_run(run);
            // The closures hold their own handles to the records and no reference to the run
            // parameter, since they may run after this function has returned.
            host.save_game_in_background(
                [live, kept, run_record, kept_run]() mutable {
                    restore_in_place(live, kept);
                    restore_run_in_place(run_record, kept_run);
                },
                [done](VoyageHost&, bool saved) {
                    ChoiceResult out;
                    out.accepted = saved;
                    if (!saved) out.tip = "保存失败，航时未扣除，请重试";
                    if (done) done(out);
                });
            return;
        }
    }
    // Reached when nothing was saved here. With an escape tool the choice is deliberately not
    // applied, because it belongs with the charge's save.
    if (choose && !save_with_escape_tool) choose(host, run);
    r.accepted = true;
    if (done) done(r);
}

// Undoes the time taken for an escape tool. It puts back the earlier value instead of adding the
// cost, because spending stops at zero: 1 left with a cost of 2 became 0, and adding 2 would give
// 2 instead of 1. The note is erased either way, so a second call does nothing.
void restore_deferred_encounter_time(Dict& run) {
    Dict d = run.get_dict("deferred_encounter_time");
    if (!d.empty()) {
        run.set("time_remaining", d.get_int("before"));
        run.set("pending_encounter_time_cost", d.get_int("cost"));
    }
    run.erase("deferred_encounter_time");
}

// Avoids the enemy at the price of the node's treasure: the node joins the bypassed list, which
// empties its treasure actions.
std::string bypass_encounter(Dict& run) {
    std::string node = run.get_string("pending_encounter_node", run.get_string("current"));
    Array bypassed = run.get_array("bypassed_loot_nodes");
    if (!bypassed.has(Value(node))) bypassed.push_back(node);
    run.set("bypassed_loot_nodes", bypassed);
    std::string group = run.get_string("pending_enemy_group_id");
    // The node's own enemy is settled for good by resolving the node; a roaming group stays on the
    // map and is only held for a few steps.
    if (group.empty())
        mark_encounter_resolved(run, node);
    else
        set_enemy_bypass_move_delay(run, group, BYPASS_HOLD);
    clear_pending_encounter(run);
    return "成功绕开敌方";
}

std::vector<std::string> escape_candidate_ids(const Dict& route, const std::string& from,
                                              int64_t max_distance) {
    return rivals::reachable_ids(route, from, max_distance);
}

std::string random_escape_destination(VoyageHost& host, const Dict& run, int64_t max_distance) {
    std::vector<std::string> ids =
        escape_candidate_ids(run.get_dict("route"), run.get_string("current"), max_distance);
    if (ids.empty()) return "";
    // The range includes both ends, hence the size less one; the empty list is dealt with above
    // because it would leave no valid index.
    return ids[static_cast<size_t>(
        host.rng().randi_range(0, static_cast<int64_t>(ids.size()) - 1))];
}

std::string node_destination_name(const Dict& node) {
    if (node.get_string("t") == "extract") return "撤离航标";
    if (node.get_bool("spawn")) return "远征起点";
    return "新节点";
}

// Rolls an escape and, on success, ends the encounter. A failure changes nothing in the run except
// the generator's position, so the same pending enemy is still there to fight.
EscapeResult resolve_escape(VoyageHost& host, Dict& run, double chance, bool use_tool,
                            const Dict& talisman) {
    EscapeResult r;
    r.success = host.rng().randf() <= chance;
    std::string node = run.get_string("pending_encounter_node");
    if (!r.success) {
        r.tip = "逃离失败，敌方已锁定飞舟";
        return r;
    }
    // The group id is read before the pending keys are cleared; afterwards it could not be told
    // which kind of enemy was escaped.
    std::string group = run.get_string("pending_enemy_group_id");
    clear_pending_encounter(run);
    if (use_tool) {
        std::string name = talisman.get_string("name", "遁空符");
        // The jump covers at least 1 and at most 5 steps, whatever the item says.
        int64_t range = std::clamp<int64_t>(talisman.get_int("escape_move_range", 1), 1, 5);
        std::string dest = random_escape_destination(host, run, range);
        if (dest.empty()) {
            if (group.empty()) mark_encounter_resolved(run, node);
            r.tip = name + "生效：已摆脱敌人，附近无遁行点";
            return r;
        }
        // The ship is moved directly, without complete_node_arrival: no time is spent, the rivals
        // get no turn, and the landing node is marked as scouted.
        run.set("current", dest);
        Array scouted = run.get_array("scouted_nodes");
        if (!scouted.has(Value(dest))) scouted.push_back(dest);
        run.set("scouted_nodes", scouted);
        r.landed = dest;
        r.tip = name + "生效：已摆脱敌人，抵达" +
                node_destination_name(route_node(run.get_dict("route"), dest));
        return r;
    }
    if (group.empty())
        mark_encounter_resolved(run, node);
    else
        set_enemy_bypass_move_delay(run, group, BYPASS_HOLD);
    r.tip = "绕开成功，已避开敌人追击";
    return r;
}

// ---------------------------------------------------------------- battle results

double battle_shield_percent(const Dict& battle_run) {
    // The share of shield left after a battle, from 0 to 1. Team totals are used when there is no
    // overall maximum: fighters at 30 of 100 and 50 of 100 give 0.4. With no shield anywhere the
    // result is 0.
    double max = battle_run.get_float("player_shield_max", 0.0);
    if (max > 0)
        return std::clamp(std::max(0.0, battle_run.get_float("player_shield_current")) / max, 0.0,
                          1.0);
    double cur = 0, total = 0;
    for (const Value& v : battle_run.get_array("player_team")) {
        Dict f = v.as_dict();
        cur += std::max(0.0, f.get_float("shield"));
        total += std::max(0.0, f.get_float("max_shield"));
    }
    return total <= 0 ? 0.0 : std::clamp(cur / total, 0.0, 1.0);
}

// Records the shield share lost in the battle: 0.8 before and 0.5 after is a loss of 0.3. A battle
// that ends with more shield than it began counts as no loss. The run's share must still be the
// one from before the battle when this is called.
void apply_battle_wear(Dict& state, Dict& run, const Dict& battle_run) {
    double before = std::clamp(run.get_float("shield_percent", 1.0), 0.0, 1.0);
    double loss = std::max(0.0, before - battle_shield_percent(battle_run));
    xuhai_gear::record_screen_battle_loss(state, run, loss);
}

// Settles a won battle: carries the shield over, removes the enemy, prepares a follow-up
// encounter, keeps the equipment and pays the rewards, which are also returned for display.
Dict apply_battle_victory(VoyageHost& host, xuhai_gear::GearHost* gear, Dict& run,
                          const Dict& battle_run) {
    double fraction = battle_shield_percent(battle_run);
    int64_t m = std::max<int64_t>(1, battle_run.has("player_shield_max")
                                         ? battle_run.get_int("player_shield_max")
                                         : xuhai_gear::shield_max_value(run));
    int64_t c = battle_run.has("player_shield_current")
                    ? battle_run.get_int("player_shield_current")
                    : std::llround(static_cast<double>(m) * fraction);
    // The remaining shield is worked out in points, taken from the share only when the battle did
    // not record it, and kept between 0 and the battle's maximum.
    c = std::clamp<int64_t>(c, 0, m);
    int64_t k = gear ? std::max<int64_t>(
                           1, xuhai_gear::estimated_shield_capacity(
                                  *gear, run.get_string("formation_id"), run.get_dict("equipment"),
                                  Value(run.get_dict("relic_effects"))))
                     : m;
    // Points are carried over, not the percentage. If the battle ended at 400 of 1000 and the
    // run's capacity is now 900, the run holds 400 of 900. Without gear the battle's own maximum
    // serves as the capacity.
    xuhai_gear::sync_shield_percent(run, std::min(c, k), k);
    std::string node = battle_run.get_string("xuhai_node_id");
    // The pending node is the fallback, so it has to be read before the pending keys are cleared
    // below.
    if (node.empty()) node = run.get_string("pending_encounter_node");
    Dict enemy = battle_run.get_dict("xuhai_enemy");
    // Only an enemy without a group resolves the node; beating a roaming group leaves the node's
    // own encounter open.
    if (enemy.get_string("group_id").empty()) mark_encounter_resolved(run, node);
    if (!node.empty() && !enemy.empty())
        rivals::mark_enemy_group_defeated(run, node, enemy, "player");
    clear_pending_encounter(run);
    run.set("pending_encounter_time_cost", 0);
    run.set("followup_encounter_pending", true);
    Dict& state = host.state();
    Dict active = state.get_dict("xuhai_active_equipment");
    if (!active.empty()) {
        state.set("xuhai_equipment_loadout", active.duplicate(true));
        state.set("xuhai_equipment_lost", false);
    }
    std::string q = run.get_dict("route").get_string("quality", "green");
    // The rewards consume draws from the generator, so this comes after the other steps and the
    // amounts depend on the draws made before it.
    Dict rewards = xuhai_gear::route_battle_rewards(q, enemy.get_string("enemy_kind") == "boss",
                                                    host.rng().randf(), host.rng());
    for (const char* key : {"funds", "aptitude_jade", "formation_stone"})
        state.set(key, state.get_int(key) + rewards.get_int(key));
    return rewards;
}

std::string battle_failure_body(const std::string& enemy_name) {
    return "远征队伍被" + enemy_name +
           "击败。看广告复活可恢复全部航时和100%阵盾，并保留当前远征进度；放弃远征后，仅保命本"
           "匣与匣内物资能够带回。";
}

// Builds the failure text. For a battle, the enemy's name comes from the popup's body when it can
// be found there, otherwise from the pending enemy, otherwise from a general phrase.
std::string failure_description(const Dict& state, const Dict& run, const std::string& reason,
                                const std::string& body_text) {
    std::string sect = state.get_string("sect_name", "本宗");
    Dict route = run.get_dict("route");
    std::string realm = route.get_string("name", route.get_string("title", "当前秘境"));
    if (reason == "time") return sect + "队伍在" + realm + "探索时航时耗尽，迷失在了秘境内";
    std::string enemy = run.get_dict("pending_enemy").get_string("name", "秘境强敌");
    // The name is whatever lies between the first "被" and the next "击败", so this depends on the
    // wording in battle_failure_body; changing either word there silently falls back to the
    // pending enemy's name.
    size_t by = body_text.find("被");
    if (by != std::string::npos) {
        size_t from = by + std::string("被").size();
        size_t to = body_text.find("击败", from);
        if (to != std::string::npos) {
            std::string name = body_text.substr(from, to - from);
            // Blank names are handled by the find results: with nothing but spaces the first erase
            // empties the string, and the second then erases from position 0.
            name.erase(0, name.find_first_not_of(" \t\n"));
            name.erase(name.find_last_not_of(" \t\n") + 1);
            if (!name.empty()) enemy = name;
        }
    }
    return sect + "远征队伍被" + enemy + "击败\n所有物品遗失在了秘境内";
}

std::string final_failure_description(const Dict& run) {
    std::string realm = run.get_dict("route").get_string("name", "当前秘境");
    std::string cause = run.get_string("failure_reason") == "time" ? "航时耗尽" : "队伍再次战败";
    return realm + "探索失败：" + cause +
           "。\n本次远征的复活机会已用尽，仅保命本匣与匣内物资带回。";
}

// Restores time and shield to full, once per run. A run already revived or settled is refused
// without any change.
bool revive_run(Dict& run, const std::string& reason) {
    if (run.get_bool("revive_used") || run.get_bool("relic_settlement_complete")) return false;
    run.set("revive_used", true);
    run.set("failure_reason", "");
    run.set("failure_popup_open", false);
    run.set("time_remaining", std::max<int64_t>(1, run.get_int("time_max")));
    int64_t max = std::max<int64_t>(1, xuhai_gear::shield_max_value(run));
    xuhai_gear::sync_shield_percent(run, max, max);
    if (reason == "battle") {
        // The group is found before the pending encounter is cleared, then held for some steps so
        // the revived ship is not caught by the same enemy at once. An enemy with no group gets no
        // hold, and its node is not marked as resolved.
        std::string group = run.get_string("pending_enemy_group_id");
        if (group.empty()) group = run.get_dict("pending_enemy").get_string("group_id");
        set_enemy_bypass_move_delay(run, group, BATTLE_REVIVE_ENEMY_HOLD_STEPS);
        clear_pending_encounter(run);
    }
    return true;
}

// ---------------------------------------------------------------- supports

std::string support_slot_for_kind(const Dict& run, const std::string& kind) {
    // support_1 is looked at first, so it is used up before support_2 when both hold the same
    // kind. An empty string means no charged slot of that kind.
    for (const char* slot : {"support_1", "support_2"}) {
        Dict item = slot_item(run, slot);
        if (!item.empty() && xuhai_gear::support_kind_of(item) == kind &&
            run.get_int(std::string(slot) + "_charges") > 0)
            return slot;
    }
    return "";
}

// Uses up a one-time support completely, in the run and in the state. The item is gone afterwards,
// so callers read its figures first and apply the effect only when this returns true.
bool consume_bound_support(Dict& state, Dict& run, const std::string& slot) {
    Dict item = slot_item(run, slot);
    if (item.empty() || run.get_int(slot + "_charges") <= 0) return false;
    std::string kind = xuhai_gear::support_kind_of(item);
    // These two kinds count their remaining uses and are spent through unlock_sealed_vault and
    // consume_escape_charge, which save and can undo.
    if (kind == "unlock" || kind == "escape") return false;
    std::string id = instance_of(item);
    state.set("xuhai_" + slot + "_loadout", Dict());
    if (state.get("xuhai_active_supports").is_array()) {
        Array list = state.get_array("xuhai_active_supports");
        // The active list is matched by identity rather than position; the check for an empty id
        // keeps items without one from all matching each other.
        for (size_t i = 0; i < list.size(); ++i)
            if (!id.empty() && instance_of(list.get_dict(static_cast<int64_t>(i))) == id)
                list[i] = Value(Dict());
    }
    run.set(slot + "_charges", 0);
    run.set(slot + "_item", Dict());
    return true;
}

// Spends one use of an escape item together with the escape itself. done receives false when there
// was no use left or the save failed, and in the second case the run and state are back as they
// were.
void consume_escape_charge(VoyageHost& host, Dict& run, const std::string& slot,
                           const std::function<void(Dict& run)>& use,
                           std::function<void(bool spent)> done) {
    Dict item = slot_item(run, slot);
    int uses = items::escape_remaining_uses(item);
    if (item.empty() || uses <= 0) {
        if (done) done(false);
        return;
    }
    // Copies are taken before either record changes; live and run_record are handles to the same
    // records, so the undo reaches everyone who holds them.
    Dict live = host.state();
    const Dict kept_state = live.duplicate(true);
    const Dict kept_run = run.duplicate(true);
    Dict next = item.duplicate(true);
    next.set("remaining_uses", uses - 1);
    next = items::normalize_escape_item(next);
    // The last use empties the slot instead of leaving an item with no uses.
    if (uses - 1 <= 0) next = Dict();
    write_slot(host.state(), run, slot, next, std::max(0, uses - 1));
    // The escape itself goes into the same save as its charge: a save that holds the one
    // holds the other.
    if (use) use(run);
    host.write_active_run(run);
    Dict run_record = run;
    host.save_game_in_background(
        [live, kept_state, run_record, kept_run]() mutable {
            restore_in_place(live, kept_state);
            restore_run_in_place(run_record, kept_run);
        },
        [done](VoyageHost&, bool saved) {
            if (done) done(saved);
        });
}

// Both limit and remainder rise together, so the points are a real gain: 12 of 30 with 6 points
// becomes 18 of 36.
SupportResult finish_time_core_use(Dict& run, int64_t points) {
    run.set("time_max", run.get_int("time_max") + points);
    run.set("time_remaining", run.get_int("time_remaining") + points);
    return {true, fmt("航时上限与剩余航时+%lld", static_cast<long long>(points))};
}

SupportResult use_time_core_slot(Dict& state, Dict& run, const std::string& slot) {
    // Read before the item is consumed, since the slot is empty afterwards.
    int64_t add = slot_item(run, slot).get_int("time_add", 6);
    if (!consume_bound_support(state, run, slot)) return {};
    return finish_time_core_use(run, add);
}

// Describes a node in short: quality, kind, danger and number of links. A green node with a plain
// encounter and three neighbours reads "绿级·物资·敌宗·3线". Extraction is tested first, then boss, then
// vault, so a locked boss node is shown as a lair.
std::string scout_tip_text(const Dict& node) {
    static const std::map<std::string, std::string> names = {
        {"gray", "灰"},   {"white", "白"},  {"green", "绿"}, {"blue", "蓝"},
        {"purple", "紫"}, {"orange", "橙"}, {"red", "红"},   {"rainbow", "彩"}};
    bool boss = node.get_string("encounter") == "boss";
    std::string kind = is_extract(node)  ? "撤离"
                       : boss            ? "巢穴"
                       : is_locked(node) ? "宝库"
                                         : "物资";
    std::string danger = boss ? "BOSS" : "敌宗";
    std::string links = std::to_string(node.get_array("n").size()) + "线";
    // An extraction point has no quality: its text starts with the kind.
    auto it = names.find(node_visual_quality(node));
    std::string quality = is_extract(node) || it == names.end() ? "" : it->second + "级·";
    return quality + kind + "·" + danger + "·" + links;
}

// Reveals one unscouted neighbour chosen at random. With none left it refuses before the item is
// spent.
SupportResult use_scout_compass_slot(VoyageHost& host, Dict& run, const std::string& slot) {
    Dict route = run.get_dict("route");
    Array scouted = run.get_array("scouted_nodes");
    std::vector<std::string> cands;
    for (const Value& v : route_node(route, run.get_string("current")).get_array("n"))
        if (!scouted.has(v)) cands.push_back(v.as_string());
    if (cands.empty()) return {false, "附近节点均已探明，道具未消耗"};
    std::string pick = cands[static_cast<size_t>(
        host.rng().randi_range(0, static_cast<int64_t>(cands.size()) - 1))];
    if (!consume_bound_support(host.state(), run, slot)) return {};
    scouted.push_back(pick);
    run.set("scouted_nodes", scouted);
    return {true, "已锁定附近航路：" + scout_tip_text(route_node(route, pick))};
}

SupportResult use_stealth_lamp_slot(Dict& state, Dict& run, const std::string& slot) {
    Dict item = slot_item(run, slot);
    int64_t steps = item.get_int("stealth_duration", 5);
    double factor = item.get_float("encounter_multiplier", STEALTH_FACTOR);
    if (!consume_bound_support(state, run, slot)) return {};
    // Steps from a second lamp add to those still running, up to the cap; the tip names this
    // lamp's own steps, not the total.
    run.set("stealth_steps_remaining",
            std::min(STEALTH_CAP, run.get_int("stealth_steps_remaining") + steps));
    return {true, fmt("%lld步内普通遇敌率%s%%，BOSS不变", static_cast<long long>(steps),
                      percent(factor).c_str())};
}

// Turns repair reserve into shield and mends ship and screen by the same share. It refuses,
// without spending anything, when the reserve is empty or the shield is full.
SupportResult use_repair_slot(xuhai_gear::GearHost& gear, Dict& run, const std::string& slot) {
    Dict item = slot_item(run, slot);
    int64_t reserve = run.get_int(slot + "_charges");
    if (item.empty() || reserve <= 0) return {false, "补阵符修复量已耗尽"};
    int64_t m = xuhai_gear::shield_max_value(run);
    int64_t c = std::clamp<int64_t>(xuhai_gear::shield_current_value(run), 0, m);
    // Only what is missing is spent, or the whole reserve if that is less. At 700 of 1000, a
    // reserve of 200 gives 200 and a reserve of 500 gives 300.
    int64_t a = std::min(std::max<int64_t>(0, m - c), reserve);
    if (a <= 0) return {false, "阵盾已满"};
    Dict& state = gear.state();
    xuhai_gear::consume_repair_reserve(state, run, slot, a);
    // The ship's time bonus is noted before its durability changes, so the later sync can compare
    // old with new.
    int64_t old_bonus = run.get_dict("equipment").get_dict("ship").get_int("time_bonus", 0);
    // The share of the missing shield that was repaired, used for the durability too: 200 of 300
    // missing mends two thirds.
    double fraction = static_cast<double>(a) / static_cast<double>(std::max<int64_t>(1, m - c));
    for (const char* part : {"ship", "screen"}) {
        Dict record = run.get_dict("equipment").get_dict(part);
        if (record.empty()) continue;
        Dict repaired = items::maintenance_repaired_fraction(record, fraction);
        // The fractional remainders are stored so that small repairs add up instead of being lost
        // to whole-number durability.
        for (const char* key : {"durability_repair_remainder", "durability_partial_remainder"})
            record.set(key, repaired.get_float(key, 0.0));
        xuhai_gear::persist_equipment_durability(state, run, part,
                                                 repaired.get_int("durability_max"),
                                                 repaired.get_int("durability_current"));
    }
    xuhai_gear::sync_ship_time_after_durability(run, old_bonus);
    // Mending the screen can change the shield's capacity, so it is estimated again and the new
    // shield is limited to it.
    int64_t new_max = m;
    if (!run.get_dict("equipment").get_dict("screen").empty())
        new_max = std::max<int64_t>(
            1, xuhai_gear::estimated_shield_capacity(gear, run.get_string("formation_id"),
                                                     run.get_dict("equipment"),
                                                     Value(run.get_dict("relic_effects"))));
    xuhai_gear::sync_shield_percent(run, std::min(new_max, c + a), new_max);
    return {true, "阵盾+" + NumberFormatter::compact(a) + "，余量" +
                      NumberFormatter::compact(run.get_int(slot + "_charges"))};
}

// Gives the reason a slot cannot be pressed, or an empty string when it can. An unlock talisman is
// accepted only on a vault node, and an escape item is always refused here because it belongs to
// the encounter popup.
std::string slot_press_refusal(const Dict& run, const std::string& slot) {
    std::string kind = xuhai_gear::support_kind_of(slot_item(run, slot));
    if (kind == "unlock") {
        Dict here = route_node(run.get_dict("route"), run.get_string("current"));
        return is_locked(here) ? "" : "到达对应封印宝库后使用破禁符";
    }
    if (kind == "escape") return "遁空符仅能在遇敌时使用";
    if (kind.empty()) return "支援栏没有可用道具";
    return "";
}

// ---------------------------------------------------------------- the vault and searching

void unlock_sealed_vault(VoyageHost& host, Dict& run, const Dict& node, VaultDone done) {
    // These helpers refer to local variables and are used only before the function returns; the
    // save callback below copies done instead.
    auto answer = [&host, &done](const Dict& result) {
        if (done) done(host, result);
    };
    auto refuse = [&answer](const std::string& m) { answer(Dict{{"ok", false}, {"message", m}}); };
    if (!is_locked(node)) return refuse("此处不是封印宝库");
    std::string hoard = sealed_vault_source(node);
    std::string key = xuhai_gear::loot_box_key(node, hoard);
    // A vault opened earlier answers ok with opened false, and costs neither time nor talisman.
    // This stands before the time check, so it still works with no time left.
    if (has_box(run, key)) return answer(Dict{{"ok", true}, {"opened", false}});
    if (time_exhausted(run)) return refuse("探索航时不足");
    Dict talisman = items::unlock_for_route(run.get_dict("route").get_string("id"));
    if (talisman.empty()) return refuse("此秘境暂无对应破禁符");
    std::string want = talisman.get_string("id");
    auto matches = [&](const Dict& item) {
        std::string id = item.get_string("definition_id");
        if (id.empty()) id = item.get_string("id");
        return !item.empty() && id == want && items::unlock_remaining_uses(item) > 0;
    };
    // The talisman is sought in a fixed order, support slots, cargo, then safe box, and the first
    // match is spent. The index is meaningful only for the two lists.
    std::string where;
    int64_t index = -1;
    for (const char* slot : {"support_1", "support_2"})
        if (where.empty() && matches(slot_item(run, slot))) where = slot;
    for (const char* list : {"cargo_items", "safe_items"}) {
        if (!where.empty()) break;
        Array items = run.get_array(list);
        for (size_t i = 0; i < items.size(); ++i)
            if (matches(items.get_dict(static_cast<int64_t>(i)))) {
                where = list;
                index = static_cast<int64_t>(i);
                break;
            }
    }
    if (where.empty())
        return refuse("需携带对应破禁符：" + talisman.get_string("name") +
                      "（消耗品栏、货舱或保命本匣）");
    // The run's keys that unlocking may change. A new step that writes another key must add it
    // here, or a failed save would leave that change behind. The array is static so the later
    // callback can still read it.
    static const char* kept_keys[] = {
        "cargo_items",       "safe_items",           "support_1_item", "support_2_item",
        "support_1_charges", "support_2_charges",    "loot_boxes",     "loot_pity_remaining",
        "quality_pity",      "relic_pity_remaining", "time_remaining"};
    Dict kept;
    for (const char* k : kept_keys)
        if (run.has(k)) kept.set(k, run.get(k).duplicate(true));
    Dict live = host.state();
    const Dict kept_state = live.duplicate(true);
    int64_t left = 0;
    if (where == "support_1" || where == "support_2") {
        Dict item = slot_item(run, where).duplicate(true);
        // Taken from the item before the slot or list is rewritten, and later reported so the
        // caller can tell when the talisman is used up.
        left = items::unlock_remaining_uses(item) - 1;
        item.set("remaining_uses", left);
        write_slot(host.state(), run, where, left > 0 ? item : Dict(), std::max<int64_t>(0, left));
    } else {
        Array list = run.get_array(where).duplicate(true);
        Dict item = list.get_dict(index);
        left = items::unlock_remaining_uses(item) - 1;
        item.set("remaining_uses", left);
        // A spent talisman leaves the list altogether; otherwise it stays in place with its count
        // lowered.
        if (left <= 0) list.erase_at(static_cast<size_t>(index));
        run.set(where, list);
    }
    // The box is made before the save, so its contents and the spent talisman are written together
    // and a retry cannot keep one without the other.
    xuhai_gear::ensure_loot_box(run, node, key, hoard, host.rng());
    spend_time(run, 1);
    host.write_active_run(run);
    Dict run_record = run;
    host.save_game_in_background(
        [run_record, kept, live, kept_state]() mutable {
            for (const char* k : kept_keys) {
                // A key absent before the attempt is erased rather than set empty, so later tests
                // for its presence give the same answer as before.
                if (kept.has(k))
                    run_record.set(k, kept.get(k));
                else
                    run_record.erase(k);
            }
            restore_in_place(live, kept_state);
        },
        [done, left](VoyageHost& h, bool saved) {
            // The callback goes on with the host it is given, because the one passed to the
            // function may no longer exist when the save answers.
            if (!done) return;
            if (!saved) {
                done(h, Dict{{"ok", false}, {"message", "破禁记录保存失败，未消耗次数，请重试"}});
                return;
            }
            done(h, Dict{{"ok", true},
                         {"opened", true},
                         {"remaining_uses", std::max<int64_t>(0, left)}});
        });
}

namespace {

// What follows a search once its box is there: the revive's limit, the rivals' turn and
// their encounter.
void finish_search(VoyageHost& host, Dict run, const std::string& id, SearchResult r,
                   const SearchDone& done) {
    // This comes before the rivals move, so a finished run gets no further turn or encounter. The
    // box already made stays in the run.
    if (exhausted_after_revive(run)) {
        r.step = SearchStep::ExhaustedFailure;
    } else {
        rivals::advance_enemy_turns(host, run, false);
        // The encounter is triggered only if a group now stands on the node. Otherwise, or if
        // protection filters the groups out, the box opens.
        r.step = !rivals::enemy_groups_at_node(run, id).empty() &&
                         maybe_trigger_roaming_encounter(host, run, id, "passive")
                     ? SearchStep::Encounter
                     : SearchStep::OpenBox;
    }
    if (done) done(host, r);
}

}  // namespace

// Decides what pressing a search button does and reports it as a step for the screen. A vault
// answers through the save, possibly later; the other paths answer before returning.
void try_search(VoyageHost& host, Dict& run, const Dict& node, const std::string& source,
                SearchDone done) {
    SearchResult r;
    std::string id = node.get_string("id");
    // A wreck on a vault node is searched like any other; only a source that matches no defeated
    // enemy goes through the seal.
    Dict defeated = xuhai_gear::defeated_enemy_for_source(run, id, source, boss_source_of(node));
    bool vault = is_locked(node) && defeated.empty();
    // For a vault the button's name may be the sealed action, so the box is always keyed by the
    // hoard, which is also the name unlocking uses.
    std::string name = vault ? sealed_vault_source(node) : source;
    r.key = xuhai_gear::loot_box_key(node, name);
    // Reopening is free and checked before the time, so a box already found stays reachable at
    // zero time.
    if (has_box(run, r.key)) {
        r.step = SearchStep::Reopen;
        if (done) done(host, r);
        return;
    }
    if (time_exhausted(run)) {
        r.step = SearchStep::TimeFailure;
        if (done) done(host, r);
        return;
    }
    if (vault) {
        // The talisman's use is saved first; the search goes on once it holds.
        Dict run_record = run;
        // No time is spent on this path here, as unlocking already takes its one unit before the
        // save.
        unlock_sealed_vault(
            host, run, node,
            [r, run_record, id, done](VoyageHost& h, const Dict& unlocked) mutable {
                if (!unlocked.get_bool("ok")) {
                    r.step = SearchStep::Refused;
                    r.tip = unlocked.get_string("message", "破禁失败");
                    if (done) done(h, r);
                    return;
                }
                // Shown only when this very search used the last charge; a vault that was already
                // open reports no remaining uses to compare.
                if (unlocked.get_bool("opened") && unlocked.get_int("remaining_uses") == 0) {
                    Dict t = items::unlock_for_route(run_record.get_dict("route").get_string("id"));
                    r.tip = t.get_string("name", "破禁符") + "已用尽，物品已消失";
                    r.tip_success = true;
                }
                finish_search(h, run_record, id, r, done);
            });
        return;
    }
    // The box exists before the rivals' turn, so if an encounter interrupts, a later press finds
    // it and reopens it without paying again.
    xuhai_gear::ensure_loot_box(run, node, r.key, name, host.rng());
    spend_time(run, 1);
    finish_search(host, run, id, r, done);
}

}  // namespace veltmar::xuhai::voyage
