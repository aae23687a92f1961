/*
 * Lets the formation rules run in tests against an in-memory sect. The rules read and write the
 * save through state(), look people up in the roster, and announce their power calculations
 * through the begin and end hooks. Tests prepare people and unlocks first, call the rules, then
 * read seats and metrics back from the same host.
 */
#pragma once

// A formation host over a plain sect roster: people carry their battle power under "power".

#include <algorithm>
#include <string>
#include <vector>

#include "battle/formation_rules.h"
#include "items/formation_catalog.h"
#include "rules/formations/power_roster.h"
#include "sect/roster_rules.h"
#include "sect/sect_roster.h"

namespace veltmar::formations::testing {

class FakeFormationHost : public battle::FormationHost {
  public:
    sect::SectRoster sect;
    double relic_shield = 0.0;
    // Goes back to zero only when begins and ends pair up; scopes_opened just grows, showing that
    // a scope was used at all.
    int scopes_open = 0;
    int scopes_opened = 0;

    FakeFormationHost() {
        sect.state = Dict{{"formation_stone", 0}};
        sect.leader = person(1, 500);
    }

    static Dict person(int64_t no, int64_t power, const char* name = "门人") {
        return Dict{{"registry_no", no}, {"name", name}, {"power", power}};
    }
    // The returned Dict shares its storage with the roster entry, so add(40, 100).set("deceased",
    // true) kills the person in the sect too.
    Dict add(int64_t no, int64_t power, const char* name = "门人") {
        Dict p = person(no, power, name);
        sect.members.push_back(p);
        return p;
    }
    void unlock(const char* id) { items::unlock_formation(sect.state, id); }

    Dict& state() override { return sect.state; }
    Dict find_person_by_registry(int64_t no) override {
        return sect::find_person_by_registry(sect, no);
    }
    int64_t sect_battle_power(const Dict& p) override { return p.get_int("power"); }
    Array sorted_sect_battle_candidates(std::string_view) override { return living_by_power(sect); }
    void begin_roster_calculation() override {
        ++scopes_open;
        ++scopes_opened;
    }
    void end_roster_calculation() override { --scopes_open; }
    double relic_shield_effect() override { return relic_shield; }

    int64_t metric(const char* name) { return sect.state.get_dict("task_metrics").get_int(name); }
    Array seats(const char* id) { return battle::formation_registry_numbers(*this, id); }
};

inline Array ints(std::initializer_list<int64_t> values) {
    Array a;
    for (int64_t v : values) a.push_back(v);
    return a;
}

}  // namespace veltmar::formations::testing
