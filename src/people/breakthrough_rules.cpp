/*
 * Turns a person's banked cultivation into a step across a gate, or into a setback, and prices the
 * try from income, the target's realm and the grade. Preview, cost and readiness all start from
 * the gate found for the person's base step. breakthrough_person ties them together: it checks
 * readiness and funds, takes snapshots, pays, rolls, then rewrites the person and fills a result
 * that show_breakthrough_feedback displays. Dict is a shared handle, so a person passed by value
 * is still changed for the caller. The batch functions at the end pick ready roster members and
 * sum their costs.
 */
#include "people/breakthrough_rules.h"
#include "core/int_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "core/random.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/spirit_root_rules.h"
#include "people/stat_row_rules.h"

namespace veltmar::people {

namespace {

// The pattern must hold exactly two %s. Text past 511 bytes is cut off and does not overrun the
// buffer.
std::string format_text(const char* pattern, const std::string& a, const std::string& b) {
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, a.c_str(), b.c_str());
    return buf;
}

}  // namespace

Dict BreakthroughGrade::to_dict() const {
    return Dict{{"id", id},
                {"name", name},
                {"cost_multiplier", cost_multiplier},
                {"success_rate", success_rate},
                {"level_index", level_index}};
}

Dict BreakthroughPreview::to_dict() const {
    // An empty Dict lets callers test for "no target" without reading a flag.
    if (!valid) return Dict();
    return Dict{{"grade", grade.to_dict()},     {"target_step", target_step},
                {"target_label", target_label}, {"cost", cost},
                {"stat_gain", stat_gain},       {"lifespan_gain", lifespan_gain},
                {"success_rate", success_rate}};
}

// Ready means the base step leads to a breakthrough gate and the bank holds at least what that
// gate asks. Vacant places and the dead are turned away before the record is touched.
bool is_person_breakthrough_ready(Dict person) {
    if (person.empty() || is_person_vacant(person) || is_person_deceased(person)) return false;
    // Must run before the reads below, because the base step and the banked martial_exp only have
    // their bank meaning once the person is in bank form.
    ensure_cultivation_bank_model(person);
    int base = clamp_step(person.get_int("cultivation_base_step", 0));
    int gate = cultivation_gate_step_for_step(base);
    if (!is_breakthrough_gate(gate)) return false;
    // Measure from the base's own gate, whatever marker is stored (no copy of the person:
    // the batch notice asks this of every person).
    return std::max<int64_t>(0, person.get_int("martial_exp", 0)) >=
           own_gate_required_martial_exp(person);
}

// Gives the step behind the gate whether or not enough is banked, so a preview can be drawn early.
// A negative result means there is nothing to break through to.
int breakthrough_target_step(Dict person) {
    if (person.empty()) return -1;
    ensure_cultivation_bank_model(person);
    int base = clamp_step(person.get_int("cultivation_base_step", 0));
    return breakthrough_target_step_for_gate(cultivation_gate_step_for_step(base));
}

const BreakthroughGrade& breakthrough_grade_by_id(std::string_view grade_id) {
    for (const auto& grade : BREAKTHROUGH_GRADES) {
        if (grade.id == grade_id) return grade;
    }
    // The reference points into a constant table, so it stays valid for the whole run of the
    // program.
    return BREAKTHROUGH_GRADES[0];
}

// Any id other than spirit and immortal gains 1, in line with the fallback to the common grade.
int64_t breakthrough_stat_base_gain_for_grade_id(std::string_view grade_id) {
    if (grade_id == "spirit") return 2;
    if (grade_id == "immortal") return 5;
    return 1;
}

double spirit_root_growth_factor(int64_t root_index) {
    return spirit_root_growth_multiplier(root_index);
}

// Scales the grade's base gain by the spirit root and keeps at least 1. With a factor of 1.2 the
// spirit grade's 2 becomes 2.4 and is stored as 2.
int64_t breakthrough_stat_gain_for_grade_id(std::string_view grade_id, int64_t root_index) {
    double gain = static_cast<double>(breakthrough_stat_base_gain_for_grade_id(grade_id)) *
                  spirit_root_growth_factor(root_index);
    return std::max<int64_t>(1, round_to_int(gain));
}

// Rounds towards zero to a tidy figure, ignoring the sign. From 100 upwards two leading digits
// stay, so 987 gives 980 and 12345 gives 12300. From 10 to 99 only the tens stay, so 47 gives 40.
// Single digits pass, and 0 becomes 1.
int64_t first_two_digits_place_value(int64_t value) {
    int64_t a = value < 0 ? -value : value;
    if (a < 10) return std::max<int64_t>(1, a);
    if (a < 100) return a / 10 * 10;
    // Place grows by tens until the quotient has two digits: for 12345 it stops at 1000, where the
    // quotient is 12.
    int64_t place = 1;
    while (a / place >= 100) place *= 10;
    return std::max<int64_t>(1, a / place * place);
}

