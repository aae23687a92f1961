#pragma once

// Training of tournament opponents: a light enemy person becomes a combatant of a rolled
// quality (dharma, six attributes, four talents, a full set of gear), kept within a power
// window around a reference build. The final opponent of a solo event at ordinary quality
// is trained by bisection towards a target drawn from four strength bands. Every draw
// comes from a generator seeded by the identity text, so one identity gives one person.

#include <cstdint>
#include <string>

#include "core/value.h"

namespace veltmar::battle {
class BattleHost;
}

namespace veltmar::challenge {

struct TournamentTraining {
    static constexpr const char* QUALITY_NAMES[4] = {"普通", "翘楚", "妖孽", "绝世"};
    // Chances out of 10000 of qualities 0..3, by round.
    static constexpr int QUALITY_CHANCES[3][4] = {
        {9280, 600, 100, 20}, {8050, 1600, 300, 50}, {7000, 2400, 500, 100}};
    static constexpr int BAND_WEIGHTS[4] = {15, 20, 50, 15};
    static constexpr double BAND_LOW[4] = {0.3, 0.65, 0.9, 1.3};
    static constexpr double BAND_HIGH[4] = {0.6, 0.85, 1.2, 1.8};
    static constexpr double REALM_CENTRES[8] = {10000,  24000,   80000,   300000,
                                                800000, 1600000, 4000000, 7000000};
    static constexpr int ATTRIBUTE_CAPS[5] = {300, 500, 700, 900, 2000};
    static constexpr int REALM_FLOORS[8] = {18, 42, 78, 116, 154, 196, 238, 268};
    static constexpr int REALM_CAPS[8] = {40, 76, 112, 150, 190, 230, 266, 300};

    static void apply(battle::BattleHost& host, Dict person, int64_t round_index,
                      const std::string& identity, bool solo = false);
    static int quality_for(const std::string& identity, int64_t round_index = 2);
    static int quality_from_roll(int64_t roll, int64_t round_index);
    static int solo_final_band(int64_t roll);
    // One candidate build in place; a budget of 0..1 (final training) replaces the rolled
    // attributes, talent tier, gear stage and refinement.
    static void apply_candidate(battle::BattleHost& host, Dict person, int64_t round_index,
                                const std::string& identity, int quality, bool solo = false,
                                double final_training = -1.0);
    static void apply_solo_finalist(battle::BattleHost& host, Dict person,
                                    const std::string& identity);
    // The unrounded battle power of the person as an enemy fighter.
    static double power(battle::BattleHost& host, const Dict& person);
};

}  // namespace veltmar::challenge
