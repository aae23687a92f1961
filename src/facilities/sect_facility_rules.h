#pragma once

// The sect's cave worlds, refinement and alchemy: the `sect_facilities` record, its repair,
// the real-time jobs and their clock, the facility materials in the treasury, the pills,
// the refinement stars and the cave seats with their cultivation credit. Free functions
// over the game state and the roster; none of them saves (the caller does).
//
// Reasons are short Chinese texts without a bracketed code; empty means success.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "core/value.h"
#include "facilities/sect_facility_catalog.h"

namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::facilities {

inline constexpr int TICK_EVENT_LIMIT = 128;
inline constexpr int ALCHEMY_COMPLETION_LIMIT = 5;
inline constexpr int ALCHEMY_QUEUE_SLOTS = 5;
inline constexpr int LEGACY_BREW_SLOTS = 3;
inline constexpr int PILL_DOSE_LIMIT = 10;
// How far the stored clock may run ahead of the device clock. A device clock set forward
// and back again would otherwise hold every job until real time caught up with it.
inline constexpr int64_t CLOCK_MAX_LEAD = 600;
inline constexpr double CAVE_MONTH_SECONDS = 10.0;

// ---- the record --------------------------------------------------------------------
// Creates, repairs and returns the live record (a handle into the state).
Dict ensure(Dict& state, int64_t now);
void unlock_caves(Dict& state, Dict& f);

// The roster's living members, each registry number once, in roster order.
std::vector<Dict> active_people(const Array& roster);
Dict find_person(const Array& roster, std::string_view id);
std::string registry_text(const Dict& person);
// Realms, unlocked caves and tidy seat lists; true when the record changed.
bool sync_roster(Dict& state, const Array& roster, int64_t now);

// ---- materials and stones ---------------------------------------------------------------
int64_t material_count(const Dict& state, std::string_view category, int tier);
bool take_material(Dict& state, std::string_view category, int tier, int64_t amount);
bool spend(Dict& state, int64_t gold);

// ---- cave jobs ---------------------------------------------------------------------------
struct CaveCost {
    int64_t gold = 0;
    int64_t seconds = 0;
    int material = 1;
    int count = 0;
};
CaveCost cave_cost(int index, int target);
std::string cave_start_reason(Dict& state, int index, int64_t now);
std::string start_cave(Dict& state, int index, int64_t now);
std::string claim_pending(Dict& state, int64_t now);
bool cave_completion_due(Dict& state, int64_t now);

// ---- the clock -----------------------------------------------------------------------------
// Every real-time event due by `now`; true when anything changed.
bool tick(Dict& state, int64_t now);
// Pulls a stored clock that runs more than CLOCK_MAX_LEAD ahead of `now` back to `now`,
// moving every pending end time by the same amount; true when it did.
bool rebase_clock(Dict& f, int64_t now);

// ---- alchemy --------------------------------------------------------------------------------
int64_t brew_seconds(Dict& state, int tier);
std::string alchemy_reason(Dict& state, int kind, int tier);
std::string enqueue_pill(Dict& state, int kind, int tier, int64_t now);
std::string queue_pills(Dict& state, int slot, int kind, int tier, int quantity, int64_t now);
std::string claim_pill(Dict& state, int slot, int64_t expected_id, int64_t now);
std::string cancel_pills(Dict& state, int slot, int64_t now);

Dict pill_item(int kind, int tier);
bool is_pill_entry(const Dict& entry, int kind, int tier);
int64_t pill_count(Dict& state, int kind, int tier);
struct PillUseResult {
    int64_t count = 0;
    std::string reason;
};
PillUseResult use_pills(Dict& state, const Array& roster, std::string_view person_id, int kind,
                        int tier, std::string_view instance_id, bool maximum,
                        people::PeopleHost* host, int64_t now);
bool grant_pills(Dict& state, const Dict& counts);
std::string use_furnace(Dict& state, std::string_view instance_id, int64_t now);

// ---- refinement -----------------------------------------------------------------------------
int stars(const Dict& person, std::string_view kind);
Dict equipment(const Dict& person, std::string_view kind);
Dict refinement_bonuses(const Dict& person);
std::string refine(Dict& state, const Array& roster, std::string_view person_id,
                   std::string_view kind, SeededRandom& rng, int64_t now);

// ---- cave residents and the cultivation credit ------------------------------------------------
double multiplier(const Dict& state, const Dict& person);
// Credits the stretch of the month timer since the last checkpoint.
void checkpoint(Dict& state, const Array& roster, double month_seconds);
double monthly_multiplier(const Dict& state, const Dict& person, double month_seconds);
std::vector<std::string> assigned_ids(const Dict& state);
std::string assign(Dict& state, const Array& roster, double month_seconds, int index,
                   std::string_view person_id, int64_t now);
std::string assign_seat(Dict& state, const Array& roster, double month_seconds, int index, int seat,
                        std::string_view person_id, int64_t now);
std::string choose_empty_seat(Dict& state, const Array& roster, double month_seconds, int index,
                              int seat, std::string_view person_id, int64_t now);
std::string auto_assign_cave(Dict& state, const Array& roster, double month_seconds, int index,
                             int64_t now);
struct CavePlanRow {
    int cave = 0;
    std::string id;
    std::string name;
    double before = 1.0;
    double after = 1.0;
    bool operator==(const CavePlanRow&) const = default;
};
std::vector<CavePlanRow> auto_plan(Dict& state, const Array& roster, people::PeopleHost* host,
                                   int64_t now);
std::string apply_plan(Dict& state, const Array& roster, double month_seconds,
                       const std::vector<CavePlanRow>& plan, people::PeopleHost* host, int64_t now);

}  // namespace veltmar::facilities
