/*
 * Deals portraits to recruit candidates, keeps the candidates in a cache by seat, and replaces
 * saved picture paths that the packaged art does not back. `cached_recruit_candidate` reuses or
 * rolls a candidate and gets its picture from `unique_recruit_portrait`, which reads the roster,
 * the cache and the recent list and writes the recent list back to the saved state. The load step
 * uses the same dealer, so it needs a filled roster and a working generator.
 */
#include "recruit/recruit_candidate_rules.h"

#include <set>

#include "people/cultivation_rules.h"
#include "people/recruit_rules.h"
#include "people/stat_row_rules.h"
#include "recruit/recruit_target_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

namespace veltmar::recruit {

namespace {

bool contains(const Array& list, const std::string& path) {
    for (const Value& v : list)
        if (v.is_string() && v.str() == path) return true;
    return false;
}

// `person` is a handle on the roster's own record, so the new path lands in the roster.
void gate_person_portrait(CandidateWorld& world, Dict person) {
    // A person without a picture yet is dealt one when its card is first drawn.
    if (person.empty() || person.get_string("portrait_card_path").empty()) return;
    const std::string gender = people::portrait_gender(person.get_string("gender"));
    if (portrait_path_allowed(world.portraits, person.get_string("portrait_card_path"), gender))
        return;
    person.set("portrait_card_path", unique_recruit_portrait(world, gender));
}

void gate_vacancy_background(people::PortraitDeck& portraits, Dict record) {
    if (!record.has("background_path")) return;
    record.set("background_path",
               gated_background_path(portraits, record.get_string("background_path")));
}

}  // namespace

bool portrait_path_allowed(people::PortraitDeck& portraits, std::string_view path,
                           std::string_view gender) {
    if (path.empty()) return false;
    if (portraits.packaged_exists(path)) return true;
    // Without packaged art every person wears the stand-in; keep it rather than churn.
    return portraits.portrait_card_paths(gender).empty() &&
           path == people::fallback_portrait_card_path(gender);
}

// The path must be longer than the folder prefix, so the bare folder is refused. A ".." anywhere
// in it is refused too, since it could lead out of the folder after a matching prefix.
std::string gated_background_path(people::PortraitDeck& portraits, std::string_view path) {
    const std::string folder = std::string(people::ROLE_TEMPLATE_BACKGROUND_FOLDER) + "/";
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
        path.find("..") == std::string_view::npos && portraits.packaged_exists(path))
        return std::string(path);
    return std::string(people::ROLE_TEMPLATE_BACKGROUND_NORMAL_PATH);
}

// Refused entries go before the list is cut, so they use up none of the eight places. Ten good
// entries lose the two oldest, at the front. The saved list itself is left as it was.
Array recent_recruit_portraits(CandidateWorld& world) {
    Array out;
    for (const Value& v : world.roster.state.get_array("recent_recruit_portraits")) {
        if (!v.is_string()) continue;
        const std::string& path = v.str();
        if (world.portraits.packaged_exists(path) ||
            path == people::fallback_portrait_card_path("男") ||
            path == people::fallback_portrait_card_path("女"))
            out.push_back(path);
    }
    while (out.size() > RECENT_RECRUIT_PORTRAIT_LIMIT) out.pop_front();
    return out;
}

// Prefers pictures neither used nor recent, then unused ones, then ones not recent. If A is used,
// B is recent and C is both, nothing is fresh and B is dealt. A person being dealt a new picture
// still counts as using the old one.
std::string unique_recruit_portrait(CandidateWorld& world, std::string_view gender) {
    Array used;
    for (const Value& v : sect::get_roster(world.roster))
        used.push_back(v.as_dict().get_string("portrait_card_path"));
    for (const auto& entry : world.cache)
        used.push_back(entry.second.as_dict().get_string("portrait_card_path"));
    Array recent = recent_recruit_portraits(world);
    Array pool = world.portraits.portrait_card_paths(gender);

    std::string pick;
    if (pool.empty()) {
        pick = world.portraits.first_portrait_card_path(gender);
    } else {
        Array fresh, unused, not_recent;
        for (const Value& v : pool) {
            const bool is_used = contains(used, v.str());
            const bool is_recent = contains(recent, v.str());
            if (!is_used && !is_recent) fresh.push_back(v);
            if (!is_used) unused.push_back(v);
            if (!is_recent) not_recent.push_back(v);
        }
        Array choices = !fresh.empty() ? fresh : !unused.empty() ? unused : not_recent;
        // Here the whole pool is both used and recent, so only the last picture dealt is left out.
        // A pool of one keeps its picture, or the draw below would have nothing to pick from. The
        // duplicate keeps the erase away from the deck's own list.
        if (choices.empty()) {
            choices = pool.duplicate();
            if (pool.size() > 1 && !recent.empty()) choices.erase(recent.back());
        }
        const int64_t i = world.rng().randi_range(0, static_cast<int64_t>(choices.size()) - 1);
        pick = choices.get_string(i);
    }
    recent.push_back(pick);
    while (recent.size() > RECENT_RECRUIT_PORTRAIT_LIMIT) recent.pop_front();
    world.roster.state.set("recent_recruit_portraits", recent);
    return pick;
}