// The exponent above 1 makes late steps worth far more than early ones. Step 0 gives 100, step 109
// (p = 0.5) about 3043, and step 218 the full 10000.
int64_t breakthrough_lifespan_realm_basis(int64_t target_step) {
    double p = clamp_step(target_step) / 218.0;
    return std::clamp<int64_t>(round_to_int(100.0 + std::pow(p, 1.75) * 9900.0), 80, 10000);
}

// The person plays no part; only the target step and the grade count. Step 109 with the spirit
// grade gives 3043 * 1.6, about 4869, which is cut to 4800.
int64_t breakthrough_lifespan_gain(const Dict& /*person*/, int64_t target_step,
                                   std::string_view grade_id) {
    const BreakthroughGrade& grade = breakthrough_grade_by_id(grade_id);
    double multiplier = grade.id == "spirit" ? 1.6 : (grade.id == "immortal" ? 2.4 : 1.0);
    double basis = static_cast<double>(breakthrough_lifespan_realm_basis(target_step));
    return first_two_digits_place_value(round_to_int(basis * multiplier));
}

// Income times months times the grade's multiplier, passed through spirit_stone_value and never
// below 1. An income of 50, a target in realm 2 and the spirit grade come to 50 * 180 * 3 = 27000
// before that conversion. Without a target the cost is 0.
int64_t breakthrough_cost(Dict person, std::string_view grade_id, PeopleHost* host) {
    int target = breakthrough_target_step(person);
    if (target < 0) return 0;
    const BreakthroughGrade& grade = breakthrough_grade_by_id(grade_id);
    int realm = cultivation_indices_from_step(target).realm;
    // The clamp keeps the index inside the table for any realm value and skips entry 0.
    int64_t months = BREAKTHROUGH_REALM_COST_MONTHS[std::clamp(realm, 1, 7)];
    // The floor of 10 keeps a person with little or no income from breaking through almost for
    // free.
    int64_t income = std::max<int64_t>(10, effective_martial_points(person, host));
    double cost = static_cast<double>(income) * static_cast<double>(months) * grade.cost_multiplier;
    return std::max<int64_t>(1, spirit_stone_value(cost));
}

BreakthroughPreview breakthrough_preview(Dict person, std::string_view grade_id, PeopleHost* host) {
    BreakthroughPreview preview;
    int target = breakthrough_target_step(person);
    if (target < 0) return preview;
    const BreakthroughGrade& grade = breakthrough_grade_by_id(grade_id);
    preview.valid = true;
    preview.grade = grade;
    preview.target_step = target;
    preview.target_label = jianghu_label_from_small_level(target);
    preview.cost = breakthrough_cost(person, grade.id, host);
    preview.stat_gain =
        breakthrough_stat_gain_for_grade_id(grade.id, person_spirit_root_tier(person));
    preview.lifespan_gain = breakthrough_lifespan_gain(person, target, grade.id);
    preview.success_rate = grade.success_rate;
    return preview;
}

// A lifespan of 500 loses ceil(5.5) = 6, and one of 100 loses ceil(1.1) = 2. A missing or zero
// lifespan counts as 1 and loses 1. The two zero entries state that comprehension and initiative
// are not taken.
Dict breakthrough_failure_losses(const Dict& person) {
    double lifespan = static_cast<double>(std::max<int64_t>(1, person.get_int("lifespan", 0)));
    int64_t loss = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(lifespan * 0.011)));
    return Dict{{"comprehension", int64_t{0}}, {"initiative", int64_t{0}}, {"lifespan", loss}};
}

// Call this after the step and attributes have their final values, since the daily rates are
// worked out from them and stored, and would otherwise stay at the old level.
void refresh_breakthrough_person_runtime_stats(Dict person, PeopleHost* host) {
    if (person.empty() || is_person_deceased(person)) return;
    bool leader = is_leader_person(person, host);
    int root = person_spirit_root_tier(person);
    person.set("martial_exp_daily", martial_exp_daily_for_comprehension(
                                        effective_comprehension(person, host), root, leader));
    person.set("sect_contribution_daily",
               spirit_income_for_level(
                   effective_initiative(person, host), root, current_small_level(person),
                   is_leadership_post(person.get_string("member_post"), host), leader));
    person.set("monthly_stipend", yearly_stipend_for_person(person, host));
    // The leader's martial_exp is also held in the host's state, so it has to follow the person's
    // bank here or the two would differ.
    if (leader) {
        if (host) host->state().set("martial_exp", person.get_int("martial_exp", 0));
        person.set("stats", build_leader_stats(person, host));
    }
}

