// The yunyou feature's rules side: the state keys `yunyou` and `relic_collection` with their
// start values, their repair at a new game and after every load, the relic effects it
// offers the people, and the relic effect the market's safe box reads.

#include <algorithm>

#include "daily/relic_effects_rules.h"
#include "items/fangshi_rules.h"
#include "people/attribute_rules.h"
#include "people/people_services.h"
#include "people/person_rules.h"
#include "platform/clock.h"
#include "registry/feature_module.h"
#include "sect/roster_rules.h"
#include "sect/stipend_rules.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "shell/loading_task_rules.h"
#include "xuhai/xuhai_relic_progress.h"
#include "yunyou/relic_collection_catalog.h"
#include "yunyou/relic_collection_rules.h"
#include "yunyou/relic_expedition_progress_rules.h"
#include "yunyou/yunyou_module.h"
#include "yunyou/yunyou_rules.h"

namespace veltmar {

namespace yunyou {

Dict& HostYunyou::state() {
    return host_.roster.state;
}

Array HostYunyou::roster() {
    return sect::get_roster(host_.roster);
}

Dict HostYunyou::find_person_by_registry(int64_t registry_no) {
    // A negative number stands for nobody, so the roster is not searched and the empty Dict means
    // "not found".
    if (registry_no < 0) return Dict();
    return sect::find_person_by_registry(host_.roster, registry_no);
}

int64_t HostYunyou::base_attribute_value(const Dict& person, std::string_view stat) {
    return people::base_attribute_value(person, stat, &host_.people_host);
}

int HostYunyou::xuhai_highest_realm_reached() {
    // The strongest living member's realm is only one input: the shell rule weighs it together
    // with the state, and may raise the state's key. Vacant and deceased entries are skipped, and
    // a roster without living members passes 0.
    int strongest = 0;
    for (const Value& v : sect::get_roster(host_.roster)) {
        if (!v.is_dict()) continue;
        const Dict p = v.as_dict();
        if (p.get_bool("vacant", false) || people::is_person_deceased(p)) continue;
        strongest = std::max<int>(strongest, static_cast<int>(p.get_int("jianghu_level_index", 0)));
    }
    return shell::xuhai_highest_realm_reached(host_.roster.state, strongest);
}

bool HostYunyou::commit_state(Dict candidate) {
    return shell::commit_state(host_, std::move(candidate));
}

std::string HostYunyou::save_failure_reason() {
    return shell::save_failure_reason(host_);
}

uint64_t HostYunyou::departure_seed(int64_t index, int64_t start) {
    // A squad is away until it returns, so its index and start name one departure.
    return host_.stream_seed("yunyou_departure|" + std::to_string(index) + "|" +
                             std::to_string(start));
}

namespace {

// The collection's effects and the dividend's parts, and the people's view of them.
struct RelicSource : daily::RelicEffectsSource, people::RelicEffects {
    // Must be set before the effects, membership, preview or dividend calls, which use it
    // directly. `blessing_active` and `total_monthly_martial_points` also answer without it, with
    // false and 0. `install` sets it before providing the source.
    Host* host = nullptr;
    Dict collection_effects() override { return daily::relic_collection_effects(*host); }
    bool collection_member(const Dict& person) override {
        return daily::relic_collection_member(*host, person);
    }
    void set_preview_people(const Array& people) override {
        host->features.fields<daily::RelicEffectCache>().preview_people = people;
    }
    int64_t monthly_dividend() override { return daily::relic_monthly_dividend(*host); }
    // Works on the collection passed in, not the live one, so a caller can ask about a candidate
    // state that has not been committed.
    Dict relic_effects(const Dict& collection) override { return yunyou::effects(collection); }
    bool blessing_active() override { return host && items::blessing_active(host->roster.state); }
    int64_t total_monthly_martial_points(bool include_blessing) override {
        return host ? sect::total_monthly_martial_points(host->sect_host, include_blessing) : 0;
    }
    // The offline reward weighs its hours by the relics in force and then forgets them.
    Dict offline_multipliers(const Dict& state, int64_t from_unix, int64_t to_unix) override {
        return yunyou::offline_multipliers(state, from_unix, to_unix);
    }
    void prune_economy_periods(Dict& collection, int64_t from_unix) override {
        yunyou::prune_economy_periods(collection, from_unix);
    }
};

// An expedition run's numbering and its one settlement.
struct RunProgress : xuhai::RelicRunProgress {
    Begun begin_run(const Dict& collection, const std::string& route_id,
                    const Dict& effects) override {
        // The collection comes in as const and the numbered one goes back beside the run. The
        // caller has to store both, or the run's record is lost.
        const Dict r = yunyou::begin_run(collection, route_id, effects);
        return Begun{r.get_dict("collection"), r.get_dict("run")};
    }
    Prepared prepare_settlement(const Dict& collection, const Dict& run, bool success) override {
        const Dict r = yunyou::prepare_settlement(collection, run, success);
        // A result without the `duplicate` key counts as a first settlement. As with `begin_run`,
        // the changed collection is returned for the caller to keep.
        return Prepared{r.get_dict("collection"), r.get_bool("duplicate", false)};
    }
    bool supported(const Dict& collection) override { return yunyou::supported(collection); }
    bool is_relic(const std::string& id) override { return yunyou::is_relic(id); }
};

void repair_records(Dict& state, int64_t now) {
    yunyou::ensure(state);
    // The stored value is passed on whatever its type, even when the key is missing, and the
    // normalized result replaces it. The time comes from the caller, so one repair uses a single
    // moment.
    state.set("relic_collection", yunyou::normalize(state.get("relic_collection"), now));
}

}  // namespace

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "yunyou";
        m.state_keys = {"yunyou", "relic_collection"};
        m.start_state = [](Dict& s) {
            yunyou::ensure(s);
            s.set("relic_collection", yunyou::normalize(Dict(), platform::unix_time()));
        };
        m.new_game = [](Host& host) {
            Dict& state = host.roster.state;
            // Normalizing an empty Dict builds a fresh collection, so nothing of an earlier game's
            // relics carries over. `ensure_loaded` instead normalizes what the save holds.
            state.set("relic_collection", yunyou::normalize(Dict(), platform::unix_time()));
            yunyou::ensure(state);
        };
        m.ensure_loaded = [](Host& host) {
            yunyou::repair_records(host.roster.state, platform::unix_time());
        };
        m.loading_tasks = [](Host& host, std::vector<registry::LoadingTask>& tasks) {
            // Looks the hooks up without requiring them: with no screens installed there is no
            // `step` and the loading screen gets no relic task.
            yunyou::RelicWarmup* warm = host.features.find_fields<yunyou::RelicWarmup>();
            if (!warm || !warm->step) return;
            registry::LoadingTask task;
            task.name = "藏珍录";
            // Read once, when the task list is built, while the progress below is read again after
            // each step. Both count in the same units, so progress can be set against the total.
            task.total = warm->total();
            task.kind = registry::LoadingStep::RELICS;
            task.step = [warm](double& progress) {
                // Each call does at most about one frame budget of work and returns true once the
                // warm-up is finished, so the loading screen can draw between calls.
                const bool done = warm->step(shell::LOADING_FRAME_BUDGET_USEC);
                progress = warm->completed();
                return done;
            };
            tasks.push_back(std::move(task));
        };
        m.reset_caches = [](Host& host) {
            host.features.fields<daily::RelicEffectCache>().clear();
        };
        m.after_commit = [](Host& host) {
            // A host without screens may have no such fields, and the fields may exist before
            // `sync` is filled, so both are checked.
            auto* views = host.features.find_fields<yunyou::ReturnStorageViews>();
            if (views && views->sync) views->sync();
        };
        m.install = [](Host& host) {
            // One object serves both interfaces provided below, so the daily rules and the people
            // rules see the same source.
            auto& source = host.features.fields<yunyou::RelicSource>();
            source.host = &host;
            host.features.provide<daily::RelicEffectsSource>(source);
            host.features.provide<people::RelicEffects>(source);
            host.features.provide<xuhai::RelicRunProgress>(
                host.features.fields<yunyou::RunProgress>());
            // The hook captures no host and reads only the state it is given. The effects are
            // worked out again on each call, and a state whose collection is missing or not a Dict
            // gives 0.0.
            items::fangshi_hooks().relic_effect = [](const Dict& state, const std::string& key) {
                const Value* stored = state.find("relic_collection");
                if (!stored || !stored->is_dict()) return 0.0;
                return yunyou::effects(stored->as_dict()).get_float(key, 0.0);
            };
        };
        return m;
    }();
    return module;
}

}  // namespace yunyou

}  // namespace veltmar
