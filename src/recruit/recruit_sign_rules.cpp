/*
 * Signs a candidate into the sect and settles what follows from it. The target from
 * next_xunyuan_recruit_target is written onto the candidate first, because the refusals, the
 * placement and the vacancy match read the seat from there. Refusals return before the placement,
 * so a refused signing uses up no seat, registry number or counter. After them a deep copy of the
 * candidate becomes the member record and is placed; guard unlocks and the department split are
 * checked last, on the roster that already holds it. Dict and Array parameters taken by value are
 * written through, so they must share storage with the caller's.
 */
#include "recruit/recruit_sign_rules.h"

#include "core/int_math.h"
#include "people/recruit_rules.h"
#include "people/stat_row_rules.h"
#include "recruit/recruit_target_rules.h"
#include "sect/department_split_rules.h"
#include "sect/org_chart_map_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "shell/text_catalog.h"

namespace veltmar::recruit {

namespace {

const char* DEFAULT_SECT_NAME = "青云";

// An index inside the list overwrites that entry; any other index appends. With five entries,
// index 2 replaces the third, while -1 and 7 both land at position 5.
void place_in_list(Array list, int64_t index, Dict person) {
    if (index >= 0 && index < static_cast<int64_t>(list.size()))
        list.set(index, person);
    else
        list.push_back(person);
}

}  // namespace

void add_join_experience(Dict person, const Dict& state) {
    std::string sect_name = state.get_string("sect_name");
    if (sect_name.empty()) sect_name = DEFAULT_SECT_NAME;
    Value* list = person.find("experiences");
    if (!list || !list->is_array()) {
        person.set("experiences", Array());
        // Looked up again because the first result was null or pointed at the value just replaced.
        list = person.find("experiences");
    }
    // A missing year reads as 0 and a missing month as 1. Year 3, month 5 and an empty sect name
    // give "3年5月加入青云宗门".
    const std::string desc = std::to_string(state.get_int("year", 0)) + "年" +
                             std::to_string(state.get_int("month", 1)) + "月加入" + sect_name +
                             "宗门";
    list->as_array().push_back(Dict{{"name", sect_name},
                                    {"tier_name", "宗门"},
                                    {"color", JOIN_EXPERIENCE_COLOR},
                                    {"desc", desc}});
}

// Marks only go from false to true here: a seat once marked stays marked even if the recruited
// count falls. False is written just when the key is absent, so a repeat call with nothing new
// returns an empty list.
std::vector<int> check_leader_guard_unlocks(sect::SectRoster& roster) {
    std::vector<int> marked;
    const int recruited = sect::recruited_member_count(roster);
    for (int i = 0; i < GUARD_SEAT_COUNT; ++i) {
        const std::string key = "leader_guard_unlocked_" + std::to_string(i);
        if (sect::leader_guard_unlocked(recruited, i)) {
            if (!roster.state.get_bool(key, false)) {
                roster.state.set(key, true);
                marked.push_back(i);
            }
        } else if (!roster.state.has(key)) {
            roster.state.set(key, false);
        }
    }
    return marked;
}

// Entries that are not numbers, or are zero or negative, are passed over, so a refund cannot lower
// a resource. A resource missing from the state counts from 0.
void refund_recruit_offer(Dict state, const Dict& charged) {
    for (const auto& [key, amount] : charged)
        if (amount.is_number() && amount.as_int() > 0)
            state.set(key, saturating_add(state.get_int(key, 0), amount.as_int()));
}

SignOutcome sign_recruit_candidate(SignWorld& world, Dict candidate) {
    SignOutcome out;
    sect::SectRoster& roster = world.sect.roster();
    Dict state = roster.state;
    SeededRandom& rng = *world.people.rng();

    // 1. The seat as it is now.
    Dict target = next_xunyuan_recruit_target(roster);
    for (const char* key : {"target_post", "target_member_index", "target_department_chain"})
        if (target.has(key)) candidate.set(key, target.get(key));
    const std::string post = candidate.get_string("target_post");
    const int64_t index = candidate.get_int("target_member_index", -1);
    std::string chain = candidate.get_string("target_department_chain");
    candidate.set("post", post);
    candidate.set("member_post", post);

    // 2. Innate attributes rolled once and capped again.
    people::initialize_recruit_innate(candidate, rng, &world.people);
    people::limit_recruit_innate(candidate, rng, &world.people);

    // 5. The seat the target names.
    std::string leader_department;
    if (!sect::is_leader_guard_post(post)) {
        leader_department = sect::department_for_leader_post(roster, post);
        if (leader_department.empty() && !chain.empty() &&
            sect::department_leader_post(roster, chain) == post) {
            // Clearing the local chain skips the split check and leaves chain_department empty.
            // The candidate keeps its target_department_chain, which the vacancy match still
            // reads.
            leader_department = chain;
            chain.clear();
        }
    }
    // A recorded slot whose kind is not "guard" gets this far without a seat check, so the range
    // is tested below before the number indexes leader_guards.
    const int guard = guard_seat_for_target(post, index);

    // 6. Refusals change nothing but the candidate.
    if (guard >= 0 && (guard >= GUARD_SEAT_COUNT ||
                       !sect::leader_guard_unlocked(sect::recruited_member_count(roster), guard))) {
        out.refusal = SignRefusal::GUARD_SEAT;
        out.notice = shell::authored_text("recruit.refused.guard_seat_closed");
        return out;
    }
    // Capacity limits only an appended ordinary member. With 20 of 20 places taken, index -1 is
    // refused, while a recorded index of 4, a guard seat or a leader seat goes on.
    if (guard < 0 && leader_department.empty() && index < 0 && !can_recruit_more_members(roster)) {
        out.refusal = SignRefusal::MEMBER_CAPACITY;
        out.notice = shell::authored_text("recruit.refused.sect_full");
        return out;
    }
    if (guard < 0 && leader_department.empty() && !chain.empty() && index < 0 &&
        sect::department_chain_full(roster, chain)) {
        out.refusal = SignRefusal::CHAIN_FULL;
        out.notice = shell::authored_text("recruit.refused.department_full");
        return out;
    }

    // 3, 4. The signed person.
    Dict person = candidate.duplicate(true);
    if (person.get_int("starting_equipment_version", 0) < 1) {
        people::add_recruit_starting_equipment(person, rng);
        person.set("stats", people::build_recruit_stats(person, &world.people));
    }
    const int64_t registry_no = state.get_int("next_registry_no", 2);
    person.set("registry_no", registry_no);
    // Dropped from the member's copy only; the candidate still holds it for the cache removal at
    // the end.
    person.erase("recruit_cache_key");
    add_join_experience(person, state);

    // 7. A recorded vacancy of the very same seat.
    Array slots = expelled_slots(roster);
    int64_t refilled = -1;
    for (int64_t i = 0; i < static_cast<int64_t>(slots.size()); ++i) {
        Dict slot = slots.get_dict(i);
        // Post, index and chain must all match. The loop stops at the first hit, so of two equal
        // records one stays for a later recruit.
        if (slot.get_string("target_post") == post &&
            slot.get_int("target_member_index", -1) == index &&
            slot.get_string("target_department_chain") ==
                candidate.get_string("target_department_chain")) {
            refilled = i;
            break;
        }
    }

    // 8. Placing.
    if (guard >= 0) {
        sect::ensure_leader_guards(roster);
        roster.leader_guards.set(guard, person);
    } else if (!leader_department.empty()) {
        sect::set_department_leader_member(roster, leader_department, person);
    } else if (!chain.empty()) {
        place_in_list(sect::department_member_chain(roster, chain), index, person);
    } else {
        place_in_list(roster.members, index, person);
    }

    // 9, 10. Counters and sect power.
    for (const char* key : {"disciples", "recruits_this_month", "recruits_this_year"})
        state.set(key, state.get_int(key, 0) + 1);
    state.set("next_registry_no", registry_no + 1);
    // A new seat raises sect power by 10, say from 95 to 105. A refilled one adds nothing and uses
    // up its vacancy record instead, so the seat is not offered a second time.
    if (refilled < 0) {
        state.set("sect_power",
                  saturating_add(state.get_int("sect_power", 0), RECRUIT_SECT_POWER_GAIN));
    } else {
        slots.erase_at(static_cast<size_t>(refilled));
        state.set("expelled_slots", slots);
    }

    // 11 - 13.
    world.sect.increment_task_metric("recruits", 1);
    check_leader_guard_unlocks(roster);
    if (!chain.empty())
        out.split_children =
            sect::check_department_split_after_recruit(world.sect, chain, world.shuffle);

    // 14. The candidate leaves the cache.
    std::string key = candidate.get_string("recruit_cache_key");
    if (key.empty()) key = recruit_cache_key_for(candidate);
    world.cache.erase(key);

    out.signed_in = true;
    out.person = person;
    out.registry_no = registry_no;
    out.refilled = refilled >= 0;
    out.chain_department = chain;
    return out;
}

}  // namespace veltmar::recruit
