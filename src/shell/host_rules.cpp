/*
 * Connects the people and sect rules to one running game: the hooks those rules call are answered
 * here from the shared Host. A hook that depends on a feature looks its service up at the moment
 * of the call and falls back to a neutral value, to doing nothing or to the base class when there
 * is none. Host itself is built first and its modules are installed afterwards. The free functions
 * share its pause flags and month timer to decide when time may run, and found_sect wipes the
 * rosters and rebuilds the state around the leader that roll_host_leader put there.
 */
#include <cstdio>

#include "main_screen/time_panel_rules.h"
#include "people/copy_revision_rules.h"
#include "people/cultivation_rules.h"
#include "people/life_log_rules.h"
#include "people/lifespan_rules.h"
#include "people/people_services.h"
#include "people/person_rules.h"
#include "people/personality_rules.h"
#include "people/recruit_rules.h"
#include "people/talent_catalog.h"
#include "platform/frame_budget.h"
#include "sect/lifespan_death_rules.h"
#include "sect/monthly_advance_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_services.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "shell/standard_features.h"

namespace veltmar {

namespace shell {

// The base works directly on the host's roster, random generator and caches, while host_ serves
// the overrides below that need the features or the sinks.
HostPeople::HostPeople(Host& host)
    : sect::SectPeopleHost(host.roster, &host.rng, host.people_caches), host_(host) {}

void HostPeople::show_small_tip(const std::string& text, const std::string& color) {
    shell::show_small_tip(host_, text, color);
}

void HostPeople::show_notice(const std::string& text) {
    shell::show_small_tip(host_, text);
}

int64_t HostPeople::department_exp_bonus(const std::string& department) {
    // Looked up per call, not kept from the constructor: this object is built before the Host
    // constructor installs the modules. A null pointer means no feature answers, and 0 then adds
    // nothing.
    auto* facilities = host_.features.service<people::HallBonuses>();
    return facilities ? facilities->department_exp_bonus(department) : 0;
}

int64_t HostPeople::warehouse_comprehension_bonus(const Dict& person) {
    auto* facilities = host_.features.service<people::HallBonuses>();
    return facilities ? facilities->warehouse_comprehension_bonus(person) : 0;
}

double HostPeople::cave_multiplier(const Dict& person) {
    // The fallback is 1.0 here, not 0, so a value multiplied by it stays as it was.
    auto* facilities = host_.features.service<people::HallBonuses>();
    return facilities ? facilities->cave_multiplier(person) : 1.0;
}

double HostPeople::cave_monthly_multiplier(const Dict& person, double month_seconds) {
    auto* facilities = host_.features.service<people::HallBonuses>();
    return facilities ? facilities->cave_monthly_multiplier(person, month_seconds) : 1.0;
}

Dict HostPeople::cave_seat(const Dict& person) {
    auto* facilities = host_.features.service<people::HallBonuses>();
    return facilities ? facilities->cave_seat(person) : Dict();
}

Dict HostPeople::refinement_bonuses(const Dict& person) {
    auto* facilities = host_.features.service<people::HallBonuses>();
    return facilities ? facilities->refinement_bonuses(person) : Dict();
}

Dict HostPeople::combat_rates(int64_t speed, int64_t defense, int64_t attack, int64_t comprehension,
                              int64_t initiative, int64_t vitality, const Dict& equipment) {
    auto* battle = host_.features.service<people::CombatFormulas>();
    // With no combat service the base class's own formula gives the rates, so callers get a usable
    // result either way.
    if (!battle)
        return SectPeopleHost::combat_rates(speed, defense, attack, comprehension, initiative,
                                            vitality, equipment);
    return battle->combat_rates(speed, defense, attack, comprehension, initiative, vitality,
                                equipment);
}

int64_t HostPeople::sect_battle_power(const Dict& person) {
    auto* battle = host_.features.service<people::CombatFormulas>();
    return battle ? battle->sect_battle_power(person) : 0;
}

void HostPeople::apply_enemy_combat_balance(const Dict& person, Dict stats) {
    if (auto* battle = host_.features.service<people::CombatFormulas>())
        battle->apply_enemy_combat_balance(person, stats);
}

bool HostPeople::batch_breakthrough_ui_deferred() {
    auto* choices = host_.features.service<people::BreakthroughChoices>();
    // Refreshes count as deferred only when a service exists and says so; with no service the
    // answer is false.
    return choices && choices->defers_batch_refreshes();
}

std::string HostPeople::batch_breakthrough_selection(int64_t registry_no) {
    auto* choices = host_.features.service<people::BreakthroughChoices>();
    // Without a choice service every registry number gets the grade "common".
    return choices ? choices->batch_grade(registry_no) : "common";
}

void HostPeople::open_funds_supply_dialog() {
    // The dedicated supply service goes first and the return keeps the second dialog from opening
    // as well. The breakthrough screens are only the fallback, and with neither service the call
    // does nothing.
    if (auto* supply = host_.features.service<people::FundsSupply>()) {
        supply->open_funds_supply_dialog();
        return;
    }
    if (auto* screens = host_.features.service<people::BreakthroughResults>())
        screens->open_funds_supply_dialog();
}

bool HostPeople::open_breakthrough_result_dialog(const Dict& person, bool succeeded,
                                                 const Array& rows) {
    auto* screens = host_.features.service<people::BreakthroughResults>();
    // False covers two cases the caller can't tell apart: there is no result screen, or the screen
    // reported that it did not open.
    return screens && screens->open_result_dialog(person, succeeded, rows);
}

void HostPeople::refresh_after_breakthrough(const Dict& person, bool sync_attributes) {
    if (auto* screens = host_.features.service<people::BreakthroughResults>())
        screens->refresh_after_breakthrough(person, sync_attributes);
}

void HostPeople::increment_task_metric(std::string_view metric, int64_t amount) {
    // The fallback names the base class explicitly. An unqualified call would dispatch back to
    // this override and recurse without end.
    if (auto* tasks = host_.features.service<people::TaskMetrics>())
        tasks->increment_task_metric(metric, amount);
    else
        sect::SectPeopleHost::increment_task_metric(metric, amount);
}

void HostPeople::record_ranking_exp(const Dict& person, int64_t amount) {
    if (auto* tianji = host_.features.service<people::ExperienceReports>())
        tianji->record_exp(person, amount);
}

void HostPeople::add_person_experience(Dict person, const std::string& tier_name,
                                       const std::string& name, const std::string& desc,
                                       const std::string& color) {
    people::append_person_experience(person, host_.roster.state, tier_name, name, desc, color);
}

bool HostPeople::is_relic_collection_member(const Dict& person) {
    auto* relics = host_.features.service<people::RelicEffects>();
    return relics && relics->collection_member(person);
}

Dict HostPeople::relic_collection_effects() {
    auto* relics = host_.features.service<people::RelicEffects>();
    return relics ? relics->collection_effects() : Dict();
}

void HostPeople::set_relic_preview_people(const Array& people) {
    if (auto* relics = host_.features.service<people::RelicEffects>())
        relics->set_preview_people(people);
}

// The two pending containers are the host's own, the same ones reset_rosters_and_clock empties, so
// a new sect starts without gains or shortfalls left from the last one.
HostSect::HostSect(Host& host)
    : sect::PeopleSectHost(host.roster, host.people_host, host.pending_monthly_point_gains,
                           host.pending_yearly_stipend_shortfall),
      host_(host) {}

void HostSect::set_monthly_ui_dirty() {
    host_.monthly_ui_dirty = true;
}

void HostSect::run_advance_point(registry::AdvancePoint point, registry::MonthlyAdvance& advance) {
    registry::run_advance_point(host_.modules, host_, point, advance);
}

bool HostSect::feature_unlock_blocks_time() {
    return registry::modules_hold_time(host_.modules, host_);
}

void HostSect::mark_autosave_dirty() {
    // Only a game that may autosave writes in the background (never a sect still unnamed).
    // Spread: a month's end changes every person, whose copies take a frame of their own.
    if (host_.autosave_ready) request_gameplay_checkpoint(host_, true);
}

bool HostSect::save_game() {
    return shell::save_game(host_);
}

void HostSect::queue_annual_bulletin(int64_t stipend_paid) {
    // A sink, when set, takes the bulletin over completely: nothing is queued in the state, and
    // the sink gets only the stipend paid. The queued form also carries the pending yearly
    // shortfall.
    if (host_.annual_bulletin_sink) {
        host_.annual_bulletin_sink(stipend_paid);
        return;
    }
    main_screen::queue_annual_bulletin(host_.roster.state, stipend_paid,
                                       host_.pending_yearly_stipend_shortfall);
}

bool HostSect::open_funds_supply_offer(std::function<void()> completion) {
    auto* supply = host_.features.service<people::FundsSupply>();
    // On false the completion has been neither called nor handed on, so the caller must carry on
    // by itself. On true it belongs to the supply service.
    if (!supply) return false;
    supply->open_funds_supply_offer(std::move(completion));
    return true;
}

void HostSect::refresh_resource_hud() {
    // The sink is optional, and calling an empty std::function would throw.
    if (host_.resource_hud_sink) host_.resource_hud_sink();
}

void HostSect::increment_task_metric(std::string_view name, int64_t amount) {
    // Same pattern as the people hook: the task service if there is one, else the base class by
    // its qualified name to avoid calling itself.
    if (auto* tasks = host_.features.service<people::TaskMetrics>())
        tasks->increment_task_metric(name, amount);
    else
        sect::PeopleSectHost::increment_task_metric(name, amount);
}

void HostSect::remove_from_host_selections(int64_t registry_no) {
    registry::forget_person(host_.modules, host_, registry_no);
}

int64_t HostSect::relic_monthly_dividend() {
    auto* relics = host_.features.service<people::RelicEffects>();
    return relics ? relics->monthly_dividend() : 0;
}

void HostSect::refresh_formation_dialog_deferred() {
    if (auto* screens = host_.features.service<sect::FormationDialogRefresh>())
        screens->refresh_formation_dialog_deferred();
}

Host::Host() : Host(shell::standard_feature_registry()) {}

// Both hosts receive a reference to this object while it is still being built, so the modules are
// installed only in the body, when the members exist and an install hook can use them. Hooks run
// in registry order, and a module may have none.
Host::Host(const registry::FeatureRegistry& registry)
    : modules(registry), people_host(*this), sect_host(*this) {
    for (const registry::FeatureModule* m : modules)
        if (m->install) m->install(*this);
}

void show_small_tip(Host& host, const std::string& text, const std::string& colour) {
    // Without a screen to show it, the text goes to stderr and the colour is dropped.
    if (host.small_tip_sink)
        host.small_tip_sink(text, colour);
    else
        std::fprintf(stderr, "veltmar: %s\n", text.c_str());
}

// The reward flight is tested by itself although sync_time_pause_state folds it into
// is_time_paused: that flag is only as fresh as the last sync. A claim and unfinished background
// saves are not part of the flag at all, so callers should ask here and not read the flag alone.
bool world_time_stopped(const Host& host) {
    return host.is_time_paused || host.reward_flight_active || host.claim_holds_time ||
           background_saves_pending(host);
}

// Predicts the month's end without moving the timer. With the timer 0.01 s short of a month, a
// delta of 0.016 gives true; a delta of 0, or stopped time, gives false.
bool month_ends_this_frame(const Host& host, double delta) {
    return delta > 0 && !world_time_stopped(host) &&
           host.month_timer + delta >= GAME_SECONDS_PER_MONTH;
}

bool frame_has_room(const Host& host, double delta) {
    // Month-ending frames are refused even when the platform is not busy, since the month's own
    // work falls in them.
    return !platform::frame_busy() && !month_ends_this_frame(host, delta);
}

void sync_time_pause_state(Host& host) {
    // Rebuilds the flag from its two sources, so it has to run after either of them changes. A
    // value written straight to is_time_paused is lost at the next call.
    host.is_time_paused = host.user_time_paused || host.reward_flight_active;
}

bool advance_world_clock(Host& host, double delta) {
    // Returning before the tick leaves month_timer alone, so a pause in mid-month loses none of
    // the time already counted.
    if (world_time_stopped(host)) return false;
    const bool advanced = sect::tick_month_clock(host.sect_host, host.month_timer, delta);
    if (advanced) host.monthly_ui_dirty = true;
    return advanced;
}

Dict fresh_host_state(const Host& host) {
    // The shell's start state passes through the modules, so their starting values are in place
    // before any new_game hook runs.
    return registry::modules_start_state(host.modules, start_state());
}

// Leaves roster.leader as it is. The three pause flags are cleared together so that is_time_paused
// still agrees with the two it is derived from.
void reset_rosters_and_clock(Host& host) {
    host.roster.state = fresh_host_state(host);
    host.roster.members = Array();
    host.roster.department_members = Dict();
    host.roster.department_leaders = Dict();
    host.roster.external_hall_unlocked = false;
    host.roster.external_hall_member = Dict();
    host.roster.external_hall_prompt_shown = false;
    host.roster.external_hall_prompt_pending = false;
    host.roster.inner_hall_unlocked = false;
    host.roster.inner_hall_member = Dict();
    host.roster.inner_hall_prompt_shown = false;
    host.roster.inner_hall_prompt_pending = false;
    host.roster.leader_guards = Array();
    host.pending_yearly_stipend_shortfall = Dict();
    host.pending_monthly_point_gains = Array();
    host.user_time_paused = false;
    host.reward_flight_active = false;
    host.is_time_paused = false;
    host.month_timer = 0.0;
    host.roster.post_cache.clear();
}

// The order matters. The state is replaced first, then the shell's opening values are written,
// then the modules' hooks run, and the remaining values are written over whatever those hooks left
// under the same keys. An empty leader is accepted: it gets no life-log entry, and reputation and
// martial_exp become 0.
void found_sect(Host& host, const std::string& sect_name, int64_t unix_now) {
    Dict leader = host.roster.leader;
    reset_rosters_and_clock(host);
    Dict& state = host.roster.state;
    state.set("sect_name", sect_name);
    reset_progress_calculation_caches(host);
    state.set("xunyuan_intro_draw_count", 0);
    state.set("tutorial_spotlight_v1", true);
    state.set("tutorial_guide_seen", Value(Dict()));
    state.set("last_offline_reward_unix", unix_now);
    state.set("sign_in_cycle_day", 0);
    state.set("sign_in_last_claim_day", -1);
    if (!leader.empty()) {
        // 48 bytes are ample: two ints take at most 11 characters each and the two UTF-8 signs 3
        // bytes each, 29 with the terminator. Year 0 and month 1, the defaults, give "0年1月".
        char date[48];
        std::snprintf(date, sizeof date, "%d年%d月", static_cast<int>(state.get_int("year", 0)),
                      static_cast<int>(state.get_int("month", 1)));
        Dict entry{{"name", sect_name},
                   {"tier_name", "宗门"},
                   {"color", "#4aa3ff"},
                   {"desc", std::string(date) + "加入" + sect_name + "宗门"}};
        // Sets a list of exactly one entry, so the leader's log begins with the founding and
        // earlier experiences are replaced.
        leader.set("experiences", Value(Array{Value(entry)}));
    }
    for (const registry::FeatureModule* m : host.modules)
        if (m->new_game) m->new_game(host);
    state.set("spirit_products", Value(default_spirit_product_levels()));
    state.set("warehouse", Value(default_warehouse_levels()));
    state.set("department_splits", Value(Dict()));
    // Comes after the new_game hooks, so the task state is completed on top of what the modules
    // have set up.
    if (auto* tasks = host.features.service<people::TaskMetrics>()) tasks->ensure_task_state();
    state.set("reputation", leader.get_int("starting_reputation", 0));
    state.set("martial_exp", leader.get_int("martial_exp", 0));
    // Stored back last, so the roster holds the leader with the founding entry.
    host.roster.leader = leader;
}

Dict roll_host_leader(Host& host) {
    people::RecruitServices services;
    services.portraits = &host.portraits;
    Dict leader = people::roll_leader(&host.people_host, services);
    // The leader is kept in the roster as well as returned, because found_sect takes it from
    // there. Roll first, then found the sect.
    host.roster.leader = leader;
    return leader;
}

}  // namespace shell

}  // namespace veltmar
