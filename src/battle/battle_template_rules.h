#pragma once

// The battle run record and the battle template every run carries. A run is a plain
// keyed record shared by the host, the live battle and the rules, all changing it in
// place; `make_run` builds the default one and `apply_to_run` fills what is missing.

#include <string>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::battle {

struct SectBattleTemplate {
    static constexpr const char* TEMPLATE_ID = "sect_challenge_battle";
    static constexpr const char* TEAM_BATTLE_SCENE_PATH = "scenes/sect_battle_team_dialog";
    static constexpr const char* SCENE_CONTROLLER_PATH = "battle/sect_battle_team_dialog";
    static constexpr const char* RUN_FACTORY_PATH = "battle/battle_run_factory_rules";
    static constexpr const char* SYSTEM_PATH = "battle/sect_battle_system_rules";
    static constexpr const char* ARTIFACT_FLIGHT_PATH = "battle/sect_battle_artifact_flight";
    static constexpr Vector2 DESIGN_SIZE{750.0f, 1334.0f};
    static constexpr Rect2 ENEMY_FORMATION_RECT{195.0f, 252.0f, 360.0f, 360.0f};
    static constexpr Rect2 PLAYER_FORMATION_RECT{175.0f, 676.0f, 400.0f, 400.0f};
    static constexpr double START_DELAY = 1.0;
    static constexpr int MAX_LOOP_WAVES = 90;
    static constexpr double POST_WAVE_DELAY = 0.03;
    static constexpr double ARTIFACT_LAUNCH_STAGGER_WINDOW = 0.84;
    static constexpr int ARTIFACT_LAUNCH_MAX_BATCHES = 5;
    static constexpr double ARTIFACT_RELEASE_DELAY = 0.28;
    static constexpr int ARTIFACT_INSTANCES_PER_ACTOR = 1;
    static constexpr int ARTIFACT_ATTACK_COUNT_BASE = 3;
    static constexpr int ARTIFACT_ATTACK_COUNT_REALM_BONUS = 1;
    static constexpr int ARTIFACT_ATTACK_COUNT_MIN = 3;
    static constexpr int ARTIFACT_ATTACK_COUNT_MAX = 10;
    static constexpr double ARTIFACT_COOLDOWN_BASE = 4.2;
    static constexpr double ARTIFACT_COOLDOWN_SPEED_RATIO_WEIGHT = 0.5;
    static constexpr double ARTIFACT_COOLDOWN_MIN = 3.2;
    static constexpr double ARTIFACT_COOLDOWN_MAX = 4.2;
    static constexpr int WAIT_FOR_ACTIVE_ARTIFACT_GUARD = 360;
    static constexpr int CLEANUP_ARTIFACT_FRAMES = 24;

    static Dict template_record();  // `template()`: a new record on every call
    static Dict battle_stats();
    // The default run with `overrides` written over it (values shared, not copied).
    static Dict make_run(const Dict& overrides = Dict());
    static void apply_to_run(Dict run);
    static Dict merge_template(const Dict& base, const Dict& addition);
    static Dict template_for_run(const Dict& run);
    // Always the one battle layout: a stored run cannot point the live battle elsewhere.
    static std::string scene_path_for_run(const Dict& run);
    static Dict scene_config(const Dict& run);
    static Dict loop_config(const Dict& run);
    static Dict artifact_config(const Dict& run);
    static Rect2 enemy_formation_rect(const Dict& run);
    static Rect2 player_formation_rect(const Dict& run);

    // A run read back from a save: the template's layout path is the known one and its
    // loop counts are kept within the template's own bounds. Changes the run in place;
    // true when something had to be mended.
    static bool sanitize_stored_run(Dict run);
};

// Zeroed rewards: funds, recruit_jade, aptitude_jade, sect_power, martial_exp 0 and an
// empty promotion credential.
Dict empty_rewards();

}  // namespace veltmar::battle
