/*
 * Keeps the player's current task and its counters in the state record and answers how far that
 * task has come. `ensure_task_state` repairs the stored fields and then brings the tutorial or the
 * cycle task up to date; the functions that hand out a task or raise a counter through the host
 * run it first. A new task stores the metric's value as its baseline, and `task_progress` measures
 * cycle tasks from there. The tutorial index decides which kind is active: below
 * `TUTORIAL_TASK_COUNT` it is a tutorial, from there on a cycle task.
 */
#include "tasks/task_rules.h"

#include <algorithm>
#include <cstdio>

#include "facilities/facility_notice_rules.h"
#include "items/fangshi_rules.h"
#include "items/formation_catalog.h"
#include "items/spirit_product_rules.h"
#include "people/breakthrough_rules.h"
#include "people/cultivation_rules.h"
#include "people/people_host.h"
#include "tasks/feature_unlock_rules.h"
#include "tasks/task_catalog.h"
#include "tasks/task_reward_rules.h"
#include "treasury/treasury_rules.h"

namespace veltmar::tasks {

namespace {

constexpr const char* SPIRIT_PRODUCT_TYPES[] = {"spirit_vein", "spirit_field", "spirit_spring"};
// The slots `equipped_slots` looks at, so its count runs from 0 to 4.
constexpr const char* LOADOUT_SLOTS[] = {"ship", "screen", "banner", "cargo"};

// The counters record, made a record when it is anything else.
Dict metrics_of(Dict& state) {
    Value* metrics = state.find("task_metrics");
    if (!metrics || !metrics->is_dict()) {
        state.set("task_metrics", Dict());
        metrics = state.find("task_metrics");
    }
    // The returned record shares its content with the one in the state: callers set counters in it
    // and do not write it back.
    return metrics->as_dict();
}

// Reads without creating the record; a missing or negative counter is 0.
int64_t counter(const Dict& state, std::string_view metric) {
    return std::max<int64_t>(0, state.get_dict("task_metrics").get_int(metric, 0));
}

bool starter_formation_learned(Dict& state) {
    Dict f = state.get_dict("formations").get_dict(STARTER_FORMATION_ID);
    return f.get_bool("unlocked");
}

// A single type below the top level makes this false. `ensure_cycle_task` uses it to pass over the
// product task, which could no longer advance.
bool all_spirit_products_at_top(Dict& state) {
    for (const char* type : SPIRIT_PRODUCT_TYPES)
        if (items::spirit_product_level(state, type) < items::SPIRIT_PRODUCT_MAX_LEVEL)
            return false;
    return true;
}

int64_t equipped_slots(const Dict& state) {
    Dict loadout = state.get_dict("xuhai_equipment_loadout");
    int64_t n = 0;
    for (const char* slot : LOADOUT_SLOTS)
        if (!loadout.get_dict(slot).empty()) ++n;
    return n;
}

// A host without people gives an empty roster, so metrics can still be asked for.
Array living_roster_array(TaskHost& host) {
    people::PeopleHost* people = host.people();
    return people ? people->roster() : Array();
}

// Replaces the first "%d" by plain text search and not as a format string, so other percent signs
// stay as they are. A title without the mark comes back unchanged.
std::string fill_target(const std::string& title, int64_t target) {
    size_t at = title.find("%d");
    if (at == std::string::npos) return title;
    return title.substr(0, at) + std::to_string(target) + title.substr(at + 2);
}

// `index` is written only on a match. On null the caller's value is untouched, and the stored task
// belongs to no current row.
const Dict* cycle_row_index(std::string_view id, int64_t& index) {
    const auto& rows = cycle_rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get_string("id") == id) {
            index = static_cast<int64_t>(i);
            return &rows[i];
        }
    return nullptr;
}

// A stored task brought in line with its row: rewards and items resolved afresh (a scaled
// funds amount and a stage item stay as first issued).
void sync_existing_task_rewards(TaskHost& host, Dict& task, const Dict& row, int64_t serial) {
    // Only rewards and items are taken from the fresh record. Its baseline is left behind on
    // purpose of use: copying it would set a running cycle task's progress back to zero.
    Dict fresh = resolve_task_for_progress(host, row, serial);
    Dict rewards = fresh.get_dict("rewards").duplicate(true);
    const int64_t stored_funds = task.get_dict("rewards").get_int("funds", 0);
    // A row amount of -1 stands for funds scaled by stage. Keeping the stored amount holds the
    // promised pay steady: a task issued at 500 still pays 500 when the stage has since risen to
    // one worth 800.
    if (row.get_dict("rewards").get_int("funds", 0) == -1 && stored_funds > 0)
        rewards.set("funds", stored_funds);
    task.set("rewards", rewards);
    const std::string id = row.get_string("id");
    // For `tutorial_formation_members` and `tutorial_challenge` the fresh list matters because
    // resolving drops equipment already handed out. A stage item of another task is filled in only
    // when the stored list is empty, since its id depends on the stage and would change as the
    // roster grows.
    const bool always_fresh = id == "tutorial_formation_members" || id == "tutorial_challenge" ||
                              id == "tutorial_market_up" || id == "tutorial_sect";
    if (always_fresh || row.get("items").is_array() ||
        (row.has("item_reward") && task.get_array("items").empty()))
        task.set("items", fresh.get_array("items").duplicate(true));
    task.erase("item_reward");
}

// The equipment the loadout task asks the player to own, granted once its dry run holds.
void ensure_xuhai_equip_items(TaskHost& host) {
    Dict& state = host.state();
    struct Grant {
        const char* flag;
        std::string item;
    };
    std::vector<Grant> grants;
    if (!state.get_bool("tutorial_extra_ship_granted"))
        grants.push_back({"tutorial_extra_ship_granted", "xuhai_ship_gray_1"});
    if (!state.get_bool("tutorial_cargo_granted"))
        grants.push_back(
            {"tutorial_cargo_granted", task_stage_item_id(host, "stage_xuhai_cargo", 0)});
    if (!state.get_bool("tutorial_repair_granted"))
        grants.push_back(
            {"tutorial_repair_granted", task_stage_item_id(host, "starter_xuhai_support", 0)});
    if (grants.empty()) return;
    Array ids;
    for (const Grant& g : grants) ids.push_back(g.item);
    Dict task{{"items", ids}};
    if (!items_fit(host, task)) return;
    if (!grant_task_items(host, task)) return;
    for (const Grant& g : grants) state.set(g.flag, true);
}

}  // namespace

