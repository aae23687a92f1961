#pragma once

// The cultivation ladder: 219 steps (nine qi-refining ranks, then 7 realms x 3 phases x 10
// ranks), the experience each step costs, the 21 breakthrough gates, and the experience
// bank a person fills between gates.
//
// A person is in the total form (`martial_exp` counted from step 0; every generator writes
// this) or the bank form (`cultivation_bank_model` true: `martial_exp` banked since
// `cultivation_base_step`). The first experience or readiness test moves a person to the
// bank form for good.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

class PeopleHost;

inline constexpr std::array<std::string_view, 8> JIANGHU_LEVELS = {"炼气", "筑基", "结丹", "元婴",
                                                                   "化神", "炼虚", "合体", "大乘"};
inline constexpr int JIANGHU_REALM_COUNT = 8;
inline constexpr int QI_REFINING_RANK_COUNT = 9;
inline constexpr std::array<std::string_view, 3> REALM_PHASE_NAMES = {"前期", "中期", "后期"};
inline constexpr int REALM_PHASE_COUNT = 3;
inline constexpr int REALM_PHASE_RANK_COUNT = 10;
inline constexpr int POST_QI_REALM_RANK_COUNT = 30;
inline constexpr int JIANGHU_TOTAL_RANK_COUNT = 219;
inline constexpr int MAX_JIANGHU_SMALL_LEVEL = 218;
// The older ten-per-realm scheme; only its count is used.
inline constexpr std::array<std::string_view, 10> JIANGHU_SUBLEVELS = {
    "一重", "二重", "三重", "四重", "五重", "六重", "七重", "八重", "九重", "圆满"};

inline constexpr std::array<double, 9> QI_REFINING_RANK_YEARS = {1.0, 1.2, 1.5, 2.0, 2.6,
                                                                 3.3, 4.1, 5.0, 9.3};
// Years of a whole phase (early, middle, late) of realms 1..7.
inline constexpr std::array<std::array<double, 3>, 7> CULTIVATION_PHASE_YEAR_REQUIREMENTS = {{
    {40, 65, 95},
    {150, 230, 340},
    {550, 850, 1250},
    {1800, 2700, 3900},
    {5200, 7600, 11000},
    {13000, 18000, 24000},
    {22000, 28000, 34000},
}};
inline constexpr std::array<double, 8> CULTIVATION_REFERENCE_EXP_INCOME = {12,  22,  40,  70,
                                                                           115, 170, 230, 300};
inline constexpr std::array<double, 3> CULTIVATION_PHASE_EXP_MULTIPLIERS = {0.92, 1.0, 1.1};

// A step split into its parts (the step is clamped to 0..218 first).
struct CultivationIndices {
    int realm = 0;     // 0..7
    int sublevel = 0;  // in-realm index: 0..8 in qi refining, 0..29 above
    int phase = -1;    // -1 in qi refining, else 0..2
    int rank = 1;      // 1..9 in qi refining, 1..10 above
    int in_realm = 0;  // equal to sublevel
    Dict to_dict() const;
};

// A person's progress bar.
struct CultivationProgress {
    int step = 0;
    int64_t start_exp = 0;
    int64_t current = 0;
    int64_t required = 1;
    double ratio = 0.0;
    bool breakthrough_gate = false;
    Dict to_dict() const;
};

// A figure of every step, worked out once by the caller's table: `of(indices, progress)`,
// where progress runs from 0 to 1 through the step's realm.
template <class Of>
std::array<double, JIANGHU_TOTAL_RANK_COUNT> per_step_figures(Of of);

int max_jianghu_small_level();
int clamp_step(int64_t step);
CultivationIndices cultivation_indices_from_step(int64_t step);
int small_level_from_indices(int64_t realm, int64_t sublevel);
int realm_start_step(int64_t realm);
int legacy_realm_sublevel_to_step(int64_t realm, int64_t old_sublevel);

template <class Of>
std::array<double, JIANGHU_TOTAL_RANK_COUNT> per_step_figures(Of of) {
    std::array<double, JIANGHU_TOTAL_RANK_COUNT> out{};
    for (int step = 0; step < JIANGHU_TOTAL_RANK_COUNT; ++step) {
        const CultivationIndices idx = cultivation_indices_from_step(step);
        const double progress = idx.realm == 0 ? idx.sublevel / 8.0 : idx.sublevel / 29.0;
        out[static_cast<size_t>(step)] = of(idx, progress);
    }
    return out;
}

double cultivation_reference_exp_income(int64_t step);
// The raw experience of one step, before the table lifts it above its predecessor.
int64_t calculate_cultivation_rank_exp_for_step(int64_t step);
// Experience to pass a step, and the total at the start of a step (220 entries: the last is
// the total of the whole ladder).
int64_t cultivation_rank_exp_for_step(int64_t step);
int64_t cultivation_exp_for_step(int64_t step);
int cultivation_step_for_exp(int64_t exp);

int cultivation_gate_step_for_step(int64_t step);
// The step behind a breakthrough gate, -1 for anything else (also for the top step).
int breakthrough_target_step_for_gate(int64_t gate);
bool is_breakthrough_gate(int64_t step);
int64_t cultivation_gate_cap_exp(int64_t gate);
int cultivation_segment_start_step(int64_t step);

bool is_bank_form(const Dict& person);
int64_t cultivation_effective_exp(const Dict& person);
// The person's step; never above the gate of its segment.
int current_small_level(const Dict& person);
void ensure_cultivation_bank_model(Dict person);
int64_t breakthrough_required_martial_exp(const Dict& person);
// The same measured from the gate of the person's own level, whatever gate step is stored
// (as breakthrough_required_martial_exp of the person without it, for one in bank form).
int64_t own_gate_required_martial_exp(const Dict& person);
void refresh_cultivation_bank_gate(Dict person);
void start_cultivation_bank_segment(Dict person, int64_t base_step, int64_t remaining);

// The one way experience enters a person (no bonus). The host may be null.
void apply_monthly_cultivation(Dict person, int64_t amount, PeopleHost* host);
// Pills, encounter rewards, item decomposition: the immortal blessing adds 5 %.
void add_martial_exp(Dict person, int64_t amount, PeopleHost* host);

// Base monthly experience, 1..600.
int64_t martial_exp_daily_for_comprehension(int64_t comprehension, int64_t root_index,
                                            bool is_leader);
// A total-form `martial_exp` somewhere inside the step.
int64_t random_martial_exp_inside_step(int64_t step, SeededRandom* rng);

// {step, start_exp, required, breakthrough_gate}: at a breakthrough gate the window spans
// the whole segment.
Dict cultivation_progress_window_for_step(int64_t step);
CultivationProgress cultivation_display_progress(const Dict& person);
int jianghu_progress_percent(const Dict& person);
std::string jianghu_progress_text(const Dict& person);

std::string chinese_rank_number(int64_t n);
std::string jianghu_label_from_small_level(int64_t step);           // 炼气三层, 筑基前期
std::string jianghu_detailed_label_from_small_level(int64_t step);  // 筑基前期3阶
std::string jianghu_full_label(int64_t realm, int64_t sublevel);
std::string jianghu_detail_realm_rank_text(const Dict& person);
std::string jianghu_detail_realm_text(const Dict& person);  // 筑基前期3阶45%
std::string jianghu_level_color(int64_t index);

// Recomputes the derived keys: realm fields, the state's highest realm, (with sync) the
// level-scaled stats and lifespan, income, stipend, and the leader's rows.
void update_person_jianghu_level(Dict person, PeopleHost* host, bool sync_attributes = true);

}  // namespace veltmar::people
