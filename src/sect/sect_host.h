#pragma once

// What the sect rules need of the host. The people services are required; the hooks into
// other features do nothing until those features exist, so the rules run (and are tested)
// without them.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/value.h"
#include "registry/advance_point.h"
#include "sect/sect_roster.h"

namespace veltmar::sect {

class SectHost {
  public:
    virtual ~SectHost() = default;

    virtual SectRoster& roster() = 0;
    Dict& state() { return roster().state; }

    // Host records of the month: the floating gains of the last advance, the stipend debt
    // (an empty record when nothing is owed), and the flag that asks the screen to refresh.
    virtual Array& pending_monthly_point_gains() = 0;
    virtual Dict& pending_yearly_stipend_shortfall() = 0;
    virtual void set_monthly_ui_dirty() {}

    // People services.
    virtual int64_t effective_martial_points(const Dict& person, bool include_blessing) = 0;
    virtual int64_t settled_facility_exp(const Dict& person) = 0;
    // The month's pay of one person: the income with the blessing, then the settled
    // experience, asked together (a host may answer both from one read of the person).
    struct PersonPay {
        int64_t points = 0;
        int64_t exp = 0;
    };
    virtual PersonPay monthly_pay(const Dict& person) {
        return PersonPay{effective_martial_points(person, true), settled_facility_exp(person)};
    }
    virtual void apply_monthly_cultivation(Dict person, int64_t amount) = 0;
    virtual void update_person_jianghu_level(Dict person) = 0;
    virtual int64_t yearly_stipend_for_person(Dict person) = 0;
    virtual int64_t effective_lifespan_years(const Dict& person) = 0;
    virtual int current_small_level(const Dict& person) = 0;
    // One month older (age_months, and age in years; nothing else is written: the deaths'
    // pass relies on it); the deceased do not age.
    virtual void age_person_one_month(Dict person);
    // Whether the record holds its age as whole months (`age_months`, put in `months`) and
    // years (`age`) that agree: only such an age is aged at the pay, where it can be taken back.
    virtual bool person_age_plain(const Dict& person, int64_t& months);
    // Whether the person's years ran out: never the leader's or the deceased's. The month asks
    // right after the ageing and keeps the answer for the deaths while the record is unchanged.
    virtual bool person_lifespan_expired(const Dict& person);
    // After the people services wrote a seated person: true when the record is known, without
    // reading it, to hold `registry_no` (> 0) and no vacancy still; false when not known.
    virtual bool person_seat_known(const Dict& /*person*/, int64_t /*registry_no*/) {
        return false;
    }
    // Rebuilds the displayed stat rows after a post change.
    virtual void rebuild_person_stats(Dict /*person*/) {}

    // The per-advance caches of the people rules (comprehension, direct leader, leadership
    // bonus). Cleared at both ends of an advance.
    virtual void set_monthly_people_caches_enabled(bool /*enabled*/) {}

    // The feature modules' steps at a named point of the advance; the game's host walks its
    // registry here.
    virtual void run_advance_point(registry::AdvancePoint /*point*/,
                                   registry::MonthlyAdvance& /*advance*/) {}

    // Hooks into other features.
    // True while some feature holds world time (the game's host asks its modules).
    virtual bool feature_unlock_blocks_time() { return false; }
    // The relic collection's monthly dividend (credited after the people's pay).
    virtual int64_t relic_monthly_dividend() { return 0; }
    virtual void queue_annual_bulletin(int64_t /*stipend_paid*/) {}
    virtual void mark_autosave_dirty() {}
    virtual void increment_task_metric(std::string_view name, int64_t amount);
    // Battle and batch-breakthrough selections held on the host.
    virtual void remove_from_host_selections(int64_t /*registry_no*/) {}
    virtual void refresh_formation_dialog_deferred() {}
    virtual void refresh_resource_hud() {}
    // The funds supply offer; runs `completion` when declined or after the ad paid out.
    // Returns false when the offer cannot be shown (the completion never runs then).
    virtual bool open_funds_supply_offer(std::function<void()> /*completion*/) { return false; }
    // Saves the live game; a failure is told once through the host's save tip.
    virtual bool save_game() { return true; }
};

// Counts a task metric in the state's `task_metrics` (a non-record becomes a fresh one).
inline void add_state_task_metric(Dict state, std::string_view name, int64_t amount) {
    if (amount <= 0) return;
    Value* metrics = state.find("task_metrics");
    if (!metrics || !metrics->is_dict()) {
        state.set("task_metrics", Dict());
        metrics = state.find("task_metrics");
    }
    Dict table = metrics->as_dict();
    table.set(name, table.get_int(name) + amount);
}

inline void SectHost::increment_task_metric(std::string_view name, int64_t amount) {
    add_state_task_metric(state(), name, amount);
}

}  // namespace veltmar::sect