Dict make_breakthrough_result_row(std::string_view label, const Value& old_value,
                                  const Value& new_value) {
    // Numbers are shortened and strings kept as they are, which lets one row builder serve both
    // realm labels and amounts.
    auto text = [](const Value& v) -> std::string {
        if (v.is_number()) return NumberFormatter::compact(v);
        if (v.is_string()) return v.str();
        return v.debug_string();
    };
    return Dict{{"label", label}, {"old", text(old_value)}, {"new", text(new_value)}};
}

// Every exit before the payment leaves funds and attributes alone. After it, either branch writes
// the person, an experience entry, fresh runtime stats and the result rows.
BreakthroughResult breakthrough_person(Dict person, std::string_view grade_id, PeopleHost* host,
                                       int planned_roll) {
    BreakthroughResult result;
    if (!host || !is_person_breakthrough_ready(person)) {
        result.outcome = BreakthroughOutcome::NotReady;
        result.message = "此人尚未修至当前关口。";
        return result;
    }
    BreakthroughPreview preview = breakthrough_preview(person, grade_id, host);
    // The outcome is still Invalid here, its default, and show_breakthrough_feedback stays silent
    // on it.
    if (!preview.valid) return result;
    const BreakthroughGrade& grade = preview.grade;
    Dict state = host->state();
    int64_t funds = state.get_int("funds", 0);
    // Funds equal to the cost are enough. This test has to come before the deduction, which is not
    // checked again.
    if (funds < preview.cost) {
        result.outcome = BreakthroughOutcome::NeedsFunds;
        return result;
    }

    // Snapshots must be taken before any write: the result rows need the old values, and the
    // failure branch puts two of them back.
    int before_step = current_small_level(person);
    int64_t before_vitality = person.get_int("vitality", 0);
    int64_t before_attack = person.get_int("attack", 0);
    int64_t before_defense = person.get_int("defense", 0);
    int64_t before_speed = person.get_int("speed", 0);
    int64_t before_comprehension = person.get_int("comprehension", 0);
    int64_t before_initiative = person.get_int("initiative", 0);
    int64_t before_lifespan = person.get_int("lifespan", 0);
    int64_t required = breakthrough_required_martial_exp(person);
    int64_t banked = std::max<int64_t>(0, person.get_int("martial_exp", 0));
    // With 1200 banked and 1000 required, 200 remain. The required part is spent on success and
    // failure alike.
    int64_t remaining = std::max<int64_t>(0, banked - required);

    // Paid before the roll, so a failure gives nothing back. The state is a shared handle, and
    // this write reaches the host's funds.
    state.set("funds", funds - preview.cost);
    host->increment_task_metric("funds_spent", preview.cost);

    // Zero or a negative planned roll means a fresh draw, which is made even for the immortal
    // grade that ignores its result.
    int roll = planned_roll >= 1 ? planned_roll : static_cast<int>(host_randi_range(host, 1, 100));
    // A roll equal to the rate still succeeds, so rate 50 wins on 1 to 50. The immortal grade wins
    // whatever the roll.
    bool success = grade.id == "immortal" || roll <= std::clamp(grade.success_rate, 0, 100);
    std::string grade_name(grade.name);
    std::string grade_color = level_color_hex(grade.level_index);
    std::string name = person.get_string("name", "角色");
    if (name.empty()) name = "角色";
    // A batch run sets this to hold back the screen refresh in both branches; the changes to the
    // data are made regardless.
    bool deferred = host->batch_breakthrough_ui_deferred();

    if (success) {
        // The surplus opens the new segment, so experience beyond the gate's demand is not lost on
        // success.
        start_cultivation_bank_segment(person, preview.target_step, remaining);
        update_person_jianghu_level(person, host, false);
        for (const char* key : {"vitality", "attack", "defense", "speed"}) {
            // The dharma cap can swallow part of the gain: at a cap of 300, 299 plus 5 is stored
            // as 300. The result rows read the stored value back and so show the real change.
            person.set(key, clamped_base_attribute_value(
                                person, key, person.get_int(key, 0) + preview.stat_gain));
        }
        person.set("lifespan", person.get_int("lifespan", 0) + preview.lifespan_gain);
        update_person_jianghu_level(person, host, false);

        // A missing or malformed history starts as an empty list. That new list is not yet part of
        // the person, which is why it is set back after the push.
        const Value* history_value = person.find("breakthrough_grade_history");
        Array history =
            (history_value && history_value->is_array()) ? history_value->as_array() : Array();
        history.push_back(Dict{{"year", state.get_int("year", 1)},
                               {"month", state.get_int("month", 1)},
                               {"day", state.get_int("day", 1)},
                               {"grade", grade_name},
                               {"target", preview.target_label}});
        person.set("breakthrough_grade_history", history);

        char text[512];
        std::snprintf(text, sizeof text, "以%s突破至%s，耗费%s灵石与%s修行值。", grade_name.c_str(),
                      preview.target_label.c_str(), NumberFormatter::compact(preview.cost).c_str(),
                      NumberFormatter::compact(required).c_str());
        host->add_person_experience(person, "境界", preview.target_label, text, grade_color);
        // Runs after the step, attributes and lifespan are final, and before the screen refresh
        // that may show them.
        refresh_breakthrough_person_runtime_stats(person, host);
        host->increment_task_metric("breakthroughs", 1);
        if (!deferred) host->refresh_after_breakthrough(person, true);
        result.outcome = BreakthroughOutcome::Succeeded;
        result.rows = Array{
            make_breakthrough_result_row(
                "境界", jianghu_detailed_label_from_small_level(before_step),
                jianghu_detailed_label_from_small_level(current_small_level(person))),
            make_breakthrough_result_row("体魄", before_vitality, person.get_int("vitality")),
            make_breakthrough_result_row("攻击", before_attack, person.get_int("attack")),
            make_breakthrough_result_row("守御", before_defense, person.get_int("defense")),
            make_breakthrough_result_row("身法", before_speed, person.get_int("speed")),
            make_breakthrough_result_row("寿元", before_lifespan, person.get_int("lifespan")),
        };
        result.message = format_text("%s突破至%s", name, preview.target_label);
        result.colour = grade_color;
        return result;
    }

    // A failure costs the experience spanned by one or two small steps on top of the required
    // amount. Suppose step 30 starts at 5000, step 29 at 4700 and step 28 at 4400. With count 2
    // and 200 remaining, the loss is 600, the new total is 5000 + 200 - 600 = 4600, and the person
    // lands on step 28 with 200 left.
    int64_t count = host_randi_range(host, 1, 2);
    int boundary = static_cast<int>(std::max<int64_t>(0, before_step - count));
    int64_t before_total = cultivation_exp_for_step(before_step);
    // At least 1 is lost, even at step 0 where the boundary equals the starting step.
    int64_t extra_loss = std::max<int64_t>(1, before_total - cultivation_exp_for_step(boundary));
    int64_t after_loss_total = std::max<int64_t>(0, before_total + remaining - extra_loss);
    // The cap matters when the surplus is large: without it, the leftover experience could place a
    // failed person on a step beyond the one they started from. A surplus that covers the loss
    // keeps the step.
    int failed_step = std::min(before_step, cultivation_step_for_exp(after_loss_total));
    int64_t failed_remaining =
        std::max<int64_t>(0, after_loss_total - cultivation_exp_for_step(failed_step));
    int64_t total_loss = required + extra_loss;
    // Worked out from the lifespan as it was before this branch writes a lower one.
    int64_t lifespan_loss = breakthrough_failure_losses(person).get_int("lifespan", 1);

    start_cultivation_bank_segment(person, failed_step, failed_remaining);
    update_person_jianghu_level(person, host, true);
    // Put back after the level update, so whatever that call does to these two attributes, a
    // failure leaves them unchanged.
    person.set("comprehension", before_comprehension);
    person.set("initiative", before_initiative);
    // The loss stops one above the displayed age. At age 80 with lifespan 81 and a loss of 2, the
    // result is 81 and not 79, so the failure itself does not use up the person's remaining years.
    int64_t floor_lifespan = std::max<int64_t>(displayed_age(person) + 1, 1);
    person.set("lifespan", std::max(floor_lifespan, before_lifespan - lifespan_loss));
    // Comes after comprehension and initiative are restored, because both daily rates depend on
    // them.
    refresh_breakthrough_person_runtime_stats(person, host);

    std::string outcome = failed_step == before_step
                              ? "保住" + jianghu_detailed_label_from_small_level(before_step)
                              : "境界跌落至" + jianghu_detailed_label_from_small_level(failed_step);
    char text[768];
    std::snprintf(text, sizeof text,
                  "以%s突破至%s失败，耗费%s灵石；本次所需修行值已消耗，并额外损失%d个小阶修行值，"
                  "共扣除%s，%s。",
                  grade_name.c_str(), preview.target_label.c_str(),
                  NumberFormatter::compact(preview.cost).c_str(), static_cast<int>(count),
                  NumberFormatter::compact(total_loss).c_str(), outcome.c_str());
    std::string failure_color(BREAKTHROUGH_FAILURE_COLOR);
    host->add_person_experience(person, "境界", "突破失败", text, failure_color);
    if (!deferred) host->refresh_after_breakthrough(person, false);
    result.outcome = BreakthroughOutcome::Failed;
    result.rows = Array{
        make_breakthrough_result_row("境界", jianghu_detailed_label_from_small_level(before_step),
                                     jianghu_detailed_label_from_small_level(failed_step)),
        make_breakthrough_result_row("修行值", banked, failed_remaining),
        make_breakthrough_result_row("悟性", before_comprehension, person.get_int("comprehension")),
        make_breakthrough_result_row("道心", before_initiative, person.get_int("initiative")),
        make_breakthrough_result_row("寿元", before_lifespan, person.get_int("lifespan")),
    };
    result.message =
        format_text("%s突破失败，耗费%s灵石", name, NumberFormatter::compact(preview.cost));
    result.colour = failure_color;
    return result;
}

