/*
 * Turns people's breakthrough records into the values the screens show, and runs the batch in two
 * stages. The single-person helpers read a preview from the people rules and format it as titles,
 * gain lines, colours and costs. For a batch, plan_batch_breakthrough fixes the people, grades and
 * rolls first, and apply_batch_plan later spends those same rolls, so an outcome is not drawn
 * again. The scroll functions share one geometry: row height plus gap for the list, and a
 * two-point inset at both ends of the track for the handle.
 */
#include "breakthrough/breakthrough_screen_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "core/random.h"
#include "people/breakthrough_rules.h"
#include "people/cultivation_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "shell/text_catalog.h"

namespace veltmar::breakthrough {

StepProgress breakthrough_character_top_progress(const Dict& person) {
    StepProgress p;
    int step = people::current_small_level(person);
    // At least 1, because the ratio below divides by it.
    p.required = std::max<int64_t>(1, people::cultivation_rank_exp_for_step(step));
    p.current_total = people::cultivation_effective_exp(person);
    int64_t start = people::cultivation_exp_for_step(step);
    // Experience counted from the start of the step. With a start of 1000, a requirement of 500
    // and a total of 1200, current is 200 and the ratio 0.4.
    p.current = std::clamp<int64_t>(p.current_total - start, 0, p.required);
    // Someone marked ready, or already at the highest step, shows a full bar whatever the
    // experience says.
    if (person.get_bool("breakthrough_ready", false) || step >= people::max_jianghu_small_level())
        p.current = p.required;
    p.required_total = start + p.required;
    p.ratio =
        std::clamp(static_cast<double>(p.current) / static_cast<double>(p.required), 0.0, 1.0);
    return p;
}

std::string breakthrough_target_card_label(int target_step) {
    if (target_step < 0) return {};
    // The clamp keeps the index inside the name table, so a step past the last realm takes the
    // last name.
    int realm = std::clamp(people::cultivation_indices_from_step(target_step).realm, 0,
                           static_cast<int>(people::JIANGHU_LEVELS.size()) - 1);
    return std::string(people::JIANGHU_LEVELS[realm]);
}

std::string grade_card_title(const Dict& person, std::string_view grade_id,
                             people::PeopleHost* host) {
    people::BreakthroughPreview preview = people::breakthrough_preview(person, grade_id, host);
    // An invalid preview has no target to rely on, so the step is asked of the rules directly.
    int target = preview.valid ? preview.target_step : people::breakthrough_target_step(person);
    return std::string(people::breakthrough_grade_by_id(grade_id).name) +
           breakthrough_target_card_label(target);
}

std::vector<std::string> grade_card_stat_lines(const Dict& person, std::string_view grade_id,
                                               people::PeopleHost* host) {
    people::BreakthroughPreview p = people::breakthrough_preview(person, grade_id, host);
    auto line = [](const char* name, int64_t v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s+%lld", name, static_cast<long long>(v));
        return std::string(buf);
    };
    // One stat gain feeds the first four lines. Only the first is shortened by the formatter; the
    // others print every digit.
    return {std::string("攻击+") + NumberFormatter::compact(p.stat_gain), line("体魄", p.stat_gain),
            line("守御", p.stat_gain), line("身法", p.stat_gain), line("寿元", p.lifespan_gain)};
}

std::pair<std::string, std::string> split_stat_line(const std::string& line) {
    size_t plus = line.find('+');
    if (plus == std::string::npos) return {line, {}};
    return {line.substr(0, plus), line.substr(plus)};
}

CostBar breakthrough_cost_bar(int64_t funds, int64_t cost) {
    CostBar bar;
    bar.funds_text = NumberFormatter::compact(funds);
    bar.cost_text = NumberFormatter::compact(cost);
    // Compares the raw numbers, since two different amounts can shorten to the same text. Funds
    // equal to the cost are enough.
    bar.short_of_funds = funds < cost;
    bar.funds_color = bar.short_of_funds ? COST_SHORT_COLOR : COST_OK_COLOR;
    return bar;
}

const char* grade_title_outline_color(std::string_view grade_id) {
    if (grade_id == "spirit") return "#4a2f62";
    if (grade_id == "immortal") return "#6e4d18";
    return "#173324";
}

const char* grade_success_rate_color(std::string_view grade_id) {
    if (grade_id == "spirit") return "#73528e";
    if (grade_id == "immortal") return "#9b6f24";
    return "#2f8f4e";
}

bool parse_whole_number(const std::string& text, int64_t& out) {
    // Eighteen characters at most keeps the value below 10^18, so the int64_t sum below cannot
    // overflow.
    if (text.empty() || text.size() > 18) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    // A lone minus sign is not a number. On each failure `out` is left as it was.
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = text[0] == '-' ? -v : v;
    return true;
}

bool result_row_rolls(const std::string& old_text, const std::string& new_text) {
    int64_t a = 0, b = 0;
    // Compares values, not spelling: "007" and "7" do not roll. Text with a decimal point, a unit
    // or a leading plus fails to parse, so it does not roll either.
    return parse_whole_number(old_text, a) && parse_whole_number(new_text, b) && a != b;
}

double result_row_roll_duration(int64_t old_value, int64_t new_value) {
    double diff = std::fabs(static_cast<double>(new_value) - static_cast<double>(old_value));
    // Grows with the square root of the change, so large jumps don't drag on. A change of 100
    // takes 0.59 seconds; 5 or less stays at 0.32, and 275 or more at 0.82.
    return std::clamp(0.24 + std::sqrt(diff) * 0.035, 0.32, 0.82);
}

BatchRowData make_batch_row_data(const Dict& person, std::string_view grade_id,
                                 people::PeopleHost* host) {
    BatchRowData row;
    // The looked-up grade's own id is used from here on, so the preview, stored id and button text
    // all describe the same grade.
    const people::BreakthroughGrade& grade = people::breakthrough_grade_by_id(grade_id);
    people::BreakthroughPreview preview = people::breakthrough_preview(person, grade.id, host);
    StepProgress progress = breakthrough_character_top_progress(person);
    row.registry_no = people::person_registry_no(person);
    row.name = person.get_string("name", "角色");
    // The default above serves a missing name; this covers one stored as empty.
    if (row.name.empty()) row.name = "角色";
    int step = people::current_small_level(person);
    row.current_realm = people::jianghu_label_from_small_level(step);
    row.target_realm = preview.target_label;
    row.current_exp = NumberFormatter::compact(progress.current_total);
    row.required_exp = NumberFormatter::compact(progress.required_total);
    row.progress_ratio = progress.ratio;
    row.cost = NumberFormatter::compact(preview.cost);
    row.raw_cost = preview.cost;
    row.grade_id = std::string(grade.id);
    int target = preview.valid ? preview.target_step : step;
    int realm = std::clamp(people::cultivation_indices_from_step(target).realm, 0, 7);
    row.grade_button_text = std::string(grade.name) + std::string(people::JIANGHU_LEVELS[realm]);
    return row;
}

std::string selection_for(const GradeSelections& selections, int64_t registry_no) {
    auto it = selections.find(registry_no);
    // People without an entry count as "common", so the map need only hold those given a grade.
    return it == selections.end() ? "common" : it->second;
}

BatchPlan plan_batch_breakthrough(people::PeopleHost* host, const GradeSelections& selections,
                                  SeededRandom* rng) {
    BatchPlan plan;
    plan.people = people::breakthrough_ready_people(host);
    for (const Value& v : plan.people) {
        Dict person = v.as_dict();
        std::string grade = selection_for(selections, people::person_registry_no(person));
        int roll = static_cast<int>(people::randi_or_mid(rng, 1, 100));
        // Rolls and grades are pushed once per person, so index i means the same person in all
        // three lists; apply_batch_plan depends on that.
        plan.rolls.push_back(roll);
        plan.grades.push_back(grade);
        // The roll succeeds at or below the rate: with a rate of 60, a 60 counts and a 61 doesn't.
        if (roll <= std::clamp(people::breakthrough_grade_by_id(grade).success_rate, 0, 100))
            ++plan.planned_successes;
    }
    return plan;
}

BatchRowWindow batch_row_window(float offset, float visible_height, int rows) {
    const float step = BATCH_ROW_HEIGHT + BATCH_ROW_GAP;
    BatchRowWindow w;
    if (rows <= 0) return w;
    // With rows 160 apart, offset 400, height 635 and 20 rows, the view touches rows 2 to 6; one
    // spare on each side gives [1, 8).
    w.first = std::max(0, static_cast<int>(std::floor(offset / step)) - 1);
    w.end = std::min(rows, static_cast<int>(std::ceil((offset + visible_height) / step)) + 1);
    // An offset far past the end yields an empty window rather than a reversed one.
    w.end = std::max(w.end, w.first);
    return w;
}

float batch_content_height(int rows) {
    const int n = std::max(0, rows);
    return std::max(BATCH_FOUR_ROW_HEIGHT,
                    n * BATCH_ROW_HEIGHT + std::max(0, n - 1) * BATCH_ROW_GAP);
}

float batch_max_offset(int rows, float visible_height) {
    // Rounded up so that a fractional remainder can still be scrolled into view.
    return std::max(0.0f, std::ceil(batch_content_height(rows) - visible_height));
}

namespace {
float handle_travel(float track_height, float handle_height) {
    // The handle's free distance. At least 1, since callers divide by it.
    return std::max(1.0f, track_height - 4.0f - handle_height);
}
}  // namespace

float batch_handle_top(float offset, float max_offset, float track_height, float handle_height) {
    const float ratio = std::clamp(offset / std::max(1.0f, max_offset), 0.0f, 1.0f);
    // Multiplies rather than divides, so zero travel is allowed here: a handle filling the track
    // stays at 2.
    return 2.0f + ratio * std::max(0.0f, track_height - 4.0f - handle_height);
}

float batch_track_offset(float pointer_y, float track_height, float handle_height,
                         float max_offset) {
    // Inverse of batch_handle_top. With track 400, handle 96 and maximum offset 160, a pointer at
    // 200 gives 150 / 300, so offset 80.
    const float ratio = std::clamp(
        (pointer_y - 2.0f - handle_height * 0.5f) / handle_travel(track_height, handle_height),
        0.0f, 1.0f);
    return std::round(ratio * std::max(0.0f, max_offset));
}

float batch_handle_drag_offset(float offset, float dy, float max_offset, float track_height,
                               float handle_height) {
    // Nothing to scroll, and the division below needs a positive maximum.
    if (max_offset <= 0) return 0.0f;
    const float ratio = std::clamp(
        offset / max_offset + dy / handle_travel(track_height, handle_height), 0.0f, 1.0f);
    // Rounding means that a movement worth less than half a point returns a whole-number offset
    // unchanged.
    return std::round(ratio * max_offset);
}

BatchSummary summarize_batch(int successes, int failures, int refused) {
    BatchSummary s;
    s.successes = successes;
    s.failures = failures;
    s.refused = refused;
    char buf[160];
    std::snprintf(buf, sizeof buf, "一键突破完成：成功%d名，失败%d名", successes, failures);
    s.tip = buf;
    if (refused > 0) {
        std::string more = shell::authored_text("breakthrough.batch_refused");
        // Only the first placeholder is filled, its length being 7; text without one is appended
        // as it stands.
        if (size_t at = more.find("{count}"); at != std::string::npos)
            more.replace(at, 7, std::to_string(refused));
        s.tip += more;
    }
    s.tip_color = failures == 0 && refused == 0 ? "#2b8f4c" : "#c4723d";
    int tried = successes + failures;
    // Refusals don't weigh in. A tie sounds as success: 2 failures of 4 do, 3 of 5 don't.
    if (tried > 0) s.sound = failures * 2 > tried ? "breakthrough_failure" : "breakthrough_success";
    return s;
}

BatchSummary apply_batch_plan(const BatchPlan& plan, people::PeopleHost* host) {
    int successes = 0, failures = 0, refused = 0;
    if (!host) return summarize_batch(0, 0, 0);
    for (size_t i = 0; i < plan.people.size(); ++i) {
        Dict person = plan.people[i].as_dict();
        // Read afresh for each person, because earlier attempts have lowered the funds. A single
        // reading before the loop would count later refusals as failures.
        int64_t funds_before = host->state().get_int("funds", 0);
        bool ok =
            people::apply_person_breakthrough(person, plan.grades[i], host, false, plan.rolls[i]);
        // The rules charge every attempt; no charge means they refused.
        bool tried = ok || host->state().get_int("funds", 0) < funds_before;
        // Success is tested first, so it counts even if the funds did not drop.
        if (ok)
            ++successes;
        else if (tried)
            ++failures;
        else
            ++refused;
    }
    return summarize_batch(successes, failures, refused);
}

}  // namespace veltmar::breakthrough
