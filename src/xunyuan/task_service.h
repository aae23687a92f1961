#pragma once

// The tasks as other features reach them through the host: the counters every player
// action feeds, the task state check, and what the expedition and the sect chronicle read.
// Offered by the tasks feature; without it counts still land in `task_metrics` by the
// hosts' own defaults.

#include <cstdint>
#include <string_view>

#include "core/value.h"
#include "people/people_services.h"

namespace veltmar::xunyuan {

class TaskService : public people::TaskMetrics {
  public:
    // `funds` into funds_spent, `recruit_jade` into recruit_jade_spent; other keys nothing.
    virtual void increment_task_spent_resource(std::string_view resource, int64_t amount) = 0;
    virtual int64_t task_metric_value(std::string_view metric) = 0;
    // A deep copy of the active tutorial task (empty once the chain is done).
    virtual Dict current_tutorial_task() = 0;
    virtual int64_t task_stage_index() = 0;
    virtual int64_t strongest_roster_small_level() = 0;
};

}  // namespace veltmar::xunyuan
