#pragma once

// Breaking through a gate: readiness, the three grades, cost, odds, gains on success and
// losses on failure, the records written, and the batch list.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

class PeopleHost;

struct BreakthroughGrade {
    std::string_view id;
    std::string_view name;
    double cost_multiplier;
    int success_rate;  // percent
    int level_index;   // colour in the level colour table
    Dict to_dict() const;
};

inline constexpr std::array<BreakthroughGrade, 3> BREAKTHROUGH_GRADES = {{
    {"common", "凡品", 1.0, 50, 1},
    {"spirit", "灵品", 3.0, 80, 5},
    {"immortal", "仙品", 10.0, 100, 6},
}};

// Months of income a breakthrough costs, by the realm of the target step (index 0 unused:
// leaving qi refining costs as realm 1).
inline constexpr std::array<int64_t, 8> BREAKTHROUGH_REALM_COST_MONTHS = {72,   72,   180,  480,
                                                                          1200, 2880, 7200, 14400};

inline constexpr std::string_view BREAKTHROUGH_FAILURE_COLOR = "#c4233e";

struct BreakthroughPreview {
    bool valid = false;  // false: nothing lies behind the gate
    BreakthroughGrade grade = BREAKTHROUGH_GRADES[0];
    int target_step = -1;
    std::string target_label;
    int64_t cost = 0;
    int64_t stat_gain = 0;
    int64_t lifespan_gain = 0;
    int success_rate = 0;
    // The record form; an empty Dict when not valid.
    Dict to_dict() const;
};

// Readiness is recomputed from the bank, never read from the stored marker. Moves a
// total-form person to the bank form.
bool is_person_breakthrough_ready(Dict person);
int breakthrough_target_step(Dict person);

// Unknown ids give the common grade.
const BreakthroughGrade& breakthrough_grade_by_id(std::string_view grade_id);
int64_t breakthrough_stat_base_gain_for_grade_id(std::string_view grade_id);
double spirit_root_growth_factor(int64_t root_index);
int64_t breakthrough_stat_gain_for_grade_id(std::string_view grade_id, int64_t root_index);
int64_t first_two_digits_place_value(int64_t value);
int64_t breakthrough_lifespan_realm_basis(int64_t target_step);
int64_t breakthrough_lifespan_gain(const Dict& person, int64_t target_step,
                                   std::string_view grade_id = "common");
int64_t breakthrough_cost(Dict person, std::string_view grade_id, PeopleHost* host);
BreakthroughPreview breakthrough_preview(Dict person, std::string_view grade_id, PeopleHost* host);

// Lifespan lost on failure: max(1, ceil(1.1 % of the lifespan)).
Dict breakthrough_failure_losses(const Dict& person);
// Rewrites `martial_exp_daily`, `sect_contribution_daily`, `monthly_stipend` (and for the
// leader the state's `martial_exp` and the leader's rows).
void refresh_breakthrough_person_runtime_stats(Dict person, PeopleHost* host);
// {label, old, new}: numbers as compact text.
Dict make_breakthrough_result_row(std::string_view label, const Value& old_value,
                                  const Value& new_value);

// What a breakthrough attempt came to, for the game side to show.
enum class BreakthroughOutcome { NotReady, Invalid, NeedsFunds, Succeeded, Failed };
struct BreakthroughResult {
    BreakthroughOutcome outcome = BreakthroughOutcome::Invalid;
    // The result dialog's rows {label, old, new}, after an attempt.
    Array rows;
    // The player's text: the not-ready notice, or the tip shown when no result dialog opens.
    std::string message;
    std::string colour;
    bool succeeded() const { return outcome == BreakthroughOutcome::Succeeded; }
};

// The attempt itself: pays the cost whatever the outcome and changes the person; opens
// nothing. A `planned_roll` of 1..100 decides the outcome instead of a fresh draw. Needs a
// host (the funds live in its state).
BreakthroughResult breakthrough_person(Dict person, std::string_view grade_id, PeopleHost* host,
                                       int planned_roll = -1);
// Shows a result the way the single breakthrough does: the notice, the funds supply, or the
// result dialog with the tip as its fallback.
void show_breakthrough_feedback(const BreakthroughResult& result, const Dict& person,
                                PeopleHost* host);
// The attempt and, with `show_feedback`, its feedback; true on success.
bool apply_person_breakthrough(Dict person, std::string_view grade_id, PeopleHost* host,
                               bool show_feedback = true, int planned_roll = -1);

int strongest_roster_small_level(PeopleHost* host);
// Ready persons strictly below the strongest step, in roster order.
Array breakthrough_ready_people(PeopleHost* host);
bool has_batch_breakthrough_ready(PeopleHost* host);
int64_t batch_breakthrough_total_cost(PeopleHost* host);

}  // namespace veltmar::people