// Only reads the result, so it can be skipped or run later without changing what the attempt did.
void show_breakthrough_feedback(const BreakthroughResult& result, const Dict& person,
                                PeopleHost* host) {
    if (!host) return;
    switch (result.outcome) {
        case BreakthroughOutcome::NotReady:
            host->show_notice(result.message);
            return;
        case BreakthroughOutcome::NeedsFunds:
            host->open_funds_supply_dialog();
            return;
        case BreakthroughOutcome::Succeeded:
        case BreakthroughOutcome::Failed:
            // The dialog call reports whether it opened; if it did not, the short message appears
            // as a tip so that the player still learns the outcome.
            if (!host->open_breakthrough_result_dialog(person, result.succeeded(), result.rows))
                host->show_small_tip(result.message, result.colour);
            return;
        case BreakthroughOutcome::Invalid:
            return;
    }
}

// The person and the funds change even when feedback is off. A false return covers failure, lack
// of funds and not being ready alike; use breakthrough_person to tell them apart.
bool apply_person_breakthrough(Dict person, std::string_view grade_id, PeopleHost* host,
                               bool show_feedback, int planned_roll) {
    BreakthroughResult result = breakthrough_person(person, grade_id, host, planned_roll);
    if (show_feedback) show_breakthrough_feedback(result, person, host);
    return result.succeeded();
}

