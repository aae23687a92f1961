/*
 * Finds the seat a person holds and turns it into a vacancy, keeping the year's count and the list
 * of expelled slots in the roster's state. `character_slot` describes the seat;
 * `confirm_expel_character` checks it and the yearly limit, copies the roster, edits it in place
 * and then saves. A failed save puts the copy back, so the copy must be taken before the first
 * edit. Assigned Dict and Array values share their storage: the edits rely on this, and the copy
 * has to break it by duplicating.
 */
#include "recruit/expulsion_rules.h"

#include "people/person_rules.h"
#include "recruit/recruit_candidate_rules.h"
#include "recruit/recruit_target_rules.h"
#include "recruit/reshape_rules.h"
#include "sect/lifespan_death_rules.h"
#include "sect/org_chart_map_rules.h"
#include "sect/org_chart_rules.h"

namespace veltmar::recruit {

using sect::SectRoster;

namespace {

// A seat marked vacant matches nobody, so a greyed seat is not taken for the person's own.
bool holds(const Value& seat, const Dict& person) {
    if (!seat.is_dict()) return false;
    Dict d = seat.as_dict();
    return !d.get_bool("vacant") && people::same_person_identity(d, person);
}

Dict vacancy_record(const Dict& slot) {
    return Dict{{"vacant", true},
                {"expelled_vacancy", true},
                {"post", slot.get_string("target_post")},
                {"member_post", slot.get_string("target_post")},
                {"background_path", slot.get_string("background_path")}};
}

// `take` fills this struct by position, so its list and the order of these fields must change
// together.
struct RosterSnapshot {
    Dict state, leader, department_members, department_leaders, external, inner;
    Array members, guards;
    bool external_unlocked = false, inner_unlocked = false;
};

// Seat lists are copied one level deep, so the people in them stay the very records that
// open dialogs and cards hold.
RosterSnapshot take(const SectRoster& r) {
    // Each chain array is duplicated by itself: a copy of the outer Dict alone would still share
    // the arrays the expulsion writes its vacancy into.
    Dict chains;
    for (const auto& [department, chain] : r.department_members)
        chains.set(department, chain.is_array() ? Value(chain.as_array().duplicate()) : chain);
    return {r.state.duplicate(true),
            r.leader,
            chains,
            r.department_leaders.duplicate(),
            r.external_hall_member,
            r.inner_hall_member,
            r.members.duplicate(),
            r.leader_guards.duplicate(),
            r.external_hall_unlocked,
            r.inner_hall_unlocked};
}

// The containers are emptied and refilled rather than replaced, so whoever holds the same
// container sees the restored seats. The post cache is dropped last because it may have been built
// from the vacancy.
void put_back(SectRoster& r, const RosterSnapshot& s) {
    restore_dict_in_place(r.state, s.state);
    r.department_members.clear();
    for (const auto& [k, v] : s.department_members) r.department_members.set(k, v);
    r.department_leaders.clear();
    for (const auto& [k, v] : s.department_leaders) r.department_leaders.set(k, v);
    r.members.clear();
    for (const Value& v : s.members) r.members.push_back(v);
    r.leader_guards.clear();
    for (const Value& v : s.guards) r.leader_guards.push_back(v);
    r.external_hall_member = s.external;
    r.inner_hall_member = s.inner;
    r.external_hall_unlocked = s.external_unlocked;
    r.inner_hall_unlocked = s.inner_unlocked;
    sect::invalidate_department_post_cache(r);
}

}  // namespace

// Vacancies are passed over but still counted, so the result is a true position in `members`; -1
// means no seat.
int64_t regular_member_index_for_person(const SectRoster& roster, const Dict& person) {
    for (int64_t i = 0; i < static_cast<int64_t>(roster.members.size()); ++i)
        if (holds(roster.members[static_cast<size_t>(i)], person)) return i;
    return -1;
}

// Searches department leaders, guards, department chains and plain members in that order, and the
// first match wins. Index and chain name together tell seats apart: guard 2 gets GUARD_TARGET_BASE
// - 2, while seat 2 of a chain and seat 2 of `members` both get 2 and differ by the chain name,
// which is empty for members.
Dict character_slot(SectRoster& roster, const Dict& person) {
    if (person.empty() || people::same_person_identity(person, roster.leader)) return Dict();
    for (const auto& d : sect::all_org_departments()) {
        Dict leader = sect::department_leader_member(roster, d);
        if (!leader.empty() && people::same_person_identity(leader, person))
            return Dict{{"kind", "leader"},
                        {"department", d},
                        {"target_post", sect::department_leader_post(roster, d)},
                        {"target_member_index", int64_t{-1}},
                        {"target_department_chain", d}};
    }
    for (int64_t i = 0; i < static_cast<int64_t>(roster.leader_guards.size()); ++i)
        if (holds(roster.leader_guards[static_cast<size_t>(i)], person))
            return Dict{{"kind", "guard"},
                        {"index", i},
                        {"target_post", std::string(sect::LEADER_GUARD_POST)},
                        {"target_member_index", GUARD_TARGET_BASE - i},
                        {"target_department_chain", std::string()}};
    for (const auto& [department, chain] : roster.department_members) {
        if (!chain.is_array()) continue;
        Array seats = chain.as_array();
        for (int64_t i = 0; i < static_cast<int64_t>(seats.size()); ++i)
            if (holds(seats[static_cast<size_t>(i)], person))
                return Dict{{"kind", "chain"},
                            {"department", department},
                            {"index", i},
                            {"target_post", sect::department_disciple_post(roster, department)},
                            {"target_member_index", i},
                            {"target_department_chain", department}};
    }
    if (int64_t i = regular_member_index_for_person(roster, person); i >= 0) {
        Dict seated = roster.members.get_dict(i);
        std::string post = seated.get_string("member_post");
        if (post.empty()) post = seated.get_string("post");
        return Dict{{"kind", "member"},
                    {"index", i},
                    {"target_post", post},
                    {"target_member_index", i},
                    {"target_department_chain", std::string()}};
    }
    return Dict();
}

// The count holds only for the year stored beside it. With `expulsion_year` 6, a count of 2 and
// `year` 7 the limit is not reached, although the old count is still there until the next
// expulsion resets it.
bool expulsion_limit_reached(const Dict& state) {
    return state.get_int("expulsion_year", -1) == state.get_int("year", 0) &&
           state.get_int("expulsions_this_year", 0) >= EXPULSIONS_PER_YEAR;
}

// A leader's slot records no index, so it reads as -1 and matches the default argument.
Dict expelled_fixed_slot(const SectRoster& roster, std::string_view kind,
                         std::string_view department, int64_t index) {
    for (const Value& v : expelled_slots(roster)) {
        Dict slot = v.as_dict();
        if (slot.get_string("kind") == kind && slot.get_string("department") == department &&
            slot.get_int("index", -1) == index)
            return slot;
    }
    return Dict();
}

ExpelResult confirm_expel_character(ExpelWorld& world, const Dict& person) {
    SectRoster& roster = world.sect.roster();
    Dict slot = character_slot(roster, person);
    if (slot.empty()) return ExpelResult::NO_SEAT;
    if (expulsion_limit_reached(roster.state)) return ExpelResult::LIMIT_REACHED;

    const RosterSnapshot before = take(roster);
    const Value selections = world.snapshot_selections ? world.snapshot_selections() : Value();

    Dict seated = person;
    slot.set("background_path",
             gated_background_path(world.portraits, people::role_template_background_path(seated)));
    Array slots = expelled_slots(roster).duplicate(true);
    slots.push_back(slot);
    roster.state.set("expelled_slots", slots);

    const std::string kind = slot.get_string("kind");
    const int64_t index = slot.get_int("index", -1);
    // Seats are overwritten, not erased. Erasing would shift the later seats and make the indexes
    // in earlier expelled slots point at other people.
    if (kind == "leader") {
        sect::set_department_leader_member(roster, slot.get_string("department"), Dict());
    } else if (kind == "guard") {
        roster.leader_guards.set(index, Dict());
    } else if (kind == "chain") {
        sect::department_member_chain(roster, slot.get_string("department"))
            .set(index, vacancy_record(slot));
    } else {
        roster.members.set(index, vacancy_record(slot));
    }
    sect::remove_person_from_functional_rosters(world.sect, person);

    // This handle shares storage with `roster.state`, so the sets below change the roster. In a
    // new year the count restarts: year 7 after a stored year 6 with 2 gives 0, then 1.
    Dict state = roster.state;
    const int64_t year = state.get_int("year", 0);
    if (state.get_int("expulsion_year", -1) != year) {
        state.set("expulsion_year", year);
        state.set("expulsions_this_year", int64_t{0});
    }
    state.set("expulsions_this_year", state.get_int("expulsions_this_year", 0) + 1);
    state.set("disciples", std::max<int64_t>(0, state.get_int("disciples", 0) - 1));

    // With no save callback the expulsion counts as done.
    if (world.save && !world.save()) {
        put_back(roster, before);
        if (world.restore_selections) world.restore_selections(selections);
        return ExpelResult::SAVE_FAILED;
    }
    return ExpelResult::EXPELLED;
}

}  // namespace veltmar::recruit
