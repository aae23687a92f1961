/*
 * Connects the facility rules to the running game: the rules work on a plain state, and the
 * functions here hand them the host's roster, month timer and clock. The feature module at the end
 * registers the hooks for install, new game, load, save, month change and frame. FacilityFields
 * holds the per-host caches and timers and also serves other features as the bonus service. Where
 * roster, credit and jobs are brought up to date together, the order is roster sync, cave credit,
 * then job tick, so the credit is taken at the levels that stood before the tick.
 */
#include "facilities/facility_module.h"

#include "facilities/sect_facility_rules.h"
#include "platform/clock.h"
#include "registry/feature_module.h"
#include "sect/roster_rules.h"
#include "shell/host.h"

namespace veltmar {

namespace facilities {

// Before install sets the host pointer the bonus is 0, so a caller adding it gets no change.
int64_t FacilityFields::department_exp_bonus(std::string_view department) {
    return host ? department_exp_bonus_cache.department_exp_bonus(host->roster.state, department)
                : 0;
}

int64_t FacilityFields::warehouse_comprehension_bonus(const Dict& person) {
    return host
               ? warehouse_cache.comprehension_bonus(host->roster.state, person, &host->people_host)
               : 0;
}

// Without a host the factor is 1.0, the neutral value for a multiplier, where the additive bonuses
// above use 0.
double FacilityFields::cave_multiplier(const Dict& person) {
    return host ? multiplier(host->roster.state, person) : 1.0;
}

double FacilityFields::cave_monthly_multiplier(const Dict& person, double month_seconds) {
    return host ? monthly_multiplier(host->roster.state, person, month_seconds) : 1.0;
}

// Finds the cave by scanning the residents, and the first match wins. The answer holds the cave's
// name and level; a person who has no seat, is deceased or is marked as an encounter gets an empty
// dict.
Dict FacilityFields::cave_seat(const Dict& person) {
    if (!host || person.get_bool("deceased") || person.get_bool("xunyuan_encounter")) return Dict();
    const std::string id = registry_text(person);
    const Array caves = host->roster.state.get_dict("sect_facilities").get_array("caves");
    for (size_t i = 0; i < caves.size() && i < CAVE_COUNT; ++i)
        for (const Value& r : caves.get_dict(i).get_array("residents"))
            if (!id.empty() && r.is_string() && r.str() == id)
                return Dict{{"name", CAVES[i]}, {"level", caves.get_dict(i).get_int("level")}};
    return Dict();
}

Dict FacilityFields::refinement_bonuses(const Dict& person) {
    return facilities::refinement_bonuses(person);
}

// The empty person is caught here because the star lookup may fill in refinement data on a person
// that has no highest realm yet.
int FacilityFields::refinement_stars(const Dict& person, std::string_view kind) {
    return person.empty() ? 0 : facilities::stars(person, kind);
}

double FacilityFields::refinement_value(std::string_view kind, int stars) {
    return facilities::refine_value(kind, stars);
}

FacilityFields& facility_fields(Host& host) {
    return host.features.fields<FacilityFields>();
}

// An injected clock takes precedence over the platform's, so job times can be driven without
// waiting.
int64_t facility_now(Host& host) {
    FacilityFields& f = facility_fields(host);
    if (f.now_unix) return f.now_unix();
    return platform::unix_time();
}

bool record_sect_facility_view(Host& host, std::string_view page) {
    const char* metric = page == "caves"     ? "cave_views"
                         : page == "refine"  ? "refine_views"
                         : page == "alchemy" ? "alchemy_views"
                                             : nullptr;
    if (!metric) return false;
    // The page shows the credit and the jobs as they stand now.
    sync_facility_roster(host);
    facility_checkpoint(host);
    facility_tick(host);
    // The metric is a flag, not a counter: a second view leaves it at 1. The dict is stored back
    // so that the flag also lands when the state had no metrics before.
    Dict metrics = host.roster.state.get_dict("task_metrics");
    metrics.set(metric, 1);
    host.roster.state.set("task_metrics", Value(metrics));
    shell::save_game(host);
    return true;
}

bool sync_facility_roster(Host& host) {
    return sync_roster(host.roster.state, sect::get_roster(host.roster), facility_now(host));
}

// A negative month_seconds, the default, stands for the host's running month timer; the month
// change passes the full month instead.
void facility_checkpoint(Host& host, double month_seconds) {
    checkpoint(host.roster.state, sect::get_roster(host.roster),
               month_seconds < 0.0 ? host.month_timer : month_seconds);
}

bool facility_tick(Host& host) {
    return tick(host.roster.state, facility_now(host));
}

// With steps of 0.4 seconds the third call reaches 1.2 and runs; the timer then restarts from 0,
// not from 0.2.
bool facility_second(Host& host, double delta) {
    FacilityFields& fields = facility_fields(host);
    // This clock moves on every call, also on those that return early below.
    fields.frame_msec += delta * 1000.0;
    fields.tick_elapsed += delta;
    if (fields.tick_elapsed < 1.0) return false;
    fields.tick_elapsed = 0.0;
    if (host.roster.leader.empty() || host.screen_mode == ScreenMode::LOADING ||
        host.screen_mode == ScreenMode::NAME_SECT)
        return false;
    // One reading serves both the due test and the tick, so a job cannot end between the two.
    const int64_t now = facility_now(host);
    bool changed = sync_facility_roster(host);
    // Credit must be taken while the cave still has its old level; after the tick the past seconds
    // would count at the new one.
    if (cave_completion_due(host.roster.state, now)) facility_checkpoint(host);
    if (tick(host.roster.state, now)) changed = true;
    if (changed) shell::save_game(host);
    return true;
}

// The size of the roster goes into the upgrade rule. The cache is emptied only on success, as a
// refused upgrade leaves the bonuses as they were.
bool upgrade_warehouse_card(Host& host, std::string_view id) {
    const int64_t people = static_cast<int64_t>(sect::get_roster(host.roster).size());
    if (!upgrade_warehouse_item(host.roster.state, id, people)) return false;
    facility_fields(host).warehouse_cache.clear();
    return true;
}

// Built once, on the first call, and kept for the whole run, so the returned reference stays
// valid.
const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "facilities";
        m.state_keys = {"facilities"};
        m.install = [](Host& host) {
            facilities::FacilityFields& fields = facilities::facility_fields(host);
            // One object stands behind both services provided below, so they share the same caches
            // and timers.
            fields.host = &host;
            host.features.provide<facilities::FacilityService>(fields);
            host.features.provide<people::HallBonuses>(fields);
        };
        m.new_game = [](Host& host) {
            host.roster.state.set("facilities", Value(facilities::default_facility_levels()));
        };
        m.load_defaults = {
            {"facilities", [](Host&) { return Value(facilities::default_facility_levels()); }}};
        m.ensure_loaded = [](Host& host) {
            facilities::ensure(host.roster.state, facilities::facility_now(host));
            facilities::ensure_warehouse(host.roster.state);
        };
        // The record follows the roster before every save and autosave snapshot.
        m.before_save = [](Host& host) {
            // With no leader there is no sect to follow yet, and the sync is skipped.
            if (!host.roster.leader.empty()) facilities::sync_facility_roster(host);
        };
        // What ran while the game was closed finishes now; the load itself does not save.
        m.after_load = [](Host& host) {
            facilities::sync_facility_roster(host);
            facilities::facility_checkpoint(host);
            facilities::facility_tick(host);
        };
        m.reset_caches = [](Host& host) {
            facilities::FacilityFields& fields = facilities::facility_fields(host);
            fields.department_exp_bonus_cache.clear();
            fields.warehouse_cache.clear();
        };
        m.advance = {
            // The whole month's cave credit, before the month counter moves.
            {registry::AdvancePoint::BEFORE_MONTH,
             [](Host& host, registry::MonthlyAdvance&) {
                 // The credit segment is keyed by year and month. Once the counter has moved, the
                 // next checkpoint would start an empty segment and the rest of the old month
                 // would be lost.
                 facilities::facility_checkpoint(host, GAME_SECONDS_PER_MONTH);
             }},
        };
        m.frame_tick = [](Host& host, double delta) { facilities::facility_second(host, delta); };
        m.loading_tasks = [](Host& host, std::vector<registry::LoadingTask>& tasks) {
            // The task runs after this hook has returned, so it keeps its own copy of the pointer.
            Host* h = &host;
            tasks.push_back({"宗门建设",
                             1,
                             registry::LoadingStep::ONE_STEP,
                             [h] {
                                 facilities::facility_definitions();
                                 facilities::warehouse_definitions();
                                 // A state that has no facility record yet is left alone here.
                                 if (h->roster.state.get("sect_facilities").is_dict())
                                     facilities::ensure(h->roster.state,
                                                        facilities::facility_now(*h));
                             },
                             {}});
        };
        return m;
    }();
    return module;
}

}  // namespace facilities

}  // namespace veltmar