Dict cached_recruit_candidate(CandidateWorld& world, std::string_view target_post,
                              int64_t target_member_index, std::string_view target_department_chain,
                              bool force_reroll, std::string_view roll_mode) {
    const std::string mode = people::normalize_recruit_roll_mode(roll_mode);
    const std::string key =
        recruit_cache_key(target_post, target_member_index, target_department_chain);
    Dict stored = world.cache.get_dict(key);

    bool reroll = force_reroll || stored.empty();
    if (!reroll) {
        const auto range = people::recruit_small_level_range_for_post(&world.people, target_post);
        // Only a level above the post's range forces a new roll; one below it stays.
        if (people::current_small_level(stored) > range.second) reroll = true;
        // A stored mode that normalizing would change is no longer a known one. A request for a
        // different known mode does not reroll by itself.
        const Value* stored_mode = stored.find("recruit_roll_mode");
        if (stored_mode &&
            people::normalize_recruit_roll_mode(stored_mode->str()) != stored_mode->str())
            reroll = true;
    }
    if (reroll) {
        people::RecruitServices services;
        services.portraits = &world.portraits;
        sect::SectRoster& roster = world.roster;
        services.next_member_post = [&roster] { return sect::next_member_post(roster); };
        stored = people::generate_recruit_candidate(&world.people, target_post, mode,
                                                    mode == people::RECRUIT_ROLL_XUNYUAN_SPECIAL,
                                                    services);
        // Stored before the portrait is dealt, so the candidate it replaces no longer counts among
        // the cache's used pictures. The path set next still reaches the cache, as both share one
        // record.
        world.cache.set(key, stored);
        stored.set("portrait_card_path",
                   unique_recruit_portrait(world, stored.get_string("gender", "男")));
    }
    people::initialize_recruit_innate(stored, world.rng(), &world.people);
    if (stored.get_int("starting_equipment_version", 0) < 1) {
        people::add_recruit_starting_equipment(stored, world.rng());
        stored.set("stats", people::build_recruit_stats(stored, &world.people));
    }
    // The dialog writes its target fields into this copy, so the cached record stays free of them.
    Dict copy = stored.duplicate(true);
    copy.set("recruit_cache_key", key);
    return copy;
}

// Paths are gated before repeats are sought, so the second pass compares only paths that may stay.
void repair_legacy_recruit_portraits(CandidateWorld& world) {
    Dict& state = world.roster.state;
    // The gate holds on every load, whatever the flag says.
    Array recent = recent_recruit_portraits(world);
    if (state.has("recent_recruit_portraits") || !recent.empty())
        state.set("recent_recruit_portraits", recent);
    for (const Value& v : sect::get_roster(world.roster)) gate_person_portrait(world, v.as_dict());
    for (const Value& v : expelled_slots(world.roster))
        if (v.is_dict()) gate_vacancy_background(world.portraits, v.as_dict());
    auto gate_chain = [&](const Array& chain) {
        for (const Value& seat : chain)
            if (seat.is_dict() && seat.as_dict().get_bool("vacant"))
                gate_vacancy_background(world.portraits, seat.as_dict());
    };
    gate_chain(world.roster.members);
    for (const auto& entry : world.roster.department_members)
        if (entry.second.is_array()) gate_chain(entry.second.as_array());

    if (state.get_bool("recruit_portrait_export_v2", false)) return;
    std::set<std::string> seen;
    for (const Value& v : sect::get_roster(world.roster)) {
        Dict person = v.as_dict();
        const std::string gender = people::portrait_gender(person.get_string("gender"));
        std::string path = person.get_string("portrait_card_path");
        if (seen.count(path) && !person.get_bool("xunyuan_encounter", false) &&
            contains(world.portraits.portrait_card_paths(gender), path)) {
            path = unique_recruit_portrait(world, gender);
            person.set("portrait_card_path", path);
        }
        seen.insert(path);
    }
    state.set("recruit_portrait_export_v2", true);
}

}  // namespace veltmar::recruit