void add_task_metric(Dict& state, std::string_view metric, int64_t amount) {
    if (amount <= 0) return;
    Dict table = metrics_of(state);
    // The floor applies to the sum: a stored -3 raised by 2 gives 0.
    table.set(metric, std::max<int64_t>(0, table.get_int(metric, 0) + amount));
}

// Marks at most one inventory entry, once per state. A formation already learned needs no mark and
// closes the matter; with neither the formation learned nor the item held, the flag stays unset
// and a later call looks again.
void protect_initial_formation(Dict& state) {
    if (state.get_bool("starter_formation_protection_bound")) return;
    if (starter_formation_learned(state)) {
        state.set("starter_formation_protection_bound", true);
        return;
    }
    for (const Value& v : state.get_array("inventory_items")) {
        Dict entry = v.as_dict();
        if (entry.get_string("definition_id") != STARTER_FORMATION_ITEM) continue;
        entry.set("tutorial_protected", true);
        state.set("starter_formation_protection_bound", true);
        return;
    }
}

// Safe to repeat: valid fields are kept and a running task is refreshed, not reissued. The
// tutorial order is migrated before the index is clamped and used, since the index has meaning
// only against the current order.
void ensure_task_state(TaskHost& host) {
    Dict& state = host.state();
    protect_initial_formation(state);
    migrate_tutorial_order(state);
    if (state.get_bool("formation_tutorial_item_pending")) {
        // An item already held or a formation already learned settles the pending grant without a
        // second copy. When there is no room, or adding fails, the flag stays set and the next
        // call tries again.
        if (items::inventory_quantity(state, STARTER_FORMATION_ITEM) > 0 ||
            starter_formation_learned(state)) {
            state.set("formation_tutorial_item_pending", false);
        } else if (items::can_add_item(state, STARTER_FORMATION_ITEM) &&
                   items::add_item(state, STARTER_FORMATION_ITEM, 1, &host.rng())) {
            state.set("formation_tutorial_item_pending", false);
        }
    }
    Dict table = metrics_of(state);
    for (const char* metric : DEFAULT_TASK_METRICS)
        if (!table.has(metric)) table.set(metric, 0);
    // The upper bound is the count itself, not the last row: that value means all tutorials are
    // done.
    state.set("tutorial_task_index",
              std::clamp<int64_t>(state.get_int("tutorial_task_index", 0), 0, TUTORIAL_TASK_COUNT));
    if (!state.get("tutorial_task").is_dict()) state.set("tutorial_task", Dict());
    if (!state.get("cycle_task").is_dict()) state.set("cycle_task", Dict());
    state.set("cycle_task_serial", std::max<int64_t>(0, state.get_int("cycle_task_serial", 0)));
    if (state.get_int("tutorial_task_index", 0) < TUTORIAL_TASK_COUNT)
        ensure_tutorial_task(host);
    else
        ensure_cycle_task(host);
}

