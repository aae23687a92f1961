#pragma once

// The person fields the monthly rules read, typed and read from the record once. The record
// stays the saved truth: a view is only read from it. While the monthly caches run, each
// person's view is remembered and handed out again as long as the record and every nested
// list or table the view read keep their versions; the rules that write the fields write
// the view beside the record, so the month reads a person once.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::people {

class PeopleHost;

struct PersonView {
    bool empty = true;
    bool deceased = false;
    bool vacant = false;     // the vacancy marker
    bool encounter = false;  // xunyuan_encounter
    bool tianji = false;     // tianji_id and tianji_monthly_exp both present
    int64_t tianji_monthly_exp = 0;
    int64_t registry_no = 0;
    std::string member_post;
    int spirit_root_tier = 0;

    // Cultivation, as stored.
    bool bank_form = false;
    int64_t martial_exp = 0;
    int64_t base_step = 0;  // cultivation_base_step, unclamped
    bool breakthrough_ready = false;
    bool ready_stored_false = false;  // breakthrough_ready holds the boolean false
    bool ready_stored_true = false;   // ... or the boolean true
    bool gate_stored_int = false;     // breakthrough_gate_step holds an integer
    bool has_gate_key = false;        // breakthrough_gate_step present at all
    bool gate_numeric = false;        // ... and readable as an integer
    int64_t gate_step = 0;
    bool gate_last = false;  // breakthrough_gate_step is the record's last entry
    bool jianghu_level_empty = true;
    int small_level = 0;  // current_small_level

    // Attributes without the host's part.
    int64_t initiative = 0;         // effective initiative
    int64_t comprehension_sum = 0;  // before the warehouse bonus and the clamp
    int64_t attribute_cap = 0;      // the dharma level's cap
    double art_point_bonus = 0.0;   // martial arts' point_bonus sum
    double art_exp_bonus = 0.0;     // martial arts' exp_bonus sum
    double trait_income_percent = 0.0;
    double trait_speed_percent = 0.0;

    // Lifespan and age.
    int64_t age_months = 0;          // person_age_months
    bool months_stored_int = false;  // age_months holds an integer (age_months above)
    bool age_stored_int = false;     // age holds an integer ...
    int64_t age_stored = 0;          // ... this one
    int64_t lifespan = 0;
    int64_t lifespan_trait_bonus = 0;
    int64_t facility_lifespan = 0;
    int64_t lifespan_sacrificed = 0;
};

// The containers a remembered view was read from, with their versions.
struct PersonViewMemo {
    const void* identity = nullptr;                 // the record's
    std::vector<std::pair<Value, uint64_t>> parts;  // the person first; empty: read afresh
    PersonView view;
    uint64_t stamp = 0;     // the clock of the pass that last used it
    uint32_t arrivals = 0;  // times the month came to this person (from another one)
    uint32_t reads = 0;     // times the view was read from the record
    // Where the month last wrote the experience and the age: prefetched, and handed back to
    // the record as a known entry (it checks the pointer is still that key's; the record
    // may have moved its entries since).
    const Value* exp_slot = nullptr;
    const Value* age_slot = nullptr;

    // With `nested` false only the record's own entries are vouched for: the fields read
    // from them (cultivation, age, markers) hold; the sums over nested lists may not.
    bool holds(const Dict& person, bool nested = true) const;
    // The person's own version after the rules wrote the fields the view also holds.
    void record_person_version(const Dict& person);
};

// Reads the view; with `parts`, also the containers it read and their versions.
PersonView read_person_view(const Dict& person,
                            std::vector<std::pair<Value, uint64_t>>* parts = nullptr);

// The view of `person`: the month's remembered one while the monthly caches run (null when
// they do not), else read into `scratch`.
PersonView& person_view(const Dict& person, PeopleHost* host, PersonView& scratch,
                        PersonViewMemo** memo = nullptr);
// The month's remembered view of `person`, or null while the monthly caches do not run.
// Without `nested`, only the fields of the record's own entries are sure to be current.
PersonViewMemo* monthly_person_view(const Dict& person, PeopleHost* host, bool nested = true);
// Forgets the remembered view after a write the view does not follow.
void forget_person_view(const Dict& person, PeopleHost* host);

// The step a view stands at (current_small_level of its record).
int view_small_level(const PersonView& view);

}  // namespace veltmar::people
