#pragma once

// The host: the game state record, the rosters, the seeded generator, the month clock
// and the services every feature reaches through it. Kept small and free of SDL; each
// feature keeps its own host-side fields in a struct of its own owned here.

#include <string>

#include "core/random.h"
#include "core/value.h"
#include "shell/host_persistence.h"

namespace veltmar {

enum class ScreenMode { LOADING, NAME_SECT, MAIN, SECT_HOME };

inline constexpr double GAME_SECONDS_PER_MONTH = 10.0;

class Host {
  public:
    // The game state and the person rosters saved beside it.
    Dict state;
    Dict leader;
    Array members;
    Dict department_members;
    Dict department_leaders;
    bool external_hall_unlocked = false;
    Dict external_hall_member;
    bool external_hall_prompt_shown = false;
    bool external_hall_prompt_pending = false;
    bool inner_hall_unlocked = false;
    Dict inner_hall_member;
    bool inner_hall_prompt_shown = false;
    bool inner_hall_prompt_pending = false;
    Array leader_guards;
    Dict pending_yearly_stipend_shortfall;

    // Clock and pause.
    double month_timer = 0.0;
    bool user_time_paused = false;
    bool is_time_paused = false;
    ScreenMode screen_mode = ScreenMode::LOADING;

    SeededRandom rng;

    // Saving.
    std::string save_path;
    bool has_loaded_save = false;
    bool autosave_ready = false;

    // Calculation caches shared by the feature rules; emptied on load.
    int64_t progress_epoch = 0;
    bool immortal_blessing_ad_pending = false;
    int64_t immortal_blessing_ad_serial = 0;

    shell::HostPersistence persistence;
};

}  // namespace veltmar
