/*
 * Keeps the whole save in one Dict that the gear rules read and edit in place, and replaces it on
 * commit unless a test has switched commits off. A test fills the formation tables and commit_ok
 * first, calls a rule, then reads the counters, the tips and the live state to see what the rule
 * did.
 */
#pragma once

// A gear host over a plain state: commits succeed or fail on demand, formations answer from
// a small table.

#include <map>

#include "xuhai_gear/xuhai_gear_host.h"

namespace veltmar::xuhai_gear::testing {

struct FakeGearHost : GearHost {
    Dict live;
    SeededRandom random{42};
    bool commit_ok = true;
    int commits = 0;
    std::vector<std::string> tips;
    std::map<std::string, Array> members;
    std::map<std::string, Dict> bonuses;
    Dict relics;
    int capacity_scopes = 0;

    Dict& state() override { return live; }
    void set_state(Dict s) override { live = s; }
    SeededRandom& rng() override { return random; }
    // A refused commit is counted too and leaves live as it was, so commits tells attempts rather
    // than writes.
    bool commit_state(const Dict& candidate) override {
        ++commits;
        if (!commit_ok) return false;
        live = candidate;
        return true;
    }
    void show_tip(const std::string& text, bool) override { tips.push_back(text); }
    Array formation_configured_members(const std::string& id) override {
        return members.count(id) ? members[id] : Array();
    }
    Dict formation_bonus_values(const std::string& id) override {
        return bonuses.count(id) ? bonuses[id] : Dict();
    }
    int64_t character_combat_health(const Dict& person) override {
        return person.get_int("health", 1);
    }
    Dict relic_collection_effects() override { return relics; }
    bool has_roster_calculation() override { return true; }
    // Counting the scopes lets a test tell a capacity worked out anew from one taken out of the
    // cache.
    void begin_roster_calculation() override { ++capacity_scopes; }
};

}  // namespace veltmar::xuhai_gear::testing
