#pragma once

// The expedition run as the host sees it: the run host over the live host (its gear host,
// saving, the relic commit, the task counters). The game's side adds the notices and the
// calendar (xuhai_flow.h).

#include "xuhai/xuhai_run_host.h"
#include "xuhai_gear/xuhai_gear_module.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::xuhai {

class HostRun : public RunHost {
  public:
    explicit HostRun(Host& host) : host_(host), gear_(host) {}
    xuhai_gear::GearHost& gear() override { return gear_; }
    bool save_game() override;
    std::string save_failure_reason() override;
    bool offers_checkpoint() override { return true; }
    void request_gameplay_checkpoint() override;
    bool commit_relic_expedition(const Dict& candidate, const Dict& collection) override;
    // On the save worker when it can run (the autosave ready, a leader to save), answered on
    // a host made afresh; else committed here.
    void commit_relic_expedition_in_background(const Dict& candidate, const Dict& collection,
                                               std::function<void()> put_back,
                                               SaveAnswer answered) override;
    RelicRunProgress* relic_progress() override;
    int strongest_living_realm() override;
    void increment_task_metric(const std::string& metric, int64_t amount) override;

  protected:
    Host& host_;

  private:
    xuhai_gear::HostGear gear_;
};

}  // namespace veltmar::xuhai
