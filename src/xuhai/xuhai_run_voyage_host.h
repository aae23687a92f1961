#pragma once

// The voyage host over the run rules' host: the run start spawns the rivals through it.

#include "xuhai/xuhai_run_host.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_voyage_host.h"

namespace veltmar::xuhai {

class RunVoyageHost : public VoyageHost {
  public:
    explicit RunVoyageHost(RunHost& host) : host_(host) {}
    Dict& state() override { return host_.state(); }
    SeededRandom& rng() override { return host_.gear().rng(); }
    int64_t task_metric(const std::string& metric) override {
        return host_.state().get_dict("task_metrics").get_int(metric);
    }
    int64_t exploration_count(const std::string& route_id) override {
        return xuhai::exploration_count(host_.state(), route_id);
    }
    void write_active_run(Dict& run) override { save_active_run(host_, run, false); }
    bool save_game() override { return host_.save_game(); }

  private:
    RunHost& host_;
};

}  // namespace veltmar::xuhai
