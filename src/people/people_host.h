#pragma once

// What the person rules need from the host: the state, the one seeded generator, the
// rosters and the services of the neighbouring features. The rules take a PeopleHost* so
// they stay testable; a null host means "no game around": fixed midpoints, no side effects.
// Hooks with a body are optional: the body is the neutral answer (no bonus, no effect).

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/record_heap.h"
#include "core/value.h"
#include "people/person_view_rules.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

// Calculation caches of the host: memory only, cleared by the monthly advance and by
// `reset_progress_calculation_caches`.
struct EquipmentBonusCacheEntry {
    Array inputs;  // deep copy of [equipment, martial_arts]
    Dict bonuses;
};

// The entries above by person, at most `limit`. A full cache lets go of its oldest entry
// for each one added: emptying it at once freed hundreds of item lists in one person build
// (about 1 ms, inside a step of the ranking world's budgeted creation).
class EquipmentBonusCache {
  public:
    using Map = std::unordered_map<std::string, EquipmentBonusCacheEntry>;
    explicit EquipmentBonusCache(size_t limit) : limit_(limit) {}
    Map::iterator find(const std::string& key) { return entries_.find(key); }
    Map::iterator begin() { return entries_.begin(); }
    Map::iterator end() { return entries_.end(); }
    void put(const std::string& key, EquipmentBonusCacheEntry entry) {
        if (auto it = entries_.find(key); it != entries_.end()) {
            it->second = std::move(entry);
            return;
        }
        while (!order_.empty() && entries_.size() >= limit_) {
            entries_.erase(order_.front());
            order_.pop_front();
        }
        entries_.emplace(key, std::move(entry));
        order_.push_back(key);
    }
    void clear() {
        entries_.clear();
        order_.clear();
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

  private:
    size_t limit_;
    Map entries_;
    std::deque<std::string> order_;  // the keys, oldest first
};

// A month's answers by registry number (> 0). The table keeps its room from month to
// month, so once a sect has been seen a month allocates nothing; a clear empties only the
// slots the month filled.
template <class T>
class RegistryTable {
  public:
    const T* find(int64_t key) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t s = home(key, mask);; s = (s + 1) & mask) {
            const Slot& slot = slots_[s];
            if (!slot.value) return nullptr;
            if (slot.key == key) return &*slot.value;
        }
    }
    // Inserts, or replaces the answer already held for `key`.
    void put(int64_t key, T value) { at(key) = std::move(value); }
    // The answer held for `key`, a default one made first if none was. Valid until the next
    // answer is added.
    T& at(int64_t key) {
        if ((used_.size() + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        size_t s = home(key, mask);
        while (slots_[s].value && slots_[s].key != key) s = (s + 1) & mask;
        Slot& slot = slots_[s];
        if (!slot.value) {
            used_.push_back(static_cast<uint32_t>(s));
            slot.key = key;
            slot.value.emplace();
        }
        return *slot.value;
    }
    void clear() {
        for (uint32_t s : used_) slots_[s].value.reset();
        used_.clear();
    }
    size_t size() const { return used_.size(); }
    // Fetches ahead the slot `key` starts its search at (a table of a large sect is far past
    // the cache, and each person's slot is met once a month).
    void prefetch(int64_t key) const {
#if defined(__GNUC__) || defined(__clang__)
        if (!slots_.empty()) __builtin_prefetch(&slots_[home(key, slots_.size() - 1)]);
#else
        (void)key;
#endif
    }

  private:
    struct Slot {
        int64_t key = 0;
        std::optional<T> value;  // empty: a free slot
    };
    // Registry numbers are handed out in turn and the rules ask in roster order, so
    // neighbouring numbers keep neighbouring slots; the high bits are mixed in for the rest.
    static size_t home(int64_t key, size_t mask) {
        uint64_t k = static_cast<uint64_t>(key);
        return static_cast<size_t>(k ^ ((k >> 16) * 0x9E3779B97F4A7C15ull >> 16)) & mask;
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.resize(old.empty() ? 64 : old.size() * 2);
        used_.clear();
        for (Slot& slot : old)
            if (slot.value) put(slot.key, std::move(*slot.value));
    }
    std::vector<Slot> slots_;
    std::vector<uint32_t> used_;
};

// Where one person's month reads, as the month before met it: the record, its remembered
// view and the nested containers the view checks. The addresses are only prefetched, never
// read through, so a stale one costs a wasted fetch and nothing else.
struct PersonViewHint {
    static constexpr size_t LINES = 32;
    const void* identity = nullptr;
    PersonViewMemo* memo = nullptr;  // usable while no remembered view was dropped since
    uint64_t generation = 0;
    // What the lines were taken from: the same again next month needs no new lines.
    uint32_t reads = 0;
    const void* exp_slot = nullptr;
    const void* age_slot = nullptr;
    uint32_t count = 0;
    std::array<const void*, LINES> lines{};
};

// The remembered views, made in blocks in the order the month first asks for them, which is
// the order its walks keep: a walk reads them one after another, not scattered over the heap.
// A view given back is reset and made again for the next person asked for.
class PersonViewPool {
  public:
    PersonViewMemo* make() {
        if (!free_.empty()) {
            PersonViewMemo* memo = free_.back();
            free_.pop_back();
            return memo;
        }
        if (blocks_.empty() || used_ == BLOCK) {
            blocks_.emplace_back();
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }
    void give_back(PersonViewMemo* memo) {
        *memo = PersonViewMemo{};
        free_.push_back(memo);
    }
    void clear() {
        blocks_.clear();
        free_.clear();
        used_ = 0;
    }
    // Each view made and not given back, in the order made.
    template <class Visit>
    void for_each_kept(Visit&& visit) {
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const size_t n = b + 1 == blocks_.size() ? used_ : BLOCK;
            for (size_t i = 0; i < n; ++i)
                if (blocks_[b][i].identity) visit(blocks_[b][i]);
        }
    }

  private:
    static constexpr size_t BLOCK = 256;
    // A block of views from the records' heap, so the walk meets them on the large pages
    // the records lie on.
    class Block {
      public:
        Block() : raw_(RecordHeap::take(BYTES)) {
            const auto at = (reinterpret_cast<uintptr_t>(raw_) + alignof(PersonViewMemo) - 1) &
                            ~uintptr_t{alignof(PersonViewMemo) - 1};
            memos_ = reinterpret_cast<PersonViewMemo*>(at);
            std::uninitialized_default_construct_n(memos_, BLOCK);
        }
        Block(Block&& o) noexcept
            : raw_(std::exchange(o.raw_, nullptr)), memos_(std::exchange(o.memos_, nullptr)) {}
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        Block& operator=(Block&&) = delete;
        ~Block() {
            if (!raw_) return;
            std::destroy_n(memos_, BLOCK);
            RecordHeap::give(raw_, BYTES);
        }
        PersonViewMemo& operator[](size_t i) { return memos_[i]; }

      private:
        static constexpr size_t BYTES = BLOCK * sizeof(PersonViewMemo) + alignof(PersonViewMemo);
        void* raw_;
        PersonViewMemo* memos_;
    };
    static_assert(std::is_nothrow_default_constructible_v<PersonViewMemo>);
    std::vector<Block> blocks_;
    std::vector<PersonViewMemo*> free_;
    size_t used_ = 0;
};

// What a month has answered for one person, each answer once asked: one slot, so a
// person's questions meet one line of the table, not one table each.
struct MonthlyAnswers {
    std::optional<int64_t> effective_comprehension;
    std::optional<int64_t> leadership_exp_bonus;
    std::optional<Dict> direct_leader;
};

struct PeopleCaches {
    static constexpr size_t EQUIPMENT_BONUS_CACHE_LIMIT = 512;

    // Monthly pass only (keyed by registry number > 0).
    bool monthly_department_cache_enabled = false;
    RegistryTable<MonthlyAnswers> monthly_answers;
    // The sect leader's comprehension as the table above gave it, while the leader record
    // is the one it was read from and unchanged since.
    const void* monthly_leader_identity = nullptr;
    uint64_t monthly_leader_version = 0;
    int64_t monthly_leader_comprehension = 0;
    // The table's answer for the record asked for last, while that record (held, so its
    // place is not taken by another) is unchanged: a hall's members ask in turn for their one
    // leader's.
    std::optional<Dict> last_comprehension_record;
    uint64_t last_comprehension_version = 0;
    int64_t last_comprehension = 0;
    // Each person's view, by record identity. It outlives the month: a view is handed out
    // only while its record and nested containers keep their versions; views no pass used
    // for a while are dropped by the clears.
    std::unordered_map<const void*, PersonViewMemo*> monthly_person_views;
    PersonViewPool person_view_pool;
    static constexpr uint64_t PERSON_VIEW_SWEEP_MONTHS = 8;
    uint64_t person_view_clock = 1;
    uint64_t person_views_swept = 1;  // the clock at the last sweep
    bool person_views_touched = false;
    // The view asked for last: the rules ask for one person several times in a row.
    const void* last_view_identity = nullptr;
    PersonViewMemo* last_view = nullptr;
    // The month walks the sect in the same order every month: for the pay (which also ages
    // each person it pays) and, when the ageing takes a walk of its own, for that: each walk keeps
    // the persons it came to in turn, so the next month finds each view without a lookup and
    // fetches the next person's memory ahead. Dropping a remembered view moves the generation, and
    // the hints' views are not used again.
    std::array<std::vector<PersonViewHint>, 2> person_view_hints;
    std::array<size_t, 2> person_view_hint_at{};
    uint64_t person_view_generation = 0;
    // The read-ahead between months: where its pass over the roster stands, and whether the
    // last pass found every view current (it then waits for a month to pass).
    size_t person_view_warm_at = 0;
    bool person_views_warm = false;

    EquipmentBonusCache normalized_equipment_bonus_cache{EQUIPMENT_BONUS_CACHE_LIMIT};

    void forget_last_view() {
        last_view_identity = nullptr;
        last_view = nullptr;
    }

    void clear_monthly() {
        monthly_answers.clear();
        monthly_leader_identity = nullptr;
        last_comprehension_record.reset();
        person_view_hint_at = {};
        forget_last_view();  // each month's walks start with an arrival
        person_views_warm = false;
        if (!person_views_touched) return;
        person_views_touched = false;
        // A sweep walks every view, so it runs every few months and drops the views no pass
        // used since the sweep before.
        if (person_view_clock - person_views_swept >= PERSON_VIEW_SWEEP_MONTHS) {
            forget_last_view();
            // In the order made, which is the walks' order, not the table's.
            bool dropped = false;
            person_view_pool.for_each_kept([&](PersonViewMemo& memo) {
                if (memo.stamp >= person_views_swept) return;
                monthly_person_views.erase(memo.identity);
                person_view_pool.give_back(&memo);
                dropped = true;
            });
            if (dropped) ++person_view_generation;
            person_views_swept = person_view_clock;
        }
        ++person_view_clock;
    }
};

// Clears every calculation cache (the monthly ones and the equipment bonus cache).
void reset_progress_calculation_caches(PeopleCaches& caches);

class PeopleHost {
  public:
    virtual ~PeopleHost() = default;

    // ---- core -------------------------------------------------------------------------
    virtual Dict state() = 0;
    // The game's saved generator; null draws give fixed midpoints.
    virtual SeededRandom* rng() = 0;
    virtual PeopleCaches& caches() = 0;
    // The sect leader record (empty before the leader is rolled).
    virtual Dict leader() = 0;
    // The same record where the host keeps it, read without a handle of its own (the month
    // asks for it several times a person); null when the host keeps none.
    virtual const Dict* kept_leader() { return nullptr; }
    // `get_roster`: leader, guards, hall leaders, department leaders, members, chains.
    virtual Array roster() = 0;
    virtual bool immortal_blessing_active() = 0;

    // ---- organisation -----------------------------------------------------------------
    virtual std::string person_department(const Dict& /*person*/) { return {}; }
    virtual std::string department_parent(const std::string& /*department*/) { return {}; }
    virtual Dict department_leader_member(const std::string& /*department*/) { return Dict(); }
    // The same seat read without a handle of the caller's own: null for a seat holding no
    // record. Valid while the host's roster is unchanged; a host that keeps no roster of its
    // own answers with the record above, held in `held` (valid while that is).
    virtual const Dict* department_leader_seat(const std::string& department,
                                               std::optional<Dict>& held) {
        return &held.emplace(department_leader_member(department));
    }
    virtual std::string department_for_leader_post(const std::string& /*post*/) { return {}; }
    // Whether `post` leads a department (its department above is not empty); a host may
    // answer without making texts, as the month asks it for every person.
    virtual bool is_department_leader_post(std::string_view post) {
        return !department_for_leader_post(std::string(post)).empty();
    }

    // ---- facilities ---------------------------------------------------------------------
    virtual int64_t warehouse_comprehension_bonus(const Dict& /*person*/) { return 0; }
    virtual int64_t department_exp_bonus(const std::string& /*department*/) { return 0; }
    // Cave-world multiplier of the person's seat (1.0 without one).
    virtual double cave_multiplier(const Dict& /*person*/) { return 1.0; }
    // 1 + cave bonus seconds accrued this month / month_seconds.
    virtual double cave_monthly_multiplier(const Dict& /*person*/, double /*month_seconds*/) {
        return 1.0;
    }
    // The first cave listing the person: {name, level}; empty without a seat.
    virtual Dict cave_seat(const Dict& /*person*/) { return Dict(); }
    // Combat bonus record of the person's refined equipment slots.
    virtual Dict refinement_bonuses(const Dict& /*person*/) { return Dict(); }

    // ---- relics -------------------------------------------------------------------------
    // A living, non-vacant person of the roster (or of the relic preview list).
    virtual bool is_relic_collection_member(const Dict& /*person*/) { return false; }
    // Summed relic effects (`passive_exp`, `lifespan_years`, `hp`, `attack`, ...).
    virtual Dict relic_collection_effects() { return Dict(); }
    // The relic preview list: persons counted as members while a preview is computed.
    virtual void set_relic_preview_people(const Array& /*people*/) {}

    // ---- battle rules -------------------------------------------------------------------
    // `rates` merged with `protection_rates` of the combat rules, from pre-realm totals.
    virtual Dict combat_rates(int64_t /*speed*/, int64_t /*defense*/, int64_t /*attack*/,
                              int64_t /*comprehension*/, int64_t /*initiative*/,
                              int64_t /*vitality*/, const Dict& /*equipment*/) {
        return neutral_combat_rates();
    }
    // No crits, no dodges, every hit lands at normal speed.
    static Dict neutral_combat_rates() {
        return Dict{{"crit_chance", 0.0},          {"dodge_chance", 0.0},
                    {"accuracy_rate", 1.0},        {"crit_resistance", 0.0},
                    {"artifact_speed_scale", 1.0}, {"armor_penetration", 0.0},
                    {"damage_reduction", 0.0}};
    }
    virtual int64_t sect_battle_power(const Dict& /*person*/) { return 0; }
    // Enemy balance adjustment for persons with an encounter combat profile.
    virtual void apply_enemy_combat_balance(const Dict& /*person*/, Dict /*stats*/) {}

    // ---- talents ---------------------------------------------------------------------
    // Repairs `traits` to four distinct, named entries.
    virtual void ensure_person_trait_entries(Dict /*person*/) {}

    // ---- ranking, main screen, tasks, detail --------------------------------------------
    // Reports experience to the world ranking while it runs (the host decides).
    virtual void record_ranking_exp(const Dict& /*person*/, int64_t /*amount*/) {}
    virtual void queue_main_role_upgrade(const Dict& /*person*/) {}
    virtual void increment_task_metric(std::string_view /*metric*/, int64_t /*amount*/) {}
    // Appends an ExperienceEntry; `desc` gets the game date in front.
    virtual void add_person_experience(Dict /*person*/, const std::string& /*tier_name*/,
                                       const std::string& /*name*/, const std::string& /*desc*/,
                                       const std::string& /*color*/) {}

    // ---- breakthrough feedback ----------------------------------------------------------
    // The batch screen sets this while it applies many breakthroughs.
    virtual bool batch_breakthrough_ui_deferred() { return false; }
    // Registry number -> grade id chosen on the batch screen.
    virtual std::string batch_breakthrough_selection(int64_t /*registry_no*/) { return "common"; }
    virtual void show_notice(const std::string& /*text*/) {}
    virtual void open_funds_supply_dialog() {}
    virtual void show_small_tip(const std::string& /*text*/, const std::string& /*color*/) {}
    // Result dialog; false when it cannot open. Rows are {label, old, new}.
    virtual bool open_breakthrough_result_dialog(const Dict& /*person*/, bool /*succeeded*/,
                                                 const Array& /*rows*/) {
        return false;
    }
    // Resource bar, the person's role card, the batch shortcut.
    virtual void refresh_after_breakthrough(const Dict& /*person*/, bool /*sync_attributes*/) {}
};

// Draws from a generator, both ends included; without one they return the midpoint
// (integers: the lower middle).
int64_t randi_or_mid(SeededRandom* rng, int64_t from, int64_t to);
double randf_or_mid(SeededRandom* rng, double from, double to);
// The same through the host's generator (a null host gives the midpoint).
int64_t host_randi_range(PeopleHost* host, int64_t from, int64_t to);
double host_randf_range(PeopleHost* host, double from, double to);

}  // namespace veltmar::people