int64_t task_metric_value(TaskHost& host, std::string_view metric) {
    Dict& state = host.state();
    {
        Dict preview = facilities::preview_state(state);
        const int64_t own = facilities::tutorial_progress(preview, living_roster_array(host),
                                                          metric, host.now_unix());
        // Zero is a valid answer and ends the search; only a negative one hands the metric on to
        // the rules below.
        if (own >= 0) return own;
    }
    if (metric == "sign_in_claims") {
        const int64_t n = counter(state, metric);
        // A recorded claim day proves at least one sign-in, even where the counter still reads 0.
        return state.get_int("sign_in_last_claim_day", -1) >= 0 ? std::max<int64_t>(n, 1) : n;
    }
    // The two counters are compared, not added: 2 attempts and 5 challenges give 5.
    if (metric == "sect_challenge_attempts")
        return std::max(counter(state, metric), counter(state, "sect_challenges"));
    if (metric == "formations_unlocked") {
        int64_t n = 0;
        for (const auto& [id, v] : state.get_dict("formations"))
            if (v.is_dict() && v.as_dict().get_bool("unlocked")) ++n;
        return n;
    }
    if (metric == "xuhai_equipped_slots") return equipped_slots(state);
    // Ordinary slots count for two at most, so reaching 3 needs a working repair item as well.
    // Four filled slots without one give 2; two filled slots with one give 3.
    if (metric == "xuhai_prepared_slots")
        return std::min<int64_t>(2, equipped_slots(state)) +
               (tutorial_xuhai_repair_equipped(state) ? 1 : 0);
    return counter(state, metric);
}

void increment_task_metric(TaskHost& host, std::string_view metric, int64_t amount) {
    if (amount <= 0) return;
    // Runs before the amount is added because it may issue a task, whose baseline is the counter
    // at that moment. With a counter of 10 and an amount of 2, the new task starts from 10 and
    // shows 2; the other way round it would start from 12 and show 0.
    ensure_task_state(host);
    add_task_metric(host.state(), metric, amount);
    // While the host defers its interface during a batch breakthrough, the counter still rises and
    // only the shortcut's redraw is left out.
    if (!host.batch_breakthrough_ui_deferred()) host.refresh_main_task_shortcut();
}

// Funds and recruit jade are the two resources with a spending counter; any other name changes
// nothing.
void increment_task_spent_resource(TaskHost& host, std::string_view resource, int64_t amount) {
    if (amount <= 0) return;
    if (resource == "funds") increment_task_metric(host, "funds_spent", amount);
    if (resource == "recruit_jade") increment_task_metric(host, "recruit_jade_spent", amount);
}

