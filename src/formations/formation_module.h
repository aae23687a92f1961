#pragma once

// The formations feature as the host sees it: its fields, the formation host over the live
// state that the battle rules and the screens share, and the services it takes from and
// offers to other features. Registered by the `FEATURE(formations)` line of the host's list.

#include <cstdint>
#include <functional>
#include <string_view>

#include "battle/formation_rules.h"
#include "core/value.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::formations {

// The formation rules over the host's state and rosters; battle power and the candidate
// order come from the battle rules' service (without it powers read 0 and the candidates
// come in roster order).
class HostFormations : public battle::FormationHost {
  public:
    Host* host = nullptr;
    Dict& state() override;
    Dict find_person_by_registry(int64_t registry_no) override;
    int64_t sect_battle_power(const Dict& person) override;
    Array sorted_sect_battle_candidates(std::string_view mode) override;
    void begin_roster_calculation() override;
    void end_roster_calculation() override;
    void increment_task_metric(std::string_view name, int64_t amount) override;
    double relic_shield_effect() override;

  private:
    Dict fallback_state_;
};

struct FormationFields {
    HostFormations rules;
};

// The host's formation host (the service other features reach it by, too).
battle::FormationHost& host_formations(Host& host);

}  // namespace veltmar::formations
