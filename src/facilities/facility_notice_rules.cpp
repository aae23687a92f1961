/*
 * Answers whether anything can be done in the facility buildings, for the notice flags and for the
 * tutorial metrics, and grants single reward items. The small predicates at the top ask the
 * facility rules for a refusal reason and read an empty one as possible. They expect a state that
 * ensure has already normalised, which writes to it; the flags and tutorial_available therefore
 * run on a copy, while tutorial_progress and grant_item work on the state they are given.
 */
#include "facilities/facility_notice_rules.h"

#include <algorithm>
#include <set>

#include "facilities/sect_facility_rules.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"

namespace veltmar::facilities {

namespace {

// One cave without a refusal reason is enough.
bool cave_upgrade_possible(Dict& s, int64_t now) {
    for (int i = 0; i < CAVE_COUNT; ++i)
        if (cave_start_reason(s, i, now).empty()) return true;
    return false;
}

bool refinement_possible(Dict& s, const Array& roster) {
    // Collects the tiers of sand in the treasury, so that each person and slot below needs only a
    // set lookup. An entry without a quantity counts as one.
    std::set<int64_t> sands;
    for (const Value& v : s.get_array("inventory_items")) {
        Dict e = v.as_dict();
        Dict d = items::inventory_entry_definition_from_entry(e);
        if (d.get_string("facility_material") == "sand" && e.get_int("quantity", 1) > 0)
            sands.insert(d.get_int("material_tier"));
    }
    if (sands.empty()) return false;
    const int64_t funds = s.get_int("funds");
    const int64_t smith = s.get_dict("sect_facilities").get_int("smith", 1);
    for (const Dict& p : active_people(roster)) {
        // The level index starts at 0, hence the + 1. Taking the larger value covers a person
        // whose recorded highest realm lags behind: recorded 2 with index 3 gives realm 4.
        const int64_t realm =
            std::max(p.get_int("facility_highest_realm", 1), p.get_int("jianghu_level_index") + 1);
        for (int k = 0; k < 8; ++k) {
            // The test is for the next star. Smith 2 and realm 3 allow 5 * 2 = 10 stars, so a slot
            // at 10 has target 11 and is skipped.
            const int target = stars(p, KINDS[k]) + 1;
            if (realm < SLOT_REALMS[k] || target > 5 * std::min(smith, realm) ||
                funds < refine_gold(target) || !sands.count(sand_tier(target)))
                continue;
            if (!equipment(p, KINDS[k]).empty()) return true;
        }
    }
    return false;
}

bool alchemy_possible(Dict& s) {
    for (int tier = 1; tier <= PILL_TIER_COUNT; ++tier)
        if (alchemy_reason(s, 0, tier).empty()) return true;
    return false;
}

bool pill_ready(const Dict& s) {
    for (const Value& v : s.get_dict("sect_facilities").get_array("alchemy_queue"))
        if (v.as_dict().get_string("status") == "ready") return true;
    return false;
}

// Only a tier above the installed one counts. With nothing recorded the installed tier is 1, so a
// held tier 1 item gives false.
bool better_item_held(const Dict& s, const char* category, const char* field) {
    const int64_t installed = s.get_dict("sect_facilities").get_int(field, 1);
    for (const Value& v : s.get_array("inventory_items")) {
        Dict d = items::inventory_entry_definition_from_entry(v.as_dict());
        if (d.get_string("category") == category && d.get_int("tier", 0) > installed) return true;
    }
    return false;
}

}  // namespace

Dict preview_state(const Dict& state) {
    // The copies are deep, because ensure and the rules may write into nested dicts and arrays
    // that would otherwise be shared with the live state.
    if (!state.get_dict("herb_repository").empty()) return state.duplicate(true);
    Dict p{{"funds", state.get_int("funds")}};
    for (const char* key :
         {"sect_facilities", "inventory_items", "refining_furnaces", "alchemy_furnaces"})
        if (state.has(key)) p.set(key, state.get(key).duplicate(true));
    return p;
}

Dict facility_notice_flags(const Dict& state, const Array& roster, int64_t now) {
    Dict preview = preview_state(state);
    return items::read_view(preview, [&] {
        Dict f = ensure(preview, now);
        bool cave_flag = cave_upgrade_possible(preview, now);
        // Seats are looked at only when no cave can be upgraded, as either reason alone lights the
        // flag.
        if (!cave_flag) {
            const std::vector<std::string> seated = assigned_ids(preview);
            bool idle = false;
            for (const Dict& p : active_people(roster))
                if (std::find(seated.begin(), seated.end(), registry_text(p)) == seated.end())
                    idle = true;
            bool free_seat = false;
            for (const Value& v : f.get_array("caves")) {
                Dict c = v.as_dict();
                int64_t occupied = 0;
                for (const Value& r : c.get_array("residents"))
                    if (r.is_string() && !r.str().empty()) ++occupied;
                // The level is also the number of seats: a level 3 cave with two named residents
                // has one free, and blank entries do not count as taken.
                if (c.get_int("level") > occupied) free_seat = true;
            }
            cave_flag = idle && free_seat;
        }
        bool alchemy_flag = alchemy_possible(preview);
        // A finished pill lights the flag only if the treasury has room for a 1 by 1 item. The
        // live state is asked here, since the preview may hold just a few keys.
        if (!alchemy_flag && pill_ready(preview))
            alchemy_flag = items::inventory_find_space(state, {1, 1}).ok;
        return Dict{{"CaveWorld", cave_flag},
                    {"ForgePavilion", refinement_possible(preview, roster)},
                    {"AlchemyPavilion", alchemy_flag}};
    });
}

// Works directly on s and may normalise it, so a caller with live data should go through
// tutorial_available. The three view metrics are answered before ensure and leave s untouched.
bool tutorial_available_in_state(Dict& s, const Array& roster, std::string_view metric,
                                 int64_t now) {
    if (metric == "cave_views" || metric == "refine_views" || metric == "alchemy_views")
        return true;
    ensure(s, now);
    if (metric == "cave_residents") return !active_people(roster).empty();
    if (metric == "cave_upgrades") return cave_upgrade_possible(s, now);
    if (metric == "smith_installed") return better_item_held(s, "refining_furnace", "smith");
    if (metric == "furnace_installed") return better_item_held(s, "alchemy_material", "furnace");
    if (metric == "refinement_stars") return refinement_possible(s, roster);
    if (metric == "alchemy_enqueued") return alchemy_possible(s);
    if (metric == "alchemy_claimed") return pill_ready(s);
    return false;
}

bool tutorial_available(const Dict& state, const Array& roster, std::string_view metric,
                        int64_t now) {
    Dict copy = state.duplicate(true);
    return tutorial_available_in_state(copy, roster, metric, now);
}

int64_t tutorial_progress(Dict& state, const Array& roster, std::string_view metric, int64_t now) {
    static const std::set<std::string_view> OWN = {
        "cave_residents",   "cave_upgrades",    "smith_installed", "furnace_installed",
        "refinement_stars", "alchemy_enqueued", "alchemy_claimed"};
    // Metrics outside the set give -1, which keeps them apart from a real progress of 0.
    if (!OWN.count(metric)) return -1;
    Dict f = ensure(state, now);
    if (metric == "cave_residents") return assigned_ids(state).empty() ? 0 : 1;
    if (metric == "cave_upgrades") {
        // A running job already counts as progress, so the task need not wait for the cave to
        // reach level 2.
        if (!f.get_array("jobs").empty()) return 1;
        for (const Value& v : f.get_array("caves"))
            if (v.as_dict().get_int("level") > 1) return 1;
        return 0;
    }
    if (metric == "smith_installed") return f.get_int("smith", 1);
    if (metric == "furnace_installed") return f.get_int("furnace", 1);
    if (metric == "refinement_stars") {
        for (const Dict& p : active_people(roster))
            for (const char* k : KINDS)
                if (stars(p, k) > 0) return 1;
        return 0;
    }
    // Ids start at 1, so the next id less one is the number handed out: next id 4 means 3
    // enqueued.
    if (metric == "alchemy_enqueued") return f.get_int("alchemy_next_id", 1) - 1;
    // Only alchemy_claimed is left of the set at this point; a metric added to the set needs its
    // own branch above.
    return f.get_int("claimed_pills", 0);
}

bool grant_item(Dict& state, const std::string& definition_id, SeededRandom& rng, int64_t now) {
    const Dict d = items::item_by_id(definition_id);
    const std::string cat = d.get_string("category");
    if (cat == "refining_furnace" || cat == "alchemy_material") {
        Dict f = ensure(state, now);
        // A furnace that would be no better than the installed one, or that is already held, is
        // reported as granted without adding anything. With tier 3 installed, a tier 2 reward
        // returns true and the treasury is unchanged.
        const int64_t installed = f.get_int(cat == "refining_furnace" ? "smith" : "furnace", 1);
        if (installed >= d.get_int("tier", 1) ||
            items::inventory_quantity(state, definition_id) > 0)
            return true;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (definition_id.rfind("facility_", 0) == 0) {
        // An unknown facility id places nothing.
        if (d.empty()) return false;
        return items::add_xuhai_loot(state, d);
    }
    return items::add_item(state, definition_id, 1, &rng);
}

}  // namespace veltmar::facilities