int64_t strongest_roster_small_level(TaskHost& host) {
    return people::strongest_roster_small_level(host.people());
}

// The stage follows the realm of the strongest roster member, held to 0 through 7 for the stage
// lookups that use it.
int64_t task_stage_index(TaskHost& host) {
    return std::clamp<int64_t>(
        people::cultivation_indices_from_step(strongest_roster_small_level(host)).realm, 0, 7);
}

int64_t task_scaled_funds_amount(TaskHost& host) {
    return stage_funds(task_stage_index(host));
}

bool tutorial_xuhai_repair_equipped(const Dict& state) {
    for (const char* key : {"xuhai_support_1_loadout", "xuhai_support_2_loadout"}) {
        Dict item = state.get_dict(key);
        if (item.empty() || treasury::support_kind(item) != "repair") continue;
        // The remaining value wins whenever it is present, even at 0: an item with 0 left of 50 is
        // used up and does not count. An item without that field counts with its full restore
        // value.
        const int64_t left = item.has("remaining_restore_value")
                                 ? item.get_int("remaining_restore_value", 0)
                                 : item.get_int("restore_value", 0);
        if (left > 0) return true;
    }
    return false;
}

std::string task_stage_item_id(TaskHost& host, std::string_view kind, int64_t serial) {
    return stage_item_id(kind, task_stage_index(host), serial);
}

// Turns a catalogue row into a task ready to store: scaled funds become an amount, the stage item
// kind becomes an id, equipment already granted is dropped and the baseline is read. The work is
// done on a deep copy of the row.
Dict resolve_task_for_progress(TaskHost& host, const Dict& row, int64_t serial) {
    Dict task = row.duplicate(true);
    Dict& state = host.state();
    Dict rewards = task.get_dict("rewards");
    // The funds amount below is set through `rewards` without writing it back, so a missing record
    // must first be put into the task for that change to arrive.
    if (!task.get("rewards").is_dict()) {
        rewards = Dict();
        task.set("rewards", rewards);
    }
    if (rewards.get_int("funds", 0) < 0) rewards.set("funds", task_scaled_funds_amount(host));
    if (task.has("item_reward")) {
        Array items = task.get_array("items").duplicate(true);
        // The chosen item joins those the row lists by id. Erasing the kind afterwards keeps it
        // from being resolved and added again.
        items.push_back(task_stage_item_id(host, task.get_string("item_reward"), serial));
        task.set("items", items);
        task.erase("item_reward");
    }
    const std::string id = task.get_string("id");
    if (id == "tutorial_formation_members" && state.get_bool("tutorial_cargo_granted"))
        task.set("items", Array());
    // Each of the two items is dropped under its own flag, so a player who got only the ship early
    // still receives the repair item; other items stay.
    if (id == "tutorial_challenge") {
        Array kept;
        for (const Value& v : task.get_array("items")) {
            if (v.str() == "xuhai_ship_gray_1" && state.get_bool("tutorial_extra_ship_granted"))
                continue;
            if (v.str() == "xuhai_repair_gray" && state.get_bool("tutorial_repair_granted"))
                continue;
            kept.push_back(v);
        }
        task.set("items", kept);
    }
    task.set("baseline", task_metric_value(host, task.get_string("metric")));
    return task;
}

