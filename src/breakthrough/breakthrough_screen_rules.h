#pragma once

// What the breakthrough screens decide without drawing: a person's progress in the current
// step, the grade cards' words, the cost bar, the result rows' rolls, and the batch: who is
// listed, the rolls drawn at the press and how the outcomes are counted.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::breakthrough {

inline constexpr const char* NOT_READY_NOTICE = "此人尚未修至当前关口。";
inline constexpr const char* NOBODY_READY_NOTICE = "当前没有可突破角色。";
inline constexpr const char* DIALOG_TITLE = "角色突破";

inline constexpr float SELECTED_CARD_SCALE = 1.0f;
inline constexpr float UNSELECTED_CARD_SCALE = 0.965f;
inline constexpr int CLICK_EFFECT_FRAME_COUNT = 23;
inline constexpr double CLICK_EFFECT_FRAME_SECONDS = 0.08;
inline constexpr double RESOLVE_OVERLAY_ALPHA = 0.9;
inline constexpr double RESOLVE_OVERLAY_FADE_SECONDS = 0.4;
// How far before the burst's end the early success sound starts: the result page's own lead
// for a success, and for a batch the sound's impact time.
inline constexpr double SINGLE_SUCCESS_SOUND_LEAD = 0.995;
inline constexpr double BATCH_SUCCESS_SOUND_LEAD = 1.2;
inline constexpr double INTRO_REVEAL_DURATION_SCALE = 0.82;
inline constexpr double ROW_REVEAL_DURATION_SCALE = 0.62;
inline constexpr double FAST_REVEAL_DURATION_SCALE = 0.28;
inline constexpr double ROW_PAUSE_SECONDS = 0.03;
inline constexpr float RESULT_ROW_STEP = 54.0f;

// Progress within the current cultivation step.
struct StepProgress {
    int64_t current = 0;
    int64_t required = 1;
    int64_t current_total = 0;
    int64_t required_total = 1;
    double ratio = 0.0;
};
StepProgress breakthrough_character_top_progress(const Dict& person);

// The realm word of a grade card title: "" for a negative step, else the realm's name.
std::string breakthrough_target_card_label(int target_step);
// The title of one grade card: grade name and target realm ("凡品筑基").
std::string grade_card_title(const Dict& person, std::string_view grade_id,
                             people::PeopleHost* host);
// The five gain lines of a grade card, in their order.
std::vector<std::string> grade_card_stat_lines(const Dict& person, std::string_view grade_id,
                                               people::PeopleHost* host);
// A gain line split at its first "+": {name, "+value"}; no "+" leaves it all name.
std::pair<std::string, std::string> split_stat_line(const std::string& line);

// The cost bar: "funds/cost", the funds part red when short.
struct CostBar {
    std::string funds_text;
    std::string cost_text;
    bool short_of_funds = false;
    std::string funds_color;  // #9d4028 short, #1f140d otherwise
};
CostBar breakthrough_cost_bar(int64_t funds, int64_t cost);

inline constexpr const char* COST_SHORT_COLOR = "#9d4028";
inline constexpr const char* COST_OK_COLOR = "#1f140d";
const char* grade_title_outline_color(std::string_view grade_id);
const char* grade_success_rate_color(std::string_view grade_id);

// Result rows: an integer text that differs rolls; its duration.
bool parse_whole_number(const std::string& text, int64_t& out);
bool result_row_rolls(const std::string& old_text, const std::string& new_text);
double result_row_roll_duration(int64_t old_value, int64_t new_value);

// ---- batch
// One row of the batch list.
struct BatchRowData {
    int64_t registry_no = 0;
    std::string name;
    std::string current_realm;
    std::string target_realm;
    std::string current_exp;
    std::string required_exp;
    double progress_ratio = 0.0;
    std::string cost;
    int64_t raw_cost = 0;
    std::string grade_id = "common";
    std::string grade_button_text;
};
BatchRowData make_batch_row_data(const Dict& person, std::string_view grade_id,
                                 people::PeopleHost* host);

// The list's geometry: rows of 155 points, 5 apart, content never shorter than four rows.
inline constexpr float BATCH_ROW_HEIGHT = 155.0f;
inline constexpr float BATCH_ROW_GAP = 5.0f;
inline constexpr float BATCH_FOUR_ROW_HEIGHT = 635.0f;
inline constexpr float BATCH_WHEEL_STEP = 80.0f;
// The rows built in full: the visible ones and one more on each side, [first, end).
struct BatchRowWindow {
    int first = 0;
    int end = 0;
};
BatchRowWindow batch_row_window(float offset, float visible_height, int rows);
float batch_content_height(int rows);
float batch_max_offset(int rows, float visible_height);
// The scroll handle's top, measured from the track's top.
float batch_handle_top(float offset, float max_offset, float track_height, float handle_height);
// A press or drag on the track at `pointer_y` (from the track's top) puts the handle's centre
// there: the offset, to the nearest point.
float batch_track_offset(float pointer_y, float track_height, float handle_height,
                         float max_offset);
// The handle dragged by `dy`: the offset that follows it.
float batch_handle_drag_offset(float offset, float dy, float max_offset, float track_height,
                               float handle_height);

using GradeSelections = std::map<int64_t, std::string>;
std::string selection_for(const GradeSelections& selections, int64_t registry_no);

// The rolls of a batch, drawn at the press, before anything is applied.
struct BatchPlan {
    Array people;  // the ready list, roster order
    std::vector<int> rolls;
    std::vector<std::string> grades;
    int planned_successes = 0;
};
BatchPlan plan_batch_breakthrough(people::PeopleHost* host, const GradeSelections& selections,
                                  SeededRandom* rng);

// What a batch did: a person the rules refused (nothing charged) is neither a success nor
// a failure.
struct BatchSummary {
    int successes = 0;
    int failures = 0;
    int refused = 0;
    std::string tip;
    std::string tip_color;
    // "breakthrough_failure" when most tried and failed, else "breakthrough_success"; empty
    // when nobody was tried.
    std::string sound;
};
BatchSummary summarize_batch(int successes, int failures, int refused);

// Applies a planned batch: every person through the rules with the planned roll, no
// feedback. Counts refusals apart (a refused person's funds and record are untouched).
BatchSummary apply_batch_plan(const BatchPlan& plan, people::PeopleHost* host);

}  // namespace veltmar::breakthrough
