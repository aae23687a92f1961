#pragma once

// The ranking world (天机榜): 49 world sects and 64 free cultivators beside the player's
// sect, all derived from one seed and the game calendar. One object computes all of it;
// its only lasting state is the world record under the state key `tianji`, everything else
// it holds (the calendar, the person caches, the board snapshots, the monthly worker) can
// be rebuilt. Long work (creation, migration, the monthly update, front-runner training)
// runs in steps bounded by a microsecond budget; every step makes progress.
//
// World records are plain records: an actor is a small dict of numbers; the person shown
// for it is a full person record built on demand and cached by the values that change it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/value.h"
#include "platform/frame_budget.h"
#include "tianji/tianji_catalog.h"
#include "tianji/tianji_host.h"
#include "tianji/tianji_world_people.h"

namespace veltmar::tianji {

inline constexpr const char* TIANJI_STATE_KEY = "tianji";
inline constexpr int64_t TIANJI_VERSION = 11;
// Worlds of this form and later keep a reserve record for every sect.
inline constexpr int64_t RESERVES_VERSION = 8;
inline constexpr int64_t PERIOD = 120;
inline constexpr int MAX_STEP = 218;
// A realm step held to the calendar's rows, 0..MAX_STEP.
inline int clamp_step(int64_t step) {
    return static_cast<int>(std::clamp<int64_t>(step, 0, MAX_STEP));
}
inline constexpr int FRONT_RUNNER_COUNT = 20;
inline constexpr int RESERVE_SLOT = 1000;
inline constexpr int BOARD_LIMIT = 30;
inline constexpr int64_t DEFAULT_BUDGET_USEC = 2000;

// One step of the world calendar.
struct CalendarStep {
    int realm = 0;
    int sub = 0;
    int64_t required = 100;
    int64_t income = 1;
    double months = 0.0;  // of a reference cultivator from step 0 to the start of this one
};
using Calendar = std::vector<CalendarStep>;

// Where an actor starts and how fast it climbs; recomputed from sect, group, slot and id.
struct GrowthProfile {
    double rate = 0.1;
    double headstart = 0.0;
    bool champion = false;
    int cohort = 0;
    int talent = 0;
    int64_t start_age = 18;
};

// Six innate attributes over a growth window, the special grade and the checkpoint phase.
struct InnateProfile {
    std::array<double, STAT_COUNT> initial{};
    std::array<double, STAT_COUNT> peak{};
    int64_t delay = 0;
    int64_t duration = 1;
    int grade = 0;
    int phase = 0;
    Dict to_dict() const;
};

// The dharma level of six attribute totals: 4 when all reach 900, else 3, 2, 1 when at least
// three reach 700, 500, 300.
int dharma_level_for_totals(const std::array<int64_t, STAT_COUNT>& totals);

// The budget of one call, a platform::FrameBudget on the host's clock (its main thread's
// CPU; a test's own). The loops ask it once the call has done an item, so every call moves
// the work on, however small its budget, and ask whether another item as long as the one
// before still fits (neighbouring persons cost alike, a leader several times a disciple), so
// a call ends near its budget rather than past it by its last item.
platform::FrameBudget call_budget(TianjiHost* host, int64_t budget_usec);

// Why a stored world record cannot be worked on (its numbers and their ranges, its lists of
// sects and persons and how they refer to each other); empty when its parts hold together.
std::string world_fault(const Dict& world);
// Mends the parts of a world that hold together which name what is not there: a pending
// reward of no world board, or of a resource its board never pays, or of no amount, and a
// tally of experience of a person not in `roster`. Returns why, one line a mend.
std::vector<std::string> repair_world(Dict world, const Array& roster);

class TianjiSystem {
  public:
    explicit TianjiSystem(TianjiHost* host = nullptr);
    ~TianjiSystem();
    TianjiSystem(const TianjiSystem&) = delete;
    TianjiSystem& operator=(const TianjiSystem&) = delete;

    void setup(TianjiHost* host);
    TianjiHost* host() const { return host_; }

    // The record being worked on: the staged one during creation and in the monthly worker,
    // else the state's `tianji`, else an empty record.
    Dict data() const;

