/*
 * Decides which seat the next recruit takes and whether there is room for one. The target search
 * goes through its sources in order: a usable recorded vacancy, an empty unlocked leader seat, the
 * least filled open department, the next step of the split plan, and last the general member list.
 * Departments are walked in a fixed order that is built once and also settles ties. A target
 * carries post, index and chain, where index -1 means append and a guard seat is encoded as
 * GUARD_TARGET_BASE minus its number. It reserves nothing, which is why signing works it out
 * again.
 */
#include "recruit/recruit_target_rules.h"

#include <set>

#include "sect/department_split_rules.h"
#include "sect/org_chart_map_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_stage_rules.h"

namespace veltmar::recruit {

using sect::SectRoster;

namespace {

// Depth-first, parent before children: A with children B and C, and D under B, gives A, B, D, C.
// The seen set keeps a department that is reachable twice from being listed twice, and ends the
// recursion on a cycle.
void append_subtree(std::vector<std::string>& out, std::set<std::string>& seen,
                    const std::string& department) {
    if (!seen.insert(department).second) return;
    out.push_back(department);
    for (const auto& child : sect::department_children(department))
        append_subtree(out, seen, child);
}

bool leader_seat_empty(const SectRoster& roster, const std::string& department) {
    return sect::department_leader_member(roster, department).empty();
}

// Filled chain members plus a filled leader seat, over the departments of a root hall.
int root_hall_population(SectRoster& roster, const std::string& root) {
    int total = 0;
    for (const auto& d : fixed_recruit_department_order()) {
        if (sect::facility_root_department(d) != root) continue;
        total += sect::filled_department_member_count(roster, d);
        // The leader is counted apart from the chain members: three filled places and a filled
        // leader seat make 4.
        if (!leader_seat_empty(roster, d)) ++total;
    }
    return total;
}

bool any_usable_expelled_slot(const SectRoster& roster) {
    for (const Value& v : expelled_slots(roster))
        if (v.is_dict() && expelled_slot_usable(roster, v.as_dict())) return true;
    return false;
}

}  // namespace

// A missing or mistyped entry yields a fresh Array that is not attached to the state, so a caller
// that changes the list has to store it back.
Array expelled_slots(const SectRoster& roster) {
    const Value* v = roster.state.find("expelled_slots");
    return v && v->is_array() ? v->as_array() : Array();
}

bool expelled_slot_usable(const SectRoster& roster, const Dict& slot) {
    if (slot.get_string("target_post").empty()) return false;
    const Value* index = slot.find("target_member_index");
    if (!index || !index->is_int()) return false;
    // Other kinds need only a post and an integer index; whether the seat is still vacant is not
    // tested here.
    if (slot.get_string("kind") != "guard") return true;
    // Undoes the guard encoding: an index of GUARD_TARGET_BASE - 2 is seat 2. The range check
    // comes before the narrowing cast to int.
    const int64_t seat = GUARD_TARGET_BASE - index->as_int();
    if (seat < 0 || seat >= GUARD_SEAT_COUNT) return false;
    return sect::leader_guard_unlocked(sect::recruited_member_count(roster),
                                       static_cast<int>(seat));
}

bool can_recruit_more_members(SectRoster& roster) {
    return sect::regular_member_count(roster) < sect::sect_member_capacity(roster);
}

bool has_empty_unlocked_department_leader(const SectRoster& roster) {
    for (const auto& d : sect::unlocked_leader_departments(roster))
        if (leader_seat_empty(roster, d)) return true;
    return false;
}

// The total limit goes first and overrules even a recorded vacancy. Below it, a usable vacancy or
// an empty leader seat is enough, though the regular member places may all be taken.
bool can_xunyuan_recruit_more_members(SectRoster& roster) {
    if (static_cast<int>(sect::get_roster(roster).size()) >=
        sect::sect_total_member_capacity(roster.state))
        return false;
    if (any_usable_expelled_slot(roster)) return true;
    return can_recruit_more_members(roster) || has_empty_unlocked_department_leader(roster);
}

// The walk takes no roster, so one list serves every call, and the static keeps the returned
// reference valid for callers that hold on to it.
const std::vector<std::string>& fixed_recruit_department_order() {
    static const std::vector<std::string> order = [] {
        std::vector<std::string> out;
        std::set<std::string> seen;
        for (const auto& root : sect::fixed_recruit_root_order()) append_subtree(out, seen, root);
        return out;
    }();
    return order;
}

// Two passes, so the halls below the roots get leaders before the roots do. If a root and one of
// its sub-departments both have an empty unlocked seat, the sub-department is returned; an empty
// string means no such seat.
std::string next_empty_fixed_leader_department(const SectRoster& roster) {
    const auto& roots = sect::fixed_recruit_root_order();
    auto is_root = [&](const std::string& d) {
        for (const auto& r : roots)
            if (r == d) return true;
        return false;
    };
    for (const auto& d : fixed_recruit_department_order())
        if (!is_root(d) && sect::department_leader_unlocked(roster, d) &&
            leader_seat_empty(roster, d))
            return d;
    for (const auto& d : roots)
        if (sect::department_leader_unlocked(roster, d) && leader_seat_empty(roster, d)) return d;
    return std::string();
}

// Returns the first step whose department has not split yet, in plan order, or an empty Dict once
// all have.
Dict next_fixed_split_plan(const SectRoster& roster) {
    for (const auto& step : sect::fixed_department_split_plan())
        if (!sect::department_has_split(roster, step.department))
            return Dict{{"member_count", step.member_count},
                        {"department", std::string(step.department)}};
    return Dict();
}

Dict make_fixed_department_recruit_target(SectRoster& roster, std::string_view department) {
    return Dict{{"target_post", sect::department_disciple_post(roster, department)},
                {"target_member_index", int64_t{-1}},
                {"target_department_chain", std::string(department)}};
}

Dict next_xunyuan_recruit_target(SectRoster& roster) {
    // The first usable record wins. A deep copy is handed out so that changes to the target leave
    // the record alone; signing removes the record when the seat is filled.
    for (const Value& v : expelled_slots(roster))
        if (v.is_dict() && expelled_slot_usable(roster, v.as_dict()))
            return v.as_dict().duplicate(true);

    if (std::string d = next_empty_fixed_leader_department(roster); !d.empty())
        return Dict{{"target_post", sect::department_leader_post(roster, d)},
                    {"target_member_index", int64_t{-1}},
                    {"target_department_chain", d}};

    // The thinnest department with a leader, unsplit and not full.
    const auto& order = fixed_recruit_department_order();
    // Stays -1 until a department qualifies, which lets the first one in without a comparison.
    int best = -1;
    int best_filled = 0, best_depth = 0, best_population = 0;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        const std::string& d = order[static_cast<size_t>(i)];
        if (!sect::department_leader_unlocked(roster, d) || leader_seat_empty(roster, d)) continue;
        if (sect::department_has_split(roster, d) || sect::department_chain_full(roster, d))
            continue;
        const int filled = sect::filled_department_member_count(roster, d);
        const int depth = sect::department_depth(d);
        const int population = root_hall_population(roster, sect::facility_root_department(d));
        // Fewest filled places win, then the greater depth, then the smaller population of the
        // root hall. At 2 filled each, depth 3 beats depth 2; at equal depth, a hall of 7 beats
        // one of 9. The comparisons are strict, so a full tie keeps the earlier department.
        const bool better =
            best < 0 || filled < best_filled ||
            (filled == best_filled &&
             (depth > best_depth || (depth == best_depth && population < best_population)));
        if (better) {
            best = i;
            best_filled = filled;
            best_depth = depth;
            best_population = population;
        }
    }
    if (best >= 0)
        return make_fixed_department_recruit_target(roster, order[static_cast<size_t>(best)]);

