#pragma once

// What the encounter flow (the button's pity, the settings, the top-up) needs of the sect
// beside the rules' host: the roster, the leader, a person by registry number, whether a
// member seat is free, the sect's stage and the task metrics. The game answers it over its
// Host; tests use a small fake.

#include <cstdint>
#include <string_view>

#include "core/value.h"
#include "xunyuan/xunyuan_host.h"

namespace veltmar::xunyuan {

class XunyuanFlowHost {
  public:
    virtual ~XunyuanFlowHost() = default;
    virtual XunyuanHost& rules() = 0;
    Dict state() { return rules().state(); }
    SeededRandom& rng() { return rules().rng(); }
    people::PeopleHost* people_host() { return rules().people_host(); }

    // The roster in roster order (leader, guards, halls, departments), vacant seats left
    // out, the dead included.
    virtual Array roster() = 0;
    virtual Dict leader() = 0;
    // The person of that registry number in roster order, or an empty record.
    virtual Dict find_person(int64_t registry_no);
    // A recruit seat is free (the encounters' recruit rule).
    virtual bool can_recruit_more_members() { return false; }
    // The sect's stage 0..54.
    virtual int sect_stage();
    virtual void increment_task_metric(std::string_view /*metric*/, int64_t /*amount*/) {}
};

}  // namespace veltmar::xunyuan
