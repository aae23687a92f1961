#pragma once

// The gear, loot and cargo feature as the host sees it: the gear host over the live host
// (state, generator, commit, formations, people, relics) that its rules and screens share.

#include "xuhai_gear/xuhai_gear_host.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::xuhai_gear {

class HostGear : public GearHost {
  public:
    explicit HostGear(Host& host) : host_(host) {}
    Dict& state() override;
    void set_state(Dict state) override;
    SeededRandom& rng() override;
    bool commit_state(const Dict& candidate) override;
    bool commit_state_off_frame(const Dict& candidate, std::function<void()> put_back) override;
    // What the screens that moved the gear do once a failed write put it back.
    std::function<void()> on_put_back;
    // The colour of the tip a failed write gives: the expedition's failure tip, unless the
    // screen that moved the gear tells its refusals in another.
    std::string put_back_tip_colour = "#c4233e";
    // Taken by the next write off the frame and run once that write is confirmed; left in
    // place when the move commits here or changes nothing.
    std::function<void()> on_saved;
    Dict formation_by_id(const std::string& id) override;
    Array formation_configured_members(const std::string& id) override;
    Dict formation_bonus_values(const std::string& id) override;
    int64_t formation_total_power(const std::string& id) override;
    int64_t character_combat_health(const Dict& person) override;
    Dict relic_collection_effects() override;
    bool has_roster_calculation() override { return true; }
    void begin_roster_calculation() override;
    void end_roster_calculation() override;

  private:
    Host& host_;
};

}  // namespace veltmar::xuhai_gear