    // Reached when no department passed the filters above. Fullness is not tested on this path;
    // sign_recruit_candidate checks the chain itself.
    if (Dict step = next_fixed_split_plan(roster); !step.empty())
        return make_fixed_department_recruit_target(roster, step.get_string("department"));

    // The empty chain sends the person to the general member list when signed.
    return Dict{{"target_post", sect::next_member_post(roster)},
                {"target_member_index", int64_t{-1}},
                {"target_department_chain", std::string()}};
}

// Returns -1 for a post that is not a guard post and for an index above the base. The upper end is
// left open, so the caller must compare the result with GUARD_SEAT_COUNT.
int guard_seat_for_target(std::string_view target_post, int64_t target_member_index) {
    if (!sect::is_leader_guard_post(target_post)) return -1;
    const int64_t seat = GUARD_TARGET_BASE - target_member_index;
    return seat >= 0 ? static_cast<int>(seat) : -1;
}

// The bars keep the parts apart: post "P", index -1 and no chain give "P|-1|".
std::string recruit_cache_key(std::string_view target_post, int64_t target_member_index,
                              std::string_view target_department_chain) {
    return std::string(target_post) + "|" + std::to_string(target_member_index) + "|" +
           std::string(target_department_chain);
}

// Absent fields read as empty text and -1, so a target without an index shares its key with one
// that says -1 outright.
std::string recruit_cache_key_for(const Dict& target) {
    return recruit_cache_key(target.get_string("target_post"),
                             target.get_int("target_member_index", -1),
                             target.get_string("target_department_chain"));
}

}  // namespace veltmar::recruit
