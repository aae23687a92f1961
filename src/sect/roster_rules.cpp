/*
 * Walks the sect's roster in a fixed order to tell who holds a seat, how many there are and which
 * hall a person belongs to. Inside a calculation scope the walk is held in roster_calculation,
 * indexed by registry number; when the outermost scope ends it moves to roster_seats_kept, and the
 * next scope reuses it if shape and records still agree. person_department asks that table or the
 * monthly cache first, then the seats, then the post title. Begin and end calls must pair up,
 * since only the outermost pair opens and closes the table. The remaining functions build display
 * texts and load the roster's containers from a payload.
 */
#include "sect/roster_rules.h"

#include <algorithm>
#include <array>

#include "sect/department_hall_catalog.h"
#include "sect/org_chart_rules.h"
#include "sect/sect_host.h"

namespace veltmar::sect {

namespace {

// Only the flag is read; whether the record is empty plays no part in the chain rule.
bool is_vacant(const Dict& seat) {
    return seat.get_bool("vacant");
}

// A value that is not a record counts as unfilled, the same as an empty record.
bool is_filled_seat(const Value& seat) {
    const Dict* record = seat.if_dict();
    return record && !record->empty();
}

// A missing number reads as 0 here but as -1 in seat_registry, so the two must not be mixed when
// looking in the index.
int64_t registry_of(const Dict& person) {
    return person.get_int("registry_no", 0);
}

// Both tests are needed: a record left in a locked hall is no seat, and an unlocked hall may still
// be waiting for its member.
bool external_hall_seated(const SectRoster& roster) {
    return roster.external_hall_unlocked && !roster.external_hall_member.empty();
}
bool inner_hall_seated(const SectRoster& roster) {
    return roster.inner_hall_unlocked && !roster.inner_hall_member.empty();
}

using Hold = RosterSeat::Hold;

// Calls `visit(record, department, hold)` for every seat of the roster in roster order; the
// department is the one the seat belongs to (members get the empty text). `pass(record, hold)`
// gets the records sitting in seats that do not count (empty or vacant).
template <class Visit, class Pass>
void walk_seats(const SectRoster& roster, Visit&& visit, Pass&& pass) {
    // Static strings let the visitors take a department by reference without building the same
    // text on each walk.
    static const std::string leader_peak(LEADER_PEAK);
    static const std::string outer_hall(OUTER_HALL);
    static const std::string inner_hall(INNER_HALL);
    static const std::string no_department;
    // The leader is visited even when the record is empty, so a walked table has at least one
    // seat. open_calculation_seats relies on this when it subtracts 1.
    visit(roster.leader, leader_peak, Hold::ALWAYS);
    for (const Value& guard : roster.leader_guards) {
        if (const Dict* record = guard.if_dict()) {
            if (record->empty())
                pass(*record, Hold::FILLED);
            else
                visit(*record, leader_peak, Hold::FILLED);
        }
    }
    // An unlocked but empty hall goes to `pass`, so that a later write to its record can be
    // noticed. A locked hall goes to neither callback; the shape's unlock flags cover it.
    if (external_hall_seated(roster))
        visit(roster.external_hall_member, outer_hall, Hold::FILLED);
    else if (roster.external_hall_unlocked)
        pass(roster.external_hall_member, Hold::FILLED);
    if (inner_hall_seated(roster))
        visit(roster.inner_hall_member, inner_hall, Hold::FILLED);
    else if (roster.inner_hall_unlocked)
        pass(roster.inner_hall_member, Hold::FILLED);
    for (const auto& [department, leader] : roster.department_leaders) {
        if (const Dict* record = leader.if_dict()) {
            if (record->empty())
                pass(*record, Hold::FILLED);
            else
                visit(*record, department, Hold::FILLED);
        }
    }
    // Chains judge a seat by its vacant flag, while guards and hall leaders are judged by
    // emptiness; the Hold value passed along remembers which rule to apply when the record is
    // checked again.
    auto chain = [&](const Array& seats, const std::string& department) {
        for (const Value& member : seats) {
            if (const Dict* record = member.if_dict()) {
                if (is_vacant(*record))
                    pass(*record, Hold::NOT_VACANT);
                else
                    visit(*record, department, Hold::NOT_VACANT);
            }
        }
    };
    // Plain members come before the hall chains, and their empty department marks them as people
    // whose hall must be worked out separately.
    chain(roster.members, no_department);
    for (const auto& [department, seats] : roster.department_members)
        if (const Array* list = seats.if_array()) chain(*list, department);
}

template <class Visit>
void for_each_seat(const SectRoster& roster, Visit&& visit) {
    walk_seats(
        roster,
        [&](const Dict& person, const std::string& department, Hold) { visit(person, department); },
        [](const Dict&, Hold) {});
}

// Calls `meet(record)` for every record a walk meets, in its order, without reading them;
// false as soon as `meet` or `named(department)` says so.
template <class Meet, class Named>
bool trace_records(const SectRoster& roster, Meet&& meet, Named&& named) {
    // Records are met in the order walk_seats uses, but empty and vacant ones are met too, because
    // filling such a seat must not look like a change of layout.
    if (!meet(roster.leader)) return false;
    for (const Value& guard : roster.leader_guards)
        if (const Dict* record = guard.if_dict(); record && !meet(*record)) return false;
    if (roster.external_hall_unlocked && !meet(roster.external_hall_member)) return false;
    if (roster.inner_hall_unlocked && !meet(roster.inner_hall_member)) return false;
    // The department name is reported before its record, and only when the value is a record.
    // Names from leaders and from member chains therefore end up in one sequence, in walk order.
    for (const auto& [department, leader] : roster.department_leaders)
        if (const Dict* record = leader.if_dict(); record && (!named(department) || !meet(*record)))
            return false;
    auto chain = [&](const Array& seats) {
        for (const Value& member : seats)
            if (const Dict* record = member.if_dict(); record && !meet(*record)) return false;
        return true;
    };
    if (!chain(roster.members)) return false;
    for (const auto& [department, seats] : roster.department_members)
        if (const Array* list = seats.if_array(); list && (!named(department) || !chain(*list)))
            return false;
    return true;
}

// Both callbacks return true, so the trace runs to its end and the shape holds the complete
// sequence of record identities and department names.
RosterShape shape_of(const SectRoster& roster) {
    RosterShape shape;
    shape.external_hall_unlocked = roster.external_hall_unlocked;
    shape.inner_hall_unlocked = roster.inner_hall_unlocked;
    trace_records(
        roster,
        [&](const Dict& record) {
            shape.trail.push_back(record.identity());
            return true;
        },
        [&](const std::string& department) {
            shape.departments.push_back(department);
            return true;
        });
    return shape;
}

// Replays the trace against the stored shape without building a second one, stopping at the first
// record or department that differs.
bool same_shape(const RosterShape& shape, const SectRoster& roster) {
    if (shape.external_hall_unlocked != roster.external_hall_unlocked ||
        shape.inner_hall_unlocked != roster.inner_hall_unlocked)
        return false;
    size_t met = 0, named = 0;
    const bool same = trace_records(
        roster,
        [&](const Dict& record) {
            // The size test comes first, so a roster that has grown past the stored trail gives
            // false instead of reading beyond its end.
            return met < shape.trail.size() && shape.trail[met++] == record.identity();
        },
        [&](const std::string& department) {
            return named < shape.departments.size() && shape.departments[named++] == department;
        });
    // The final counts catch a roster that has shrunk: with 5 stored records and 4 met, every
    // comparison succeeds but met is 4, not 5.
    return same && met == shape.trail.size() && named == shape.departments.size();
}

// The mask must be a power of two minus one. Low bits of a product depend only on low bits of the
// input, so the shift folds higher bits down before masking. The unsigned cast lets negative
// numbers such as -1 hash with defined wraparound.
uint32_t index_slot(int64_t registry_no, size_t mask) {
    uint64_t h = static_cast<uint64_t>(registry_no) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>((h ^ (h >> 29)) & mask);
}

// The first seat holding `registry_no` (seat number + 1), or 0.
uint32_t first_seat_with(const RosterSeats& table, int64_t registry_no) {
    const auto& index = table.index;
    // Without this test the mask of an empty index would wrap around and the probe would read
    // outside it.
    if (index.empty()) return 0;
    const size_t mask = index.size() - 1;
    // Linear probing ends because build_index leaves at least half the slots at 0: the search
    // stops at the matching seat or at the first free slot.
    for (size_t s = index_slot(registry_no, mask);; s = (s + 1) & mask) {
        uint32_t at = index[s];
        if (at == 0 || table.seats[at - 1].registry_no == registry_no) return at;
    }
}

// Maps each registry number to its first seat and links further seats with that number in roster
// order. The size doubles from 16 until it is at least twice the seat count: 20 seats give 64
// slots and a mask of 63.
void build_index(RosterSeats& table) {
    auto& seats = table.seats;
    auto& index = table.index;
    size_t size = 16;
    while (size < seats.size() * 2) size *= 2;
    index.assign(size, 0u);
    table.repeats = false;
    const size_t mask = size - 1;
    int unnumbered = 0;
    for (size_t i = 0; i < seats.size(); ++i) {
        // Old links must be dropped because refresh_kept rebuilds the index over the same seats.
        seats[i].next_same_registry = 0;
        const int64_t registry_no = seats[i].registry_no;
        if (registry_no <= 0) ++unnumbered;
        size_t s = index_slot(registry_no, mask);
        while (index[s] != 0 && seats[index[s] - 1].registry_no != registry_no) s = (s + 1) & mask;
        if (index[s] == 0) {
            // Seat numbers are stored plus one, so that 0 can mean a free slot or the end of a
            // chain.
            index[s] = static_cast<uint32_t>(i + 1);
            continue;
        }
        table.repeats = true;
        // Appending at the tail keeps roster order. If seats 3, 7 and 9 (counted from one) share a
        // number, the slot holds 3, seat 3 links to 7, 7 links to 9, and 9 keeps 0.
        RosterSeat* last = &seats[index[s] - 1];
        while (last->next_same_registry != 0) last = &seats[last->next_same_registry - 1];
        last->next_same_registry = static_cast<uint32_t>(i + 1);
    }
    // Two seats without a positive number count as a repeat even if one reads 0 and the other -1,
    // which the index alone would treat as different.
    if (unnumbered > 1) table.repeats = true;
}

// A missing field gives -1, and roster_contains_in_scope uses the same value, so unnumbered people
// can still be found through the index.
int64_t seat_registry(const Dict& person) {
    const Value* registry = person.find("registry_no");
    return registry ? registry->as_int(0) : -1;
}

// Applies the rule noted at walk time to the record as it stands now, so a written record can be
// judged without walking the roster again.
bool seat_holds(const RosterSeat& seat) {
    switch (seat.hold) {
        case Hold::ALWAYS:
            return true;
        case Hold::FILLED:
            return !seat.person.empty();
        case Hold::NOT_VACANT:
            return !is_vacant(seat.person);
    }
    // Reached only by a value outside the listed cases; without it the function would have a path
    // with no return.
    return true;
}

// A walk over the seats that reads each record's change count: the record some seats on
// is fetched meanwhile (a large sect's records are far apart in memory). Inlined always: a
// call that only fetches changes nothing, and the compiler drops it.
#if defined(__GNUC__) || defined(__clang__)
[[gnu::always_inline]] inline void fetch_record_head_ahead(const std::vector<RosterSeat>& seats,
                                                           size_t i) {
    constexpr size_t AHEAD = 16;
    // The bound check keeps the index inside the vector, so the last 16 seats request nothing.
    if (i + AHEAD < seats.size()) __builtin_prefetch(seats[i + AHEAD].person.identity());
}
#else
inline void fetch_record_head_ahead(const std::vector<RosterSeat>&, size_t) {}
#endif

// The seats of the roster with their registry numbers, walked afresh.
void walk_into(RosterSeats& table, const SectRoster& roster) {
    table.clear();
    // An upper bound on the seats, so the vector need not grow while filling. Vacant and empty
    // entries are counted too, which can only make the reservation larger.
    size_t bound =
        4 + roster.leader_guards.size() + roster.department_leaders.size() + roster.members.size();
    for (const auto& [department, list] : roster.department_members)
        if (const Array* chain = list.if_array()) bound += chain->size();
    table.seats.reserve(bound);
    walk_seats(
        roster,
        [&](const Dict& person, const std::string& seat_department, Hold hold) {
            RosterSeat& seat = table.seats.emplace_back();
            seat.person = person;
            seat.registry_no = seat_registry(person);
            // The change count is stored with the number just read; later checks compare it to
            // learn whether the record was written since.
            seat.version = person.version();
            seat.hold = hold;
            seat.department = seat_department;
            // Kept apart from the department because open_calculation_seats overwrites that text,
            // after which emptiness no longer identifies a plain member.
            seat.outer_member = seat_department.empty();
        },
        [&](const Dict& record, Hold hold) {
            RosterSeat& passed = table.skipped.emplace_back();
            passed.person = record;
            passed.version = record.version();
            passed.hold = hold;
            passed.held = false;
        });
    // The index needs the finished list of seats. The shape is then taken by a separate trace,
    // which also includes the skipped records.
    build_index(table);
    table.shape = shape_of(roster);
}

// Brings kept seats up to date: true when a walk now would find these same seats; the
// records written since are read again for their registry numbers.
bool refresh_kept(RosterSeats& table, const SectRoster& roster) {
    // The shape is compared first, since the stored records stand for the roster's seats only
    // while the layout is unchanged. On a false result some versions may already be updated, so
    // the caller must walk again.
    if (table.empty() || !same_shape(table.shape, roster)) return false;
    for (RosterSeat& passed : table.skipped) {
        const uint64_t version = passed.person.version();
        if (version == passed.version) continue;
        // A passed-over record that now counts would add a seat, and its place in the order is
        // only known by walking.
        if (seat_holds(passed)) return false;
        passed.version = version;
    }
    bool renumbered = false;
    for (size_t i = 0; i < table.seats.size(); ++i) {
        fetch_record_head_ahead(table.seats, i);
        RosterSeat& seat = table.seats[i];
        // recheck_calculation_seat clears this mark when a seat stopped counting or changed its
        // number; its version is already current, so the version test alone would miss it.
        if (!seat.held) return false;
        const uint64_t version = seat.person.version();
        if (version == seat.version) continue;
        if (!seat_holds(seat)) return false;
        const int64_t registry_no = seat_registry(seat.person);
        // Stays true once set, so several changed numbers cost a single rebuild after the loop.
        renumbered = renumbered || registry_no != seat.registry_no;
        seat.registry_no = registry_no;
        seat.version = version;
    }
    // Writes that leave all registry numbers alone keep the index valid, so the rebuild is skipped
    // for them.
    if (renumbered) build_index(table);
    return true;
}

// The seats for a scope opening on no other: the kept ones when still true, else a walk;
// for a monthly scope with the department of each person as the monthly cache has it.
void open_calculation_seats(SectRoster& roster, bool departments) {
    // The kept table is moved out and then cleared explicitly, because a moved-from object has no
    // promised contents.
    RosterSeats table = std::move(roster.roster_seats_kept);
    roster.roster_seats_kept.clear();
    if (!refresh_kept(table, roster)) walk_into(table, roster);
    table.departments = departments;
    if (departments) {
        // Every seat but the leader's is a recruited one.
        const int recruited = static_cast<int>(roster.state.get_array("expelled_slots").size() +
                                               table.seats.size() - 1);
        // With 3 expelled slots and 10 seats the count is 3 + 10 - 1 = 12, the total
        // recruited_member_count would reach by going through the roster again.
        const std::string first_unlocked = first_unlocked_leader_department(roster, recruited);
        for (RosterSeat& seat : table.seats) {
            // Other seats already carry their hall from the walk. Plain members are worked out
            // afresh each time, because a reused table may still hold the department from an
            // earlier monthly scope.
            if (!seat.outer_member) continue;
            seat.department =
                !first_unlocked.empty()
                    ? first_unlocked
                    : department_from_post(roster, seat.person.get_string("member_post"));
        }
    }
    roster.roster_calculation = std::move(table);
}

// The scope's seats are kept for the next scope.
void close_calculation_seats(SectRoster& roster) {
    roster.roster_seats_kept = std::move(roster.roster_calculation);
    // Departments depend on unlocks and posts that the shape does not track, so they are not
    // trusted beyond the scope.
    roster.roster_seats_kept.departments = false;
    roster.roster_calculation.clear();
}

}  // namespace

// The leader comes first, followed by the other counted seats in walk order; empty guard, hall and
// leader seats and vacant members are left out.
Array get_roster(const SectRoster& roster) {
    Array out;
    for_each_seat(roster, [&](const Dict& person, const std::string&) { out.push_back(person); });
    return out;
}

// Uses the chain rule of walk_seats, so this count agrees with the members the walk visits.
int regular_member_count(const SectRoster& roster) {
    int count = 0;
    auto count_chain = [&](const Array& chain) {
        for (const Value& member : chain)
            if (const Dict* record = member.if_dict(); record && !is_vacant(*record)) ++count;
    };
    count_chain(roster.members);
    for (const auto& [department, chain] : roster.department_members)
        if (const Array* list = chain.if_array()) count_chain(*list);
    return count;
}

int recruited_member_count(const SectRoster& roster) {
    // Expelled slots go on counting as recruited, so the total does not fall when someone moves
    // from a seat into that list. The leader is not counted.
    int count = static_cast<int>(roster.state.get_array("expelled_slots").size());
    for (const Value& guard : roster.leader_guards)
        if (is_filled_seat(guard)) ++count;
    if (external_hall_seated(roster)) ++count;
    if (inner_hall_seated(roster)) ++count;
    for (const auto& [department, leader] : roster.department_leaders)
        if (is_filled_seat(leader)) ++count;
    return count + regular_member_count(roster);
}

// The first seat in roster order wins; later seats are still visited but ignored. Asking for 0
// matches a person without a number, and no match gives an empty record.
Dict find_person_by_registry(const SectRoster& roster, int64_t registry_no) {
    Dict found;
    bool done = false;
    for_each_seat(roster, [&](const Dict& person, const std::string&) {
        if (!done && registry_of(person) == registry_no) {
            found = person;
            done = true;
        }
    });
    return found;
}

// The order of the checks decides for a person found in more than one place: leader and guards,
// then the two halls, department leaders, department chains, and plain members last.
std::string assigned_department_for_person(const SectRoster& roster, const Dict& person) {
    if (roster.leader == person) return LEADER_PEAK;
    for (const Value& guard : roster.leader_guards)
        if (is_filled_seat(guard) && guard.as_dict() == person) return LEADER_PEAK;
    if (external_hall_seated(roster) && roster.external_hall_member == person) return OUTER_HALL;
    if (inner_hall_seated(roster) && roster.inner_hall_member == person) return INNER_HALL;
    for (const auto& [department, leader] : roster.department_leaders)
        if (is_filled_seat(leader) && leader.as_dict() == person) return department;
    for (const auto& [department, chain] : roster.department_members)
        for (const Value& member : chain.as_array())
            if (member.is_dict() && member.as_dict() == person) return department;
    for (const Value& member : roster.members) {
        if (member.is_dict() && member.as_dict() == person) {
            // May be empty when no leader seat is open; person_department then falls back to the
            // post title.
            return first_unlocked_leader_department(roster);
        }
    }
    return std::string();
}

// Tries the fixed posts, then leader titles, disciple titles and single words, from most to least
// specific. The answer is remembered by post text, so whatever changes titles must also drop this
// cache.
std::string department_from_post(SectRoster& roster, std::string_view post) {
    std::string key(post);
    auto& cache = roster.post_cache.department_from_post;
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    std::string found;
    if (post == LEADER_POST)
        found = LEADER_PEAK;
    else if (post == EXTERNAL_HALL_POST)
        found = OUTER_HALL;
    else if (post == INNER_HALL_POST)
        found = INNER_HALL;
    if (found.empty()) found = department_for_leader_post(roster, post);
    // The word is two characters of three UTF-8 bytes each, hence 6. The size test must come
    // first, or the subtraction would wrap around for a shorter post.
    if (found.empty() && post.size() >= 6 && post.substr(post.size() - 6) == "弟子") {
        for (const auto& department : all_org_departments()) {
            if (department_disciple_post(roster, department) == post) {
                found = department;
                break;
            }
        }
    }
    if (found.empty()) {
        static const std::array<std::pair<const char*, const char*>, 5> words{{
            {"长老", "长老殿"},
            {"执事", "事务堂"},
            {"亲传", "传法堂"},
            {"内门", "内务堂"},
            {"护法", "执法堂"},
        }};
        // The first listed word wins, not the first one in the post: \"内门护法\", if nothing earlier
        // matched, gives \"内务堂\" because \"内门\" stands before \"护法\" in the table.
        for (const auto& [word, department] : words) {
            if (post.find(word) != std::string_view::npos) {
                found = department;
                break;
            }
        }
    }
    // Guarantees a non-empty answer for any post, the empty one included.
    if (found.empty()) found = "藏经阁";
    cache.emplace(key, found);
    return found;
}

// Goes from cheapest to dearest: the seat being worked on, the scope's index, the monthly cache,
// then a search of the whole roster.
std::string person_department(SectRoster& roster, const Dict& person) {
    if (roster.monthly_department_cache_enabled) {
        // The seat the pay is working on, while its record is as the seat last read it: its
        // number is the record's, and no other seat holds that number.
        const RosterSeats& table = roster.roster_calculation;
        // The working value is a seat number plus one, with 0 for none. With repeated numbers the
        // last seat must answer, and the working seat may not be that one, so the shortcut is not
        // taken.
        if (table.departments && !table.repeats && table.working != 0 &&
            table.working <= table.seats.size()) {
            const RosterSeat& seat = table.seats[table.working - 1];
            if (seat.held && seat.registry_no > 0 && seat.person.same(person) &&
                person.version() == seat.version)
                return seat.department;
        }
    }
    int64_t registry_no = registry_of(person);
    if (roster.monthly_department_cache_enabled && registry_no > 0) {
        const RosterSeats& table = roster.roster_calculation;
        if (table.departments) {
            // The last seat holding the number, as a cache filled in roster order keeps it.
            if (uint32_t at = first_seat_with(table, registry_no)) {
                const RosterSeat* seat = &table.seats[at - 1];
                while (seat->next_same_registry != 0)
                    seat = &table.seats[seat->next_same_registry - 1];
                return seat->department;
            }
        }
        // Serves monthly scopes nested in another scope, whose table carries no departments, and
        // holds answers stored by earlier calls.
        auto it = roster.monthly_person_department_cache.find(registry_no);
        if (it != roster.monthly_person_department_cache.end()) return it->second;
    }
    std::string department = assigned_department_for_person(roster, person);
    // Nobody's seat matched, or a plain member has no unlocked hall to go to, so the post title
    // decides.
    if (department.empty()) {
        std::string post = person.get_string("member_post");
        if (roster.leader == person || post == LEADER_POST)
            department = LEADER_PEAK;
        else if (post == EXTERNAL_HALL_POST)
            department = OUTER_HALL;
        else if (post == INNER_HALL_POST)
            department = INNER_HALL;
        else
            department = department_from_post(roster, post);
    }
    // People without a positive number are not stored, since they would all share one key and
    // receive each other's department.
    if (roster.monthly_department_cache_enabled && registry_no > 0)
        roster.monthly_person_department_cache[registry_no] = department;
    return department;
}

// Fills the map for a monthly scope that opens inside another one. Turning the table's departments
// off makes person_department read this map. Seats come in roster order and overwrite earlier
// entries, so the last seat with a number wins, as it does in the table.
void prepare_monthly_person_department_cache(SectRoster& roster) {
    roster.roster_calculation.departments = false;
    std::string first_unlocked = first_unlocked_leader_department(roster);
    for_each_seat(roster, [&](const Dict& person, const std::string& seat_department) {
        int64_t registry_no = registry_of(person);
        if (registry_no <= 0) return;
        std::string department = seat_department;
        if (department.empty()) {
            department = first_unlocked.empty()
                             ? department_from_post(roster, person.get_string("member_post"))
                             : first_unlocked;
        }
        roster.monthly_person_department_cache[registry_no] = department;
    });
}

void clear_monthly_person_department_cache(SectRoster& roster) {
    roster.monthly_person_department_cache.clear();
    roster.roster_calculation.departments = false;
}

// Scopes nest by depth: only the first opens the seats, and inner ones share that table.
void begin_roster_calculation(SectRoster& roster) {
    if (roster.roster_calculation_depth == 0) open_calculation_seats(roster, false);
    ++roster.roster_calculation_depth;
}

void end_roster_calculation(SectRoster& roster) {
    // An end without a matching begin is ignored, so the depth cannot go below zero.
    if (roster.roster_calculation_depth <= 0) return;
    if (--roster.roster_calculation_depth == 0) close_calculation_seats(roster);
}

RosterCalculationScope::RosterCalculationScope(SectRoster& roster) : roster_(roster) {
    begin_roster_calculation(roster_);
}

RosterCalculationScope::RosterCalculationScope(SectHost& host, bool monthly)
    : roster_(host.roster()) {
    if (!monthly) {
        begin_roster_calculation(roster_);
        return;
    }
    // Set only for monthly scopes; the destructor uses it to decide whether there are caches to
    // switch off.
    monthly_host_ = &host;
    // The outermost scope walks the roster once for the index and the departments.
    const bool outermost = roster_.roster_calculation_depth == 0;
    if (!outermost) begin_roster_calculation(roster_);
    roster_.monthly_department_cache_enabled = true;
    // Must come before the departments are prepared, as it empties the map and switches off the
    // table's departments.
    clear_monthly_person_department_cache(roster_);
    host.set_monthly_people_caches_enabled(true);
    if (outermost) {
        open_calculation_seats(roster_, true);
        // Raised by hand because this branch opens the seats itself; going through
        // begin_roster_calculation would open them without departments.
        ++roster_.roster_calculation_depth;
    } else {
        prepare_monthly_person_department_cache(roster_);
    }
}

// The monthly caches go off while the table is still in place; ending the calculation may then
// move it to the kept seats.
RosterCalculationScope::~RosterCalculationScope() {
    if (monthly_host_) {
        roster_.monthly_department_cache_enabled = false;
        clear_monthly_person_department_cache(roster_);
        monthly_host_->set_monthly_people_caches_enabled(false);
    }
    end_roster_calculation(roster_);
}

// Looks the person up by number, then follows the chain of seats sharing it, because an equal
// number alone does not prove it is the same record.
bool roster_contains_in_scope(const SectRoster& roster, const Dict& person) {
    const Value* registry = person.find("registry_no");
    const int64_t registry_no = registry ? registry->as_int(0) : -1;
    const RosterSeats& table = roster.roster_calculation;
    for (uint32_t at = first_seat_with(table, registry_no); at != 0;) {
        const RosterSeat& seat = table.seats[at - 1];
        if (seat.person.same(person)) return true;
        at = seat.next_same_registry;
    }
    return false;
}

// Checks without changing anything, and is stricter than refresh_kept: a written seat fails until
// recheck_calculation_seat has accepted the write. The leader's seat is exempt from the version
// test, since it counts whatever its record holds.
bool calculation_seats_current(const SectRoster& roster) {
    const RosterSeats& table = roster.roster_calculation;
    if (roster.roster_calculation_depth <= 0 || table.empty()) return false;
    if (!same_shape(table.shape, roster)) return false;
    const std::vector<RosterSeat>& seats = table.seats;
    for (size_t i = 0; i < seats.size(); ++i) {
        fetch_record_head_ahead(seats, i);
        const RosterSeat& seat = seats[i];
        if (seat.hold != Hold::ALWAYS && (!seat.held || seat.person.version() != seat.version))
            return false;
    }
    // A write to a passed-over record matters only if that record would now count as a seat.
    for (const RosterSeat& passed : table.skipped)
        if (passed.person.version() != passed.version && seat_holds(passed)) return false;
    return true;
}

void recheck_calculation_seat(RosterSeat& seat) {
    // A new registry number leaves the scope's index as it was; the seat no longer counts
    // as checked, so the next walk is a real one.
    seat.held = seat_holds(seat) && seat_registry(seat.person) == seat.registry_no;
    // Updated even when the seat no longer holds: from here on the held mark carries that verdict,
    // not the version.
    seat.version = seat.person.version();
}

// Counts living people by level. Keys \"0\" to \"7\" are all set, with 0 where nobody has that
// level.
Dict jianghu_level_counts(const SectRoster& roster) {
    std::array<int64_t, 8> counts{};
    for (const Value& person : get_roster(roster)) {
        Dict record = person.as_dict();
        if (record.get_bool("deceased")) continue;
        // Levels outside the range land on the nearest end, so -2 counts as 0 and 9 as 7, and the
        // array index stays valid.
        int64_t level = std::clamp<int64_t>(record.get_int("jianghu_level_index", 0), 0, 7);
        ++counts[static_cast<size_t>(level)];
    }
    Dict out;
    for (size_t i = 0; i < counts.size(); ++i) out.set(std::to_string(i), counts[i]);
    return out;
}

Array sect_chronicle_entries(const std::function<int64_t(std::string_view)>& metric) {
    static const std::array<std::pair<const char*, const char*>, 8> rows{{
        {"寻缘次数", "xunyuan_choices"},
        {"秘境探索次数", "xuhai_explorations"},
        {"成功撤离秘境", "xuhai_extractions"},
        {"宗门挑战获胜", "sect_challenges"},
        {"累计招纳门人", "recruits"},
        {"灵产升级次数", "spirit_product_upgrades"},
        {"阵法升级次数", "formation_upgrades"},
        {"坊市购买次数", "market_purchases"},
    }};
    Array out;
    for (const auto& [label, key] : rows) {
        // The key is viewed as text because comparing the bare pointers would not compare letters.
        // Recruits are counted in people: 12 gives \"12人\", while other rows give \"12次\".
        std::string unit = std::string_view(key) == "recruits" ? "人" : "次";
        out.push_back(Dict{{"label", label}, {"value", std::to_string(metric(key)) + unit}});
    }
    return out;
}

// Falls back in two steps: an unknown hall keeps the general phrase, and an unknown facility in a
// known hall gets the phrase of that hall's first facility.
std::string facility_desc(std::string_view department, std::string_view facility_name) {
    std::string phrase = "聚灵助修";
    for (const HallRow& hall : department_halls()) {
        if (department != hall.name) continue;
        // Requires every hall row to list at least one facility, since front() on an empty
        // container is undefined.
        phrase = hall.facilities.front().phrase;
        for (const FacilityRow& f : hall.facilities)
            if (f.name == facility_name) phrase = f.phrase;
    }
    return std::string(facility_name) + phrase + "。";
}

namespace {

// Entries that are not records are dropped and later ones move up, so positions in the payload are
// not preserved.
Array records_only(const Value& list) {
    Array out;
    for (const Value& entry : list.as_array())
        if (entry.is_dict()) out.push_back(entry.duplicate(true));
    return out;
}

}  // namespace

void load_roster_containers(SectRoster& roster, const Dict& payload) {
    roster.leader = payload.get_dict("leader").duplicate(true);
    roster.members = records_only(payload.get("members"));
    roster.department_members = payload.get_dict("department_members").duplicate(true);
    roster.department_leaders = payload.get_dict("department_leaders").duplicate(true);
    roster.external_hall_unlocked = payload.get_bool("external_hall_unlocked", false);
    roster.external_hall_member = payload.get_dict("external_hall_member").duplicate(true);
    // A payload without this field counts the prompt as shown if the hall is already unlocked, so
    // the unlock flag has to be loaded first.
    roster.external_hall_prompt_shown =
        payload.get_bool("external_hall_prompt_shown", roster.external_hall_unlocked);
    // Pending prompts are reset rather than read from the payload; the same holds for the inner
    // hall below.
    roster.external_hall_prompt_pending = false;
    roster.inner_hall_unlocked = payload.get_bool("inner_hall_unlocked", false);
    roster.inner_hall_member = payload.get_dict("inner_hall_member").duplicate(true);
    roster.inner_hall_prompt_shown =
        payload.get_bool("inner_hall_prompt_shown", roster.inner_hall_unlocked);
    roster.inner_hall_prompt_pending = false;
    roster.leader_guards = records_only(payload.get("leader_guards"));
}

}  // namespace veltmar::sect
