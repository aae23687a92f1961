/*
 * Answers whether the player can do at this moment what a tutorial row asks for. can_complete is
 * the entry: it filters by row, open entry and remaining progress, then picks a test by the task's
 * id, and ids without a branch of their own go to the facility rules. The tests read the host's
 * state and roster afresh on each call and keep nothing between calls. For the loadout,
 * guide_xuhai_slot and expedition_equipment_available both take two filled equipment slots as the
 * point where a repair support comes next.
 */
#include "tasks/tutorial_task_availability_rules.h"

#include "facilities/facility_notice_rules.h"
#include "facilities/spirit_product_rules.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/formation_catalog.h"
#include "people/breakthrough_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "tasks/feature_unlock_rules.h"
#include "tasks/task_catalog.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xunyuan/xunyuan_settings_rules.h"

namespace veltmar::tasks {

namespace {

// These names serve both as keys of the equipment loadout and, behind the prefix "xuhai_", as item
// categories, so a change here must match both uses.
constexpr const char* EQUIPMENT_SLOTS[] = {"ship", "screen", "banner", "cargo"};
constexpr const char* TUTORIAL_PRODUCT_TYPES[] = {"spirit_vein", "spirit_field", "spirit_spring"};

// A host without people gives an empty roster, so the callers need no null check of their own.
Array roster_of(TaskHost& host) {
    people::PeopleHost* people = host.people();
    return people ? people->roster() : Array();
}

// The empty test comes first because a roster value that holds no person would otherwise reach the
// vacancy and death checks as an empty record.
bool living(const Dict& person) {
    return !person.empty() && !people::is_person_vacant(person) &&
           !people::is_person_deceased(person);
}

Dict formation_record(const Dict& state, std::string_view id) {
    return state.get_dict("formations").get_dict(id);
}

// The loadout's slot is empty.
bool slot_free(const Dict& state, std::string_view slot) {
    // The two support slots are kept under top-level keys of their own, while the four equipment
    // slots share one dictionary.
    if (slot == "support_1") return state.get_dict("xuhai_support_1_loadout").empty();
    if (slot == "support_2") return state.get_dict("xuhai_support_2_loadout").empty();
    return state.get_dict("xuhai_equipment_loadout").get_dict(slot).empty();
}

}  // namespace

bool living_roster(TaskHost& host) {
    for (const Value& v : roster_of(host))
        if (living(v.as_dict())) return true;
    return false;
}

bool encounter_affordable(TaskHost& host, int64_t encounters) {
    if (!living_roster(host)) return false;
    const Dict& state = host.state();
    // What the encounter screen charges now: the rates as it reads them (a rate it does not
    // offer counts once), tripled while it still finds the person chosen.
    Dict settings;
    // Normalizing goes over every setting key, also those the state lacks, so token_cost gets a
    // complete set of rates.
    for (const char* key : xunyuan::SETTING_KEYS)
        settings.set(key, xunyuan::normalized_multiplier(state.find(key)));
    const Array roster = roster_of(host);
    // The lookup holds the roster by reference and must not outlive this call. An unknown number
    // gives an empty record, which living_person is then asked to judge.
    const xunyuan::PersonLookup lookup = [&roster](int64_t no) {
        for (const Value& v : roster)
            if (const Dict* p = v.if_dict(); p && p->get_int("registry_no", -1) == no) return *p;
        return Dict();
    };
    const bool designee =
        !xunyuan::living_person(lookup, state.get_int(xunyuan::SELECTED_REGISTRY_KEY, -1)).empty();
    const int64_t cost = xunyuan::token_cost(settings, designee);
    // The price is per encounter: at a cost of 3, ten encounters need 30 jade. A count of zero or
    // less is tested as one encounter, so it cannot pass for free.
    return state.get_int("aptitude_jade", 0) >= cost * std::max<int64_t>(1, encounters);
}

// One item that the unlock rule accepts is enough. The rule gets a deep copy, so the live
// inventory and formations stay as they are whatever it does to its argument.
bool formation_item_to_learn(TaskHost& host) {
    Dict copy = host.state().duplicate(true);
    for (const Value& v : copy.get_array("inventory_items")) {
        Dict entry = v.as_dict();
        Dict definition = items::inventory_entry_definition_from_entry(entry);
        // The id is looked for in three places, the definition's two keys and then the entry
        // itself, and the first one that is not empty wins.
        std::string id = definition.get_string("definition_id");
        if (id.empty()) id = definition.get_string("id");
        if (id.empty()) id = entry.get_string("definition_id");
        if (items::can_unlock_formation_set(copy, id)) return true;
    }
    return false;
}

// True as soon as one unlocked formation below the top level has an affordable next step. The
// stones are compared with each formation's cost alone, not with a sum over several.
bool formation_upgrade_available(const Dict& state) {
    for (const Value& v : items::all_formations()) {
        Dict definition = v.as_dict();
        Dict record = formation_record(state, definition.get_string("id"));
        if (!record.get_bool("unlocked")) continue;
        const int64_t level = record.get_int("level", 1);
        if (level >= items::MAX_LEVEL) continue;
        if (state.get_int("formation_stone", 0) >= items::upgrade_stone_cost(definition, level))
            return true;
    }
    return false;
}

bool configurable_formation(TaskHost& host) {
    if (!living_roster(host)) return false;
    for (const Value& v : items::all_formations()) {
        Dict definition = v.as_dict();
        // A formation that takes no members has nothing to configure, so having it unlocked does
        // not count.
        if (definition.get_int("member_count", 0) > 0 &&
            formation_record(host.state(), definition.get_string("id")).get_bool("unlocked"))
            return true;
    }
    return false;
}

bool market_upgrade_available(const Dict& state) {
    const int64_t level = std::max<int64_t>(1, state.get_int("market_level", 1));
    // The cost is asked for the level to be reached, not the present one: at level 3 the funds
    // must cover market_upgrade_cost(4). The top level is ruled out first, so no cost is asked
    // beyond it.
    return level < items::MARKET_MAX_LEVEL &&
           state.get_int("funds", 0) >= items::market_upgrade_cost(static_cast<int>(level) + 1);
}

bool market_purchase_available(const Dict& state) {
    Dict copy = state.duplicate(true);
    const int64_t slots = static_cast<int64_t>(copy.get_array("market_slots").size());
    for (int64_t i = 0; i < slots; ++i)
        if (items::market_slot_purchase_reason(copy, static_cast<int>(i)).empty()) return true;
    return false;
}

bool any_spirit_product_upgrade_available(const Dict& state) {
    for (const char* type : TUTORIAL_PRODUCT_TYPES)
        if (facilities::spirit_product_upgrade_available(state, type)) return true;
    return false;
}

bool facility_upgrade_available(TaskHost& host) {
    return host.facility_action_available();
}

// An equipment item maps to the slot its category names: "xuhai_ship" gives "ship" if that slot is
// free, and nothing if it is filled. The item is not compared with what the slot holds.
std::string guide_xuhai_slot(TaskHost& host, const Dict& definition, std::string_view metric) {
    const Dict& state = host.state();
    const bool equipment_ready = task_metric_value(host, "xuhai_equipped_slots") >= 2;
    const std::string category = definition.get_string("category");
    for (const char* slot : EQUIPMENT_SLOTS)
        if (category == std::string("xuhai_") + slot) {
            // For the prepared-slots metric two filled equipment slots are enough, so a third item
            // is not pointed at even when its slot is free.
            if (metric == "xuhai_prepared_slots" && equipment_ready) return std::string();
            return slot_free(state, slot) ? std::string(slot) : std::string();
        }
    // A repair item counts only for the prepared-slots metric, after the equipment part is done
    // and while no repair support is fitted. It takes the first free support slot.
    if (category == "xuhai_repair" && metric == "xuhai_prepared_slots" && equipment_ready &&
        !tutorial_xuhai_repair_equipped(state))
        for (const char* slot : {"support_1", "support_2"})
            if (slot_free(state, slot)) return slot;
    return std::string();
}

bool expedition_equipment_available(TaskHost& host) {
    const Dict& state = host.state();
    const bool equipment_ready = task_metric_value(host, "xuhai_equipped_slots") >= 2;
    const bool repair_missing = !tutorial_xuhai_repair_equipped(state);
    // What the last run brought home must still fit a new hold where it lies, as the
    // preparation screen would test it.
    const Dict view{{"cargo_items", state.get_array("xuhai_return_cargo_items")}};
    // The inventory is searched for one entry that would advance the present stage. With fewer
    // than two equipment slots filled only equipment is tried; after that only repair supports,
    // and with both parts done no entry can match.
    for (const Value& v : state.get_array("inventory_items")) {
        Dict entry = v.as_dict();
        if (entry.get_int("quantity", 1) <= 0) continue;
        if (!equipment_ready) {
            for (const char* slot : EQUIPMENT_SLOTS) {
                if (!slot_free(state, slot)) continue;
                Dict candidate = xuhai_gear::equipment_candidate_from_entry(entry, slot);
                // An empty candidate means the entry does not suit the slot, so it is dropped
                // before the cargo test.
                if (!candidate.empty() &&
                    xuhai_gear::can_replace_cargo_equipment(view, slot, candidate))
                    return true;
            }
        } else if (repair_missing) {
            for (const char* slot : {"support_1", "support_2"}) {
                if (!slot_free(state, slot)) continue;
                Dict candidate = xuhai_gear::equipment_candidate_from_entry(entry, slot);
                // Support slots take other kinds too, so the candidate's kind is checked.
                if (!candidate.empty() && xuhai_gear::support_kind_of(candidate) == "repair")
                    return true;
            }
        }
    }
    return false;
}

bool can_complete(TaskHost& host, const Dict& task) {
    if (task.empty()) return false;
    // The startup lesson is answered before the id, entry and progress checks, and one affordable
    // encounter is enough for it.
    if (task.get_bool("startup_xunyuan")) return encounter_affordable(host, 1);
    const std::string id = task.get_string("id");
    if (!is_tutorial_id(id)) return false;
    const std::string path = task_guide_target_path(task.get_string("guide"));
    if (path.empty() || !feature_path_unlocked(host.state(), path)) return false;
    auto [current, target] = task_progress(host, task, false);
    if (current >= target) return false;
    const Dict& state = host.state();
    if (id == "tutorial_xunyuan")
        return encounter_affordable(host, std::max<int64_t>(1, target - current));
    if (id == "tutorial_formation_unlock") return formation_item_to_learn(host);
    if (id == "tutorial_formation") return formation_upgrade_available(state);
    if (id == "tutorial_formation_members") return configurable_formation(host);
    if (id == "tutorial_challenge")
        return configurable_formation(host) && host.challenge_rival_open();
    if (id == "tutorial_xuhai_equip") return expedition_equipment_available(host);
    if (id == "tutorial_xuhai_explore" || id == "tutorial_xuhai_extract")
        return host.expedition_can_start();
    if (id == "tutorial_market_up") return market_upgrade_available(state);
    if (id == "tutorial_sect") return host.can_upgrade_sect();
    if (id == "tutorial_welfare") return host.offline_reward_ready();
    if (id == "tutorial_sign_in")
        return state.get_int("sign_in_last_claim_day", -1) < host.today_day_id();
    if (id == "tutorial_market") return market_purchase_available(state);
    if (id == "tutorial_product") return any_spirit_product_upgrade_available(state);
    if (id == "tutorial_facility") return facility_upgrade_available(host);
    if (id == "tutorial_settings") return true;
    if (id == "tutorial_batch") return people::breakthrough_ready_people(host.people()).size() > 0;
    // The eight facility rows.
    return facilities::tutorial_available(state, roster_of(host), task.get_string("metric"),
                                          host.now_unix());
}

}  // namespace veltmar::tasks