    // ---- the world roll and calendar
    static int64_t month_of(const Dict& state);
    static int64_t identity_hash(std::string_view text);
    int64_t event_roll(std::string_view id, std::string_view event, int64_t at,
                       int64_t limit) const;
    // A catalogue roll by its use name ("size", "recruit", ...).
    int64_t roll(std::string_view id, std::string_view use, int64_t at = 0) const;
    void prepare_curve();
    const Calendar& curve();
    int64_t sect_population(const Dict& sect) const;

    // ---- creation
    void begin_world_creation(int64_t seed, int64_t now = 0, int64_t anchor = 0);
    bool step_world_creation(int64_t budget_usec = DEFAULT_BUDGET_USEC);
    // Only once creation is complete.
    void publish_created_world();
    bool creation_complete() const { return creation_complete_; }
    size_t creation_job_count() const { return jobs_.size(); }
    size_t creation_index() const { return creation_index_; }

    // ---- the world made current: missing worlds made, older records migrated
    // In one call; true when it created the world or changed the record.
    bool ensure();
    // The same work behind the loading screen: `begin_staged_ensure` stages it (false when
    // the record is current), each step works within its budget on a staged copy, and the
    // last publishes it; `ensure` then finds the world current.
    bool begin_staged_ensure();
    bool step_staged_ensure(int64_t budget_usec);
    size_t staged_ensure_total() const;
    size_t staged_ensure_done() const;
    // Set by the host when `ensure` reported a change; cleared once a save succeeded.
    bool needs_save = false;

    // ---- actors and persons
    GrowthProfile growth_profile(int sect, int group, int slot, std::string_view id);
    double calendar_experience(const GrowthProfile& profile, std::string_view id,
                               int64_t now) const;
    void apply_calendar_experience(Dict record, double experience);
    Dict make_actor(int sect, int group, int slot, int generation, int64_t now, bool founding);
    static void add_event(Dict actor, int64_t now, const std::string& kind);
    void build_backstory(Dict actor, int64_t now);
    std::shared_ptr<const InnateProfile> innate_profile(const Dict& actor);
    int64_t attribute_calendar_revision(const Dict& actor, int64_t month);
    // The cached record itself: a caller that keeps or changes it takes a deep copy.
    Dict person_for(Dict actor, bool include_history = true);
    bool step_front_runners(int64_t budget_usec = DEFAULT_BUDGET_USEC);
    void prune_detail_cache();
    size_t detail_cache_size() const { return caches_.detail_cache.size(); }

    // ---- the monthly update
    void step_monthly_update(int64_t budget_usec = DEFAULT_BUDGET_USEC);
    void advance_actor(Dict actor, int64_t now);
    bool advance_sect(Dict sect, int64_t now);
    bool month_in_progress() const { return worker_ != nullptr; }

    // ---- boards, settlement and rewards
    Array internal(int board);
    Array world(std::string_view board, int limit = BOARD_LIMIT);
    Array monthly_internal(int board);
    // Reads the powers of `people` (own_people) from `next` on into the month's memo that
    // the monthly boards read, until `budget_usec` is spent (one person at least); true once
    // all are in.
    bool warm_own_powers(const Array& people, size_t& next, int64_t budget_usec);
    // The same a budget a frame for the current month's boards, then, one a frame, the first
    // internal board, the world scope's first and the two world boards the portraits read: a
    // month's end clears them, and the ranking's tap and its world scope read them.
    void warm_month_boards(int64_t budget_usec = DEFAULT_BUDGET_USEC);
    Array monthly_world(std::string_view board);
    static bool rank_precedes(const Dict& a, const Dict& b);
    static void sort_entries(Array entries);
    static void add_rank_candidate(Array entries, Dict entry, int limit);
    Array own_people();
    std::pair<int, double> realm_values(const Dict& person);
    Dict best_own(std::string_view board, const Array& entries = Array());
    void settle();
    int64_t next_settlement_month() const;
    int64_t remaining() const;
    // Pays a world board's pending reward in memory and saves it off the frame: false when
    // there is none (nothing changed); else `answered(saved)` follows once the save is
    // written or not, the reward put back and pending again when not.
    bool claim(std::string_view board, std::function<void(bool saved)> answered = {});
    int64_t sect_grade(int index);
    void record_exp(const Dict& person, int64_t amount);

