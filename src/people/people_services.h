#pragma once

// What the people rules ask of the features above them, as interfaces the people own and
// the features implement (offered with `host.features.provide<I>`): the host's people
// adapter finds each in the registry and falls back to the rules' own default when no
// feature offers it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

// What the halls add to a person: the department's experience, the warehouse's
// comprehension, the cave's seat and speed, the refinement's stars. Offered by the
// facilities.
class HallBonuses {
  public:
    virtual ~HallBonuses() = default;
    virtual int64_t department_exp_bonus(std::string_view department) = 0;
    virtual int64_t warehouse_comprehension_bonus(const Dict& person) = 0;
    virtual double cave_multiplier(const Dict& person) = 0;
    virtual double cave_monthly_multiplier(const Dict& person, double month_seconds) = 0;
    virtual Dict cave_seat(const Dict& person) = 0;
    virtual Dict refinement_bonuses(const Dict& person) = 0;
};

// The battle formulas a person's shown stats and power come from. Offered by the battle
// rules.
class CombatFormulas {
  public:
    virtual ~CombatFormulas() = default;
    // 战力 of a person (cached for roster members).
    virtual int64_t sect_battle_power(const Dict& person) = 0;
    // The combat rates the people rules build display stats from.
    virtual Dict combat_rates(int64_t speed, int64_t defense, int64_t attack, int64_t comprehension,
                              int64_t initiative, int64_t vitality, const Dict& equipment) = 0;
    // The world combat bonus of persons prepared for battle.
    virtual void apply_enemy_combat_balance(const Dict& person, Dict stats) = 0;
};

// The choices a breakthrough is applied with: the batch screen's grades and whether a batch
// holds the per-person refreshes back. Offered by the breakthrough feature's rules side.
class BreakthroughChoices {
  public:
    virtual ~BreakthroughChoices() = default;
    virtual bool defers_batch_refreshes() const = 0;
    // The grade id the batch screen holds for the person ("common" when none).
    virtual std::string batch_grade(int64_t registry_no) const = 0;
};

// What a breakthrough shows after applying. Offered by the breakthrough feature's screens.
class BreakthroughResults {
  public:
    virtual ~BreakthroughResults() = default;
    // The result page; false when it cannot open (the rule then shows a tip).
    virtual bool open_result_dialog(const Dict& person, bool succeeded, const Array& rows) = 0;
    // The back request reached the result page.
    virtual void close_result_dialog() = 0;
    virtual void open_funds_supply_dialog() = 0;
    // Resource bar, the person's role card, the batch shortcut.
    virtual void refresh_after_breakthrough(const Dict& person, bool sync_attributes) = 0;
};

// Spirit stones topped up by a rewarded video when a payment falls short. Offered by the
// encounter flow, which runs the sect's rewarded videos.
class FundsSupply {
  public:
    virtual ~FundsSupply() = default;
    virtual void open_funds_supply_dialog() = 0;
    // The offer of spirit stones; `completion` runs on "不需要" and after a granted supply.
    virtual void open_funds_supply_offer(std::function<void()> completion) = 0;
};

// The counters every player action feeds. Offered by the tasks; without them the hosts
// count into `task_metrics` themselves.
class TaskMetrics {
  public:
    virtual ~TaskMetrics() = default;
    // The task keys of the state, made or repaired.
    virtual void ensure_task_state() = 0;
    // Ignores an amount of 0 or less; counts it and refreshes the main task shortcut (unless
    // a batch breakthrough defers its interface updates).
    virtual void increment_task_metric(std::string_view metric, int64_t amount = 1) = 0;
};

// Where each own person's monthly experience is reported. Offered by the world ranking.
class ExperienceReports {
  public:
    virtual ~ExperienceReports() = default;
    virtual void record_exp(const Dict& person, int64_t amount) = 0;
};

// The relic collection's effects, its members and the monthly dividend. Offered by the relic
// collection's feature.
class RelicEffects {
  public:
    virtual ~RelicEffects() = default;
    virtual Dict collection_effects() = 0;
    virtual bool collection_member(const Dict& person) = 0;
    // The people a comparison previews as members (empty ends the preview).
    virtual void set_preview_people(const Array& people) = 0;
    virtual int64_t monthly_dividend() = 0;
};

}  // namespace veltmar::people
