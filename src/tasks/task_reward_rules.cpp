/*
 * Turns a task's reward record into amounts, text and payment, and carries a claim through to its
 * save. Payment, text and settlement view share `normalized_task_rewards`, so the amounts shown
 * match those paid. A claim copies the state and the generator's position, pays through
 * `grant_task_reward`, moves the task index or serial on, issues the next task and passes the copy
 * to `save_claim`. That one copy serves both undo paths: an item that cannot be granted and a save
 * that fails.
 */
#include "tasks/task_reward_rules.h"

#include <cmath>

#include "facilities/facility_notice_rules.h"
#include "items/fangshi_catalog.h"
#include "tasks/task_catalog.h"
#include "ui/resource_value_rules.h"

namespace veltmar::tasks {

namespace {

// Rounds to the nearest multiple of five with 5 as the floor: 12 gives 10, 13 gives 15, and 1
// gives 5 where plain rounding would give 0. Callers pass positive amounts only, since a zero
// would also come out as 5.
int64_t round_to_five(int64_t amount) {
    const int64_t fives = static_cast<int64_t>(std::llround(static_cast<double>(amount) / 5.0));
    return std::max<int64_t>(5, fives * 5);
}

// Back to the copy taken before the claim: the state in place and the generator.
void roll_back(TaskHost& host, const Dict& copy, uint64_t rng_state) {
    restore_state_in_place(host.state(), copy);
    host.rng().set_state(rng_state);
}

}  // namespace

// A key outside the four resources gives an empty string.
std::string resource_name(std::string_view key) {
    if (key == "funds") return "灵石";
    if (key == "recruit_jade") return "玄晶";
    if (key == "aptitude_jade") return "宗门令";
    if (key == "formation_stone") return "阵法石";
    return std::string();
}

Dict normalized_task_rewards(TaskHost& host, const Dict& task) {
    // A deep copy, so the amounts set below never reach the task's own record.
    Dict rewards = task.get_dict("rewards").duplicate(true);
    if (rewards.get_int("recruit_jade", 0) > 0) rewards.set("recruit_jade", 5);
    // The task's own stone amount decides only whether stones are paid and feeds the stage rule;
    // the result is then rounded with the other resources.
    if (const int64_t stones = rewards.get_int("formation_stone", 0); stones > 0)
        rewards.set("formation_stone",
                    formation_stone_reward(task.get_string("id"), task_stage_index(host), stones));
    for (const char* key : RESOURCE_ORDER)
        if (const int64_t v = rewards.get_int(key, 0); v > 0) rewards.set(key, round_to_five(v));
    return rewards;
}

std::string task_reward_text(TaskHost& host, const Dict& task) {
    std::string out;
    auto part = [&out](const std::string& text) {
        if (!out.empty()) out += "、";
        out += text;
    };
    Dict rewards = normalized_task_rewards(host, task);
    for (const char* key : RESOURCE_ORDER)
        if (const int64_t v = rewards.get_int(key, 0); v > 0)
            part(resource_name(key) + " × " + ui::formatted_resource_value(v));
    for (const Value& id : task.get_array("items")) {
        Dict d = items::item_by_id(id.str());
        // An id the catalogue does not know is left out of the text, while a known item without a
        // name gets a general label.
        if (d.empty()) continue;
        std::string name = d.get_string("name");
        part((name.empty() ? std::string("远征器装") : name) + " × 1");
    }
    return out;
}

Dict task_reward_item_definition(const Dict& task) {
    Array ids = task.get_array("items");
    if (ids.empty()) return Dict();
    return items::item_by_id(ids.get_string(0));
}

bool items_fit(TaskHost& host, const Dict& task) {
    // The copy of a large state costs ms: a task of no items fits without one.
    if (task.get_array("items").empty()) return true;
    Dict copy = host.state().duplicate(true);
    // The fixed seed makes the dry run repeatable: the same state and items give the same answer
    // however often it is asked. The items go one after another into the same copy, so a second
    // item meets the space the first has already taken.
    SeededRandom dry(TASK_DRY_RUN_SEED);
    for (const Value& id : task.get_array("items"))
        if (!facilities::grant_item(copy, id.str(), dry, host.now_unix())) return false;
    return true;
}

bool can_grant_task_reward(TaskHost& host, const Dict& task) {
    if (items_fit(host, task)) return true;
    host.show_tip(INVENTORY_FULL_TIP);
    return false;
}

bool grant_task_items(TaskHost& host, const Dict& task) {
    Dict& state = host.state();
    const Dict copy = state.duplicate(true);
    const uint64_t rng_state = host.rng().state();
    for (const Value& id : task.get_array("items"))
        if (!facilities::grant_item(state, id.str(), host.rng(), host.now_unix())) {
            // Items granted before the failing one are taken back too, along with the random draws
            // they used.
            roll_back(host, copy, rng_state);
            return false;
        }
    return true;
}

// The order matters: the dry run refuses before anything changes, then come resources, items and
// flags. The live grant draws from the host's generator and not the dry-run one, so its result is
// still checked, and a failure there also undoes the resources already added.
bool grant_task_reward(TaskHost& host, const Dict& task, const Dict& copy, uint64_t rng_state) {
    if (!can_grant_task_reward(host, task)) return false;
    Dict& state = host.state();
    Dict rewards = normalized_task_rewards(host, task);
    for (const char* key : RESOURCE_ORDER)
        state.set(key, state.get_int(key, 0) + std::max<int64_t>(0, rewards.get_int(key, 0)));
    for (const Value& id : task.get_array("items"))
        if (!facilities::grant_item(state, id.str(), host.rng(), host.now_unix())) {
            roll_back(host, copy, rng_state);
            host.show_tip(INVENTORY_FULL_TIP);
            return false;
        }
    const std::string id = task.get_string("id");
    // This follows the grants, so a starter formation item paid just now can be found in the
    // inventory and marked.
    if (id == "tutorial_xunyuan") protect_initial_formation(state);
    // These flags are the ones `ensure_xuhai_equip_items` and `resolve_task_for_progress` read, so
    // the same equipment is not handed out a second time by the loadout task.
    if (id == "tutorial_formation_members") state.set("tutorial_cargo_granted", true);
    if (id == "tutorial_challenge") {
        state.set("tutorial_extra_ship_granted", true);
        state.set("tutorial_repair_granted", true);
    }
    host.refresh_resource_hud();
    return true;
}

Dict task_settlement_rewards(TaskHost& host, const Dict& task) {
    Dict out = normalized_task_rewards(host, task);
    Array items;
    for (const Value& id : task.get_array("items")) {
        Dict d = items::item_by_id(id.str());
        if (d.empty()) continue;
        // The amount is set on a copy, which keeps it out of the catalogue's definition.
        Dict entry = d.duplicate(true);
        entry.set("amount", 1);
        items.push_back(entry);
    }
    if (!items.empty()) out.set("items", items);
    return out;
}

namespace {

// The claim paid and moved on in memory is saved off the tap's frame: `done` gets the task
// once the save holds; a failed save puts the state and the generator back first.
void save_claim(TaskHost& host, Dict copy, uint64_t rng_state, Dict task, const char* failed_tip,
                ClaimDone done) {
    // The callbacks run after this function has returned, so they carry their own copy and task
    // and reach the host by pointer; the host must outlive the save.
    TaskHost* h = &host;
    host.save_game_in_background([h, copy, rng_state] { roll_back(*h, copy, rng_state); },
                                 [h, task, failed_tip, done = std::move(done)](bool saved) {
                                     if (!saved) {
                                         h->show_tip(failed_tip);
                                         // The bar was drawn with the rewards before the
                                         // save; it shows what is held again.
                                         h->refresh_resource_hud();
                                         h->refresh_main_task_shortcut();
                                     }
                                     if (done) done(saved ? task : Dict());
                                 });
}

}  // namespace

void claim_current_tutorial_task(TaskHost& host, ClaimDone done) {
    Dict& state = host.state();
    // Taken before `current_tutorial_task`, which may itself change the state, so a rollback also
    // undoes what that call brought up to date.
    const Dict copy = state.duplicate(true);
    // The item grants and the first cycle task draw from the host's generator: a failed
    // save puts it back with the state.
    const uint64_t rng_state = host.rng().state();
    Dict task = current_tutorial_task(host);
    if (task.empty() || !task_complete(host, task, false) ||
        !grant_task_reward(host, task, copy, rng_state)) {
        if (done) done(Dict());
        return;
    }
    Value listed = state.get("tutorial_claimed_ids");
    Array claimed = listed.is_array() ? listed.as_array() : Array();
    // A value that is not a list is replaced before the id is added. The push below is not written
    // back, so it relies on `claimed` and the stored list being the same array.
    if (!listed.is_array()) state.set("tutorial_claimed_ids", claimed);
    if (!claimed.has(Value(task.get_string("id")))) claimed.push_back(task.get_string("id"));
    // One step is enough here, as `ensure_tutorial_task` moves further past retired or claimed
    // rows.
    state.set("tutorial_task_index", state.get_int("tutorial_task_index", 0) + 1);
    state.set("tutorial_task", Dict());
    if (state.get_int("tutorial_task_index", 0) >= TUTORIAL_TASK_COUNT)
        ensure_cycle_task(host);
    else
        ensure_tutorial_task(host);
    save_claim(host, copy, rng_state, task, TUTORIAL_SAVE_FAILED_TIP, std::move(done));
}

void claim_cycle_task(TaskHost& host, ClaimDone done) {
    // Unlike the tutorial claim, the task state is brought up to date before the copy is taken, so
    // a rollback returns to the refreshed state. The task is copied deeply, because `done` still
    // needs it after the state has moved on.
    ensure_task_state(host);
    Dict& state = host.state();
    Dict task = state.get_dict("cycle_task").duplicate(true);
    if (task.empty() || !task_complete(host, task, true)) {
        if (done) done(Dict());
        return;
    }
    const Dict copy = state.duplicate(true);
    const uint64_t rng_state = host.rng().state();
    if (!grant_task_reward(host, task, copy, rng_state)) {
        if (done) done(Dict());
        return;
    }
    state.set("cycle_task_serial", state.get_int("cycle_task_serial", 0) + 1);
    // Must be emptied before `ensure_cycle_task`, which otherwise finds the paid task, keeps it
    // and moves the serial forward to fit it. With ten rows, a paid task of row 2 and a serial
    // just raised from 12 to 13 would end at serial 22 with the same task.
    state.set("cycle_task", Dict());
    ensure_cycle_task(host);
    save_claim(host, copy, rng_state, task, CYCLE_SAVE_FAILED_TIP, std::move(done));
}

}  // namespace veltmar::tasks
