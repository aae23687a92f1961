#pragma once

// A small host for the wandering-squad rules: a roster of plain records whose base
// attributes are stored on them, a commit that can be made to fail, a fixed clock.

#include <string>

#include "core/value.h"
#include "yunyou/yunyou_host.h"

namespace veltmar::yunyou::testing {

inline constexpr const char* SAVE_FAILED = "存档写入失败，物品和进度未改变。[S13]";

// A person of `realm` whose six base attributes are each `each`.
inline Dict person(int64_t registry_no, int64_t realm, int64_t each = 50) {
    Dict p{{"registry_no", registry_no},
           {"name", "弟子" + std::to_string(registry_no)},
           {"jianghu_level_index", realm}};
    for (const char* stat :
         {"comprehension", "initiative", "speed", "defense", "vitality", "attack"})
        p.set(stat, each);
    return p;
}

struct FakeYunyouHost : YunyouHost {
    Dict live{{"funds", 0}};
    Array people;
    bool fail_commit = false;
    int commits = 0;
    uint64_t seed = 7;
    int64_t clock = 1'000'000;

    Dict& state() override { return live; }
    Array roster() override { return people; }
    Dict find_person_by_registry(int64_t registry_no) override {
        for (const Value& v : people)
            if (v.as_dict().get_int("registry_no", -1) == registry_no) return v.as_dict();
        return Dict();
    }
    int64_t base_attribute_value(const Dict& p, std::string_view stat) override {
        return p.get_int(stat, 0);
    }
    int xuhai_highest_realm_reached() override {
        return static_cast<int>(live.get_int("xuhai_highest_realm_reached", 0));
    }
    bool commit_state(Dict candidate) override {
        if (fail_commit) return false;
        live = candidate;
        ++commits;
        return true;
    }
    std::string save_failure_reason() override { return fail_commit ? SAVE_FAILED : ""; }
    uint64_t departure_seed(int64_t, int64_t) override { return seed++; }
    int64_t now() override { return clock; }

    Dict add(Dict p) {
        people.push_back(p);
        return p;
    }
    Array squads() { return live.get_dict("yunyou").get_array("squads"); }
    Dict squad(int64_t i) { return squads().get_dict(i); }
};

}  // namespace veltmar::yunyou::testing