// Finds the first row, from the stored index on, that is neither retired nor claimed. With rows 4
// and 5 claimed and 6 retired, index 4 becomes 7. Running out of rows leaves the index at
// `TUTORIAL_TASK_COUNT` and no tutorial task, which callers read as the change to cycle tasks.
void ensure_tutorial_task(TaskHost& host) {
    Dict& state = host.state();
    Array claimed = state.get_array("tutorial_claimed_ids");
    int64_t index = std::max<int64_t>(0, state.get_int("tutorial_task_index", 0));
    while (index < TUTORIAL_TASK_COUNT) {
        Dict row = tutorial(index);
        if (!row.get_bool("retired") && !claimed.has(Value(row.get_string("id")))) break;
        ++index;
    }
    state.set("tutorial_task_index", index);
    if (index >= TUTORIAL_TASK_COUNT) {
        state.set("tutorial_task", Dict());
        return;
    }
    Dict row = tutorial(index);
    // Done before the task is refreshed or issued, so the player owns the equipment the task asks
    // for by the time it is shown.
    if (row.get_string("id") == "tutorial_xuhai_equip") ensure_xuhai_equip_items(host);
    Dict stored = state.get_dict("tutorial_task");
    // The same id means the task is already running: its texts and target follow the row, while
    // the stored baseline remains. The test for an empty id keeps an empty stored record from
    // matching a row without one.
    if (state.get("tutorial_task").is_dict() && stored.get_string("id") == row.get_string("id") &&
        !row.get_string("id").empty()) {
        sync_existing_task_rewards(host, stored, row, index);
        for (const char* key : {"title", "target", "guide", "metric"})
            stored.set(key, row.get(key));
        return;
    }
    state.set("tutorial_task", resolve_task_for_progress(host, row, index));
}

void ensure_cycle_task(TaskHost& host) {
    Dict& state = host.state();
    int64_t serial = std::max<int64_t>(0, state.get_int("cycle_task_serial", 0));
    Dict stored = state.get("cycle_task").is_dict() ? state.get_dict("cycle_task") : Dict();
    if (!stored.empty()) {
        int64_t i = 0;
        if (const Dict* row = cycle_row_index(stored.get_string("id"), i)) {
            // Moves the serial forward, never back, to the next number whose remainder is the
            // stored task's row, so the two agree even if rows changed places. With ten rows,
            // serial 23 and row 1: 1 - 3 is -2, plus 10 is 8, giving 31. The second remainder is
            // needed because C++ keeps the minus sign; an aligned serial gains 0.
            serial += ((i - serial % CYCLE_TASK_COUNT) % CYCLE_TASK_COUNT + CYCLE_TASK_COUNT) %
                      CYCLE_TASK_COUNT;
            state.set("cycle_task_serial", serial);
            // With every product at the top the task cannot advance, so an unfinished one is
            // replaced. A finished one is kept, as its reward is still to be claimed.
            const bool dropped = row->get_string("id") == "cycle_product" &&
                                 all_spirit_products_at_top(state) &&
                                 !task_complete(host, stored, true);
            if (!dropped) {
                sync_existing_task_rewards(host, stored, *row, serial);
                if (row->has("target_max")) {
                    // The target drawn at issue is kept and only held within the row's present
                    // limit: a stored 5 under a limit of 3 becomes 3, and the title is rebuilt to
                    // show the same number.
                    const int64_t target = std::clamp<int64_t>(stored.get_int("target", 1), 1,
                                                               row->get_int("target_max", 1));
                    stored.set("target", target);
                    stored.set("title", fill_target(row->get_string("title"), target));
                } else {
                    stored.set("title", row->get("title"));
                    stored.set("target", row->get("target"));
                }
                stored.set("guide", row->get("guide"));
                stored.set("metric", row->get("metric"));
                return;
            }
            state.set("cycle_task", Dict());
            // Steps past the dropped row, then falls through to issue a new task. A stored task
            // whose id matches no row also falls through, but with its serial unchanged.
            serial += 1;
        }
    }
    Dict row = cycle(serial);
    if (row.get_string("id") == "cycle_product" && all_spirit_products_at_top(state)) {
        serial += 1;
        row = cycle(serial);
    }
    state.set("cycle_task_serial", serial);
    if (row.has("target_max")) {
        // The draw comes from the host's generator, which is why a claim whose save fails must
        // restore the generator together with the state.
        const int64_t target =
            host.rng().randi_range(1, std::max<int64_t>(1, row.get_int("target_max", 1)));
        row.set("target", target);
        row.set("title", fill_target(row.get_string("title"), target));
    }
    state.set("cycle_task", resolve_task_for_progress(host, row, serial));
}

