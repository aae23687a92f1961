#include "breakthrough/breakthrough_module.h"

#include "people/breakthrough_rules.h"
#include "people/cultivation_rules.h"
#include "people/person_rules.h"
#include "shell/feature_module.h"
#include "shell/host.h"

namespace veltmar {

namespace breakthrough {

BreakthroughFields& breakthrough_fields(Host& host) {
    return host.features.fields<BreakthroughFields>();
}

int draw_pending_breakthrough(Host& host, const Dict& person, const std::string& grade_id) {
    BreakthroughFields& f = breakthrough_fields(host);
    f.pending.active = true;
    f.pending.person = person;
    f.pending.grade_id = grade_id;
    f.pending.roll = static_cast<int>(host.rng.randi_range(1, 100));
    return f.pending.roll;
}

bool settle_pending_breakthrough(Host& host, bool feedback, bool* succeeded) {
    BreakthroughFields& f = breakthrough_fields(host);
    if (!f.pending.active) return false;
    PendingBreakthrough p = f.pending;
    f.pending = PendingBreakthrough();
    bool ok = people::apply_person_breakthrough(p.person, p.grade_id, &host.people_host, feedback,
                                                p.roll);
    if (succeeded) *succeeded = ok;
    if (!feedback) {
        std::string name = p.person.get_string("name", "角色");
        if (name.empty()) name = "角色";
        if (ok)
            shell::show_small_tip(
                host,
                name + "突破至" +
                    people::jianghu_label_from_small_level(people::current_small_level(p.person)),
                "#2b8f4c");
        else
            shell::show_small_tip(host, name + "突破失败", "#c4233e");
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

bool settle_pending_batch(Host& host, BatchSummary& summary, bool save) {
    BreakthroughFields& f = breakthrough_fields(host);
    if (!f.batch_pending) return false;
    BatchPlan plan = f.batch_plan;
    f.batch_pending = false;
    f.batch_plan = BatchPlan();
    f.batch_ui_deferred = true;
    summary = apply_batch_plan(plan, &host.people_host);
    f.batch_ui_deferred = false;
    if (save) shell::save_game(host);
    return true;
}

}  // namespace breakthrough

namespace features {

const shell::FeatureModule& breakthrough_module() {
    static const shell::FeatureModule module = [] {
        shell::FeatureModule m;
        m.name = "breakthrough";
        m.install = [](Host& host) { breakthrough::breakthrough_fields(host); };
        // A new sect or a deleted save forgets the batch grades and any unapplied roll.
        m.new_game = [](Host& host) {
            breakthrough::breakthrough_fields(host) = breakthrough::BreakthroughFields();
        };
        return m;
    }();
    return module;
}

}  // namespace features

}  // namespace veltmar
