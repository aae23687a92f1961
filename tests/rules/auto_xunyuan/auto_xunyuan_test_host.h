#pragma once

// A sect for the automatic encounters: the real host (rules side) with a leader, members on
// demand, ample stones and tokens, and the rules' host over it with a clock of its own so a
// slice of the scan never runs out of time on a slow machine.

#include <gtest/gtest.h>

#include "auto_xunyuan/auto_xunyuan_module.h"
#include "auto_xunyuan/auto_xunyuan_rules.h"
#include "people/cultivation_rules.h"
#include "people/recruit_rules.h"
#include "shell/host.h"

namespace auto_xunyuan_test {

using namespace veltmar;

class ClockedHost : public auto_xunyuan::HostAutoXunyuan {
  public:
    using HostAutoXunyuan::HostAutoXunyuan;
    int64_t now = 0;
    int64_t step_usec = 0;  // added on every reading
    int64_t now_usec() override { return now += step_usec; }
};

class AutoXunyuanSect : public ::testing::Test {
  protected:
    AutoXunyuanSect() : adapter(host) {
        host.roster.state = shell::fresh_host_state(host);
        host.seed_generator(7);
        host.screen_mode = ScreenMode::MAIN;
        Dict leader = shell::roll_host_leader(host);
        grow(leader, 40);
        state().set("funds", int64_t{1000000});
        state().set("aptitude_jade", int64_t{1000});
    }

    Dict state() { return host.roster.state; }
    Dict record() { return auto_xunyuan::ensure(state()); }

    // A member of the outer hall with registry number `registry` at cultivation step `step`.
    Dict add_member(int64_t registry, int step = 20) {
        Dict person = people::generate_recruit_candidate(&host.people_host);
        person.set("registry_no", registry);
        person.set("member_post", "外务弟子");
        grow(person, step);
        host.roster.members.push_back(person);
        return person;
    }
    void grow(Dict person, int step) {
        person.set("cultivation_bank_model", false);
        person.set("breakthrough_ready", false);
        person.set("martial_exp", people::cultivation_exp_for_step(step));
        people::update_person_jianghu_level(person, &host.people_host, true);
    }
    void set_month(int64_t year, int64_t month) {
        state().set("year", year);
        state().set("month", month);
    }

    Host host;
    ClockedHost adapter;
};

// A one-node template of `choices` (no recruitment, start node only).
inline Dict one_node(const std::string& id, Array choices, int64_t rarity = 2) {
    return Dict{{"id", id},
                {"name", "试炼" + id},
                {"rarity", rarity},
                {"enabled", true},
                {"category", "daily"},
                {"encounter", Dict()},
                {"entry", "{actor}行至山门。"},
                {"nodes", Dict{{"start", Dict{{"choices", choices}}}}},
                {"highlight_terms", Array()}};
}

inline Dict plain_choice(const std::string& text, Dict effects, const std::string& cost = "none") {
    return Dict{{"text", text},
                {"cost", cost},
                {"result_text", "{actor}" + text + "。"},
                {"effects", effects}};
}

inline Dict ticket(int64_t registry, int64_t seed = 99, int64_t year = 0, int64_t month = 1) {
    return Dict{{"registry", registry}, {"seed", seed}, {"year", year}, {"month", month}};
}

}  // namespace auto_xunyuan_test