// Vacant and dead entries do not count, so a dead elder cannot hold the bar up. The result is 0
// without a host or without living members.
int strongest_roster_small_level(PeopleHost* host) {
    if (!host) return 0;
    int strongest = 0;
    for (const Value& entry : host->roster()) {
        Dict person = entry.as_dict();
        if (person.empty() || is_person_vacant(person) || is_person_deceased(person)) continue;
        strongest = std::max(strongest, current_small_level(person));
    }
    return strongest;
}

// Anyone level with the strongest is left out, even if several share that step: with ready people
// at 30, 30 and 24, only the one at 24 is listed. The entries are the roster's own records, so a
// breakthrough applied to them changes the roster.
Array breakthrough_ready_people(PeopleHost* host) {
    Array out;
    if (!host) return out;
    int strongest = strongest_roster_small_level(host);
    const Array roster = host->roster();
    for (const Value& entry : roster) {
        Dict person = entry.as_dict();
        if (person.empty() || is_person_vacant(person) || is_person_deceased(person)) continue;
        if (!is_person_breakthrough_ready(person)) continue;
        if (current_small_level(person) < strongest) out.push_back(person);
    }
    return out;
}

// Builds the full list on each call, walking the roster twice, so the price grows with the roster.
bool has_batch_breakthrough_ready(PeopleHost* host) {
    return !breakthrough_ready_people(host).empty();
}

// Prices each person at the grade chosen for their registry number. A null host is harmless,
// because the list is then empty and the loop body never runs.
int64_t batch_breakthrough_total_cost(PeopleHost* host) {
    int64_t total = 0;
    for (const Value& entry : breakthrough_ready_people(host)) {
        Dict person = entry.as_dict();
        total += breakthrough_cost(
            person, host->batch_breakthrough_selection(person_registry_no(person)), host);
    }
    return total;
}

}  // namespace veltmar::people