Dict current_tutorial_task(TaskHost& host) {
    ensure_task_state(host);
    ensure_tutorial_task(host);
    // A deep copy, so callers may change or keep the task without touching the stored one.
    return host.state().get_dict("tutorial_task").duplicate(true);
}

Dict active_main_task(TaskHost& host) {
    ensure_task_state(host);
    if (host.state().get_int("tutorial_task_index", 0) < TUTORIAL_TASK_COUNT)
        return current_tutorial_task(host);
    // `ensure_task_state` may have just moved the index past the last tutorial without issuing a
    // cycle task, so that is made sure of here.
    ensure_cycle_task(host);
    return host.state().get_dict("cycle_task").duplicate(true);
}

// Reads the stored index as it stands and brings nothing up to date, which lets it work on a const
// state.
bool active_main_task_is_cycle(const Dict& state) {
    return state.get_int("tutorial_task_index", 0) >= TUTORIAL_TASK_COUNT;
}

std::pair<int64_t, int64_t> task_progress(TaskHost& host, const Dict& task, bool cycle) {
    if (task.empty()) return {0, 0};
    const int64_t target = std::max<int64_t>(1, task.get_int("target", 1));
    // A tutorial whose feature is still locked shows 0, even if its counter has already reached
    // the target.
    if (!cycle &&
        !feature_path_unlocked(host.state(), task_guide_target_path(task.get_string("guide"))))
        return {0, target};
    int64_t current = task_metric_value(host, task.get_string("metric"));
    // Cycle tasks count from their baseline: a metric of 15 with baseline 12 and target 5 shows 3
    // of 5. A task whose id starts with "tutorial_" counts everything done so far and would show 5
    // of 5.
    if (cycle || (task.has("baseline") && task.get_string("id").rfind("tutorial_", 0) != 0))
        current = std::max<int64_t>(0, current - task.get_int("baseline", 0));
    return {std::min(current, target), target};
}

bool task_complete(TaskHost& host, const Dict& task, bool cycle) {
    // Needed because an empty task has progress 0 of 0, which the comparison below would take as
    // complete.
    if (task.empty()) return false;
    auto [current, target] = task_progress(host, task, cycle);
    return current >= target;
}

// Gives the control a guide leads to, also used by `task_progress` to ask whether the feature is
// unlocked. Several guides share the sect button, and an unknown guide gives an empty path.
std::string task_guide_target_path(std::string_view guide) {
    if (guide == "xunyuan") return "BottomTabs/XunyuanButton";
    if (guide == "formation") return "FormationShortcutButton";
    if (guide == "warehouse") return "BottomTabs/WarehouseButton";
    if (guide == "challenge") return "BottomTabs/FightButton";
    if (guide == "market") return "BottomTabs/TrainButton";
    if (guide == "sect" || guide == "spirit_product" || guide == "caves" || guide == "refine" ||
        guide == "alchemy")
        return "BottomTabs/SectButton";
    if (guide == "sect_rank") return "RankButton";
    if (guide == "welfare") return "WelfareButton";
    if (guide == "sign_in") return "SignInButton";
    if (guide == "settings") return "YunyouShortcutButton";
    if (guide == "construction") return "SpiritVeinShortcutButton";
    if (guide == "breakthrough") return "BatchBreakthroughShortcutButton";
    if (guide == "yunyou") return "YunyouTreasureButton";
    return std::string();
}

// Works on the existing record, so references to the state held by callers stay valid. Nested
// values are replaced whole: a nested record fetched before the restore should be fetched again
// afterwards.
void restore_state_in_place(Dict& state, const Dict& copy) {
    // Keys absent from the copy are gathered first, because erasing them inside the loop would
    // change the record while it is being walked.
    std::vector<std::string> extra;
    for (const auto& [key, v] : state)
        if (!copy.has(key)) extra.push_back(key);
    for (const std::string& key : extra) state.erase(key);
    for (const auto& [key, v] : copy) state.set(key, v);
}

}  // namespace veltmar::tasks
