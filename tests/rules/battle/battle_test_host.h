/*
 * Stands in for the people and battle hosts so that battle rules and flows can run without the
 * game around them. Questions are answered from public members that a test fills in beforehand;
 * screen and dialog requests do nothing but leave a record to check afterwards. State, run and
 * cache are handed out as shared Dict handles, so what a rule writes into them stays in the host.
 * The two hosts hold separate states and separately seeded generators.
 */
#pragma once

// A small host for the battle rules: a state, one generator, a people host wired to the
// combat formulas, a level-scaled formation table and records of what the flows asked.

#include <map>
#include <string>
#include <vector>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_host.h"
#include "battle/combat_attribute_rules.h"
#include "core/random.h"
#include "people/people_host.h"
#include "people/person_rules.h"

namespace battle_test {

using namespace veltmar;

class TestPeopleHost : public people::PeopleHost {
  public:
    Dict state_;
    // Separate from the battle host's generator, so draws made through the people host do not
    // shift the battle's own sequence.
    SeededRandom rng_{7};
    people::PeopleCaches caches_;
    Dict state() override { return state_; }
    SeededRandom* rng() override { return &rng_; }
    people::PeopleCaches& caches() override { return caches_; }
    // A new empty Dict on each call: there is no leader, and anything written into the result is
    // lost.
    Dict leader() override { return Dict(); }
    Array roster_people;
    Array roster() override { return roster_people; }
    bool immortal_blessing_active() override { return false; }
    Dict combat_rates(int64_t speed, int64_t defense, int64_t attack, int64_t comprehension,
                      int64_t initiative, int64_t vitality, const Dict& equipment) override {
        // The six attributes are widened from integers to double and passed in the order received,
        // speed first and vitality last; a swap would compile without complaint.
        return battle::CombatAttributeRules::person_combat_rates(
            static_cast<double>(speed), static_cast<double>(defense), static_cast<double>(attack),
            static_cast<double>(comprehension), static_cast<double>(initiative),
            static_cast<double>(vitality), equipment);
    }
    // Holds identities as plain pointers that own nothing. A test must add person.identity() and
    // keep that Dict alive; a duplicate with equal contents does not count as a member.
    std::vector<const void*> members;
    Dict relic;
    bool is_relic_collection_member(const Dict& person) override {
        for (const void* m : members)
            if (m == person.identity()) return true;
        return false;
    }
    Dict relic_collection_effects() override { return relic; }
    // Returns nothing although stats comes by value: the handle shares storage with the caller's
    // Dict, so the balance changes made to it are seen there.
    void apply_enemy_combat_balance(const Dict& person, Dict stats) override {
        battle::BattleActorBalance::apply_combat_stats(person, stats);
    }
};

class TestBattleHost : public battle::BattleHost {
  public:
    // Its state_ is not the state_ below. If a rule reads through both hosts, the test must assign
    // the same Dict to both, or the two will disagree.
    TestPeopleHost people;
    Dict state_;
    SeededRandom rng_{11};
    Dict run_;
    Dict pending_;
    Dict cache_;
    Dict formation_info;
    int64_t strongest = 0;
    // One switch for every feature id; feature_available ignores which one is asked about.
    bool challenge_open = true;
    // Notices and closed slots go to lists of their own, so their order relative to the entries in
    // calls is not recorded.
    std::vector<std::string> notices;
    std::vector<std::string> closed;
    // Requests in the order they arrived, some with their argument after a colon, such as
    // "config:formation_01". Tests can compare the whole sequence, so these strings are part of
    // what they rely on.
    std::vector<std::string> calls;
    // Given back for any formation id, so a test cannot seat two formations differently.
    Array seated;
    Dict treasure_grant;
    // "route|node" -> the node's name, as the expedition answers it.
    std::map<std::string, std::string> xuhai_nodes;
    // The expedition's ship shield estimate; 0 stands for no expedition.
    int64_t ship_shield_estimate = 0;
    int64_t xuhai_ship_shield_estimate(const std::string&, const Dict&) override {
        return ship_shield_estimate;
    }

    std::string xuhai_node_name(const std::string& route_id, const std::string& node_id) override {
        // Uses find because operator[] would insert an empty entry for each unknown node. Route
        // "a" and node "b" look up "a|b"; a missing pair gives an empty string.
        auto it = xuhai_nodes.find(route_id + "|" + node_id);
        return it == xuhai_nodes.end() ? std::string() : it->second;
    }

    Dict state() override { return state_; }
    SeededRandom& rng() override { return rng_; }
    people::PeopleHost* people_host() override { return &people; }
    Dict sect_battle_run() override { return run_; }
    // Keeps the caller's handle, not a deep copy, so later changes to that run also show in run_.
    void set_sect_battle_run(Dict run) override { run_ = run; }
    Dict pending_xunyuan_battle() override { return pending_; }
    void set_pending_xunyuan_battle(Dict p) override { pending_ = p; }
    Dict npc_power_cache() override { return cache_; }
    Dict current_formation_run_info() override { return formation_info; }
    Array formation_configured_members(const std::string&) override { return seated; }
    // Must agree with highest_unlocked_formation_id, which names the same formation.
    bool formation_unlocked(const std::string& id) override { return id == "formation_01"; }
    std::string highest_unlocked_formation_id() override { return "formation_01"; }
    int64_t strongest_roster_small_level() override { return strongest; }
    bool feature_available(const std::string&) override { return challenge_open; }
    void show_notice(const std::string& text) override { notices.push_back(text); }
    // Builds a std::string from the view, because the characters behind slot need not outlive the
    // call.
    void close_dialog(std::string_view slot) override { closed.emplace_back(slot); }
    void open_team_battle_dialog(Dict) override { calls.push_back("open_battle"); }
    void clear_battle_view_state() override { calls.push_back("clear_view"); }
    void show_main_screen() override { calls.push_back("main_screen"); }
    void open_formation_config_dialog(const std::string& id, const Dict&) override {
        calls.push_back("config:" + id);
    }
    void xunyuan_after_result(const Dict&, const Dict&, const Dict&, const Dict&) override {
        calls.push_back("after_result");
    }
    void open_xunyuan_template_dialog(const Dict&, const Dict&, const std::string& node,
                                      const Dict&) override {
        calls.push_back("template:" + node);
    }
    void open_xunyuan_result_dialog(const Dict&, const Dict&, const Dict&, const Dict&) override {
        calls.push_back("result_page");
    }
    Dict grant_pending_treasure_map_boss_rewards(const Dict& context, bool success) override {
        // Records outcome and definition_id, for instance "treasure_grant:win:" plus the id. The
        // prepared treasure_grant is returned on a loss as well.
        calls.push_back(std::string("treasure_grant:") + (success ? "win" : "loss") + ":" +
                        context.get_string("definition_id"));
        return treasure_grant;
    }
    void open_reward_settlement(const Dict&) override { calls.push_back("settlement"); }
};

// A sect member of a realm step with plain attributes.
inline Dict make_person(int64_t registry, int64_t realm, int64_t sublevel, int64_t attr = 120) {
    Dict p{{"registry_no", registry},
           {"name", "门人" + std::to_string(registry)},
           {"gender", "男"},
           {"member_post", "弟子"},
           {"jianghu_level_index", realm},
           {"jianghu_sublevel_index", sublevel},
           {"dharma_level", 0}};
    for (const char* k : {"vitality", "attack", "defense", "speed", "initiative", "comprehension"})
        p.set(k, attr);
    return p;
}

}  // namespace battle_test
