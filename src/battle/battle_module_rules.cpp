/*
 * Connects the battle rules to the rest of the game. Questions and hooks from the rules go through
 * HostBattle to the host's own data or to the feature offering the matching service, with a
 * neutral or fallback answer where none is registered. In the other direction, BattleFields offers
 * battle power, combat rates and stage flows to other features, using the same adapter. The
 * adapter also holds the run in progress, the pending battle and the expedition power cache. The
 * module's install step sets the host pointer and creates the adapter, so it must run before the
 * offered services are used.
 */
#include "battle/battle_module.h"

#include <algorithm>
#include <cstdio>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_template_rules.h"
#include "battle/combat_attribute_rules.h"
#include "battle/formation_rules.h"
#include "battle/xunyuan_flow_service.h"
#include "items/fangshi_rules.h"
#include "items/formation_catalog.h"
#include "people/cultivation_rules.h"
#include "people/person_rules.h"
#include "registry/feature_module.h"
#include "registry/xuhai_prep_resume.h"
#include "registry/xuhai_voyage_service.h"
#include "registry/xunyuan_service.h"
#include "sect/roster_rules.h"
#include "shell/host.h"
#include "shell/host_persistence.h"

namespace veltmar {

namespace battle {

Dict HostBattle::state() {
    return host_.roster.state;
}
SeededRandom& HostBattle::rng() {
    return host_.rng;
}
people::PeopleHost* HostBattle::people_host() {
    return &host_.people_host;
}

namespace {
// Null when no feature offers the formation rules, so each caller checks the pointer before use.
// It is looked up again on every call instead of being stored, which keeps the adapter independent
// of the order in which features are installed.
battle::FormationHost* formation_service(Host& host) {
    return host.features.service<battle::FormationHost>();
}
}  // namespace

Dict HostBattle::current_formation_run_info() {
    auto* fh = formation_service(host_);
    // The `battle::` prefix is needed: inside the class the plain name finds the member function
    // of the same name, which hides the free function.
    return fh ? battle::current_formation_run_info(*fh) : Dict();
}

Array HostBattle::formation_configured_members(const std::string& formation_id) {
    auto* fh = formation_service(host_);
    return fh ? battle::formation_configured_members(*fh, formation_id) : Array();
}

bool HostBattle::formation_unlocked(const std::string& formation_id) {
    auto* fh = formation_service(host_);
    // Without the formation rules every formation counts as locked.
    return fh && battle::formation_unlocked(*fh, formation_id);
}

std::string HostBattle::highest_unlocked_formation_id() {
    auto* fh = formation_service(host_);
    if (!fh) return {};
    // The formation state is ensured before the next line reads it, because that lookup goes
    // straight to the roster state and not through the formation service.
    battle::ensure_formations_state(*fh);
    return items::highest_unlocked_id(host_.roster.state);
}

Array HostBattle::roster_people() {
    Array out;
    for (const Value& v : sect::get_roster(host_.roster)) {
        Dict p = v.as_dict();
        // Empty and vacant slots are dropped, but the dead stay in the list. A caller that wants
        // only the living has to filter them itself, as the level and total power loops do.
        if (!p.empty() && !p.get_bool("vacant")) out.push_back(p);
    }
    return out;
}

int64_t HostBattle::strongest_roster_small_level() {
    // Starting from 0 makes 0 the answer for an empty roster or one with only dead members.
    int64_t best = 0;
    for (const Value& v : roster_people()) {
        Dict p = v.as_dict();
        if (people::is_person_deceased(p)) continue;
        best = std::max<int64_t>(best, people::current_small_level(p));
    }
    return best;
}

namespace {
ChallengeFlowHooks* challenge_hooks(Host& host) {
    return host.features.service<ChallengeFlowHooks>();
}
}  // namespace

// Like the other route and enemy lookups below, this gives an empty value when no voyage service
// is registered, so a caller has to cope with an empty catalogue.
Array HostBattle::xuhai_route_ids() {
    auto* v = host_.features.service<registry::XuhaiVoyageService>();
    return v ? v->route_ids() : Array();
}

Dict HostBattle::xuhai_level_range(int64_t route_tier) {
    auto* v = host_.features.service<registry::XuhaiVoyageService>();
    return v ? v->level_range(route_tier) : Dict();
}

Dict HostBattle::xuhai_level_data(int64_t level) {
    auto* v = host_.features.service<registry::XuhaiVoyageService>();
    return v ? v->level_data(level) : Dict();
}

Dict HostBattle::xuhai_boss_data(int64_t route_tier, const std::string& boss_size,
                                 const std::string& node_quality, const std::string& route_id) {
    auto* v = host_.features.service<registry::XuhaiVoyageService>();
    return v ? v->boss_data(route_tier, boss_size, node_quality, route_id) : Dict();
}

std::string HostBattle::xuhai_node_name(const std::string& route_id, const std::string& node_id) {
    auto* v = host_.features.service<registry::XuhaiVoyageService>();
    return v ? v->node_name(route_id, node_id) : std::string();
}

void HostBattle::resolve_xuhai_battle_result(bool success) {
    // The service is given the run stored in the adapter, not one passed by the caller. The
    // finished run must therefore still be set when this is called; after a reset the service
    // would receive an empty one.
    if (auto* v = host_.features.service<registry::XuhaiVoyageService>())
        v->resolve_battle_result(run_, success);
}

int64_t HostBattle::xuhai_ship_shield_estimate(const std::string& formation_id,
                                               const Dict& equipment) {
    auto* v = host_.features.service<registry::XuhaiVoyageService>();
    // Without the voyage service the estimate is 0, which a caller cannot tell apart from a ship
    // with no shield.
    return v ? v->estimated_shield_capacity(formation_id, equipment) : 0;
}

void HostBattle::open_challenge_screen() {
    // When the challenge feature is absent the call does nothing and the caller gets no sign of
    // it. The same holds for the other void hooks passed on to that feature.
    if (auto* h = challenge_hooks(host_)) h->open_challenge_screen();
}
void HostBattle::open_rival_dialog() {
    if (auto* h = challenge_hooks(host_)) h->open_rival_dialog();
}
void HostBattle::resume_prep_after_formation(const std::string& formation_id) {
    // This one goes to the expedition preparation service, not to the challenge hooks used by the
    // methods around it.
    if (auto* r = host_.features.service<registry::XuhaiPrepResume>())
        r->resume_prep_after_formation(formation_id);
}

void HostBattle::open_xuhai_map_select(const std::string& formation_id) {
    if (auto* h = challenge_hooks(host_)) h->open_xuhai_map_select(formation_id);
}
void HostBattle::open_formation_config_dialog(const std::string& formation_id, const Dict& target) {
    if (auto* h = challenge_hooks(host_)) h->open_formation_config_dialog(formation_id, target);
}
void HostBattle::tournament_start(const Array& party) {
    if (auto* h = challenge_hooks(host_)) h->tournament_start(party);
}
void HostBattle::tournament_finish_round(bool success) {
    if (auto* h = challenge_hooks(host_)) h->tournament_finish_round(success);
}
void HostBattle::tournament_checkpoint(Dict run) {
    if (auto* h = challenge_hooks(host_)) h->tournament_checkpoint(run);
}

namespace {
BattleScreenHooks* screen_hooks(Host& host) {
    return host.features.service<BattleScreenHooks>();
}
}  // namespace

void HostBattle::show_notice(const std::string& text) {
    // The screens are asked first, and their true means the notice was shown. With no screens, or
    // when they answer false, the text goes to the people host, so a refusal is passed on exactly
    // once.
    if (auto* h = screen_hooks(host_); h && h->show_notice(text)) return;
    host_.people_host.show_notice(text);
}

bool HostBattle::autosave_ready() {
    return host_.autosave_ready;
}

bool HostBattle::save_game() {
    return shell::save_game(host_);
}

void HostBattle::open_team_battle_dialog(Dict run) {
    // The dialog and screen hooks from here on are silently skipped when no battle screens are
    // registered.
    if (auto* h = screen_hooks(host_)) h->open_team_battle_dialog(run);
}
void HostBattle::close_dialog(std::string_view slot) {
    if (auto* h = screen_hooks(host_)) h->close_dialog(slot);
}
void HostBattle::clear_battle_view_state() {
    if (auto* h = screen_hooks(host_)) h->clear_battle_view_state();
}
void HostBattle::show_main_screen() {
    if (auto* h = screen_hooks(host_)) h->show_main_screen();
}
void HostBattle::refresh_resource_hud() {
    if (auto* h = screen_hooks(host_)) h->refresh_resource_hud();
}
void HostBattle::open_reward_settlement(const Dict& rewards) {
    if (auto* h = screen_hooks(host_)) h->open_reward_settlement(rewards);
}
void HostBattle::sect_battle_finish_stage(bool success) {
    if (auto* h = screen_hooks(host_)) h->sect_battle_finish_stage(success);
}

Dict HostBattle::grant_pending_treasure_map_boss_rewards(const Dict& context, bool success) {
    std::string pending_id = context.get_string("pending_id");
    // A context with a `pending_id` settles that very record; one without it falls back to the
    // map's `definition_id`. Both paths receive the success flag and the host's generator, so a
    // reward draw advances the same random sequence as the rest of the game.
    Dict reward = pending_id.empty() ? items::grant_treasure_map_boss_rewards(
                                           host_.roster.state, context.get_string("definition_id"),
                                           &host_.rng, success)
                                     : items::resolve_pending_treasure_map_battle(
                                           host_.roster.state, pending_id, success, &host_.rng);
    // A result not marked `ok` becomes an empty Dict, so callers need only test for emptiness and
    // never see the error details.
    return reward.get_bool("ok") ? reward : Dict();
}

Dict HostBattle::refund_pending_treasure_map(const Dict& context) {
    const std::string pending_id = context.get_string("pending_id");
    // A context without a pending record has nothing to give back. That counts as success, and the
    // state is left alone.
    if (pending_id.empty()) return Dict{{"ok", true}};
    return items::refund_pending_treasure_map(host_.roster.state, pending_id);
}

Dict HostBattle::finish_battle_choice(const Dict& person, const Dict& tpl, const Dict& choice,
                                      const Dict& pending_result, bool won) {
    // The flow refuses a duel whose actor died meanwhile; without it the rules settle it.
    if (auto* flow = host_.features.service<battle::XunyuanFlowService>())
        return flow->finish_battle_choice(person, tpl, choice, pending_result, won);
    // Second choice, reached only when no encounter flow is registered. The order matters: asking
    // the rules first would bypass the flow's check on the actor.
    if (auto* rules = host_.features.service<registry::XunyuanService>())
        return rules->finish_battle_choice(person, tpl, choice, pending_result, won);
    // With neither service registered, the base class supplies the answer.
    return BattleHost::finish_battle_choice(person, tpl, choice, pending_result, won);
}

std::string HostBattle::fixed_portrait_card_path(std::string_view gender, std::string_view seed) {
    // Portraits come from the encounter rules, with the base class as fallback; the encounter flow
    // is not asked.
    if (auto* rules = host_.features.service<registry::XunyuanService>())
        return rules->fixed_portrait_card_path(gender, seed);
    return BattleHost::fixed_portrait_card_path(gender, seed);
}

void HostBattle::xunyuan_after_result(const Dict& person, const Dict& tpl, const Dict& choice,
                                      const Dict& result) {
    if (auto* flow = host_.features.service<battle::XunyuanFlowService>())
        flow->xunyuan_after_result(person, tpl, choice, result);
}

void HostBattle::open_xunyuan_template_dialog(const Dict& person, const Dict& tpl,
                                              const std::string& node_id,
                                              const Dict& previous_choice) {
    if (auto* flow = host_.features.service<battle::XunyuanFlowService>())
        flow->open_xunyuan_template_dialog(person, tpl, node_id, previous_choice);
}

void HostBattle::open_xunyuan_result_dialog(const Dict& person, const Dict& tpl, const Dict& choice,
                                            const Dict& result) {
    if (auto* flow = host_.features.service<battle::XunyuanFlowService>())
        flow->open_xunyuan_result_dialog(person, tpl, choice, result);
}

// Run by the module's cache reset. The formation state and the defeated list belong to the roster
// state and are not touched here.
void HostBattle::reset() {
    run_ = Dict();
    pending_ = Dict();
    npc_power_cache_.clear();
}

// Both the total and the candidate order below use this method, so they rank and add up the same
// figures. It dereferences `host` unchecked, which is why install has to come first.
int64_t BattleFields::sect_battle_power(const Dict& person) {
    // A member is a living, non-vacant record of the rosters itself (not a copy), or a
    // person of the relic preview: those are cached, anybody else is computed afresh.
    return power_cache.sect_battle_power(person, &host->people_host,
                                         host->people_host.is_relic_collection_member(person),
                                         host->people_host.relic_collection_effects());
}

int64_t BattleFields::sect_total_battle_power() {
    // The begin and end calls bracket the whole loop and must stay paired. An early return added
    // between them would leave the roster calculation open.
    shell::begin_roster_calculation(*host);
    int64_t total = 0;
    for (const Value& v : adapter->roster_people()) {
        Dict p = v.as_dict();
        // `roster_people` still contains the dead, so they are left out of the total here.
        if (!people::is_person_deceased(p)) total += sect_battle_power(p);
    }
    shell::end_roster_calculation(*host);
    return total;
}

// The mode is not read: every mode gets the same list, ordered with the power from
// `sect_battle_power`. The roster calculation stays open until the list is built, because the
// callback runs during the call.
Array BattleFields::sorted_sect_battle_candidates(const std::string&) {
    shell::begin_roster_calculation(*host);
    Array out = battle::sorted_sect_battle_candidates(
        adapter->roster_people(), [this](const Dict& p) { return sect_battle_power(p); });
    shell::end_roster_calculation(*host);
    return out;
}

Dict BattleFields::combat_rates(int64_t speed, int64_t defense, int64_t attack,
                                int64_t comprehension, int64_t initiative, int64_t vitality,
                                const Dict& equipment) {
    // The six figures are passed by position and share one type, so swapping two of them would
    // still compile and quietly give wrong rates. Keep the order speed, defense, attack,
    // comprehension, initiative, vitality.
    return CombatAttributeRules::person_combat_rates(
        static_cast<double>(speed), static_cast<double>(defense), static_cast<double>(attack),
        static_cast<double>(comprehension), static_cast<double>(initiative),
        static_cast<double>(vitality), equipment);
}

void BattleFields::apply_enemy_combat_balance(const Dict& person, Dict stats) {
    BattleActorBalance::apply_combat_stats(person, stats);
}

// This and the following service methods are not virtual. They reach the host through the virtual
// `battle_host()`, so they work for any implementation of the service, provided its adapter
// exists.
bool BattleService::start_from_formation_config(const Dict& target,
                                                const std::string& formation_id) {
    return start_sect_battle_from_formation_config(battle_host(), target, formation_id);
}
bool BattleService::rival_unlocked(const Dict& rival) {
    return is_sect_battle_rival_unlocked(battle_host(), rival);
}
bool BattleService::rival_defeated(const Dict& rival) {
    return is_sect_battle_rival_defeated(battle_host(), rival);
}
bool BattleService::has_available_challenge() {
    return has_available_sect_battle_challenge(battle_host());
}
int64_t BattleService::max_unlocked_rival_index() {
    return max_unlocked_sect_battle_rival_index(battle_host());
}
// Hands the stage end to the battle rules, unlike `HostBattle::sect_battle_finish_stage`, which
// passes it to the screens.
void BattleService::finish_stage(bool success) {
    finish_sect_battle_stage(battle_host(), success);
}

BattleFields& battle_fields(Host& host) {
    return host.features.fields<BattleFields>();
}

namespace {

// Searches nested dicts and lists for stored runs, recognised by their `battle_template` key,
// wherever they sit in the tree.
void clamp_stored_runs(const Value& v, int depth) {
    // The limit bounds the recursion on a loaded save. The starting value is depth 0, so a run at
    // depth 4 is still cleaned and anything at depth 5 is ignored.
    if (depth > 4) return;
    if (v.is_dict()) {
        Dict d = v.as_dict();
        if (d.has("battle_template")) SectBattleTemplate::sanitize_stored_run(d);
        // The walk goes on below a cleaned run, since a run may hold others, but does not enter
        // its template.
        for (const auto& [k, child] : d)
            if (k != "battle_template") clamp_stored_runs(child, depth + 1);
    } else if (v.is_array()) {
        for (const Value& child : v.as_array()) clamp_stored_runs(child, depth + 1);
    }
}

}  // namespace

void normalize_loaded_battle_state(Dict state) {
    // A missing list is made on first use; a present one is cleaned.
    if (const Value* list = state.find("sect_battle_defeated_rivals")) {
        // Keeps the first occurrence of each id in its old order. For example, "a", "", "a", 7
        // becomes just "a". A value that is not a list leaves this empty and is replaced by an
        // empty list.
        Array clean;
        if (list->is_array())
            for (const Value& id : list->as_array())
                if (id.is_string() && !id.str().empty() && !clean.has(id)) clean.push_back(id);
        // Entries are only ever dropped, never changed, so equal sizes prove the list was already
        // in order and the state need not be written.
        if (!list->is_array() || clean.size() != list->as_array().size()) {
            std::fprintf(stderr, "battle: defeated rivals list repaired on load\n");
            state.set("sect_battle_defeated_rivals", clean);
        }
    }
    // Only the tournament branch of the state is searched for stored runs.
    if (const Value* t = state.find("tournament")) clamp_stored_runs(*t, 0);
}

const registry::FeatureModule& feature_module() {
    // Built once on the first call; later calls return the same module.
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "battle";
        // This key also appears in the start state below and in the load cleanup above, so a
        // rename has to change all three.
        m.state_keys = {"sect_battle_defeated_rivals"};
        m.start_state = [](Dict& s) { s.set("sect_battle_defeated_rivals", Array()); };
        m.install = [](Host& host) {
            battle::BattleFields& fields = battle::battle_fields(host);
            fields.host = &host;
            fields.adapter = std::make_unique<battle::HostBattle>(host);
            // One object is registered under both interfaces, because a service is looked up by
            // its exact type: people rules asking for `CombatFormulas` would not find it under
            // `BattleService`.
            host.features.provide<battle::BattleService>(fields);
            host.features.provide<people::CombatFormulas>(fields);
        };
        m.ensure_loaded = [](Host& host) {
            battle::normalize_loaded_battle_state(host.roster.state);
        };
        // The battle display caches and the run in progress never outlive a load, a new
        // game or a deleted save.
        m.reset_caches = [](Host& host) {
            battle::BattleFields& fields = battle::battle_fields(host);
            fields.power_cache.clear();
            // The adapter is null until install has run, so a reset before that clears only the
            // power cache.
            if (fields.adapter) fields.adapter->reset();
        };
        return m;
    }();
    return module;
}

}  // namespace battle

}  // namespace veltmar
