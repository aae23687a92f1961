#pragma once

// The ranking feature as the host sees it: the rules' view of the live host, the live and
// the prepared world systems, and the service the shell and the people rules call.
// Registered by the `FEATURE(tianji)` line of the host's list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tianji/tianji_host.h"
#include "tianji/tianji_service.h"
#include "tianji/tianji_system_rules.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::tianji {

// The world's host over the game's host.
class HostTianji : public TianjiHost {
  public:
    Host* host = nullptr;
    Dict& state() override;
    Array roster() override;
    people::PeopleHost* people() override;
    int64_t own_battle_power(const Dict& person) override;
    Dict refinement_bonuses(const Dict& person) override;
    std::string fixed_portrait_card_path(std::string_view gender, std::string_view seed) override;
    void begin_roster_calculation() override;
    void end_roster_calculation() override;
    bool save_game() override;
    void save_game_in_background(std::function<void()> put_back,
                                 std::function<void(bool saved)> answered) override;
    int64_t now_usec() override;
};

struct TianjiFields : TianjiService {
    Host* host = nullptr;
    HostTianji adapter;
    std::unique_ptr<TianjiSystem> live;
    std::unique_ptr<TianjiSystem> prepared;
    // New worlds prepared this run; each takes its own seed from the run's stream.
    int64_t preparations = 0;
    // The loading task's decision: 0 undecided, 1 stepping the prepared world, 2 making a
    // loaded game's world current, 3 done.
    int loading_mode = 0;

    void begin_new_world_preparation() override;
    bool step_new_world_preparation(int64_t budget_usec) override;
    bool publish_prepared_world() override;
    void drop_systems() override;
    bool ensure_tianji_system() override;
    TianjiSystem* live_system() override { return live.get(); }
    void record_exp(const Dict& person, int64_t amount) override;

    TianjiSystem& ensure_live();
    // One frame of the loading task "修仙世界"; `progress` in units of `total`.
    bool step_loading(double& progress, int total);
};

TianjiFields& tianji_fields(Host& host);

// The loading task's units: the prepared world's jobs when it is begun, else an estimate.
inline constexpr int LOADING_WORLD_UNITS = 900;
inline constexpr const char* LOADING_WORLD_TASK = "修仙世界";

}  // namespace veltmar::tianji
