#pragma once

// The seat containers of the org chart, as the host keeps and saves them, plus the
// derived caches that live in memory only. The host owns one; the sect rules take it.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::sect {

// A seat as the roster calculation scope walked it.
struct RosterSeat {
    enum class Hold : uint8_t {
        ALWAYS,      // the leader's seat
        FILLED,      // a guard, hall or department leader seat: held while the record is filled
        NOT_VACANT,  // a member seat: held while the record is not a vacancy
    };
    Dict person;
    int64_t registry_no = -1;         // -1 when the record holds none
    std::string department;           // the person's department, in a monthly scope
    uint64_t version = 0;             // the record's change count when its hold was last checked
    uint32_t next_same_registry = 0;  // seat number + 1 of the next seat with this number
    Hold hold = Hold::ALWAYS;
    bool held = true;  // whether the seat still held the record when last checked
};

// The seat containers as a walk found them (held, so no other container can take their
// place) with their change counts: the same containers at the same counts, and unchanged
// seat records, mean a walk of the roster now finds the same seats.
struct RosterShape {
    Dict leader;
    Array guards;
    uint64_t guards_version = 0;
    bool external_hall_unlocked = false;
    Dict external_hall_member;
    bool inner_hall_unlocked = false;
    Dict inner_hall_member;
    Dict department_leaders;
    uint64_t department_leaders_version = 0;
    Array members;
    uint64_t members_version = 0;
    Dict department_members;
    uint64_t department_members_version = 0;
    std::vector<std::pair<Array, uint64_t>> chains;
};

struct SectRoster {
    // The game state record (shared with the host): splits, prompt flags, expelled slots.
    Dict state;

    Dict leader;
    Array members;  // the chain of 外务堂
    Dict department_members;
    Dict department_leaders;
    bool external_hall_unlocked = false;
    Dict external_hall_member;
    bool external_hall_prompt_pending = false;  // not saved
    bool external_hall_prompt_shown = false;
    bool inner_hall_unlocked = false;
    Dict inner_hall_member;
    bool inner_hall_prompt_pending = false;  // not saved
    bool inner_hall_prompt_shown = false;
    Array leader_guards;

    // Post caches: cleared on every split and by the host's reset of derived caches.
    struct PostCaches {
        std::unordered_map<std::string, std::string> leader_post;
        std::unordered_map<std::string, std::string> disciple_post;
        std::unordered_map<std::string, std::string> department_for_leader_post;
        std::unordered_map<std::string, std::string> department_from_post;
        void clear() {
            leader_post.clear();
            disciple_post.clear();
            department_for_leader_post.clear();
            department_from_post.clear();
        }
    } post_cache;

    // Person department cache of one monthly advance.
    bool monthly_department_cache_enabled = false;
    std::unordered_map<int64_t, std::string> monthly_person_department_cache;

    // Nestable roster calculation scope: the seats of the roster in roster order as the
    // outermost scope found them, indexed by registry number.
    int roster_calculation_depth = 0;
    std::vector<RosterSeat> roster_calculation_members;
    // Open addressing over registry numbers: seat number + 1 of the first seat holding one,
    // 0 for a free slot; a power of two in size.
    std::vector<uint32_t> roster_calculation_index;
    // What the seats were taken from, to tell whether a walk now would find the same.
    RosterShape roster_calculation_shape;
    // Records the walk passed over (vacant or empty seats) with their change counts.
    std::vector<std::pair<Dict, uint64_t>> roster_calculation_skipped;
    // Some record sits in two seats (or two seats lack a registry number).
    bool roster_calculation_repeats = false;
    // The seats carry the monthly department of each person.
    bool roster_calculation_departments = false;
};

}  // namespace veltmar::sect
