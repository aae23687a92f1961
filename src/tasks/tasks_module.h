#pragma once

// The tasks feature as the host sees it: its fields on the host and the feature-unlock
// service it offers. Registered by the `FEATURE(tasks)` line of the host's list.

#include "tasks/feature_unlock_rules.h"
#include "tasks/feature_unlock_service.h"

namespace veltmar {
class Host;
}

namespace veltmar::tasks {

struct HostFeatureUnlocks : FeatureUnlockService {
    Host* host = nullptr;
    FeatureUnlockFlow flow;

    bool unlocked(std::string_view feature_id) override;
    bool guard(std::string_view feature_id) override;
    bool path_unlocked(std::string_view node_path) override;
    std::string wait_text(std::string_view node_path) override;
    bool blocks_time() override;
    bool presenting() override { return flow.presenting; }
    void reset_progress() override { flow.reset_progress(); }
};

struct TasksFields {
    HostFeatureUnlocks unlocks;
};

TasksFields& tasks_fields(Host& host);

}  // namespace veltmar::tasks
