#pragma once

// The person fields the monthly rules read, typed and read from the record once. The record
// stays the saved truth: a view is only read from it. While the monthly caches run, each
// person's view is remembered and handed out again as long as the record and every nested
// list or table the view read keep their versions; the rules that write the fields write
// the view beside the record, so the month reads a person once.

#include <cstdint>
#include <new>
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

// The containers a view was read from, each held (so no other container takes its place)
// beside its version when read: the record first, then the nested dicts and arrays. Most
// persons' fit in the room kept inline, so checking them reads no block of its own.
//
// Once watched (`watch`), the nested parts are marked with one watch slot and the counts of
// that slot and of WATCH_SHARED are kept as they stood when every part was last found
// current: while both counts stand still, no nested part changed and `hold` reads none of
// them. This is exact: every nested part is reached from the record through containers each
// either the record (its version checked) or a marked part, so a change anywhere below moves
// the record's version or one of the two counts; and the parts are held, so none is freed and
// another made in its place. A count that moved (a change to a part, or to anything else
// marked with the same slot or shared) costs one full check, after which the counts are taken
// again. The one blind spot is the version's own: a reference or iterator taken earlier and
// written through later (the change counted at the access, not at the write).
class PersonViewParts {
  public:
    static constexpr size_t ROOM = 14;

    PersonViewParts() = default;
    PersonViewParts(const PersonViewParts& o) { copy_from(o); }
    PersonViewParts& operator=(const PersonViewParts& o) {
        if (this != &o) {
            clear();
            copy_from(o);
        }
        return *this;
    }
    ~PersonViewParts() { clear(); }

    bool empty() const { return count_ == 0; }
    void clear();
    // The record, then each nested container in turn (anything else is not kept). Adding
    // one ends the watch until `watch` again.
    void add_record(const Dict& person);
    void add(const Value& container);
    // Marks each nested part with `slot` (1 to WATCH_YIELDING - 1) and takes the counts.
    void watch(uint32_t slot);
    bool watched() const { return slot_ != 0; }
    // Whether `person` is the record held and every part keeps its version.
    bool hold(const Dict& person, bool nested) const;
    void set_record_version(uint64_t version);

    // Each part's identity (the record's first), for fetching ahead; and where the parts
    // kept inline end.
    template <class Visit>
    void for_each_identity(Visit&& visit) const;
    const void* end_of_used() const { return &slots_[count_ < ROOM ? count_ : ROOM]; }
    // Where what a check of unchanged parts reads ends: the record's slot, once watched.
    const void* end_of_checked() const {
        return watched() && count_ > 0 ? &slots_[1] : end_of_used();
    }

  private:
    // A part: a dict or array handle in place (which, the mask says), with the version it
    // was read at.
    struct Slot {
        alignas(Array) unsigned char handle[sizeof(Array) > sizeof(Dict) ? sizeof(Array)
                                                                         : sizeof(Dict)];
        uint64_t version;
        const Dict& dict() const { return *std::launder(reinterpret_cast<const Dict*>(handle)); }
        const Array& array() const { return *std::launder(reinterpret_cast<const Array*>(handle)); }
    };
    static_assert(ROOM <= 32);
    bool is_array(uint32_t i) const { return (arrays_ >> i) & 1u; }
    uint64_t version_now(uint32_t i) const {
        return is_array(i) ? slots_[i].array().version() : slots_[i].dict().version();
    }
    void put(const Dict* dict, const Array* array, uint64_t version);
    void copy_from(const PersonViewParts& o);
    bool nested_hold() const;  // every nested part keeps its version

    uint32_t count_ = 0;
    uint32_t arrays_ = 0;  // bit i: slot i holds an array
    uint32_t slot_ = 0;    // the watch slot of the nested parts; 0 while unwatched
    // The counts of that slot and of WATCH_SHARED when the nested parts were last found
    // current (taken again after a full check, which changes nothing).
    mutable uint64_t seen_own_ = 0;
    mutable uint64_t seen_shared_ = 0;
    Slot slots_[ROOM];
    std::vector<std::pair<Value, uint64_t>> more_;  // past the room
};

template <class Visit>
void PersonViewParts::for_each_identity(Visit&& visit) const {
    for (uint32_t i = 0; i < count_ && i < ROOM; ++i)
        visit(is_array(i) ? slots_[i].array().identity() : slots_[i].dict().identity());
    for (const auto& [container, version] : more_) {
        if (const Dict* d = container.if_dict())
            visit(d->identity());
        else if (const Array* a = container.if_array())
            visit(a->identity());
    }
}

// A remembered view, laid out in the order the month reads it: who it is, the view, then
// the containers it checks; on whole cache lines, so a view is read in as few as it fills.
struct alignas(64) PersonViewMemo {
    const void* identity = nullptr;  // the record's
    uint64_t stamp = 0;              // the clock of the pass that last used it
    uint32_t arrivals = 0;           // times the month came to this person (from another one)
    uint32_t reads = 0;              // times the view was read from the record
    // Where the month last wrote the experience and the age: prefetched, and handed back to
    // the record as a known entry (it checks the pointer is still that key's; the record
    // may have moved its entries since).
    const Value* exp_slot = nullptr;
    const Value* age_slot = nullptr;
    PersonView view;
    PersonViewParts parts;  // empty: read afresh

    // The watch slot of this memo's parts, from its place: neighbours in the pool (which the
    // month walks in turn) count in neighbouring slots; memos far apart may share one.
    uint32_t watch_slot() const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this) / sizeof(PersonViewMemo) %
                                     (WATCH_YIELDING - 1)) +
               1;
    }

    // With `nested` false only the record's own entries are vouched for: the fields read
    // from them (cultivation, age, markers) hold; the sums over nested lists may not.
    bool holds(const Dict& person, bool nested = true) const { return parts.hold(person, nested); }
    // The person's own version after the rules wrote the fields the view also holds.
    void record_person_version(const Dict& person) { parts.set_record_version(person.version()); }
};

// Reads the view; with `parts`, also the containers it read and their versions.
PersonView read_person_view(const Dict& person, PersonViewParts* parts = nullptr);

// The view of `person`: the month's remembered one while the monthly caches run (null when
// they do not), else read into `scratch`.
PersonView& person_view(const Dict& person, PeopleHost* host, PersonView& scratch,
                        PersonViewMemo** memo = nullptr);
// The month's remembered view of `person`, or null while the monthly caches do not run.
// Without `nested`, only the fields of the record's own entries are sure to be current.
PersonViewMemo* monthly_person_view(const Dict& person, PeopleHost* host, bool nested = true);
// Reads ahead, outside the month, up to `budget` views of the roster the month would read
// afresh (a first month after a load reads every one), from where the last call stopped;
// after a pass that finds them all current it rests until the next month. Returns how many
// it read.
size_t warm_person_views(PeopleHost& host, size_t budget);
// Forgets the remembered view after a write the view does not follow.
void forget_person_view(const Dict& person, PeopleHost* host);

// The step a view stands at (current_small_level of its record).
int view_small_level(const PersonView& view);

}  // namespace veltmar::people
