#pragma once

// The encounter flow's host over the rules' test host: a roster of plain records (leader
// first), a switch for a free recruit seat, a sect stage and the task metrics counted.

#include <map>
#include <string>

#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_flow_host.h"

namespace xunyuan_test {

class TestFlowHost : public xunyuan::XunyuanFlowHost {
  public:
    TestXunyuanHost host;
    Dict leader_record{{"registry_no", 1}, {"name", "掌门"}, {"member_post", "掌门"}};
    Array members;
    bool seat_free = true;
    int stage = 0;
    std::map<std::string, int64_t> metrics;

    xunyuan::XunyuanHost& rules() override { return host; }
    Array roster() override {
        Array out{Value(leader_record)};
        for (const Value& v : members) out.push_back(v);
        return out;
    }
    Dict leader() override { return leader_record; }
    bool can_recruit_more_members() override { return seat_free; }
    int sect_stage() override { return stage; }
    void increment_task_metric(std::string_view metric, int64_t amount) override {
        metrics[std::string(metric)] += amount;
    }
    Dict add_member(int64_t registry_no, const std::string& name) {
        Dict p{{"registry_no", registry_no},
               {"name", name},
               {"member_post", "外门弟子"},
               {"jianghu_level_index", 0}};
        members.push_back(p);
        return p;
    }
};

}  // namespace xunyuan_test
