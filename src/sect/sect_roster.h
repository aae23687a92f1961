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
    std::string department;           // the seat's department; for members, their monthly one
    bool outer_member = false;        // a seat of the members' chain: its department is worked out
    uint64_t version = 0;             // the record's change count when its hold was last checked
    uint32_t next_same_registry = 0;  // seat number + 1 of the next seat with this number
    Hold hold = Hold::ALWAYS;
    bool held = true;  // whether the seat still held the record when last checked
};

// What a walk of the roster met: every record in its order (the seats and the empty or
// vacant records passed over; the seat lists hold them all, so no other record takes their
// place) and the departments named on the way. The same records in the same places, each
// unchanged since it was checked, mean a walk now finds the same seats.
struct RosterShape {
    bool external_hall_unlocked = false;
    bool inner_hall_unlocked = false;
    std::vector<const void*> trail;
    // The keys of the department leaders holding records, then of the member chains.
    std::vector<std::string> departments;
};

// The seats of the roster in roster order, indexed by registry number.
struct RosterSeats {
    std::vector<RosterSeat> seats;
    // Open addressing over registry numbers: seat number + 1 of the first seat holding one,
    // 0 for a free slot; a power of two in size.
    std::vector<uint32_t> index;
    // What the seats were taken from, to tell whether a walk now would find the same.
    RosterShape shape;
    // The records the walk passed over (empty or vacant seats): each is checked again
    // when its change count moves.
    std::vector<RosterSeat> skipped;
    // Some registry number sits in two seats (or two seats lack one).
    bool repeats = false;
    // The seats carry the monthly department of each person.
    bool departments = false;
    // Seat number + 1 of the seat the monthly pay is working on (0 for none): the people
    // rules ask for that person's department, which the seat holds.
    uint32_t working = 0;

    bool empty() const { return seats.empty(); }
    void clear() { *this = RosterSeats(); }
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
        // The last post asked of department_for_leader_post and its answer: most people of
        // a sect hold one of a few posts, asked several times per person and month.
        std::string last_leader_post_asked;
        std::string last_leader_post_department;
        bool has_last_leader_post = false;
        void clear() {
            leader_post.clear();
            disciple_post.clear();
            department_for_leader_post.clear();
            department_from_post.clear();
            has_last_leader_post = false;
        }
    } post_cache;

    // Person department cache of one monthly advance.
    bool monthly_department_cache_enabled = false;
    std::unordered_map<int64_t, std::string> monthly_person_department_cache;

    // Nestable roster calculation scope: the seats as the outermost scope found them (empty
    // while no scope is open), and the last scope's seats, which the next one takes up when
    // the roster is unchanged.
    int roster_calculation_depth = 0;
    RosterSeats roster_calculation;
    RosterSeats roster_seats_kept;
};

}  // namespace veltmar::sect