    // ---- what the ranking dialog keeps on the system: its textures, smoothed portraits and
    // focus materials (an opaque store of the game side) and the warm-up's flags
    std::shared_ptr<void> ui_caches;
    bool ui_warming = false;
    bool ui_warmed = false;

  private:
    enum class StagedEnsure { NONE, CREATE, MIGRATE };
    struct Job {
        int sect, group, slot;
    };
    // The person caches. A monthly worker's start empty over the live system's (`base`):
    // it reads through to them, copies a shared record before it changes it, and hands its
    // own entries back at adoption, so a month moves only what changed.
    struct PersonCaches {
        std::unordered_map<std::string, Dict> detail_cache;
        std::unordered_map<std::string, std::string> detail_keys;
        std::unordered_map<std::string, std::shared_ptr<const InnateProfile>> innate_profiles;
        const PersonCaches* base = nullptr;
        // Keys of `base`'s detail cache that the worker dropped.
        std::unordered_set<std::string> dropped;
        void clear();
        const std::string* key_of(const std::string& id) const;
        bool has_record(const std::string& key) const;
        // The worker's own record of a key, copied from `base` on first use; null when none.
        Dict* record(const std::string& key);
        void drop(const std::string& key);
        // Takes a worker's entries into these caches.
        void adopt(PersonCaches&& worker);
    };
    struct FrontRunners {
        struct Ranked {
            int64_t base_power;
            std::string id;
            int64_t front_training;
            Dict actor;
        };
        bool running = false;
        bool prepared = false;
        size_t prep_index = 0;
        std::vector<Ranked> order;  // the actors walked so far
        std::vector<Dict> queue;
    };

    int64_t seed() const;
    std::string identity_text(const Dict& actor) const;
    void reset_person_caches();
    void reset_front_runners();
    Dict build_person(Dict actor, const std::string& key, const std::string& identity);
    Array world_board(std::string_view board, int limit);
    void develop_attributes(Dict person, Dict actor, int step);
    // Migrations on the record being worked on.
    void profile_migration(Dict world);
    void talent_rate_migration(Dict world);
    // The seed of a world made for a loaded game: the sect name and the roster identities.
    int64_t loaded_world_seed() const;
    void invalidate_snapshots_if_stale();

    TianjiHost* host_ = nullptr;
    WorldPeopleHost world_people_;
    std::shared_ptr<const Calendar> curve_;

    // The staged record (creation, migration, a monthly worker's month).
    Dict staged_;
    bool staged_active_ = false;
    bool worker_role_ = false;

    std::vector<Job> jobs_;
    size_t creation_index_ = 0;
    size_t creation_reserve_index_ = 0;
    bool creation_complete_ = false;

    StagedEnsure staged_ensure_ = StagedEnsure::NONE;
    bool repaired_ = false;  // the last `begin_staged_ensure` mended the stored record
    int migration_phase_ = 0;
    size_t migration_index_ = 0;
    int64_t migration_from_version_ = 0;

    PersonCaches caches_;
    FrontRunners front_;

    // The monthly worker.
    std::unique_ptr<TianjiSystem> worker_;
    Dict monthly_source_;
    int monthly_phase_ = 0;
    size_t monthly_index_ = 0;
    bool distribution_needed_ = false;
    std::unordered_map<int, int64_t> sect_members_;

    // Board snapshots for one record object at one month and version.
    std::unordered_map<std::string, Array> snapshots_;
    Dict snapshot_record_;
    int64_t snapshot_month_ = -1;
    int64_t snapshot_version_ = -1;
    // The own persons' powers the snapshots read, by registry number: the boards of one
    // snapshot share them, so the second board of a large sect sums no person again.
    std::unordered_map<int64_t, int64_t> snapshot_own_powers_;
    bool snapshot_building_ = false;
    uint64_t snapshot_generation_ = 0;  // counts the snapshots cleared
    // `warm_month_boards`' place: the generation it warmed for, its persons and the next.
    uint64_t boards_warmed_generation_ = 0;
    uint64_t boards_warm_for_ = 0;
    int boards_warm_phase_ = 0;
    Array boards_warm_people_;
    size_t boards_warm_next_ = 0;
    int64_t own_power(const Dict& person);
};

}  // namespace veltmar::tianji
