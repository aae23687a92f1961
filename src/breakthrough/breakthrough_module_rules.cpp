/*
 * Holds breakthrough rolls between the press that draws them and the moment they are applied, for
 * one person or a batch. Drawing stores them in the host's breakthrough fields; settling empties
 * that store first and applies them afterwards, so a roll counts once even if several callers
 * settle. The module descriptor offers the batch choices to the people rules and keeps the stored
 * grades in step with new games, departed persons and rollbacks.
 */
#include "breakthrough/breakthrough_module.h"

#include <cstdio>
#include <cstdlib>

#include "core/number_formatter.h"

#include "people/breakthrough_rules.h"
#include "people/cultivation_rules.h"
#include "people/person_rules.h"
#include "registry/feature_module.h"
#include "shell/host.h"

namespace veltmar {

namespace breakthrough {

BreakthroughFields& breakthrough_fields(Host& host) {
    return host.features.fields<BreakthroughFields>();
}

// One record is held at a time: drawing again replaces a roll that has not been settled.
int draw_pending_breakthrough(Host& host, const Dict& person, const std::string& grade_id) {
    BreakthroughFields& f = breakthrough_fields(host);
    f.pending.active = true;
    f.pending.person = person;
    f.pending.grade_id = grade_id;
    f.pending.roll = static_cast<int>(host.rng.randi_range(1, 100));
    return f.pending.roll;
}

// `succeeded` is written only when a roll was pending; on a false return it keeps the caller's
// value.
bool settle_pending_breakthrough(Host& host, bool feedback, bool* succeeded) {
    BreakthroughFields& f = breakthrough_fields(host);
    if (!f.pending.active) return false;
    PendingBreakthrough p = f.pending;
    // Emptied before the rule runs, because the rule can open or close screens that settle again;
    // such a call finds nothing pending.
    f.pending = PendingBreakthrough();
    // The tip names the cost and the target as they stood at the press.
    const people::BreakthroughPreview preview =
        people::breakthrough_preview(p.person, p.grade_id, &host.people_host);
    const int64_t funds_before = host.roster.state.get_int("funds", 0);
    bool ok = people::apply_person_breakthrough(p.person, p.grade_id, &host.people_host, feedback,
                                                p.roll);
    // A failed try is told from a refusal by the funds. From 500 down to 380 without success is a
    // paid failure, which gets a tip and a save when feedback is off; 500 before and after is a
    // refusal and gets neither.
    if (succeeded) *succeeded = ok;
    // Nothing charged: the rules refused (the month moved on meanwhile); nothing to tell.
    const bool tried = ok || host.roster.state.get_int("funds", 0) < funds_before;
    if (!feedback && tried) {
        std::string name = p.person.get_string("name", "角色");
        // The default above covers a missing name; this covers one that is present but empty.
        if (name.empty()) name = "角色";
        char buf[256];
        if (ok) {
            std::snprintf(
                buf, sizeof buf, "%s突破至%s", name.c_str(),
                people::jianghu_label_from_small_level(people::current_small_level(p.person))
                    .c_str());
            shell::show_small_tip(host, buf, "#2b8f4c");
        } else {
            std::snprintf(buf, sizeof buf, "%s突破失败，耗费%s灵石", name.c_str(),
                          NumberFormatter::compact(preview.cost).c_str());
            shell::show_small_tip(host, buf, "#c4233e");
        }
        shell::save_game(host);
    }
    return true;
}

const BatchPlan& draw_pending_batch(Host& host) {
    BreakthroughFields& f = breakthrough_fields(host);
    f.batch_plan = plan_batch_breakthrough(&host.people_host, f.batch_selections, &host.rng);
    f.batch_pending = true;
    return f.batch_plan;
}

// `summary` is written only when a batch was pending.
bool settle_pending_batch(Host& host, BatchSummary& summary, bool save) {
    BreakthroughFields& f = breakthrough_fields(host);
    if (!f.batch_pending) return false;
    BatchPlan plan = f.batch_plan;
    // The plan is copied and cleared before it is applied, so a nested call cannot apply it twice.
    f.batch_pending = false;
    f.batch_plan = BatchPlan();
    // Raised only around the applying, so the save and the caller's refreshes run with it lowered.
    f.batch_ui_deferred = true;
    summary = apply_batch_plan(plan, &host.people_host);
    f.batch_ui_deferred = false;
    if (save) shell::save_game(host);
    return true;
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "breakthrough";
        m.install = [](Host& host) {
            host.features.provide<people::BreakthroughChoices>(
                breakthrough::breakthrough_fields(host));
        };
        // A new sect or a deleted save forgets the batch grades and any unapplied roll.
        m.new_game = [](Host& host) {
            breakthrough::breakthrough_fields(host) = breakthrough::BreakthroughFields();
        };
        // A person who dies or is expelled leaves the batch grades; a rolled-back expulsion
        // puts the grades back.
        m.forget_person = [](Host& host, int64_t registry_no) {
            breakthrough::breakthrough_fields(host).batch_selections.erase(registry_no);
        };
        // Registry numbers become decimal text keys, 42 as "42", and restore_selections parses
        // them back.
        m.snapshot_selections = [](Host& host) {
            Dict taken;
            for (const auto& [reg, grade] :
                 breakthrough::breakthrough_fields(host).batch_selections)
                taken.set(std::to_string(reg), grade);
            return Value(taken);
        };
        m.restore_selections = [](Host& host, const Value& taken) {
            auto& selections = breakthrough::breakthrough_fields(host).batch_selections;
            // Cleared first, so the snapshot replaces the current grades instead of mixing with
            // them; a value that is no dictionary leaves none.
            selections.clear();
            if (!taken.is_dict()) return;
            for (const auto& [reg, grade] : taken.as_dict())
                selections[std::strtoll(reg.c_str(), nullptr, 10)] = grade.as_string();
        };
        return m;
    }();
    return module;
}

}  // namespace breakthrough

}  // namespace veltmar
